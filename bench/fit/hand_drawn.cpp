// The hand-drawn judge (bench/fit/hand_drawn.sh): icon themes ship a large drawing of an icon
// and small sizes that designers redrew by hand; this compares each tool's small icon, made
// from the large drawing, with the designer's.
//
//   bench_fit_hand_drawn prepare THEMES_DIR RENDERED_DIR WORK
//     Pairs every icon name of each theme under THEMES_DIR (THEME/SIZExSIZE/CONTEXT/NAME.png)
//     that has a large source (the largest PNG of 48 px or more, else RENDERED_DIR/THEME/
//     CONTEXT/NAME.png, its scalable drawing rendered by the script) with its 16 and 22 px
//     PNGs. A small size is kept only where the designer did more than shrink: it differs from
//     both plain downscales of the large one, area average and Lanczos-3, by a mean OKLab
//     error x100 of at least 3. Writes WORK/pairs.tsv, the large source flattened on white
//     (WORK/source/ID.png) and the small ones (WORK/hand/ID-SIDE.png), all RGB.
//   bench_fit_hand_drawn judge WORK OUT_DIR
//     Measures every tool against the hand-drawn icon: palvex's engine on the flattened
//     source, the peers' files under WORK/peers/PEER-SIDE-COLOURS/ID.png (made by the script),
//     a plain area downscale with all its colours, and the ceiling: palvex fitting the
//     hand-drawn icon itself. Writes OUT_DIR/hand-drawn.md, OUT_DIR/hand-drawn-raw.tsv and a
//     gallery per recipe (hand-drawn-SIZE-COLOURS.png): twelve pairs chosen by a rule, the
//     hand-drawn icon, palvex's and the best peer's side by side.
//
// Environment: BENCH_LIMIT keeps N pairs spread over the list; BENCH_JOBS (default 2) threads;
// BENCH_DOWNSCALE=area the plain average (--downscale area); BENCH_TRIM=1 the margin cut first.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <filesystem>

#include "fit/fit_image.h"
#include "fit/oklab.h"
#include "fit/quality.h"
#include "fit/trim.h"
#include "image/expand_indexed.h"
#include "distinct_colors.h"
#include "gallery_font.h"
#include "png_io.h"

namespace {

namespace fs = std::filesystem;
using palvex::IndexedImage;
using palvex::Rgb8;
using palvex::RgbaImage;
using palvex::RgbImage;

int EnvInt(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// A designer's small icon counts as redrawn when both plain downscales are at least this far
// from it (mean OKLab error x100); below it the small size is only a shrunk copy.
constexpr double kRedrawnError = 3.0;

struct Recipe {
  int side, colors;
};
constexpr Recipe kRecipes[] = {{16, 4}, {16, 2}, {22, 2}};
constexpr int kRecipeCount = static_cast<int>(std::size(kRecipes));
constexpr int kSmallSides[] = {16, 22};

std::string RecipeName(const Recipe& r) {
  return std::to_string(r.side) + "x" + std::to_string(r.side) + "/" + std::to_string(r.colors);
}

// The peers' files, made by hand_drawn.sh from the source flattened on white and shrunk by
// ImageMagick's -resize (as a user would shrink it before or while quantizing).
struct Peer {
  const char* name;
  const char* id;     // folder WORK/peers/ID-SIDE-COLOURS
  const char* maker;  // the gallery's column name
};
constexpr Peer kPeers[] = {
    {"ImageMagick +dither", "im", "ImageMagick"},
    {"ImageMagick -quantize Lab +dither", "imlab", "ImageMagick"},
    {"pngquant --nofs", "pq", "pngquant"},
    {"pngquant (dithered)", "pqfs", "pngquant"},
};
constexpr int kPeerCount = static_cast<int>(std::size(kPeers));

// Tools in a result row: the peers, then these.
enum : int {
  kPalvex = kPeerCount,  // palvex's engine on the flattened source
  kBox,                  // area average to the size, all colours: not a tool, a yardstick
  kCeiling,              // palvex fitting the hand-drawn icon itself
  kHand,                 // the hand-drawn icon as it is (its darkest colour only)
  kToolCount
};

std::string ToolName(int tool) {
  if (tool < kPeerCount) return kPeers[tool].name;
  switch (tool) {
    case kPalvex: return "palvex fit";
    case kBox: return "area downscale, all colours";
    case kCeiling: return "palvex fit of the hand-drawn icon (ceiling)";
    default: return "hand-drawn icon";
  }
}

// ---- Resampling for the redrawn test ---------------------------------------------------------

// Separable resampling with per-axis tap lists.
using Taps = std::vector<std::vector<std::pair<int, double>>>;

RgbImage Separable(const RgbImage& image, const Taps& columns, const Taps& rows) {
  const int width = static_cast<int>(columns.size()), height = static_cast<int>(rows.size());
  std::vector<double> across(std::size_t(width) * image.height * 3, 0.0);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (const auto& [s, w] : columns[x]) {
        for (int c = 0; c < 3; ++c) {
          across[(std::size_t(y) * width + x) * 3 + c] +=
              w * image.rgb[(std::size_t(y) * image.width + s) * 3 + c];
        }
      }
    }
  }
  RgbImage out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        double v = 0;
        for (const auto& [s, w] : rows[y]) v += w * across[(std::size_t(s) * width + x) * 3 + c];
        out.rgb[(std::size_t(y) * width + x) * 3 + c] =
            static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
      }
    }
  }
  return out;
}

