// The benchmark of fitting to given colours (bench/fit/palette.sh):
//
//   palette_bench ICON_LIST WORK_DIR OUT_DIR
//   palette_bench ICON_LIST WORK_DIR OUT_DIR bound [RESTARTS [EVERY]]
//
// 1. A fixed palette: every icon of ICON_LIST (the square RGBA ones of 16, 22, 24 and 32 px, one
//    per distinct content, as bench_fit keeps them) flattened on white and brought to 16x16 by
//    the engine (its FitOutcome::reference), written as an RGB PNG; palvex's engine and
//    ImageMagick's -remap onto black, white and red all work on that picture and are judged
//    against it. ImageMagick's dithered -remap is slow (about half a second a file here), so it
//    runs on one reference in BENCH_SLOW_EVERY (default 8), chosen by the reference's bytes.
// 2. A shared palette: the icons of one theme and kind (colour or symbolic), in the order of
//    their paths, in groups of 12; each icon fitted alone (the automatic choice) and with the
//    palette the group shares, both judged against their own references.
//
// With `bound`, only the shared part, beside the best shared palette an offline search finds
// (shared_palette_bound.h, RESTARTS starts, default 100) for one group in EVERY (default 1):
// how far the engine's choice is from what any shared palette can reach. Writes
// OUT_DIR/shared-bound.md (also printed).
//
// Writes OUT_DIR/palette-table.md (also printed) and OUT_DIR/palette-raw.tsv. MOGRIFY names
// ImageMagick's program (default /usr/bin/mogrify); it is a peer, never linked.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fit/fit_image.h"
#include "image/expand_indexed.h"
#include "fit/quality.h"
#include "fit/shared_palette.h"
#include "fit/shrink.h"
#include "fit/shared_palette.h"
#include "im0/encode_im0.h"
#include "im0/data_size.h"
#include "png_io.h"
#include "shared_palette_bound.h"

namespace {

using palvex::Rgb8;
using palvex::RgbImage;

constexpr int kSide = 16;
constexpr std::size_t kGroupSize = 12;
// main writes the same three colours into the PNG given to ImageMagick, and the table's heading
// names them; all three places must agree.
const std::vector<Rgb8> kPalette = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}};

