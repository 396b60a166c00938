// The PNG path of "i", "p2d", "p2h" and "p2c": bytes as a PNG file, read, reported, reduced,
// encoded and written as text in every format; what was written as decimal or hexadecimal
// text must read back as the image that was encoded.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "im0/encode_im0.h"
#include "im0/data_size.h"
#include "convert_cli/image_converter.h"
#include "im0/layout.h"
#include "image/image_limits.h"

namespace {

using palvex::ImageConverter;
using palvex::IndexedImage;
using palvex::TextFormat;
using palvex::fuzz::Check;
using palvex::fuzz::Scratch;

bool IndicesBelow(const IndexedImage& image, std::int32_t bound) {
  for (const std::int32_t pixel : image.pixels) {
    if (pixel < 0 || pixel >= bound) return false;
  }
  return true;
}

void CheckReadImage(const IndexedImage& image) {
  Check(image.color_type == 2 || image.color_type == 3, "colour type after a read");
  Check(image.width > 0 && image.height > 0, "image sides after a read");
  Check(std::int64_t{image.width} * image.height <= palvex::kMaxPixels, "size bound");
  Check(image.pixel_num == image.width * image.height, "pixel_num is width x height");
  Check(image.pixels.size() == static_cast<std::size_t>(image.pixel_num), "pixel count");
  Check(image.palette.size() == static_cast<std::size_t>(image.color_num), "palette size");
  Check(image.used.size() == static_cast<std::size_t>(image.color_num), "used size");
  Check(IndicesBelow(image, image.color_num), "pixel index beyond the palette after a read");
  for (const std::int32_t color : image.palette) Check((color >> 24) == 0, "24-bit colours");
}

void CheckReducedImage(const IndexedImage& image) {
  if (image.color_num > 256) return;  // refused; the image is left as it was
  Check(image.bit_num == 1 || image.bit_num == 2 || image.bit_num == 4 || image.bit_num == 8,
        "IM0 depth after reduction");
  Check(image.color_num <= (1 << image.bit_num), "depth indexes every colour");
  Check(image.palette.size() == static_cast<std::size_t>(image.color_num), "reduced palette");
  Check(IndicesBelow(image, image.color_num), "pixel index beyond the reduced palette");
}

// Text written by WriteText must give back the encoded image through ReadText.
void CheckReadsBack(const IndexedImage& written, const std::wstring& path, TextFormat format) {
  ImageConverter reader;
  Check(reader.ReadText(path.c_str(), format), "written text does not read back");
  const IndexedImage& read = reader.image();
  Check(read.width == written.width && read.height == written.height, "sides read back");
  Check(read.bit_num == written.bit_num, "depth read back");
  Check(read.color_num == written.color_num, "colour count read back");
  Check(read.palette == written.palette, "palette read back");
  Check(read.pixels == written.pixels, "pixels read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Scratch& scratch = Scratch::Get();
  const std::wstring& input = scratch.Write("input.png", data, size);

  ImageConverter converter;
  if (!converter.ReadPng(input.c_str())) return 0;
  CheckReadImage(converter.image());
  const IndexedImage as_read = converter.image();

  // The "i" sequence.
  converter.ShowImageInfo();
  converter.ReduceColors();
  CheckReducedImage(converter.image());
  converter.ShowImageInfo();
  converter.ShowDataSize();

  // The encoder on a fresh copy, as "p2d" meets it; its size is the one the size check uses.
  IndexedImage encoded = as_read;
  if (const auto im0 = palvex::EncodeIm0(encoded)) {
    Check(im0->size() == static_cast<std::size_t>(palvex::DataSize(encoded)),
          "IM0 data length differs from DataSize");
    Check((*im0)[0] == 'I' && (*im0)[1] == 'M' && (*im0)[2] == '0', "IM0 signature");
    Check(encoded.width <= palvex::im0::kMaxSide && encoded.height <= palvex::im0::kMaxSide,
          "encoded an image IM0 cannot describe");
  }

  for (const TextFormat format :
       {TextFormat::kDecimal, TextFormat::kHexadecimal, TextFormat::kCommandFile}) {
    ImageConverter writer;
    writer.image() = as_read;
    const std::wstring& output = scratch.Path("output.txt");
    if (!writer.WriteText(output.c_str(), format)) continue;
    const IndexedImage& written = writer.image();
    CheckReducedImage(written);
    // The header keeps the low 8 bits of its counts: only data whose counts fit reads back
    // (the size check refuses the rest after writing).
    const std::int64_t total_size = palvex::DataSize(written);
    const std::int64_t image_address = 9 + 3 * std::int64_t{written.color_num};
    const bool header_fits = written.color_num < 256 && total_size % 256 != 0 &&
                             image_address % 256 != 0;
    if (format != TextFormat::kCommandFile && header_fits) {
      CheckReadsBack(written, output, format);
    }
  }
  return 0;
}
