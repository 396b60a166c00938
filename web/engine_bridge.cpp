// The C interface of the engine for the page's JavaScript (web/site/engine-api.js), built with
// Emscripten by scripts/build-web from the same CMake libraries as the command line.
//
// A fit takes the argument vector of `palvex fit` and runs its steps (fit_cli/fit_one_file.cpp)
// with the same functions: its option parser, ReadPngRgba (or SourceFromRgba for the browser's
// pixels), FitPngSource, the IM0 text (or C source) of FittedText, the fitted PNG, the report
// for people and the report for programs of fit_answer/. Error lines go to standard error as
// the command line prints them (libpng's own lines among them, in their place), where the
// JavaScript side collects them; the problem's subject is kept beside them. IM0 text is read and described as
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
  std::string text;    // the output's bytes: IM0 text in the chosen format, or its C source
  std::string report;  // what `palvex fit` prints on standard error after a success
  std::string png;     // the fitted image, or the image of IM0 text
  // The report for programs, as `palvex fit --json` writes it for the same command line: of
  // the one input of the last fit, or of the set (palvex_set_report).
  std::string json;
  std::string subject;  // what the problem of the last call concerns (Problem::subject)
  // The candidates of an automatic choice as JSON (see KeepCandidates), and their fitted PNGs
  // one after another, each as long as its png_size.
  std::string candidates;
  std::string candidate_pngs;
};
Results results;

bool Refuse(const std::string& message) {
  Print(Stream::kErr, L"Error... %ls\n", platform::DecodeBytes(message).c_str());
  return false;
}

// The engine's steps return their problem; it is printed here, as the command line prints it.
bool Refuse(const Problem& problem) {
  platform::WriteBytes(Stream::kErr, ErrorLines(problem));
  return false;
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
  FitArgumentDecision decision = ParseFitArgumentsWithoutHelp(ArgumentVector(arguments, size));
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
// `palvex fit --size WxH --colors N` writes it: N is the count it was allowed.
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
    results.candidate_pngs += png;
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

PALVEX_EXPORT const char* palvex_text() { return results.text.data(); }
PALVEX_EXPORT int palvex_text_size() { return static_cast<int>(results.text.size()); }
PALVEX_EXPORT const char* palvex_report() { return results.report.data(); }
PALVEX_EXPORT int palvex_report_size() { return static_cast<int>(results.report.size()); }
PALVEX_EXPORT const char* palvex_png() { return results.png.data(); }
PALVEX_EXPORT int palvex_png_size() { return static_cast<int>(results.png.size()); }
PALVEX_EXPORT const char* palvex_version() { return PALVEX_VERSION; }

// ---- The command line's calls --------------------------------------------------------------

// Fits a PNG file's bytes as `palvex <arguments>` fits the file the arguments name:
// `arguments` is "fit", the options and the one input, each ending in a NUL byte (`size`
// bytes in all). The answer: the output's bytes (palvex_text), the fitted image (palvex_png),
// the report for people (palvex_report), the report for programs of the same command line
// with --json (palvex_json), and the candidates of an automatic choice (palvex_candidates,
// palvex_candidate_pngs). Returns 1 on success; 0 after the lines the command line prints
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
  FitArgumentDecision decision =
      ParseFitArgumentsWithoutHelp(web::ArgumentVector(arguments, size));
  if (!decision.request) {
    if (decision.problem) web::results.subject = decision.problem->subject();
    platform::WriteBytes(platform::Stream::kErr, platform::EncodeBytes(decision.err_text));
    return 0;
  }
  web::open_set = web::OpenSet{decision.request->settings, decision.request->input_paths,
                               {}, {}, {}};
  return 1;
}

// Whether the open set's command line asks for one palette for every file (--shared-palette).
PALVEX_EXPORT int palvex_set_shares_palette() {
  return palvex::web::open_set && palvex::web::open_set->settings.shared_palette ? 1 : 0;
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
PALVEX_EXPORT const char* palvex_candidate_pngs() { return results.candidate_pngs.data(); }
PALVEX_EXPORT int palvex_candidate_pngs_size() {
  return static_cast<int>(results.candidate_pngs.size());
}
