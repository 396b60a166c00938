#pragma once

#include <vector>

#include "fit/oklab.h"
#include "image/rgb_image.h"

namespace palvex::fit {

// What the quantizer works on: the image's distinct colours, and what a palette for them is
// chosen to minimise.

// A distinct colour of the image and how many pixels have it.
struct ImageColor {
  Lab lab;
  double weight = 0;
  Rgb8 rgb;
};

// The distinct colours in the order of their value, so that nothing depends on a hash.
std::vector<ImageColor> DistinctColors(const RgbImage& image);

// What a palette is chosen to minimise, pixel by pixel: the distance d to the pixel's entry
// raised to `power` (1: the mean OKLab error; 2: k-means' squared error, which keeps more
// contrast), plus `tail_weight` times how far d passes `tail_start`. That last part stands for
// the mean over the worst pixels (for a fixed start it is what the mean of the worst few
// percent comes to), so a small region far from every entry, a lost feature, costs more than
// its share of the mean.
struct PaletteObjective {
  double power = 1;
  double tail_start = 0;
  double tail_weight = 0;
};

}  // namespace palvex::fit
