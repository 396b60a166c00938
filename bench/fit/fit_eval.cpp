// Tuning aid for the engine: reads RGBA icons (paths on standard input), flattens them on
// white and prints p10 / median / p90 of both quality measures at the two fixed recipes, for
// colour icons and symbolic ones, plus the auto choice and the time taken.
//   find /usr/share/icons -name '*.png' | fit_eval [diffusion] [resize] [plain] [pairs]
// "resize" makes the fixed recipes resample always (no lines dropped or margin cut); "plain"
// adds rows for plain k-means in OKLab (k-means++ from a fixed seed, Lloyd, cluster means; at
// 2 colours one centre pinned to white), the baseline to beat. "pairs" adds rows at 23x23/2 for
// the best pair of the icon's own colours under mean error + w x tail, for several w: the
// frontier between the two measures that no choice of two colours passes (slow: about 2 minutes).
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fit/fit_image.h"
#include "image/expand_indexed.h"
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

// The best pair of the image's own colours (its 160 most frequent, every pair tried) for
// mean error + `tail_weight` x tail, each pixel mapped to the nearer: where the frontier between
// the two lies at 2 colours, for any weighting, to set the engine's choice against.
RgbImage BestPairFor(const RgbImage& image, double tail_weight) {
  std::map<std::uint32_t, int> counts;
  for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
    ++counts[(std::uint32_t{image.rgb[i]} << 16) | (std::uint32_t{image.rgb[i + 1]} << 8) |
             image.rgb[i + 2]];
  }
  const auto rgb = [](std::uint32_t c) {
    return Rgb8{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)};
  };
  std::vector<std::pair<int, std::uint32_t>> by_count;
  std::vector<Lab> colors;
  std::vector<int> weights;
  for (const auto& [c, n] : counts) {
    by_count.push_back({n, c});
    colors.push_back(ToOklab(rgb(c)));
    weights.push_back(n);
  }
  std::sort(by_count.rbegin(), by_count.rend());
  if (by_count.size() > 160) by_count.resize(160);
  // distance[a][i]: candidate a to colour i, x100 as the measures have it.
  std::vector<std::vector<double>> distance(by_count.size(), std::vector<double>(colors.size()));
  for (std::size_t a = 0; a < by_count.size(); ++a) {
    const Lab candidate = ToOklab(rgb(by_count[a].second));
    for (std::size_t i = 0; i < colors.size(); ++i) {
      distance[a][i] = 100 * Distance(colors[i], candidate);
    }
  }
  const int pixels = image.width * image.height;
  const double rank = 0.98 * (pixels - 1);  // as TailOklabError: linear between order statistics
  const int low = static_cast<int>(rank);
  double best_loss = 1e300;
  std::size_t best_a = 0, best_b = by_count.size() > 1 ? 1 : 0;
  std::vector<std::pair<double, int>> errors(colors.size());
  for (std::size_t a = 0; a < by_count.size(); ++a) {
    for (std::size_t b = a + 1; b < by_count.size(); ++b) {
      double sum = 0;
      for (std::size_t i = 0; i < colors.size(); ++i) {
        errors[i] = {std::min(distance[a][i], distance[b][i]), weights[i]};
        sum += errors[i].first * weights[i];
      }
      const double mean = sum / pixels;
      if (mean >= best_loss) continue;  // the tail only adds
      std::sort(errors.begin(), errors.end());
      int counted = 0;
      double below = -1, above = 0;
      for (const auto& [e, n] : errors) {
        if (below < 0 && counted + n > low) below = e;
        above = e;
        if (counted + n > low + 1) break;
        counted += n;
      }
      const double loss = mean + tail_weight * (below + (above - below) * (rank - low));
      if (loss < best_loss) {
        best_loss = loss;
        best_a = a;
        best_b = b;
      }
    }
  }
  const Rgb8 first = rgb(by_count[best_a].second), second = rgb(by_count[best_b].second);
  const Lab first_lab = ToOklab(first), second_lab = ToOklab(second);
  RgbImage out{image.width, image.height, {}};
  for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
    const Lab p = ToOklab({image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]});
    const Rgb8 c = SquaredDistance(p, first_lab) <= SquaredDistance(p, second_lab) ? first : second;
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
  const bool pairs = Has(argc, argv, "pairs");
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
      const Extent size{std::min(side, flat.width), std::min(side, flat.height)};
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
      if (colors == 2 && pairs) {
        for (const char* weight : {"0", "0.1", "0.2", "0.3", "0.5"}) {
          const RgbImage r = BestPairFor(reference, std::atof(weight));
          Figures& e = figures[kind + " 23x23/2 best pair, tail x" + weight];
          e.error.push_back(MeanOklabError(reference, r));
          e.ssim.push_back(LumaSsim(reference, r));
          e.tail.push_back(TailOklabError(reference, r));
        }
      }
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
