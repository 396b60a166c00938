// The C interface of the engine for the page's JavaScript (web/site/engine_api.js), built with
// Emscripten by scripts/build-web from the same sources as the command line.
//
// A fit runs the steps of `palvex fit` (fit_cli/run_fit.cpp) in the same order with the same
// functions: read the PNG (or take the browser's RGBA pixels), choose the background, flatten,
// keep the image as it is when it already fits without loss, else FitImage; then EncodeIm0
// and FormatIm0Text, the fitted PNG, and the report of fit_cli/fit_report. Error lines go to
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
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "fit/fit_image.h"
#include "fit/quality.h"
#include "fit_cli/background_color.h"
#include "fit_cli/fit_report.h"
#include "fit_cli/fit_request.h"
#include "fit_cli/indexed_rgb.h"
#include "im0/encode_im0.h"
#include "im0/layout.h"
#include "im0/text_encodings.h"
#include "image/data_size.h"
#include "image/image_converter.h"
#include "image/open_file.h"
#include "image/reduce_colors.h"
#include "platform/console.h"
#include "platform/local_time.h"
#include "platform/wide_text.h"
#include "png/png_setup.h"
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

std::optional<std::int64_t> WholeNumber(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  std::size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return text[0] == '-' ? -value : value;
}

bool Refuse(const std::string& message) {
  Print(Stream::kErr, L"Error... %ls\n", platform::DecodeBytes(message).c_str());
  return false;
}

// One "name=value" line per control; an empty value leaves the default (for size and
// colors: chosen by the search). The checks and their messages are the command line's.
bool ReadOptions(std::string_view lines, PageOptions& options) {
  FitRequest& request = options.request;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    const std::string_view line = lines.substr(0, end);
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string name(line.substr(0, equals));
    const std::string value(line.substr(equals + 1));
    if (value.empty()) continue;
    if (name == "format") {
      if (value == "cmd") request.format = FitFormat::kCommandFile;
      else if (value == "hex") request.format = FitFormat::kHexadecimal;
      else if (value == "dec") request.format = FitFormat::kDecimal;
      else return Refuse("--format " + value + " is not one of cmd, hex, dec");
    } else if (name == "budget") {
      const auto budget = WholeNumber(value);
      if (!budget) return Refuse("--budget " + value + " is not a whole number");
      if (*budget < im0::kSmallestDataBytes) {
        return Refuse("--budget " + value +
                      " cannot hold any image: the IM0 data of one pixel takes " +
                      std::to_string(im0::kSmallestDataBytes) + " bytes");
      }
      if (*budget > im0::kMaxDataBytes) {
        return Refuse("--budget " + value + " is above " + std::to_string(im0::kMaxDataBytes) +
                      ", the largest size IM0 data can state");
      }
      request.options.budget = *budget;
    } else if (name == "size") {
      const std::size_t cross = value.find_first_of("xX");
      const auto width = WholeNumber(std::string_view(value).substr(0, cross));
      const auto height = cross == std::string::npos
                              ? std::nullopt
                              : WholeNumber(std::string_view(value).substr(cross + 1));
      if (!width || !height || *width < 0 || *height < 0) {
        return Refuse("--size " + value + " is not WxH, e.g. 16x16");
      }
      if (*width < 1 || *height < 1) return Refuse("--size " + value + " has no pixels");
      if (*width > im0::kMaxSide || *height > im0::kMaxSide) {
        return Refuse("--size " + value + " is larger than IM0 allows (255x255)");
      }
      request.options.size =
          fit::Size{static_cast<std::int32_t>(*width), static_cast<std::int32_t>(*height)};
    } else if (name == "colors") {
      const auto colors = WholeNumber(value);
      if (!colors) return Refuse("--colors " + value + " is not a whole number");
      if (*colors < 1 || *colors > 256) {
        return Refuse("--colors " + value + " is not between 1 and 256");
      }
      request.options.colors = static_cast<int>(*colors);
    } else if (name == "background") {
      const auto background = ParseBackground(value);
      if (!background) {
        return Refuse("--background " + value +
                      " is not #rrggbb, a color name (see --help) or auto");
      }
      request.background = *background;
    } else if (name == "dither") {
      if (value == "none") request.options.dither = fit::Dither::kNone;
      else if (value == "diffusion") request.options.dither = fit::Dither::kDiffusion;
      else return Refuse("--dither " + value + " is not one of none, diffusion");
    } else if (name == "output") {
      options.output_name = value;
    }
  }
  return true;
}

