// The C interface of the engine for the page's JavaScript (web/site/engine-api.js), built with
// Emscripten by scripts/build-web from the same CMake libraries as the command line.
//
// A fit runs the steps of `palvex fit` (fit_cli/run_fit.cpp) with the same functions: its
// option parser, ReadPngRgba (or SourceFromRgba for the browser's pixels), FitPngSource, the
// IM0 text (or C source) of FittedText, the fitted PNG, and the report of FittedSourceReport.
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

#include "fit_request/fit_arguments.h"
#include "fit_request/fit_png_source.h"
#include "fit_request/fit_request.h"
#include "im0/im0_text_image.h"
#include "im0/text_format.h"
#include "platform/console.h"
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
};
Results results;

// What the page's controls ask for, in the command line's words.
struct PageOptions {
  FitRequest request;
  std::string output_name;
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
    // A checkbox: "invert=1" gives the flag, any other value leaves it off.
    if (name == "invert") {
      if (value == "1") arguments.push_back(L"--invert");
      continue;
    }
    arguments.push_back(L"--" + platform::DecodeBytes(name));
    arguments.push_back(platform::DecodeBytes(value));
  }
  arguments.insert(arguments.end(), {L"-o", L"-", L"--", platform::DecodeBytes(input_name)});
  FitArgumentDecision decision = ParseFitArguments(arguments);
  if (!decision.request) {
    platform::WriteBytes(Stream::kErr, platform::EncodeBytes(decision.err_text));
    return false;
  }
  if (decision.request->settings.format == FitFormat::kPng) {
    return Refuse("--format png: the page offers the fitted PNG beside the text");
  }
  options.request = std::move(*decision.request);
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

// The steps of RunFit after the input is read (fit_request/fit_png_source), then the outputs
// kept here instead of written.
bool FitAndKeep(const PngSource& source, std::string_view input_name,
                const PageOptions& options) {
  const FitSettings& settings = options.request.settings;
  Expected<FittedSource> fitted = FitPngSource(source, settings);
  if (!fitted) return Refuse(fitted.problem());
  IndexedImage& image = fitted->outcome.image;
  const std::optional<std::string> text =
      FittedText(image, settings.format, platform::DecodeBytes(input_name));
  if (!text) return Refuse("The fitted image cannot be encoded");
  results.text = *text;
  const auto write_png = [&](std::FILE* file) {
    const Expected<void> written = WriteIndexedPng(file, image);
    if (!written) return Refuse(written.problem());
    return true;
  };
  if (!WriteToString(results.png, write_png)) {
    return Refuse("The fitted image cannot be written as PNG");
  }
  results.report = platform::EncodeBytes(
      FittedSourceReport(*fitted, source, settings, platform::DecodeBytes(input_name),
                      platform::DecodeBytes(options.output_name)));
  return true;
}

void Clear() { results = Results{}; }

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
  return web::FitAndKeep(*source, name, page) ? 1 : 0;
}

// Fits pixels that the browser decoded from another kind of image: straight RGBA, four
// bytes a pixel, row-major. The report calls the input "RGBA 8-bit", as it is handed over.
PALVEX_EXPORT int palvex_fit_rgba(const std::uint8_t* rgba, int width, int height,
                                  const char* name, const char* options) {
  using namespace palvex;
  web::Clear();
  web::PageOptions page;
  if (!web::ReadOptions(options, name, page)) return 0;
  const Expected<PngSource> source =
      SourceFromRgba(width, height, rgba, LeastWorkingSize(page.request.settings));
  if (!source) {
    web::Refuse(source.problem());
    return 0;
  }
  return web::FitAndKeep(*source, name, page) ? 1 : 0;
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

PALVEX_EXPORT const char* palvex_text() { return results.text.data(); }
PALVEX_EXPORT int palvex_text_size() { return static_cast<int>(results.text.size()); }
PALVEX_EXPORT const char* palvex_report() { return results.report.data(); }
PALVEX_EXPORT int palvex_report_size() { return static_cast<int>(results.report.size()); }
PALVEX_EXPORT const char* palvex_png() { return results.png.data(); }
PALVEX_EXPORT int palvex_png_size() { return static_cast<int>(results.png.size()); }
PALVEX_EXPORT const char* palvex_version() { return PALVEX_VERSION; }
