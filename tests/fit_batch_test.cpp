// `palvex fit` on many inputs at once: folders, naming, threads, the summary, failures of
// single files, refusals before writing, and the report for programs. Runs the built program,
// on small icons drawn here.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "fit_cli/batch_summary.h"
#include "fit_answer/json_writer.h"
#include "platform/wide_text.h"
#include "test_support.h"

namespace palvex::test {
namespace {

// ---- Fixtures ------------------------------------------------------------------------

// An icon of `side` pixels that differs with `seed`: a disc on a gradient, with a
// transparent corner when `transparent`, so that each fit has choices to make.
PngFixture DrawIcon(std::uint32_t seed, std::uint32_t side, bool transparent) {
  PngFixture png;
  png.width = side;
  png.height = side;
  png.color_type = transparent ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  const int centre = static_cast<int>(side) / 2;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const int dx = static_cast<int>(x) - centre;
      const int dy = static_cast<int>(y) - centre;
      const bool disc = dx * dx + dy * dy <= centre * centre / 2;
      const std::uint32_t r = disc ? (seed * 67) % 256 : x * 255 / side;
      const std::uint32_t g = disc ? (seed * 151 + 40) % 256 : y * 255 / side;
      const std::uint32_t b = disc ? 40 : (seed * 29) % 256;
      png.samples.insert(png.samples.end(), {r, g, b});
      if (transparent) png.samples.push_back(x + y < side / 3 ? 0 : 255);
    }
  }
  return png;
}

// Files under `dir`, by their path below it ("sub/a.hex"), with their bytes.
std::map<std::string, std::string> FilesBelow(const std::string& dir) {
  std::map<std::string, std::string> files;
  if (!std::filesystem::exists(FsPath(dir))) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(FsPath(dir))) {
    if (!entry.is_regular_file()) continue;
    const std::string below =
        std::filesystem::relative(entry.path(), FsPath(dir)).generic_string();
    files[below] = ReadFile(entry.path().string());
  }
  return files;
}

std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> Fit(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "fit");
  return arguments;
}

// A set of icons in `work`:
//   icons/B.png icons/a.png icons/c.PNG icons/notes.txt icons/sub/d.png icons/sub/deep/e.png
void DrawIconSet(const TempDir& work) {
  std::filesystem::create_directories(FsPath(work.File("icons/sub/deep")));
  WritePngFixture(work.File("icons/B.png"), DrawIcon(1, 20, true));
  WritePngFixture(work.File("icons/a.png"), DrawIcon(2, 16, false));
  WritePngFixture(work.File("icons/c.PNG"), DrawIcon(3, 24, true));
  WriteFile(work.File("icons/notes.txt"), "not an icon");
  WritePngFixture(work.File("icons/sub/d.png"), DrawIcon(4, 18, false));
  WritePngFixture(work.File("icons/sub/deep/e.png"), DrawIcon(5, 12, true));
}

// ---- Naming --------------------------------------------------------------------------

