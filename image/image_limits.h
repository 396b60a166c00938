#pragma once

#include <cstdint>

namespace palvex {

// The largest image, in pixels, that palvex reads: 16384 x 16384. It keeps every pixel count
// and index inside 32 bits, and the memory for one image under 2 GiB (1 GiB of indices, plus
// the decoded rows of an interlaced PNG); images from a file that claim more are refused
// before anything is allocated for them.
inline constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

}  // namespace palvex
