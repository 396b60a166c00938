#pragma once

#include <string>
#include <vector>

#include "image/rgb_image.h"

namespace bench {

// A gallery sheet (columns of equal cells, `gap` pixels of grid around each) with a header row
// above it naming each column, centred over it in a small bitmap font of our own, so that the
// benchmarks need no font library; the sheet's own grid is kept as it is below. Every letter
// of the names must be in the font (exits with a message otherwise), and each name must fit
// its column.
palvex::RgbImage WithColumnHeader(const palvex::RgbImage& sheet,
                                  const std::vector<std::string>& names, int gap);

}  // namespace bench