// The fit, or the image as it is when it already meets every request: then the output is
// byte for byte what p2c, p2h and p2d write. The same rule as run_fit.cpp's LosslessFit.
struct Fitted {
  IndexedImage image;
  double mean_oklab_error = 0;
  double luma_ssim = 1;
  std::string choice;
};

std::optional<Fitted> LosslessFit(const PngSource& source, const FitRequest& request,
                                  const fit::RgbImage& flattened) {
  if (!source.indexed_available || source.transparent) return std::nullopt;
  const IndexedImage& indexed = source.indexed;
  if (indexed.width > im0::kMaxSide || indexed.height > im0::kMaxSide) return std::nullopt;
  std::int32_t used = 0;
  for (const std::int32_t flag : indexed.used) used += flag == 1;
  if (used > 256) return std::nullopt;
  const std::optional<fit::Size>& size = request.options.size;
  if (size && (size->width != indexed.width || size->height != indexed.height)) {
    return std::nullopt;
  }
  if (request.options.colors && *request.options.colors != used) return std::nullopt;

  Fitted fitted;
  fitted.image = indexed;
  ReducePalette(fitted.image);
  if (DataSize(fitted.image) > request.options.budget) return std::nullopt;
  const fit::RgbImage shown = ExpandIndexed(fitted.image);
  fitted.mean_oklab_error = fit::MeanOklabError(flattened, shown);
  fitted.luma_ssim = fit::LumaSsim(flattened, shown);
  fitted.choice = "the image fits as it is: its own size and colors, without loss";
  return fitted;
}