// A folder gives its PNG files in byte order of their names; -r its subfolders too, mirrored
// under the output folder, which is created with its parents. Each output holds exactly what
// fitting its input alone writes.
TEST(FitBatch, FoldersAreNamedAndMirroredUnderTheOutputFolder) {
  TempDir work;
  const std::string dir = work.path().string();
  DrawIconSet(work);
  WritePngFixture(work.File("loose.png"), DrawIcon(6, 14, false));
  struct Case {
    std::vector<std::string> arguments;
    std::string folder;  // where the outputs land, below the work folder
    std::vector<std::string> written;
    std::vector<std::string> inputs;  // in the order of the summary
  };
  const std::vector<Case> cases = {
      {{"--format", "hex", "-o", "out", "icons"}, "out",
       {"B.hex", "a.hex", "c.hex"}, {"icons/B.png", "icons/a.png", "icons/c.PNG"}},
      {{"--format", "hex", "-r", "-o", "new/deep/out", "icons/"}, "new/deep/out",
       {"B.hex", "a.hex", "c.hex", "sub/d.hex", "sub/deep/e.hex"},
       {"icons/B.png", "icons/a.png", "icons/c.PNG", "icons/sub/d.png", "icons/sub/deep/e.png"}},
      // Files given by name and standard input, named after themselves, in the order given.
      {{"--format", "dec", "-o", "out", "loose.png", "-", "icons/sub"}, "out",
       {"d.dec", "loose.dec", "stdin.dec"}, {"loose.png", "standard input", "icons/sub/d.png"}},
      // Previews beside in a folder of their own; the PNG format keeps the .png extension.
      {{"--format", "png", "-o", "out", "--preview", "look", "icons/sub", "loose.png"}, "",
       {"look/d.preview.png", "look/loose.preview.png", "out/d.png", "out/loose.png"},
       {"icons/sub/d.png", "loose.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    std::filesystem::remove_all(FsPath(work.File("out")));
    std::filesystem::remove_all(FsPath(work.File("new")));
    std::filesystem::remove_all(FsPath(work.File("look")));
    const ProcessResult result = RunPalvex(Fit(c.arguments), dir, "", work.File("icons/a.png"));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    const std::map<std::string, std::string> files = FilesBelow(work.File(c.folder));
    std::vector<std::string> written = Names(files);
    std::erase_if(written, [](const std::string& name) {
      return name.starts_with("icons/") || name == "loose.png";
    });
    EXPECT_EQ(written, c.written);
    const std::vector<std::string> lines = Lines(result.err);
    ASSERT_EQ(lines.size(), c.inputs.size() + 1) << result.err;
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
      EXPECT_TRUE(lines[i].starts_with(c.inputs[i] + " -> ")) << lines[i];
    }
    EXPECT_TRUE(lines.back().starts_with("Fitted " + std::to_string(c.inputs.size()) + " of " +
                                         std::to_string(c.inputs.size()) + " files in "))
        << lines.back();
  }

  // Each output is what the file alone gives, and the line tells its figures.
  const ProcessResult batch = RunPalvex(Fit({"--format", "hex", "-r", "-o", "out", "icons"}), dir);
  ASSERT_EQ(batch.exit_status, 0) << batch.err;
  for (const std::string name : {"a", "sub/d", "sub/deep/e"}) {
    const std::string input = name == std::string("a") ? "icons/a.png" : "icons/" + name + ".png";
    const ProcessResult alone =
        RunPalvex(Fit({"--format", "hex", "-o", "alone.hex", input}), dir);
    ASSERT_EQ(alone.exit_status, 0) << alone.err;
    EXPECT_EQ(ReadFile(work.File("out/" + name + ".hex")), ReadFile(work.File("alone.hex")))
        << name;
  }
  EXPECT_NE(batch.err.find("icons/sub/d.png -> out/sub/d.hex: "), std::string::npos) << batch.err;
  EXPECT_NE(batch.err.find(" of 85 bytes, dE_OK "), std::string::npos) << batch.err;
  EXPECT_NE(batch.err.find(", SSIM "), std::string::npos) << batch.err;

  // Without -o a batch writes into the current folder; a folder alone is a batch too.
  const ProcessResult here = RunPalvex(Fit({"-q", "icons/sub"}), dir);
  EXPECT_EQ(here.exit_status, 0) << here.err;
  EXPECT_EQ(here.err, "");
  EXPECT_TRUE(FileExists(work.File("d.cmd")));
  EXPECT_FALSE(FileExists(work.File("a.txt")));
}

// ---- Threads -------------------------------------------------------------------------

// However many threads fit the files, the outputs, the summary's lines and the report for
// programs are the same bytes, in the same order.
TEST(FitBatch, AnyNumberOfJobsWritesTheSameBytes) {
  TempDir work;
  const std::string dir = work.path().string();
  std::filesystem::create_directories(FsPath(work.File("icons")));
  for (std::uint32_t i = 0; i < 12; ++i) {
    WritePngFixture(work.File("icons/icon" + std::to_string(10 + i) + ".png"),
                    DrawIcon(i, 12 + 2 * (i % 7), i % 2 == 0));
  }
  std::map<std::string, std::string> first;
  std::vector<std::string> first_lines;
  for (const std::string jobs : {"1", "2", "5"}) {
    SCOPED_TRACE("-j " + jobs);
    const std::string out = "out" + jobs;
    for (const std::string format : {"hex", "png"}) {
      const ProcessResult result = RunPalvex(
          Fit({"-j", jobs, "--format", format, "-o", out, "--json", out + "/report.json",
               "icons"}),
          dir);
      ASSERT_EQ(result.exit_status, 0) << result.err;
      std::vector<std::string> lines = Lines(result.err);
      lines.pop_back();  // the total line tells the time
      for (std::string& line : lines) line.replace(line.find(" -> " + out), 4 + out.size(), " -> OUT");
      if (jobs == "1") {
        first_lines.insert(first_lines.end(), lines.begin(), lines.end());
      } else {
        EXPECT_TRUE(std::search(first_lines.begin(), first_lines.end(), lines.begin(),
                                lines.end()) != first_lines.end());
      }
    }
    std::map<std::string, std::string> files = FilesBelow(work.File(out));
    ASSERT_EQ(files.size(), 25u);
    // The report names its own output folder.
    std::string& report = files["report.json"];
    for (std::size_t at; (at = report.find(out + "/")) != std::string::npos;) {
      report.replace(at, out.size(), "OUT");
    }
    if (jobs == "1") {
      first = files;
    } else {
      EXPECT_EQ(files, first);
    }
  }
}

// ---- Failures ------------------------------------------------------------------------

// A file that cannot be read or fitted has its error in the summary and in the report, in its
// place; the others are written; the status is 1. An output of the failed file that was there
// stays as it was, and -q leaves the failure lines alone.
TEST(FitBatch, AFailedFileDoesNotStopTheOthers) {
  TempDir work;
  const std::string dir = work.path().string();
  std::filesystem::create_directories(FsPath(work.File("icons")));
  std::filesystem::create_directories(FsPath(work.File("out")));
  WritePngFixture(work.File("icons/a.png"), DrawIcon(1, 16, true));
  WritePngFixture(work.File("icons/d.png"), DrawIcon(2, 16, false));
  WritePngFixture(work.File("icons/tiny.png"), DrawIcon(3, 2, false));
  const std::string whole = ReadFile(work.File("icons/a.png"));
  WriteFile(work.File("icons/b.png"), whole.substr(0, whole.size() / 2));
  WriteFile(work.File("icons/c.png"), "not a PNG at all");
  WriteFile(work.File("out/b.hex"), "kept");

  const std::vector<std::string> arguments = {"--format", "hex",  "--size", "4x4", "-o",
                                              "out",      "--json", "r.json", "icons"};
  const ProcessResult result = RunPalvex(Fit(arguments), dir);
  EXPECT_EQ(result.exit_status, 1);
  const std::vector<std::string> lines = Lines(result.err);
  ASSERT_EQ(lines.size(), 6u) << result.err;
  EXPECT_TRUE(lines[0].starts_with("icons/a.png -> out/a.hex: 4x4, ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("Error... icons/b.png: ")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with("; Failed to read icons/b.png")) << lines[1];
  EXPECT_EQ(lines[2], "Error... icons/c.png: File icons/c.png not PNG; Failed to read icons/c.png");
  EXPECT_TRUE(lines[3].starts_with("icons/d.png -> out/d.hex: 4x4, ")) << lines[3];
  EXPECT_EQ(lines[4], "Error... icons/tiny.png: --size 4x4 is larger than the input (2x2)");
  EXPECT_TRUE(lines[5].starts_with("Fitted 2 of 5 files in ")) << lines[5];
  EXPECT_TRUE(lines[5].ends_with(", 3 failed")) << lines[5];
  EXPECT_EQ(Names(FilesBelow(work.File("out"))),
            (std::vector<std::string>{"a.hex", "b.hex", "d.hex"}));
  EXPECT_EQ(ReadFile(work.File("out/b.hex")), "kept");

  const std::string json = ReadFile(work.File("r.json"));
  EXPECT_NE(json.find("\"error\": \"File icons/c.png not PNG\\nFailed to read icons/c.png\""),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"summary\": {\n    \"files\": 5,\n    \"written\": 2,\n    \"failed\": 3\n"),
            std::string::npos)
      << json;

  std::vector<std::string> quiet_arguments = arguments;
  quiet_arguments.insert(quiet_arguments.begin(), "-q");
  const ProcessResult quiet = RunPalvex(Fit(quiet_arguments), dir);
  EXPECT_EQ(quiet.exit_status, 1);
  EXPECT_EQ(Lines(quiet.err), (std::vector<std::string>{lines[1], lines[2], lines[4]}));
}

// `png` (a whole PNG file) with a text chunk whose checksum is wrong right after its header:
// libpng warns about it and reads on.
std::string WithDamagedTextChunk(const std::string& png) {
  const std::string chunk = std::string("\0\0\0\x03tEXtk\0v", 11) + "\xde\xad\xbe\xef";
  constexpr std::size_t kAfterHeader = 8 + 25;  // the signature and the IHDR chunk
  return png.substr(0, kAfterHeader) + chunk + png.substr(kAfterHeader);
}

// libpng's own lines go with the file they were met in, in the order they came and before
// palvex's own line, whatever the threads: a failed file's summary line and its "error" in
// the report hold them; a file that was written despite a warning shows none in a set, and one
// input prints its warning before its report, as the converter does.
TEST(FitBatch, LibpngLinesStayWithTheirFileInOrder) {
  TempDir work;
  const std::string dir = work.path().string();
  std::filesystem::create_directories(FsPath(work.File("icons")));
  WritePngFixture(work.File("whole.png"), DrawIcon(1, 16, false));
  const std::string warned = WithDamagedTextChunk(ReadFile(work.File("whole.png")));
  WriteFile(work.File("icons/a.png"), warned);
  WriteFile(work.File("icons/b.png"), warned.substr(0, warned.size() - 40));  // cut short
  WritePngFixture(work.File("icons/c.png"), DrawIcon(2, 16, true));
  WriteFile(work.File("icons/d.png"), warned);

  std::vector<std::string> first_lines;
  for (const char* jobs : {"1", "3"}) {
    const ProcessResult result =
        RunPalvex(Fit({"-j", jobs, "-o", "out", "--json", "-", "icons"}), dir);
    EXPECT_EQ(result.exit_status, 1);
    std::vector<std::string> lines = Lines(result.err);
    ASSERT_EQ(lines.size(), 5u) << jobs << ": " << result.err;
    EXPECT_TRUE(lines[0].starts_with("icons/a.png -> out/a.cmd: ")) << lines[0];
    const std::string warning = "libpng warning: tEXt: CRC error";
    EXPECT_TRUE(lines[1].starts_with("Error... icons/b.png: " + warning + "; libpng error: "))
        << lines[1];
    EXPECT_TRUE(lines[1].ends_with("; Failed to read icons/b.png")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("icons/c.png -> out/c.cmd: ")) << lines[2];
    EXPECT_TRUE(lines[3].starts_with("icons/d.png -> out/d.cmd: ")) << lines[3];
    const std::string libpng_error = lines[1].substr(lines[1].find("; libpng error: ") + 2);
    const std::string error = libpng_error.substr(0, libpng_error.find(';'));
    EXPECT_NE(result.out.find("\"error\": \"" + warning + "\\n" + error +
                              "\\nFailed to read icons/b.png\""),
              std::string::npos)
        << result.out;
    lines.pop_back();  // the total, with its seconds
    if (first_lines.empty()) {
      first_lines = lines;
    } else {
      EXPECT_EQ(lines, first_lines);
    }
  }

  const ProcessResult one = RunPalvex(Fit({"-o", "a.txt", "icons/a.png"}), dir);
  EXPECT_EQ(one.exit_status, 0) << one.err;
  EXPECT_TRUE(one.err.starts_with("libpng warning: tEXt: CRC error\nInput: icons/a.png, "))
      << one.err;
}

// ---- A shared palette ----------------------------------------------------------------

// --shared-palette gives every output of a batch the same palette bytes, whatever the threads,
// and the report names that palette; standard input, which can be read only once, is refused
// before anything is written.
TEST(FitBatch, ASharedPaletteGivesEveryOutputTheSamePaletteBytes) {
  TempDir work;
  const std::string dir = work.path().string();
  std::filesystem::create_directories(FsPath(work.File("icons")));
  for (std::uint32_t i = 0; i < 5; ++i) {
    WritePngFixture(work.File("icons/icon" + std::to_string(i) + ".png"),
                    DrawIcon(3 * i + 1, 16 + 2 * i, i % 2 == 1));
  }
  std::map<std::string, std::string> first;
  for (const std::string jobs : {"1", "2"}) {
    const std::string out = "out" + jobs;
    const ProcessResult result = RunPalvex(
        Fit({"--shared-palette", "-j", jobs, "--format", "hex", "-o", out, "--json",
             "r" + jobs + ".json", "icons"}),
        dir);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const std::map<std::string, std::string> files = FilesBelow(work.File(out));
    ASSERT_EQ(files.size(), 5u);
    std::string palette;  // as hexadecimal digits, from the colour count on
    for (const auto& [name, text] : files) {
      SCOPED_TRACE(name);
      ASSERT_GE(text.size(), 18u);
      const std::size_t colors = std::stoul(text.substr(16, 2), nullptr, 16);
      const std::string own = text.substr(16, 2 + 6 * colors);
      if (palette.empty()) palette = own;
      EXPECT_EQ(own, palette);
    }
    EXPECT_NE(ReadFile(work.File("r" + jobs + ".json")).find("\"shared_palette\": true"),
              std::string::npos);
    if (jobs == "1") {
      first = files;
    } else {
      EXPECT_EQ(files, first);
    }
  }

  const ProcessResult from_stdin = RunPalvex(
      Fit({"--shared-palette", "-o", "never", "icons", "-"}), dir, "", work.File("icons/icon0.png"));
  EXPECT_EQ(from_stdin.exit_status, 1);
  EXPECT_NE(from_stdin.err.find("standard input cannot be one of them"), std::string::npos)
      << from_stdin.err;
  EXPECT_FALSE(FileExists(work.File("never")));
}

// The shared palette is chosen from the pictures as they are fitted: inverted and turned.
TEST(FitBatch, ASharedPaletteIsChosenFromTheInvertedTurnedPictures) {
  TempDir work;
  const std::string dir = work.path().string();
  PngFixture red_white;  // 2x1: red, white
  red_white.width = 2;
  red_white.height = 1;
  red_white.samples = {255, 0, 0, 255, 255, 255};
  WritePngFixture(work.File("a.png"), red_white);
  PngFixture white_blue = red_white;  // 2x1: white, blue
  white_blue.samples = {255, 255, 255, 0, 0, 255};
  WritePngFixture(work.File("b.png"), white_blue);
  const ProcessResult result =
      RunPalvex(Fit({"--shared-palette", "--colors", "3", "--invert", "--rotate", "90", "--format",
                     "hex", "-o", "out", "a.png", "b.png"}),
                dir);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // Every output 1x2 with the one palette of black, cyan and yellow, none of the colours
  // given; turned clockwise, each input's first pixel is on top: cyan over black, black over
  // yellow.
  const std::map<std::string, std::string> files = FilesBelow(work.File("out"));
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files.at("a.hex"), "494D3013120102020300000000FFFFFFFF0040");
  EXPECT_EQ(files.at("b.hex"), "494D3013120102020300000000FFFFFFFF0020");
}

// Targets that would lose work are refused in one line before anything is written: no
// output folder, no output, status 1.
TEST(FitBatch, OutputsThatWouldCollideAreRefusedBeforeWriting) {
  TempDir work;
  const std::string dir = work.path().string();
  std::filesystem::create_directories(FsPath(work.File("x")));
  std::filesystem::create_directories(FsPath(work.File("y")));
  WritePngFixture(work.File("x/i.png"), DrawIcon(1, 8, false));
  WritePngFixture(work.File("y/i.png"), DrawIcon(2, 8, false));
  WritePngFixture(work.File("x/j.png"), DrawIcon(3, 8, false));
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"-o", "out", "x/i.png", "x/i.png"},
       "Error... x/i.png and x/i.png would both be written to out/i.cmd\n"},
      {{"-o", "out", "x", "y"}, "Error... x/i.png and y/i.png would both be written to out/i.cmd\n"},
      {{"--json", "out/j.png", "-o", "out", "--format", "png", "x/j.png", "y"},
       "Error... --json out/j.png is also where x/j.png is written\n"},
      {{"--json", "./x/j.cmd", "-o", "x", "x/j.png", "y"},
       "Error... --json ./x/j.cmd is also where x/j.png is written\n"},
      {{"--format", "png", "-o", "x", "x"}, "Error... x/i.png would replace the input x/i.png\n"},
      {{"--format", "png", "-o", "./x/", "x/j.png", "y"},
       "Error... ./x/j.png would replace the input x/j.png\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const std::map<std::string, std::string> before = FilesBelow(dir);
    const ProcessResult result = RunPalvex(Fit(c.arguments), dir);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(FilesBelow(dir), before);
    EXPECT_FALSE(std::filesystem::exists(FsPath(work.File("out"))));
  }

  // A folder without any PNG file is nothing to fit.
  std::filesystem::create_directories(FsPath(work.File("empty")));
  const ProcessResult empty = RunPalvex(Fit({"-o", "out", "empty"}), dir);
  EXPECT_EQ(empty.exit_status, 1);
  EXPECT_EQ(empty.err, "Error... No PNG file to fit in the folders given\n");
}

