// The C interface of the engine for the page's JavaScript (web/site/engine-api.js), built with
// Emscripten by scripts/build-web from the same CMake libraries as the command line.
//
// A fit runs the steps of `palvex fit` (fit_cli/run_fit.cpp) with the same functions: its
// option parser, ReadPngRgba (or SourceFromRgba for the browser's pixels), FitPngSource, the
// IM0 text (or C source) of FittedText, the fitted PNG, and the report of FitReport.
// Error lines go to standard error through platform::Print, as on the command line, where the
// JavaScript side collects them together with libpng's own lines. IM0 text is read and described as
// `palvex view` reads and describes it (im0/im0_text_image).
//
// Results stay in this file's buffers until the next call; JavaScript copies them out.
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#define EMSCRIPTEN_KEEPALIVE  // built natively by web/bench.js, to time the same calls
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fit_answer/file_outcome.h"
#include "fit_answer/fit_json_report.h"
#include "fit_answer/fit_report.h"
#include "fit_answer/json_writer.h"
#include "cli_shared/standard_stream_path.h"
#include "fit_request/fit_arguments.h"
#include "fit_request/fit_png_source.h"
#include "fit_request/fit_request.h"
#include "fit_request/hex_color.h"
#include "fit_request/palette_option.h"
#include "fit/shared_palette.h"
#include "fit/transform.h"
#include "im0/data_size.h"
#include "im0/im0_text_image.h"
#include "im0/text_format.h"
#include "platform/console.h"
#include "platform/error_capture.h"
#include "platform/wide_text.h"
#include "png/read_png_rgba.h"
#include "png/write_indexed_png.h"

#define PALVEX_EXPORT extern "C" EMSCRIPTEN_KEEPALIVE

namespace palvex::web {
namespace {

using platform::Print;
using platform::Stream;

// The outputs of the last call.
struct Results {
  std::string text;    // IM0 text in the chosen format, or its C source
  std::string report;  // what `palvex fit` prints on standard error after a success
  std::string png;     // the fitted image, or the image of IM0 text
  std::string facts;   // "name=value" lines: what `palvex fit --json` reports of the fit
  // The candidates of an automatic choice, one line each of "name=value" fields joined by
  // spaces, and their fitted PNGs one after another, each as long as its line's png_size.
  std::string alternatives;
  std::string alternative_pngs;
  // The report for programs, as `palvex fit --json` writes it for the same command line: of
  // the one input of the last fit, or of the set (palvex_set_report).
  std::string json;
  std::string subject;  // what the problem of the last call concerns (Problem::subject)
  std::string candidates;  // the candidates of an automatic choice as JSON (see FitCall)
};
Results results;

// The inputs of a set, flattened as each one's fit flattens it, until the shared palette is
// chosen from them (as WithBatchSharedPalette does for `palvex fit --shared-palette`).
std::vector<RgbImage> shared_inputs;

// What the page's controls ask for, in the command line's words.
struct PageOptions {
  FitRequest request;
  std::string output_name;
  std::optional<std::vector<Rgb8>> shared_palette;
};

bool Refuse(const std::string& message) {
  Print(Stream::kErr, L"Error... %ls\n", platform::DecodeBytes(message).c_str());
  return false;
}

// The engine's steps return their problem; it is printed here, as the command line prints it.
bool Refuse(const Problem& problem) {
  platform::WriteBytes(Stream::kErr, ErrorLines(problem));
  return false;
}

// One "name=value" line per control; an empty value leaves the default (for size and
// colors: chosen by the search). They become the command line `palvex fit -q --name value
// ... -o - -- INPUT`, read by its own parser with its checks and messages.
bool ReadOptions(std::string_view lines, std::string_view input_name, PageOptions& options) {
  std::vector<std::wstring> arguments = {L"palvex", L"fit", L"-q"};
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    const std::string_view line = lines.substr(0, end);
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals + 1 == line.size()) continue;
    const std::string_view name = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (name == "output") {
      options.output_name = value;
      continue;
    }
    // The palette chosen for the set (palvex_shared_choose), which every fit of it keeps
    // whole and in its order: applied after the parser, which refuses --palette with
    // --shared-palette.
    if (name == "shared-palette") {
      Expected<std::vector<Rgb8>> palette = ReadPaletteOption(std::string(value));
      if (!palette) return Refuse(palette.problem());
      options.shared_palette = std::move(*palette);
      continue;
    }
    // A checkbox: "invert=1" or "trim=1" gives the flag, any other value leaves it off.
    if (name == "invert" || name == "trim") {
      if (value == "1") arguments.push_back(L"--" + platform::DecodeBytes(name));
      continue;
    }
    arguments.push_back(L"--" + platform::DecodeBytes(name));
    arguments.push_back(platform::DecodeBytes(value));
  }
  arguments.insert(arguments.end(), {L"-o", L"-", L"--", platform::DecodeBytes(input_name)});
  FitArgumentDecision decision = ParseFitArgumentsWithoutHelp(arguments);
  if (!decision.request) {
    platform::WriteBytes(Stream::kErr, platform::EncodeBytes(decision.err_text));
    return false;
  }
  if (decision.request->settings.format == FitFormat::kPng) {
    return Refuse("--format png: the page offers the fitted PNG beside the text");
  }
  options.request = std::move(*decision.request);
  if (options.shared_palette) {
    FitSettings& settings = options.request.settings;
    settings.options = fit::WithSharedPalette(settings.options, *options.shared_palette);
    settings.shared_palette = true;
  }
  return true;
}