std::string HexColor(fit::Rgb8 color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
  return text;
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

// The steps of RunFit after the input is read.
bool FitSource(const PngSource& source, const std::string& input_name,
               const PageOptions& options) {
  const FitRequest& request = options.request;
  const std::optional<fit::Size>& size = request.options.size;
  if (size && (size->width > source.pixels.width || size->height > source.pixels.height)) {
    Print(Stream::kErr, L"Error... --size %dx%d is larger than the input (%dx%d)\n", size->width,
          size->height, source.pixels.width, source.pixels.height);
    return false;
  }

  fit::Rgb8 background = request.background.color;
  std::optional<std::string> background_line;
  if (request.background.automatic) {
    const fit::BackgroundChoice choice = fit::ChooseBackground(source.pixels);
    background = choice.color;
    background_line = HexColor(background) + " (auto: " + choice.reason + ")";
  } else {
    background_line = HexColor(background);
  }
  if (!source.transparent) background_line.reset();
  const fit::RgbImage flattened = fit::Flatten(source.pixels, background);

  std::optional<Fitted> fitted = LosslessFit(source, request, flattened);
  if (!fitted) {
    std::string error;
    std::optional<fit::FitOutcome> outcome = fit::FitImage(flattened, request.options, error);
    if (!outcome) return Refuse(error);
    fitted.emplace();
    fitted->image = std::move(outcome->image);
    fitted->mean_oklab_error = outcome->mean_oklab_error;
    fitted->luma_ssim = outcome->luma_ssim;
    fitted->choice = std::move(outcome->choice);
  }
  IndexedImage& image = fitted->image;
  if (image.color_num < 1 || image.color_num > 256 || DataSize(image) > request.options.budget ||
      image.width < 1 || image.height < 1 || image.width > im0::kMaxSide ||
      image.height > im0::kMaxSide) {
    Print(Stream::kErr, L"Error... The fitted image does not meet the budget of %lld bytes\n",
          static_cast<long long>(request.options.budget));
    return false;
  }

  const std::optional<Im0Data> data = EncodeIm0(image);
  if (!data) return Refuse("The fitted image cannot be encoded");
  TextFormat format = TextFormat::kCommandFile;
  if (request.format == FitFormat::kDecimal) format = TextFormat::kDecimal;
  if (request.format == FitFormat::kHexadecimal) format = TextFormat::kHexadecimal;
  std::tm local_time{};
  if (format == TextFormat::kCommandFile) platform::LocalTime(std::time(nullptr), local_time);
  results.text = FormatIm0Text(*data, format, local_time);
  if (!WriteToString(results.png, [&](std::FILE* file) { return WriteIndexedPng(file, image); })) {
    return Refuse("The fitted image cannot be written as PNG");
  }

  FitReportFacts facts;
  facts.input_name = platform::DecodeBytes(input_name);
  facts.source = &source;
  facts.background = background_line;
  facts.result = &image;
  facts.bytes = DataSize(image);
  facts.budget = request.options.budget;
  facts.mean_oklab_error = fitted->mean_oklab_error;
  facts.luma_ssim = fitted->luma_ssim;
  facts.choice = fitted->choice;
  facts.output_name = platform::DecodeBytes(options.output_name);
  results.report = platform::EncodeBytes(FitReport(facts));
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
  if (!web::ReadOptions(options, page)) return 0;
  // fmemopen refuses an empty buffer: an empty file is read as one byte already consumed.
  static std::uint8_t empty[1] = {0};
  std::FILE* file = size > 0 ? fmemopen(const_cast<std::uint8_t*>(bytes), size, "rb")
                             : fmemopen(empty, 1, "rb");
  if (file != nullptr && size <= 0) std::fgetc(file);
  if (file == nullptr) return web::Refuse("Out of memory");
  PngSource source;
  const std::wstring wide_name = platform::DecodeBytes(name);
  const bool read = ReadPngRgba(file, wide_name.c_str(), source);
  std::fclose(file);
  if (!read) {
    Print(platform::Stream::kErr, L"Error... Failed to read %ls\n", wide_name.c_str());
    return 0;
  }
  return web::FitSource(source, name, page) ? 1 : 0;
}

// Fits pixels that the browser decoded from another kind of image: straight RGBA, four
// bytes a pixel, row-major. The report calls the input "RGBA 8-bit", as it is handed over.
PALVEX_EXPORT int palvex_fit_rgba(const std::uint8_t* rgba, int width, int height,
                                  const char* name, const char* options) {
  using namespace palvex;
  web::Clear();
  web::PageOptions page;
  if (!web::ReadOptions(options, page)) return 0;
  if (width < 1 || height < 1) return web::Refuse("The image has no pixels");
  if (!WithinPixelLimit(static_cast<png_uint_32>(width), static_cast<png_uint_32>(height))) {
    return 0;
  }
  PngSource source;
  source.color_type = PNG_COLOR_TYPE_RGBA;  // as the bytes come
  source.bit_depth = 8;
  source.pixels.width = width;
  source.pixels.height = height;
  source.pixels.rgba.assign(rgba, rgba + std::size_t(width) * height * 4);
  for (std::size_t i = 3; i < source.pixels.rgba.size(); i += 4) {
    if (source.pixels.rgba[i] != 255) {
      source.transparent = true;
      break;
    }
  }
  return web::FitSource(source, name, page) ? 1 : 0;
}

// Reads IM0 text (format 0 decimal, 1 hexadecimal) as `palvex d2p` and `h2p` do and draws
// it as their PNG. Returns 1 on success, 0 after error lines on standard error.
PALVEX_EXPORT int palvex_im0_text_to_png(const char* text, int format) {
  using namespace palvex;
  web::Clear();
  // ImageConverter reads and writes files: here, in Emscripten's in-memory file system.
  const wchar_t* const kTextPath = L"/im0-text.txt";
  const wchar_t* const kPngPath = L"/im0-text.png";
  std::FILE* file = OpenFile(kTextPath, L"wb");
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
    file = OpenFile(kPngPath, L"rb");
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
