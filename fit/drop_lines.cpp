#include <cstddef>
#include <cstdlib>
#include <limits>
#include <vector>

#include "fit/shrink.h"

namespace palvex::fit {
namespace {

// What removing row `y` loses: its difference from the more alike of its neighbours.
std::int64_t RowCost(const RgbImage& image, int y) {
  const std::size_t stride = std::size_t(image.width) * 3;
  const std::uint8_t* row = image.rgb.data() + y * stride;
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  for (int neighbour : {y - 1, y + 1}) {
    if (neighbour < 0 || neighbour >= image.height) continue;
    const std::uint8_t* other = image.rgb.data() + neighbour * stride;
    std::int64_t cost = 0;
    for (std::size_t i = 0; i < stride; ++i) cost += std::abs(int(row[i]) - int(other[i]));
    best = std::min(best, cost);
  }
  return best;
}

RgbImage Transpose(const RgbImage& image) {
  RgbImage out{image.height, image.width, std::vector<std::uint8_t>(image.rgb.size())};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        out.rgb[(std::size_t(x) * image.height + y) * 3 + c] =
            image.rgb[(std::size_t(y) * image.width + x) * 3 + c];
      }
    }
  }
  return out;
}

// Removes rows one at a time, each the one whose loss is least (the first of equals); `kept`
// holds the original index of each row left.
void DropRows(RgbImage& image, int height, std::vector<int>& kept) {
  kept.clear();
  for (int y = 0; y < image.height; ++y) kept.push_back(y);
  const std::size_t stride = std::size_t(image.width) * 3;
  while (image.height > height) {
    int cheapest = 0;
    std::int64_t cheapest_cost = std::numeric_limits<std::int64_t>::max();
    for (int y = 0; y < image.height; ++y) {
      const std::int64_t cost = RowCost(image, y);
      if (cost < cheapest_cost) {
        cheapest_cost = cost;
        cheapest = y;
      }
    }
    image.rgb.erase(image.rgb.begin() + std::ptrdiff_t(cheapest * stride),
                    image.rgb.begin() + std::ptrdiff_t((cheapest + 1) * stride));
    kept.erase(kept.begin() + cheapest);
    --image.height;
  }
}

}  // namespace

// For each original line, the kept line shown there: itself, or for a dropped one the kept
// line before it (after it at the start).
std::vector<int> StandIns(const std::vector<int>& kept, int length) {
  std::vector<int> out(length);
  std::size_t k = 0;
  for (int i = 0; i < length; ++i) {
    while (k + 1 < kept.size() && kept[k + 1] <= i) ++k;
    out[i] = static_cast<int>(k);
  }
  return out;
}

std::optional<Dropped> DropLines(const RgbImage& image, Size size) {
  const int drop_x = image.width - size.width, drop_y = image.height - size.height;
  if (size.width < 1 || size.height < 1 || drop_x < 0 || drop_y < 0 || drop_x + drop_y == 0 ||
      drop_x > LinesDroppable(image.width) || drop_y > LinesDroppable(image.height)) {
    return std::nullopt;
  }
  RgbImage out = image;
  std::vector<int> kept_rows, kept_cols;
  DropRows(out, size.height, kept_rows);
  out = Transpose(out);
  DropRows(out, size.width, kept_cols);
  return Dropped{Transpose(out), StandIns(kept_rows, image.height),
                 StandIns(kept_cols, image.width)};
}

}  // namespace palvex::fit
