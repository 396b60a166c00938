#include <cstddef>
#include <cstdlib>
#include <limits>
#include <vector>

#include "fit/shrink.h"

namespace palvex::fit {
namespace {

// What removing row `y` loses: its difference from the more alike of its neighbours, which
// `alike` is set to (the one above when both are as alike).
std::int64_t RowCost(const RgbImage& image, int y, int& alike) {
  const std::size_t stride = std::size_t(image.width) * 3;
  const std::uint8_t* row = image.rgb.data() + y * stride;
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  for (int neighbour : {y - 1, y + 1}) {
    if (neighbour < 0 || neighbour >= image.height) continue;
    const std::uint8_t* other = image.rgb.data() + neighbour * stride;
    std::int64_t cost = 0;
    for (std::size_t i = 0; i < stride; ++i) cost += std::abs(int(row[i]) - int(other[i]));
    if (cost < best) {
      best = cost;
      alike = neighbour;
    }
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

// Removes rows one at a time, each the one whose loss is least (the first of equals). For each
// original row, `stand_in` is set to the row of the result shown in its place: itself, or for
// a dropped row the row it was most like.
void DropRows(RgbImage& image, int height, std::vector<int>& stand_in) {
  std::vector<int> kept;  // the original index of each row left
  stand_in.clear();
  for (int y = 0; y < image.height; ++y) {
    kept.push_back(y);
    stand_in.push_back(y);  // original indices until the end
  }
  const std::size_t stride = std::size_t(image.width) * 3;
  while (image.height > height) {
    int cheapest = 0, cheapest_alike = 0;
    std::int64_t cheapest_cost = std::numeric_limits<std::int64_t>::max();
    for (int y = 0; y < image.height; ++y) {
      int alike = y;
      const std::int64_t cost = RowCost(image, y, alike);
      if (cost < cheapest_cost) {
        cheapest_cost = cost;
        cheapest = y;
        cheapest_alike = alike;
      }
    }
    for (int& s : stand_in) {
      if (s == kept[cheapest]) s = kept[cheapest_alike];
    }
    image.rgb.erase(image.rgb.begin() + std::ptrdiff_t(cheapest * stride),
                    image.rgb.begin() + std::ptrdiff_t((cheapest + 1) * stride));
    kept.erase(kept.begin() + cheapest);
    --image.height;
  }
  std::vector<int> position(stand_in.size(), 0);
  for (std::size_t k = 0; k < kept.size(); ++k) position[kept[k]] = static_cast<int>(k);
  for (int& s : stand_in) s = position[s];
}

}  // namespace

std::optional<Dropped> DropLines(const RgbImage& image, Extent size) {
  const int drop_x = image.width - size.width, drop_y = image.height - size.height;
  if (size.width < 1 || size.height < 1 || drop_x < 0 || drop_y < 0 || drop_x + drop_y == 0 ||
      drop_x > LinesDroppable(image.width) || drop_y > LinesDroppable(image.height)) {
    return std::nullopt;
  }
  RgbImage out = image;
  std::vector<int> rows, cols;
  DropRows(out, size.height, rows);
  out = Transpose(out);
  DropRows(out, size.width, cols);
  return Dropped{Transpose(out), std::move(rows), std::move(cols)};
}

}  // namespace palvex::fit
