// Tuning aid for the engine: reads RGBA icons (paths on standard input), flattens them on
// white and prints p10 / median / p90 of both quality measures at the two fixed recipes, for
// colour icons and symbolic ones, plus the auto choice and the time taken.
//   find /usr/share/icons -name '*.png' | fit_eval [diffusion]
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fit/shrink.h"
#include "fit/fit_image.h"
#include "fit/quality.h"
#include "fit/quantize.h"

using namespace palvex;
using namespace palvex::fit;

namespace {

// False when the file cannot be opened or decoded as PNG; `out` may already be resized by then, so
// its contents count only on true.
bool ReadRgba(const std::string& path, RgbaImage& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set before PNG_IMAGE_SIZE, which depends on the format. libpng converts whatever the file
  // holds to four 8-bit channels, and as alpha is kept, no background colour has to be passed
  // below.
  image.format = PNG_FORMAT_RGBA;
  out.width = image.width;
  out.height = image.height;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return false;
  return true;
}

// Both lists grow together, one entry per icon, so the length of `error` serves as the count for
// both.
struct Figures {
  std::vector<double> error, ssim;
};

// Nearest rank, without interpolation; `v` is a copy, so sorting leaves the caller's order alone.
// For 10 values the median is index int(4.5 + 0.5) = 5, the upper of the middle two. Empty input
// gives 0.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5))];
}

// Each triple is p10 / median / p90. The poor tail is p90 for the error but p10 for SSIM, where
// higher is better.
void Print(const char* name, const Figures& f) {
  std::printf("%-28s n=%4zu  dE %5.2f / %5.2f / %5.2f   SSIM %.3f / %.3f / %.3f\n", name,
              f.error.size(), Quantile(f.error, .1), Quantile(f.error, .5), Quantile(f.error, .9),
              Quantile(f.ssim, .1), Quantile(f.ssim, .5), Quantile(f.ssim, .9));
}

RgbImage Render(const Quantized& q, int w, int h) {
  RgbImage out{w, h, {}};
  for (auto j : q.indices) {
    out.rgb.push_back(q.palette[j].r);
    out.rgb.push_back(q.palette[j].g);
    out.rgb.push_back(q.palette[j].b);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const Dither dither =
      argc > 1 && std::string(argv[1]) == "diffusion" ? Dither::kDiffusion : Dither::kNone;
  std::set<std::string> seen;
  std::map<std::string, Figures> figures;
  std::map<std::string, int> choices;
  double quantize_seconds = 0, auto_seconds = 0;
  int auto_runs = 0;
  std::string path;
  while (std::getline(std::cin, path)) {
    RgbaImage rgba;
    if (!ReadRgba(path, rgba)) continue;
    if (rgba.width != rgba.height) continue;
    if (rgba.width != 16 && rgba.width != 22 && rgba.width != 24 && rgba.width != 32) continue;
    // Icon themes repeat the same picture under many paths; each counts once. The key holds pixels
    // only, which is enough because the icons are square and the byte count fixes the side.
    if (!seen.insert(std::string(rgba.rgba.begin(), rgba.rgba.end())).second) continue;
    const std::string kind = path.find("symbolic") != std::string::npos ? "mono" : "colour";
    const RgbImage flat = Flatten(rgba, {255, 255, 255});
    for (auto [side, colors] : {std::pair{16, 4}, std::pair{23, 2}}) {
      // Never enlarges: a 16-pixel icon takes the 23-pixel recipe at 16x16, yet is still filed
      // under the 23x23/2 label.
      const Size size{std::min(side, flat.width), std::min(side, flat.height)};
      // Compared with the shrunk icon, not the full one, so the figures show what quantizing loses
      // and leave out the shrinking, which is also outside the timed span.
      const RgbImage reference = Shrink(flat, size);
      const auto start = std::chrono::steady_clock::now();
      const Quantized q = Quantize(reference, colors, dither);
      quantize_seconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const RgbImage result = Render(q, size.width, size.height);
      Figures& f = figures[kind + (colors == 4 ? " 16x16/4" : " 23x23/2")];
      f.error.push_back(MeanOklabError(reference, result));
      f.ssim.push_back(LumaSsim(reference, result));
    }
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    // Runs on default options, so the dither argument affects the fixed recipes only. A failed fit
    // still counts towards the time and the runs, but adds no figures.
    const auto outcome = FitImage(flat, FitOptions{}, error);
    auto_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++auto_runs;
    if (outcome) {
      ++choices[kind + " " + std::to_string(outcome->image.width) + "/" +
                std::to_string(outcome->image.color_num)];
      Figures& f = figures[kind + " auto"];
      f.error.push_back(outcome->mean_oklab_error);
      f.ssim.push_back(outcome->luma_ssim);
    }
  }
  for (const auto& [name, f] : figures) Print(name.c_str(), f);
  for (const auto& [name, n] : choices) std::printf("auto %-16s %d\n", name.c_str(), n);
  // Every distinct icon was quantized by two recipes, hence twice `seen`; the floor of 1 avoids
  // dividing by zero when no icon was accepted.
  std::printf("quantize %.2f ms a recipe; auto %.2f ms an icon\n",
              1000 * quantize_seconds / std::max<std::size_t>(1, 2 * seen.size()),
              1000 * auto_seconds / std::max(1, auto_runs));
}
