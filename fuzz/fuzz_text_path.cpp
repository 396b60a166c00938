// The text path of "d2p" and "h2p": the same bytes read as decimal and as hexadecimal IM0
// text, each image that loads reported and written as a PNG; a PNG that palvex writes for an
// image whose indices all lie in its palette must read back as that image.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz_support.h"
#include "im0/text_value_reader.h"
#include "convert_cli/image_converter.h"
#include "image/image_limits.h"

namespace {

using palvex::ImageConverter;
using palvex::IndexedImage;
using palvex::TextFormat;
using palvex::fuzz::Check;
using palvex::fuzz::Scratch;

// Texts of a few dozen bytes may claim up to kMaxPixels pixels or palette entries, which
// palvex fills with zeros (missing values read as 0): a gigabyte and seconds per input,
// which the adversarial tests cover once. The fuzzer passes over claims between this bound
// and kMaxPixels and keeps the refusals beyond it.
constexpr std::int64_t kFuzzMaxPixels = std::int64_t{1} << 20;

bool ClaimsTooMuch(const std::string& narrow_path, TextFormat format) {
  std::FILE* file = std::fopen(narrow_path.c_str(), "r");
  if (file == nullptr) return false;
  palvex::TextValueReader reader(file, format);
  std::int32_t header[9] = {};
  for (std::int32_t& value : header) value = reader.ReadValue();
  std::fclose(file);
  const std::int64_t pixels = std::int64_t{header[5]} * header[6];
  const std::int64_t colors = header[8];
  const auto in_band = [](std::int64_t n) { return n > kFuzzMaxPixels && n <= palvex::kMaxPixels; };
  return (header[5] > 0 && header[6] > 0 && in_band(pixels)) || in_band(colors);
}

bool IndicesBelow(const IndexedImage& image, std::int32_t bound) {
  for (const std::int32_t pixel : image.pixels) {
    if (pixel < 0 || pixel >= bound) return false;
  }
  return true;
}

void CheckLoadedImage(const IndexedImage& image) {
  Check(image.width > 0 && image.height > 0 && image.color_num > 0, "header fields after a read");
  Check(image.bit_num == 1 || image.bit_num == 2 || image.bit_num == 4 || image.bit_num == 8,
        "depth after a read");
  Check(std::int64_t{image.width} * image.height <= palvex::kMaxPixels, "size bound");
  Check(image.pixel_num == image.width * image.height, "pixel_num is width x height");
  Check(image.pixels.size() == static_cast<std::size_t>(image.pixel_num), "pixel count");
  Check(image.palette.size() == static_cast<std::size_t>(image.color_num), "palette size");
  Check(image.used.size() == static_cast<std::size_t>(image.color_num), "used size");
  if (image.bit_num < 8) Check(IndicesBelow(image, 1 << image.bit_num), "unpacked index width");
}

void CheckPngReadsBack(const IndexedImage& written, const std::wstring& path) {
  ImageConverter reader;
  Check(reader.ReadPng(path.c_str()), "written PNG does not read back");
  const IndexedImage& read = reader.image();
  Check(read.color_type == 3, "written PNG is not a palette image");
  Check(read.width == written.width && read.height == written.height, "sides read back");
  Check(read.color_num == written.color_num, "palette length read back");
  for (std::int32_t i = 0; i < written.color_num; ++i) {
    Check(read.palette[i] == (written.palette[i] & 0xFFFFFF), "palette read back");
  }
  Check(read.pixels == written.pixels, "pixels read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Scratch& scratch = Scratch::Get();
  const std::wstring& input = scratch.Write("input.txt", data, size);
  const std::string narrow_input = scratch.NarrowPath("input.txt");

  for (const TextFormat format : {TextFormat::kDecimal, TextFormat::kHexadecimal}) {
    if (ClaimsTooMuch(narrow_input, format)) continue;
    ImageConverter converter;
    if (!converter.ReadText(input.c_str(), format)) continue;
    const IndexedImage& image = converter.image();
    CheckLoadedImage(image);
    converter.ShowImageInfo();
    converter.ShowDataSize();

    const std::wstring& output = scratch.Path("output.png");
    const bool written = converter.WritePng(output.c_str());
    // libpng refuses a PLTE longer than 256 entries.
    if (image.color_num > 256) Check(!written, "wrote a PNG with more than 256 colours");
    if (written && IndicesBelow(image, image.color_num)) CheckPngReadsBack(image, output);
  }
  return 0;
}
