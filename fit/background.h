#pragma once

#include <string>

#include "image/rgb_image.h"
#include "image/rgba_image.h"

namespace palvex::fit {

// The background for `--background auto`, and one line saying why it was chosen.
struct BackgroundChoice {
  Rgb8 color;
  std::string reason;
};
BackgroundChoice ChooseBackground(const RgbaImage& image);

}  // namespace palvex::fit
