#pragma once

#include <cstdint>

namespace palvex {

// Receives a PNG's pixels as 8-bit RGBA with straight alpha, as they are decoded.
class RgbaPixelSink {
 public:
  // `count` pixels of row `y`, at columns x0, x0 + step, x0 + 2 * step, ...: 4 bytes each.
  // Whole rows come in turn with x0 0 and step 1; an interlaced file's passes come one after
  // the other, each row of a pass with its own start and step. Every pixel comes once, unless
  // the sink answers false: it has seen enough, and decoding stops there.
  virtual bool AddPixels(std::int32_t y, std::int32_t x0, std::int32_t step, std::int32_t count,
                         const std::uint8_t* rgba) = 0;

 protected:
  ~RgbaPixelSink() = default;
};

}  // namespace palvex
