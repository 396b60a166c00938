#include "image/working_image.h"

#include <algorithm>
#include <cstring>

namespace palvex {

Extent WorkingSize(Extent source, Extent at_least) {
  const std::int64_t longer = std::max(source.width, source.height);
  if (longer <= kWorkingSide) return source;
  const auto scaled = [longer](std::int32_t side, std::int32_t wanted) {
    const std::int64_t rounded = (std::int64_t{side} * kWorkingSide + longer / 2) / longer;
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(side, std::max<std::int64_t>({rounded, 1, wanted})));
  };
  return {scaled(source.width, at_least.width), scaled(source.height, at_least.height)};
}

// Source pixel x spans [x * working, (x + 1) * working) and working pixel j spans
// [j * source, (j + 1) * source) on one scale. A working pixel is at least a source pixel
// wide, so a source pixel lies across two of them at most.
std::vector<WorkingImageBuilder::Coverage> WorkingImageBuilder::Cover(std::int32_t source_side,
                                                                      std::int32_t working_side) {
  std::vector<Coverage> cover(source_side);
  for (std::int32_t x = 0; x < source_side; ++x) {
    const std::uint64_t start = std::uint64_t(x) * working_side;
    const std::uint64_t index = start / source_side;
    const std::uint64_t first_end = std::min((index + 1) * source_side, start + working_side);
    cover[x] = {static_cast<std::int32_t>(index), static_cast<std::uint32_t>(first_end - start)};
  }
  return cover;
}

WorkingImageBuilder::WorkingImageBuilder(Extent source, Extent working)
    : source_(source), working_(working), copy_(source == working) {
  const std::size_t pixels = std::size_t(working.width) * working.height;
  if (copy_) {
    image_ = {working.width, working.height, std::vector<std::uint8_t>(pixels * 4)};
    return;
  }
  columns_ = Cover(source.width, working.width);
  // Source columns wholly inside a working column are consecutive: note where they end.
  whole_end_.assign(working.width, 0);
  for (std::int32_t x = 0; x < source.width; ++x) {
    const Coverage column = columns_[x];
    if (column.first_weight == std::uint32_t(working.width)) whole_end_[column.index] = x + 1;
  }
  rows_ = Cover(source.height, working.height);
  sums_.assign(pixels * 4, 0);
  whole_columns_.assign(std::size_t(working.width) * 4, 0);
  part_columns_.assign(std::size_t(working.width) * 4, 0);
}

void WorkingImageBuilder::AddPixels(std::int32_t y, std::int32_t x0, std::int32_t step,
                                    std::int32_t count, const std::uint8_t* rgba) {
  if (!copy_) {
    AddRow(y, x0, step, count, rgba);
    return;
  }
  std::uint8_t* row = image_.rgba.data() + std::size_t(y) * working_.width * 4;
  if (step == 1) {
    std::memcpy(row + std::size_t(x0) * 4, rgba, std::size_t(count) * 4);
    return;
  }
  for (std::int32_t k = 0; k < count; ++k) {
    std::memcpy(row + (std::size_t(x0) + std::size_t(k) * step) * 4, rgba + std::size_t(k) * 4,
                4);
  }
}