// Exact area average in sRGB: each result pixel the mean of the source area it covers, partial
// source pixels weighted by the part covered.
Taps AreaTaps(int from, int to) {
  Taps taps(to);
  const double scale = double(from) / to;
  for (int i = 0; i < to; ++i) {
    const double a = i * scale, b = (i + 1) * scale;
    for (int s = static_cast<int>(std::floor(a)); s < from && s < b; ++s) {
      const double cover = std::min<double>(b, s + 1) - std::max<double>(a, s);
      if (cover > 0) taps[i].push_back({s, cover / scale});
    }
  }
  return taps;
}

// Lanczos-3 widened by the ratio, taps normalised, edges clamped.
Taps LanczosTaps(int from, int to) {
  Taps taps(to);
  const double scale = double(from) / to, support = 3 * std::max(1.0, scale);
  auto sinc = [](double x) { return x == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x); };
  for (int i = 0; i < to; ++i) {
    const double center = (i + 0.5) * scale;
    std::map<int, double> sum;
    double total = 0;
    for (int s = static_cast<int>(std::floor(center - support));
         s <= static_cast<int>(std::ceil(center + support)); ++s) {
      const double x = (s + 0.5 - center) / std::max(1.0, scale);
      if (std::abs(x) >= 3) continue;
      const double w = sinc(x) * sinc(x / 3);
      sum[std::clamp(s, 0, from - 1)] += w;
      total += w;
    }
    for (const auto& [s, w] : sum) taps[i].push_back({s, w / total});
  }
  return taps;
}

RgbImage Area(const RgbImage& image, int side) {
  return Separable(image, AreaTaps(image.width, side), AreaTaps(image.height, side));
}
RgbImage Lanczos(const RgbImage& image, int side) {
  return Separable(image, LanczosTaps(image.width, side), LanczosTaps(image.height, side));
}

double DarkestLightness(const RgbImage& image) {
  double darkest = 1;
  for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
    darkest = std::min(darkest, palvex::fit::ToOklab({image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]}).l);
  }
  return darkest;
}

bool Flattened(const std::string& path, RgbImage& out) {
  RgbaImage rgba;
  if (!bench::ReadRgba(path, rgba)) return false;
  out = palvex::fit::Flatten(rgba, Rgb8{255, 255, 255});
  return true;
}

// ---- prepare ---------------------------------------------------------------------------------

