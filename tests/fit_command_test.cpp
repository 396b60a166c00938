// `palvex fit` as a user runs it (a separate process, so that both streams, the exit status and
// the files left behind show). Its PNG reader is tested in png_test.cpp, the working image in
// working_image_test.cpp.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "convert_cli/image_converter.h"
#include "fit_cli/fit_one_file.h"
#include "fit_request/fit_arguments.h"
#include "fit_request/fit_png_source.h"
#include "platform/error_capture.h"
#include "platform/wide_text.h"
#include "png_reading.h"
#include "test_support.h"

namespace palvex::test {
namespace {

// ---- Helpers -------------------------------------------------------------------------

// An image as the colours of its pixels, 0xRRGGBB, as ReadPng reads it (a palette PNG).
struct Colors {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::int32_t> pixels;
  friend bool operator==(const Colors&, const Colors&) = default;
};

Colors ReadColors(const std::string& path) {
  ImageConverter converter;
  ConsoleCapture console;
  Colors colors;
  if (!converter.ReadPng(Wide(path).c_str())) {
    ADD_FAILURE() << path << " does not read: " << console.Err();
    return colors;
  }
  const IndexedImage& image = converter.image();
  colors.width = image.width;
  colors.height = image.height;
  for (const std::int32_t index : image.pixels) colors.pixels.push_back(image.palette.at(index));
  return colors;
}

// The IM0 bytes of hexadecimal text.
std::vector<std::uint8_t> HexBytes(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// A command file without its six date fields, which depend on the second it was written.
std::string WithoutDate(const std::string& command_file) {
  std::size_t at = 0;
  for (int comma = 0; comma < 7 && at != std::string::npos; ++comma) {
    at = command_file.find(',', at);
    if (at != std::string::npos) ++at;
  }
  EXPECT_NE(at, std::string::npos) << command_file;
  return at == std::string::npos ? command_file : command_file.substr(at);
}

// The PNG with the width and height in its header replaced (and the header's CRC made good).
std::string WithSize(std::string png, std::uint32_t width, std::uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  return png;
}

constexpr char kHint[] = "Use palvex fit --help for detailed information\n";

// Every file in a folder with its contents: what a run left behind, temporaries included.
std::map<std::string, std::string> FilesIn(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    files[name] = entry.is_regular_file() ? ReadFile(dir.File(name)) : "(not a file)";
  }
  return files;
}

// A 2x2 RGBA image: opaque red, fully transparent, red at alpha 51 (= 255 / 5), opaque blue.
// On white the third pixel is exactly (255, 204, 204); on black (51, 0, 0).
PngFixture SmallRgba() {
  PngFixture png;
  png.width = 2;
  png.height = 2;
  png.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
  png.samples = {255, 0, 0, 255, 9, 9, 9, 0, 255, 0, 0, 51, 0, 0, 255, 255};
  return png;
}

// ---- The command -------------------------------------------------------------------

// Every colour type and depth, plain and interlaced, with and without transparency: the
// result fits the budget, and the hexadecimal and decimal texts read back through h2p and
// d2p to the pixels of --format png, which p2h turns into the very same IM0 bytes.
TEST(FitCommand, EveryKindOfPngFitsAndReadsBackAsTheFittedPng) {
  const char* names[] = {"basn0g01.png", "basn0g02.png", "basn0g04.png", "basn0g08.png",
                         "basn0g16.png", "basn2c08.png", "basn2c16.png", "basn3p01.png",
                         "basn3p02.png", "basn3p04.png", "basn3p08.png", "basn4a08.png",
                         "basn4a16.png", "basn6a08.png", "basn6a16.png", "basi0g04.png",
                         "basi3p08.png", "basi4a16.png", "basi6a08.png", "tbbn0g04.png",
                         "tbrn2c08.png", "tbbn3p08.png", "s01n3p01.png", "s09i3p02.png"};
  TempDir work;
  const std::string dir = work.path().string();
  for (const char* name : names) {
    const std::string input = DataFile(std::string("pngsuite/") + name);
    const ProcessResult hex =
        RunPalvex({"fit", "-q", "--format", "hex", "-o", "fit.hex", input}, dir);
    ASSERT_EQ(hex.exit_status, 0) << name << ": " << hex.err;
    EXPECT_EQ(hex.out, "") << name;
    EXPECT_EQ(hex.err, "") << name;
    const ProcessResult dec =
        RunPalvex({"fit", "-q", "--format", "dec", "-o", "fit.dec", input}, dir);
    ASSERT_EQ(dec.exit_status, 0) << name << ": " << dec.err;
    const ProcessResult png =
        RunPalvex({"fit", "-q", "--format", "png", "-o", "fit.png", input}, dir);
    ASSERT_EQ(png.exit_status, 0) << name << ": " << png.err;

    const std::string hex_text = ReadFile(work.File("fit.hex"));
    const std::vector<std::uint8_t> im0 = HexBytes(hex_text);
    ASSERT_GE(im0.size(), 13u) << name;
    EXPECT_LE(im0.size(), 85u) << name;
    EXPECT_EQ(im0[3], im0.size()) << name;

    ASSERT_EQ(RunPalvex({"h2p", "-o", "hex.png", "fit.hex"}, dir).exit_status, 0) << name;
    ASSERT_EQ(RunPalvex({"d2p", "-o", "dec.png", "fit.dec"}, dir).exit_status, 0) << name;
    const Colors fitted = ReadColors(work.File("fit.png"));
    EXPECT_EQ(ReadColors(work.File("hex.png")), fitted) << name;
    EXPECT_EQ(ReadColors(work.File("dec.png")), fitted) << name;
    ASSERT_EQ(RunPalvex({"p2h", "-o", "again.hex", "fit.png"}, dir).exit_status, 0) << name;
    EXPECT_EQ(ReadFile(work.File("again.hex")), hex_text) << name;
  }
}

// An image that fits as it is comes out exactly as p2c, p2h and p2d write it: an RGB icon
// (colours numbered as they first appear) and a palette icon whose PLTE order is not the
// order of first appearance and holds an entry no pixel uses.
TEST(FitCommand, AnImageThatFitsAsItIsIsWrittenWithoutLoss) {
  TempDir work;
  const std::string dir = work.path().string();
  PngFixture rgb;
  rgb.width = 4;
  rgb.height = 3;
  for (int i = 0; i < 12; ++i) {
    const std::uint32_t colors[3][3] = {{200, 10, 10}, {10, 200, 10}, {250, 250, 250}};
    const auto& c = colors[(i * 7 + i / 4) % 3];
    rgb.samples.insert(rgb.samples.end(), {c[0], c[1], c[2]});
  }
  WritePngFixture(work.File("rgb.png"), rgb);
  PngFixture palette;
  palette.width = 5;
  palette.height = 2;
  palette.color_type = PNG_COLOR_TYPE_PALETTE;
  palette.bit_depth = 4;
  palette.samples = {3, 3, 1, 0, 3, 1, 1, 0, 0, 3};
  palette.palette = {0x112233, 0xFFEEDD, 0x808080, 0x00FF00};
  WritePngFixture(work.File("palette.png"), palette);

  for (const char* input : {"rgb.png", "palette.png"}) {
    for (const auto& [format, command] : {std::pair{"cmd", "p2c"}, std::pair{"hex", "p2h"},
                                          std::pair{"dec", "p2d"}}) {
      const ProcessResult fit = RunPalvex({"fit", "--format", format, "-o", "fit.txt", input}, dir);
      ASSERT_EQ(fit.exit_status, 0) << input << " " << format << ": " << fit.err;
      EXPECT_NE(fit.err.find("without loss"), std::string::npos) << fit.err;
      ASSERT_EQ(RunPalvex({command, "-o", "ref.txt", input}, dir).exit_status, 0) << command;
      const std::string fitted = ReadFile(work.File("fit.txt"));
      const std::string reference = ReadFile(work.File("ref.txt"));
      if (std::string(format) == "cmd") {
        EXPECT_EQ(WithoutDate(fitted), WithoutDate(reference)) << input;
      } else {
        EXPECT_EQ(fitted, reference) << input << " " << format;
      }
    }
    ASSERT_EQ(RunPalvex({"fit", "--format", "png", "-o", "fit.png", input}, dir).exit_status, 0);
    ASSERT_EQ(RunPalvex({"p2h", "-o", "from_fit.hex", "fit.png"}, dir).exit_status, 0);
    ASSERT_EQ(RunPalvex({"p2h", "-o", "ref.hex", input}, dir).exit_status, 0);
    EXPECT_EQ(ReadFile(work.File("from_fit.hex")), ReadFile(work.File("ref.hex"))) << input;
  }

  // Asking for what the image already is keeps it lossless; asking for less, or a budget it
  // does not fit, does not.
  const auto lossless = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"fit", "--format", "hex", "-o", "fit.txt"});
    arguments.push_back("palette.png");
    const ProcessResult result = RunPalvex(arguments, dir);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    return result.err.find("without loss") != std::string::npos;
  };
  EXPECT_TRUE(lossless({"--size", "5x2", "--colors", "3"}));
  EXPECT_FALSE(lossless({"--colors", "2"}));
  EXPECT_FALSE(lossless({"--size", "4x2"}));
  EXPECT_FALSE(lossless({"--budget", "16"}));
  EXPECT_LE(HexBytes(ReadFile(work.File("fit.txt"))).size(), 16u);
}