// Writes through a stream into a string: what libpng's writer needs.
template <class Write>
bool WriteToString(std::string& out, Write write) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&buffer, &size);
  if (stream == nullptr) return false;
  const bool written = write(stream);
  const bool closed = std::fclose(stream) == 0;
  if (written && closed) out.assign(buffer, size);
  std::free(buffer);
  return written && closed;
}

// The image as a PNG file's bytes.
bool WritePng(std::string& out, const IndexedImage& image) {
  return WriteToString(out, [&](std::FILE* file) {
    const Expected<void> written = WriteIndexedPng(file, image);
    if (!written) return Refuse(written.problem());
    return true;
  });
}

// -0.0000 reads back as a negative zero: the report writes 0.0000.
std::string Fixed4(double value) {
  char number[64];
  std::snprintf(number, sizeof number, "%.4f", value);
  std::string written = number;
  if (written.starts_with('-') && written.find_first_not_of("-0.") == std::string::npos) {
    written.erase(0, 1);
  }
  return written;
}

void AddFact(std::string& facts, std::string_view name, const std::string& value) {
  facts.append(name).append("=").append(value).append("\n");
}

// The options as the report for programs states them, after the parser read them.
void AddOptionFacts(const FitSettings& settings) {
  std::string& facts = results.facts;
  const fit::FitOptions& options = settings.options;
  AddFact(facts, "budget", std::to_string(options.budget));
  AddFact(facts, "size", options.size ? std::to_string(options.size->width) + "x" +
                                            std::to_string(options.size->height)
                                      : "");
  AddFact(facts, "colors", options.colors ? std::to_string(*options.colors) : "");
  AddFact(facts, "background",
          settings.background.automatic ? "auto" : HexColor(settings.background.color));
  AddFact(facts, "dither", options.dither == fit::Dither::kDiffusion ? "diffusion" : "none");
  std::string palette;
  if (options.palette) {
    for (const Rgb8 color : *options.palette) {
      if (!palette.empty()) palette += ',';
      palette += HexColor(color);
    }
  }
  AddFact(facts, "palette", options.palette ? palette : "none");
  AddFact(facts, "trim", settings.trim ? "1" : "0");
  AddFact(facts, "invert", settings.transform.invert ? "1" : "0");
  AddFact(facts, "rotate", std::to_string(fit::Degrees(settings.transform.rotation)));
  AddFact(facts, "flip", fit::FlipName(settings.transform.flip));
}

// The input as read.
void AddInputFacts(const PngSource& source) {
  std::string& facts = results.facts;
  AddFact(facts, "input", "1");
  AddFact(facts, "width", std::to_string(source.width));
  AddFact(facts, "height", std::to_string(source.height));
  AddFact(facts, "color_type", std::to_string(source.color_type));
  AddFact(facts, "bit_depth", std::to_string(source.bit_depth));
  AddFact(facts, "interlaced", source.interlaced ? "1" : "0");
  AddFact(facts, "transparent", source.transparent ? "1" : "0");
}

