/*
 * Draws two pictures side by side on a grey canvas, each enlarged by a whole factor. PreviewImage
 * picks the factors with FactorFor, sizes the canvas from them and has Paste copy each picture in.
 */
#include "fit_cli/preview_image.h"

#include <algorithm>

namespace palvex {
namespace {

constexpr std::int32_t kMinHeight = 128;
constexpr std::int32_t kMargin = 8;  // around and between the two pictures
constexpr std::uint8_t kGround = 0x80;

std::int32_t FactorFor(std::int32_t side, std::int32_t at_least) {
  if (side <= 0) return 1;
  // Division rounded up: a side of 48 that must reach 128 gives (128 + 47) / 48 = 3, so 144.
  return std::max<std::int32_t>(1, (at_least + side - 1) / side);
}

// Does no clipping: the canvas must have room for the enlarged picture at `left`, `top`.
void Paste(RgbImage& canvas, const RgbImage& image, std::int32_t factor,
           std::int32_t left, std::int32_t top) {
  for (std::int32_t y = 0; y < image.height * factor; ++y) {
    std::uint8_t* out = canvas.rgb.data() + ((std::size_t(top) + y) * canvas.width + left) * 3;
    const std::uint8_t* row = image.rgb.data() + std::size_t(y / factor) * image.width * 3;
    for (std::int32_t x = 0; x < image.width * factor; ++x) {
      std::copy_n(row + std::size_t(x / factor) * 3, 3, out + std::size_t(x) * 3);
    }
  }
}

}  // namespace

RgbImage PreviewImage(const RgbImage& input, const RgbImage& result) {
  const std::int32_t result_factor = FactorFor(result.height, kMinHeight);
  // Needs the result's factor first. A result 16 tall grows 8 times to 128, which an input 48 tall
  // then passes at 144, making the canvas 160 tall.
  const std::int32_t input_factor = FactorFor(input.height, result.height * result_factor);
  const std::int32_t input_width = input.width * input_factor;
  const std::int32_t input_height = input.height * input_factor;
  const std::int32_t result_width = result.width * result_factor;
  const std::int32_t result_height = result.height * result_factor;

  RgbImage canvas;
  canvas.width = kMargin + input_width + kMargin + result_width + kMargin;
  canvas.height = kMargin + std::max(input_height, result_height) + kMargin;
  canvas.rgb.assign(std::size_t(canvas.width) * canvas.height * 3, kGround);
  Paste(canvas, input, input_factor, kMargin, kMargin);
  Paste(canvas, result, result_factor, kMargin + input_width + kMargin, kMargin);
  return canvas;
}

}  // namespace palvex
