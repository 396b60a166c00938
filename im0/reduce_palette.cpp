#include "im0/reduce_palette.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "im0/layout.h"
#include "platform/console.h"

namespace palvex {
namespace {

// Drops the entries whose flag is not 1 and renumbers the pixels to match.
void DropUnusedEntries(IndexedImage& image) {
  // One slot per old entry: its new index, or 0 for an entry that is dropped.
  std::vector<std::int32_t> new_index(image.color_num, 0);
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < image.color_num; ++i) {
    if (image.used[i] != 1) continue;
    image.palette[kept] = image.palette[i];
    image.used[kept] = 1;  // kept <= i: never a flag still to be read
    new_index[i] = kept++;
  }
  image.palette.resize(kept);

  const std::int32_t old_color_num = image.color_num;
  for (std::int32_t& pixel : image.pixels) {
    pixel = (pixel >= 0 && pixel < old_color_num) ? new_index[pixel] : 0;
  }
  image.color_num = kept;
}

}  // namespace

bool ReducePalette(IndexedImage& image) {
  const auto flags = image.used.begin();
  if (std::all_of(flags, flags + image.color_num, [](std::int32_t flag) { return flag == 1; })) {
    // Every entry stays where it is, as an RGB image's always do: only an index outside the
    // palette changes (to 0). This spares a renumbering table as large as the palette and a
    // write to every pixel.
    const auto color_num = static_cast<std::uint32_t>(image.color_num);
    auto outside = [color_num](std::int32_t pixel) {
      return static_cast<std::uint32_t>(pixel) >= color_num;  // negative ones too
    };
    // A counting pass without early exit, which the compiler turns into vector code; the
    // writing pass runs only when some index needs it.
    std::size_t outside_count = 0;
    for (std::int32_t pixel : image.pixels) outside_count += outside(pixel);
    if (outside_count != 0) {
      for (std::int32_t& pixel : image.pixels) {
        if (outside(pixel)) pixel = 0;
      }
    }
    image.palette.resize(image.color_num);
  } else {
    DropUnusedEntries(image);
  }

  const int depth = im0::BitsPerIndex(image.color_num);
  if (depth == 0) {
    platform::Print(platform::Stream::kErr, L"Error... Too many colors\n");
    return false;
  }
  image.bit_num = depth;
  return true;
}

}  // namespace palvex
