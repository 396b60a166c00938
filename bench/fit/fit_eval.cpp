// Tuning aid for the engine: reads RGBA icons (paths on standard input), flattens them on
// white and prints p10 / median / p90 of both quality measures at the two fixed recipes, for
// colour icons and symbolic ones, plus the auto choice and the time taken.
//   find /usr/share/icons -name '*.png' | fit_eval [diffusion] [resize] [plain]
// "resize" makes the fixed recipes resample always (no lines dropped or margin cut); "plain"
// adds rows for plain k-means in OKLab (k-means++ from a fixed seed, Lloyd, cluster means; at
// 2 colours one centre pinned to white), the baseline to beat.
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fit/fit_image.h"
#include "fit/indexed_rgb.h"
#include "fit/oklab.h"
#include "fit/quality.h"
#include "fit/quantize.h"
#include "fit/shrink.h"

using namespace palvex;
using namespace palvex::fit;

namespace {

bool ReadRgba(const std::string& path, RgbaImage& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  out.width = image.width;
  out.height = image.height;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return false;
  return true;
}

struct Figures {
  std::vector<double> error, ssim, tail;
};

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5))];
}

void Print(const char* name, const Figures& f) {
  std::printf("%-28s n=%4zu  dE %5.2f / %5.2f / %5.2f   SSIM %.3f / %.3f / %.3f   tail %5.2f / %5.2f / %5.2f\n",
              name, f.error.size(), Quantile(f.error, .1), Quantile(f.error, .5),
              Quantile(f.error, .9), Quantile(f.ssim, .1), Quantile(f.ssim, .5),
              Quantile(f.ssim, .9), Quantile(f.tail, .1), Quantile(f.tail, .5),
              Quantile(f.tail, .9));
}

RgbImage PlainKMeans(const RgbImage& image, int k, bool pin_white) {
  std::vector<Lab> px;
  for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
    px.push_back(ToOklab({image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]}));
  }
  std::mt19937 random(1);
  std::vector<Lab> centers;
  if (pin_white) centers.push_back(ToOklab({255, 255, 255}));
  if (centers.empty()) centers.push_back(px[random() % px.size()]);
  while (int(centers.size()) < k) {
    std::vector<double> d(px.size());
    double total = 0;
    for (std::size_t i = 0; i < px.size(); ++i) {
      double best = 1e9;
      for (auto& c : centers) best = std::min(best, SquaredDistance(px[i], c));
      d[i] = best;
      total += best;
    }
    if (total == 0) break;
    double t = random() / 4294967296.0 * total;
    std::size_t pick = 0;
    for (; pick + 1 < px.size() && t >= d[pick]; ++pick) t -= d[pick];
    centers.push_back(px[pick]);
  }
  std::vector<int> owner(px.size());
  for (int it = 0; it < 50; ++it) {
    for (std::size_t i = 0; i < px.size(); ++i) {
      int best = 0;
      for (std::size_t j = 1; j < centers.size(); ++j) {
        if (SquaredDistance(px[i], centers[j]) < SquaredDistance(px[i], centers[best])) best = j;
      }
      owner[i] = best;
    }
    std::vector<Lab> sum(centers.size(), Lab{0, 0, 0});
    std::vector<double> n(centers.size(), 0);
    for (std::size_t i = 0; i < px.size(); ++i) {
      sum[owner[i]].l += px[i].l, sum[owner[i]].a += px[i].a, sum[owner[i]].b += px[i].b;
      n[owner[i]] += 1;
    }
    for (std::size_t j = pin_white ? 1 : 0; j < centers.size(); ++j) {
      if (n[j] > 0) centers[j] = {sum[j].l / n[j], sum[j].a / n[j], sum[j].b / n[j]};
    }
  }
  RgbImage out{image.width, image.height, {}};
  for (std::size_t i = 0; i < px.size(); ++i) {
    const Rgb8 c = ToSrgb(centers[owner[i]]);
    out.rgb.insert(out.rgb.end(), {c.r, c.g, c.b});
  }
  return out;
}

bool Has(int argc, char** argv, const char* word) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == word) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const Dither dither = Has(argc, argv, "diffusion") ? Dither::kDiffusion : Dither::kNone;
  const bool resize_only = Has(argc, argv, "resize"), plain = Has(argc, argv, "plain");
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
    if (!seen.insert(std::string(rgba.rgba.begin(), rgba.rgba.end())).second) continue;
    const std::string kind = path.find("symbolic") != std::string::npos ? "mono" : "colour";
    const RgbImage flat = Flatten(rgba, {255, 255, 255});
    for (auto [side, colors] : {std::pair{16, 4}, std::pair{23, 2}}) {
      const Size size{std::min(side, flat.width), std::min(side, flat.height)};
      const RgbImage reference = resize_only ? Resize(flat, size) : Shrink(flat, size);
      const auto start = std::chrono::steady_clock::now();
      const IndexedImage q = Quantize(reference, colors, dither);
      quantize_seconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const RgbImage result = ExpandIndexed(q);
      Figures& f = figures[kind + (colors == 4 ? " 16x16/4" : " 23x23/2")];
      // Is white, where the reference has it, kept exactly?
      bool kept_white = false;
      std::size_t whites = 0;
      for (std::size_t i = 0; i < reference.rgb.size(); i += 3) {
        whites += reference.rgb[i] == 255 && reference.rgb[i + 1] == 255 &&
                  reference.rgb[i + 2] == 255;
      }
      const bool has_white = 3 * whites >= reference.rgb.size() / 3;  // a third of the pixels
      for (std::int32_t c : q.palette) kept_white = kept_white || c == 0xFFFFFF;
      if (has_white) ++choices[kind + (colors == 4 ? " 16/4" : " 23/2") + " white kept " +
                               (kept_white ? "yes" : "no")];
      f.error.push_back(MeanOklabError(reference, result));
      f.ssim.push_back(LumaSsim(reference, result));
      f.tail.push_back(TailOklabError(reference, result));
      if (plain) {
        const RgbImage baseline = PlainKMeans(reference, colors, colors == 2);
        Figures& b = figures[kind + (colors == 4 ? " 16x16/4 plain" : " 23x23/2 plain")];
        b.error.push_back(MeanOklabError(reference, baseline));
        b.ssim.push_back(LumaSsim(reference, baseline));
        b.tail.push_back(TailOklabError(reference, baseline));
      }
    }
    std::string error;
    const auto start = std::chrono::steady_clock::now();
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
  std::printf("quantize %.2f ms a recipe; auto %.2f ms an icon\n",
              1000 * quantize_seconds / std::max<std::size_t>(1, 2 * seen.size()),
              1000 * auto_seconds / std::max(1, auto_runs));
}