// The lossless rule holds whatever --colors says, as long as it is at least the colours in use:
// a palette whose order is not the pixels' order of first use keeps its order.
TEST(FitCommand, AnImageThatFitsAsItIsKeepsItsPaletteOrderWhateverColorsSays) {
  TempDir work;
  const std::string dir = work.path().string();
  PngFixture png;  // palette [red, white]; the first pixel is white
  png.width = 2;
  png.height = 1;
  png.color_type = PNG_COLOR_TYPE_PALETTE;
  png.samples = {1, 0};
  png.palette = {0xFF0000, 0xFFFFFF};
  WritePngFixture(work.File("in.png"), png);
  ASSERT_EQ(RunPalvex({"p2h", "-o", "ref.hex", "in.png"}, dir).exit_status, 0);
  const std::string reference = ReadFile(work.File("ref.hex"));
  EXPECT_EQ(reference, "494D30100F02010102FF0000FFFFFF80");
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--colors", "3"}, {"--colors", "2"}, {"--size", "2x1"}}) {
    std::vector<std::string> arguments = {"fit", "--format", "hex", "-o", "-"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("in.png");
    const ProcessResult result = RunPalvex(arguments, dir);
    const std::string what = testing::PrintToString(options);
    ASSERT_EQ(result.exit_status, 0) << what << ": " << result.err;
    EXPECT_EQ(result.out, reference) << what;
    EXPECT_NE(result.err.find("Choice: the image as it is: 2x1 with 2 colors fits in 85 bytes, "
                              "without loss, as p2c, p2h and p2d write it\n"),
              std::string::npos)
        << what << ": " << result.err;
  }
  // One colour fewer than it uses: fitted, and the report does not claim otherwise.
  const ProcessResult fewer =
      RunPalvex({"fit", "--format", "hex", "-o", "-", "--colors", "1", "in.png"}, dir);
  ASSERT_EQ(fewer.exit_status, 0) << fewer.err;
  EXPECT_NE(fewer.out, reference);
  EXPECT_EQ(fewer.err.find("as it is"), std::string::npos) << fewer.err;
}

// Inputs longer than IM0's 255 pixels a side: every size fit tries stays within 255 (the aspect
// within a pixel), the image as it is too, so that each fits the budget instead of failing.
TEST(FitCommand, InputsBeyondImZerosSidesFitWithinThem) {
  TempDir work;
  const std::string dir = work.path().string();
  struct Case {
    const char* what;
    std::uint32_t width, height;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"256x1 black, one white pixel", 256, 1, {}},  // its own IM0 would take 47 bytes
      {"256x1 black, one white pixel, 2 colors", 256, 1, {"--colors", "2"}},
      {"10000x1", 10000, 1, {}},
      {"1x10000", 1, 10000, {}},
      {"300x2", 300, 2, {}},
      {"600x5", 600, 5, {}},
      {"6x1024", 6, 1024, {}},
      {"6x1024, 4 colors", 6, 1024, {"--colors", "4"}},
  };
  for (const Case& c : cases) {
    PngFixture png;
    png.width = c.width;
    png.height = c.height;
    const bool plain = std::string(c.what).starts_with("256x1");
    for (std::uint32_t i = 0; i < c.width * c.height; ++i) {
      const std::uint32_t x = i % c.width, y = i / c.width;
      if (plain) {
        const std::uint32_t v = i == 100 ? 255 : 0;
        png.samples.insert(png.samples.end(), {v, v, v});
      } else {
        png.samples.insert(png.samples.end(), {x * 37 % 256, y * 11 % 256, (x + y) % 2 * 200});
      }
    }
    WritePngFixture(work.File("long.png"), png);
    std::vector<std::string> arguments = {"fit", "-q", "--format", "hex", "-o", "out.hex"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("long.png");
    const ProcessResult result = RunPalvex(arguments, dir);
    ASSERT_EQ(result.exit_status, 0) << c.what << ": " << result.err;
    const std::vector<std::uint8_t> im0 = HexBytes(ReadFile(work.File("out.hex")));
    ASSERT_GE(im0.size(), 13u) << c.what;
    EXPECT_LE(im0.size(), 85u) << c.what;
    const std::int64_t width = im0[5], height = im0[6];  // one byte each: at most 255
    EXPECT_GE(width, 1) << c.what;
    EXPECT_GE(height, 1) << c.what;
    // Within a pixel of the input's aspect: the other side is the exact one rounded either
    // way (and at least 1).
    const double exact_height = double(width) * c.height / c.width;
    const double exact_width = double(height) * c.width / c.height;
    EXPECT_TRUE(std::abs(height - exact_height) < 1 || std::abs(width - exact_width) < 1 ||
                (height == 1 && exact_height < 1) || (width == 1 && exact_width < 1))
        << c.what << ": " << width << "x" << height;
  }
}

// Transparent pixels are flattened onto the background exactly, and an image with any
// transparency is never taken as it is.
TEST(FitCommand, FlattensOntoTheBackgroundExactly) {
  TempDir work;
  const std::string dir = work.path().string();
  WritePngFixture(work.File("in.png"), SmallRgba());
  struct Case {
    std::vector<std::string> background;
    std::vector<std::int32_t> colors;
  };
  const Case cases[] = {
      {{}, {0xFF0000, 0xFFFFFF, 0xFFCCCC, 0x0000FF}},
      {{"--background", "black"}, {0xFF0000, 0x000000, 0x330000, 0x0000FF}},
      {{"--background=#102030"}, {0xFF0000, 0x102030, -1, 0x0000FF}},
      {{"--background", "#FFFFFF"}, {0xFF0000, 0xFFFFFF, 0xFFCCCC, 0x0000FF}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"fit", "--size", "2x2", "--format", "png",
                                          "-o", "out.png"};
    arguments.insert(arguments.end(), c.background.begin(), c.background.end());
    arguments.push_back("in.png");
    const ProcessResult result = RunPalvex(arguments, dir);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err.find("without loss"), std::string::npos);
    const Colors out = ReadColors(work.File("out.png"));
    ASSERT_EQ(out.pixels.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      if (c.colors[i] >= 0) {
        EXPECT_EQ(out.pixels[i], c.colors[i]) << "pixel " << i;
      }
    }
  }

  // White drawn on transparency must not vanish on the automatic background.
  PngFixture white;
  white.width = 4;
  white.height = 4;
  white.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t alpha = (i % 4 == 1 || i % 4 == 2) ? 255 : 0;
    white.samples.insert(white.samples.end(), {255, 255, 255, alpha});
  }
  WritePngFixture(work.File("white.png"), white);
  const ProcessResult result = RunPalvex(
      {"fit", "--background", "auto", "--format", "png", "-o", "auto.png", "white.png"}, dir);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_NE(result.err.find("Background: #"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("auto"), std::string::npos) << result.err;
  const Colors out = ReadColors(work.File("auto.png"));
  ASSERT_FALSE(out.pixels.empty());
  EXPECT_NE(out.pixels[0], out.pixels[1]) << "the icon vanished into its background";
}