// ---- One file, however it is spelt ----------------------------------------------------

// A folder as a command line may spell it: `folder` is the plain spelling, relative to the
// work folder `dir`; `here` there is a link to the work folder itself.
struct Spelling {
  std::string name;
  std::string (*spell)(const std::string& dir, const std::string& folder);
  bool through_link = false;
};
const Spelling kSpellings[] = {
    {"plain", [](const std::string&, const std::string& f) { return f; }},
    {"dot", [](const std::string&, const std::string& f) { return "./" + f; }},
    {"doubled separator", [](const std::string&, const std::string& f) { return f + "/"; }},
    {"up and back", [](const std::string&, const std::string& f) { return f + "/../" + f; }},
    {"through a link", [](const std::string&, const std::string& f) { return "here/" + f; }, true},
    {"absolute", [](const std::string& dir, const std::string& f) { return dir + "/" + f; }},
};

// Puts the link `here` to the work folder; false where the system lets no link be made (Windows
// without the right to), and then the spelling through it is left out.
bool LinkHere(const TempDir& work) {
  std::error_code failed;
  std::filesystem::create_directory_symlink(".", FsPath(work.File("here")), failed);
  return !failed;
}

// A name in a spelt folder, as the command line gives it and as a set's paths join it.
std::string In(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + "//" + name : folder + "/" + name;
}
std::string Joined(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

const std::string kHint = "Use palvex fit --help for detailed information\n";

// Every check that keeps outputs apart and off the inputs uses one rule for "the same file",
// for one input and for sets, whatever the spelling: the folder as given, with "./", with
// repeated separators, with "..", through a link, absolute; `out` is a folder the run would
// create, `ex` one that exists. Each is refused in one line before any input is read: status
// 1, nothing written, no folder made.
TEST(FitSameFile, EverySpellingOfOneFileIsRefusedBeforeAnyInputIsRead) {
  TempDir work;
  const std::string dir = work.path().string();
  // Afresh for each case, so that no case meets what another left.
  bool linked = false;
  const auto lay_out = [&work, &dir, &linked] {
    for (const auto& entry : std::filesystem::directory_iterator(FsPath(dir))) {
      std::filesystem::remove_all(entry.path());
    }
    std::filesystem::create_directories(FsPath(work.File("ex")));
    linked = LinkHere(work);
    WritePngFixture(work.File("a.png"), DrawIcon(1, 8, false));
    WritePngFixture(work.File("b.png"), DrawIcon(2, 8, false));
    WritePngFixture(work.File("a.preview.png"), DrawIcon(3, 8, false));
    WritePngFixture(work.File("ex/a.png"), DrawIcon(4, 8, false));
    WritePngFixture(work.File("ex/a.preview.png"), DrawIcon(5, 8, false));
  };
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  for (const Spelling& spelling : kSpellings) {
    const std::string out = spelling.spell(dir, "out");
    const std::string ex = spelling.spell(dir, "ex");
    const bool plain = spelling.name == "plain";
    const std::vector<Case> cases = {
        // A set: the report over an output, in a folder to be made and in one that is there.
        {{"-q", "--format", "hex", "-o", "out", "--json", In(out, "a.hex"), "a.png", "b.png"},
         "Error... --json " + In(out, "a.hex") + " is also where a.png is written\n"},
        {{"-q", "--format", "hex", "-o", "ex", "--json", In(ex, "a.hex"), "a.png", "b.png"},
         "Error... --json " + In(ex, "a.hex") + " is also where a.png is written\n"},
        // A set: one input's preview where another input's output goes.
        {{"--format", "png", "-o", "out", "--preview", out, "a.png", "a.preview.png"},
         plain ? "Error... --output and --preview cannot both be out\n" + kHint
               : "Error... a.png and a.preview.png would both be written to out/a.preview.png\n"},
        {{"--format", "png", "-o", ex, "--preview", "ex", "a.png", "a.preview.png"},
         plain ? "Error... --output and --preview cannot both be ex\n" + kHint
               : "Error... a.png and a.preview.png would both be written to " +
                     Joined(ex, "a.preview.png") + "\n"},
        // A set: an output, the report or a preview over an input.
        {{"--format", "png", "-o", ex, "ex/a.png", "b.png"},
         "Error... " + Joined(ex, "a.png") + " would replace the input ex/a.png\n"},
        {{"-o", "out", "--json", In(ex, "a.png"), "ex/a.png", "b.png"},
         "Error... " + In(ex, "a.png") + " would replace the input ex/a.png\n"},
        {{"-o", "out", "--preview", ex, "ex/a.png", "ex/a.preview.png"},
         "Error... " + Joined(ex, "a.preview.png") + " would replace the input ex/a.preview.png\n"},
        // One input: an output that is not a PNG, the report or the preview over the input.
        {{"-o", In(ex, "a.png"), "ex/a.png"},
         "Error... --output " + In(ex, "a.png") + " would replace the input ex/a.png\n" + kHint},
        {{"-o", "x.hex", "--json", In(ex, "a.png"), "ex/a.png"},
         "Error... --json " + In(ex, "a.png") + " would replace the input ex/a.png\n" + kHint},
        {{"-o", "x.hex", "--preview", In(ex, "a.png"), "ex/a.png"},
         "Error... --preview " + In(ex, "a.png") + " would replace the input ex/a.png\n" + kHint},
        // One input: two of its outputs in one file yet to be made.
        {{"-o", "out/x.hex", "--json", In(out, "x.hex"), "a.png"},
         plain ? "Error... --output and --json cannot both be out/x.hex\n" + kHint
               : "Error... --output out/x.hex and --json " + In(out, "x.hex") +
                     " are one file\n" + kHint},
        // view: the enlarged PNG over what it shows.
        {{"view", "-o", In(ex, "a.png"), "ex/a.png"},
         "Error... --output " + In(ex, "a.png") + " would replace the input ex/a.png\n"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(spelling.name + ": " + testing::PrintToString(c.arguments));
      lay_out();
      if (spelling.through_link && !linked) continue;
      const std::map<std::string, std::string> before = FilesBelow(dir);
      const std::vector<std::string> arguments =
          c.arguments.front() == "view" ? c.arguments : Fit(c.arguments);
      const ProcessResult result = RunPalvex(arguments, dir);
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(FilesBelow(dir), before);
      EXPECT_FALSE(std::filesystem::exists(FsPath(work.File("out"))));
    }
  }
}

// The faults as they were met: one input wrote its report or its preview over itself, and a
// set wrote its report over an output, or two files into one, when the output folder was yet
// to be made.
TEST(FitSameFile, AnInputOrAnOutputIsNeverWrittenOver) {
  TempDir work;
  const std::string dir = work.path().string();
  // Afresh for each case, so that no case meets what another left.
  const auto lay_out = [&work] {
    std::filesystem::remove_all(FsPath(work.File("out")));
    WritePngFixture(work.File("icon.png"), DrawIcon(1, 8, false));
    WritePngFixture(work.File("a.png"), DrawIcon(2, 8, false));
    WritePngFixture(work.File("b.png"), DrawIcon(3, 8, false));
    WritePngFixture(work.File("a.preview.png"), DrawIcon(4, 8, false));
  };
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--json", "icon.png", "icon.png"},
       "Error... --json icon.png would replace the input icon.png\n" + kHint},
      {{"-o", "x.hex", "--preview", "./icon.png", "icon.png"},
       "Error... --preview ./icon.png would replace the input icon.png\n" + kHint},
      {{"-q", "--format", "hex", "-o", "out", "--json", "./out/a.hex", "a.png", "b.png"},
       "Error... --json ./out/a.hex is also where a.png is written\n"},
      {{"-q", "--format", "hex", "-o", "out", "--json", "out//a.hex", "a.png", "b.png"},
       "Error... --json out//a.hex is also where a.png is written\n"},
      {{"-q", "--format", "hex", "-o", "out", "--json", "out/../out/a.hex", "a.png", "b.png"},
       "Error... --json out/../out/a.hex is also where a.png is written\n"},
      {{"--format", "png", "-o", "out", "--preview", "./out", "a.png", "a.preview.png"},
       "Error... a.png and a.preview.png would both be written to out/a.preview.png\n"},
  };
  for (const auto& [arguments, err] : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    lay_out();
    const std::map<std::string, std::string> before = FilesBelow(dir);
    const ProcessResult result = RunPalvex(Fit(arguments), dir);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(FilesBelow(dir), before);
  }
}