// The candidates the search considered (none when the size and colours were given), each as
// `palvex fit --size WxH --colors N` writes it: N is the count it was allowed.
bool KeepAlternatives(const fit::FitOutcome& outcome) {
  for (const fit::FitCandidate& candidate : outcome.candidates) {
    std::string png;
    if (!WritePng(png, candidate.image)) return Refuse("A candidate cannot be written as PNG");
    const IndexedImage& image = candidate.image;
    char line[320];
    std::snprintf(line, sizeof line,
                  "width=%d height=%d colors=%d colors_used=%d bits_per_index=%d bytes=%lld "
                  "oklab_error=%s luma_ssim=%s loss=%s chosen=%d lines_cut=%d png_size=%zu\n",
                  candidate.size.width, candidate.size.height, candidate.colors,
                  static_cast<int>(image.color_num), static_cast<int>(image.bit_num),
                  static_cast<long long>(DataSize(image)),
                  Fixed4(candidate.mean_oklab_error).c_str(), Fixed4(candidate.luma_ssim).c_str(),
                  Fixed4(candidate.loss).c_str(), candidate.chosen ? 1 : 0,
                  candidate.lines_cut ? 1 : 0, png.size());
    results.alternatives += line;
    results.alternative_pngs += png;
  }
  return true;
}

// The steps of RunFit after the input is read (fit_request/fit_png_source), then the outputs
// kept here instead of written.
bool FitAndKeep(const PngSource& source, std::string_view input_name,
                const PageOptions& options) {
  const FitSettings& settings = options.request.settings;
  Expected<FittedSource> fitted = FitPngSource(source, settings);
  if (!fitted) return Refuse(fitted.problem());
  IndexedImage& image = fitted->outcome.image;
  std::string& facts = results.facts;
  if (source.transparent) {
    AddFact(facts, "background_color", HexColor(fitted->background));
    AddFact(facts, "background_reason", fitted->background_reason.value_or(""));
  }
  AddFact(facts, "result_width", std::to_string(image.width));
  AddFact(facts, "result_height", std::to_string(image.height));
  AddFact(facts, "result_colors", std::to_string(image.color_num));
  AddFact(facts, "bits_per_index", std::to_string(image.bit_num));
  AddFact(facts, "bytes", std::to_string(DataSize(image)));
  AddFact(facts, "oklab_error", Fixed4(fitted->outcome.mean_oklab_error));
  AddFact(facts, "luma_ssim", Fixed4(fitted->outcome.luma_ssim));
  AddFact(facts, "choice", fitted->outcome.choice);
  const std::optional<std::string> text =
      FittedText(image, settings.format, platform::DecodeBytes(input_name));
  if (!text) return Refuse("The fitted image cannot be encoded");
  results.text = *text;
  if (!WritePng(results.png, image)) return Refuse("The fitted image cannot be written as PNG");
  if (!KeepAlternatives(fitted->outcome)) return false;
  FileOutcome file;
  file.input_path = platform::DecodeBytes(input_name);
  file.output_path = platform::DecodeBytes(options.output_name);
  RecordSource(source, file);
  RecordFit(*fitted, settings, file);
  results.report = platform::EncodeBytes(FitReport(file, settings.transform));
  return true;
}

void Clear() { results = Results{}; }

// ---- The command line's calls: each takes the argument vector that `palvex` would get after
// its name ("fit", the options, the input), each argument ending in a NUL byte, read by the
// command line's own parser.

// The words of the argument vector, after "palvex".
std::vector<std::wstring> ArgumentVector(const char* arguments, int size) {
  std::vector<std::wstring> words = {L"palvex"};
  std::string_view rest(arguments, size > 0 ? size : 0);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    words.push_back(platform::DecodeBytes(rest.substr(0, end)));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return words;
}

// A problem printed as the command line prints it, its subject kept for the page.
bool Report(const Problem& problem) {
  results.subject = problem.subject();
  return Refuse(problem);
}

