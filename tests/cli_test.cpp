// The command line, run against the built binary: the entry point ends every path through
// exit(), so only a separate process shows what a user sees: both streams, the exit status
// and the files left behind.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_support.h"

namespace palvex::test {
namespace {

// --- Expected texts ---------------------------------------------------------------------

const std::string kUsage =
    "usage: palvex [--version] [--help] [-verbose] <command> [<args>] <path>\n"
    "\n"
    "These are common palvex commands used in various situations:\n"
    "\n"
    "create PNG file from text file\n"
    "  d2p Create a PNG file from a decimal formatted text file\n"
    "  h2p Create a PNG file from a hexadecimal formatted text file\n"
    "\n"
    "  arguments\n"
    "    [-o <path>] specifies output directory.\n"
    "\n"
    "create text file from PNG file\n"
    "  p2d Create a decimal formatted text file from a PNG file\n"
    "  p2h Create a hexadecimal formatted text file from a PNG file\n"
    "  p2c Create a Tavrik command file from a PNG file\n"
    "\n"
    "  arguments\n"
    "    [-o <path>] specifies output directory.\n"
    "\n"
    "show PNG file information\n"
    "  s   Show a data size for an Tavrik command arguments\n"
    "  i   Show a PNG image info\n"
    "\n"
    "Examples\n"
    " * Create a decimal formatted text file dec.txt form a PNG file a.png\n"
    "  palvex p2d -o dec.txt a.png\n"
    "\n"
    " * Create a hexadecimal formatted text file hex.txt form a PNG file a.png\n"
    "  palvex p2h -o hex.txt a.png\n"
    "\n"
    " * Create a Tavrik command file cmd.txt form a PNG file a.png\n"
    "  palvex p2c -o cmd.txt a.png\n"
    "\n"
    " * Create a PNG file a.png from a decimal formatted text file dec.txt\n"
    "  palvex d2p -o a.png dec.txt\n"
    "\n"
    " * Create a PNG file a.png from a hexadecimal formatted text file dec.txt\n"
    "  palvex h2p -o a.png hex.txt\n"
    "\n"
    "The input PNG file type must be full color RGB or 8 bit indexed color without\n"
    "alpha channel.";

const std::string kVersion =
    "palvex Version v1.0.0\n"
    "Copyright (c) 2026 The palvex developers\n";

const std::string kTooMany = "Error... Too many arguments\n";
const std::string kArgumentError = "Error... Argument error\n";
const std::string kHint = "Use --help option for detailed information\n";
const std::string kNoInput = "Error... Input file is not specified\n";

std::string SizeReport(int size) {
  return "\n\nTotal image data size: " + std::to_string(size) + "\n\n\n";
}

// The 2 x 2 black-and-white image: palette black, white; pixels 0, 1 / 1, 0. Its IM0 data is
// 16 bytes, and these are their three text forms.
const std::string kExampleDecimal = "73 77 48 16 15 2 2 1 2 0 0 0 255 255 255 96 ";
const std::string kExampleHexadecimal = "494D30100F02020102000000FFFFFF60";
const std::string kExampleCommandData =
    "\"52\",\"57\",\"52\",\"61\",\"51\",\"48\",\"49\",\"48\",\"48\",\"63\",\"48\",\"50\","
    "\"48\",\"50\",\"48\",\"49\",\"48\",\"50\",\"48\",\"48\",\"48\",\"48\",\"48\",\"48\","
    "\"63\",\"63\",\"63\",\"63\",\"63\",\"63\",\"54\",\"48\",";

const std::string kExampleDumpAsRead =
    "\n\ncolor_type=PNG_COLOR_TYPE_PALETTE\nwidth=2\nheight=2\ncolor_num=2\npixel_num=4\n"
    "bit_num=8\n\npalette\n----\n  0: 000000\n  1: ffffff\n\npixels\n----\n"
    "  0   1   \n  1   0   \n\n";
const std::string kExampleDumpReduced =
    "\n\ncolor_type=PNG_COLOR_TYPE_PALETTE\nwidth=2\nheight=2\ncolor_num=2\npixel_num=4\n"
    "bit_num=1\n\npalette\n----\n  0: 000000\n  1: ffffff\n\npixels\n----\n"
    "  0   1   \n  1   0   \n\n";
const std::string kExampleInfoRun = "Before color reduction\n====\n" + kExampleDumpAsRead +
                                    "After color reduction\n====\n" + kExampleDumpReduced +
                                    SizeReport(16);

// --- Fixtures ---------------------------------------------------------------------------

// A two-colour palette image at one bit per pixel whose IM0 data takes
// 9 + 6 + ceil(width * height / 8) bytes. Both colours are in use.
PngFixture TwoColorPng(std::uint32_t width, std::uint32_t height) {
  PngFixture png;
  png.width = width;
  png.height = height;
  png.color_type = PNG_COLOR_TYPE_PALETTE;
  png.bit_depth = 1;
  for (std::uint32_t i = 0; i < width * height; ++i) png.samples.push_back(i % 3 == 0 ? 1 : 0);
  png.palette = {0x102030, 0xF0E0D0};
  return png;
}

// A directory holding the example as in.png, dec.txt and hex.txt.
class ExampleDir {
 public:
  ExampleDir() {
    WritePngFixture(dir_.File("in.png"), ExamplePng());
    WriteFile(dir_.File("dec.txt"), kExampleDecimal);
    WriteFile(dir_.File("hex.txt"), kExampleHexadecimal);
  }
  std::string path() const { return dir_.path().string(); }
  std::string File(std::string_view name) const { return dir_.File(name); }