TEST(FitCommand, SizeColorsAndBudgetAreMet) {
  TempDir work;
  const std::string dir = work.path().string();
  const std::string input = DataFile("pngsuite/basn6a08.png");  // 32x32 RGBA
  struct Case {
    std::vector<std::string> options;
    int width, height, colors;  // 0: any
    std::size_t max_bytes;
  };
  const Case cases[] = {
      {{"--size", "8x8"}, 8, 8, 0, 85},
      {{"--size=12X6"}, 12, 6, 0, 85},
      {{"--colors", "2"}, 0, 0, 2, 85},
      {{"--size", "16x16", "--colors", "4"}, 16, 16, 4, 85},
      {{"--budget", "13"}, 0, 0, 1, 13},  // one colour: up to 8 pixels in its one data byte
      {{"--budget", "40"}, 0, 0, 0, 40},
      {{"--budget", "255"}, 0, 0, 0, 255},
      {{"--budget", "200", "--size", "32x32", "--colors", "2", "--dither", "diffusion"},
       32, 32, 2, 200},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"fit", "-q", "--format", "hex", "-o", "out.hex"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(input);
    const ProcessResult result = RunPalvex(arguments, dir);
    const std::string what = testing::PrintToString(c.options);
    ASSERT_EQ(result.exit_status, 0) << what << ": " << result.err;
    const std::vector<std::uint8_t> im0 = HexBytes(ReadFile(work.File("out.hex")));
    ASSERT_GE(im0.size(), 13u) << what;
    EXPECT_LE(im0.size(), c.max_bytes) << what;
    if (c.width != 0) {
      EXPECT_EQ(im0[5], c.width) << what;
    }
    if (c.height != 0) {
      EXPECT_EQ(im0[6], c.height) << what;
    }
    if (c.colors != 0) {
      EXPECT_EQ(im0[8], c.colors) << what;
    }
  }
}

// A file larger than the working size: the report gives its own size, and a size asked for
// that the working image's shorter side would not reach is still met.
TEST(FitCommand, ALargerFileIsReportedAtItsOwnSizeAndMeetsTheSizeAsked) {
  TempDir work;
  const std::string dir = work.path().string();
  PngFixture png;
  png.width = 1100;
  png.height = 40;  // worked on at 1024x37
  png.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
  const RgbaImage pixels = NoisyRgba(1100, 40, 3);
  png.samples.assign(pixels.rgba.begin(), pixels.rgba.end());
  WritePngFixture(work.File("large.png"), png);
  const ProcessResult result =
      RunPalvex({"fit", "--format", "hex", "-o", "out.hex", "--size", "40x40", "--colors", "2",
                 "--budget", "255", "large.png"},
                dir);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(result.err.starts_with("Input: large.png, 1100x40 RGBA 8-bit, with transparency\n"))
      << result.err;
  const std::vector<std::uint8_t> im0 = HexBytes(ReadFile(work.File("out.hex")));
  ASSERT_GE(im0.size(), 13u);
  EXPECT_EQ(im0[5], 40);
  EXPECT_EQ(im0[6], 40);
}

// Every refusal: one "Error... " line naming what is wrong (the command line's own also the
// hint), status 1, nothing on standard output and no file written.
TEST(FitCommand, RefusalsNameTheProblemAndWriteNothing) {
  TempDir work;
  const std::string dir = work.path().string();
  WritePngFixture(work.File("in.png"), SmallRgba());
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const auto hinted = [](const std::string& line) { return "Error... " + line + "\n" + kHint; };
  const std::vector<Case> cases = {
      {{"--bogus", "in.png"}, hinted("--bogus is not an option of palvex fit")},
      {{"-", "in.png", "-"}, hinted("- (standard input) is given more than once")},
      {{"--jobs", "0", "in.png"}, hinted("--jobs 0 is not between 1 and 256")},
      {{"-j", "two", "in.png"}, hinted("--jobs two is not a whole number")},
      {{"--json", "a.txt", "in.png"}, hinted("--output and --json cannot both be a.txt")},
      {{"--json", "-", "-o", "-", "in.png"},
       hinted("--output and --json cannot both be standard output")},
      {{"--json", "p.png", "--preview", "p.png", "in.png"},
       hinted("--preview and --json cannot both be p.png")},
      // What a batch cannot do.
      {{"-o", "-", "in.png", "in.png"},
       hinted("--output - cannot hold the results of many inputs: give a folder")},
      {{"--preview", "-", "in.png", "in.png"},
       hinted("--preview - cannot hold the previews of many inputs: give a folder")},
      {{"--show", "in.png", "in.png"}, hinted("--show draws one result: give one input")},
      {{"in.png", "-o"}, hinted("--output needs a value")},
      {{}, hinted("Input file is not specified")},
      {{"--budget", "12", "in.png"},
       hinted("--budget 12 cannot hold any image: the IM0 data of one pixel takes 13 bytes")},
      {{"--budget", "256", "in.png"},
       hinted("--budget 256 is above 255, the largest size IM0 data can state")},
      {{"--budget", "0x40", "in.png"}, hinted("--budget 0x40 is not a whole number")},
      {{"--size", "16", "in.png"}, hinted("--size 16 is not WxH, e.g. 16x16")},
      {{"--size", "0x4", "in.png"}, hinted("--size 0x4 has no pixels")},
      {{"--size", "256x1", "in.png"}, hinted("--size 256x1 is larger than IM0 allows (255x255)")},
      {{"--colors", "0", "in.png"}, hinted("--colors 0 is not between 1 and 256")},
      {{"--colors", "many", "in.png"}, hinted("--colors many is not a whole number")},
      {{"--background", "#12345", "in.png"},
       hinted("--background #12345 is not #rrggbb, a color name (see --help) or auto")},
      {{"--dither", "ordered", "in.png"}, hinted("--dither ordered is not one of none, diffusion")},
      {{"--downscale", "lanczos", "in.png"},
       hinted("--downscale lanczos is not one of detail, area")},
      {{"--trim=yes", "in.png"}, hinted("--trim takes no value: --trim=yes")},
      {{"--format", "gif", "in.png"}, hinted("--format gif is not one of cmd, hex, dec, png, c")},
      {{"--format", "C", "in.png"}, hinted("--format C is not one of cmd, hex, dec, png, c")},
      {{"--rotate", "45", "in.png"}, hinted("--rotate 45 is not one of 0, 90, 180, 270")},
      {{"--rotate=-90", "in.png"}, hinted("--rotate -90 is not one of 0, 90, 180, 270")},
      {{"--rotate=", "in.png"}, hinted("--rotate is empty")},
      {{"--flip", "both", "in.png"},
       hinted("--flip both is not one of none, horizontal, vertical")},
      {{"in.png", "--flip"}, hinted("--flip needs a value")},
      {{"--invert=yes", "in.png"}, hinted("--invert takes no value: --invert=yes")},
      {{"-o", "-", "--preview", "-", "in.png"},
       hinted("--output and --preview cannot both be standard output")},
      // Requests that only the image can refuse.
      {{"--size", "3x2", "in.png"}, "Error... --size 3x2 is larger than the input (2x2)\n"},
      {{"missing.png"}, "Error... File missing.png cannot be opened\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"fit"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult result = RunPalvex(arguments, dir);
    const std::string what = testing::PrintToString(c.arguments);
    EXPECT_EQ(result.exit_status, 1) << what;
    EXPECT_EQ(result.out, "") << what;
    EXPECT_EQ(result.err, c.err) << what;
    EXPECT_FALSE(FileExists(work.File("a.txt"))) << what;
  }

  // A size or colour count the budget cannot hold is the engine's to refuse, in one line.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--size", "32x32", "--budget", "40"},
        std::vector<std::string>{"--colors", "200"}}) {
    std::vector<std::string> arguments = {"fit"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(DataFile("pngsuite/basn6a08.png"));
    const ProcessResult result = RunPalvex(arguments, dir);
    const std::string what = testing::PrintToString(options);
    EXPECT_EQ(result.exit_status, 1) << what;
    EXPECT_TRUE(result.err.starts_with("Error... ")) << what << ": " << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_FALSE(FileExists(work.File("a.txt"))) << what;
  }

  // A broken PNG: libpng's line, then the reader's.
  WriteFile(work.File("cut.png"), ReadFile(DataFile("pngsuite/basn6a08.png")).substr(0, 100));
  const ProcessResult cut = RunPalvex({"fit", "cut.png"}, dir);
  EXPECT_EQ(cut.exit_status, 1);
  EXPECT_TRUE(cut.err.ends_with("Error... Failed to read cut.png\n")) << cut.err;
  EXPECT_FALSE(FileExists(work.File("a.txt")));
}

