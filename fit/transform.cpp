/*
 * Turns, flips and inverts an image in a single pass over the output, fetching for each output
 * pixel the source pixel that lands there. The turn comes first and the flip acts on the turned
 * picture, so the lookup undoes them in reverse order. TransformedExtent supplies the output size,
 * with the sides swapped for a quarter turn.
 */
#include "fit/transform.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace palvex::fit {
namespace {

bool QuarterTurn(Rotation rotation) {
  return rotation == Rotation::k90 || rotation == Rotation::k270;
}

}  // namespace

Extent TransformedExtent(Extent source, const Transform& transform) {
  if (QuarterTurn(transform.rotation)) std::swap(source.width, source.height);
  return source;
}

RgbImage Transformed(RgbImage image, const Transform& transform) {
  if (transform.IsIdentity()) return image;
  const Extent size = TransformedExtent({image.width, image.height}, transform);
  RgbImage out{size.width, size.height,
               std::vector<std::uint8_t>(std::size_t(size.width) * std::size_t(size.height) * 3)};
  // Last indices of the output, not the source: after a quarter turn last_x is the source's height
  // less one.
  const std::int32_t last_x = size.width - 1, last_y = size.height - 1;
  const std::uint8_t mask = transform.invert ? 0xff : 0x00;  // c ^ 0xff is 255 - c
  for (std::int32_t y = 0; y < size.height; ++y) {
    for (std::int32_t x = 0; x < size.width; ++x) {
      // Back through the flip, then back through the turn, to the pixel of the source.
      const std::int32_t u = transform.flip == Flip::kHorizontal ? last_x - x : x;
      const std::int32_t v = transform.flip == Flip::kVertical ? last_y - y : y;
      std::int32_t source_x = u, source_y = v;
      switch (transform.rotation) {
        case Rotation::k0: break;
        // Clockwise. For a source 3 wide and 2 high, last_x is 1, so output (0, 0) reads source
        // (0, 1): the bottom-left pixel moves to the top left.
        case Rotation::k90: source_x = v, source_y = last_x - u; break;
        case Rotation::k180: source_x = last_x - u, source_y = last_y - v; break;
        case Rotation::k270: source_x = last_y - v, source_y = u; break;
      }
      const std::uint8_t* from =
          image.rgb.data() + (std::size_t(source_y) * std::size_t(image.width) + source_x) * 3;
      std::uint8_t* to = out.rgb.data() + (std::size_t(y) * std::size_t(size.width) + x) * 3;
      for (int c = 0; c < 3; ++c) to[c] = static_cast<std::uint8_t>(from[c] ^ mask);
    }
  }
  return out;
}

int Degrees(Rotation rotation) {
  switch (rotation) {
    case Rotation::k90: return 90;
    case Rotation::k180: return 180;
    case Rotation::k270: return 270;
    // Covers k0 too.
    default: return 0;
  }
}

const char* FlipName(Flip flip) {
  switch (flip) {
    case Flip::kHorizontal: return "horizontal";
    case Flip::kVertical: return "vertical";
    default: return "none";
  }
}

}  // namespace palvex::fit