  // Every file in the directory that was not put there as a fixture.
  std::set<std::string> NewFiles() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      if (name != "in.png" && name != "dec.txt" && name != "hex.txt") names.insert(name);
    }
    return names;
  }

 private:
  TempDir dir_;
};

std::string Describe(const std::vector<std::string>& arguments, const std::string& program) {
  std::string text = program.empty() ? "palvex" : program;
  for (const std::string& argument : arguments) text += " [" + argument + "]";
  return text;
}

// --- Argument handling ------------------------------------------------------------------

struct ArgumentCase {
  std::string program;  // entry 0; the binary's path when empty
  std::vector<std::string> arguments;
  std::string out;
  std::string err;
  int status;
  std::set<std::string> new_files;
};

// Runs each case in an example folder of its own and checks everything it leaves behind.
void ExpectArgumentCases(const std::vector<ArgumentCase>& cases) {
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(Describe(c.arguments, c.program));
    const ExampleDir dir;
    const ProcessResult result = RunPalvex(c.arguments, dir.path(), c.program);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_EQ(dir.NewFiles(), c.new_files);
  }
}

TEST(CommandLine, ArgumentsSelectCommandPathsAndMessages) {
  const std::string convert_to_a_txt = "Convert in.png -> a.txt\n";
  const std::vector<ArgumentCase> cases = {
      // At most six entries, counted before anything else is looked at.
      {"", {"p2d", "-o", "x.txt", "in.png", "y", "z"}, kTooMany, "", 1, {}},
      {"", {"--help", "1", "2", "3", "4", "5"}, kTooMany, "", 1, {}},
      {"p2d", {"in.png", "1", "2", "3", "4", "5"}, kTooMany, "", 1, {}},
      // Six entries pass; "-verbose" adds nothing to "s", and "s" writes nothing.
      {"", {"-verbose", "s", "-o", "x.txt", "in.png"}, SizeReport(16), "", 0, {}},
      // No command word.
      {"", {}, kHint, kArgumentError, 1, {}},
      {"", {"-v", "-o", "x.txt", "in.png"}, kHint, kArgumentError, 1, {}},
      {"", {"P2D", "in.png"}, kHint, kArgumentError, 1, {}},
      {"", {"p2d.", "in.png"}, kHint, kArgumentError, 1, {}},
      // Help and version, wherever the scan reaches them; the earlier one wins.
      {"", {"--help"}, kUsage, "", 0, {}},
      {"", {"--help", "p2d", "in.png"}, kUsage, "", 0, {}},
      {"", {"s", "--help", "in.png"}, kUsage, "", 0, {}},
      {"", {"--version"}, kVersion, "", 0, {}},
      {"", {"i", "-v", "--version", "in.png"}, kVersion, "", 0, {}},
      {"", {"--version", "--help"}, kVersion, "", 0, {}},
      {"", {"-v", "--help", "--version"}, kUsage, "", 0, {}},
      // Behind a conversion command nothing is an option any more.
      {"", {"p2d", "--help"}, "", "Error... File --help cannot be opened\nFailed to read --help\n",
       1, {}},
      {"", {"p2h", "-o", "out.txt", "--version"}, "",
       "Error... File --version cannot be opened\nFailed to read --version\n", 1, {}},
      {"", {"p2d", "-v", "in.png"}, "", "Error... File -v cannot be opened\nFailed to read -v\n",
       1, {}},
      {"", {"p2d", "-o", "p2h", "in.png"}, "Convert in.png -> p2h\n", "", 0, {"p2h"}},
      // "s" and "i" let the scan go on; a later command word replaces them.
      {"", {"s", "i", "in.png"}, kExampleInfoRun, "", 0, {}},
      {"", {"i", "s", "in.png"}, SizeReport(16), "", 0, {}},
      {"", {"s", "p2d", "in.png"}, convert_to_a_txt, "", 0, {"a.txt"}},
      {"", {"s", "-o", "i", "in.png"}, kExampleInfoRun, "", 0, {}},
      // The input path must follow the command word, or "-o" and the output path.
      {"", {"p2c"}, "", kNoInput, 1, {}},
      {"", {"s", "in.png", "i"}, "", kNoInput, 1, {}},
      {"", {"p2d", "-o"}, "", kNoInput, 1, {}},
      {"", {"p2d", "-o", "out.txt"}, "", kNoInput, 1, {}},
      // "-o" is an option only directly after the command word.
      {"", {"-o", "out.txt", "p2c", "in.png"}, convert_to_a_txt, "", 0, {"a.txt"}},
      {"", {"p2d", "in.png", "-o", "out.txt"}, convert_to_a_txt, "", 0, {"a.txt"}},
      // Default output names, and "-o" given to a command that writes nothing.
      {"", {"d2p", "dec.txt"}, "Convert dec.txt -> a.png\n", "", 0, {"a.png"}},
      {"", {"h2p", "-o", "b.png", "hex.txt"}, "Convert hex.txt -> b.png\n", "", 0, {"b.png"}},
      {"", {"p2h", "in.png"}, convert_to_a_txt, "", 0, {"a.txt"}},
      {"", {"s", "-o", "x.txt", "in.png"}, SizeReport(16), "", 0, {}},
      {"", {"i", "-o", "x.txt", "in.png"}, kExampleInfoRun, "", 0, {}},
      // Entry 0 is scanned too, but only a bare command word selects a command.
      {"p2c", {"in.png"}, convert_to_a_txt, "", 0, {"a.txt"}},
      {"p2c", {"-o", "c.txt", "in.png"}, "Convert in.png -> c.txt\n", "", 0, {"c.txt"}},
      {"s", {"in.png"}, SizeReport(16), "", 0, {}},
      {"p2c", {}, "", kNoInput, 1, {}},
      {"/usr/bin/p2c", {"in.png"}, kHint, kArgumentError, 1, {}},
      {"p2c.exe", {"in.png"}, kHint, kArgumentError, 1, {}},
  };
  ExpectArgumentCases(cases);
}