// Refitting a PNG in place stays allowed for one input, however the output is spelt; only a
// set refuses it, where one input's output could land on another input.
TEST(FitSameFile, OneInputMayStillRefitAPngInPlace) {
  TempDir work;
  const std::string dir = work.path().string();
  std::filesystem::create_directories(FsPath(work.File("ex")));
  const bool linked = LinkHere(work);
  for (const Spelling& spelling : kSpellings) {
    SCOPED_TRACE(spelling.name);
    if (spelling.through_link && !linked) continue;
    WritePngFixture(work.File("ex/a.png"), DrawIcon(6, 24, true));
    const std::string before = ReadFile(work.File("ex/a.png"));
    const std::string output = In(spelling.spell(dir, "ex"), "a.png");
    const ProcessResult result =
        RunPalvex(Fit({"-q", "--format", "png", "-o", output, "ex/a.png"}), dir);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string after = ReadFile(work.File("ex/a.png"));
    EXPECT_NE(after, before);
    EXPECT_EQ(after.substr(0, 8), "\x89PNG\r\n\x1a\n");
  }
}

// A report for programs whose folder is not there, and is not made by the run, is refused
// before any file is fitted, for one input as for a set; a folder the run makes (the output
// folder, or one above it) holds it.
TEST(FitSameFile, AReportWithoutItsFolderIsRefusedBeforeFitting) {
  TempDir work;
  const std::string dir = work.path().string();
  WritePngFixture(work.File("a.png"), DrawIcon(1, 8, false));
  WritePngFixture(work.File("b.png"), DrawIcon(2, 8, false));
  const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
      {{"-o", "out", "--json", "nope/r.json", "a.png", "b.png"},
       "Error... Folder nope of --json nope/r.json does not exist\n"},
      {{"-o", "out", "--json", "out/sub/r.json", "a.png", "b.png"},
       "Error... Folder out/sub of --json out/sub/r.json does not exist\n"},
      {{"-o", "x.hex", "--json", "nope/r.json", "a.png"},
       "Error... Folder nope of --json nope/r.json does not exist\n"},
  };
  for (const auto& [arguments, err] : refused) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const std::map<std::string, std::string> before = FilesBelow(dir);
    const ProcessResult result = RunPalvex(Fit(arguments), dir);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(FilesBelow(dir), before);
    EXPECT_FALSE(std::filesystem::exists(FsPath(work.File("out"))));
  }
  for (const std::string json : {"out/r.json", "./out/../out/r.json", "deep/r.json"}) {
    SCOPED_TRACE(json);
    std::filesystem::remove_all(FsPath(work.File("out")));
    std::filesystem::remove_all(FsPath(work.File("deep")));
    const std::string folder = json == "deep/r.json" ? "deep/out" : "out";
    const ProcessResult result =
        RunPalvex(Fit({"-q", "-o", folder, "--json", json, "a.png", "b.png"}), dir);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_TRUE(FileExists(work.File(json)));
    EXPECT_TRUE(FileExists(work.File(folder + "/a.cmd")));
  }
}

