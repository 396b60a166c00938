#include "im0/lenient_text_reader.h"

#include "im0/text_value_reader.h"
#include "image/image_limits.h"
#include "platform/console.h"

namespace palvex {
namespace {

// Reads every header field in order and checks it; false, after an error line, at the
// first field that no image could have.
bool ReadHeader(TextValueReader& reader, IndexedImage& image) {
  const auto fail = [](const wchar_t* message) {
    platform::Print(platform::Stream::kErr, message);
    return false;
  };
  const std::int32_t signature[3] = {reader.ReadValue(), reader.ReadValue(), reader.ReadValue()};
  if (signature[0] != 'I' || signature[1] != 'M' || signature[2] != '0') {
    return fail(L"Error... Signature is not IM0\n");
  }
  // The total size and the image address are checked and dropped: the pixel bytes follow
  // the palette, and their count follows from the fields below.
  if (reader.ReadValue() == 0) return fail(L"Error... Total size is 0\n");
  if (reader.ReadValue() == 0) return fail(L"Error... Image address is 0\n");

  image.width = reader.ReadValue();
  if (image.width == 0) return fail(L"Error... Image width is 0\n");
  if (image.width < 0) return fail(L"Error... Image width is negative\n");
  image.height = reader.ReadValue();
  if (image.height == 0) return fail(L"Error... Image height is 0\n");
  if (image.height < 0) return fail(L"Error... Image height is negative\n");
  if (std::int64_t{image.width} * image.height > kMaxPixels) {
    platform::Print(platform::Stream::kErr, L"Error... Image size %dx%d is larger than %lld pixels\n",
                    image.width, image.height, static_cast<long long>(kMaxPixels));
    return false;
  }

  image.bit_num = reader.ReadValue();
  if (image.bit_num != 1 && image.bit_num != 2 && image.bit_num != 4 && image.bit_num != 8) {
    return fail(L"Error... Bit num is not 1, 2, 4 or 8\n");
  }
  image.color_num = reader.ReadValue();
  if (image.color_num == 0) return fail(L"Error... Color num is 0\n");
  if (image.color_num < 0) return fail(L"Error... Color num is negative\n");
  if (image.color_num > kMaxPixels) {
    platform::Print(platform::Stream::kErr, L"Error... Color num %d is larger than %lld\n",
                    image.color_num, static_cast<long long>(kMaxPixels));
    return false;
  }
  return true;
}

// Colours are formed from the values as read, unmasked: a component outside 0 to 255
// spills into its neighbours' bits.
void ReadPalette(TextValueReader& reader, IndexedImage& image) {
  image.palette.assign(image.color_num, 0);
  image.used.assign(image.color_num, 0);
  for (std::int32_t i = 0; i < image.color_num && !reader.exhausted(); ++i) {
    const auto red = static_cast<std::uint32_t>(reader.ReadValue());
    const auto green = static_cast<std::uint32_t>(reader.ReadValue());
    const auto blue = static_cast<std::uint32_t>(reader.ReadValue());
    image.palette[i] = static_cast<std::int32_t>((((red << 8) | green) << 8) | blue);
  }
}

// Each value carries 8 / bit_num indices, the earliest in its most significant bits. At
// 8 bits the value is stored as read; below, bits above bit 7 never reach a pixel, and the
// slots after the last pixel are dropped.
void ReadPixels(TextValueReader& reader, IndexedImage& image) {
  image.pixel_num = image.width * image.height;
  image.pixels.assign(image.pixel_num, 0);
  const int bits = image.bit_num;
  const std::int32_t mask = (1 << bits) - 1;
  for (std::int32_t i = 0; i < image.pixel_num && !reader.exhausted();) {
    const std::int32_t value = reader.ReadValue();
    if (bits == 8) {
      image.pixels[i++] = value;
      continue;
    }
    for (int shift = 8 - bits; shift >= 0 && i < image.pixel_num; shift -= bits) {
      image.pixels[i++] = (value >> shift) & mask;
    }
  }
}

}  // namespace

bool ReadLenientIm0Text(std::FILE* file, TextFormat format, IndexedImage& image) {
  if (format != TextFormat::kDecimal && format != TextFormat::kHexadecimal) return false;
  TextValueReader reader(file, format);
  if (!ReadHeader(reader, image)) return false;
  ReadPalette(reader, image);
  ReadPixels(reader, image);
  return true;
}

}  // namespace palvex
