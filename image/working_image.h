#pragma once

#include <cstdint>
#include <vector>

#include "image/extent.h"
#include "image/rgba_image.h"

namespace palvex {

// The longest side `fit` works on. Well above every size it can choose (at most 255 a side
// and about 2,000 pixels), yet small enough that an image at the pixel bound costs tens of
// megabytes instead of gigabytes, and its pixels a pass of arithmetic instead of the engine's.
inline constexpr std::int32_t kWorkingSide = 1024;

// The size an image of `source` sides is worked on at: its own when neither side exceeds
// kWorkingSide; else the same aspect ratio with the longer side kWorkingSide, each side at
// least 1. A side is then raised to `at_least` (never beyond the source's own), so that a size
// asked for on the command line never needs enlarging.
Extent WorkingSize(Extent source, Extent at_least = {});

// Builds the working image from a source's pixels as they are decoded, a run of one row at a
// time in any order (rows in turn, or the passes of an interlaced file): copied when the sizes
// are equal; else each working pixel is the area average of the source pixels under it,
// partly covered ones counted by the part they cover. Colours are averaged weighted by alpha
// (premultiplied), so that flattening the working pixel onto a background gives the average
// of the source pixels flattened onto it. Only the sums of the working pixels are held, never
// the source.
class WorkingImageBuilder {
 public:
  WorkingImageBuilder(Extent source, Extent working);

  // `count` source pixels of row `y` at columns x0, x0 + step, ..., 4 bytes each: R G B A
  // with straight alpha. Every source pixel comes once.
  void AddPixels(std::int32_t y, std::int32_t x0, std::int32_t step, std::int32_t count,
                 const std::uint8_t* rgba);

  // The working image. A working pixel with any source pixel less than opaque under it stays
  // less than opaque, so that the image shows transparency exactly when the source has some.
  RgbaImage Finish();

 private:
  // Where a source column or row lies among the working ones: it adds `first_weight` of its
  // value to working index `index` and the rest of the `whole` to index + 1.
  struct Coverage {
    std::int32_t index;
    std::uint32_t first_weight;
  };
  static std::vector<Coverage> Cover(std::int32_t source_side, std::int32_t working_side);

  void AddRow(std::int32_t y, std::int32_t x0, std::int32_t step, std::int32_t count,
              const std::uint8_t* rgba);
  void FlushPendingRows();

  Extent source_;
  Extent working_;
  bool copy_ = false;
  RgbaImage image_;  // the copy, when the sizes are equal
  std::vector<Coverage> columns_, rows_;
  // Per working column: one past the last source column wholly inside it.
  std::vector<std::int32_t> whole_end_;
  // Per working pixel and channel: sums of weight * alpha * colour and of weight * alpha, in
  // units where a source pixel weighs working.width * working.height in all.
  std::vector<std::uint64_t> sums_;
  // Rows that fall wholly inside one working row, summed across before being weighted: per
  // working column and channel, pixels wholly inside it unweighted, and pixels across its
  // edge weighted by the part they cover.
  std::vector<std::uint64_t> whole_columns_, part_columns_;
  std::int32_t pending_row_ = -1;  // the working row the pending sums belong to
};

}  // namespace palvex