// A shared palette with no input to choose it from names every file that could not be read,
// as the summary names a failed file, and still writes the report for programs: status 1,
// no output.
TEST(FitSameFile, ASharedPaletteWithNothingToReadNamesEveryFile) {
  TempDir work;
  const std::string dir = work.path().string();
  WriteFile(work.File("broken.png"), "not a PNG at all");
  const ProcessResult result = RunPalvex(
      Fit({"--shared-palette", "-o", "out", "--json", "r.json", "broken.png", "missing.png"}),
      dir);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "Error... broken.png: File broken.png not PNG; Failed to read broken.png\n"
            "Error... missing.png: File missing.png cannot be opened\n"
            "Error... No input could be read to choose the shared palette from\n");
  EXPECT_FALSE(std::filesystem::exists(FsPath(work.File("out"))));
  const std::string json = ReadFile(work.File("r.json"));
  EXPECT_NE(json.find("\"error\": \"File broken.png not PNG\\nFailed to read broken.png\""),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"error\": \"File missing.png cannot be opened\""), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"summary\": {\n    \"files\": 2,\n    \"written\": 0,\n    \"failed\": 2\n"),
            std::string::npos)
      << json;
}

// The progress line fits the terminal's width in characters, never cutting one apart, so that
// it is rewritten in place and not wrapped.
TEST(FitBatch, TheProgressLineFitsItsWidth) {
  struct Case {
    std::string name;
    std::size_t width;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"icons/a.png", 79, "[3/10] 0.4 s icons/a.png"},
      {"icons/a.png", 16, "[3/10] 0.4 s ico"},
      {"ic\xc3\xb4ne\xe2\x82\xac.png", 17, "[3/10] 0.4 s ic\xc3\xb4n"},
      {"ic\xc3\xb4ne\xe2\x82\xac.png", 19, "[3/10] 0.4 s ic\xc3\xb4ne\xe2\x82\xac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " in " + std::to_string(c.width));
    EXPECT_EQ(ProgressLine(3, 10, 0.44, platform::DecodeBytes(c.name), c.width), c.line);
  }
}