// A refusal names the option or input it concerns, set where it is made, so that the page
// points at the field without reading the text; the text is the one printed above.
TEST(FitCommand, RefusalsCarryTheOptionOrInputTheyConcern) {
  struct Case {
    std::vector<std::string> arguments;
    std::string subject;
  };
  const std::vector<Case> cases = {
      {{"--budget", "12", "in.png"}, "--budget"},
      {{"--budget", "x", "in.png"}, "--budget"},
      {{"--budget", "99999999999999999999", "in.png"}, "--budget"},
      {{"--size", "16", "in.png"}, "--size"},
      {{"--size", "256x1", "in.png"}, "--size"},
      {{"--colors", "0", "in.png"}, "--colors"},
      {{"--background", "#12345", "in.png"}, "--background"},
      {{"--palette", "#12345", "in.png"}, "--palette"},
      {{"--palette", "#000000,#000000", "in.png"}, "--palette"},
      {{"--palette", "#000000", "--shared-palette", "in.png"}, "--palette"},
      {{"--rotate", "45", "in.png"}, "--rotate"},
      {{"--format", "gif", "in.png"}, "--format"},
      {{"--jobs", "0", "in.png"}, "--jobs"},
      {{"--rotate=", "in.png"}, "--rotate"},
      {{"--budget", "85", "--budget", "40", "in.png"}, "--budget"},
      {{"in.png", "--flip"}, "--flip"},
      {{"--json", "p.png", "--preview", "p.png", "in.png"}, "--json"},
      {{"-", "in.png", "-"}, "-"},
      // Not one option's: the line itself.
      {{"--bogus", "in.png"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> arguments = {L"palvex", L"fit"};
    for (const std::string& argument : c.arguments) {
      arguments.push_back(platform::DecodeBytes(argument));
    }
    const FitArgumentDecision decision = ParseFitArguments(arguments);
    const std::string what = testing::PrintToString(c.arguments);
    ASSERT_TRUE(decision.problem.has_value()) << what;
    EXPECT_EQ(decision.problem->subject(), c.subject) << what;
    EXPECT_EQ(platform::DecodeBytes(ErrorLines(*decision.problem)) +
                  L"Use palvex fit --help for detailed information\n",
              decision.err_text)
        << what;
  }

  // What only the image can refuse: a size beyond it, an input that cannot be read.
  TempDir work;
  WritePngFixture(work.File("in.png"), SmallRgba());
  const FitArgumentDecision larger = ParseFitArguments(
      {L"palvex", L"fit", L"--size", L"3x2", platform::DecodeBytes(work.File("in.png"))});
  ASSERT_TRUE(larger.request.has_value());
  const FitSettings& settings = larger.request->settings;
  const Expected<PngSource> source =
      ReadInput(settings, larger.request->input_paths.front(), L"in.png");
  ASSERT_TRUE(source);
  const Expected<FittedSource> fitted = FitPngSource(*source, settings);
  ASSERT_FALSE(fitted);
  EXPECT_EQ(fitted.problem().subject(), "--size");
  WriteFile(work.File("cut.png"), ReadFile(DataFile("pngsuite/basn6a08.png")).substr(0, 100));
  for (const char* name : {"missing.png", "cut.png"}) {
    std::vector<std::string> libpng_lines;
    const platform::ErrorCapture quiet(libpng_lines);
    const Expected<PngSource> unread = ReadInput(
        settings, platform::DecodeBytes(work.File(name)), platform::DecodeBytes(name));
    ASSERT_FALSE(unread) << name;
    EXPECT_EQ(unread.problem().subject(), name);
  }
}

// A number too large (or too far below zero) for 64 bits is still a number: it is out of
// range, not "not a whole number", and a number that fits 64 bits but not the option's own
// type is held to the option's range, never wrapped into it.
TEST(FitCommand, NumbersBeyondAnyOptionsRangeAreOutOfRange) {
  TempDir work;
  const std::string dir = work.path().string();
  WritePngFixture(work.File("in.png"), SmallRgba());
  struct Case {
    std::string option;
    std::string value;
    std::string refusal;
  };
  const std::string huge = "99999999999999999999";
  const std::vector<Case> cases = {
      {"--budget", huge, "is out of range (13 to 255)"},
      {"--budget", "-" + huge, "is out of range (13 to 255)"},
      {"--budget", "9223372036854775808", "is out of range (13 to 255)"},
      {"--budget", "9223372036854775807", "is above 255, the largest size IM0 data can state"},
      {"--budget", huge + "x", "is not a whole number"},
      {"--colors", huge, "is out of range (1 to 256)"},
      {"--colors", "4294967297", "is not between 1 and 256"},
      {"--jobs", huge, "is out of range (1 to 256)"},
      {"--jobs", "-" + huge, "is out of range (1 to 256)"},
      {"--jobs", "4294967297", "is not between 1 and 256"},
      {"--size", "1x99999999999", "is out of range (each side 1 to 255)"},
      {"--size", huge + "x1", "is out of range (each side 1 to 255)"},
      {"--size", "-1x5", "is out of range (each side 1 to 255)"},
      {"--size", "1x" + huge + "x", "is not WxH, e.g. 16x16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " " + c.value);
    const ProcessResult result = RunPalvex({"fit", c.option + "=" + c.value, "in.png"}, dir);
    EXPECT_EQ(result.err, "Error... " + c.option + " " + c.value + " " + c.refusal + "\n" + kHint);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_FALSE(FileExists(work.File("a.txt")));
  }
}

// ---- Turning, inverting and C source ---------------------------------------------------

// "ABC/DEF": one letter a pixel, rows joined by '/'. Letter n is (40n, 250 - 40n, 9n); a
// lower-case letter is the same colour inverted.
std::int32_t LetterColor(char letter) {
  const bool inverted = letter >= 'a';
  const int n = (inverted ? letter - 'a' : letter - 'A') + 1;
  const std::int32_t color = (40 * n) << 16 | (250 - 40 * n) << 8 | 9 * n;
  return inverted ? color ^ 0xFFFFFF : color;
}

Colors LetterColors(const std::string& rows) {
  Colors colors;
  for (const char c : rows) {
    if (c == '/') {
      ++colors.height;
      continue;
    }
    if (colors.height == 0) ++colors.width;
    colors.pixels.push_back(LetterColor(c));
  }
  ++colors.height;
  return colors;
}

PngFixture LetterPng(const std::string& rows) {
  const Colors colors = LetterColors(rows);
  PngFixture png;
  png.width = static_cast<std::uint32_t>(colors.width);
  png.height = static_cast<std::uint32_t>(colors.height);
  for (const std::int32_t c : colors.pixels) {
    png.samples.insert(png.samples.end(), {std::uint32_t(c >> 16), std::uint32_t(c >> 8 & 255),
                                           std::uint32_t(c & 255)});
  }
  return png;
}

// The picture is inverted, turned and flipped before it is fitted: a small picture that fits
// as it is comes out moved pixel for pixel, and the report says what was done.
TEST(FitCommand, InvertRotateAndFlipChangeThePictureBeforeItIsFitted) {
  TempDir work;
  const std::string dir = work.path().string();
  WritePngFixture(work.File("letters.png"), LetterPng("ABC/DEF"));
  struct Case {
    std::vector<std::string> options;
    std::string expected;
    std::string changed;  // the report's line, "" for none
  };
  const std::vector<Case> cases = {
      {{}, "ABC/DEF", ""},
      {{"--rotate", "0", "--flip", "none"}, "ABC/DEF", ""},
      {{"--rotate", "90"}, "DA/EB/FC", "rotated 90 degrees clockwise"},
      {{"--rotate=180"}, "FED/CBA", "rotated 180 degrees clockwise"},
      {{"--rotate", "270"}, "CF/BE/AD", "rotated 270 degrees clockwise"},
      {{"--flip", "horizontal"}, "CBA/FED", "flipped horizontally"},
      {{"--flip", "vertical"}, "DEF/ABC", "flipped vertically"},
      // The flip comes after the turn, whatever the order on the command line.
      {{"--flip", "horizontal", "--rotate", "90"}, "AD/BE/CF",
       "rotated 90 degrees clockwise, flipped horizontally"},
      {{"--invert"}, "abc/def", "inverted"},
      {{"--invert", "--rotate", "90", "--flip", "vertical"}, "fc/eb/da",
       "inverted, rotated 90 degrees clockwise, flipped vertically"},
  };
  for (const Case& c : cases) {
    const std::string what = testing::PrintToString(c.options);
    std::vector<std::string> arguments = {"fit", "--format", "png", "-o", "out.png"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("letters.png");
    const ProcessResult result = RunPalvex(arguments, dir);
    ASSERT_EQ(result.exit_status, 0) << what << ": " << result.err;
    EXPECT_EQ(ReadColors(work.File("out.png")), LetterColors(c.expected)) << what;
    const std::size_t line = result.err.find("Changed: ");
    if (c.changed.empty()) {
      EXPECT_EQ(line, std::string::npos) << what << ": " << result.err;
    } else {
      EXPECT_NE(result.err.find("Input: letters.png, 3x2 RGB 8-bit\nChanged: " + c.changed +
                                "\nResult: "),
                std::string::npos)
          << what << ": " << result.err;
    }
  }

  // Inverted first, then fitted to the palette as given: black and white swap places, and
  // the palette's order stays.
  PngFixture black_white;
  black_white.width = 2;
  black_white.height = 1;
  black_white.samples = {0, 0, 0, 255, 255, 255};
  WritePngFixture(work.File("bw.png"), black_white);
  const ProcessResult inverted =
      RunPalvex({"fit", "-q", "--invert", "--palette", "#000000,#ffffff", "--format", "hex",
                 "-o", "bw.hex", "bw.png"},
                dir);
  ASSERT_EQ(inverted.exit_status, 0) << inverted.err;
  EXPECT_EQ(ReadFile(work.File("bw.hex")), "494D30100F02010102000000FFFFFF80");

  // Transparency is flattened before inverting: on white a clear pixel comes out black.
  PngFixture clear;
  clear.width = 1;
  clear.height = 1;
  clear.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
  clear.samples = {10, 20, 30, 0};
  WritePngFixture(work.File("clear.png"), clear);
  ASSERT_EQ(RunPalvex({"fit", "-q", "--invert", "--format", "png", "-o", "clear_out.png",
                       "clear.png"},
                      dir)
                .exit_status,
            0);
  EXPECT_EQ(ReadColors(work.File("clear_out.png")).pixels, std::vector<std::int32_t>{0});
}

// A size is that of the turned picture, and the sizes the search tries follow its aspect.
TEST(FitCommand, ARotatedPictureIsSizedAsItStandsTurned) {
  TempDir work;
  const std::string dir = work.path().string();
  PngFixture wide;
  wide.width = 40;
  wide.height = 20;
  for (std::uint32_t i = 0; i < 40 * 20; ++i) {
    const std::uint32_t x = i % 40, y = i / 40;
    wide.samples.insert(wide.samples.end(), {x * 6, y * 12, (x * y) % 256});
  }
  WritePngFixture(work.File("wide.png"), wide);
  const auto sides = [&](std::vector<std::string> options) {
    options.insert(options.begin(), {"fit", "-q", "--format", "hex", "-o", "out.hex"});
    options.push_back("wide.png");
    const ProcessResult result = RunPalvex(options, dir);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    const std::vector<std::uint8_t> im0 = HexBytes(ReadFile(work.File("out.hex")));
    return im0.size() < 7 ? std::pair{0, 0} : std::pair{int{im0[5]}, int{im0[6]}};
  };
  const auto [width, height] = sides({});
  EXPECT_GT(width, height);
  for (const char* quarter : {"90", "270"}) {
    const auto [turned_width, turned_height] = sides({"--rotate", quarter});
    EXPECT_LT(turned_width, turned_height) << quarter;
    EXPECT_EQ(sides({"--rotate", quarter, "--size", "20x40", "--budget", "255", "--colors", "2"}),
              (std::pair{20, 40}));
  }
  const auto [flipped_width, flipped_height] = sides({"--rotate", "180", "--flip", "vertical"});
  EXPECT_GT(flipped_width, flipped_height);

  const ProcessResult refused =
      RunPalvex({"fit", "--rotate", "90", "--size", "40x20", "wide.png"}, dir);
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_EQ(refused.err, "Error... --size 40x20 is larger than the input rotated (20x40)\n");
  EXPECT_FALSE(FileExists(work.File("a.txt")));
}

// ---- Trimming the margin ----------------------------------------------------------------

// A 48x48 icon whose drawing, a 24x24 black square with a 16x16 red middle, sits in the middle
// of an empty margin: transparent, or opaque white.
PngFixture FramedSquare(bool transparent) {
  PngFixture png;
  png.width = 48;
  png.height = 48;
  png.color_type = transparent ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  for (std::uint32_t y = 0; y < 48; ++y) {
    for (std::uint32_t x = 0; x < 48; ++x) {
      const bool drawn = x >= 12 && x < 36 && y >= 12 && y < 36;
      const bool middle = x >= 16 && x < 32 && y >= 16 && y < 32;
      const std::uint32_t r = !drawn ? 255 : middle ? 220 : 0, gb = drawn ? 0 : 255;
      png.samples.insert(png.samples.end(), {r, gb, gb});
      if (transparent) png.samples.push_back(drawn ? 255 : 0);
    }
  }
  return png;
}

// --trim cuts the empty margin before the picture is shrunk, so that the drawing fills the
// result; the choice says what was cut, and the report for programs that it was asked.
TEST(FitCommand, TrimFillsTheResultWithTheDrawing) {
  TempDir work;
  const std::string dir = work.path().string();
  WritePngFixture(work.File("clear.png"), FramedSquare(true));
  WritePngFixture(work.File("white.png"), FramedSquare(false));
  const auto fit = [&](const std::string& input, std::vector<std::string> options) {
    options.insert(options.begin(), {"fit", "--format", "png", "-o", "out.png"});
    options.push_back(input);
    const ProcessResult result = RunPalvex(options, dir);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    return std::pair{result.err, ReadFile(work.File("out.png"))};
  };
  constexpr std::int32_t kBlack = 0x000000, kRed = 0xDC0000, kWhite = 0xFFFFFF;

  // Halved exactly once cut: the square's 4-pixel edge becomes 2 pixels, its middle 8x8.
  const auto [clear_report, clear_png] = fit("clear.png", {"--trim", "--size", "12x12"});
  EXPECT_NE(clear_report.find("\nChoice: margins cut: 48x48 to 24x24; 12x12 "),
            std::string::npos)
      << clear_report;
  const Colors trimmed = ReadColors(work.File("out.png"));
  ASSERT_EQ(trimmed.width, 12);
  for (const auto& [x, y, color] : {std::tuple{0, 0, kBlack}, std::tuple{1, 6, kBlack},
                                    std::tuple{2, 2, kRed}, std::tuple{9, 9, kRed},
                                    std::tuple{11, 11, kBlack}}) {
    EXPECT_EQ(trimmed.pixels[y * 12 + x], color) << x << "," << y;
  }
  // An opaque margin of the corners' colour is cut the same way, to the same picture.
  const auto [white_report, white_png] = fit("white.png", {"--trim", "--size", "12x12"});
  EXPECT_NE(white_report.find("Choice: margins cut: 48x48 to 24x24; "), std::string::npos);
  EXPECT_EQ(white_png, clear_png);

  // Without --trim the margin stays, and nothing says it was cut.
  const auto [whole_report, whole_png] = fit("clear.png", {"--size", "12x12"});
  EXPECT_EQ(whole_report.find("margins cut"), std::string::npos) << whole_report;
  EXPECT_EQ(ReadColors(work.File("out.png")).pixels[0], kWhite);

  // Without --size the search weighs the whole picture's sizes, made from the cut picture:
  // the drawing reaches the corners.
  const auto [searched_report, searched_png] = fit("clear.png", {"--trim"});
  EXPECT_NE(searched_report.find("Choice: margins cut: 48x48 to 24x24; "), std::string::npos);
  const Colors searched = ReadColors(work.File("out.png"));
  EXPECT_LE(searched.width, 24);
  EXPECT_EQ(searched.pixels.front(), kBlack);
  EXPECT_EQ(searched.pixels.back(), kBlack);

  // With --rotate the size asked is the turned picture's; this drawing looks the same turned.
  const auto [turned_report, turned_png] =
      fit("clear.png", {"--trim", "--rotate", "90", "--size", "12x12"});
  EXPECT_EQ(turned_png, clear_png);

  // A set with one shared palette, chosen from the cut pictures it then fits.
  const ProcessResult set =
      RunPalvex({"fit", "-q", "--trim", "--shared-palette", "--size", "12x12", "--format", "png",
                 "-o", "set", "clear.png", "white.png"},
                dir);
  ASSERT_EQ(set.exit_status, 0) << set.err;
  EXPECT_EQ(ReadColors(work.File("set/clear.png")), trimmed);
  EXPECT_EQ(ReadColors(work.File("set/white.png")), trimmed);

  const ProcessResult json = RunPalvex(
      {"fit", "-q", "--trim", "--json", "-", "-o", "out.txt", "white.png"}, dir);
  ASSERT_EQ(json.exit_status, 0) << json.err;
  EXPECT_NE(json.out.find("\"trim\": true"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"choice\": \"margins cut: 48x48 to 24x24; "), std::string::npos);
  const ProcessResult untrimmed_json =
      RunPalvex({"fit", "-q", "--json", "-", "-o", "out.txt", "white.png"}, dir);
  EXPECT_EQ(untrimmed_json.exit_status, 0);
  EXPECT_EQ(untrimmed_json.out.find("trim"), std::string::npos) << untrimmed_json.out;
  // The way down is recorded when it is not the default.
  EXPECT_EQ(untrimmed_json.out.find("downscale"), std::string::npos) << untrimmed_json.out;
  const ProcessResult area_json = RunPalvex(
      {"fit", "-q", "--downscale", "area", "--json", "-", "-o", "out.txt", "white.png"}, dir);
  EXPECT_EQ(area_json.exit_status, 0);
  EXPECT_NE(area_json.out.find("\"dither\": \"none\",\n    \"downscale\": \"area\",\n"),
            std::string::npos)
      << area_json.out;
}

// An image that fits as it is is written as it is, --trim or not: nothing is shrunk, so a cut
// would only change its framing. So is one of nothing but margin.
TEST(FitCommand, TrimLeavesAnImageThatFitsAsItIsWhole) {
  TempDir work;
  const std::string dir = work.path().string();
  WritePngFixture(work.File("letters.png"), LetterPng("AAAA/ABCA/AAAA/AAAA"));
  PngFixture clear;
  clear.width = 40;
  clear.height = 40;
  clear.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
  clear.samples.assign(40 * 40 * 4, 0);
  WritePngFixture(work.File("clear.png"), clear);
  for (const char* input : {"letters.png", "clear.png", "clear.png --size 8x8"}) {
    SCOPED_TRACE(input);
    const auto run = [&](bool trim) {
      std::vector<std::string> arguments = {"fit", "--format", "hex", "-o", "out.hex"};
      if (trim) arguments.push_back("--trim");
      std::string text = input;
      for (std::size_t space; (space = text.find(' ')) != std::string::npos;) {
        arguments.push_back(text.substr(0, space));
        text.erase(0, space + 1);
      }
      arguments.push_back(text);
      const ProcessResult result = RunPalvex(arguments, dir);
      EXPECT_EQ(result.exit_status, 0) << result.err;
      return std::pair{result.err, ReadFile(work.File("out.hex"))};
    };
    const auto [report, hex] = run(true);
    EXPECT_EQ(report.find("margins cut"), std::string::npos) << report;
    EXPECT_EQ(hex, run(false).second);
  }
  // The letters fit as they are, written as p2h writes them.
  ASSERT_EQ(RunPalvex({"p2h", "-o", "p2h.hex", "letters.png"}, dir).exit_status, 0);
  ASSERT_EQ(
      RunPalvex({"fit", "-q", "--trim", "--format", "hex", "-o", "out.hex", "letters.png"}, dir)
          .exit_status,
      0);
  EXPECT_EQ(ReadFile(work.File("out.hex")), ReadFile(work.File("p2h.hex")));
}

// --format c: the IM0 bytes as C source, the array named after the input.
TEST(FitCommand, CSourceHoldsTheBytesInAnArrayNamedAfterTheInput) {
  TempDir work;
  const std::string dir = work.path().string();
  WritePngFixture(work.File("2x2 icon.png"), ExamplePng());
  const ProcessResult result = RunPalvex({"fit", "-q", "--format", "c", "2x2 icon.png"}, dir);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(ReadFile(work.File("a.c")),
            "/* IM0 image 2x2, 16 bytes */\n"
            "const unsigned char im0_2x2_icon[] = {\n"
            "  0x49, 0x4d, 0x30, 0x10, 0x0f, 0x02, 0x02, 0x01, 0x02, 0x00, 0x00, 0x00,\n"
            "  0xff, 0xff, 0xff, 0x60,\n"
            "};\n"
            "const unsigned int im0_2x2_icon_len = 16;\n");

  // The bytes are those of the hexadecimal text; standard input is "stdin".
  ASSERT_EQ(RunPalvex({"fit", "-q", "--format", "hex", "-o", "icon.hex", "2x2 icon.png"}, dir)
                .exit_status,
            0);
  const ProcessResult piped =
      RunPalvex({"fit", "-q", "--format", "c", "-o", "-", "-"}, dir, "", work.File("2x2 icon.png"));
  ASSERT_EQ(piped.exit_status, 0) << piped.err;
  EXPECT_NE(piped.out.find("const unsigned char stdin[] = {\n"), std::string::npos) << piped.out;
  EXPECT_NE(piped.out.find("const unsigned int stdin_len = 16;\n"), std::string::npos);
  std::string hex;
  for (std::size_t at = 0; (at = piped.out.find("0x", at)) != std::string::npos; at += 2) {
    hex += piped.out.substr(at + 2, 2);
  }
  std::transform(hex.begin(), hex.end(), hex.begin(), [](char c) { return std::toupper(c); });
  EXPECT_EQ(hex, ReadFile(work.File("icon.hex")));

  // In a set each input has its own file and array; the report for programs names the format.
  WritePngFixture(work.File("heart-small.png"), ExamplePng());
  const ProcessResult set = RunPalvex({"fit", "-q", "--format", "c", "--invert", "--json",
                                       "report.json", "-o", "out", "2x2 icon.png",
                                       "heart-small.png"},
                                      dir);
  ASSERT_EQ(set.exit_status, 0) << set.err;
  EXPECT_NE(ReadFile(work.File("out/2x2 icon.c")).find(" im0_2x2_icon[] "), std::string::npos);
  EXPECT_NE(ReadFile(work.File("out/heart-small.c")).find(" heart_small[] "), std::string::npos);
  const std::string report = ReadFile(work.File("report.json"));
  for (const char* option :
       {"\"format\": \"c\"", "\"invert\": true", "\"rotate\": 0", "\"flip\": \"none\""}) {
    EXPECT_NE(report.find(option), std::string::npos) << option << " in " << report;
  }
}

TEST(FitCommand, HelpVersionAndTheEndOfOptions) {
  TempDir work;
  const std::string dir = work.path().string();
  const ProcessResult help = RunPalvex({"fit", "--help"}, dir);
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: palvex fit [options] [--] <input>...\n")) << help.out;
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(RunPalvex({"fit", "-h"}, dir).out, help.out);
  EXPECT_EQ(RunPalvex({"fit", "--budget", "12", "--help"}, dir).out, help.out);
  const ProcessResult version = RunPalvex({"fit", "--version"}, dir);
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, "palvex Version v1.0.0\nCopyright (c) 2026 The palvex developers\n");

  // After "--" a name that looks like an option is the input.
  WritePngFixture(work.File("-q"), SmallRgba());
  const ProcessResult dashed = RunPalvex({"fit", "--format", "hex", "--", "-q"}, dir);
  EXPECT_EQ(dashed.exit_status, 0) << dashed.err;
  EXPECT_NE(dashed.err.find("Input: -q, 2x2 RGBA 8-bit, with transparency\n"), std::string::npos)
      << dashed.err;
  EXPECT_TRUE(FileExists(work.File("a.txt")));
}

// The command line is read GNU style by fit's own scanner. Each case runs in a folder of its
// own holding only in.png: an accepted line writes x.hex (its budget met) and nothing else;
// a refused one is one line naming the problem, the hint, status 1 and no file at all.
TEST(FitCommand, OptionsAreScannedGnuStyle) {
  struct Case {
    std::vector<std::string> arguments;
    std::string err;              // empty: accepted
    std::string written = {};     // the file an accepted line writes
    std::size_t max_bytes = 85;
  };
  const auto refused = [](const std::string& line) {
    return "Error... " + line + "\n" + kHint;
  };
  const std::vector<Case> cases = {
      // Values separate or attached, options before or after the input, short flags bundled.
      {{"-q", "--format", "hex", "-o", "x.hex", "in.png"}, "", "x.hex"},
      {{"-q", "--format=hex", "--output=x.hex", "--budget=40", "in.png"}, "", "x.hex", 40},
      {{"in.png", "--budget", "40", "-qox.hex", "--format", "hex"}, "", "x.hex", 40},
      {{"-qo", "x.hex", "--format", "hex", "in.png"}, "", "x.hex"},
      {{"-q", "-q", "--quiet", "--format", "hex", "-ox.hex", "in.png"}, "", "x.hex"},
      // An attached value is taken as given, a leading dash too; "-o=x" names "=x", as in C.
      {{"-q", "--format", "hex", "-o-x.hex", "in.png"}, "", "-x.hex"},
      {{"-q", "--format", "hex", "--output=-x.hex", "in.png"}, "", "-x.hex"},
      {{"-q", "--format", "hex", "-o=x.hex", "in.png"}, "", "=x.hex"},
      {{"-q", "--format", "hex", "-o", "x.hex", "--", "in.png"}, "", "x.hex"},
      // A flag given a value, and a value that looks like an option.
      {{"--show=1", "in.png"}, refused("--show takes no value: --show=1")},
      {{"--quiet=", "in.png"}, refused("--quiet takes no value: --quiet=")},
      {{"--colors", "-q", "in.png"},
       refused("--colors is followed by -q, which is not taken as its value (write --colors=-q "
               "if it is)")},
      {{"-o", "--preview", "p.png", "in.png"},
       refused("--output is followed by --preview, which is not taken as its value (write "
               "--output=--preview if it is)")},
      {{"--budget", "-5", "in.png"},
       refused("--budget is followed by -5, which is not taken as its value (write --budget=-5 "
               "if it is)")},
      // Missing, empty and repeated values.
      {{"in.png", "--budget"}, refused("--budget needs a value")},
      {{"in.png", "-qo"}, refused("--output needs a value")},
      {{"--output=", "in.png"}, refused("--output is empty")},
      {{"--size", "", "in.png"}, refused("--size is empty")},
      {{"--budget", "60", "--budget=70", "in.png"}, refused("--budget is given more than once")},
      {{"-o", "a.hex", "--output", "b.hex", "in.png"}, refused("--output is given more than once")},
      // Unknown options: no abbreviations, no unknown letter in a bundle.
      {{"--col", "4", "in.png"}, refused("--col is not an option of palvex fit")},
      {{"--bogus=1", "in.png"}, refused("--bogus=1 is not an option of palvex fit")},
      {{"-qx", "in.png"}, refused("-qx is not an option of palvex fit")},
      {{"--bogus", "--help"}, refused("--bogus is not an option of palvex fit")},
      // Standard input holds one file: "-" counts once, after "--" too.
      {{"-", "in.png", "-"}, refused("- (standard input) is given more than once")},
      {{"-", "--", "-"}, refused("- (standard input) is given more than once")},
      {{"-q", "--"}, refused("Input file is not specified")},
      // The result and the preview in one file.
      {{"-o", "x.png", "--preview", "x.png", "in.png"},
       refused("--output and --preview cannot both be x.png")},
      {{"--preview=a.txt", "in.png"}, refused("--output and --preview cannot both be a.txt")},
      {{"--preview", "-", "-o-", "in.png"},
       refused("--output and --preview cannot both be standard output")},
      // ... or in one file under two spellings, found by where the file is.
      {{"-o", "x.png", "--preview", "./x.png", "in.png"},
       refused("--output x.png and --preview ./x.png are one file")},
      {{"--json", "./a.txt", "in.png"}, refused("--output a.txt and --json ./a.txt are one file")},
      {{"--preview", "p.png", "--json", "./p.png", "in.png"},
       refused("--preview p.png and --json ./p.png are one file")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    TempDir work;
    WritePngFixture(work.File("in.png"), SmallRgba());
    std::vector<std::string> arguments = {"fit"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult result = RunPalvex(arguments, work.path().string());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_status, c.err.empty() ? 0 : 1);
    std::map<std::string, std::string> files = FilesIn(work);
    files.erase("in.png");
    if (c.err.empty()) {
      ASSERT_EQ(files.size(), 1u);
      ASSERT_EQ(files.begin()->first, c.written);
      const std::vector<std::uint8_t> im0 = HexBytes(files.begin()->second);
      ASSERT_GE(im0.size(), 13u);
      EXPECT_LE(im0.size(), c.max_bytes);
    } else {
      EXPECT_TRUE(files.empty());
    }
  }
}

// Paths are bytes, UTF-8 or not: they pass the option parser unchanged, both ways.
TEST(FitCommand, PathsKeepTheirBytes) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names files in UTF-16: bytes that are not UTF-8 name no file there";
#endif
  TempDir work;
  const std::string dir = work.path().string();
  const std::string input = "in\xff\xc3\xa9.png";
  const std::string output = "out\xfe.hex";
  WritePngFixture(work.File(input), SmallRgba());
  const ProcessResult result = RunPalvex({"fit", "--format", "hex", "-o", output, input}, dir);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(FileExists(work.File(output)));
  EXPECT_TRUE(result.err.starts_with("Input: " + input + ", 2x2 RGBA 8-bit")) << result.err;
  EXPECT_TRUE(result.err.ends_with("Output: " + output + "\n")) << result.err;
}

// The report: one block on standard error, with the facts a user asked for.
TEST(FitCommand, ReportsOnStandardErrorOnly) {
  TempDir work;
  const std::string dir = work.path().string();
  const ProcessResult result =
      RunPalvex({"fit", "--size", "16x16", "--colors", "4", DataFile("pngsuite/basi6a16.png")},
                dir);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  const std::string& err = result.err;
  EXPECT_NE(err.find(", 32x32 RGBA 16-bit interlaced, with transparency\n"), std::string::npos)
      << err;
  EXPECT_NE(err.find("\nBackground: #ffffff\n"), std::string::npos) << err;
  EXPECT_NE(err.find("\nResult: 16x16, 4 colors, 2 bits per pixel, 85 of 85 bytes\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("\nQuality: OKLab error "), std::string::npos) << err;
  EXPECT_NE(err.find(", luma SSIM "), std::string::npos) << err;
  EXPECT_NE(err.find("\nChoice: "), std::string::npos) << err;
  EXPECT_TRUE(err.ends_with("\nOutput: a.txt\n")) << err;
  const std::string command_file = ReadFile(work.File("a.txt"));
  EXPECT_TRUE(command_file.starts_with("\"CMDS\",")) << command_file;
}

// "-" reads the PNG from standard input and writes the result to standard output, which then
// carries nothing else; --show moves to standard error to keep it so.
TEST(FitCommand, StandardInputAndOutput) {
  TempDir work;
  const std::string dir = work.path().string();
  const std::string input = DataFile("pngsuite/basn2c16.png");
  ASSERT_EQ(RunPalvex({"fit", "-q", "--format", "hex", "-o", "file.hex", input}, dir).exit_status,
            0);
  const ProcessResult piped =
      RunPalvex({"fit", "--format", "hex", "-o", "-", "--show", "-"}, dir, "", input);
  ASSERT_EQ(piped.exit_status, 0) << piped.err;
  EXPECT_EQ(piped.out, ReadFile(work.File("file.hex")));
  EXPECT_NE(piped.err.find("Input: standard input, 32x32 RGB 16-bit\n"), std::string::npos)
      << piped.err;
  EXPECT_NE(piped.err.find("\xe2\x96\x80"), std::string::npos) << "--show went to stderr";

  ASSERT_EQ(RunPalvex({"fit", "-q", "--format", "png", "-o", "file.png", input}, dir).exit_status,
            0);
  const ProcessResult png = RunPalvex({"fit", "-q", "--format", "png", "-o", "-", input}, dir);
  ASSERT_EQ(png.exit_status, 0) << png.err;
  EXPECT_EQ(png.raw_out, ReadFile(work.File("file.png")));  // bytes as written, line ends too
  EXPECT_EQ(png.err, "");

  // --show on standard output otherwise: one line per two rows, each closing its colours.
  const ProcessResult shown =
      RunPalvex({"fit", "-q", "--size", "3x3", "--show", "-o", "x.txt", input}, dir);
  ASSERT_EQ(shown.exit_status, 0) << shown.err;
  EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '\n'), 2) << shown.out;
  EXPECT_TRUE(shown.out.ends_with("\x1b[0m\n")) << shown.out;
  EXPECT_TRUE(shown.out.starts_with("\x1b[38;2;")) << shown.out;

  // The report for programs on standard output keeps it to itself too.
  const ProcessResult reported = RunPalvex(
      {"fit", "-q", "--size", "3x3", "--show", "--json", "-", "-o", "x.txt", input}, dir);
  ASSERT_EQ(reported.exit_status, 0) << reported.err;
  EXPECT_TRUE(reported.out.starts_with("{\n")) << reported.out;
  EXPECT_TRUE(reported.out.ends_with("}\n")) << reported.out;
  EXPECT_EQ(reported.out.find('\x1b'), std::string::npos) << reported.out;
  EXPECT_TRUE(reported.err.starts_with("\x1b[38;2;")) << reported.err;
}

TEST(FitCommand, PreviewShowsInputAndResultEnlarged) {
  TempDir work;
  const std::string dir = work.path().string();
  const ProcessResult result = RunPalvex(
      {"fit", "-q", "--size", "16x16", "--preview", "preview.png",
       DataFile("pngsuite/basn6a08.png")},
      dir);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const RgbaRead preview = ReadRgba(work.File("preview.png"));
  ASSERT_TRUE(preview.ok) << preview.err;
  EXPECT_EQ(preview.source.color_type, PNG_COLOR_TYPE_RGB);
  // 16 rows enlarged 8 times; the 32-row input 4 times, to the same height; margins of 8.
  EXPECT_EQ(preview.source.pixels.height, 8 + 128 + 8);
  EXPECT_EQ(preview.source.pixels.width, 8 + 128 + 8 + 128 + 8);
}

// The result and the preview appear together or not at all. A failure on either, before or
// after the other was written, leaves the folder exactly as it was, existing outputs
// included, with no temporary behind; standard output, which cannot be taken back, is
// written only after every file.
TEST(FitCommand, OutputsAreWrittenWholeOrNotAtAll) {
  const auto unopenable = [](const std::string& name) {
    return "Error... File " + name + " cannot be opened\nError... Failed to write " + name + "\n";
  };
  struct Case {
    std::vector<std::string> outputs;
    std::string err;
  };
  const std::vector<Case> failures = {
      {{"-o", "out.hex", "--preview", "nowhere/look.png"}, unopenable("nowhere/look.png")},
      {{"-o", "nowhere/out.hex", "--preview", "look.png"}, unopenable("nowhere/out.hex")},
      {{"-o", "-", "--preview", "nowhere/look.png"}, unopenable("nowhere/look.png")},
      {{"-o", "out.hex", "--preview", "."}, unopenable(".")},
#ifndef _WIN32
      {{"-o", "out.hex", "--preview", "/dev/full"}, "Error... Failed to write /dev/full\n"},
      {{"-o", "/dev/full", "--preview", "look.png"}, "Error... Failed to write /dev/full\n"},
#endif
  };
  for (const Case& c : failures) {
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(c.outputs) + (existing ? " over old files" : ""));
      TempDir work;
      WritePngFixture(work.File("in.png"), SmallRgba());
      if (existing) {
        WriteFile(work.File("out.hex"), "old result");
        WriteFile(work.File("look.png"), "old preview");
      }
      const std::map<std::string, std::string> before = FilesIn(work);
      std::vector<std::string> arguments = {"fit", "-q", "--format", "hex"};
      arguments.insert(arguments.end(), c.outputs.begin(), c.outputs.end());
      arguments.push_back("in.png");
      const ProcessResult result = RunPalvex(arguments, work.path().string());
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(result.raw_out, "");
      EXPECT_EQ(FilesIn(work), before);
    }
  }

  // Success replaces both, and leaves nothing else.
  TempDir work;
  const std::string dir = work.path().string();
  WritePngFixture(work.File("in.png"), SmallRgba());
  ASSERT_EQ(RunPalvex({"fit", "-q", "--format", "hex", "-o", "ref.hex", "--preview", "ref.png",
                       "in.png"},
                      dir)
                .exit_status,
            0);
  const std::string hex = ReadFile(work.File("ref.hex"));
  const std::string preview = ReadFile(work.File("ref.png"));
  WriteFile(work.File("out.hex"), "old result");
  WriteFile(work.File("look.png"), "old preview");
  const ProcessResult replaced = RunPalvex(
      {"fit", "-q", "--format", "hex", "-o", "out.hex", "--preview", "look.png", "in.png"}, dir);
  ASSERT_EQ(replaced.exit_status, 0) << replaced.err;
  const std::map<std::string, std::string> expected = {
      {"in.png", ReadFile(work.File("in.png"))}, {"ref.hex", hex}, {"ref.png", preview},
      {"out.hex", hex}, {"look.png", preview}};
  EXPECT_EQ(FilesIn(work), expected);

  // The result on standard output, the preview in a file.
  const ProcessResult piped = RunPalvex(
      {"fit", "-q", "--format", "hex", "-o", "-", "--preview", "look.png", "in.png"}, dir);
  ASSERT_EQ(piped.exit_status, 0) << piped.err;
  EXPECT_EQ(piped.raw_out, hex);
  EXPECT_EQ(FilesIn(work), expected);
}

#ifndef _WIN32
// A file name as long as the folder allows (255 bytes on common file systems) is written
// as it would be without staging: the temporary's name must not be longer than its target's.
// Not on Windows, where the test folder's path and such a name pass its 260-character bound.
TEST(FitCommand, ATargetWithTheLongestNameIsWritten) {
  TempDir work;
  WritePngFixture(work.File("in.png"), SmallRgba());
  const std::string name = std::string(251, 'a') + ".hex";
  const ProcessResult result =
      RunPalvex({"fit", "-q", "--format", "hex", "-o", name, "in.png"}, work.path().string());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::map<std::string, std::string> files = FilesIn(work);
  EXPECT_EQ(files.size(), 2u);
  EXPECT_TRUE(files.contains(name));
}

// A target that is not a regular file is written into, never replaced: a device stays a
// device, and a link stays a link to the file it names, which receives the output.
TEST(FitCommand, OutputsThatAreNotFilesAreWrittenIntoNotReplaced) {
  TempDir work;
  const std::string dir = work.path().string();
  WritePngFixture(work.File("in.png"), SmallRgba());
  ASSERT_EQ(RunPalvex({"fit", "-q", "--format", "hex", "-o", "ref.hex", "in.png"}, dir).exit_status,
            0);
  ASSERT_EQ(RunPalvex({"fit", "-q", "-o", "/dev/null", "--preview", "look.png", "in.png"}, dir)
                .exit_status,
            0);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  EXPECT_TRUE(FileExists(work.File("look.png")));

  std::filesystem::create_symlink("real.hex", work.path() / "link.hex");
  WriteFile(work.File("real.hex"), "old");
  ASSERT_EQ(RunPalvex({"fit", "-q", "--format", "hex", "-o", "link.hex", "in.png"}, dir)
                .exit_status,
            0);
  EXPECT_TRUE(std::filesystem::is_symlink(work.path() / "link.hex"));
  EXPECT_EQ(ReadFile(work.File("real.hex")), ReadFile(work.File("ref.hex")));
}
#endif

// A tiny file claiming the largest image palvex reads, or more, fails in little
// memory, as the conversion commands do.
TEST(FitCommand, ImagesClaimedInAFewBytesAreRefusedInLittleMemory) {
  TempDir work;
  const std::string dir = work.path().string();
  for (const char* name :
       {"rgb-claims-16384x16384.png", "interlaced-rgb-claims-16384x16384.png",
        "interlaced-palette-claims-16384x16384.png", "itxt-chunk-claims-gigabytes.png"}) {
    WriteFile(work.File("huge.png"), ReadFile(DataFile(std::string("regressions/png/") + name)));
    const ProcessResult result = RunPalvex({"fit", "huge.png"}, dir);
    EXPECT_EQ(result.exit_status, 1) << name;
    EXPECT_TRUE(result.err.ends_with("Error... Failed to read huge.png\n")) << result.err;
    EXPECT_LT(result.peak_memory_kb, 200 * 1024) << name;
  }
  // Past the bound: refused from the header alone, with the conversion commands' line.
  WriteFile(work.File("huge.png"),
            WithSize(ReadFile(DataFile("regressions/png/rgb-claims-16384x16384.png")), 20000,
                     20000));
  const ProcessResult over = RunPalvex({"fit", "huge.png"}, dir);
  EXPECT_EQ(over.exit_status, 1);
  EXPECT_EQ(over.err,
            "Error... Image size 20000x20000 is larger than 268435456 pixels\n"
            "Error... Failed to read huge.png\n");
}

}  // namespace
}  // namespace palvex::test
