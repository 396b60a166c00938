// Placeholder until the engine lands: links, fits nothing.
#include "fit/fit_image.h"
#include "fit/quality.h"

namespace palvex::fit {

RgbImage Flatten(const RgbaImage& image, Rgb8 background) {
  RgbImage out{image.width, image.height, {}};
  out.rgb.resize(std::size_t(image.width) * image.height * 3);
  for (std::size_t i = 0, n = std::size_t(image.width) * image.height; i < n; ++i) {
    const unsigned a = image.rgba[i * 4 + 3];
    const std::uint8_t bg[3] = {background.r, background.g, background.b};
    for (int c = 0; c < 3; ++c) {
      // Alpha 255 keeps the pixel's colour and 0 gives the background. Adding 127 makes the
      // division round to nearest: 200 at alpha 128 over 255 is (25600 + 32385 + 127) / 255 = 227.
      out.rgb[i * 3 + c] =
          static_cast<std::uint8_t>((image.rgba[i * 4 + c] * a + bg[c] * (255 - a) + 127) / 255);
    }
  }
  return out;
}

BackgroundChoice ChooseBackground(const RgbaImage&) { return {{255, 255, 255}, "white"}; }

// Ignores the size, so the result keeps the input's own dimensions.
RgbImage Resize(const RgbImage& image, Size) { return image; }

// Reads neither picture nor options: each call sets `error` and returns nullopt.
std::optional<FitOutcome> FitImage(const RgbImage&, const FitOptions&, std::string& error) {
  error = "fitting is not built yet";
  return std::nullopt;
}

// Zero error and a similarity of 1 are the figures of identical pictures, whatever is passed.
double MeanOklabError(const RgbImage&, const RgbImage&) { return 0; }
double LumaSsim(const RgbImage&, const RgbImage&) { return 1; }

}  // namespace palvex::fit