// Control characters in a name are written out in the progress line, "\x1b" and "\n" style,
// so that the name neither recolours the terminal nor breaks the line; a written-out character
// is kept whole or left out at the width. Every other byte, UTF-8 or not, is as it is.
TEST(FitBatch, TheProgressLineWritesOutControlCharacters) {
  struct Case {
    std::string name;
    std::size_t width;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"a\x1b[2Jb\n\t\x7f\xe9\xc2\x9b\r.png", 79,
       "[3/10] 0.4 s a\\x1b[2Jb\\n\\t\\x7f\xe9\\u009b\\r.png"},
      {"a\x1b[2J", 17, "[3/10] 0.4 s a"},
      {"a\x1b[2J", 18, "[3/10] 0.4 s a\\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name) + " in " + std::to_string(c.width));
    EXPECT_EQ(ProgressLine(3, 10, 0.44, platform::DecodeBytes(c.name), c.width), c.line);
  }
}

// The summary writes out the control characters of every name it prints, the input's, the
// output's and those inside a failed file's problems, which stay one line; a byte that is not
// UTF-8 is printed as it is. The report for programs keeps every byte as JSON does.
TEST(FitBatch, TheSummaryWritesOutControlCharacters) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names hold no control characters, nor bytes that are not UTF-8";
#else
  TempDir work;
  const std::string dir = work.path().string();
  std::filesystem::create_directories(FsPath(work.File("icons")));
  WritePngFixture(work.File("icons/\x1b[31mred.png"), DrawIcon(1, 8, false));
  WritePngFixture(work.File("icons/caf\xe9.png"), DrawIcon(2, 8, false));
  WritePngFixture(work.File("icons/line\nbreak.png"), DrawIcon(3, 8, false));
  WriteFile(work.File("icons/tab\there\x7f.png"), "not a PNG at all");

  const ProcessResult result = RunPalvex(
      Fit({"--format", "hex", "-o", "out", "--json", "r.json", "icons"}), dir);
  EXPECT_EQ(result.exit_status, 1);
  const std::vector<std::string> lines = Lines(result.err);
  ASSERT_EQ(lines.size(), 5u) << result.err;
  EXPECT_TRUE(lines[0].starts_with("icons/\\x1b[31mred.png -> out/\\x1b[31mred.hex: "))
      << lines[0];
  EXPECT_TRUE(lines[1].starts_with("icons/caf\xe9.png -> out/caf\xe9.hex: ")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("icons/line\\nbreak.png -> out/line\\nbreak.hex: "))
      << lines[2];
  EXPECT_EQ(lines[3],
            "Error... icons/tab\\there\\x7f.png: File icons/tab\\there\\x7f.png not PNG; "
            "Failed to read icons/tab\\there\\x7f.png");
  EXPECT_TRUE(lines[4].starts_with("Fitted 3 of 4 files in ")) << lines[4];
  EXPECT_EQ(Names(FilesBelow(work.File("out"))),
            (std::vector<std::string>{"\x1b[31mred.hex", "caf\xe9.hex", "line\nbreak.hex"}));

  const std::string json = ReadFile(work.File("r.json"));
  for (const char* kept : {"\"icons/\\u001b[31mred.png\"", "\"icons/caf\\udce9.png\"",
                           "\"icons/line\\nbreak.png\"", "\"icons/tab\\there\x7f.png\""}) {
    EXPECT_NE(json.find(kept), std::string::npos) << kept << " in " << json;
  }