// The request of a command line that fits, or nullopt after what the command line would
// print instead (a refusal, help, the version).
std::optional<FitRequest> ReadRequest(const char* arguments, int size) {
  FitArgumentDecision decision = ParseFitArguments(ArgumentVector(arguments, size));
  if (!decision.request) {
    if (decision.problem) results.subject = decision.problem->subject();
    platform::WriteBytes(Stream::kErr, platform::EncodeBytes(decision.out_text));
    platform::WriteBytes(Stream::kErr, platform::EncodeBytes(decision.err_text));
    return std::nullopt;
  }
  if (decision.request->settings.format == FitFormat::kPng) {
    Report(Problem("--format png: the page offers the fitted PNG beside the text")
               .About("--format"));
    return std::nullopt;
  }
  if (decision.request->input_paths.size() != 1) {
    Report(Problem("The page fits one input per call"));
    return std::nullopt;
  }
  return std::move(decision.request);
}

// The candidates the search considered (none when the size and colours were given), each as
// `palvex fit --size WxH --colors N` writes it: N is the count it was allowed. Their PNGs go
// one after another into alternative_pngs, each png_size long.
bool KeepCandidates(const fit::FitOutcome& outcome) {
  JsonWriter json;
  json.BeginArray();
  for (const fit::FitCandidate& candidate : outcome.candidates) {
    std::string png;
    if (!WritePng(png, candidate.image)) return Refuse("A candidate cannot be written as PNG");
    const IndexedImage& image = candidate.image;
    json.BeginObject();
    json.Key("width");
    json.Integer(candidate.size.width);
    json.Key("height");
    json.Integer(candidate.size.height);
    json.Key("colors");
    json.Integer(candidate.colors);
    json.Key("colors_used");
    json.Integer(image.color_num);
    json.Key("bits_per_index");
    json.Integer(image.bit_num);
    json.Key("bytes");
    json.Integer(DataSize(image));
    json.Key("oklab_error");
    json.Fixed(candidate.mean_oklab_error, 4);
    json.Key("luma_ssim");
    json.Fixed(candidate.luma_ssim, 4);
    json.Key("loss");
    json.Fixed(candidate.loss, 4);
    json.Key("chosen");
    json.Boolean(candidate.chosen);
    json.Key("lines_cut");
    json.Boolean(candidate.lines_cut);
    json.Key("png_size");
    json.Integer(static_cast<std::int64_t>(png.size()));
    json.EndObject();
    results.alternative_pngs += png;
  }
  json.EndArray();
  results.candidates = json.Finish();
  return true;
}

// The steps of FitOneFile (fit_cli/fit_one_file.cpp) on an input in memory, the outputs kept
// here instead of written: `read` reads the input. Fills `file` as for the report for
// programs; prints its problems as the command line prints them.
template <class Read>
bool FitCall(const FitSettings& settings, Read read, FileOutcome& file) {
  const bool fitted = [&] {
    ProblemLog problems(file.problems);
    const auto stop = [&](const Problem& problem) {
      results.subject = problem.subject();
      problems.Add(problem);
      return false;
    };
    const Expected<PngSource> source = read();
    if (!source) return stop(source.problem());
    RecordSource(*source, file);
    Expected<FittedSource> fit = FitPngSource(*source, settings);
    if (!fit) return stop(fit.problem());
    RecordFit(*fit, settings, file);
    IndexedImage& image = fit->outcome.image;
    const std::optional<std::string> text = FittedText(image, settings.format, file.input_path);
    if (!text) {
      return stop(Problem("Failed to write " + platform::EncodeBytes(DisplayName(
                                                   file.output_path, L"standard output"))));
    }
    if (!WritePng(results.png, image)) return stop(Problem("The fitted image cannot be drawn"));
    if (!KeepCandidates(fit->outcome)) return false;
    results.text = *text;
    file.written = true;
    file.report = FitReport(file, settings.transform);
    results.report = platform::EncodeBytes(file.report);
    return true;
  }();
  platform::WriteBytes(Stream::kErr, PrintedProblems(file.problems));
  return fitted;
}

