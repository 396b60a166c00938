#pragma once

#include <cstdint>

namespace palvex {

// The width and height of an image, or of one it is to become.
struct Extent {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Extent&, const Extent&) = default;
};

}  // namespace palvex