#endif
}

// ---- The report for programs ------------------------------------------------------------

// One input keeps its report for people exactly as without --json, and the document tells
// the same facts; paths that are not UTF-8 keep their bytes as \udcXX escapes.
TEST(FitBatch, OneInputAlsoWritesTheReportForPrograms) {
  TempDir work;
  const std::string dir = work.path().string();
#ifdef _WIN32
  const std::string input = "in\xc3\xa9.png";  // Windows names files in UTF-16
  const std::string escaped = "in\xc3\xa9.png";
#else
  const std::string input = "in\xff.png";
  const std::string escaped = "in\\udcff.png";
#endif
  WritePngFixture(work.File(input), DrawIcon(7, 16, true));
  const ProcessResult plain =
      RunPalvex(Fit({"--format", "hex", "--background", "auto", "-o", "a.hex", input}), dir);
  ASSERT_EQ(plain.exit_status, 0) << plain.err;
  const ProcessResult with_json = RunPalvex(
      Fit({"--format", "hex", "--background", "auto", "-o", "a.hex", "--json", "-", input}),
      dir);
  ASSERT_EQ(with_json.exit_status, 0) << with_json.err;
  EXPECT_EQ(with_json.err, plain.err);
  const std::string& json = with_json.out;
  EXPECT_TRUE(json.starts_with("{\n  \"palvex\": \"1.0.0\",\n")) << json;
  EXPECT_NE(json.find("\"path\": \"" + escaped + "\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"output\": \"a.hex\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"background\": \"auto\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"reason\": \""), std::string::npos) << json;
  // The figures the report for people rounds, to four places.
  const std::size_t quality = plain.err.find("Quality: OKLab error ");
  ASSERT_NE(quality, std::string::npos);
  const std::string error = plain.err.substr(quality + 21, plain.err.find(' ', quality + 21) -
                                                               quality - 21);
  const std::size_t figure = json.find("\"oklab_error\": ");
  ASSERT_NE(figure, std::string::npos);
  EXPECT_NEAR(std::stod(json.substr(figure + 15)), std::stod(error), 0.005);
}