// A PNG file's bytes, read as the command line reads the file.
Expected<PngSource> ReadPngBytes(const std::uint8_t* bytes, int size, const std::wstring& name,
                                 const FitSettings& settings) {
  // fmemopen refuses an empty buffer: an empty file is read as one byte already consumed.
  static std::uint8_t empty[1] = {0};
  std::FILE* file = size > 0 ? fmemopen(const_cast<std::uint8_t*>(bytes), size, "rb")
                             : fmemopen(empty, 1, "rb");
  if (file == nullptr) return Problem("Out of memory");
  if (size <= 0) std::fgetc(file);
  Expected<PngSource> source = ReadPngRgba(file, name.c_str(), LeastWorkingSize(settings));
  std::fclose(file);
  const std::string named = platform::EncodeBytes(name);
  if (!source) return std::move(source).problem().Then("Failed to read " + named).About(named);
  return source;
}

// Pixels the browser decoded: straight RGBA, four bytes a pixel, row-major.
Expected<PngSource> ReadPixels(const std::uint8_t* rgba, int width, int height,
                               const std::wstring& name, const FitSettings& settings) {
  Expected<PngSource> source = SourceFromRgba(width, height, rgba, LeastWorkingSize(settings));
  if (!source) return std::move(source).problem().About(platform::EncodeBytes(name));
  return source;
}

// The set whose files are being fitted (palvex_set_begin): its settings, the inputs its
// shared palette is chosen from, and each file's outcome once fitted.
struct OpenSet {
  FitSettings settings;
  std::vector<std::wstring> input_paths;
  std::vector<RgbImage> pictures;
  std::optional<std::vector<Rgb8>> palette;
  std::vector<FileOutcome> files;
};
std::optional<OpenSet> open_set;

// Fits the one input of a command line; a file of the open set takes its shared palette and
// is kept for the set's report.
template <class Read>
int FitCommand(const char* arguments, int size, bool in_set, Read read) {
  Clear();
  std::optional<FitRequest> request = ReadRequest(arguments, size);
  if (!request) return 0;
  if (in_set && !open_set) return Report(Problem("No set is open"));
  FitSettings& settings = request->settings;
  if (in_set && open_set->palette) {
    settings.options = fit::WithSharedPalette(settings.options, *open_set->palette);
    settings.shared_palette = true;
  }
  FileOutcome file;
  file.input_path = request->input_paths.front();
  file.output_path = request->output_path;
  const bool fitted = FitCall(settings, [&] { return read(file.input_path, settings); }, file);
  results.json = FitJsonReport(settings, {file});
  if (in_set) {
    file.report.clear();
    open_set->files.push_back(std::move(file));
  }
  return fitted ? 1 : 0;
}


// An input of the set for its shared palette, read and flattened as its own fit will read it.
// One that cannot be read is left out, its lines unprinted: its own fit says why.
template <class Read>
int AddToSet(int index, Read read) {
  Clear();
  if (!open_set || index < 0 ||
      index >= static_cast<int>(open_set->input_paths.size())) {
    return Report(Problem("No such input of the set"));
  }
  std::vector<std::string> libpng_lines;
  const platform::ErrorCapture capture(libpng_lines);
  const Expected<PngSource> source =
      read(open_set->input_paths[index], open_set->settings);
  if (!source) return 0;
  open_set->pictures.push_back(PictureToFit(*source, open_set->settings));
  return 1;
}

}  // namespace
}  // namespace palvex::web

using palvex::web::results;

// Fits a PNG file's bytes. `name` is what the report and error lines call the input;
// `options` holds "name=value" lines (format, budget, size, colors, background, dither,
// invert, rotate, flip, output). Returns 1 on success, 0 after error lines on standard error.
PALVEX_EXPORT int palvex_fit_png(const std::uint8_t* bytes, int size, const char* name,
                                 const char* options) {
  using namespace palvex;
  web::Clear();
  web::PageOptions page;
  if (!web::ReadOptions(options, name, page)) return 0;
  web::AddOptionFacts(page.request.settings);
  // fmemopen refuses an empty buffer: an empty file is read as one byte already consumed.
  static std::uint8_t empty[1] = {0};
  std::FILE* file = size > 0 ? fmemopen(const_cast<std::uint8_t*>(bytes), size, "rb")
                             : fmemopen(empty, 1, "rb");
  if (file != nullptr && size <= 0) std::fgetc(file);
  if (file == nullptr) return web::Refuse("Out of memory");
  const std::wstring wide_name = platform::DecodeBytes(name);
  Expected<PngSource> source =
      ReadPngRgba(file, wide_name.c_str(), LeastWorkingSize(page.request.settings));
  std::fclose(file);
  if (!source) {
    web::Refuse(std::move(source).problem().Then(std::string("Failed to read ") + name));
    return 0;
  }
  web::AddInputFacts(*source);
  return web::FitAndKeep(*source, name, page);
}