struct Pair {
  std::string id, theme, name, large, small[2];  // small: 16 and 22 px, "" when not kept
  int large_side = 0;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int Prepare(const std::string& themes_dir, const std::string& rendered_dir, const std::string& work) {
  fs::create_directories(work + "/source");
  fs::create_directories(work + "/hand");
  std::vector<Pair> pairs;
  std::map<std::string, int> found, kept[2], skipped_copy[2];
  std::set<std::string> seen;  // large + small contents: a linked name counts once
  std::vector<fs::path> themes;
  for (const auto& entry : fs::directory_iterator(themes_dir)) {
    if (entry.is_directory()) themes.push_back(entry.path());
  }
  std::sort(themes.begin(), themes.end());
  for (const fs::path& theme : themes) {
    const std::string theme_name = theme.filename().string();
    // Every CONTEXT/NAME.png of any size folder, in sorted order.
    std::map<std::string, std::map<int, std::string>> by_name;
    for (const auto& size_dir : fs::directory_iterator(theme)) {
      int w = 0, h = 0;
      if (std::sscanf(size_dir.path().filename().c_str(), "%dx%d", &w, &h) != 2 || w != h) continue;
      for (const auto& file : fs::recursive_directory_iterator(size_dir.path())) {
        if (file.path().extension() != ".png") continue;
        by_name[fs::relative(file.path(), size_dir.path()).replace_extension().string()][w] =
            file.path().string();
      }
    }
    for (const auto& [name, sizes] : by_name) {
      std::string large;
      int large_side = 0;
      if (sizes.rbegin()->first >= 48) {
        large = sizes.rbegin()->second;
        large_side = sizes.rbegin()->first;
      } else {
        const std::string rendered = rendered_dir + "/" + theme_name + "/" + name + ".png";
        if (fs::exists(rendered)) large = rendered;
      }
      if (large.empty()) continue;
      RgbImage source;
      if (!Flattened(large, source) || source.width != source.height) continue;
      large_side = source.width;
      Pair pair;
      pair.theme = theme_name;
      pair.name = name;
      pair.large = large;
      pair.large_side = large_side;
      pair.id = theme_name + "-" + name;
      std::replace(pair.id.begin(), pair.id.end(), '/', '-');
      bool any = false;
      for (int k = 0; k < 2; ++k) {
        const auto it = sizes.find(kSmallSides[k]);
        if (it == sizes.end()) continue;
        RgbImage hand;
        if (!Flattened(it->second, hand) || hand.width != kSmallSides[k] || hand.height != kSmallSides[k]) continue;
        if (!seen.insert(std::to_string(kSmallSides[k]) + Slurp(large) + "|" + Slurp(it->second)).second) continue;
        ++found[theme_name + std::to_string(k)];
        const double area = palvex::fit::MeanOklabError(hand, Area(source, kSmallSides[k]));
        const double lanczos = palvex::fit::MeanOklabError(hand, Lanczos(source, kSmallSides[k]));
        if (std::min(area, lanczos) < kRedrawnError) {
          ++skipped_copy[k][theme_name];
          continue;
        }
        ++kept[k][theme_name];
        pair.small[k] = it->second;
        bench::WriteRgb(work + "/hand/" + pair.id + "-" + std::to_string(kSmallSides[k]) + ".png", hand);
        any = true;
      }
      if (!any) continue;
      bench::WriteRgb(work + "/source/" + pair.id + ".png", source);
      pairs.push_back(pair);
    }
  }
  // BENCH_LIMIT: N pairs spread evenly over the list.
  const int limit = EnvInt("BENCH_LIMIT", 0);
  if (limit > 0 && static_cast<std::size_t>(limit) < pairs.size()) {
    std::vector<Pair> spread;
    for (int i = 0; i < limit; ++i) spread.push_back(pairs[std::size_t(i) * pairs.size() / limit]);
    pairs.swap(spread);
  }
  std::ofstream tsv(work + "/pairs.tsv");
  tsv << "id\ttheme\tname\tlarge\tlarge_side\tsmall16\tsmall22\n";
  for (const Pair& p : pairs) {
    tsv << p.id << '\t' << p.theme << '\t' << p.name << '\t' << p.large << '\t' << p.large_side
        << '\t' << (p.small[0].empty() ? "-" : p.small[0]) << '\t'
        << (p.small[1].empty() ? "-" : p.small[1]) << '\n';
  }
  std::ofstream stats(work + "/pairs-stats.txt");
  for (const fs::path& theme : themes) {
    const std::string t = theme.filename().string();
    for (int k = 0; k < 2; ++k) {
      stats << t << ' ' << kSmallSides[k] << " px: " << found[t + std::to_string(k)]
            << " distinct pairs, " << kept[k][t] << " redrawn, " << skipped_copy[k][t]
            << " within " << kRedrawnError << " of a plain downscale\n";
    }
  }
  stats << pairs.size() << " pairs kept" << (limit > 0 ? " (BENCH_LIMIT)" : "") << '\n';
  std::fprintf(stderr, "%s", Slurp(work + "/pairs-stats.txt").c_str());
  return 0;
}

// ---- judge -----------------------------------------------------------------------------------

struct Measures {
  bool present = false;
  double error = 0, tail = 0, ssim = 0, darkest = 0;
};

struct Row {
  std::string id, theme, large;  // large: the drawing as the theme ships it, with its alpha
  bool applies[kRecipeCount] = {};
  Measures tools[kRecipeCount][kToolCount];
  RgbImage hand[kRecipeCount], palvex[kRecipeCount];
};

Measures Measure(const RgbImage& hand, const RgbImage& result) {
  Measures m;
  if (result.width != hand.width || result.height != hand.height) return m;
  m.present = true;
  m.error = palvex::fit::MeanOklabError(hand, result);
  m.tail = palvex::fit::TailOklabError(hand, result);
  m.ssim = palvex::fit::LumaSsim(hand, result);
  m.darkest = DarkestLightness(result);
  return m;
}

std::vector<Row> ReadPairs(const std::string& work) {
  std::vector<Row> rows;
  std::ifstream tsv(work + "/pairs.tsv");
  std::string line;
  std::getline(tsv, line);
  while (std::getline(tsv, line)) {
    std::vector<std::string> f;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) f.push_back(field);
    if (f.size() < 7) continue;
    Row row;
    row.id = f[0];
    row.theme = f[1];
    row.large = f[3];
    row.applies[0] = row.applies[1] = f[5] != "-";
    row.applies[2] = f[6] != "-";
    rows.push_back(std::move(row));
  }
  return rows;
}

