/*
 * Gives each pixel the index of a palette entry, comparing colours in OKLab. The palette and the
 * image are converted once; without dithering each pixel is then matched alone, while diffusion
 * matches them in row order and alters the pixels still to come.
 */
#include "fit/dither.h"

#include <cstddef>
#include <limits>

#include "fit/oklab.h"

namespace palvex::fit {
namespace {

// Compares squared distances, which order the entries as true distances would. The palette must
// have at least one entry, as the index returned is used to read it.
std::int32_t Nearest(const Lab& color, const std::vector<Lab>& palette) {
  std::int32_t best = 0;
  double best_distance = std::numeric_limits<double>::infinity();
  for (std::size_t j = 0; j < palette.size(); ++j) {
    const double d = SquaredDistance(color, palette[j]);
    if (d < best_distance) {  // the first of equals, so the mapping is deterministic
      best_distance = d;
      best = static_cast<std::int32_t>(j);
    }
  }
  return best;
}

}  // namespace

std::vector<std::int32_t> MapPixels(const RgbImage& image, const std::vector<Rgb8>& palette,
                                    Dither dither) {
  std::vector<Lab> entries;
  for (Rgb8 color : palette) entries.push_back(ToOklab(color));
  const int w = image.width, h = image.height;
  std::vector<std::int32_t> indices(std::size_t(w) * std::size_t(h));
  std::vector<Lab> pixels(indices.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] =
        ToOklab(image.At(static_cast<std::int32_t>(i % w), static_cast<std::int32_t>(i / w)));
  }
  if (dither == Dither::kNone) {
    for (std::size_t i = 0; i < pixels.size(); ++i) indices[i] = Nearest(pixels[i], entries);
    return indices;
  }
  // Floyd-Steinberg: 7/16 right, 3/16 below left, 5/16 below, 1/16 below right.
  const auto spread = [&](int x, int y, const Lab& error, double share) {
    // Shares that would leave the image at the sides or the bottom are lost, not given to other
    // pixels.
    if (x < 0 || x >= w || y >= h) return;
    Lab& p = pixels[std::size_t(y) * w + x];
    p.l += error.l * share;
    p.a += error.a * share;
    p.b += error.b * share;
  };
  // The order matters: shares go only to pixels not yet visited, so each one has received all of
  // its shares when it is matched.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      const std::int32_t j = Nearest(pixels[i], entries);
      indices[i] = j;
      // What was wanted less what was given: a lightness of 0.60 shown as 0.50 leaves 0.10, of
      // which 0.04375 goes to the right.
      const Lab error{pixels[i].l - entries[j].l, pixels[i].a - entries[j].a,
                      pixels[i].b - entries[j].b};
      spread(x + 1, y, error, 7.0 / 16);
      spread(x - 1, y + 1, error, 3.0 / 16);
      spread(x, y + 1, error, 5.0 / 16);
      spread(x + 1, y + 1, error, 1.0 / 16);
    }
  }
  return indices;
}

}  // namespace palvex::fit