// Fits pixels that the browser decoded from another kind of image: straight RGBA, four
// bytes a pixel, row-major. The report calls the input "RGBA 8-bit", as it is handed over.
PALVEX_EXPORT int palvex_fit_rgba(const std::uint8_t* rgba, int width, int height,
                                  const char* name, const char* options) {
  using namespace palvex;
  web::Clear();
  web::PageOptions page;
  if (!web::ReadOptions(options, name, page)) return 0;
  web::AddOptionFacts(page.request.settings);
  const Expected<PngSource> source =
      SourceFromRgba(width, height, rgba, LeastWorkingSize(page.request.settings));
  if (!source) {
    web::Refuse(source.problem());
    return 0;
  }
  web::AddInputFacts(*source);
  return web::FitAndKeep(*source, name, page);
}

// Reads IM0 text of any of its three kinds as `palvex view` reads a file of it, strictly
// (ReadIm0TextImage); `name` is what the description and error lines call it. `format` is the
// page's "Read as" choice: "auto" tells the kind from the text, as `palvex view` does; "dec",
// "hex" or "cmd" reads it as that kind whatever it looks like. The report is the description
// that `palvex view` prints, the PNG the image as `palvex view --scale 1 -o` writes it.
// Returns 1 on success, 0 after the error line on standard error.
PALVEX_EXPORT int palvex_view_im0_text(const char* text, int size, const char* name,
                                       const char* format) {
  using namespace palvex;
  web::Clear();
  const std::string_view chosen = format;
  std::optional<TextFormat> forced;
  if (chosen == "dec") {
    forced = TextFormat::kDecimal;
  } else if (chosen == "hex") {
    forced = TextFormat::kHexadecimal;
  } else if (chosen == "cmd") {
    forced = TextFormat::kCommandFile;
  } else if (chosen != "auto") {
    return web::Refuse("IM0 text is read as auto, dec, hex or cmd, not \"" + std::string(chosen) +
                       "\"");
  }
  const std::wstring wide_name = platform::DecodeBytes(name);
  const Expected<Im0Image> read =
      ReadIm0TextImage(std::string_view(text, size > 0 ? size : 0), wide_name, forced);
  if (!read) {
    web::Refuse(read.problem());
    return 0;
  }
  const auto write_png = [&](std::FILE* file) {
    const Expected<void> written = WriteIndexedPng(file, read->image);
    if (!written) return web::Refuse(written.problem());
    return true;
  };
  if (!web::WriteToString(results.png, write_png)) {
    return web::Refuse("The IM0 image cannot be drawn as PNG");
  }
  results.report = DescribeIm0Image(wide_name, *read);
  return 1;
}

// A set's shared palette, in three steps as `palvex fit --shared-palette` takes them: the
// inputs one by one (a PNG file's bytes, or RGBA pixels the browser decoded), each read and
// flattened as its own fit will read it with the same options; then the choice, whose
// palette ("#rrggbb,...") is the text of the result, for the fits' "shared-palette" option.
// An input that cannot be read is left out (its own fit says why). Each returns 1 on
// success, 0 after error lines.
PALVEX_EXPORT int palvex_shared_add_png(const std::uint8_t* bytes, int size, const char* name,
                                        const char* options) {
  using namespace palvex;
  web::Clear();
  web::PageOptions page;
  if (!web::ReadOptions(options, name, page) || size <= 0) return 0;
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(bytes), size, "rb");
  if (file == nullptr) return web::Refuse("Out of memory");
  const std::wstring wide_name = platform::DecodeBytes(name);
  Expected<PngSource> source =
      ReadPngRgba(file, wide_name.c_str(), LeastWorkingSize(page.request.settings));
  std::fclose(file);
  if (!source) return 0;
  web::shared_inputs.push_back(PictureToFit(*source, page.request.settings));
  return 1;
}