// `fit` starts its own command line only as the first word after the program's name;
// anywhere else it is an ordinary word and these command lines run as they always have,
// the count of entries included.
TEST(CommandLine, FitElsewhereIsAnOrdinaryWord) {
  const std::string no_file_fit = "Error... File fit cannot be opened\nFailed to read fit\n";
  const std::vector<ArgumentCase> cases = {
      {"", {"s", "fit"}, "", no_file_fit, 1, {}},
      {"", {"p2d", "fit"}, "", no_file_fit, 1, {}},
      {"", {"s", "fit", "in.png"}, "", no_file_fit, 1, {}},
      {"", {"p2h", "-o", "fit", "in.png"}, "Convert in.png -> fit\n", "", 0, {"fit"}},
      {"", {"-v", "fit", "x"}, kHint, kArgumentError, 1, {}},
      {"", {"-verbose", "fit"}, kHint, kArgumentError, 1, {}},
      {"", {"FIT", "in.png"}, kHint, kArgumentError, 1, {}},
      {"", {"--help", "fit"}, kUsage, "", 0, {}},
      {"", {"--version", "fit", "in.png"}, kVersion, "", 0, {}},
      {"", {"s", "fit", "1", "2", "3", "4"}, kTooMany, "", 1, {}},
      {"", {"-v", "fit", "1", "2", "3", "4"}, kTooMany, "", 1, {}},
      // Entry 0 is the program's name, never the fit command.
      {"fit", {"s", "in.png"}, SizeReport(16), "", 0, {}},
      {"fit", {"in.png"}, kHint, kArgumentError, 1, {}},
  };
  ExpectArgumentCases(cases);
}