void WorkingImageBuilder::AddRow(std::int32_t y, std::int32_t x0, std::int32_t step,
                                 std::int32_t count, const std::uint8_t* rgba) {
  const Coverage row = rows_[y];
  const bool within_one_row = row.first_weight == std::uint32_t(working_.height);
  if (pending_row_ >= 0 && (!within_one_row || row.index != pending_row_)) FlushPendingRows();

  // Across: most source pixels lie wholly inside one working column. Each run of them is
  // summed in registers and added once; the column's weight is applied when the rows are
  // flushed. Pixels across a column's edge are weighted as they come.
  const std::uint32_t whole = working_.width;
  std::uint64_t* whole_sums = whole_columns_.data();
  std::uint64_t* part_sums = part_columns_.data();
  std::int32_t k = 0;
  while (k < count) {
    const std::int32_t x = x0 + k * step;
    const Coverage column = columns_[x];
    if (column.first_weight != whole) {
      const std::uint8_t* p = rgba + std::size_t(k) * 4;
      const std::uint64_t alpha = p[3];
      const std::uint64_t values[4] = {alpha * p[0], alpha * p[1], alpha * p[2], alpha};
      std::uint64_t* sums = part_sums + std::size_t(column.index) * 4;
      const std::uint64_t first = column.first_weight, second = whole - column.first_weight;
      for (int c = 0; c < 4; ++c) {
        sums[c] += first * values[c];
        sums[c + 4] += second * values[c];
      }
      ++k;
      continue;
    }
    const std::int32_t run_end =
        std::min(count, (whole_end_[column.index] - x0 + step - 1) / step);
    std::uint64_t red = 0, green = 0, blue = 0, alpha = 0;
    for (; k < run_end; ++k) {
      const std::uint8_t* p = rgba + std::size_t(k) * 4;
      const std::uint32_t a = p[3];
      red += a * p[0];
      green += a * p[1];
      blue += a * p[2];
      alpha += a;
    }
    std::uint64_t* sums = whole_sums + std::size_t(column.index) * 4;
    sums[0] += red;
    sums[1] += green;
    sums[2] += blue;
    sums[3] += alpha;
  }
  if (within_one_row) {
    pending_row_ = row.index;
    return;
  }
  // A source row across two working rows is shared between them at once.
  const std::uint64_t first = row.first_weight, second = working_.height - row.first_weight;
  std::uint64_t* upper = sums_.data() + std::size_t(row.index) * working_.width * 4;
  std::uint64_t* lower = upper + std::size_t(working_.width) * 4;
  for (std::size_t i = 0; i < whole_columns_.size(); ++i) {
    const std::uint64_t value = whole_columns_[i] * whole + part_columns_[i];
    upper[i] += first * value;
    if (second != 0) lower[i] += second * value;
  }
  std::fill(whole_columns_.begin(), whole_columns_.end(), 0);
  std::fill(part_columns_.begin(), part_columns_.end(), 0);
}

void WorkingImageBuilder::FlushPendingRows() {
  const std::uint64_t whole = working_.width, row_weight = working_.height;
  std::uint64_t* sums = sums_.data() + std::size_t(pending_row_) * working_.width * 4;
  for (std::size_t i = 0; i < whole_columns_.size(); ++i) {
    sums[i] += row_weight * (whole_columns_[i] * whole + part_columns_[i]);
  }
  std::fill(whole_columns_.begin(), whole_columns_.end(), 0);
  std::fill(part_columns_.begin(), part_columns_.end(), 0);
  pending_row_ = -1;
}

RgbaImage WorkingImageBuilder::Finish() {
  if (copy_) return std::move(image_);
  if (pending_row_ >= 0) FlushPendingRows();
  RgbaImage image{working_.width, working_.height,
                  std::vector<std::uint8_t>(std::size_t(working_.width) * working_.height * 4)};
  // Every working pixel weighs as much as the source pixels under it: source.width *
  // source.height on the sums' scale.
  const std::uint64_t weight = std::uint64_t(source_.width) * std::uint64_t(source_.height);
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    const std::uint64_t* sums = sums_.data() + i;
    const std::uint64_t alpha_sum = sums[3];
    std::uint8_t* out = image.rgba.data() + i;
    std::uint64_t alpha = (alpha_sum + weight / 2) / weight;
    if (alpha_sum < 255 * weight) alpha = std::min<std::uint64_t>(alpha, 254);
    out[3] = static_cast<std::uint8_t>(alpha);
    if (alpha_sum == 0) continue;  // wholly transparent: no colour to keep
    for (int c = 0; c < 3; ++c) {
      out[c] = static_cast<std::uint8_t>((sums[c] + alpha_sum / 2) / alpha_sum);
    }
  }
  return image;
}

}  // namespace palvex
