// Checks palvex's answers on the benchmark images against answers worked out here
// independently, then runs palvex and its yardsticks alternately and prints the median of the
// per-pair time ratios and the peak memory of each program.
//
//   run_bench check PALVEX BASELINE EMPTY IMAGE_DIR WORK_DIR
//   run_bench measure PALVEX BASELINE EMPTY IMAGE_DIR WORK_DIR
//
// BENCH_REPS (default 7) sets the rounds on the large images, BENCH_SMALL_REPS (default 201)
// those on the icon. Exit status 1 when a check or a run fails, 0 otherwise; missing a target is
// reported, not failed, since timings depend on the machine's load.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unordered_map>
#include <sstream>
#include <string>
#include <vector>

#include "png_rows.h"

extern char** environ;

namespace {

using Args = std::vector<std::string>;

struct RunResult {
  double seconds = 0;
  double peak_mib = 0;
  int status = -1;
};

// Starts `args` with its standard output and error sent to the given files and waits for it.
RunResult Run(const Args& args, const std::string& out_path = "/dev/null",
              const std::string& err_path = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  RunResult result;
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return result;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  clock_gettime(CLOCK_MONOTONIC, &end);
  posix_spawn_file_actions_destroy(&actions);
  result.seconds = (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) * 1e-9;
  result.peak_mib = usage.ru_maxrss / 1024.0;  // ru_maxrss is in KiB on Linux
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int failures = 0;

void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::printf("CHECK FAILED: %s\n", what.c_str());
    ++failures;
  }
}

// ---- Independent answers -------------------------------------------------------------------

// An image as palvex's commands see it, worked out with plain code: colours numbered by a
// hash map in order of first occurrence, palette entries as in the file.
struct Indexed {
  int color_type = 0;
  std::int64_t width = 0, height = 0;
  std::vector<std::uint32_t> palette;
  std::vector<std::uint32_t> pixels;
  std::vector<bool> used;
};

struct Collector {
  bench::PngHeader header;
  Indexed image;
  std::unordered_map<std::uint32_t, std::uint32_t> numbers;
};

void CollectRow(void* context, const unsigned char* row) {
  auto& c = *static_cast<Collector*>(context);
  for (std::uint32_t x = 0; x < c.header.width; ++x) {
    if (c.header.color_type == 2) {
      const std::uint32_t color = (row[3 * x] << 16) | (row[3 * x + 1] << 8) | row[3 * x + 2];
      auto [it, fresh] = c.numbers.emplace(color, c.image.palette.size());
      if (fresh) c.image.palette.push_back(color);
      c.image.pixels.push_back(it->second);
    } else {
      c.image.pixels.push_back(row[x]);
    }
  }
}

bool Collect(const std::string& path, Indexed& image) {
  Collector c;
  if (!bench::DecodePngRows(path.c_str(), c.header, CollectRow, &c,
                            [](void* context, const bench::PngHeader& header) {
                              static_cast<Collector*>(context)->header = header;
                            })) {
    return false;
  }
  image = std::move(c.image);
  image.color_type = c.header.color_type;
  image.width = c.header.width;
  image.height = c.header.height;
  if (image.color_type == 3) image.palette = c.header.palette;
  image.used.assign(image.palette.size(), false);
  for (std::uint32_t pixel : image.pixels) image.used[pixel] = true;
  return true;
}

int DepthFor(std::size_t colors) {
  return colors <= 2 ? 1 : colors <= 4 ? 2 : colors <= 16 ? 4 : colors <= 256 ? 8 : 0;
}

// Drops unused entries; returns the IM0 depth, or 8 (the reader's) above 256 colours.
int Reduce(Indexed& image) {
  std::vector<std::uint32_t> renumber(image.palette.size());
  std::vector<std::uint32_t> kept;
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    if (!image.used[i]) continue;
    renumber[i] = kept.size();
    kept.push_back(image.palette[i]);
  }
  for (std::uint32_t& pixel : image.pixels) pixel = renumber[pixel];
  image.palette = kept;
  image.used.assign(kept.size(), true);
  const int depth = DepthFor(kept.size());
  return depth == 0 ? 8 : depth;
}

std::int64_t DataSize(std::int64_t pixels, std::int64_t colors, int depth) {
  return (pixels * depth + 7) / 8 + 3 * colors + 9;
}

std::string SizeReport(std::int64_t size) {
  return "\n\nTotal image data size: " + std::to_string(size) + "\n\n\n";
}