// The engine's way down that is judged: BENCH_DOWNSCALE=area or detail (the default, here as
// in the engine; the plain average is measured in results/hand-drawn-area).
palvex::fit::Downscale JudgedDownscale() {
  const char* chosen = std::getenv("BENCH_DOWNSCALE");
  return chosen != nullptr && std::string(chosen) == "area" ? palvex::fit::Downscale::kArea
                                                            : palvex::fit::Downscale::kDetail;
}

// BENCH_TRIM=1: palvex's engine is given the drawing with its empty margin cut, as
// `palvex fit --trim` cuts it (fit::FindMarginCut on the drawing with its alpha); the peers
// and yardsticks keep the whole drawing.
bool Trimmed() {
  const char* trim = std::getenv("BENCH_TRIM");
  return trim != nullptr && std::string(trim) == "1";
}

// What palvex fits at `size`: the source, or with BENCH_TRIM its margin cut.
RgbImage PalvexSource(const RgbImage& source, const Row& row, palvex::Extent size) {
  RgbaImage drawing;
  if (!Trimmed() || !bench::ReadRgba(row.large, drawing) || drawing.width != source.width ||
      drawing.height != source.height) {
    return source;
  }
  const std::optional<palvex::fit::MarginCut> cut = palvex::fit::FindMarginCut(drawing, size);
  return cut ? palvex::fit::CutOut(source, *cut) : source;
}