// True when `text` is a CMDS record with six two-digit date fields, followed by `rest`.
bool IsDatedCommandFile(std::string_view text, std::string_view rest) {
  constexpr std::string_view kRecord = R"("CMDS",)";
  if (!text.starts_with(kRecord)) return false;
  text.remove_prefix(kRecord.size());
  for (int field = 0; field < 6; ++field) {
    if (text.size() < 5 || text[0] != '"' || !std::isdigit(static_cast<unsigned char>(text[1])) ||
        !std::isdigit(static_cast<unsigned char>(text[2])) || text.substr(3, 2) != "\",") {
      return false;
    }
    text.remove_prefix(5);
  }
  return text == rest;
}

// --- Each command end to end -------------------------------------------------------------

TEST(CommandLine, PngToTextWritesEachFormat) {
  const ExampleDir dir;
  struct Case {
    std::string command;
    std::string text;  // for the command file, only the part after its date fields
  };
  const Case cases[] = {
      {"p2d", kExampleDecimal},
      {"p2h", kExampleHexadecimal},
      {"p2c", kExampleCommandData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    WriteFile(dir.File("out.txt"), "an older and much longer file that must be replaced");
    const ProcessResult result = RunPalvex({c.command, "-o", "out.txt", "in.png"}, dir.path());
    EXPECT_EQ(result.out, "Convert in.png -> out.txt\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
    const std::string text = ReadFile(dir.File("out.txt"));
    if (c.command == "p2c") {
      EXPECT_TRUE(IsDatedCommandFile(text, R"("DLD","32",)" + c.text)) << text;
    } else {
      EXPECT_EQ(text, c.text);
    }
  }
}

// The 16-byte example, read from a PNG's hexadecimal text, so that a PNG can be compared by
// what palvex reads back from it.
std::string HexadecimalOf(const ExampleDir& dir, const std::string& png) {
  const ProcessResult result = RunPalvex({"p2h", "-o", "check.txt", png}, dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  const std::string text = ReadFile(dir.File("check.txt"));
  std::filesystem::remove(dir.File("check.txt"));
  return text;
}

TEST(CommandLine, TextToPngWritesAnEightBitPalettePng) {
  const ExampleDir dir;
  WriteFile(dir.File("lower.txt"), "494d30100f02020102000000ffffff60");
  for (const auto& [command, input] : {std::pair{"d2p", "dec.txt"}, std::pair{"h2p", "hex.txt"},
                                       std::pair{"h2p", "lower.txt"}}) {
    SCOPED_TRACE(input);
    const ProcessResult result = RunPalvex({command, "-o", "out.png", input}, dir.path());
    EXPECT_EQ(result.out, std::string("Convert ") + input + " -> out.png\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
    const std::string png = ReadFile(dir.File("out.png"));
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[24], 8) << "bit depth";
    EXPECT_EQ(png[25], 3) << "colour type";
    EXPECT_EQ(HexadecimalOf(dir, "out.png"), kExampleHexadecimal);
  }
}

TEST(CommandLine, InfoDumpsBeforeAndAfterReduction) {
  const ExampleDir dir;
  PngFixture png;  // entry 1 is in the palette but no pixel uses it
  png.width = 3;
  png.height = 2;
  png.color_type = PNG_COLOR_TYPE_PALETTE;
  png.bit_depth = 2;
  png.samples = {0, 2, 0, 2, 0, 2};
  png.palette = {0xFF8000, 0x00FF00, 0x000001};
  WritePngFixture(dir.File("unused.png"), png);

  const ProcessResult info = RunPalvex({"i", "unused.png"}, dir.path());
  EXPECT_EQ(info.out,
            "Before color reduction\n====\n"
            "\n\ncolor_type=PNG_COLOR_TYPE_PALETTE\nwidth=3\nheight=2\ncolor_num=3\n"
            "pixel_num=6\nbit_num=8\n\npalette\n----\n  0: ff8000\n  1: 00ff00\n  2: 000001\n"
            "\npixels\n----\n  0   2   0   \n  2   0   2   \n\n"
            "After color reduction\n====\n"
            "\n\ncolor_type=PNG_COLOR_TYPE_PALETTE\nwidth=3\nheight=2\ncolor_num=2\n"
            "pixel_num=6\nbit_num=1\n\npalette\n----\n  0: ff8000\n  1: 000001\n"
            "\npixels\n----\n  0   1   0   \n  1   0   1   \n\n" +
                SizeReport(16));
  EXPECT_EQ(info.err, "");
  EXPECT_EQ(info.exit_status, 0);

  const ProcessResult size = RunPalvex({"-v", "s", "unused.png"}, dir.path());
  EXPECT_EQ(size.out, SizeReport(16));
  EXPECT_EQ(size.exit_status, 0);
}

TEST(CommandLine, VerboseConversionsDumpTheImage) {
  const ExampleDir dir;
  PngFixture rgb;  // rows red, green / green, red
  rgb.width = 2;
  rgb.height = 2;
  rgb.samples = {255, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 0};
  WritePngFixture(dir.File("rgb.png"), rgb);
  const std::string rgb_dump =
      "\n\ncolor_type=PNG_COLOR_TYPE_RGB\nwidth=2\nheight=2\ncolor_num=2\npixel_num=4\n"
      "bit_num=%\n\npalette\n----\n  0: ff0000\n  1: 00ff00\n\npixels\n----\n"
      "  0   1   \n  1   0   \n\n";
  const auto with_bits = [&](char bits) {
    std::string dump = rgb_dump;
    dump[dump.find('%')] = bits;
    return dump;
  };

  // As read, then as written: the writer has settled the depth on its way.
  const ProcessResult p2d = RunPalvex({"-verbose", "p2d", "rgb.png"}, dir.path());
  EXPECT_EQ(p2d.out, with_bits('8') + with_bits('1') + "Convert rgb.png -> a.txt\n");
  EXPECT_EQ(p2d.err, "");
  EXPECT_EQ(p2d.exit_status, 0);
  EXPECT_EQ(ReadFile(dir.File("a.txt")), "73 77 48 16 15 2 2 1 2 255 0 0 0 255 0 96 ");

  // Text has no PNG colour type; the image is dumped once, before the PNG is written.
  const ProcessResult d2p = RunPalvex({"-v", "d2p", "dec.txt"}, dir.path());
  EXPECT_EQ(d2p.out,
            "\n\ncolor_type=?\nwidth=2\nheight=2\ncolor_num=2\npixel_num=4\nbit_num=1\n"
            "\npalette\n----\n  0: 000000\n  1: ffffff\n\npixels\n----\n  0   1   \n  1   0   \n\n"
            "Convert dec.txt -> a.png\n");
  EXPECT_EQ(d2p.err, "");
  EXPECT_EQ(d2p.exit_status, 0);

  const ProcessResult h2p = RunPalvex({"-verbose", "h2p", "-o", "h.png", "hex.txt"}, dir.path());
  EXPECT_EQ(h2p.out, d2p.out.substr(0, d2p.out.find("Convert")) + "Convert hex.txt -> h.png\n");
}

TEST(CommandLine, ConvertedDataMayTakeAtMost85Bytes) {
  const ExampleDir dir;
  // 9 + 6 + 70 = 85 bytes and 9 + 6 + 71 = 86 bytes.
  WritePngFixture(dir.File("85.png"), TwoColorPng(20, 28));
  WritePngFixture(dir.File("86.png"), TwoColorPng(33, 17));
  // Text that stops after the palette loads with every pixel 0.
  WriteFile(dir.File("85.txt"), "73 77 48 85 15 20 28 1 2 0 0 0 255 255 255");
  WriteFile(dir.File("86.txt"), "73 77 48 86 15 33 17 1 2 0 0 0 255 255 255");
  const std::string too_large = "Error... Image data is tool large";
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
    std::string err;
    int status;
    std::string output;  // the file that must exist afterwards
  };
  const Case cases[] = {
      {{"p2d", "-o", "85.out", "85.png"}, "Convert 85.png -> 85.out\n", "", 0, "85.out"},
      {{"p2d", "-o", "86.out", "86.png"}, SizeReport(86), too_large, 1, "86.out"},
      {{"p2h", "86.png"}, SizeReport(86), too_large, 1, "a.txt"},
      {{"p2c", "86.png"}, SizeReport(86), too_large, 1, "a.txt"},
      {{"d2p", "-o", "85.out.png", "85.txt"}, "Convert 85.txt -> 85.out.png\n", "", 0,
       "85.out.png"},
      {{"d2p", "-o", "86.out.png", "86.txt"}, SizeReport(86), too_large, 1, "86.out.png"},
      // The reports print the size but do not limit it.
      {{"s", "86.png"}, SizeReport(86), "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.arguments, ""));
    std::filesystem::remove(dir.File("a.txt"));
    const ProcessResult result = RunPalvex(c.arguments, dir.path());
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_status, c.status);
    if (!c.output.empty()) {
      EXPECT_TRUE(FileExists(dir.File(c.output)));
    }
  }
  // The file written before the check is complete.
  EXPECT_TRUE(ReadFile(dir.File("86.out")).starts_with("73 77 48 86 15 33 17 1 2 "));
  const std::string png = ReadFile(dir.File("86.out.png"));
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x21\0\0\0\x11", 8)) << "IHDR 33 x 17";
}

// --- Faults that must stay mended ----------------------------------------------------------

TEST(CommandLine, SidesAbove255AreRefusedBeforeTheOutputIsOpened) {
  const ExampleDir dir;
  WritePngFixture(dir.File("wide.png"), TwoColorPng(256, 1));
  WritePngFixture(dir.File("tall.png"), TwoColorPng(1, 256));
  WritePngFixture(dir.File("widest.png"), TwoColorPng(255, 1));
  WritePngFixture(dir.File("tallest.png"), TwoColorPng(1, 255));
  for (const std::string command : {"p2d", "p2h", "p2c"}) {
    SCOPED_TRACE(command);
    const ProcessResult wide = RunPalvex({command, "-o", "new.txt", "wide.png"}, dir.path());
    EXPECT_EQ(wide.out, "");
    EXPECT_EQ(wide.err,
              "Error... Image size 256x1 is larger than IM0 allows (255x255)\n"
              "Error... Failed to write new.txt\n");
    EXPECT_EQ(wide.exit_status, 1);
    EXPECT_FALSE(FileExists(dir.File("new.txt")));

    WriteFile(dir.File("old.txt"), "kept");
    const ProcessResult tall = RunPalvex({command, "-o", "old.txt", "tall.png"}, dir.path());
    EXPECT_EQ(tall.err,
              "Error... Image size 1x256 is larger than IM0 allows (255x255)\n"
              "Error... Failed to write old.txt\n");
    EXPECT_EQ(tall.exit_status, 1);
    EXPECT_EQ(ReadFile(dir.File("old.txt")), "kept");

    for (const std::string input : {"widest.png", "tallest.png"}) {
      const ProcessResult fits = RunPalvex({command, "-o", "fits.txt", input}, dir.path());
      EXPECT_EQ(fits.out, "Convert " + input + " -> fits.txt\n");
      EXPECT_EQ(fits.exit_status, 0);
    }
  }
  EXPECT_EQ(HexadecimalOf(dir, "widest.png").substr(0, 18), "494D302F0FFF010102");
}

TEST(CommandLine, WriteFailuresEndTheRun) {
  const ExampleDir dir;
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
#ifndef _WIN32  // Windows has no device that is always full
      {{"p2d", "-o", "/dev/full", "in.png"}, "Error... Failed to write /dev/full\n"},
      {{"p2h", "-o", "/dev/full", "in.png"}, "Error... Failed to write /dev/full\n"},
      {{"p2c", "-o", "/dev/full", "in.png"}, "Error... Failed to write /dev/full\n"},
      {{"d2p", "-o", "/dev/full", "dec.txt"}, "Error... Decode dec.txt -> /dev/full failed\n"},
      {{"h2p", "-o", "/dev/full", "hex.txt"}, "Error... Decode hex.txt -> /dev/full failed\n"},
#endif
      {{"p2d", "-o", "no/such/dir.txt", "in.png"},
       "Error... File no/such/dir.txt cannot be opened\nError... Failed to write no/such/dir.txt\n"},
      {{"d2p", "-o", "no/such/dir.png", "dec.txt"},
       "Error... File no/such/dir.png is cannot be opened\n"
       "Error... Decode dec.txt -> no/such/dir.png failed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.arguments, ""));
    const ProcessResult result = RunPalvex(c.arguments, dir.path());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_status, 1);
  }
}

TEST(CommandLine, ReadFailuresNameTheInputAfterTheReadersOwnLine) {
  const ExampleDir dir;
  PngFixture beyond = TwoColorPng(2, 2);  // two PLTE entries, pixels up to index 3
  beyond.bit_depth = 2;
  beyond.samples = {0, 1, 3, 0};
  WritePngFixture(dir.File("beyond.png"), beyond);
  PngFixture grey;
  grey.width = 1;
  grey.height = 1;
  grey.color_type = PNG_COLOR_TYPE_GRAY;
  grey.samples = {7};
  WritePngFixture(dir.File("grey.png"), grey);

  struct Case {
    std::vector<std::string> arguments;
    std::string err;
    std::set<std::string> new_files;
  };
  const Case cases[] = {
      {{"p2d", "-o", "out.txt", "beyond.png"},
       "libpng warning: IDAT: Read palette index exceeding num_palette\n"
       "Error... Pixel index 3 is beyond the 2 colors of the palette\nFailed to read beyond.png\n",
       {}},
      {{"i", "beyond.png"},
       "libpng warning: IDAT: Read palette index exceeding num_palette\n"
       "Error... Pixel index 3 is beyond the 2 colors of the palette\nFailed to read beyond.png\n",
       {}},
      {{"s", "grey.png"}, "Error... This PNG format is not supported\nFailed to read grey.png\n",
       {}},
      {{"p2c", "dec.txt"}, "Error... File dec.txt not PNG\nFailed to read dec.txt\n", {}},
      {{"h2p", "dec.txt"}, "Error... Signature is not IM0\nFailed to read dec.txt\n", {}},
      {{"d2p", "missing.txt"},
       "Error... File missing.txt is cannot be opened\nFailed to read missing.txt\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.arguments, ""));
    const ProcessResult result = RunPalvex(c.arguments, dir.path());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_status, 1);
    std::set<std::string> new_files = dir.NewFiles();
    new_files.erase("beyond.png");
    new_files.erase("grey.png");
    EXPECT_EQ(new_files, c.new_files);
  }
}

TEST(CommandLine, LibpngLineComesBeforeTheReadFailure) {
  const ExampleDir dir;
  const std::string png = ReadFile(dir.File("in.png"));
  WriteFile(dir.File("cut.png"), png.substr(0, 40));  // the signature, IHDR and a little more
  for (const std::string command : {"s", "p2d"}) {
    SCOPED_TRACE(command);
    const ProcessResult result = RunPalvex({command, "cut.png"}, dir.path());
    EXPECT_EQ(result.out, "");
    // libpng's own line first, whatever its wording, then ours.
    const std::string ours = "Failed to read cut.png\n";
    EXPECT_TRUE(result.err.starts_with("libpng error: ") && result.err.ends_with(ours) &&
                result.err.find('\n') == result.err.size() - ours.size() - 1)
        << result.err;
    EXPECT_EQ(result.exit_status, 1);
  }
  EXPECT_FALSE(FileExists(dir.File("a.txt")));
}

TEST(CommandLine, PathsAreOpenedAndPrintedByteForByte) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names files in UTF-16: bytes that are not UTF-8 name no file there "
                  "(NonAsciiPathsAreOpenedConvertedAndNamed covers the characters)";
#endif
  const ExampleDir dir;
  const std::string utf8_png = "Bild-\xc3\xa4\xe2\x82\xac.png";  // a-umlaut, euro sign
  const std::string utf8_txt = "Ausgabe-\xf0\x9f\x98\x80.txt";     // a four-byte character
  const std::string raw_png = "raw-\xff\xfe.png";                  // never UTF-8
  const std::string raw_txt = "raw-\xc3.txt";                      // a sequence cut short
  std::filesystem::copy_file(dir.File("in.png"), dir.File(utf8_png));
  std::filesystem::copy_file(dir.File("in.png"), dir.File(raw_png));

  struct Case {
    std::vector<std::string> arguments;
    std::string out;
    std::string err;
    std::string created;
  };
  const Case cases[] = {
      {{"p2d", "-o", utf8_txt, utf8_png}, "Convert " + utf8_png + " -> " + utf8_txt + "\n", "",
       utf8_txt},
      {{"p2h", "-o", raw_txt, raw_png}, "Convert " + raw_png + " -> " + raw_txt + "\n", "",
       raw_txt},
      {{"h2p", "-o", raw_png + ".png", raw_txt},
       "Convert " + raw_txt + " -> " + raw_png + ".png\n", "", raw_png + ".png"},
      {{"s", "\xff" + utf8_png}, "",
       "Error... File \xff" + utf8_png + " cannot be opened\nFailed to read \xff" + utf8_png +
           "\n",
       ""},
      {{"p2c", "-o", "no\xfe/" + utf8_txt, raw_png}, "",
       "Error... File no\xfe/" + utf8_txt + " cannot be opened\nError... Failed to write no\xfe/" +
           utf8_txt + "\n",
       ""},
      {{"h2p", "-o", "no\xfe/x.png", raw_txt}, "",
       "Error... File no\xfe/x.png is cannot be opened\nError... Decode " + raw_txt +
           " -> no\xfe/x.png failed\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.arguments, ""));
    const ProcessResult result = RunPalvex(c.arguments, dir.path());
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_status, c.err.empty() ? 0 : 1);
    if (!c.created.empty()) {
      EXPECT_TRUE(FileExists(dir.File(c.created)));
    }
  }
  EXPECT_EQ(ReadFile(dir.File(raw_txt)), kExampleHexadecimal);
}