std::string InfoReport(const Indexed& image, int depth) {
  std::string text;
  char line[256];
  std::snprintf(line, sizeof line, "\n\ncolor_type=%s\n",
                image.color_type == 2 ? "PNG_COLOR_TYPE_RGB" : "PNG_COLOR_TYPE_PALETTE");
  text += line;
  std::snprintf(line, sizeof line, "width=%d\nheight=%d\ncolor_num=%d\npixel_num=%d\nbit_num=%d\n",
                int(image.width), int(image.height), int(image.palette.size()),
                int(image.pixels.size()), depth);
  text += line;
  text += "\npalette\n----\n";
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    const std::uint32_t c = image.palette[i];
    std::snprintf(line, sizeof line, "  %d: %02x%02x%02x\n", int(i), c >> 16, (c >> 8) & 0xFF,
                  c & 0xFF);
    text += line;
  }
  text += "\npixels\n----\n";
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    text += i == 0 ? "  " : i % image.width == 0 ? "\n  " : "";
    std::snprintf(line, sizeof line, "%-4d", int(image.pixels[i]));
    text += line;
  }
  return text + "\n\n";
}

std::vector<unsigned char> Im0(const Indexed& image, int depth) {
  const std::int64_t size = DataSize(image.pixels.size(), image.palette.size(), depth);
  std::vector<unsigned char> bytes = {'I', 'M', '0', static_cast<unsigned char>(size),
                                      static_cast<unsigned char>(9 + 3 * image.palette.size()),
                                      static_cast<unsigned char>(image.width),
                                      static_cast<unsigned char>(image.height),
                                      static_cast<unsigned char>(depth),
                                      static_cast<unsigned char>(image.palette.size())};
  for (std::uint32_t c : image.palette) {
    bytes.insert(bytes.end(), {static_cast<unsigned char>(c >> 16),
                               static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c)});
  }
  std::uint64_t bit = 0;
  for (std::uint32_t pixel : image.pixels) {
    if (bit % 8 == 0) bytes.push_back(0);
    bytes.back() |= pixel << (8 - depth - bit % 8);
    bit += depth;
  }
  return bytes;
}

// ---- Measuring ------------------------------------------------------------------------------

struct Contestant {
  std::string name;
  Args args;
  std::vector<RunResult> runs;
};

struct Comparison {
  std::size_t subject, yardstick;
  double time_target;    // 0: none
  double memory_target;  // 0: none
};

struct Case {
  std::string name;
  std::vector<Contestant> contestants;
  std::vector<Comparison> comparisons;
  int reps;
};

// Round r starts with contestant r mod n, so that none always runs first or last.
void Measure(Case& c) {
  const std::size_t n = c.contestants.size();
  for (int r = 0; r < c.reps; ++r) {
    for (std::size_t k = 0; k < n; ++k) {
      Contestant& contestant = c.contestants[(r + k) % n];
      contestant.runs.push_back(Run(contestant.args));
      Check(contestant.runs.back().status == 0, c.name + ": " + contestant.name + " failed");
    }
  }
}

void Report(const Case& c) {
  std::printf("\n%s  (%d rounds)\n", c.name.c_str(), c.reps);
  for (const Contestant& contestant : c.contestants) {
    std::vector<double> seconds, mib;
    for (const RunResult& run : contestant.runs) {
      seconds.push_back(run.seconds);
      mib.push_back(run.peak_mib);
    }
    std::printf("  %-34s median %9.4f s   peak %8.1f MiB\n", contestant.name.c_str(),
                Median(seconds), Median(mib));
  }
  for (const Comparison& comparison : c.comparisons) {
    const Contestant& a = c.contestants[comparison.subject];
    const Contestant& b = c.contestants[comparison.yardstick];
    std::vector<double> time_ratios, memory_ratios;
    for (std::size_t i = 0; i < a.runs.size(); ++i) {
      time_ratios.push_back(a.runs[i].seconds / b.runs[i].seconds);
      memory_ratios.push_back(a.runs[i].peak_mib / b.runs[i].peak_mib);
    }
    const double time = Median(time_ratios), memory = Median(memory_ratios);
    std::printf("  %s / %s: time x%.2f", a.name.c_str(), b.name.c_str(), time);
    if (comparison.time_target > 0) {
      std::printf(" (target <= %.2f: %s)", comparison.time_target,
                  time <= comparison.time_target ? "met" : "MISSED");
    }
    std::printf(", memory x%.2f", memory);
    if (comparison.memory_target > 0) {
      std::printf(" (target <= %.2f: %s)", comparison.memory_target,
                  memory <= comparison.memory_target ? "met" : "MISSED");
    }
    std::printf("\n");
  }
  std::fflush(stdout);
}

constexpr const char* kLargeImages[] = {"photo.png", "flat.png", "deep16.png",
                                        "palette_sparse.png"};