void JudgeOne(Row& row, const std::string& work) {
  RgbImage source;
  if (!bench::ReadRgb(work + "/source/" + row.id + ".png", source)) return;
  for (int r = 0; r < kRecipeCount; ++r) {
    if (!row.applies[r]) continue;
    const Recipe& recipe = kRecipes[r];
    const std::string side = std::to_string(recipe.side);
    RgbImage hand;
    if (!bench::ReadRgb(work + "/hand/" + row.id + "-" + side + ".png", hand)) {
      row.applies[r] = false;
      continue;
    }
    palvex::fit::FitOptions options;
    options.size = palvex::Extent{recipe.side, recipe.side};
    options.colors = recipe.colors;
    options.downscale = JudgedDownscale();
    std::string error;
    if (auto fitted = palvex::fit::FitImage(PalvexSource(source, row, *options.size), options,
                                            error)) {
      row.palvex[r] = palvex::ExpandIndexed(fitted->image);
      row.tools[r][kPalvex] = Measure(hand, row.palvex[r]);
    }
    if (auto fitted = palvex::fit::FitImage(hand, options, error)) {
      row.tools[r][kCeiling] = Measure(hand, palvex::ExpandIndexed(fitted->image));
    }
    row.tools[r][kBox] = Measure(hand, Area(source, recipe.side));
    row.tools[r][kHand] = Measure(hand, hand);
    for (int p = 0; p < kPeerCount; ++p) {
      RgbImage peer;
      const std::string path = work + "/peers/" + kPeers[p].id + "-" + side + "-" +
                               std::to_string(recipe.colors) + "/" + row.id + ".png";
      // More colours than the recipe allows counts as no result.
      if (bench::ReadRgb(path, peer) && bench::DistinctColors(peer) <= recipe.colors) {
        row.tools[r][p] = Measure(hand, peer);
      }
    }
    row.hand[r] = std::move(hand);
  }
}

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

enum Column { kError, kTail, kSsim, kDarkest };
double Value(const Measures& m, Column c) {
  return c == kError ? m.error : c == kTail ? m.tail : c == kSsim ? m.ssim : m.darkest;
}

// Median of one measure over the rows of a theme ("" for all) where every tool has a result,
// so that each column compares the same icons.
double MedianOf(const std::vector<Row>& rows, const std::string& theme, int r, int tool, Column c) {
  std::vector<double> values;
  for (const Row& row : rows) {
    if (!row.applies[r] || (!theme.empty() && row.theme != theme)) continue;
    bool complete = true;
    for (int t = 0; t < kToolCount; ++t) complete = complete && row.tools[r][t].present;
    if (complete) values.push_back(Value(row.tools[r][tool], c));
  }
  return Median(values);
}

int CountComplete(const std::vector<Row>& rows, const std::string& theme, int r) {
  int n = 0;
  for (const Row& row : rows) {
    if (!row.applies[r] || (!theme.empty() && row.theme != theme)) continue;
    bool complete = true;
    for (int t = 0; t < kToolCount; ++t) complete = complete && row.tools[r][t].present;
    n += complete;
  }
  return n;
}

// The best peer of a column: lowest median error, tail and darkest lightness, highest SSIM.
int BestPeer(const std::vector<Row>& rows, const std::string& theme, int r, Column c) {
  int best = 0;
  for (int p = 1; p < kPeerCount; ++p) {
    const double a = MedianOf(rows, theme, r, p, c), b = MedianOf(rows, theme, r, best, c);
    if (c == kSsim ? a > b : a < b) best = p;
  }
  return best;
}

std::string Fixed(double v, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
}