PALVEX_EXPORT int palvex_shared_add_rgba(const std::uint8_t* rgba, int width, int height,
                                         const char* name, const char* options) {
  using namespace palvex;
  web::Clear();
  web::PageOptions page;
  if (!web::ReadOptions(options, name, page)) return 0;
  const Expected<PngSource> source =
      SourceFromRgba(width, height, rgba, LeastWorkingSize(page.request.settings));
  if (!source) return 0;
  web::shared_inputs.push_back(PictureToFit(*source, page.request.settings));
  return 1;
}

// Chooses the palette from the inputs added since the last choice, and forgets them.
PALVEX_EXPORT int palvex_shared_choose(const char* options) {
  using namespace palvex;
  web::Clear();
  std::vector<RgbImage> inputs = std::move(web::shared_inputs);
  web::shared_inputs.clear();
  web::PageOptions page;
  if (!web::ReadOptions(options, "-", page)) return 0;
  if (inputs.empty()) {
    return web::Refuse(std::string("No input could be read to choose the shared palette from"));
  }
  std::string error;
  const std::optional<std::vector<Rgb8>> palette =
      fit::ChooseSharedPalette(inputs, page.request.settings.options, error);
  if (!palette) return web::Refuse(error);
  for (const Rgb8 color : *palette) {
    if (!results.text.empty()) results.text += ',';
    results.text += HexColor(color);
  }
  return 1;
}

PALVEX_EXPORT const char* palvex_facts() { return results.facts.data(); }
PALVEX_EXPORT int palvex_facts_size() { return static_cast<int>(results.facts.size()); }
PALVEX_EXPORT const char* palvex_text() { return results.text.data(); }
PALVEX_EXPORT int palvex_text_size() { return static_cast<int>(results.text.size()); }
PALVEX_EXPORT const char* palvex_report() { return results.report.data(); }
PALVEX_EXPORT int palvex_report_size() { return static_cast<int>(results.report.size()); }
PALVEX_EXPORT const char* palvex_png() { return results.png.data(); }
PALVEX_EXPORT int palvex_png_size() { return static_cast<int>(results.png.size()); }
PALVEX_EXPORT const char* palvex_alternatives() { return results.alternatives.data(); }
PALVEX_EXPORT int palvex_alternatives_size() { return static_cast<int>(results.alternatives.size()); }
PALVEX_EXPORT const char* palvex_alternative_pngs() { return results.alternative_pngs.data(); }
PALVEX_EXPORT int palvex_alternative_pngs_size() {
  return static_cast<int>(results.alternative_pngs.size());
}
PALVEX_EXPORT const char* palvex_version() { return PALVEX_VERSION; }

// ---- The command line's calls --------------------------------------------------------------

// Fits a PNG file's bytes as `palvex <arguments>` fits the file the arguments name:
// `arguments` is "fit", the options and the one input, each ending in a NUL byte (`size`
// bytes in all). The answer: the output's bytes (palvex_text), the fitted image (palvex_png),
// the report for people (palvex_report), the report for programs of the same command line
// with --json (palvex_json), and the candidates of an automatic choice (palvex_candidates,
// palvex_alternative_pngs). Returns 1 on success; 0 after the lines the command line prints
// on standard error, whose subject is palvex_problem_subject.
PALVEX_EXPORT int palvex_fit_file(const char* arguments, int size, const std::uint8_t* bytes,
                                  int bytes_size) {
  using namespace palvex;
  return web::FitCommand(arguments, size, false,
                         [&](const std::wstring& name, const FitSettings& settings) {
                           return web::ReadPngBytes(bytes, bytes_size, name, settings);
                         });
}

// Fits pixels that the browser decoded from another kind of image: straight RGBA, four bytes a
// pixel, row-major. The report calls the input "RGBA 8-bit", as it is handed over.
PALVEX_EXPORT int palvex_fit_pixels(const char* arguments, int size, const std::uint8_t* rgba,
                                    int width, int height) {
  using namespace palvex;
  return web::FitCommand(arguments, size, false,
                         [&](const std::wstring& name, const FitSettings& settings) {
                           return web::ReadPixels(rgba, width, height, name, settings);
                         });
}

