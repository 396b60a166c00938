// The fitting benchmark: the quality of `palvex fit` beside the tools a user would reach for
// by hand, and its speed beside one of them.
//
//   bench_fit quality PALVEX ICON_LIST WORK_DIR OUT_DIR
//   bench_fit speed PALVEX ICON_256 ICON_64 WORK_DIR
//   bench_fit label-gallery GALLERY_PNG OUT_PNG
//
// quality: ICON_LIST holds PNG paths, one a line; the square RGBA ones of 16, 22, 24 and 32
// pixels are kept, one per distinct content ("mono" when the path says "symbolic", "drawn" when
// the file name starts with "drawn-"). For each icon and recipe the reference is what the
// engine quantizes (FitOutcome::reference: the icon flattened on white and resized to the
// recipe's size, or its plain margin cut away), written as an RGB PNG; the peers run on that
// file, palvex's engine on the flattened icon. Peers' outputs are cached in WORK_DIR keyed by
// the reference's bytes, so a rerun redoes only palvex. Measures: mean OKLab error, luma SSIM
// and the tail (98th percentile of the per-pixel OKLab error). Writes OUT_DIR/fit-table.md (the
// summary, also printed), OUT_DIR/fit-raw.tsv and the gallery (gallery-16x16-4.png,
// gallery-23x23-2.png, gallery.txt).
//
// speed: palvex and ImageMagick alternately on the same files, medians of per-round ratios.
//
// label-gallery: adds the header row naming the columns to a gallery made before it had one.
//
// Environment: BENCH_JOBS (default 2) processes or threads at once; BENCH_LIMIT keeps N icons
// spread over the list (a quick try); BENCH_SLOW_EVERY (default 8) the sample of the slow
// peer; BENCH_REPS (default 21) speed rounds; CONVERT, MOGRIFY and PNGQUANT the peers'
// programs (default /usr/bin/convert, /usr/bin/mogrify, /usr/bin/pngquant).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fit/fit_image.h"
#include "fit/quality.h"
#include "image/expand_indexed.h"
#include "im0/encode_im0.h"
#include "distinct_colors.h"
#include "gallery_font.h"
#include "png_io.h"

extern char** environ;