void WriteTables(const std::vector<Row>& rows, const std::string& out_dir) {
  std::set<std::string> theme_set;
  for (const Row& row : rows) theme_set.insert(row.theme);
  std::vector<std::string> groups{""};
  groups.insert(groups.end(), theme_set.begin(), theme_set.end());
  std::ostringstream md;
  md << "# Against icons drawn by hand\n\n"
     << "Each tool makes the small icon from the theme's large drawing; each result is compared "
        "with the designer's own small icon, both flattened on white. Medians; mean error and "
        "tail (98th percentile) are OKLab distances x100 (lower is better), SSIM of the luma "
        "(higher is better), darkest: the OKLab lightness of the result's darkest colour (the "
        "hand-drawn icons' own in the last row). Only icons where every tool gave a result "
        "are counted.\n";
  const char* kColumnNames[] = {"mean error", "tail", "SSIM", "darkest L"};
  const int kDigits[] = {2, 2, 3, 2};
  for (const std::string& group : groups) {
    md << "\n## " << (group.empty() ? "Both themes" : group) << "\n\n| tool |";
    for (int r = 0; r < kRecipeCount; ++r) md << ' ' << RecipeName(kRecipes[r]) << " (" << CountComplete(rows, group, r) << " icons) |";
    md << "\n|---|";
    for (int r = 0; r < kRecipeCount; ++r) md << "---|";
    md << '\n';
    for (int t = 0; t < kToolCount; ++t) {
      md << "| " << ToolName(t) << " |";
      for (int r = 0; r < kRecipeCount; ++r) {
        if (t == kHand) {
          md << " darkest " << Fixed(MedianOf(rows, group, r, t, kDarkest), 2) << " |";
          continue;
        }
        md << ' ';
        for (int c = 0; c < 4; ++c) {
          md << (c ? " / " : "") << Fixed(MedianOf(rows, group, r, t, Column(c)), kDigits[c]);
        }
        md << " |";
      }
      md << '\n';
    }
    md << "\nCells: " << kColumnNames[0] << " / " << kColumnNames[1] << " / " << kColumnNames[2]
       << " / " << kColumnNames[3] << ".\n\n| " << (group.empty() ? "both themes" : group)
       << " | palvex SSIM - best peer's (best peer) | palvex mean error / best peer's | palvex darkest L against the area downscale's |\n|---|---|---|---|\n";
    for (int r = 0; r < kRecipeCount; ++r) {
      const int bs = BestPeer(rows, group, r, kSsim), be = BestPeer(rows, group, r, kError);
      const double ssim = MedianOf(rows, group, r, kPalvex, kSsim) - MedianOf(rows, group, r, bs, kSsim);
      md << "| " << RecipeName(kRecipes[r]) << " | " << (ssim >= 0 ? "+" : "") << Fixed(ssim, 3)
         << " (" << kPeers[bs].name << ") | " << Fixed(MedianOf(rows, group, r, kPalvex, kError), 2)
         << " / " << Fixed(MedianOf(rows, group, r, be, kError), 2) << " (" << kPeers[be].name
         << ") | " << Fixed(MedianOf(rows, group, r, kPalvex, kDarkest), 2) << " / "
         << Fixed(MedianOf(rows, group, r, kBox, kDarkest), 2) << " |\n";
    }
  }
  std::ofstream(out_dir + "/hand-drawn.md") << md.str();
  std::printf("%s", md.str().c_str());

  std::ofstream raw(out_dir + "/hand-drawn-raw.tsv");
  raw << "id\ttheme\trecipe\ttool\tmean_error\ttail\tssim\tdarkest_l\n";
  for (const Row& row : rows) {
    for (int r = 0; r < kRecipeCount; ++r) {
      if (!row.applies[r]) continue;
      for (int t = 0; t < kToolCount; ++t) {
        const Measures& m = row.tools[r][t];
        if (!m.present) continue;
        raw << row.id << '\t' << row.theme << '\t' << RecipeName(kRecipes[r]) << '\t' << ToolName(t)
            << '\t' << Fixed(m.error, 4) << '\t' << Fixed(m.tail, 4) << '\t' << Fixed(m.ssim, 5)
            << '\t' << Fixed(m.darkest, 4) << '\n';
      }
    }
  }
}

std::vector<Row> JudgeAll(const std::string& work) {
  std::vector<Row> rows = ReadPairs(work);
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < EnvInt("BENCH_JOBS", 2); ++t) {
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < rows.size();) JudgeOne(rows[i], work);
    });
  }
  for (std::thread& worker : workers) worker.join();
  return rows;
}

