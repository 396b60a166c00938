// Where the Windows build's bytes differ from Linux on purpose, and what stays the same. The
// program opens files and writes its standard streams through the C runtime as its
// interfaces were specified: standard streams and IM0 text ("r", "w") in text mode, PNG
// files ("rb", "wb") in binary mode. Each case states both platforms' bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert_cli/image_converter.h"
#include "test_support.h"

namespace palvex::test {
namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// The line ends the platform's text-mode standard streams write.
std::string Lines(const std::string& text) {
  if (!kWindows) return text;
  std::string crlf;
  for (const char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

// 1. Standard output and standard error end lines with "\r\n" on Windows, ours and libpng's
//    alike, and stay in order; a message without a line end gets none.
TEST(Portability, StandardStreamsEndLinesInTextMode) {
  TempDir dir;
  WritePngFixture(dir.File("in.png"), ExamplePng());
  const std::string png = ReadFile(dir.File("in.png"));
  WriteFile(dir.File("cut.png"), png.substr(0, 40));
  WriteFile(dir.File("86.dec"), "73 77 48 86 15 33 17 1 2 0 0 0 255 255 255");

  const ProcessResult version = RunPalvex({"--version"}, dir.path().string());
  EXPECT_EQ(version.raw_out,
            Lines("palvex Version v1.0.0\nCopyright (c) 2026 The palvex developers\n"));

  const ProcessResult converted = RunPalvex({"p2h", "-o", "out.hex", "in.png"},
                                            dir.path().string());
  EXPECT_EQ(converted.raw_out, Lines("Convert in.png -> out.hex\n"));
  EXPECT_EQ(converted.exit_status, 0);

  // libpng's own line, through the runtime's narrow stream, then ours.
  const ProcessResult cut = RunPalvex({"s", "cut.png"}, dir.path().string());
  EXPECT_TRUE(cut.raw_err.starts_with("libpng error: ")) << cut.raw_err;
  EXPECT_TRUE(cut.raw_err.ends_with(Lines("\nFailed to read cut.png\n"))) << cut.raw_err;
  EXPECT_EQ(cut.raw_err, Lines(cut.err));

  const ProcessResult too_large = RunPalvex({"d2p", "86.dec"}, dir.path().string());
  EXPECT_EQ(too_large.raw_out, Lines("\n\nTotal image data size: 86\n\n\n"));
  EXPECT_EQ(too_large.raw_err, "Error... Image data is tool large");
}

// 2. The files palvex writes are the same bytes on both: PNG files are binary, and the IM0
//    texts, written in text mode ("w"), hold no line break that Windows could change.
TEST(Portability, OutputFilesAreTheSameBytes) {
  TempDir dir;
  WritePngFixture(dir.File("in.png"), ExamplePng());
  const std::string hex = "494D30100F02020102000000FFFFFF60";
  for (const char* command : {"p2d", "p2h", "p2c"}) {
    const ProcessResult result = RunPalvex({command, "-o", "out.txt", "in.png"},
                                           dir.path().string());
    EXPECT_EQ(result.exit_status, 0) << command;
    EXPECT_EQ(ReadFile(dir.File("out.txt")).find_first_of("\r\n"), std::string::npos) << command;
  }
  WriteFile(dir.File("in.hex"), hex);
  ASSERT_EQ(RunPalvex({"h2p", "-o", "out.png", "in.hex"}, dir.path().string()).exit_status, 0);
  ASSERT_EQ(RunPalvex({"p2h", "-o", "back.hex", "out.png"}, dir.path().string()).exit_status, 0);
  EXPECT_EQ(ReadFile(dir.File("back.hex")), hex);
}

// 3. IM0 text is read in text mode ("r"). On Windows "\r\n" reads as one "\n", and a 0x1A
//    byte ends the file. Decimal text reads the same either way (white space is white space,
//    and 0x1A, not a number, stops the reading on Linux too); hexadecimal text, read in pairs
//    of characters, shifts after a line break and loses what follows a 0x1A.
TEST(Portability, TextModeReadingOfIm0Text) {
  struct Case {
    const char* name;
    TextFormat format;
    std::string text;
    std::vector<std::int32_t> linux_palette, windows_palette;
    std::vector<std::int32_t> linux_pixels, windows_pixels;
  };
  const Case cases[] = {
      {"decimal across lines", TextFormat::kDecimal,
       "73 77 48 16 15 2 2 1 2\r\n0 0 0 255 255 255\r\n96\r\n", {0x000000, 0xFFFFFF},
       {0x000000, 0xFFFFFF}, {0, 1, 1, 0}, {0, 1, 1, 0}},
      {"decimal with 0x1A", TextFormat::kDecimal, "73 77 48 16 15 2 2 1 2 0 0 0 255\x1a 255 255 96",
       {0x000000, 0xFF0000}, {0x000000, 0xFF0000}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"hexadecimal ending in a line break", TextFormat::kHexadecimal,
       "494D30100F02020102000000FFFFFF60\r\n", {0x000000, 0xFFFFFF}, {0x000000, 0xFFFFFF},
       {0, 1, 1, 0}, {0, 1, 1, 0}},
      // Linux reads "\r\n" as one pair (0); Windows reads "\n0", and every later pair moves.
      {"hexadecimal across lines", TextFormat::kHexadecimal,
       "494D30100F0202010200\r\n0000FFFFFF60", {0x000000, 0x00FFFF}, {0x000000, 0x0FFFFF},
       {1, 1, 1, 1}, {1, 1, 1, 1}},
      // Linux reads "\x1a0" as a pair that is no number (0) and goes on; Windows stops.
      {"hexadecimal with 0x1A", TextFormat::kHexadecimal, "494D30100F0202010200\x1a" "0000FFFFFF60",
       {0x000000, 0x0FFFFF}, {0x000000, 0x000000}, {1, 1, 1, 1}, {0, 0, 0, 0}},
  };
  TempDir dir;
  const std::string path = dir.File("in.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path, c.text);
    ImageConverter converter;
    ConsoleCapture console;
    ASSERT_TRUE(converter.ReadText(Wide(path).c_str(), c.format)) << console.Err();
    EXPECT_EQ(converter.image().palette, kWindows ? c.windows_palette : c.linux_palette);
    EXPECT_EQ(converter.image().pixels, kWindows ? c.windows_pixels : c.linux_pixels);
  }
}

// 4. On a console the text goes to the console as UTF-16 (WriteConsoleW), so that characters
//    outside the console's code page show as they are: tests/check_windows_exe.sh runs
//    palvex.exe on a terminal for that, since Wine gives a console only to a program that
//    runs on one.

}  // namespace
}  // namespace palvex::test