// A file that cannot be opened comes back as an empty string, so an unreadable icon list looks
// like an empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// FNV-1a: names a picture by its bytes.
std::uint64_t Hash(const std::string& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  // The unsigned type keeps bytes above 127 from being sign-extended into the hash; the product
  // wraps modulo 2^64 as unsigned arithmetic defines.
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Unset and empty both give the fallback. Text that is no number gives 0, which the caller must
// bring back into range.
int EnvInt(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

struct Icon {
  std::string path;
  std::string theme;  // the folder under /usr/share/icons, or "drawn"
  // Also used as an index: the pairs of lists further down hold colour icons at 0 and symbolic
  // ones at 1.
  bool mono = false;
  RgbImage flat;
};

// Of files with equal bytes the first in the list stays, so the list's order decides which path,
// and so which theme, a shared icon is counted under.
std::vector<Icon> GatherIcons(const std::string& list_path) {
  std::vector<Icon> icons;
  std::set<std::uint64_t> seen;
  std::istringstream list(ReadFile(list_path));
  std::string path;
  while (std::getline(list, path)) {
    if (bench::BenchmarkIconSide(path) == 0) continue;
    // The hash is taken from the file, not from its pixels: the same picture compressed in two
    // ways counts twice.
    if (!seen.insert(Hash(ReadFile(path))).second) continue;
    palvex::RgbaImage rgba;
    if (!bench::ReadRgba(path, rgba)) continue;
    Icon icon;
    icon.path = path;
    const std::string root = "/usr/share/icons/";
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test.
    if (path.rfind(root, 0) == 0) {
      // The text between the root and the next slash: /usr/share/icons/abc/16/x.png gives "abc".
      icon.theme = path.substr(root.size(), path.find('/', root.size()) - root.size());
    } else {
      icon.theme = "drawn";
    }
    // The whole path is searched, so an icon in a folder named symbolic counts as well.
    icon.mono = path.find("symbolic") != std::string::npos;
    icon.flat = palvex::fit::Flatten(rgba, {255, 255, 255});
    icons.push_back(std::move(icon));
  }
  return icons;
}

struct Measured {
  // False means there is no figure; the tables and the raw file leave such entries out instead of
  // counting a zero error.
  bool ok = false;
  double error = 0;
  double ssim = 0;
};

Measured Measure(const RgbImage& reference, const RgbImage& result) {
  // The comparison goes pixel by pixel, so a result of another size gets no figure.
  if (result.width != reference.width || result.height != reference.height) return {};
  return {true, palvex::fit::MeanOklabError(reference, result),
          palvex::fit::LumaSsim(reference, result)};
}

// Whether every pixel of `image` is one of the palette's colours.
bool InPalette(const RgbImage& image) {
  for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
    const Rgb8 c{image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
    if (std::find(kPalette.begin(), kPalette.end(), c) == kPalette.end()) return false;
  }
  return true;
}

// p10 / median / p90, linear between order statistics.
double Quantile(std::vector<double> values, double q) {
  // With no values the tables show 0, for instance when a list holds no symbolic icons.
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // For 12 values and q = 0.1 this is 1.1: a tenth of the way from the second smallest to the
  // third.
  const double at = q * double(values.size() - 1);
  const std::size_t low = static_cast<std::size_t>(at);
  // Keeps the upper neighbour in the list when q is 1 or there is a single value.
  const std::size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (at - double(low));
}

std::string Spread(const std::vector<double>& values, const char* format) {
  char text[128];
  // The format is repeated three times, so it must hold exactly one conversion for a double, such
  // as "%.2f".
  std::snprintf(text, sizeof text, (std::string(format) + " / " + format + " / " + format).c_str(),
                Quantile(values, 0.1), Quantile(values, 0.5), Quantile(values, 0.9));
  return text;
}

// The values index both kToolNames and PaletteRun::tools, so the names below must keep this order.
enum Tool { kRemapPlain, kRemapDithered, kPalvex, kPalvexDiffusion, kToolCount };
const char* const kToolNames[kToolCount] = {
    "ImageMagick `+dither -remap`", "ImageMagick `-dither FloydSteinberg -remap`",
    "palvex fit --palette", "palvex fit --palette --dither diffusion"};

// One for each icon, at the same index as in the icon list. An empty ref_path marks an icon that
// could not be fitted and takes no further part.
struct PaletteRun {
  std::string ref_path;
  bool sampled = false;  // the slow peer runs on it
  RgbImage ref;
  Measured tools[kToolCount];
  // Covers both of palvex's runs: one failure in either turns it false for good.
  bool palvex_fits = true;  // within 85 bytes and in the palette's colours
};

// ImageMagick's mogrify over many files at once, into `out_dir`, named as the inputs.
void Mogrify(const std::vector<std::string>& files, const std::string& options,
             const std::string& out_dir, const std::string& work) {
  std::filesystem::create_directories(out_dir);
  const std::string mogrify = std::getenv("MOGRIFY") ? std::getenv("MOGRIFY") : "/usr/bin/mogrify";
  const std::string list = work + "/mogrify-list.txt";
  std::vector<std::string> missing;
  for (const std::string& f : files) {
    const std::string out = out_dir + "/" + std::filesystem::path(f).filename().string();
    // The name is all that is compared. That works for the references because they are named by a
    // hash of their content; after a change of options or palette the output directory has to be
    // emptied.
    if (!std::filesystem::exists(out)) missing.push_back(f);  // cached from an earlier run
  }
  // Some versions of xargs run their command once even on empty input, so there must be something
  // to do.
  if (missing.empty()) return;
  {
    // The block around this closes the stream, so the list is complete on disk before the command
    // reads it.
    std::ofstream out(list);
    for (const std::string& f : missing) out << f << "\n";
  }
  // Handing over 100 files at a time spares starting a process for each picture. xargs splits its
  // input at blanks, so WORK_DIR must be a path without them.
  const std::string command =
      "xargs -n 100 " + mogrify + " -path '" + out_dir + "' " + options + " < '" + list + "'";
  // A failure is reported but does not stop the run: main passes over outputs it cannot read.
  if (std::system(command.c_str()) != 0)
    std::fprintf(stderr, "mogrify failed: %s\n", command.c_str());
}

struct SharedRun {
  // Index into the icon list.
  std::size_t icon;
  int group = 0;
  int colors = 0;
  Measured alone, shared;
  // Separates two costs: the step from alone to here is that of the colour count, and the step
  // from here to shared is that of sharing.
  Measured alone_at_count;  // alone, with as many colours as the shared palette has
  // Also turns false when the encoded image is over 85 bytes, so the count at the end covers both
  // conditions.
  bool same_palette_bytes = true;
};

std::vector<std::uint8_t> PaletteBytes(palvex::IndexedImage image) {
  const auto data = palvex::EncodeIm0(image);
  if (!data) return {};
  // Takes three bytes a colour from offset 9: with 4 colours, bytes 9 to 20. An image that cannot
  // be encoded yields an empty list above.
  return std::vector<std::uint8_t>(data->begin() + 9, data->begin() + 9 + 3 * image.color_num);
}

// The groups of the shared part: the icons of one theme and kind, in the order of their paths,
// kGroupSize at a time (a remainder is left out).
std::vector<std::vector<std::size_t>> SharedGroups(const std::vector<Icon>& icons) {
  // An ordered map, so the groups come out in the same order on each run, by theme and with colour
  // before symbolic.
  std::map<std::pair<std::string, bool>, std::vector<std::size_t>> by_theme;
  for (std::size_t i = 0; i < icons.size(); ++i)
    by_theme[{icons[i].theme, icons[i].mono}].push_back(i);
  std::vector<std::vector<std::size_t>> groups;
  for (auto& [key, members] : by_theme) {
    std::sort(members.begin(), members.end(),
              [&](std::size_t x, std::size_t y) { return icons[x].path < icons[y].path; });
    // With 30 members the groups start at 0 and 12, and the last 6 are left out: a start at 24
    // would need 36.
    for (std::size_t start = 0; start + kGroupSize <= members.size(); start += kGroupSize) {
      groups.emplace_back(members.begin() + std::ptrdiff_t(start),
                          members.begin() + std::ptrdiff_t(start + kGroupSize));
    }
  }
  return groups;
}

// The steady clock does not jump when the system time is set.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The shared part beside the best shared palette the offline search finds, for one group in
// `every`: each icon fitted alone, with the engine's shared palette and with the searched one,
// at the same colour count, so at the same sizes.
int SharedBound(const std::vector<Icon>& icons, int restarts, int every,
                const std::string& out_dir) {
  // The first index throughout is the kind, 0 for colour and 1 for symbolic.
  std::vector<double> alone[2], engine[2], searched[2];
  double objective_engine[2] = {0, 0}, objective_searched[2] = {0, 0};
  double engine_seconds = 0, search_seconds = 0, worst_mismatch = 0;
  int groups[2] = {0, 0};
  const std::vector<std::vector<std::size_t>> all = SharedGroups(icons);
  // With every at 8 this takes groups 0, 8, 16 and so on. It must be at least 1, which main sees
  // to, or the loop would not advance.
  for (std::size_t g = 0; g < all.size(); g += std::size_t(every)) {
    // A group holds one kind, so its first icon speaks for all.
    const bool mono = icons[all[g].front()].mono;
    std::vector<RgbImage> inputs;
    for (std::size_t i : all[g]) inputs.push_back(icons[i].flat);
    const palvex::fit::FitOptions options;
    std::string error;
    auto since = std::chrono::steady_clock::now();
    // Timed on its own, since the report sets the engine's time against the search's.
    const auto palette = palvex::fit::ChooseSharedPalette(inputs, options, error);
    engine_seconds += Seconds(since);
    if (!palette) {
      std::fprintf(stderr, "group %zu: %s\n", g, error.c_str());
      // A group without a palette adds to no sum and is not counted in groups.
      continue;
    }
    const int colors = static_cast<int>(palette->size());
    std::vector<RgbImage> fitted;
    for (const RgbImage& input : inputs) {
      // The search works on the pictures at the size a fit with this many colours uses, so that
      // its error can be compared with the fit's own.
      fitted.push_back(palvex::fit::Shrink(
          input, *palvex::fit::SharedFitSize(input, colors, options)));
    }
    since = std::chrono::steady_clock::now();
    const std::vector<Rgb8> best = bench::SearchSharedPalette(fitted, colors, *palette, restarts);
    search_seconds += Seconds(since);
    // Both palettes are judged by the same function on the same shrunken pictures, so the two sums
    // differ by the palette alone.
    const double engine_objective = bench::SharedPaletteError(fitted, *palette);
    objective_engine[mono] += engine_objective;
    objective_searched[mono] += bench::SharedPaletteError(fitted, best);
    ++groups[mono];
    double engine_mean = 0;
    for (const RgbImage& input : inputs) {
      const auto own = palvex::fit::FitImage(input, options, error);
      const auto with_engine =
          palvex::fit::FitImage(input, palvex::fit::WithSharedPalette(options, *palette), error);
      const auto with_best =
          palvex::fit::FitImage(input, palvex::fit::WithSharedPalette(options, best), error);
      // An icon missing any of the three fits is left out of all three lists, so their medians
      // describe the same icons.
      if (!own || !with_engine || !with_best) {
        std::fprintf(stderr, "group %zu: %s\n", g, error.c_str());
        continue;
      }
      alone[mono].push_back(own->mean_oklab_error);
      engine[mono].push_back(with_engine->mean_oklab_error);
      searched[mono].push_back(with_best->mean_oklab_error);
      // Adds up to the group's mean error as the fit reports it, to be held against the search's
      // objective below.
      engine_mean += with_engine->mean_oklab_error / double(inputs.size());
    }
    // The search's objective must be what the fit reports.
    worst_mismatch = std::max(worst_mismatch, std::abs(engine_mean - engine_objective));
    std::fprintf(stderr, "group %zu (%s, %d colours): %.3f -> %.3f\n", g, mono ? "mono" : "colour",
                 colors, engine_objective, bench::SharedPaletteError(fitted, best));
  }
  std::ostringstream md;
  char line[512];
  md << "| kind | groups (icons) | alone dE_OK | engine's shared dE_OK | ratio | searched shared "
        "dE_OK | ratio | group mean, engine -> searched |\n|---|---|---|---|---|---|---|---|\n";
  for (int mono : {0, 1}) {
    // The divisor of both ratios; the floor of 1e-9 there avoids dividing by zero when the median
    // is 0 or the list is empty.
    const double a = Quantile(alone[mono], 0.5);
    std::snprintf(line, sizeof line,
                  "| %s | %d (%zu) | %s | %s | %.3f | %s | %.3f | %.3f -> %.3f |\n",
                  mono ? "mono" : "colour", groups[mono], alone[mono].size(),
                  Spread(alone[mono], "%.2f").c_str(), Spread(engine[mono], "%.2f").c_str(),
                  Quantile(engine[mono], 0.5) / std::max(1e-9, a),
                  Spread(searched[mono], "%.2f").c_str(),
                  Quantile(searched[mono], 0.5) / std::max(1e-9, a),
                  objective_engine[mono] / std::max(1, groups[mono]),
                  objective_searched[mono] / std::max(1, groups[mono]));
    md << line;
  }
  std::snprintf(line, sizeof line,
                "\nOne group in %d, %d restarts. Group mean: the search's objective, the mean "
                "over the groups of each group's mean error. ChooseSharedPalette (the count "
                "from every icon's own fit, then the palette) took %.2f s in all, the search "
                "%.1f s; the objective differed from the fit's own figures by %.2g at most.\n",
                every, restarts, engine_seconds, search_seconds, worst_mismatch);
  md << line;
  // The temporary stream is closed at the end of the statement, so the file is written out before
  // the table is printed.
  std::ofstream(out_dir + "/shared-bound.md") << md.str();
  std::fputs(md.str().c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The count is checked first, so argv[4] is read when it exists. Any other word there ends in
  // the usage message.
  const bool bound = argc >= 5 && std::string(argv[4]) == "bound";
  if (argc != 4 && !(bound && argc <= 7)) {
    std::fprintf(stderr,
                 "usage: palette_bench ICON_LIST WORK_DIR OUT_DIR [bound [RESTARTS [EVERY]]]\n");
    return 2;
  }
  const std::string work = argv[2], out_dir = argv[3];
  // At least 1, because the hash is later taken modulo this number.
  const int slow_every = std::max(1, EnvInt("BENCH_SLOW_EVERY", 8));
  std::filesystem::create_directories(work + "/palette-ref");
  std::filesystem::create_directories(out_dir);
  const std::vector<Icon> icons = GatherIcons(argv[1]);
  std::fprintf(stderr, "%zu distinct icons\n", icons.size());
  if (bound) {
    // Returns before the fixed palette, so this mode never starts ImageMagick. Zero, negative or
    // unreadable numbers become 1.
    return SharedBound(icons, argc > 5 ? std::max(1, std::atoi(argv[5])) : 100,
                       argc > 6 ? std::max(1, std::atoi(argv[6])) : 1, out_dir);
  }

  // The palette as ImageMagick's -remap takes it: a PNG of its colours.
  const std::string palette_png = work + "/palette-bwr.png";
  // Three pixels in one row, one for each colour of kPalette.
  bench::WriteRgb(palette_png, RgbImage{3, 1, {0, 0, 0, 255, 255, 255, 255, 0, 0}});

  // 1. The fixed palette at 16x16.
  std::vector<PaletteRun> runs(icons.size());
  std::vector<std::string> all_refs, sampled_refs;
  for (std::size_t i = 0; i < icons.size(); ++i) {
    PaletteRun& run = runs[i];
    palvex::fit::FitOptions options;
    options.size = palvex::Extent{kSide, kSide};
    options.palette = kPalette;
    // The undithered run comes first, so the reference below is taken from a fit without dithering
    // and then serves both.
    for (const auto dither : {palvex::fit::Dither::kNone, palvex::fit::Dither::kDiffusion}) {
      options.dither = dither;
      std::string error;
      // Fitted once from the flattened icon for its reference, then the tools run on that.
      if (run.ref.width == 0) {
        const auto first = palvex::fit::FitImage(icons[i].flat, options, error);
        // Leaves the reference empty, which is the sign for dropping the icon after the loop.
        if (!first) break;
        run.ref = first->reference;
      }
      // Starts from the 16x16 reference and not from the icon, so that palvex and ImageMagick work
      // from the same pixels.
      const auto outcome = palvex::fit::FitImage(run.ref, options, error);
      if (!outcome) {
        // The tool's entry keeps ok at false, so the icon is missing from its medians but is still
        // counted as a misfit.
        run.palvex_fits = false;
        continue;
      }
      const RgbImage result = palvex::ExpandIndexed(outcome->image);
      run.palvex_fits =
          run.palvex_fits && palvex::DataSize(outcome->image) <= 85 && InPalette(result);
      // Measured against the picture that was put in, the same yardstick as for ImageMagick's
      // results below.
      run.tools[dither == palvex::fit::Dither::kNone ? kPalvex : kPalvexDiffusion] =
          Measure(run.ref, result);
    }
    if (run.ref.width == 0) continue;
    // Written under the icon's index at first, because the final name is the hash of the finished
    // PNG and is not known before.
    run.ref_path = work + "/palette-ref/" + std::to_string(i) + ".png";
    bench::WriteRgb(run.ref_path, run.ref);
    const std::uint64_t hash = Hash(ReadFile(run.ref_path));
    run.ref_path = work + "/palette-ref/" + std::to_string(hash) + ".png";
    // Icons with equal references end up at one path, where the later file replaces an equal one.
    // Each still has its own run and its own figures.
    std::filesystem::rename(work + "/palette-ref/" + std::to_string(i) + ".png", run.ref_path);
    // Chosen by content, so a reference stays in or out of the sample however the icon list grows
    // or is reordered.
    run.sampled = hash % std::uint64_t(slow_every) == 0;
    all_refs.push_back(run.ref_path);
    if (run.sampled) sampled_refs.push_back(run.ref_path);
  }
  std::fprintf(stderr, "ImageMagick on %zu references, dithered on %zu\n", all_refs.size(),
               sampled_refs.size());
  const std::string plain_dir = work + "/remap-plain", dithered_dir = work + "/remap-dithered";
  Mogrify(all_refs, "+dither -remap '" + palette_png + "'", plain_dir, work);
  Mogrify(sampled_refs, "-dither FloydSteinberg -remap '" + palette_png + "'", dithered_dir, work);
  int peer_outside = 0;
  for (PaletteRun& run : runs) {
    if (run.ref_path.empty()) continue;
    const std::string name = std::filesystem::path(run.ref_path).filename().string();
    for (const auto& [tool, dir] :
         {std::pair{kRemapPlain, plain_dir}, std::pair{kRemapDithered, dithered_dir}}) {
      // The directory may hold results from an earlier run with another BENCH_SLOW_EVERY; without
      // this test they would join the sample.
      if (tool == kRemapDithered && !run.sampled) continue;
      RgbImage result;
      // No output means no figure for this tool; the other tools' figures for the icon stand.
      if (!bench::ReadRgb(dir + "/" + name, result)) continue;
      peer_outside += !InPalette(result);
      run.tools[tool] = Measure(run.ref, result);
    }
  }

  // 2. The shared palette, groups of 12 icons of one theme and kind.
  std::vector<SharedRun> shared;
  // Advances after a group is done, so groups without a palette leave no gap in the numbers of the
  // raw file.
  int group = 0;
  for (const std::vector<std::size_t>& members : SharedGroups(icons)) {
    std::vector<RgbImage> inputs;
    for (std::size_t i : members) inputs.push_back(icons[i].flat);
    const palvex::fit::FitOptions options;
    std::string error;
    const auto palette = palvex::fit::ChooseSharedPalette(inputs, options, error);
    if (!palette) {
      std::fprintf(stderr, "group %d: %s\n", group, error.c_str());
      continue;
    }
    // The same options for each icon of the group, with the chosen palette added; the fits alone
    // use the plain ones.
    const palvex::fit::FitOptions with = palvex::fit::WithSharedPalette(options, *palette);
    std::vector<std::uint8_t> first;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      SharedRun run{members[k], group, static_cast<int>(palette->size()), {}, {}, {}, true};
      const auto alone = palvex::fit::FitImage(inputs[k], options, error);
      const auto together = palvex::fit::FitImage(inputs[k], with, error);
      if (alone) run.alone = {true, alone->mean_oklab_error, alone->luma_ssim};
      palvex::fit::FitOptions at_count = options;
      // Fixes the count at the size of the shared palette while leaving the colours to the icon's
      // own fit.
      at_count.colors = static_cast<int>(palette->size());
      if (const auto own = palvex::fit::FitImage(inputs[k], at_count, error)) {
        run.alone_at_count = {true, own->mean_oklab_error, own->luma_ssim};
      }
      if (together) {
        run.shared = {true, together->mean_oklab_error, together->luma_ssim};
        const std::vector<std::uint8_t> bytes = PaletteBytes(together->image);
        // The first icon that yields palette bytes sets the pattern for its group; the later ones
        // must match it byte for byte.
        if (first.empty()) first = bytes;
        run.same_palette_bytes = bytes == first && palvex::DataSize(together->image) <= 85;
      }
      shared.push_back(run);
    }
    ++group;
  }

  // The raw figures.
  {
    std::ofstream raw(out_dir + "/palette-raw.tsv");
    raw << "part\ticon\tkind\ttool\tdE_OK\tSSIM\n";
    for (std::size_t i = 0; i < runs.size(); ++i) {
      for (int t = 0; t < kToolCount; ++t) {
        // Covers failed fits, unreadable outputs and the references outside the dithered sample.
        if (!runs[i].tools[t].ok) continue;
        raw << "palette\t" << icons[i].path << '\t' << (icons[i].mono ? "mono" : "colour") << '\t'
            << kToolNames[t] << '\t' << runs[i].tools[t].error << '\t' << runs[i].tools[t].ssim
            << '\n';
      }
    }
    for (const SharedRun& s : shared) {
      const Icon& icon = icons[s.icon];
      for (const auto& [name, m] : {std::pair{"alone", s.alone}, std::pair{"shared", s.shared}}) {
        if (!m.ok) continue;
        raw << "shared-" << s.group << '\t' << icon.path << '\t' << (icon.mono ? "mono" : "colour")
            << '\t' << name << " (" << s.colors << " colors)\t" << m.error << '\t' << m.ssim
            << '\n';
      }
    }
  }

  // The summary.
  std::ostringstream md;
  md << "### A fixed palette: #000000, #ffffff, #ff0000 at 16x16\n\n";
  int palvex_misfits = 0;
  // Adds one for an icon however many of its two palvex runs misfit, and none for an icon that was
  // dropped.
  for (const PaletteRun& run : runs) palvex_misfits += !run.ref_path.empty() && !run.palvex_fits;
  md << "p10 / median / p90; dE_OK lower is better, SSIM higher. The dithered -remap ran on one "
        "reference in "
     << slow_every << "; palvex's figures on that same sample are given beside it.\n\n";
  md << "| tool | icons | colour dE_OK | colour SSIM | mono dE_OK | mono SSIM "
        "|\n|---|---|---|---|---|---|\n";
  // Writes one table line and returns the medians as colour error, colour SSIM, mono error, mono
  // SSIM; the target table below reads them by these positions.
  const auto row = [&](const std::string& name, int tool, bool sampled_only) {
    std::vector<double> e[2], s[2];
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const Measured& m = runs[i].tools[tool];
      // With sampled_only, palvex is cut down to the references the slow peer ran on, so the two
      // are compared over the same pictures.
      if (!m.ok || (sampled_only && !runs[i].sampled)) continue;
      e[icons[i].mono].push_back(m.error);
      s[icons[i].mono].push_back(m.ssim);
    }
    md << "| " << name << " | " << e[0].size() << " + " << e[1].size() << " | "
       << Spread(e[0], "%.2f") << " | " << Spread(s[0], "%.3f") << " | " << Spread(e[1], "%.2f")
       << " | " << Spread(s[1], "%.3f") << " |\n";
    return std::vector<double>{Quantile(e[0], 0.5), Quantile(s[0], 0.5), Quantile(e[1], 0.5),
                               Quantile(s[1], 0.5)};
  };
  // The calls write to the table as they run, so their order is the order of its rows.
  const auto plain = row(kToolNames[kRemapPlain], kRemapPlain, false);
  const auto palvex_all = row(kToolNames[kPalvex], kPalvex, false);
  row(kToolNames[kPalvexDiffusion], kPalvexDiffusion, false);
  const auto dithered =
      row(std::string(kToolNames[kRemapDithered]) + " (sample)", kRemapDithered, true);
  const auto palvex_sample = row(std::string(kToolNames[kPalvex]) + " (sample)", kPalvex, true);
  row(std::string(kToolNames[kPalvexDiffusion]) + " (sample)", kPalvexDiffusion, true);
  const auto verdict = [](double palvex, double peer, bool lower_better) {
    // Strict in both directions: a tie counts as missed.
    return (lower_better ? palvex < peer : palvex > peer) ? "met" : "missed";
  };
  char line[1024];
  md << "\nTarget, palvex better than each -remap on both medians:\n\n";
  md << "| against | colour dE_OK | colour SSIM | mono dE_OK | mono SSIM "
        "|\n|---|---|---|---|---|\n";
  // Each peer is paired with palvex's undithered medians over the same set: all icons for the
  // plain remap, the sample for the dithered one.
  for (const auto& [name, peer, ours] :
       {std::tuple{"+dither -remap (every icon)", plain, palvex_all},
        std::tuple{"FloydSteinberg -remap (sample)", dithered, palvex_sample}}) {
    std::snprintf(
        line, sizeof line,
        "| %s | %s: %.2f vs %.2f | %s: %.3f vs %.3f | %s: %.2f vs %.2f | %s: %.3f vs %.3f |\n",
        name, verdict(ours[0], peer[0], true), ours[0], peer[0], verdict(ours[1], peer[1], false),
        ours[1], peer[1], verdict(ours[2], peer[2], true), ours[2], peer[2],
        verdict(ours[3], peer[3], false), ours[3], peer[3]);
    md << line;
  }
  md << "\npalvex results over 85 bytes or with a colour outside the palette: " << palvex_misfits
     << "; ImageMagick results with a colour outside it: " << peer_outside << ".\n\n";

  md << "### A shared palette: groups of " << kGroupSize << " icons of one theme and kind\n\n";
  std::set<int> groups[2];
  std::vector<double> alone_e[2], shared_e[2], alone_s[2], shared_s[2], at_count_e[2];
  int differing = 0;
  std::map<int, int> counts;
  for (const SharedRun& s : shared) {
    // Both fits are needed, so that the medians of alone and shared, and the ratio between them,
    // cover the same icons.
    if (!s.alone.ok || !s.shared.ok) continue;
    const bool mono = icons[s.icon].mono;
    groups[mono].insert(s.group);
    alone_e[mono].push_back(s.alone.error);
    if (s.alone_at_count.ok) at_count_e[mono].push_back(s.alone_at_count.error);
    shared_e[mono].push_back(s.shared.error);
    alone_s[mono].push_back(s.alone.ssim);
    shared_s[mono].push_back(s.shared.ssim);
    differing += !s.same_palette_bytes;
    // Counts icons, not groups; the division by the group size when printing turns 36 icons at one
    // count into 3 groups.
    ++counts[s.colors];
  }
  md << "| kind | groups (icons) | alone dE_OK | alone with the shared count dE_OK | shared dE_OK "
        "| median shared / alone (target <= 1.15) | alone SSIM | shared SSIM |\n"
        "|---|---|---|---|---|---|---|---|\n";
  for (int mono : {0, 1}) {
    // Above 1 means that sharing costs accuracy: medians of 2.0 alone and 2.2 shared give 1.10,
    // which meets the target.
    const double ratio =
        Quantile(shared_e[mono], 0.5) / std::max(1e-9, Quantile(alone_e[mono], 0.5));
    std::snprintf(line, sizeof line, "| %s | %zu (%zu) | %s | %s | %s | %.2f (%s) | %s | %s |\n",
                  mono ? "mono" : "colour", groups[mono].size(), alone_e[mono].size(),
                  Spread(alone_e[mono], "%.2f").c_str(), Spread(at_count_e[mono], "%.2f").c_str(),
                  Spread(shared_e[mono], "%.2f").c_str(), ratio, ratio <= 1.15 ? "met" : "missed",
                  Spread(alone_s[mono], "%.3f").c_str(), Spread(shared_s[mono], "%.3f").c_str());
    md << line;
  }
  md << "\nShared palettes of";
  for (const auto& [colors, n] : counts)
    md << " " << colors << " colours: " << n / int(kGroupSize) << " groups;";
  md << " outputs of a group whose palette bytes differ, or over 85 bytes: " << differing << ".\n";

  std::ofstream(out_dir + "/palette-table.md") << md.str();
  std::fputs(md.str().c_str(), stdout);
  return 0;
}