// ---- gallery ---------------------------------------------------------------------------------

constexpr int kGalleryRows = 12, kScale = 8, kGap = 4;

// Twelve pairs that have both small sizes, every k-th in list order (half of them from each
// theme, starting half a step in), so that no hand picks them.
std::vector<const Row*> GalleryRows(const std::vector<Row>& rows) {
  std::map<std::string, std::vector<const Row*>> by_theme;
  for (const Row& row : rows) {
    if (row.applies[0] && row.applies[2]) by_theme[row.theme].push_back(&row);
  }
  std::vector<const Row*> chosen;
  const std::size_t per_theme = kGalleryRows / std::max<std::size_t>(1, by_theme.size());
  for (const auto& [theme, list] : by_theme) {
    const std::size_t every = std::max<std::size_t>(1, list.size() / per_theme);
    for (std::size_t i = every / 2, taken = 0; i < list.size() && taken < per_theme; i += every, ++taken) {
      chosen.push_back(list[i]);
    }
  }
  return chosen;
}

void Paste(RgbImage& sheet, const RgbImage& image, int left, int top) {
  for (int y = 0; y < image.height * kScale; ++y) {
    for (int x = 0; x < image.width * kScale; ++x) {
      const std::uint8_t* from = image.rgb.data() + (std::size_t(y / kScale) * image.width + x / kScale) * 3;
      std::copy(from, from + 3, sheet.rgb.data() + (std::size_t(top + y) * sheet.width + left + x) * 3);
    }
  }
}

void WriteGalleries(const std::vector<Row>& rows, const std::string& work, const std::string& out_dir) {
  const std::vector<const Row*> chosen = GalleryRows(rows);
  std::ofstream list(out_dir + "/hand-drawn-gallery.txt");
  for (const Row* row : chosen) list << row->id << '\n';
  for (int r = 0; r < kRecipeCount; ++r) {
    const Recipe& recipe = kRecipes[r];
    const int best = BestPeer(rows, "", r, kSsim);
    const std::vector<std::string> names{"hand-drawn", "palvex", kPeers[best].maker};
    const int cell = recipe.side * kScale, columns = static_cast<int>(names.size());
    RgbImage sheet{kGap + columns * (cell + kGap), kGap + static_cast<int>(chosen.size()) * (cell + kGap), {}};
    sheet.rgb.assign(std::size_t(sheet.width) * sheet.height * 3, 128);
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      const Row& row = *chosen[i];
      RgbImage peer;
      bench::ReadRgb(work + "/peers/" + kPeers[best].id + "-" + std::to_string(recipe.side) + "-" +
                         std::to_string(recipe.colors) + "/" + row.id + ".png",
                     peer);
      const RgbImage* shown[] = {&row.hand[r], &row.palvex[r], &peer};
      const int top = kGap + static_cast<int>(i) * (cell + kGap);
      for (int c = 0; c < columns; ++c) {
        if (shown[c]->width == recipe.side && shown[c]->height == recipe.side) {
          Paste(sheet, *shown[c], kGap + c * (cell + kGap), top);
        }
      }
    }
    const std::string name = std::to_string(recipe.side) + "x" + std::to_string(recipe.side) + "-" +
                             std::to_string(recipe.colors);
    bench::WriteRgb(out_dir + "/hand-drawn-" + name + ".png", bench::WithColumnHeader(sheet, names, kGap));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "prepare" && argc == 5) return Prepare(argv[2], argv[3], argv[4]);
  if (mode == "judge" && argc == 4) {
    fs::create_directories(argv[3]);
    const std::vector<Row> rows = JudgeAll(argv[2]);
    WriteTables(rows, argv[3]);
    WriteGalleries(rows, argv[2], argv[3]);
    return 0;
  }
  std::fprintf(stderr,
               "usage: bench_fit_hand_drawn prepare THEMES_DIR RENDERED_DIR WORK\n"
               "       bench_fit_hand_drawn judge WORK OUT_DIR\n");
  return 2;
}