// Characters from outside any one code page, as Windows users name files: each path is
// opened or created under its own name and printed as UTF-8 in the closing line.
TEST(CommandLine, NonAsciiPathsAreOpenedConvertedAndNamed) {
  const ExampleDir dir;
  // 图标.png, émoji-😀.txt, Иконка.hex and 图标-à-😀.png
  const std::string png = "\xe5\x9b\xbe\xe6\xa0\x87.png";
  const std::string decimal = "\xc3\xa9moji-\xf0\x9f\x98\x80.txt";
  const std::string hexadecimal = "\xd0\x98\xd0\xba\xd0\xbe\xd0\xbd\xd0\xba\xd0\xb0.hex";
  const std::string back = "\xe5\x9b\xbe\xe6\xa0\x87-\xc3\xa0-\xf0\x9f\x98\x80.png";
  std::filesystem::copy_file(FsPath(dir.File("in.png")), FsPath(dir.File(png)));
  struct Case {
    std::vector<std::string> arguments;
    std::string created;
    std::string text;  // what the created file holds, for the texts
  };
  const Case cases[] = {
      {{"p2d", "-o", decimal, png}, decimal, kExampleDecimal},
      {{"p2h", "-o", hexadecimal, png}, hexadecimal, kExampleHexadecimal},
      {{"d2p", "-o", back, decimal}, back, ""},
      {{"h2p", "-o", back, hexadecimal}, back, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.arguments, ""));
    const ProcessResult result = RunPalvex(c.arguments, dir.path());
    EXPECT_EQ(result.out, "Convert " + c.arguments[3] + " -> " + c.created + "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
    ASSERT_TRUE(FileExists(dir.File(c.created)));
    if (!c.text.empty()) {
      EXPECT_EQ(ReadFile(dir.File(c.created)), c.text);
    }
  }
  EXPECT_EQ(HexadecimalOf(dir, back), kExampleHexadecimal);

  // A missing one is named in the messages as given.
  const ProcessResult missing = RunPalvex({"s", "\xf0\x9f\x98\x80" + png}, dir.path());
  EXPECT_EQ(missing.err, "Error... File \xf0\x9f\x98\x80" + png + " cannot be opened\n"
                         "Failed to read \xf0\x9f\x98\x80" + png + "\n");
  EXPECT_EQ(missing.exit_status, 1);
  std::set<std::string> expected_files = {png, decimal, hexadecimal, back};
  std::set<std::string> new_files;
  for (const auto& entry : std::filesystem::directory_iterator(FsPath(dir.path()))) {
    const std::string name = entry.path().filename().string();  // UTF-8, also on Windows
    if (name != "in.png" && name != "dec.txt" && name != "hex.txt") new_files.insert(name);
  }
  EXPECT_EQ(new_files, expected_files);
}

}  // namespace
}  // namespace palvex::test