// A set, as `palvex <arguments>` fits several inputs: `arguments` names them all. Its files
// are then fitted one by one, each with its own command line (palvex_set_fit_file, _pixels),
// and palvex_set_report gives the report for programs that the set's command line with --json
// writes. With --shared-palette, each input is first added (palvex_set_add_file, _pixels, by
// its place among the inputs) and the palette chosen (palvex_set_choose), which every file's
// fit then keeps whole and in its order. Each returns 1 on success, 0 after error lines.
PALVEX_EXPORT int palvex_set_begin(const char* arguments, int size) {
  using namespace palvex;
  web::Clear();
  web::open_set.reset();
  FitArgumentDecision decision = ParseFitArguments(web::ArgumentVector(arguments, size));
  if (!decision.request) {
    if (decision.problem) web::results.subject = decision.problem->subject();
    platform::WriteBytes(platform::Stream::kErr, platform::EncodeBytes(decision.err_text));
    return 0;
  }
  web::open_set = web::OpenSet{decision.request->settings, decision.request->input_paths,
                               {}, {}, {}};
  return 1;
}

PALVEX_EXPORT int palvex_set_add_file(int index, const std::uint8_t* bytes, int bytes_size) {
  using namespace palvex;
  return web::AddToSet(index, [&](const std::wstring& name, const FitSettings& settings) {
    return web::ReadPngBytes(bytes, bytes_size, name, settings);
  });
}

PALVEX_EXPORT int palvex_set_add_pixels(int index, const std::uint8_t* rgba, int width,
                                        int height) {
  using namespace palvex;
  return web::AddToSet(index, [&](const std::wstring& name, const FitSettings& settings) {
    return web::ReadPixels(rgba, width, height, name, settings);
  });
}

// Chooses the set's palette from the inputs added, and forgets them. Its text
// ("#rrggbb,...") is the answer's text, to show.
PALVEX_EXPORT int palvex_set_choose() {
  using namespace palvex;
  web::Clear();
  if (!web::open_set) return web::Report(Problem("No set is open"));
  web::OpenSet& set = *web::open_set;
  const std::vector<RgbImage> pictures = std::move(set.pictures);
  set.pictures.clear();
  if (pictures.empty()) {
    return web::Report(Problem("No input could be read to choose the shared palette from"));
  }
  std::string error;
  std::optional<std::vector<Rgb8>> palette =
      fit::ChooseSharedPalette(pictures, set.settings.options, error);
  if (!palette) return web::Report(Problem(error));
  for (const Rgb8 color : *palette) {
    if (!web::results.text.empty()) web::results.text += ',';
    web::results.text += HexColor(color);
  }
  set.settings.options = fit::WithSharedPalette(set.settings.options, *palette);
  set.palette = std::move(*palette);
  return 1;
}

PALVEX_EXPORT int palvex_set_fit_file(const char* arguments, int size,
                                      const std::uint8_t* bytes, int bytes_size) {
  using namespace palvex;
  return web::FitCommand(arguments, size, true,
                         [&](const std::wstring& name, const FitSettings& settings) {
                           return web::ReadPngBytes(bytes, bytes_size, name, settings);
                         });
}

PALVEX_EXPORT int palvex_set_fit_pixels(const char* arguments, int size,
                                        const std::uint8_t* rgba, int width, int height) {
  using namespace palvex;
  return web::FitCommand(arguments, size, true,
                         [&](const std::wstring& name, const FitSettings& settings) {
                           return web::ReadPixels(rgba, width, height, name, settings);
                         });
}

// The report for programs of the set's files fitted so far, in the order they were fitted.
PALVEX_EXPORT int palvex_set_report() {
  using namespace palvex;
  web::Clear();
  if (!web::open_set) return web::Report(Problem("No set is open"));
  web::results.json = FitJsonReport(web::open_set->settings, web::open_set->files);
  return 1;
}

PALVEX_EXPORT const char* palvex_json() { return results.json.data(); }
PALVEX_EXPORT int palvex_json_size() { return static_cast<int>(results.json.size()); }
PALVEX_EXPORT const char* palvex_problem_subject() { return results.subject.c_str(); }
PALVEX_EXPORT const char* palvex_candidates() { return results.candidates.data(); }
PALVEX_EXPORT int palvex_candidates_size() { return static_cast<int>(results.candidates.size()); }
