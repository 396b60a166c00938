#pragma once

#include "image/rgb_image.h"

namespace palvex {

// The picture for --preview: the flattened input on the left and the fitted result on the
// right, on a grey ground, each enlarged by a whole factor with nearest neighbour: the
// result to at least 128 pixels tall, the input to at least the result's height.
RgbImage PreviewImage(const RgbImage& input, const RgbImage& result);

}  // namespace palvex
