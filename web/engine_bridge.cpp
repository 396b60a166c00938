// The C interface of the engine for the page's JavaScript (web/site/engine_api.js), built with
// Emscripten by scripts/build-web from the same sources as the command line.
//
// A fit runs the steps of `palvex fit` (fit_cli/run_fit.cpp) with the same functions: its
// option parser, ReadPngRgba (or SourceFromRgba for the browser's pixels), FitPngSource, the IM0
// text of Im0TextOf, the fitted PNG, and the report of FittedSourceReport. Error lines go to
// standard error through platform::Print, as on the command line, where the JavaScript side
// collects them together with libpng's own lines.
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
#include "fit_request/fit_request.h"
#include "fit_request/fit_png_source.h"
#include "im0/image_text.h"
#include "convert_cli/image_converter.h"
#include "platform/wide_file.h"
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
  std::string text;    // IM0 text in the chosen format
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

// The steps of RunFit after the input is read (fit_cli/fit_source), then the outputs kept
// here instead of written.
bool FitAndKeep(const PngSource& source, std::string_view input_name,
                const PageOptions& options) {
  const FitSettings& settings = options.request.settings;
  Expected<FittedSource> fitted = FitPngSource(source, settings);
  if (!fitted) return Refuse(fitted.problem());
  IndexedImage& image = fitted->outcome.image;
  const std::optional<std::string> text = Im0TextOf(image, TextFormatOf(settings.format));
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
// output). Returns 1 on success, 0 after error lines on standard error.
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

// Reads IM0 text (format 0 decimal, 1 hexadecimal) as `palvex d2p` and `h2p` do and draws
// it as their PNG. Returns 1 on success, 0 after error lines on standard error.
PALVEX_EXPORT int palvex_im0_text_to_png(const char* text, int format) {
  using namespace palvex;
  web::Clear();
  // ImageConverter reads and writes files: here, in Emscripten's in-memory file system.
  const wchar_t* const kTextPath = L"/im0-text.txt";
  const wchar_t* const kPngPath = L"/im0-text.png";
  std::FILE* file = platform::WideOpen(kTextPath, L"wb");
  if (file == nullptr) return web::Refuse("Out of memory");
  const std::size_t length = std::string_view(text).size();
  const bool stored = std::fwrite(text, 1, length, file) == length;
  if (std::fclose(file) != 0 || !stored) return web::Refuse("Out of memory");
  ImageConverter converter;
  const TextFormat text_format = format == 1 ? TextFormat::kHexadecimal : TextFormat::kDecimal;
  const bool read = converter.ReadText(kTextPath, text_format);
  std::remove(platform::EncodeBytes(kTextPath).c_str());
  if (!read) return 0;
  bool drawn = converter.WritePng(kPngPath);
  if (drawn) {
    file = platform::WideOpen(kPngPath, L"rb");
    drawn = file != nullptr;
    if (drawn) {
      char buffer[4096];
      std::size_t got = 0;
      while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) results.png.append(buffer, got);
      std::fclose(file);
    }
  }
  std::remove(platform::EncodeBytes(kPngPath).c_str());
  if (!drawn) return web::Refuse("The IM0 image cannot be drawn as PNG");
  // The text result of this call is the IM0 data size in bytes, for the page to show.
  results.text = std::to_string(converter.DataSize());
  return 1;
}

PALVEX_EXPORT const char* palvex_text() { return results.text.data(); }
PALVEX_EXPORT int palvex_text_size() { return static_cast<int>(results.text.size()); }
PALVEX_EXPORT const char* palvex_report() { return results.report.data(); }
PALVEX_EXPORT int palvex_report_size() { return static_cast<int>(results.report.size()); }
PALVEX_EXPORT const char* palvex_png() { return results.png.data(); }
PALVEX_EXPORT int palvex_png_size() { return static_cast<int>(results.png.size()); }
PALVEX_EXPORT const char* palvex_version() { return PALVEX_VERSION; }