int EnvInt(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// Reads the colour count the numbering baseline reports on standard error.
long BaselineColors(const std::string& baseline, const std::string& image,
                    const std::string& work) {
  const std::string err = work + "/baseline.err";
  Run({baseline, "number", image}, "/dev/null", err);
  long colors = -1;
  std::sscanf(ReadFile(err).c_str(), "colors=%ld", &colors);
  return colors;
}

// Works out what palvex must answer on each image and compares. Run in a process of its own:
// it holds whole images, and a child's peak memory as the kernel reports it can include
// the memory of the process that started it.
void CheckAnswers(const std::string& palvex, const std::string& baseline,
                  const std::string& images, const std::string& work) {
  // `s` on the large images: the size must agree with the baseline's colour count.
  for (const char* name : kLargeImages) {
    const std::string path = images + "/" + name;
    Indexed image;
    Check(Collect(path, image), std::string("decode ") + name);
    const long colors = BaselineColors(baseline, path, work);
    std::size_t used = 0;
    for (bool flag : image.used) used += flag;
    Check(colors >= 0 && static_cast<std::size_t>(colors) == used,
          std::string(name) + ": baseline colour count " + std::to_string(colors) +
              " differs from " + std::to_string(used));
    const int depth = Reduce(image);
    const std::string out = work + "/s.out", err = work + "/s.err";
    const RunResult run = Run({palvex, "s", path}, out, err);
    Check(run.status == 0, std::string("palvex s ") + name + " exit status");
    Check(ReadFile(out) == SizeReport(DataSize(image.pixels.size(), colors, depth)),
          std::string("palvex s ") + name + " size report");
    Check(ReadFile(err) == (colors > 256 ? "Error... Too many colors\n" : ""),
          std::string("palvex s ") + name + " standard error");
    std::printf("%s: %ux%u, %ld colours in use, IM0 size %" PRId64 "\n", name,
                unsigned(image.width), unsigned(image.height), colors,
                DataSize(image.pixels.size(), colors, depth));
  }

  // `i` on the 1000 x 1000 palette image: the whole report, byte for byte. The baseline
  // writes the same bytes while it is measured.
  {
    const std::string path = images + "/palette_1000.png";
    Indexed image;
    Check(Collect(path, image), "decode palette_1000.png");
    std::string expected = "Before color reduction\n====\n" + InfoReport(image, 8);
    const int depth = Reduce(image);
    expected += "After color reduction\n====\n" + InfoReport(image, depth) +
                SizeReport(DataSize(image.pixels.size(), image.palette.size(), depth));
    const std::string out = work + "/i.out";
    WriteFile(work + "/info_expected.txt", expected);
    Check(Run({palvex, "i", path}, out).status == 0, "palvex i exit status");
    Check(ReadFile(out) == expected, "palvex i report");
    std::printf("palette_1000.png: report of %zu bytes\n", expected.size());
  }

  // The icon: each conversion's output against the IM0 bytes worked out here. The text files
  // stay as the inputs of the measured h2p and d2p runs.
  const std::string icon = images + "/icon.png";
  Indexed image;
  Check(Collect(icon, image), "decode icon.png");
  const int depth = Reduce(image);
  const std::vector<unsigned char> im0 = Im0(image, depth);
  std::string hex, decimal, fields;
  char piece[16];
  for (unsigned char byte : im0) {
    std::snprintf(piece, sizeof piece, "%02X", byte);
    hex += piece;
    decimal += std::to_string(byte) + " ";
    std::snprintf(piece, sizeof piece, "\"%d\",\"%d\",", 48 + (byte >> 4), 48 + (byte & 15));
    fields += piece;
  }
  const std::string hex_path = work + "/icon.hex", dec_path = work + "/icon.dec";
  const std::string cmd_path = work + "/icon.cmd", out = work + "/icon.out";
  auto converted = [&](const std::string& from, const std::string& to) {
    return "Convert " + from + " -> " + to + "\n";
  };
  Check(Run({palvex, "p2h", "-o", hex_path, icon}, out).status == 0, "palvex p2h icon");
  Check(ReadFile(hex_path) == hex && ReadFile(out) == converted(icon, hex_path),
        "palvex p2h icon output");
  Check(Run({palvex, "p2d", "-o", dec_path, icon}, out).status == 0, "palvex p2d icon");
  Check(ReadFile(dec_path) == decimal && ReadFile(out) == converted(icon, dec_path),
        "palvex p2d icon output");
  Check(Run({palvex, "p2c", "-o", cmd_path, icon}, out).status == 0, "palvex p2c icon");
  const std::string command_file = ReadFile(cmd_path);
  const std::string dld = "\"DLD\",\"" + std::to_string(2 * im0.size()) + "\"," + fields;
  Check(command_file.rfind("\"CMDS\",", 0) == 0 && command_file.size() > dld.size() &&
            command_file.compare(command_file.size() - dld.size(), dld.size(), dld) == 0,
        "palvex p2c icon output");
  for (const auto& [command, text] : {std::pair{"h2p", hex_path}, std::pair{"d2p", dec_path}}) {
    const std::string png = work + "/icon_" + command + ".png";
    Check(Run({palvex, command, "-o", png, text}, out).status == 0,
          std::string("palvex ") + command);
    Indexed back;
    Check(Collect(png, back) && back.color_type == 3 && back.palette == image.palette &&
              back.pixels == image.pixels,
          std::string("palvex ") + command + " round trip");
  }
  std::printf("icon.png: IM0 size %zu\n", im0.size());
}

// What a command on an icon may cost beside a process that only starts and exits: little
// more than the start itself.
double StartUpTarget(const std::string& command) {
  if (command == "palvex p2h") return 1.8;
  if (command == "palvex --version") return 1.6;
  return 0;
}

std::vector<Case> Cases(const std::string& palvex, const std::string& baseline,
                        const std::string& empty, const std::string& images,
                        const std::string& work) {
  const int reps = EnvInt("BENCH_REPS", 7), small_reps = EnvInt("BENCH_SMALL_REPS", 201);
  std::vector<Case> cases;
  for (const char* name : kLargeImages) {
    const std::string path = images + "/" + name;
    cases.push_back(Case{std::string("s ") + name,
                         {{"palvex s", {palvex, "s", path}, {}},
                          {"baseline number", {baseline, "number", path}, {}},
                          {"baseline decode", {baseline, "decode", path}, {}}},
                         {{0, 1, 1.25, 1.3}, {0, 2, 0, 0}},
                         reps});
  }
  const std::string palette_1000 = images + "/palette_1000.png";
  cases.push_back(
      Case{"i palette_1000.png > /dev/null",
           {{"palvex i", {palvex, "i", palette_1000}, {}},
            {"baseline decode + write",
             {baseline, "write", palette_1000, work + "/info_expected.txt"}, {}}},
           {{0, 1, 2.0, 0}},
           reps});

  const std::string icon = images + "/icon.png", timed = work + "/timed";
  // The yardstick for file work: the program beside the empty one, copying the same input.
  const std::string copy_file = empty.substr(0, empty.rfind('/') + 1) + "bench_copy_file";
  struct Command {
    std::string name;
    Args args;
    std::string input;
  };
  const std::vector<Command> commands = {
      {"palvex p2h", {palvex, "p2h", "-o", timed + ".hex", icon}, icon},
      {"palvex p2d", {palvex, "p2d", "-o", timed + ".dec", icon}, icon},
      {"palvex p2c", {palvex, "p2c", "-o", timed + ".cmd", icon}, icon},
      {"palvex h2p", {palvex, "h2p", "-o", timed + "_h.png", work + "/icon.hex"},
       work + "/icon.hex"},
      {"palvex d2p", {palvex, "d2p", "-o", timed + "_d.png", work + "/icon.dec"},
       work + "/icon.dec"},
      {"palvex --version", {palvex, "--version"}, ""},
  };
  // Each conversion also against palvex's own start-up (--version) and against copying its
  // input to an output file: what it costs beyond starting and touching its files.
  for (const Command& command : commands) {
    Case c{command.name + " (icon)",
           {{command.name, command.args, {}}, {"empty process", {empty}, {}}},
           {{0, 1, StartUpTarget(command.name), 0}},
           small_reps};
    if (!command.input.empty()) {
      c.contestants.push_back({"palvex --version", {palvex, "--version"}, {}});
      c.contestants.push_back({"copy input to output", {copy_file, command.input, timed + ".copy"}, {}});
      c.comparisons.push_back({0, 2, 0, 0});
      c.comparisons.push_back({0, 3, 0, 0});
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc != 7 || (mode != "check" && mode != "measure")) {
    std::fprintf(stderr,
                 "usage: run_bench check|measure PALVEX BASELINE EMPTY IMAGE_DIR WORK_DIR\n");
    return 2;
  }
  const std::string palvex = argv[2], baseline = argv[3], empty = argv[4];
  const std::string images = argv[5], work = argv[6];
  if (mode == "check") {
    CheckAnswers(palvex, baseline, images, work);
    if (failures > 0) std::printf("\n%d check(s) failed\n", failures);
    return failures > 0 ? 1 : 0;
  }
  // BENCH_ONLY=TEXT measures only the cases whose name contains TEXT, e.g. "icon".
  const char* only = std::getenv("BENCH_ONLY");
  for (Case& c : Cases(palvex, baseline, empty, images, work)) {
    if (only != nullptr && c.name.find(only) == std::string::npos) continue;
    Measure(c);
    Report(c);
  }
  if (failures > 0) std::printf("\n%d run(s) failed\n", failures);
  return failures > 0 ? 1 : 0;
}
