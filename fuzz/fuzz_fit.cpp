// The path of "fit": bytes as a PNG of any kind, read as RGBA, flattened, fitted under a few
// sets of options and encoded; then the whole command on the same file. Every result must
// lie within its budget, index only its palette and hold the sides asked for.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fit/fit_image.h"
#include "fit/trim.h"
#include "fit_cli/run_fit.h"
#include "fuzz_support.h"
#include "im0/encode_im0.h"
#include "im0/data_size.h"
#include "convert_cli/image_converter.h"
#include "im0/layout.h"
#include "image/image_limits.h"
#include "image/working_image.h"
#include "png/read_png_rgba.h"

namespace {

using palvex::Extent;
using palvex::IndexedImage;
using palvex::PngSource;
using palvex::Rgb8;
using palvex::RgbImage;
using palvex::fuzz::Check;
using palvex::fuzz::Scratch;
namespace fit = palvex::fit;

// The search costs more with every pixel, and the sanitizers multiply it: the full search
// runs on small images only, fixed options on somewhat larger ones, and larger images still
// exercise the reader.
constexpr std::int64_t kMaxSearchedPixels = 16 * 16;
constexpr std::int64_t kMaxFittedPixels = 48 * 48;
constexpr std::uint64_t kMaxComparedPixels = std::uint64_t{1} << 20;

void CheckSource(const PngSource& source) {
  const palvex::RgbaImage& pixels = source.pixels;
  Check(source.width > 0 && source.height > 0, "image sides after a read");
  Check(std::int64_t{source.width} * source.height <= palvex::kMaxPixels, "size bound");
  const palvex::Extent working = palvex::WorkingSize({source.width, source.height});
  Check(pixels.width == working.width && pixels.height == working.height, "working size");
  Check(pixels.rgba.size() == std::size_t(pixels.width) * pixels.height * 4, "RGBA length");
  bool transparent = false;
  for (std::size_t i = 3; i < pixels.rgba.size(); i += 4) transparent |= pixels.rgba[i] != 255;
  Check(transparent == source.transparent, "transparency flag");
  if (!source.indexed_available) return;
  const IndexedImage& indexed = source.indexed;
  Check(source.color_type == 2 || source.color_type == 3, "indexed image of another kind");
  // Only sides IM0 can hold are indexed, and those are never reduced.
  Check(indexed.width == source.width && indexed.height == source.height &&
            indexed.width == pixels.width && indexed.height == pixels.height,
        "indexed sides");
  Check(indexed.pixels.size() == std::size_t(indexed.pixel_num), "indexed pixel count");
  Check(indexed.palette.size() == std::size_t(indexed.color_num), "indexed palette size");
  for (std::size_t i = 0; i < indexed.pixels.size(); ++i) {
    const std::int32_t index = indexed.pixels[i];
    Check(index >= 0 && index < indexed.color_num, "indexed pixel beyond the palette");
    const std::uint8_t* p = pixels.rgba.data() + i * 4;
    Check(indexed.palette[index] == ((p[0] << 16) | (p[1] << 8) | p[2]),
          "indexed colour differs from the RGBA pixel");
  }
}

// The pixels a PNG's header claims; 0 when there is no header to read.
std::uint64_t ClaimedPixels(const std::uint8_t* data, std::size_t size) {
  if (size < 24) return 0;
  const auto side = [data](std::size_t at) {
    return (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
           (std::uint32_t{data[at + 2]} << 8) | data[at + 3];
  };
  return std::uint64_t{side(16)} * side(20);
}

// ReadPng and ReadPngRgba read RGB and palette files alike: both or neither, the same image.
void CheckAgreesWithReadPng(const PngSource& source, bool read, const std::wstring& path) {
  palvex::ImageConverter converter;
  const bool converter_read = converter.ReadPng(path.c_str());
  if (read && !source.indexed_available) return;  // another kind, or too large to index
  if (!read) {
    Check(!converter_read, "ReadPng reads a file ReadPngRgba refuses");
    return;
  }
  Check(converter_read, "ReadPngRgba reads a file ReadPng refuses");
  const IndexedImage& expected = converter.image();
  const IndexedImage& indexed = source.indexed;
  Check(indexed.palette == expected.palette && indexed.pixels == expected.pixels &&
            indexed.used == expected.used && indexed.color_num == expected.color_num &&
            indexed.bit_num == expected.bit_num && indexed.color_type == expected.color_type,
        "indexed image differs from ReadPng's");
}

void CheckOutcome(const fit::FitOutcome& outcome, const RgbImage& input,
                  const fit::FitOptions& options) {
  IndexedImage image = outcome.image;
  Check(image.width >= 1 && image.height >= 1, "fitted image without pixels");
  Check(image.width <= input.width && image.height <= input.height, "fit enlarged the image");
  Check(image.pixel_num == image.width * image.height &&
            image.pixels.size() == std::size_t(image.pixel_num),
        "fitted pixel count");
  Check(image.color_num >= 1 && image.color_num <= 256 &&
            image.palette.size() == std::size_t(image.color_num),
        "fitted palette");
  for (const std::int32_t index : image.pixels) {
    Check(index >= 0 && index < image.color_num, "fitted index beyond the palette");
  }
  Check(DataSize(image) <= options.budget, "fitted image over the budget");
  if (options.size) {
    Check(image.width == options.size->width && image.height == options.size->height,
          "fitted size differs from the size asked");
  }
  if (options.colors) Check(image.color_num <= *options.colors, "more colours than asked");
  if (options.palette) {
    // Only the palette's colours, in its order; all of it when it is kept whole.
    const std::vector<Rgb8>& palette = *options.palette;
    std::size_t next = 0;
    for (const std::int32_t color : image.palette) {
      const Rgb8 rgb{std::uint8_t(color >> 16), std::uint8_t(color >> 8), std::uint8_t(color)};
      while (next < palette.size() && !(palette[next] == rgb)) ++next;
      Check(next < palette.size(), "a colour outside the palette, or out of its order");
      ++next;
    }
    if (options.keep_whole_palette) {
      Check(image.color_num == static_cast<std::int32_t>(palette.size()), "palette not kept whole");
    }
  }
  Check(outcome.reference.width == image.width && outcome.reference.height == image.height,
        "reference size");
  Check(std::isfinite(outcome.mean_oklab_error) && std::isfinite(outcome.luma_ssim),
        "quality figures");
  const auto data = palvex::EncodeIm0(image);
  Check(data.has_value(), "fitted image does not encode");
  Check(std::int64_t(data->size()) == DataSize(image) &&
            std::int64_t(data->size()) <= options.budget,
        "encoded size");
}

// Runs "palvex fit" itself and checks what it wrote.
void RunCommand(Scratch& scratch, const std::vector<std::wstring>& options) {
  std::vector<std::wstring> arguments = {L"palvex", L"fit", L"-q", L"--format", L"hex", L"-o",
                                         scratch.Path("fit.hex")};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back(scratch.Path("input.png"));
  std::remove(scratch.NarrowPath("fit.hex").c_str());
  const int status = palvex::RunFit(arguments);
  Check(status == 0 || status == 1, "exit status");
  if (status != 0) return;
  std::FILE* file = std::fopen(scratch.NarrowPath("fit.hex").c_str(), "rb");
  Check(file != nullptr, "fit succeeded without its output");
  std::string text(600, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fclose(file);
  Check(text.size() >= 26 && text.size() % 2 == 0 && text.size() <= 2 * palvex::im0::kCommandBudget,
        "hexadecimal output outside the default budget");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Scratch& scratch = Scratch::Get();
  const std::wstring& path = scratch.Write("input.png", data, size);

  std::FILE* file = std::fopen(scratch.NarrowPath("input.png").c_str(), "rb");
  Check(file != nullptr, "cannot open the scratch input");
  palvex::Expected<PngSource> read_source = palvex::ReadPngRgba(file, path.c_str());
  std::fclose(file);
  const bool read = static_cast<bool>(read_source);
  const PngSource source = read ? std::move(*read_source) : PngSource{};
  if (read) CheckSource(source);
  // A claim of many pixels costs each reader seconds under the sanitizers before the data
  // runs out (reserving and releasing the memory for the claim); fuzz_png_path covers
  // ReadPng on those.
  if (ClaimedPixels(data, size) <= kMaxComparedPixels) CheckAgreesWithReadPng(source, read, path);
  if (!read) return 0;
  const std::int64_t pixels = std::int64_t{source.pixels.width} * source.pixels.height;
  if (pixels > kMaxFittedPixels) return 0;

  // The background from the last byte, so that the fuzzer can vary it.
  const std::uint8_t shade = size > 0 ? data[size - 1] : 0;
  const Rgb8 background{shade, static_cast<std::uint8_t>(255 - shade), 128};
  const RgbImage flattened = fit::Flatten(source.pixels, background);
  Check(flattened.width == source.pixels.width && flattened.height == source.pixels.height &&
            flattened.rgb.size() == std::size_t(flattened.width) * flattened.height * 3,
        "flattened size");
  fit::ChooseBackground(source.pixels);
  // The margin --trim cuts: a smaller box inside the picture, at least the size asked.
  const Extent least{std::min(flattened.width, 1 + shade % 9),
                     std::min(flattened.height, 1 + shade % 5)};
  if (const auto cut = fit::FindMarginCut(source.pixels, least)) {
    const Extent kept = cut->size;
    Check(kept.width >= least.width && kept.height >= least.height && cut->x >= 0 &&
              cut->y >= 0 && cut->x + kept.width <= flattened.width &&
              cut->y + kept.height <= flattened.height &&
              (kept.width < flattened.width || kept.height < flattened.height),
          "margin cut");
    const RgbImage trimmed = fit::CutOut(flattened, *cut);
    Check(trimmed.rgb.size() == std::size_t(kept.width) * kept.height * 3, "cut size");
  }

  std::vector<fit::FitOptions> option_sets(2);
  option_sets[0].budget = 13 + shade % 243;  // every budget the command line allows
  option_sets[0].colors = 2 + shade % 7;
  option_sets[0].dither = fit::Dither::kDiffusion;
  option_sets[1].size = Extent{std::min(flattened.width, 1 + shade % 9),
                                  std::min(flattened.height, 1 + shade % 5)};
  // Both ways down: the plain average for a third of the bytes.
  option_sets[1].downscale = shade % 3 == 0 ? fit::Downscale::kArea : fit::Downscale::kDetail;
  // A given palette: black, white, red, the background (its blue of 128 sets it apart from
  // them all), then as many greys as the byte says; kept whole for odd bytes.
  fit::FitOptions& given = option_sets.emplace_back();
  given.palette = std::vector<Rgb8>{{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, background};
  for (int grey = 1; grey <= shade % 9; ++grey) {
    given.palette->push_back({std::uint8_t(grey * 25 + 3), std::uint8_t(grey * 25 + 3),
                              std::uint8_t(grey * 25 + 3)});
  }
  given.keep_whole_palette = shade % 2 == 1;
  given.dither = shade % 4 < 2 ? fit::Dither::kNone : fit::Dither::kDiffusion;
  given.size = option_sets[1].size;
  const bool small = pixels <= kMaxSearchedPixels;
  const bool search_in_command = small && shade % 2 == 0;
  if (small && !search_in_command) option_sets.emplace_back();  // the automatic search
  for (const fit::FitOptions& options : option_sets) {
    std::string error;
    const auto outcome = fit::FitImage(flattened, options, error);
    if (outcome) {
      CheckOutcome(*outcome, flattened, options);
    } else {
      Check(!error.empty(), "a refusal without a reason");
    }
  }

  // The command once: the reader, the lossless choice, the automatic background, the engine
  // and the writer. One search an input at most, by the engine above or by the command.
  if (search_in_command) {
    RunCommand(scratch, {L"--background", L"auto"});
  } else {
    std::vector<std::wstring> options = {L"--background", L"auto", L"--size",
                                         std::to_wstring(option_sets[1].size->width) + L"x" +
                                             std::to_wstring(option_sets[1].size->height)};
    if (shade % 4 == 1) options.push_back(L"--trim");
    RunCommand(scratch, options);
  }
  return 0;
}