// Strings keep every byte: UTF-8 as it is, what JSON must escape escaped, and each byte that
// is not part of UTF-8 as the escape of its lone surrogate, never dropped or merged.
TEST(FitBatch, JsonStringsKeepEveryByte) {
  struct Case {
    std::string bytes;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"icons/a.png", "\"icons/a.png\""},
      {"quote\" back\\ tab\t nl\n", "\"quote\\\" back\\\\ tab\\t nl\\n\""},
      {std::string("nul\0\x1f", 5), "\"nul\\u0000\\u001f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"\xff\xfe", "\"\\udcff\\udcfe\""},
      {"cut \xc3", "\"cut \\udcc3\""},                          // a sequence cut short
      {"over \xc0\xaf", "\"over \\udcc0\\udcaf\""},            // an overlong slash
      {"half \xed\xa0\x80", "\"half \\udced\\udca0\\udc80\""},  // an encoded surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    JsonWriter json;
    json.Bytes(c.bytes);
    EXPECT_EQ(json.Finish(), c.written + "\n");
    // A path as the command line hands it over comes out the same.
    JsonWriter wide;
    wide.String(platform::DecodeBytes(c.bytes));
    EXPECT_EQ(wide.Finish(), c.written + "\n");
  }

  // Structure and numbers: fixed decimals, no negative zero, null for what is not finite.
  JsonWriter json;
  json.BeginObject();
  json.Key("a");
  json.BeginArray();
  json.Fixed(1.0 / 3, 4);
  json.Fixed(-0.00001, 4);
  json.Fixed(std::numeric_limits<double>::quiet_NaN(), 4);
  json.EndArray();
  json.Key("b");
  json.BeginObject();
  json.EndObject();
  json.EndObject();
  EXPECT_EQ(json.Finish(), "{\n  \"a\": [\n    0.3333,\n    0.0000,\n    null\n  ],\n  \"b\": {}\n}\n");
}

// Every document palvex writes, one input or many, written or failed, is valid against the
// schema kept in doc/ (with python3's jsonschema, where it is installed).
TEST(FitBatch, ReportsAreValidAgainstTheSchema) {
#ifdef _WIN32
  GTEST_SKIP() << "the schema is checked by python3, on Linux";
#else
  TempDir work;
  const std::string dir = work.path().string();
  std::filesystem::create_directories(FsPath(work.File("icons/sub")));
  WritePngFixture(work.File("icons/a.png"), DrawIcon(1, 16, true));
  WritePngFixture(work.File("icons/sub/b\xfe.png"), DrawIcon(2, 20, false));
  WriteFile(work.File("icons/broken.png"), "\x89PNG\r\n\x1a\n cut short");
  const std::vector<std::vector<std::string>> runs = {
      {"--json", "one.json", "-o", "a.txt", "icons/a.png"},
      {"--json", "missing.json", "missing.png"},
      {"--json", "batch.json", "-r", "--background", "auto", "--size", "8x8", "--colors", "4",
       "--dither", "diffusion", "--preview", "look", "-o", "out", "icons", "-"},
      {"--json", "shared.json", "--shared-palette", "-o", "shared", "icons/a.png", "icons/sub"},
      {"--json", "trimmed.json", "--trim", "--shared-palette", "-o", "trimmed", "icons/a.png",
       "icons/sub"},
      {"--json", "unread.json", "--shared-palette", "-o", "unread", "icons/broken.png",
       "missing.png"},
      {"--json", "given.json", "--palette", "#000000,#ffffff,#ff0000", "-o", "b.txt",
       "icons/a.png"},
      {"--json", "area.json", "--downscale", "area", "--size", "8x8", "-o", "c.txt",
       "icons/a.png"},
  };
  std::string documents;
  for (const std::vector<std::string>& run : runs) {
    RunPalvex(Fit(run), dir, "", work.File("icons/a.png"));
    documents += ' ';
    documents += work.File(run[1]);
    ASSERT_TRUE(FileExists(work.File(run[1]))) << run[1];
  }
  const std::string schema =
      std::string(PALVEX_TEST_DATA_DIR) + "/../../doc/fit-report.schema.json";
  const std::string checker = std::string(PALVEX_TEST_DATA_DIR) + "/../validate_json.py";
  const int status = std::system(("python3 " + checker + " " + schema + documents).c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
    GTEST_SKIP() << "python3 with jsonschema is not installed (scripts/install-deps installs it)";
  }
  EXPECT_EQ(status, 0);
#endif
}

}  // namespace
}  // namespace palvex::test
