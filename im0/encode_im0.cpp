#include "im0/encode_im0.h"

#include "im0/data_size.h"
#include "im0/layout.h"
#include "im0/reduce_palette.h"
#include "platform/console.h"

namespace palvex {

std::optional<Im0Data> EncodeIm0(IndexedImage& image) {
  if (image.color_num == 0 || image.pixel_num == 0) return std::nullopt;
  // The header holds each side in one byte; a larger side would be stored wrong.
  if (image.width > im0::kMaxSide || image.height > im0::kMaxSide) {
    platform::Print(platform::Stream::kErr,
                    L"Error... Image size %dx%d is larger than IM0 allows (255x255)\n",
                    image.width, image.height);
    return std::nullopt;
  }

  ReducePalette(image);  // above 256 colours it has said so; the data is built all the same
  const int bits = image.bit_num;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return std::nullopt;

  const std::int64_t total_size = DataSize(image);
  const std::int64_t image_address =
      im0::kHeaderBytes + im0::kBytesPerColor * std::int64_t{image.color_num};
  Im0Data data(total_size, 0);
  data[0] = 'I';
  data[1] = 'M';
  data[2] = '0';
  data[3] = static_cast<std::uint8_t>(total_size);  // each header field is its low 8 bits
  data[4] = static_cast<std::uint8_t>(image_address);
  data[5] = static_cast<std::uint8_t>(image.width);
  data[6] = static_cast<std::uint8_t>(image.height);
  data[7] = static_cast<std::uint8_t>(bits);
  data[8] = static_cast<std::uint8_t>(image.color_num);

  std::uint8_t* out = data.data() + im0::kHeaderBytes;
  for (std::int32_t i = 0; i < image.color_num; ++i) {
    const std::int32_t color = image.palette[i];
    *out++ = static_cast<std::uint8_t>(color >> 16);
    *out++ = static_cast<std::uint8_t>(color >> 8);
    *out++ = static_cast<std::uint8_t>(color);
  }

  // The earliest pixel takes the most significant bits; a new row does not start a new byte.
  int shift = 8 - bits;
  std::uint8_t byte = 0;
  for (std::int32_t j = 0; j < image.pixel_num; ++j) {
    byte |= static_cast<std::uint8_t>((image.pixels[j] & 0xFF) << shift);
    shift -= bits;
    if (shift < 0) {
      *out++ = byte;
      byte = 0;
      shift = 8 - bits;
    }
  }
  if (shift != 8 - bits) *out++ = byte;
  return data;
}

}  // namespace palvex