namespace {

using palvex::IndexedImage;
using palvex::RgbaImage;
using palvex::RgbImage;
using Args = std::vector<std::string>;

// Progress on standard error, with the seconds since the start.
void Progress(const std::string& text) {
  static const auto start = std::chrono::steady_clock::now();
  std::fprintf(stderr, "[%6.1f s] %s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
               text.c_str());
}

int EnvInt(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

std::string EnvString(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::string Hash(const std::string& bytes) {  // FNV-1a, 64 bits
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// ---- Processes -------------------------------------------------------------------------------

pid_t Spawn(const Args& args, const std::string& out_path = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

struct RunResult {
  double seconds = 0;
  int status = -1;
};

RunResult Run(const Args& args, const std::string& out_path = "/dev/null") {
  RunResult result;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = Spawn(args, out_path);
  if (pid < 0) return result;
  int status = 0;
  waitpid(pid, &status, 0);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

struct Job {
  Args args;
  std::string temp, final;  // on success, temp is renamed to final (when final is given)
  bool ok = false;
  // A batch's outputs: each one made is moved to its place, each one missing is marked failed.
  std::vector<std::pair<std::string, std::string>> outputs;
};

void Collect(const Job& job) {
  for (const auto& [made, place] : job.outputs) {
    if (!Exists(made) || std::rename(made.c_str(), place.c_str()) != 0) {
      std::ofstream(place + ".failed") << "no output\n";
    }
  }
}

// Runs the jobs, at most `parallel` at once.
void RunJobs(std::vector<Job>& jobs, int parallel) {
  std::map<pid_t, std::size_t> running;
  std::size_t next = 0, done = 0;
  while (done < jobs.size()) {
    while (next < jobs.size() && static_cast<int>(running.size()) < parallel) {
      const pid_t pid = Spawn(jobs[next].args);
      if (pid < 0) {
        ++done;
      } else {
        running[pid] = next;
      }
      ++next;
    }
    if (running.empty()) continue;
    int status = 0;
    const pid_t pid = wait(&status);
    auto it = running.find(pid);
    if (it == running.end()) continue;
    Job& job = jobs[it->second];
    job.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && Exists(job.temp);
    if (job.ok && !job.final.empty()) job.ok = std::rename(job.temp.c_str(), job.final.c_str()) == 0;
    Collect(job);
    running.erase(it);
    if (++done % (jobs.size() > 1000 ? 1000 : 100) == 0) Progress(std::to_string(done) + " of " + std::to_string(jobs.size()) + " runs");
  }
}

// ---- Images ----------------------------------------------------------------------------------

// Bytes of IM0 data as palvex would write them; -1 when it cannot be encoded.
long Im0Bytes(IndexedImage image) {
  const auto data = palvex::EncodeIm0(image);
  return data ? static_cast<long>(data->size()) : -1;
}

// ---- Statistics ------------------------------------------------------------------------------

double Quantile(std::vector<double> values, double q) {  // linear between order statistics
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const double at = q * (values.size() - 1);
  const std::size_t low = static_cast<std::size_t>(at);
  const std::size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (at - low);
}

double Median(std::vector<double> values) { return Quantile(std::move(values), 0.5); }

// The tail of an image's per-pixel errors: the worst 2% of its pixels.
constexpr double kTail = 0.98;

std::string Format(const char* format, double a, double b = 0, double c = 0) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// ---- The quality run -------------------------------------------------------------------------

struct Recipe {
  std::string name;
  int size;
  int colors;
};
const Recipe kRecipes[] = {{"16x16, 4 colours", 16, 4}, {"23x23, 2 colours", 23, 2}};

struct Peer {
  std::string name;
  std::string id;  // in cache file names
  bool tool_is_convert;
  Args options;    // {N} stands for the colour count
  bool two_colours_only;
  bool slow = false;  // runs on a sample of the references only (BENCH_SLOW_EVERY)
};

const Peer kPeers[] = {
    {"ImageMagick +dither", "im", true, {"+dither", "-colors", "{N}"}, false},
    // About 3 s a 16x16 file here (wall clock; 140 MB touched), against 0.04 s without dither.
    {"ImageMagick FloydSteinberg", "imfs", true, {"-dither", "FloydSteinberg", "-colors", "{N}"},
     false, true},
    {"ImageMagick -quantize Lab +dither", "imlab", true,
     {"-quantize", "Lab", "+dither", "-colors", "{N}"}, false},
    {"ImageMagick -monochrome", "immono", true, {"-monochrome"}, true},
    {"pngquant --nofs", "pq", false, {"{N}", "--nofs"}, false},
    {"pngquant (dithered)", "pqfs", false, {"{N}"}, false},
};
constexpr int kPeerCount = sizeof kPeers / sizeof kPeers[0];
// Tools after the peers in a result row: palvex, and palvex with error diffusion.
constexpr int kPalvex = kPeerCount, kPalvexDiffusion = kPeerCount + 1, kToolCount = kPeerCount + 2;

std::string ToolName(int tool) {
  return tool < kPeerCount ? kPeers[tool].name
         : tool == kPalvex ? "palvex fit"
                           : "palvex fit --dither diffusion";
}

// Whether a peer runs on this reference: every one, or for a slow peer one in BENCH_SLOW_EVERY
// (default 8) chosen by the reference's hash, so that the sample stays the same from run to run.
int SlowEvery() { return EnvInt("BENCH_SLOW_EVERY", 8); }
bool Sampled(int peer, const std::string& hash) {
  return !kPeers[peer].slow || std::stoull(hash.substr(8), nullptr, 16) % SlowEvery() == 0;
}

bool Applies(int tool, const Recipe& recipe) {
  return tool >= kPeerCount || !kPeers[tool].two_colours_only || recipe.colors == 2;
}

struct Measured {
  bool ok = false;
  double error = 0, ssim = 0, tail = 0;
  int colors = 0;
};

struct Icon {
  std::string path;
  bool mono = false, drawn = false;
  int size = 0;
  // Per recipe: whether it applies (never enlarging), the reference's file and hash, results.
  struct PerRecipe {
    bool applies = false;
    std::string ref_path, ref_hash;
    RgbImage ref;
    bool ref_matches_engine = true;  // the diffusion fit quantized the same picture
    bool ref_is_resize = true;
    long im0_bytes = 0;
    RgbImage palvex_result;
    Measured tools[kToolCount];
  } recipes[2];
  std::string fit_error;
  // The auto search.
  bool auto_ok = false;
  long auto_bytes = 0;
  int auto_width = 0, auto_height = 0, auto_colors = 0;
  std::string auto_choice;
  RgbImage auto_result;
};

// The three measures worked out again here from their definitions, to check the engine's: mean
// OKLab distance x100, the tail of the same distances (Quantile at kTail), and SSIM of Rec. 601
// luma over a 7-tap Gaussian window (sigma 1.5) clipped to the image and renormalised.
void Oklab(double r, double g, double b, double out[3]) {
  auto lin = [](double c) {
    c /= 255;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  r = lin(r), g = lin(g), b = lin(b);
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  out[0] = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
  out[1] = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s;
  out[2] = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s;
}

// Each pixel's OKLab distance x100.
std::vector<double> CheckDistances(const RgbImage& a, const RgbImage& b) {
  const std::size_t n = std::size_t(a.width) * a.height;
  std::vector<double> distances(n);
  for (std::size_t i = 0; i < n; ++i) {
    double p[3], q[3];
    Oklab(a.rgb[3 * i], a.rgb[3 * i + 1], a.rgb[3 * i + 2], p);
    Oklab(b.rgb[3 * i], b.rgb[3 * i + 1], b.rgb[3 * i + 2], q);
    distances[i] = 100 * std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                   (p[2] - q[2]) * (p[2] - q[2]));
  }
  return distances;
}

double CheckError(const std::vector<double>& distances) {
  double sum = 0;
  for (double d : distances) sum += d;
  return sum / distances.size();
}

double CheckSsim(const RgbImage& a, const RgbImage& b) {
  const int w = a.width, h = a.height;
  auto luma = [](const RgbImage& image, int x, int y) {
    const std::uint8_t* p = image.rgb.data() + (std::size_t(y) * image.width + x) * 3;
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
  };
  const double c1 = 6.5025, c2 = 58.5225;
  double total = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double sw = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
      for (int v = std::max(0, y - 3); v <= std::min(h - 1, y + 3); ++v) {
        for (int u = std::max(0, x - 3); u <= std::min(w - 1, x + 3); ++u) {
          const double wt = std::exp(-((u - x) * (u - x) + (v - y) * (v - y)) / 4.5);
          const double la = luma(a, u, v), lb = luma(b, u, v);
          sw += wt, sa += wt * la, sb += wt * lb;
          saa += wt * la * la, sbb += wt * lb * lb, sab += wt * la * lb;
        }
      }
      const double ma = sa / sw, mb = sb / sw;
      const double va = saa / sw - ma * ma, vb = sbb / sw - mb * mb, cab = sab / sw - ma * mb;
      total += (2 * ma * mb + c1) * (2 * cab + c2) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
    }
  }
  return total / (double(w) * h);
}

std::atomic<long> measured{0};
std::atomic<long> measure_disagreements{0};

Measured Measure(const RgbImage& ref, const RgbImage& result) {
  Measured m;
  if (result.width != ref.width || result.height != ref.height) return m;
  m.ok = true;
  m.error = palvex::fit::MeanOklabError(ref, result);
  m.ssim = palvex::fit::LumaSsim(ref, result);
  m.tail = palvex::fit::TailOklabError(ref, result);
  m.colors = bench::DistinctColors(result);
  ++measured;
  const std::vector<double> distances = CheckDistances(ref, result);
  if (std::fabs(m.error - CheckError(distances)) > 1e-6 ||
      std::fabs(m.tail - Quantile(distances, kTail)) > 1e-6 ||
      std::fabs(m.ssim - CheckSsim(ref, result)) > 1e-6) {
    ++measure_disagreements;
  }
  return m;
}

// Everything the engine does for one icon; runs on worker threads.
void FitIcon(Icon& icon, const RgbaImage& rgba, const std::string& work, std::size_t number) {
  const RgbImage flat = palvex::fit::Flatten(rgba, {255, 255, 255});
  for (int r = 0; r < 2; ++r) {
    const Recipe& recipe = kRecipes[r];
    Icon::PerRecipe& per = icon.recipes[r];
    per.applies = icon.size >= recipe.size;
    if (!per.applies) continue;
    // The reference is what the engine quantized: Resize's result, or the icon with a plain
    // margin cut away when that is enough (then every tool gets the same, sharper picture).
    palvex::fit::FitOptions options;
    options.size = palvex::Extent{recipe.size, recipe.size};
    options.colors = recipe.colors;
    std::string error;
    const auto plain = palvex::fit::FitImage(flat, options, error);
    const RgbImage resized = palvex::fit::Resize(flat, {recipe.size, recipe.size});
    per.ref = plain ? plain->reference : resized;
    per.ref_is_resize = per.ref.rgb == resized.rgb;
    if (per.ref.width != recipe.size || per.ref.height != recipe.size) {
      icon.fit_error = "reference of " + std::to_string(per.ref.width) + "x" +
                       std::to_string(per.ref.height);
      per.applies = false;
      continue;
    }
    // Named by content: the peers' outputs are kept under the same name.
    const std::string temp = work + "/ref/new-" + std::to_string(r) + "-" + std::to_string(number) + ".png";
    bench::WriteRgb(temp, per.ref);
    per.ref_hash = Hash(ReadFile(temp));
    per.ref_path = work + "/ref/" + per.ref_hash + ".png";
    std::rename(temp.c_str(), per.ref_path.c_str());
    for (const auto dither : {palvex::fit::Dither::kNone, palvex::fit::Dither::kDiffusion}) {
      options.dither = dither;
      const auto outcome = palvex::fit::FitImage(flat, options, error);
      const int tool = dither == palvex::fit::Dither::kNone ? kPalvex : kPalvexDiffusion;
      if (!outcome) {
        icon.fit_error = error;
        continue;
      }
      const RgbImage result = palvex::ExpandIndexed(outcome->image);
      per.tools[tool] = Measure(per.ref, result);
      per.ref_matches_engine = per.ref_matches_engine && outcome->reference.rgb == per.ref.rgb;
      if (tool == kPalvex) {
        per.im0_bytes = Im0Bytes(outcome->image);
        per.palvex_result = result;
      }
    }
  }
  std::string error;
  const auto outcome = palvex::fit::FitImage(flat, palvex::fit::FitOptions{}, error);
  if (outcome) {
    icon.auto_ok = true;
    icon.auto_bytes = Im0Bytes(outcome->image);
    icon.auto_width = outcome->image.width;
    icon.auto_height = outcome->image.height;
    icon.auto_colors = outcome->image.color_num;
    icon.auto_choice = outcome->choice;
    icon.auto_result = palvex::ExpandIndexed(outcome->image);
  } else if (icon.fit_error.empty()) {
    icon.fit_error = "auto: " + error;
  }
}

// Whether this palvex has a working `fit`: it must fit the given icon into a PNG.
bool ProgramFits(const std::string& palvex, const std::string& icon, const std::string& work) {
  const std::string out = work + "/probe.png";
  std::remove(out.c_str());
  return Run({palvex, "fit", "-q", "--format", "png", "-o", out, icon}).status == 0 && Exists(out);
}

std::vector<Icon> GatherIcons(const std::string& list_path, int limit) {
  std::vector<Icon> icons;
  std::set<std::string> seen;
  std::istringstream list(ReadFile(list_path));
  std::string path;
  while (std::getline(list, path)) {
    const int width = bench::BenchmarkIconSide(path);
    if (width == 0) continue;
    if (!seen.insert(Hash(ReadFile(path))).second) continue;
    Icon icon;
    icon.path = path;
    icon.size = width;
    icon.mono = path.find("symbolic") != std::string::npos;
    const std::size_t slash = path.rfind('/');
    icon.drawn = path.compare(slash == std::string::npos ? 0 : slash + 1, 6, "drawn-") == 0;
    icons.push_back(std::move(icon));
  }
  if (limit < static_cast<int>(icons.size())) {  // a quick try: spread over the whole list
    std::vector<Icon> some;
    for (int k = 0; k < limit; ++k) some.push_back(icons[std::size_t(k) * icons.size() / limit]);
    icons = std::move(some);
  }
  return icons;
}

// The groups a summary row covers.
struct Group {
  std::string name;
  bool (*member)(const Icon&);
};
const Group kGroups[] = {
    {"colour", [](const Icon& i) { return !i.mono; }},
    {"mono", [](const Icon& i) { return i.mono; }},
    {"drawn colour", [](const Icon& i) { return i.drawn && !i.mono; }},
    {"drawn mono", [](const Icon& i) { return i.drawn && i.mono; }},
};

// ---- The gallery -----------------------------------------------------------------------------

// Twelve icons for the eye: the icons of 24 and 32 px (both recipes apply) in list order, six
// colour and six symbolic ones, every k-th of each kind, so that no hand picks them. For each
// recipe one PNG: a header row naming the columns, then a row per icon, the reference,
// ImageMagick +dither, pngquant --nofs and palvex side by side, each enlarged 8 times by
// repeating pixels, on a grey grid.
constexpr int kGalleryPerKind = 6, kGalleryScale = 8, kGalleryGap = 4;
constexpr int kGalleryPeers[] = {0, 4};  // ImageMagick +dither, pngquant --nofs
constexpr const char* kGalleryColumnNames[] = {"input", "ImageMagick", "pngquant", "palvex"};
constexpr int kGalleryColumns = static_cast<int>(std::size(kGalleryColumnNames));
static_assert(kGalleryColumns == 2 + static_cast<int>(std::size(kGalleryPeers)));

// The sheet with a header row naming each column (gallery_font.h), the sheet's grid kept below.
RgbImage WithColumnHeader(const RgbImage& sheet) {
  return bench::WithColumnHeader(
      sheet, std::vector<std::string>(std::begin(kGalleryColumnNames), std::end(kGalleryColumnNames)),
      kGalleryGap);
}

std::vector<const Icon*> GalleryIcons(const std::vector<Icon>& icons) {
  std::vector<const Icon*> chosen;
  for (const bool mono : {false, true}) {
    std::vector<const Icon*> kind;
    for (const Icon& icon : icons) {
      if (icon.mono == mono && icon.recipes[0].applies && icon.recipes[1].applies) {
        kind.push_back(&icon);
      }
    }
    const std::size_t every = std::max<std::size_t>(1, kind.size() / kGalleryPerKind);
    for (std::size_t i = every / 2, taken = 0; i < kind.size() && taken < kGalleryPerKind;
         i += every, ++taken) {
      chosen.push_back(kind[i]);
    }
  }
  return chosen;
}

void Paste(RgbImage& sheet, const RgbImage& image, int left, int top) {
  for (int y = 0; y < image.height * kGalleryScale; ++y) {
    for (int x = 0; x < image.width * kGalleryScale; ++x) {
      const std::uint8_t* from =
          image.rgb.data() + (std::size_t(y / kGalleryScale) * image.width + x / kGalleryScale) * 3;
      std::uint8_t* to = sheet.rgb.data() + (std::size_t(top + y) * sheet.width + left + x) * 3;
      std::copy(from, from + 3, to);
    }
  }
}

void WriteGallery(const std::vector<Icon>& icons, const std::string& work,
                  const std::string& out_dir) {
  const std::vector<const Icon*> chosen = GalleryIcons(icons);
  if (chosen.empty()) return;
  std::ofstream list(out_dir + "/gallery.txt");
  for (const Icon* icon : chosen) list << icon->path << '\n';
  for (int r = 0; r < 2; ++r) {
    const int cell = kRecipes[r].size * kGalleryScale;
    const int columns = kGalleryColumns;
    RgbImage sheet{kGalleryGap + columns * (cell + kGalleryGap),
                   kGalleryGap + static_cast<int>(chosen.size()) * (cell + kGalleryGap), {}};
    sheet.rgb.assign(std::size_t(sheet.width) * sheet.height * 3, 128);
    for (std::size_t row = 0; row < chosen.size(); ++row) {
      const Icon::PerRecipe& per = chosen[row]->recipes[r];
      std::vector<RgbImage> shown{per.ref};
      for (const int p : kGalleryPeers) {
        RgbImage peer;
        const std::string made = work + "/cache/" + kPeers[p].id +
                                 std::to_string(kRecipes[r].colors) + "/" + per.ref_hash + ".png";
        if (!bench::ReadRgb(made, peer) || peer.width != per.ref.width) peer = per.ref;
        shown.push_back(peer);
      }
      shown.push_back(per.palvex_result);
      const int top = kGalleryGap + static_cast<int>(row) * (cell + kGalleryGap);
      for (int c = 0; c < columns; ++c) {
        if (shown[c].width == kRecipes[r].size) {
          Paste(sheet, shown[c], kGalleryGap + c * (cell + kGalleryGap), top);
        }
      }
    }
    bench::WriteRgb(out_dir + "/gallery-" + std::to_string(kRecipes[r].size) + "x" +
                        std::to_string(kRecipes[r].size) + "-" +
                        std::to_string(kRecipes[r].colors) + ".png",
                    WithColumnHeader(sheet));
  }
}

// Adds the header row to a gallery made before it existed.
int LabelGallery(const std::string& in, const std::string& out) {
  RgbImage sheet;
  if (!bench::ReadRgb(in, sheet)) {
    std::fprintf(stderr, "bench_fit: cannot read %s as an opaque RGB PNG\n", in.c_str());
    return 1;
  }
  if ((sheet.width - kGalleryGap) % kGalleryColumns != 0) {
    std::fprintf(stderr, "bench_fit: %s is not %d gallery columns wide\n", in.c_str(),
                 kGalleryColumns);
    return 1;
  }
  return bench::WriteRgb(out, WithColumnHeader(sheet)) ? 0 : 1;
}

// ---- The quality run's steps -----------------------------------------------------------------

// Palvex's engine on every icon, in this process, on `jobs` worker threads.
void FitIcons(std::vector<Icon>& icons, const std::string& work, int jobs) {
  std::vector<RgbaImage> pixels(icons.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < jobs; ++t) {
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < icons.size();) {
        if (!bench::ReadRgba(icons[i].path, pixels[i])) {
          icons[i].fit_error = "unreadable";
          continue;
        }
        FitIcon(icons[i], pixels[i], work, i);
        pixels[i] = RgbaImage{};
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
}

// The peers, on the reference files, cached by the reference's bytes. ImageMagick's mogrify
// and pngquant each take a batch of files a process, so that starting them does not dominate;
// CheckBatchesOnASample compares a sample with one convert run a file.
void RunPeers(const std::vector<Icon>& icons, const std::string& work, const std::string& mogrify,
              const std::string& pngquant, int jobs) {
  std::vector<Job> peer_jobs;
  for (int r = 0; r < 2; ++r) {
    for (int p = 0; p < kPeerCount; ++p) {
      if (!Applies(p, kRecipes[r])) continue;
      const std::string id = kPeers[p].id + std::to_string(kRecipes[r].colors);
      const std::string cache = work + "/cache/" + id, batch_dir = work + "/tmp/" + id;
      mkdir(cache.c_str(), 0755);
      mkdir(batch_dir.c_str(), 0755);
      std::set<std::string> queued;
      std::vector<std::string> missing;
      for (const Icon& icon : icons) {
        const Icon::PerRecipe& per = icon.recipes[r];
        if (!per.applies) continue;
        if (!Sampled(p, per.ref_hash)) continue;
        const std::string place = cache + "/" + per.ref_hash + ".png";
        if (Exists(place) || Exists(place + ".failed") || !queued.insert(per.ref_hash).second) continue;
        missing.push_back(per.ref_hash);
      }
      // Small batches for a slow peer, so that an interrupted run keeps most of its work.
      const std::size_t batch = kPeers[p].slow ? 10 : 200;
      for (std::size_t first = 0; first < missing.size(); first += batch) {
        Job job;
        job.args = kPeers[p].tool_is_convert ? Args{mogrify, "-path", batch_dir} : Args{pngquant};
        for (const std::string& option : kPeers[p].options) {
          job.args.push_back(option == "{N}" ? std::to_string(kRecipes[r].colors) : option);
        }
        if (!kPeers[p].tool_is_convert) job.args.insert(job.args.end(), {"--force", "--ext", "-" + id + ".png", "--"});
        for (std::size_t k = first; k < missing.size() && k < first + batch; ++k) {
          const std::string ref = work + "/ref/" + missing[k];
          job.args.push_back(ref + ".png");
          const std::string made = kPeers[p].tool_is_convert ? batch_dir + "/" + missing[k] + ".png"
                                                              : ref + "-" + id + ".png";
          std::remove(made.c_str());
          job.outputs.push_back({made, cache + "/" + missing[k] + ".png"});
        }
        job.temp = "/";  // a batch's own status says little: its outputs are collected one by one
        peer_jobs.push_back(std::move(job));
      }
    }
  }
  Progress(std::to_string(peer_jobs.size()) + " peer batches to run (the rest cached)");
  RunJobs(peer_jobs, jobs);
  Progress("peers done");
}

// Of a sample of references, how many one run a file gave as the batch did.
struct SampleCheck {
  int same = 0, runs = 0;
};

// The batches must give what one `convert ref.png OPTIONS out.png` (or one pngquant run) gives.
SampleCheck CheckBatchesOnASample(const std::vector<Icon>& icons, const std::string& work,
                                  const std::string& convert, const std::string& pngquant) {
  SampleCheck sample;
  for (int r = 0; r < 2; ++r) {
    for (int p = 0; p < kPeerCount; ++p) {
      if (!Applies(p, kRecipes[r])) continue;
      const std::string id = kPeers[p].id + std::to_string(kRecipes[r].colors);
      for (std::size_t i = 0, taken = 0; i < icons.size() && taken < 3; i += kPeers[p].slow ? 1 : 97) {
        const Icon::PerRecipe& per = icons[i].recipes[r];
        if (!per.applies || !Sampled(p, per.ref_hash)) continue;
        ++taken;
        const std::string out = work + "/tmp/single-" + id + ".png";
        std::remove(out.c_str());
        Args args = kPeers[p].tool_is_convert ? Args{convert, per.ref_path} : Args{pngquant};
        for (const std::string& option : kPeers[p].options) {
          args.push_back(option == "{N}" ? std::to_string(kRecipes[r].colors) : option);
        }
        if (kPeers[p].tool_is_convert) args.push_back(out);
        else args.insert(args.end(), {"--force", "--output", out, "--", per.ref_path});
        Run(args);
        RgbImage single, batched;
        ++sample.runs;
        const bool made = bench::ReadRgb(out, single);
        const bool cached = bench::ReadRgb(work + "/cache/" + id + "/" + per.ref_hash + ".png", batched);
        sample.same += made == cached && (!made || single.rgb == batched.rgb);
      }
    }
  }
  return sample;
}

// What the palvex program gave against the engine's own results.
struct ProgramCheck {
  bool fits = false;  // the program has a working `fit`; else none of the rest ran
  std::size_t runs = 0;
  int same = 0, differs = 0, failed = 0;
  std::vector<std::string> examples;  // the first few that differed or failed
};

// The palvex program, when it has `fit`: its PNG must hold the engine's very pixels.
ProgramCheck CheckProgram(const std::string& palvex, const std::vector<Icon>& icons,
                          const std::string& work, int jobs) {
  ProgramCheck check;
  check.fits = !icons.empty() && ProgramFits(palvex, icons[0].path, work);
  std::vector<Job> program_jobs;
  std::vector<std::pair<std::size_t, int>> program_of;  // icon, recipe (2: auto)
  if (check.fits) {
    for (std::size_t i = 0; i < icons.size(); ++i) {
      for (int r = 0; r < 3; ++r) {
        if (r < 2 && (!icons[i].recipes[r].applies || !icons[i].recipes[r].tools[kPalvex].ok)) continue;
        if (r == 2 && !icons[i].auto_ok) continue;
        const std::string out = work + "/bin/" + std::to_string(r) + "-" + std::to_string(i) + ".png";
        std::remove(out.c_str());
        Args args = {palvex, "fit", "-q", "--format", "png", "-o", out};
        if (r < 2) {
          const std::string size = std::to_string(kRecipes[r].size);
          args.insert(args.end(), {"--size", size + "x" + size, "--colors",
                                   std::to_string(kRecipes[r].colors)});
        }
        args.push_back(icons[i].path);
        program_jobs.push_back({args, out, "", false, {}});
        program_of.push_back({i, r});
      }
    }
    Progress(std::to_string(program_jobs.size()) + " runs of palvex fit");
    RunJobs(program_jobs, jobs);
  }
  check.runs = program_jobs.size();
  for (std::size_t j = 0; j < program_jobs.size(); ++j) {
    const auto [i, r] = program_of[j];
    RgbImage got;
    if (!program_jobs[j].ok || !bench::ReadRgb(program_jobs[j].temp, got)) {
      ++check.failed;
      if (check.examples.size() < 5) check.examples.push_back("failed: " + icons[i].path);
      continue;
    }
    const RgbImage& expected = r < 2 ? icons[i].recipes[r].palvex_result : icons[i].auto_result;
    if (got.width == expected.width && got.rgb == expected.rgb) {
      ++check.same;
    } else {
      ++check.differs;
      if (check.examples.size() < 5) check.examples.push_back("differs: " + icons[i].path);
    }
  }
  return check;
}

// Per recipe and peer: how often it gave no usable result, and fewer colours than allowed.
struct PeerShortfalls {
  int failed[2][kPeerCount] = {}, fewer[2][kPeerCount] = {};
};

// Reads the peers' outputs back and measures them.
PeerShortfalls MeasurePeers(std::vector<Icon>& icons, const std::string& work) {
  PeerShortfalls shortfalls;
  for (Icon& icon : icons) {
    for (int r = 0; r < 2; ++r) {
      Icon::PerRecipe& per = icon.recipes[r];
      if (!per.applies) continue;
      for (int p = 0; p < kPeerCount; ++p) {
        if (!Applies(p, kRecipes[r]) || !Sampled(p, per.ref_hash)) continue;
        const std::string final = work + "/cache/" + kPeers[p].id +
                                  std::to_string(kRecipes[r].colors) + "/" + per.ref_hash + ".png";
        RgbImage result;
        if (Exists(final) && bench::ReadRgb(final, result)) per.tools[p] = Measure(per.ref, result);
        if (!per.tools[p].ok) ++shortfalls.failed[r][p];
        else if (per.tools[p].colors < std::min(kRecipes[r].colors, bench::DistinctColors(per.ref))) ++shortfalls.fewer[r][p];
        if (per.tools[p].ok && per.tools[p].colors > kRecipes[r].colors) {
          per.tools[p].ok = false;  // over the colour count: not a fit for the recipe
          ++shortfalls.failed[r][p];
        }
      }
    }
  }
  return shortfalls;
}

// OUT_DIR/fit-raw.tsv: a row per icon, recipe and tool.
void WriteRawRows(const std::vector<Icon>& icons, const std::string& out_dir) {
  std::ofstream raw(out_dir + "/fit-raw.tsv");
  raw << "icon\tkind\tsource\tsize\trecipe\ttool\tdE_OK\tSSIM\ttail\tcolours\n";
  for (const Icon& icon : icons) {
    for (int r = 0; r < 2; ++r) {
      if (!icon.recipes[r].applies) continue;
      for (int t = 0; t < kToolCount; ++t) {
        const Measured& m = icon.recipes[r].tools[t];
        if (!Applies(t, kRecipes[r])) continue;
        raw << icon.path << '\t' << (icon.mono ? "mono" : "colour") << '\t'
            << (icon.drawn ? "drawn" : "theme") << '\t' << icon.size << '\t' << kRecipes[r].name
            << '\t' << ToolName(t) << '\t';
        if (m.ok) raw << Format("%.4f\t%.5f\t%.4f\t", m.error, m.ssim, m.tail) << m.colors << '\n';
        else raw << "-\t-\t-\t-\n";
      }
    }
  }
}

// ---- The summary -----------------------------------------------------------------------------

// The icons by kind, source and size. Returns how many could not be read.
int TabulateIcons(std::ostream& md, const std::vector<Icon>& icons) {
  int counts[2][2][5] = {};  // mono, drawn, size index
  auto size_index = [](int s) { return s == 16 ? 0 : s == 22 ? 1 : s == 24 ? 2 : 3; };
  int unreadable = 0;
  for (const Icon& icon : icons) {
    if (icon.fit_error == "unreadable") {
      ++unreadable;
      continue;
    }
    ++counts[icon.mono][icon.drawn][size_index(icon.size)];
    ++counts[icon.mono][icon.drawn][4];
  }
  md << "### Icons\n\n| kind | from the themes (16 / 22 / 24 / 32 px) | drawn by bench/fit |\n"
        "|---|---|---|\n";
  for (int mono = 0; mono < 2; ++mono) {
    md << "| " << (mono ? "mono (symbolic)" : "colour") << " | " << counts[mono][0][4] << " ("
       << counts[mono][0][0] << " / " << counts[mono][0][1] << " / " << counts[mono][0][2]
       << " / " << counts[mono][0][3] << ") | " << counts[mono][1][4] << " ("
       << counts[mono][1][0] << " / " << counts[mono][1][1] << " / " << counts[mono][1][2]
       << " / " << counts[mono][1][3] << ") |\n";
  }
  md << "\nThe 16x16 recipe uses every icon; the 23x23 one only those of 24 and 32 px, since "
        "fitting never enlarges.";
  if (unreadable) md << " " << unreadable << " file(s) could not be read and were left out.";
  md << "\n";
  return unreadable;
}

// The measures a summary reads, one per column kind.
enum Figure { kError, kSsim, kTailError };

// One figure of tool `t` at recipe `r` on the icons of group `g` it gave a result for.
std::vector<double> Values(const std::vector<Icon>& icons, int r, int g, int t, Figure figure) {
  std::vector<double> v;
  for (const Icon& icon : icons) {
    const Icon::PerRecipe& per = icon.recipes[r];
    if (!per.applies || !kGroups[g].member(icon) || !per.tools[t].ok) continue;
    const Measured& m = per.tools[t];
    v.push_back(figure == kSsim ? m.ssim : figure == kError ? m.error : m.tail);
  }
  return v;
}

// p10 / median / p90 of the values.
std::string Cell(const std::vector<double>& v, Figure figure) {
  if (v.empty()) return std::string("-");
  return Format(figure == kSsim ? "%.3f / %.3f / %.3f" : "%.2f / %.2f / %.2f", Quantile(v, 0.1),
                Quantile(v, 0.5), Quantile(v, 0.9));
}

// Per group and figure, the peer with the best median at a recipe (-1: none), among peers run
// on every icon.
using BestPeers = std::array<std::array<int, 3>, 4>;

BestPeers ChooseBestPeers(const std::vector<Icon>& icons, int r) {
  BestPeers best;
  for (int g = 0; g < 4; ++g) {
    for (const Figure f : {kError, kSsim, kTailError}) {
      best[g][f] = -1;
      double at = 0;
      for (int p = 0; p < kPeerCount; ++p) {
        if (!Applies(p, kRecipes[r]) || kPeers[p].slow) continue;
        const auto v = Values(icons, r, g, p, f);
        if (v.empty()) continue;
        const double m = Median(v);
        if (best[g][f] < 0 || (f == kSsim ? m > at : m < at)) at = m, best[g][f] = p;
      }
    }
  }
  return best;
}

// The two tables of every tool at a recipe: dE_OK and SSIM by kind, then the tail by group.
void TabulateQuality(std::ostream& md, const std::vector<Icon>& icons, int r,
                     const BestPeers& best) {
  for (int half = 0; half < 2; ++half) {
    md << "\n| " << kRecipes[r].name
       << (half == 0 ? " | colour dE_OK | colour SSIM | mono dE_OK | mono SSIM |\n"
                     : " | colour tail | mono tail | drawn colour tail | drawn mono tail |\n")
       << "|---|---|---|---|---|\n";
    for (int t = 0; t < kToolCount; ++t) {
      if (!Applies(t, kRecipes[r])) continue;
      md << "| " << ToolName(t);
      if (t < kPeerCount && kPeers[t].slow) {
        md << " (" << Values(icons, r, 0, t, kError).size() << " + "
           << Values(icons, r, 1, t, kError).size() << " icons, 1 in " << SlowEvery() << ")";
      }
      if (half == 0) {
        for (int g = 0; g < 2; ++g) {
          for (const Figure f : {kError, kSsim}) {
            md << " | " << Cell(Values(icons, r, g, t, f), f) << (best[g][f] == t ? " (best)" : "");
          }
        }
      } else {
        for (int g = 0; g < 4; ++g) {
          md << " | " << Cell(Values(icons, r, g, t, kTailError), kTailError)
             << (best[g][kTailError] == t ? " (best)" : "");
        }
      }
      md << " |\n";
    }
  }
}

// Peers that refused or gave fewer colours than they were allowed.
void NotePeerShortfalls(std::ostream& md, int r, const PeerShortfalls& shortfalls) {
  std::string notes;
  for (int p = 0; p < kPeerCount; ++p) {
    if (!Applies(p, kRecipes[r])) continue;
    if (shortfalls.failed[r][p]) notes += " " + kPeers[p].name + " gave no usable result on " +
                                          std::to_string(shortfalls.failed[r][p]) + " icon(s);";
    if (shortfalls.fewer[r][p]) notes += " " + kPeers[p].name + " used fewer colours than allowed on " +
                                         std::to_string(shortfalls.fewer[r][p]) + ";";
  }
  if (!notes.empty()) md << "\n" << notes.substr(1) << "\n";
}

// A target of the benchmark, met or not.
struct Verdict {
  std::string line;
  bool met;
};

// Palvex against the best peer at a recipe, per group: a table, and a verdict per target.
void TabulateTargets(std::ostream& md, const std::vector<Icon>& icons, int r,
                     const BestPeers& best, std::vector<Verdict>& verdicts) {
  md << "\n| " << kRecipes[r].name
     << " | best peer, median dE_OK | palvex / best (target <= 0.90) | best peer, median tail "
        "| palvex (target <= best) | best peer, median SSIM | palvex (target >= best) "
        "| icons where no peer beats palvex on both dE_OK and tail (target >= 90%) "
        "| palvex dE_OK <= every peer's |\n|---|---|---|---|---|---|---|---|---|\n";
  for (int g = 0; g < 4; ++g) {
    const auto pe = Values(icons, r, g, kPalvex, kError), ps = Values(icons, r, g, kPalvex, kSsim),
               pt = Values(icons, r, g, kPalvex, kTailError);
    if (pe.empty() || best[g][kError] < 0) continue;
    const double be = Median(Values(icons, r, g, best[g][kError], kError));
    const double bs = Median(Values(icons, r, g, best[g][kSsim], kSsim));
    const double bt = Median(Values(icons, r, g, best[g][kTailError], kTailError));
    const double ratio = Median(pe) / be;
    int n = 0, beats_all = 0, unbeaten = 0;
    for (const Icon& icon : icons) {
      const Icon::PerRecipe& per = icon.recipes[r];
      if (!per.applies || !kGroups[g].member(icon) || !per.tools[kPalvex].ok) continue;
      ++n;
      const Measured& mine = per.tools[kPalvex];
      double least = INFINITY;
      bool beaten = false;
      for (int p = 0; p < kPeerCount; ++p) {
        if (!Applies(p, kRecipes[r]) || !per.tools[p].ok) continue;
        least = std::min(least, per.tools[p].error);
        beaten = beaten || (per.tools[p].error < mine.error - 1e-9 &&
                            per.tools[p].tail < mine.tail - 1e-9);
      }
      beats_all += mine.error <= least + 1e-9;
      unbeaten += !beaten;
    }
    const double share_all = 100.0 * beats_all / n, share_unbeaten = 100.0 * unbeaten / n;
    md << "| " << kGroups[g].name << " (" << n << ") | " << Format("%.2f", be) << " ("
       << kPeers[best[g][kError]].name << ") | "
       << Format("%.2f / %.2f = %.2f", Median(pe), be, ratio) << " | " << Format("%.2f", bt)
       << " (" << kPeers[best[g][kTailError]].name << ") | " << Format("%.2f", Median(pt))
       << (Median(pt) <= bt ? " (met)" : " (missed)") << " | " << Format("%.4f", bs) << " ("
       << kPeers[best[g][kSsim]].name << ") | " << Format("%.4f", Median(ps))
       << (Median(ps) >= bs ? " (met)" : " (missed)") << " | "
       << Format("%.1f%%", share_unbeaten) << " | " << Format("%.1f%%", share_all) << " |\n";
    const std::string where = kRecipes[r].name + ", " + kGroups[g].name;
    verdicts.push_back({where + ": median dE_OK ratio " + Format("%.2f", ratio) + " (<= 0.90)",
                        ratio <= 0.9});
    verdicts.push_back({where + ": median tail " + Format("%.2f vs %.2f", Median(pt), bt) +
                            " (<=)",
                        Median(pt) <= bt});
    verdicts.push_back({where + ": median SSIM " + Format("%.4f vs %.4f", Median(ps), bs) +
                            " (>=)",
                        Median(ps) >= bs});
    verdicts.push_back({where + ": no peer beats palvex on both dE_OK and tail on " +
                            Format("%.1f%%", share_unbeaten) + " of icons (>= 90%)",
                        share_unbeaten >= 90});
  }
}

// Error diffusion against none at a recipe, palvex only.
void TabulateDiffusion(std::ostream& md, const std::vector<Icon>& icons, int r) {
  md << "\nError diffusion (" << kRecipes[r].name << "): ";
  for (int g = 0; g < 2; ++g) {
    int n = 0, ssim_lower = 0, error_lower = 0;
    for (const Icon& icon : icons) {
      const Icon::PerRecipe& per = icon.recipes[r];
      if (!per.applies || !kGroups[g].member(icon) || !per.tools[kPalvex].ok ||
          !per.tools[kPalvexDiffusion].ok) {
        continue;
      }
      ++n;
      ssim_lower += per.tools[kPalvexDiffusion].ssim < per.tools[kPalvex].ssim - 1e-9;
      error_lower += per.tools[kPalvexDiffusion].error < per.tools[kPalvex].error - 1e-9;
    }
    if (n == 0) continue;
    md << kGroups[g].name << ": median dE_OK "
       << Format("%.2f with, %.2f without", Median(Values(icons, r, g, kPalvexDiffusion, kError)),
                 Median(Values(icons, r, g, kPalvex, kError)))
       << ", median SSIM "
       << Format("%.3f with, %.3f without", Median(Values(icons, r, g, kPalvexDiffusion, kSsim)),
                 Median(Values(icons, r, g, kPalvex, kSsim)))
       << "; diffusion lowered SSIM on " << ssim_lower << " of " << n << " icons and dE_OK on "
       << error_lower << ". ";
  }
  md << "\n";
}

// The engine's fits that overran the 85 bytes or were refused, fixed recipes and automatic.
struct BudgetCheck {
  int over = 0, fit_failed = 0, auto_over = 0, auto_failed = 0;
};

// The budget of every fit, the references that were cut instead of resized, and the choices
// of the automatic search.
BudgetCheck TabulateBudget(std::ostream& md, const std::vector<Icon>& icons, int unreadable) {
  BudgetCheck budget;
  int checked = 0, engine_ref_differs = 0, not_resized[2] = {0, 0};
  std::map<std::string, int> choices[2];
  std::vector<std::string> failures;
  for (const Icon& icon : icons) {
    if (icon.fit_error == "unreadable") continue;
    for (int r = 0; r < 2; ++r) {
      const Icon::PerRecipe& per = icon.recipes[r];
      if (!per.applies) continue;
      if (!per.tools[kPalvex].ok) {
        ++budget.fit_failed;
        if (failures.size() < 5) failures.push_back(icon.path + ": " + icon.fit_error);
        continue;
      }
      ++checked;
      budget.over += per.im0_bytes < 0 || per.im0_bytes > 85;
      engine_ref_differs += !per.ref_matches_engine;
      not_resized[r] += !per.ref_is_resize;
    }
    if (!icon.auto_ok) {
      ++budget.auto_failed;
      if (failures.size() < 5) failures.push_back(icon.path + ": " + icon.fit_error);
      continue;
    }
    budget.auto_over += icon.auto_bytes < 0 || icon.auto_bytes > 85;
    ++choices[icon.mono][std::to_string(icon.auto_width) + "x" + std::to_string(icon.auto_height) +
                         ", " + std::to_string(icon.auto_colors) + " colours"];
  }
  md << "\n### Budget (85 bytes) and the automatic choice\n\nFixed recipes: " << checked
     << " fits, " << budget.over << " over the budget, " << budget.fit_failed
     << " refused by the engine. Auto: " << (icons.size() - unreadable - budget.auto_failed)
     << " fits, " << budget.auto_over << " over the budget, " << budget.auto_failed
     << " refused.";
  md << " The reference (what every tool was given) is the engine's own shrunk picture (a few "
        "lines dropped, a plain margin cut away, or the way down the engine uses); it differs "
        "from Resize's plain average on "
     << not_resized[0] << " icons at 16x16 and " << not_resized[1] << " at 23x23.";
  if (engine_ref_differs) {
    md << " With diffusion the engine quantized another picture on " << engine_ref_differs
       << " fits.";
  }
  md << "\n";
  for (const std::string& failure : failures) md << "\n    " << failure;
  if (!failures.empty()) md << "\n";
  md << "\n| auto choice | colour icons | mono icons |\n|---|---|---|\n";
  std::map<std::string, std::pair<int, int>> merged;
  for (int mono = 0; mono < 2; ++mono) {
    for (const auto& [choice, n] : choices[mono]) (mono ? merged[choice].second : merged[choice].first) += n;
  }
  std::vector<std::pair<std::string, std::pair<int, int>>> sorted(merged.begin(), merged.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return a.second.first + a.second.second > b.second.first + b.second.second;
  });
  for (const auto& [choice, n] : sorted) md << "| " << choice << " | " << n.first << " | " << n.second << " |\n";
  return budget;
}

// What the benchmark checked of itself: the program against the engine, the peers' batches
// against single runs, and the engine's measures against this file's own.
void TabulateChecks(std::ostream& md, const ProgramCheck& program, const SampleCheck& sample) {
  md << "\n### The palvex program against the engine\n\n";
  if (!program.fits) {
    md << "`palvex fit` is not built in this tree yet: only the engine's calls were measured.\n";
  } else {
    md << "`palvex fit --format png` on the original icon gave the engine's very pixels in "
       << program.same << " of " << program.runs << " runs (fixed recipes and auto); "
       << program.differs << " differed, " << program.failed << " failed.\n";
    for (const std::string& e : program.examples) md << "\n    " << e;
    if (!program.examples.empty()) md << "\n";
  }

  md << "\nPeers ran in batches (ImageMagick's mogrify, pngquant with many files); on a sample of "
     << sample.runs << " references, one run a file gave the same pixels " << sample.same
     << " times.\n";
  md << "\nThe engine's MeanOklabError and LumaSsim agreed with this benchmark's own code "
        "(within 1e-6) on " << measured - measure_disagreements << " of " << measured
     << " measured results.\n";
}

// The targets, each met or MISSED, the budget's last.
void TabulateVerdicts(std::ostream& md, const std::vector<Verdict>& verdicts,
                      const BudgetCheck& budget) {
  md << "\n### Targets\n\n";
  for (const Verdict& v : verdicts) md << "- " << (v.met ? "met" : "MISSED") << ": " << v.line << "\n";
  md << "- "
     << (budget.over == 0 && budget.auto_over == 0 && budget.fit_failed == 0 &&
                 budget.auto_failed == 0
             ? "met"
             : "MISSED")
     << ": every icon within 85 bytes (" << budget.over + budget.auto_over << " over, "
     << budget.fit_failed + budget.auto_failed << " not fitted)\n";
}

// The text of OUT_DIR/fit-table.md.
std::string Summary(const std::vector<Icon>& icons, const PeerShortfalls& shortfalls,
                    const ProgramCheck& program, const SampleCheck& sample) {
  std::ostringstream md;
  const int unreadable = TabulateIcons(md, icons);
  md << "\n### Quality: p10 / median / p90 (dE_OK and tail lower are better, SSIM higher)\n\n"
        "tail: the 98th percentile of the per-pixel OKLab distance x100 in one image (linear "
        "between order statistics), its worst 2% of pixels, where a lost feature shows.\n";
  std::vector<Verdict> verdicts;
  for (int r = 0; r < 2; ++r) {
    const BestPeers best = ChooseBestPeers(icons, r);
    TabulateQuality(md, icons, r, best);
    NotePeerShortfalls(md, r, shortfalls);
    TabulateTargets(md, icons, r, best, verdicts);
    TabulateDiffusion(md, icons, r);
  }
  const BudgetCheck budget = TabulateBudget(md, icons, unreadable);
  TabulateChecks(md, program, sample);
  TabulateVerdicts(md, verdicts, budget);
  return md.str();
}

int Quality(const std::string& palvex, const std::string& list, const std::string& work,
            const std::string& out_dir) {
  const int jobs = EnvInt("BENCH_JOBS", 2);
  const std::string convert = EnvString("CONVERT", "/usr/bin/convert");
  const std::string pngquant = EnvString("PNGQUANT", "/usr/bin/pngquant");
  const std::string mogrify = EnvString("MOGRIFY", "/usr/bin/mogrify");
  for (const char* sub : {"/ref", "/cache", "/tmp", "/bin"}) mkdir((work + sub).c_str(), 0755);

  std::vector<Icon> icons = GatherIcons(list, EnvInt("BENCH_LIMIT", 1 << 30));
  Progress(std::to_string(icons.size()) + " distinct icons; fitting");
  FitIcons(icons, work, jobs);
  RunPeers(icons, work, mogrify, pngquant, jobs);
  const SampleCheck sample = CheckBatchesOnASample(icons, work, convert, pngquant);
  const ProgramCheck program = CheckProgram(palvex, icons, work, jobs);
  Progress("measuring");
  const PeerShortfalls shortfalls = MeasurePeers(icons, work);
  WriteRawRows(icons, out_dir);
  const std::string text = Summary(icons, shortfalls, program, sample);
  WriteGallery(icons, work, out_dir);
  std::ofstream(out_dir + "/fit-table.md") << text;
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

// ---- The speed run ---------------------------------------------------------------------------

double LibrarySeconds(const std::string& path, const palvex::fit::FitOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  RgbaImage rgba;
  std::string error;
  if (!bench::ReadRgba(path, rgba)) return NAN;
  const auto outcome = palvex::fit::FitImage(palvex::fit::Flatten(rgba, {255, 255, 255}), options, error);
  if (!outcome) return NAN;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Speed(const std::string& palvex, const std::string& icon256, const std::string& icon64,
          const std::string& work) {
  const int reps = EnvInt("BENCH_REPS", 21);
  const std::string convert = EnvString("CONVERT", "/usr/bin/convert");
  const bool program_fits = ProgramFits(palvex, icon64, work);
  palvex::fit::FitOptions fixed;
  fixed.size = palvex::Extent{16, 16};
  fixed.colors = 4;

  struct Contestant {
    std::string name;
    Args args;       // a process; empty for a library call
    palvex::fit::FitOptions options;
    std::string input;
    std::vector<double> seconds;
    int failures = 0;
  };
  std::vector<Contestant> contestants = {
      {"convert -background white -flatten -resize 16x16 +dither -colors 4 (256 px)",
       {convert, icon256, "-background", "white", "-flatten", "-resize", "16x16", "+dither",
        "-colors", "4", work + "/speed-im.png"}, {}, icon256, {}, 0},
      {"palvex fit --size 16x16 --colors 4 --format png (256 px)",
       {palvex, "fit", "-q", "--size", "16x16", "--colors", "4", "--format", "png", "-o",
        work + "/speed-fixed.png", icon256}, {}, icon256, {}, 0},
      {"palvex fit, automatic (256 px)", {palvex, "fit", "-q", "-o", work + "/speed-auto.txt", icon256},
       {}, icon256, {}, 0},
      {"palvex fit, automatic (64 px)", {palvex, "fit", "-q", "-o", work + "/speed-64.txt", icon64},
       {}, icon64, {}, 0},
      {"palvex --version", {palvex, "--version"}, {}, "", {}, 0},
      {"library: read, Flatten, FitImage 16x16/4 (256 px)", {}, fixed, icon256, {}, 0},
      {"library: read, Flatten, FitImage automatic (256 px)", {}, {}, icon256, {}, 0},
      {"library: read, Flatten, FitImage automatic (64 px)", {}, {}, icon64, {}, 0},
  };
  const std::size_t n = contestants.size();
  for (int r = 0; r < reps; ++r) {
    for (std::size_t k = 0; k < n; ++k) {
      Contestant& c = contestants[(r + k) % n];
      if (!c.args.empty() && c.args[0] == palvex && c.args[1] == "fit" && !program_fits) continue;
      double seconds = NAN;
      if (c.args.empty()) {
        seconds = LibrarySeconds(c.input, c.options);
      } else {
        const RunResult run = Run(c.args);
        if (run.status == 0) seconds = run.seconds;
      }
      if (std::isnan(seconds)) ++c.failures;
      c.seconds.push_back(seconds);
    }
  }
  std::printf("Speed: %d rounds, each program once a round, the first one rotating; medians.\n\n", reps);
  std::printf("| run | median time |\n|---|---|\n");
  for (const Contestant& c : contestants) {
    if (c.seconds.empty()) {
      std::printf("| %s | not run (no `palvex fit` in this build) |\n", c.name.c_str());
    } else if (c.failures) {
      std::printf("| %s | failed %d of %zu times |\n", c.name.c_str(), c.failures, c.seconds.size());
    } else {
      std::printf("| %s | %.4f s |\n", c.name.c_str(), Median(c.seconds));
    }
  }
  auto ratio = [&](std::size_t a, std::size_t b) {
    std::vector<double> r;
    for (std::size_t i = 0; i < contestants[a].seconds.size() && i < contestants[b].seconds.size(); ++i) {
      if (!std::isnan(contestants[a].seconds[i]) && !std::isnan(contestants[b].seconds[i])) {
        r.push_back(contestants[a].seconds[i] / contestants[b].seconds[i]);
      }
    }
    return r.empty() ? NAN : Median(r);
  };
  std::printf("\n");
  const double fixed_ratio = ratio(1, 0), auto_ratio = ratio(2, 0), library_ratio = ratio(5, 0);
  if (!std::isnan(fixed_ratio)) {
    std::printf("- %s: palvex fit 16x16/4 / convert = %.2f (target < 1)\n",
                fixed_ratio < 1 ? "met" : "MISSED", fixed_ratio);
  }
  if (!std::isnan(auto_ratio)) {
    std::printf("- palvex fit automatic / convert = %.2f (same 256 px file)\n", auto_ratio);
  }
  if (!std::isnan(library_ratio)) {
    std::printf("- library call 16x16/4 / convert process = %.2f\n", library_ratio);
  }
  const double auto64 = contestants[3].seconds.empty() || contestants[3].failures
                            ? NAN : Median(contestants[3].seconds);
  const double auto64_library = contestants[7].failures ? NAN : Median(contestants[7].seconds);
  if (!std::isnan(auto64)) {
    std::printf("- %s: automatic search of a 64 px icon, whole process %.4f s (target < 0.1 s)\n",
                auto64 < 0.1 ? "met" : "MISSED", auto64);
  }
  if (!std::isnan(auto64_library)) {
    std::printf("- %s: automatic search of a 64 px icon, library call %.4f s (target < 0.1 s)\n",
                auto64_library < 0.1 ? "met" : "MISSED", auto64_library);
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "quality" && argc == 6) return Quality(argv[2], argv[3], argv[4], argv[5]);
  if (mode == "speed" && argc == 6) return Speed(argv[2], argv[3], argv[4], argv[5]);
  if (mode == "label-gallery" && argc == 4) return LabelGallery(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: bench_fit quality PALVEX ICON_LIST WORK_DIR OUT_DIR\n"
               "       bench_fit speed PALVEX ICON_256 ICON_64 WORK_DIR\n"
               "       bench_fit label-gallery GALLERY_PNG OUT_PNG\n");
  return 2;
}
