// `palvex view`, run as a user runs it (a separate process, so that both streams, the exit
// status and the files left behind show): every kind of input, the description, the picture
// drawn in the terminal and written enlarged, malformed inputs named where they break, its
// options, and `view` as an ordinary word anywhere but first.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "im0/c_source.h"
#include "im0/encode_im0.h"
#include "im0/text_encodings.h"
#include "png_reading.h"
#include "test_support.h"

namespace palvex::test {
namespace {

// Runs the built binary in a temporary directory and compares its streams, exit status and files
// with exact expectations. One small image is the common thread: FixtureImage goes through the
// project's encoder to give IM0 text and C source, FixturePng gives the same pixels as a PNG, and
// kFixtureDescription is what view should say about any of them. ReadPicture turns the terminal
// drawing back into colours, so a picture can be compared with FixtureColors instead of with
// escape codes. The malformed inputs are mostly written out by hand, because the encoder would not
// produce them, and their expected line and column numbers are tied to the exact spelling of each
// text.
constexpr char kHint[] = "Use palvex view --help for detailed information\n";

// ---- Fixtures --------------------------------------------------------------------------

// A 5x3 image in four colours, all in use, at two bits: 9 + 12 + 4 = 25 bytes of IM0 data.
const std::vector<std::uint32_t> kPalette = {0x000000, 0xFFFFFF, 0xE02020, 0x2040C0};
// Row by row this is 0 1 2 3 0, then 1 2 3 0 1, then 3 3 2 1 0. No mirror image of it equals
// itself, so a reader that swaps left and right or top and bottom gives a different list. Fifteen
// pixels at two bits are 30 bits, which fill 4 bytes because rows follow each other without
// padding; padding each row to a whole byte would take 6.
const std::vector<std::uint32_t> kPixels = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 3, 3, 2, 1, 0};
constexpr int kWidth = 5;
constexpr int kHeight = 3;

// Builds the image in the form the encoder takes, palette entries as 0xRRGGBB numbers and pixels
// as palette indices. It makes a fresh object on each call, so FixtureText and FixtureCSource each
// encode a copy of their own.
IndexedImage FixtureImage() {
  IndexedImage image;
  image.width = kWidth;
  image.height = kHeight;
  image.pixel_num = kWidth * kHeight;
  image.color_num = static_cast<std::int32_t>(kPalette.size());
  // Eight bits here, yet kFixtureDescription expects 2 bits per pixel: the width in the encoded
  // data follows from the four colours, not from this field.
  image.bit_num = 8;
  for (const std::uint32_t color : kPalette) image.palette.push_back(std::int32_t(color));
  for (const std::uint32_t index : kPixels) image.pixels.push_back(std::int32_t(index));
  // One mark per palette entry, all set because each of the four colours occurs in kPixels.
  image.used.assign(kPalette.size(), 1);
  return image;
}

// The fixture as palvex writes it in `format`, through the converter's own encoder.
std::string FixtureText(TextFormat format) {
  // Not const, and the same in FixtureCSource: the encoder is handed a local image that nothing
  // else reads afterwards.
  IndexedImage image = FixtureImage();
  const std::optional<Im0Data> data = EncodeIm0(image);
  EXPECT_TRUE(data.has_value());
  // A fixed date keeps the command file the same from run to run. tm_year counts from 1900 and
  // tm_mon from 0, so 126, 11 and 15 are 15 December 2026; the time fields stay zero.
  std::tm date{};
  date.tm_year = 126;
  date.tm_mon = 11;
  date.tm_mday = 15;
  return FormatIm0Text(*data, format, date);
}

// The fixture as `palvex fit --format c` writes it.
std::string FixtureCSource() {
  IndexedImage image = FixtureImage();
  const std::optional<Im0Data> data = EncodeIm0(image);
  EXPECT_TRUE(data.has_value());
  return FormatIm0CSource(*data, "icon");
}

// Stores the pixels at 8 bits per index, wider than the 2 bits they need. The description expected
// for it is still the shared one, so the conversion has to narrow the indices just as the encoder
// does for the text forms.
PngFixture FixturePng() {
  PngFixture png;
  png.width = kWidth;
  png.height = kHeight;
  png.color_type = PNG_COLOR_TYPE_PALETTE;
  png.bit_depth = 8;
  png.samples = kPixels;
  png.palette = kPalette;
  return png;
}

// The size is 9 header bytes, 4 x 3 palette bytes and 4 pixel bytes. Tests put the "Input:" line
// before this text and look for the picture or the "Output:" line right after it, so its final
// line break matters.
const std::string kFixtureDescription =
    "Image: 5x3, 4 colors, 2 bits per pixel, 25 bytes (a command carries 85)\n"
    "Palette: 0 #000000, 1 #ffffff, 2 #e02020, 3 #2040c0\n";

// The colours a terminal picture shows, read back from its escape codes: each cell an upper
// half block, the top pixel's colour as foreground and the bottom one's as background (none
// below an odd last row). 0xRRGGBB, row-major; empty when the text is not such a picture.
struct DrawnPicture {
  // Both sizes count image pixels, not terminal cells: one line of cells stands for two pixel
  // rows, or for one at an odd bottom edge.
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// Walks the text once with a single cursor, `at`, and gives up with an empty picture at the first
// thing that does not fit. Text after the drawing counts as a misfit too, so a match also shows
// that the picture is the last thing printed. The 5x3 fixture takes two lines of cells: the first
// yields rows 0 and 1, the second row 2 alone.
DrawnPicture ReadPicture(const std::string& text) {
  std::vector<std::vector<std::uint32_t>> rows;
  std::size_t at = 0;
  // Reads one colour code if it starts at the cursor. When the lead does not match, the cursor
  // stays where it is, which lets the caller try another code at the same place.
  const auto color = [&](const std::string& lead, std::uint32_t& rgb) {
    if (text.compare(at, lead.size(), lead) != 0) return false;
    at += lead.size();
    rgb = 0;
    for (int component = 0; component < 3; ++component) {
      std::size_t used = 0;
      // Shifts the earlier components up by one byte each: "224;32;32m" goes from 0xE0 to 0xE020
      // to 0xE02020. stoi stops at the first character that is not a digit and reports how many it
      // used.
      rgb = rgb << 8 | static_cast<std::uint32_t>(std::stoi(text.substr(at), &used));
      at += used + 1;  // the ';' or the closing 'm'
    }
    return true;
  };
  while (at < text.size()) {
    std::vector<std::uint32_t> top, bottom;
    // One pass per cell, in the fixed order foreground, background, block character. The reset
    // code ends the line; if the text runs out first, the next colour fails to match and the
    // picture is rejected.
    while (text.compare(at, 4, "\x1b[0m") != 0) {
      std::uint32_t upper = 0, lower = 0;
      if (!color("\x1b[38;2;", upper)) return {};
      // A cell has either a background colour, which is the lower pixel, or the code for the
      // default background, which means there is no pixel below. Anything else is not the expected
      // drawing.
      if (color("\x1b[48;2;", lower)) {
        bottom.push_back(lower);
      } else if (text.compare(at, 5, "\x1b[49m") == 0) {
        at += 5;
      } else {
        return {};
      }
      // The upper half block U+2580 in UTF-8. The foreground paints its top half and the
      // background shows through below, which is why the first colour belongs to the upper row.
      if (text.compare(at, 3, "\xe2\x96\x80") != 0) return {};
      at += 3;
      top.push_back(upper);
    }
    // The reset has to come right before the line break; otherwise the last background colour
    // would run on past the edge of the picture.
    if (text.compare(at, 5, "\x1b[0m\n") != 0) return {};
    at += 5;
    rows.push_back(top);
    // An empty list means that no cell of the line had a lower pixel, as on an odd last row. If
    // just some cells lack one, the shorter row is kept and fails the width check below.
    if (!bottom.empty()) rows.push_back(bottom);
  }
  DrawnPicture picture;
  picture.height = static_cast<int>(rows.size());
  picture.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  for (const auto& row : rows) {
    // Rows of unequal length are no rectangle, so they give the empty picture instead of a pixel
    // list whose positions would be off.
    if (static_cast<int>(row.size()) != picture.width) return {};
    picture.pixels.insert(picture.pixels.end(), row.begin(), row.end());
  }
  return picture;
}

// Replaces each index by its palette colour, since a drawing holds colours and no indices. The
// result has the same order and 0xRRGGBB form as DrawnPicture::pixels, so the two compare
// directly.
std::vector<std::uint32_t> FixtureColors() {
  std::vector<std::uint32_t> colors;
  for (const std::uint32_t index : kPixels) colors.push_back(kPalette[index]);
  return colors;
}

// ---- Every kind of input -----------------------------------------------------------------

TEST(ViewCommand, EveryKindOfInputShowsTheSameImage) {
  const TempDir dir;
  const std::string decimal = FixtureText(TextFormat::kDecimal);
  const std::string hexadecimal = FixtureText(TextFormat::kHexadecimal);
  const std::string command_file = FixtureText(TextFormat::kCommandFile);
  WriteFile(dir.File("icon.dec"), decimal);
  WriteFile(dir.File("icon.hex"), hexadecimal);
  WriteFile(dir.File("icon.cmd"), command_file);
  // Detected from the content, whatever the name says.
  WriteFile(dir.File("hex.dec"), hexadecimal);
  // As an editor may leave them: values spread over lines, a final line break.
  std::string spread_hex;
  // Takes two digits, one byte, at a time. i % 16 is 14 for each eighth pair, so lines hold eight
  // values: the fixture's 25 bytes make three full lines and one value on a fourth.
  for (std::size_t i = 0; i < hexadecimal.size(); i += 2) {
    spread_hex += hexadecimal.substr(i, 2) + (i % 16 == 14 ? "\n" : " ");
  }
  WriteFile(dir.File("spread.hex"), spread_hex + "\n");
  std::string split_command = command_file;
  // Puts a line break after the comma in front of each field that begins with 4, so ,"48" becomes
  // a comma, CR LF, then "48". Stepping 3 ahead passes the comma and the break and lands on the
  // quote, so the same place is not found again.
  for (std::size_t at = 0; (at = split_command.find(",\"4", at)) != std::string::npos; at += 3) {
    split_command.replace(at, 1, ",\r\n");
  }
  WriteFile(dir.File("split.cmd"), split_command + "\n");
  WritePngFixture(dir.File("icon.png"), FixturePng());
  // C source as fit writes it, and bytes as a person may paste them: comments, decimal values,
  // no declaration, no final comma.
  const std::string c_source = FixtureCSource();
  WriteFile(dir.File("icon.c"), c_source);
  // Cuts out what lies between the braces, without the braces and the declaration, leaving a bare
  // list of values.
  const std::size_t open = c_source.find('{') + 1;
  std::string pasted =
      "// from the firmware\n" + c_source.substr(open, c_source.find('}') - open) + "\n";
  // The first "0x4d" is byte 1 of the signature. Decimal 77 is the same byte, so the image stays
  // as it was while the list now mixes both notations and has a comment in the middle.
  pasted.replace(pasted.find("0x4d"), 4, "77 /* M */");
  pasted.erase(pasted.rfind(','), 1);
  WriteFile(dir.File("pasted.txt"), pasted);

  struct Case {
    std::vector<std::string> arguments;
    std::string stdin_file;  // empty: none
    std::string input_line;
  };
  // The input line names the file as it was typed, or "standard input" for a dash, followed by the
  // kind found in the content. A dash after "--" still means standard input.
  const std::vector<Case> cases = {
      {{"view", "icon.dec"}, "", "Input: icon.dec, decimal IM0 text\n"},
      {{"view", "icon.hex"}, "", "Input: icon.hex, hexadecimal IM0 text\n"},
      {{"view", "icon.cmd"}, "", "Input: icon.cmd, command file\n"},
      {{"view", "hex.dec"}, "", "Input: hex.dec, hexadecimal IM0 text\n"},
      {{"view", "spread.hex"}, "", "Input: spread.hex, hexadecimal IM0 text\n"},
      {{"view", "split.cmd"}, "", "Input: split.cmd, command file\n"},
      {{"view", "icon.png"}, "", "Input: icon.png, palette PNG, as p2h converts it\n"},
      {{"view", "icon.c"}, "", "Input: icon.c, C array of IM0 data\n"},
      {{"view", "pasted.txt"}, "", "Input: pasted.txt, C array of IM0 data\n"},
      {{"view", "-"}, "icon.cmd", "Input: standard input, command file\n"},
      {{"view", "--", "-"}, "icon.png",
       "Input: standard input, palette PNG, as p2h converts it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back() + " " + c.stdin_file);
    const ProcessResult result =
        RunPalvex(c.arguments, dir.path().string(), "",
                  c.stdin_file.empty() ? "/dev/null" : dir.File(c.stdin_file));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
    const std::string description = c.input_line + kFixtureDescription;
    // This has to stop the test on a mismatch: the next line cuts the output at the length of the
    // description, and substr throws when the output is shorter than that.
    ASSERT_TRUE(result.out.starts_with(description)) << result.out;
    const DrawnPicture picture = ReadPicture(result.out.substr(description.size()));
    EXPECT_EQ(picture.width, kWidth);
    EXPECT_EQ(picture.height, kHeight);
    EXPECT_EQ(picture.pixels, FixtureColors());
  }
}

#ifndef _WIN32
// A PNG through a pipe cannot be read twice: what told it apart from text is kept for the
// PNG reader.
TEST(ViewCommand, PngThroughAPipe) {
  const TempDir dir;
  WritePngFixture(dir.File("icon.png"), FixturePng());
  const std::string png = ReadFile(dir.File("icon.png"));
  const std::string fifo = dir.File("pipe");
  // Checked before the writer starts, because leaving the test with a thread that was not joined
  // would end the whole program.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a pipe for writing waits until someone opens it for reading, and the other way round.
  // The writer therefore needs a thread of its own while this one starts palvex.
  std::thread writer([&] {
    std::FILE* file = std::fopen(fifo.c_str(), "wb");
    if (file == nullptr) return;
    std::fwrite(png.data(), 1, png.size(), file);
    std::fclose(file);
  });
  const ProcessResult result = RunPalvex({"view", "-"}, dir.path().string(), "", fifo);
  // Joined before the checks, so the thread is finished before the strings it refers to can go
  // away.
  writer.join();
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.out.starts_with("Input: standard input, palette PNG, as p2h converts it\n" +
                                     kFixtureDescription))
      << result.out;
}
#endif

// ---- The description -------------------------------------------------------------------

TEST(ViewCommand, DescriptionWrapsThePaletteMarksUnusedColorsAndTheBudget) {
  const TempDir dir;
  struct Case {
    std::string text;
    std::string description;
  };
  // Ten colours at four bits, colour 8 in no pixel, 10x10: 9 + 30 + 50 = 89 bytes.
  std::string ten_colors = "73 77 48 89 39 10 10 4 10";
  // The red component grows by 16 per colour, so colour 9 is 144 0 255 and prints as #9000ff. The
  // different values make a wrong palette position visible in the description.
  for (int i = 0; i < 10; ++i) {
    ten_colors.append(" ").append(std::to_string(i * 16)).append(" 0 255");
  }
  // Byte 1 holds the indices 0 and 1, and byte 151, which is 0x97, holds 9 and 7. The pixels thus
  // use colours 0, 1, 7 and 9, and the description marks 2 to 6 and 8 as unused.
  for (int i = 0; i < 50; ++i) ten_colors += i % 2 == 0 ? " 1" : " 151";  // 0 1 9 7
  // The first case breaks its palette line after eight colours and indents the rest to line up
  // below the first. The second has one colour and one pixel, 9 + 3 + 1 = 13 bytes, and shows the
  // singular "1 color, 1 bit".
  const std::vector<Case> cases = {
      {ten_colors,
       "Image: 10x10, 10 colors, 4 bits per pixel, 89 bytes, more than the 85 a command "
       "carries\n"
       "Palette: 0 #0000ff, 1 #1000ff, 2 #2000ff (unused), 3 #3000ff (unused), 4 #4000ff "
       "(unused), 5 #5000ff (unused), 6 #6000ff (unused), 7 #7000ff,\n"
       "         8 #8000ff (unused), 9 #9000ff\n"},
      {"73 77 48 13 12 1 1 1 1 1 2 3 0",
       "Image: 1x1, 1 color, 1 bit per pixel, 13 bytes (a command carries 85)\n"
       "Palette: 0 #010203\n"},
  };
  for (const Case& c : cases) {
    WriteFile(dir.File("in.txt"), c.text);
    const ProcessResult result = RunPalvex({"view", "in.txt"}, dir.path().string());
    EXPECT_EQ(result.err, "");
    // Compares just the start, because the terminal picture follows the description.
    EXPECT_TRUE(result.out.starts_with("Input: in.txt, decimal IM0 text\n" + c.description))
        << result.out;
  }
}

// ---- Malformed inputs --------------------------------------------------------------------

TEST(ViewCommand, MalformedInputsAreNamedWhereTheyBreak) {
  // The eight fields before the data: the mark, the date and time as six two-digit fields, then
  // "DLD". They take 7 + 6 x 5 + 6 = 43 characters, so whatever a case appends starts at column 44
  // with field 9, the count of data fields.
  const std::string cmd = "\"CMDS\",\"26\",\"12\",\"15\",\"04\",\"13\",\"27\",\"DLD\",";
  struct Case {
    std::string text;
    std::string error;  // after "Error... in.txt: "
  };
  // Lines and columns count from 1, bytes, pixels and colours from 0, and command fields from 1.
  // Data that ends early is reported one place past the text: "73 77 48 25 21" has 14 characters
  // and breaks at column 15. In command files a byte is two fields, each 48 plus four bits:
  // "52","57" is 4 and 9, so 0x49, and "52","62" is 0x4E, reported at the first of its two fields.
  // One-bit pixels start at the high bit, so 128 gives its first pixel colour 1.
  const std::vector<Case> cases = {
      // Decimal text: the values, then the data they make.
      {"73 77 48 25 21 5 3 2 4 0 0 0 25x5", "line 1, column 30: \"25x5\" is not a decimal number"},
      {"73 77 48\n25 21 5 3 2 4 0 0 256",
       "line 2, column 19: \"256\" is more than a byte holds (255)"},
      {"73 78 48", "line 1, column 4: byte 1 (signature) is 78 (0x4E), where IM0 data starts "
                   "with 73 77 48 (\"IM0\")"},
      {"73 77 48 25 21", "line 1, column 15: the data ends after 5 bytes, in the header, at "
                         "byte 5 (width)"},
      {"73 77 48 25 21 5 0 2 4", "line 1, column 18: byte 6 (height) is 0"},
      {"73 77 48 25 21 5 3 3 4", "line 1, column 20: byte 7 (bits per index) is 3, not 1, 2, "
                                 "4 or 8"},
      {"73 77 48 25 21 5 3 1 4", "line 1, column 22: byte 8 (color count) is 4, more than 1 "
                                 "bit per index can tell apart (2)"},
      {"73 77 48 25 20 5 3 2 4", "line 1, column 13: byte 4 (image address) is 20, but the "
                                 "pixels start at byte 21, after the palette of 4 colors"},
      {"73 77 48 26 21 5 3 2 4", "line 1, column 10: byte 3 (total size) is 26, but 5x3 "
                                 "pixels at 2 bits with 4 colors take 25 bytes"},
      {"73 77 48 25 21 5 3 2 4 0 0 0 255 255\n",
       "line 2, column 1: the data ends after 14 of its 25 bytes, in the palette, at the blue "
       "of color 1"},
      {"73 77 48 13 12 1 1 1 1 1 2 3 0 0",
       "line 1, column 32: the data has 14 bytes, 1 more than byte 3 (total size) states: byte "
       "13 on is left over"},
      {"73 77 48 13 12 1 1 1 1 1 2 3 128",
       "line 1, column 30: byte 12 gives pixel 0 (row 0, column 0) color 1, but the palette "
       "has 1 color"},
      {"73 77 48 14 12 3 3 1 1 1 2 3 0 128",
       "line 1, column 32: byte 13 gives pixel 8 (row 2, column 2) color 1, but the palette "
       "has 1 color"},
      // Bits after the last pixel are no pixel's.
      {"73 77 48 14 12 3 3 1 2 1 2 3 4 5 6 0 127 x", "line 1, column 42: \"x\" is not a "
                                                    "decimal number"},
      // Hexadecimal text.
      {"494D30190F", "line 1, column 11: the data ends after 5 bytes, in the header, at byte 5 "
                     "(width)"},
      {"494D3019\n15G5", "line 2, column 3: \"G\" is not a hexadecimal digit"},
      {"494D3 019", "line 1, column 5: a value of one digit: hexadecimal values are two digits "
                    "each"},
      {"494D3019150503080400", "line 1, column 7: byte 3 (total size) is 25, but 5x3 "
                               "pixels at 8 bits with 4 colors take 36 bytes"},
      // Command files.
      {"\"CMDX\",", "line 1, column 1: field 1 is \"CMDX\", where a command file starts with "
                  "\"CMDS\""},
      {"\"CMDS\",\"26\",\"1\",", "line 1, column 13: field 3 (month) is \"1\", not two digits"},
      {"\"CMDS\",\"26\",\"12\",\"15\",\"04\",\"13\",\"27\"",
       "line 1, column 37: the file ends before field 8 (\"DLD\")"},
      {"\"CMDS\",\"26\",\"12\",\"15\",\"04\",\"13\",\"27\",\"DLX\",",
       "line 1, column 38: field 8 is \"DLX\", where the date is followed by \"DLD\""},
      {cmd + "\"4\",\"52\",\"57\",\n\"52\",\"64\",",
       "line 2, column 6: field 13 is \"64\", not 48 to 63 (48 plus four bits of a byte)"},
      {cmd + "\"6\",\"52\",\"57\",\"52\",\"61\",",
       "line 1, column 44: field 9 (the count of data fields) is 6, but 4 data fields follow"},
      {cmd + "\"3\",\"52\",\"57\",\"52\",", "line 1, column 58: field 12, the last, is half a "
                                          "byte: each byte takes two fields"},
      {cmd + "\"2\",\"52\",\n\"57", "line 2, column 1: field 11 has no closing quote on its "
                                   "line"},
      {cmd + "\"2\",\"52\" \"57\",", "line 1, column 53: a quote where a comma should follow "
                                    "field 10"},
      {cmd + "\"4\",\"52\",\"57\",\"52\",\"62\",",
       "line 1, column 58: byte 1 (signature) is 78 (0x4E), where IM0 data starts with 73 77 "
       "48 (\"IM0\")"},
      {cmd + "\"4\",\"52\",\"57\",\"52\",\"61\",", "line 1, column 68: the data ends after 2 "
                                                 "bytes, in the header, at byte 2 (signature)"},
      // C source: the declaration, then the values, then the data they make.
      {"const unsigned char a[] = {\n  0x49, 0x4d, 0x300,\n};",
       "line 2, column 15: \"0x300\" is not a byte: 0x and one or two hexadecimal digits"},
      {"const unsigned char a[] = { 0x49, 0x4d, 0x30, 0x19 0x15 };",
       "line 1, column 57: the data ends after 5 bytes, in the header, at byte 5 (width)"},
      {"const unsigned char a[] = { 0x49, 0x4d, 0x30,, 0x19 };",
       "line 1, column 46: \",\" where a value should start"},
      {"const unsigned char a[] = { 0x49, 0x4d, 0x30, 300 };",
       "line 1, column 47: \"300\" is more than a byte holds (255)"},
      {"const unsigned char a[] = { 0x49, 0x4d, 0x30, 0x19", "line 1, column 51: the array "
                                                            "ends without \"}\""},
      {"static const uint8_t a[] = { 0x49, /* 0x4d, 0x30 };\n",
       "line 1, column 36: a comment that is never closed with */"},
      {"0x49, 0x4e, 0x30", "line 1, column 7: byte 1 (signature) is 78 (0x4E), where IM0 data "
                           "starts with 73 77 48 (\"IM0\")"},
      {"0x49, 0x4d, 0x30, 0xg1", "line 1, column 19: \"0xg1\" is not a byte: 0x and one or two "
                                 "hexadecimal digits"},
      {"0x49, 0x4d, 0x30 }", "line 1, column 18: \"}\" where a value should start"},
      // Neither.
      {"hello", "neither IM0 text (decimal, hexadecimal or a command file) nor a PNG"},
      {" \n ", "empty"},
  };
  const TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case overwrites the same file, so the name at the start of the error stays the same
    // throughout.
    WriteFile(dir.File("in.txt"), c.text);
    const ProcessResult result = RunPalvex({"view", "in.txt"}, dir.path().string());
    // Nothing may have been printed before the fault was found, not even the "Input:" line.
    EXPECT_EQ(result.out, "");
    // The whole of standard error is compared, which also shows that the usage hint given for
    // wrong options does not follow an error in the data.
    EXPECT_EQ(result.err, "Error... in.txt: " + c.error + "\n");
    EXPECT_EQ(result.exit_status, 1);
  }
}

// Covers refusals that depend on the kind of PNG or its size, and a file that is not there. The
// PNGs are complete and well formed, so the reason given has to be the rule they break and not
// damage to the file.
TEST(ViewCommand, PngsTheConvertersRefuseAreNamedWithTheReason) {
  const TempDir dir;
  PngFixture rgba;
  rgba.width = 1;
  rgba.height = 1;
  rgba.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
  rgba.samples = {1, 2, 3, 4};
  WritePngFixture(dir.File("rgba.png"), rgba);
  PngFixture wide = FixturePng();
  // One more than 255, the largest width that the single width byte of the IM0 header can hold.
  // The height is cut to 1 to keep the sample list short, and there must be one sample per pixel.
  wide.width = 256;
  wide.height = 1;
  wide.samples.assign(256, 1);
  WritePngFixture(dir.File("wide.png"), wide);

  ProcessResult result = RunPalvex({"view", "rgba.png"}, dir.path().string());
  EXPECT_EQ(result.err, "Error... rgba.png: an RGBA PNG, which the conversion commands do not "
                        "take (RGB and palette PNGs only; palvex fit takes any)\n");
  EXPECT_EQ(result.exit_status, 1);
  result = RunPalvex({"view", "wide.png"}, dir.path().string());
  EXPECT_EQ(result.err, "Error... wide.png: 256x1 pixels, larger than IM0 allows (255x255)\n");
  EXPECT_EQ(result.exit_status, 1);
  result = RunPalvex({"view", "missing.hex"}, dir.path().string());
  EXPECT_EQ(result.err, "Error... File missing.hex cannot be opened\n");
  EXPECT_EQ(result.exit_status, 1);
}

// A PNG of `width` x `height` whose data holds `data_rows` rows of zero bytes, each
// `row_bytes` long: a header that claims more pixels than the file holds.
std::string ClaimingPng(std::uint32_t width, std::uint32_t height, int color_type, int bit_depth,
                        std::size_t row_bytes, std::size_t data_rows) {
  // PNG stores its numbers with the highest byte first. The cast keeps the low eight bits of each
  // shifted value: 3000 is 0x0BB8 and becomes 00 00 0B B8.
  const auto big_endian = [](std::uint32_t value) {
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
    return bytes;
  };
  // A chunk is the length, the type, the data and a checksum. The length counts the data alone,
  // while the checksum covers type and data, which is why those two are joined first.
  const auto chunk = [&big_endian](const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return big_endian(static_cast<std::uint32_t>(data.size())) + body + big_endian(crc);
  };
  // Thirteen bytes: width, height, bit depth, colour type, then three zeros for the compression
  // method, the filter method and no interlacing.
  const std::string header = big_endian(width) + big_endian(height) +
                             static_cast<char>(bit_depth) + static_cast<char>(color_type) +
                             std::string(3, '\0');
  // The length comes from data_rows and not from the height, which is how the header can claim
  // more than the data delivers.
  const std::string raw(data_rows * (row_bytes + 1), '\0');  // each row: filter byte 0, then 0s
  std::string packed(compressBound(static_cast<uLong>(raw.size())), '\0');
  // compress reads this as the room available and writes back the size it used. It has to start at
  // the full buffer size, and the buffer is then cut to the result so that no spare zeros end up
  // in the chunk.
  uLongf packed_size = static_cast<uLongf>(packed.size());
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
           reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  packed.resize(packed_size);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
         chunk("IEND", "");
}

// What p2h refuses by the header (the kind, sides beyond IM0's) is refused before a pixel is
// decoded: a file that claims more pixels than it holds meets the refusal, not the end of its
// data. The size told is the file's own, whatever size palvex would work at.
TEST(ViewCommand, PngsAreRefusedByTheirHeaderAtTheirOwnSize) {
  const TempDir dir;
  struct Case {
    std::string name;
    std::string png;
    std::string refusal;
  };
  const std::string refused_kind =
      ", which the conversion commands do not take (RGB and palette PNGs only; palvex fit "
      "takes any)";
  // At 16 bits a channel, 16384x16384 RGBA is 2 GiB of pixels, while the file holds a single row
  // of 131072 bytes. The row lengths passed are bytes per pixel times width: 8, 1, 2 and 3 for the
  // four kinds. The complete 1100x20 file has to stay last, because the loop writes each case to
  // the same in.png and the fit run afterwards reads what is left there.
  const std::vector<Case> cases = {
      {"16-bit RGBA claiming 16384x16384",
       ClaimingPng(16384, 16384, PNG_COLOR_TYPE_RGB_ALPHA, 16, 8 * 16384, 1),
       "an RGBA PNG" + refused_kind},
      {"grey claiming 16384x16384", ClaimingPng(16384, 16384, PNG_COLOR_TYPE_GRAY, 8, 16384, 1),
       "a grey PNG" + refused_kind},
      {"grey and alpha claiming 9000x9000",
       ClaimingPng(9000, 9000, PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2 * 9000, 1),
       "a grey and alpha PNG" + refused_kind},
      {"RGB claiming 3000x2000", ClaimingPng(3000, 2000, PNG_COLOR_TYPE_RGB, 8, 3 * 3000, 1),
       "3000x2000 pixels, larger than IM0 allows (255x255)"},
      // Whole: 1100 wide is beyond the working size, at which fit would read it.
      {"RGB of 1100x20, whole", ClaimingPng(1100, 20, PNG_COLOR_TYPE_RGB, 8, 3 * 1100, 20),
       "1100x20 pixels, larger than IM0 allows (255x255)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.File("in.png"), c.png);
    const ProcessResult result = RunPalvex({"view", "in.png"}, dir.path().string());
    EXPECT_EQ(result.err, "Error... in.png: " + c.refusal + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exit_status, 1);
  }
  // The whole 1100x20 file is a good PNG: fit reads it, at a working size of its own.
  const ProcessResult fitted =
      RunPalvex({"fit", "-q", "-o", "out.hex", "--format", "hex", "in.png"}, dir.path().string());
  // A success here shows that ClaimingPng writes valid files when the rows match the header, so
  // the refusals above come from the rules of view and not from a badly built PNG.
  EXPECT_EQ(fitted.exit_status, 0) << fitted.err;
}

// ---- The enlarged PNG ------------------------------------------------------------------

TEST(ViewCommand, EnlargedPngHoldsEachPixelAsASquareOfItsColor) {
  const TempDir dir;
  WriteFile(dir.File("icon.cmd"), FixtureText(TextFormat::kCommandFile));
  // Scale 1 leaves the size as it is, 3 is an odd factor given as an option, and 8 is reached by
  // leaving the option out.
  for (const int scale : {1, 3, 8}) {
    SCOPED_TRACE(scale);
    std::vector<std::string> arguments = {"view", "-o", "big.png", "icon.cmd"};
    if (scale != 8) arguments.push_back("--scale=" + std::to_string(scale));  // 8: the default
    const ProcessResult result = RunPalvex(arguments, dir.path().string());
    EXPECT_EQ(result.err, "");
    // The full output is compared, so with -o to a file the "Output:" line takes the place of the
    // terminal picture.
    EXPECT_EQ(result.out, "Input: icon.cmd, command file\n" + kFixtureDescription +
                              "Output: big.png, " + std::to_string(kWidth * scale) + "x" +
                              std::to_string(kHeight * scale) + " (" + std::to_string(scale) +
                              " times)\n");
    const PngReadOutcome read = ReadPngFile(dir.File("big.png"));
    ASSERT_TRUE(read.ok) << read.err;
    // The sizes are settled before the loops, which compute positions in the pixel list from the
    // expected width and height.
    ASSERT_EQ(read.image.width, kWidth * scale);
    ASSERT_EQ(read.image.height, kHeight * scale);
    for (int y = 0; y < kHeight * scale; ++y) {
      for (int x = 0; x < kWidth * scale; ++x) {
        const std::int32_t index = read.image.pixels[y * kWidth * scale + x];
        // Whole-number division maps each output pixel back to its source. At scale 3, pixel x 7,
        // y 4 comes from column 2, row 1, which is entry 7 of kPixels: index 3, colour 0x2040C0.
        // Colours are compared and not indices, so the palette order of the written file does not
        // matter here.
        ASSERT_EQ(std::uint32_t(read.image.palette[index]),
                  kPalette[kPixels[(y / scale) * kWidth + x / scale]])
            << x << "," << y;
      }
    }
  }
  // At scale 1 the very PNG that d2p makes of the same data.
  WriteFile(dir.File("icon.dec"), FixtureText(TextFormat::kDecimal));
  // Giving --scale 1 as two words also covers the form without an equals sign, next to the
  // --scale=1 used in the loop.
  ASSERT_EQ(RunPalvex({"view", "-o", "one.png", "--scale", "1", "icon.dec"},
                      dir.path().string()).exit_status, 0);
  ASSERT_EQ(RunPalvex({"d2p", "-o", "d2p.png", "icon.dec"}, dir.path().string()).exit_status, 0);
  EXPECT_EQ(ReadFile(dir.File("one.png")), ReadFile(dir.File("d2p.png")));
}

// Covers the PNG going to standard output, and then three runs that must fail without touching the
// directory. kept.png holds text that no run would write, so any change to it shows.
TEST(ViewCommand, EnlargedPngToStandardOutputOrNowhere) {
  const TempDir dir;
  WriteFile(dir.File("icon.hex"), FixtureText(TextFormat::kHexadecimal));
  WriteFile(dir.File("kept.png"), "old");
  // The PNG on standard output, the description beside it.
  ProcessResult result = RunPalvex({"view", "-o-", "--scale", "2", "icon.hex"},
                                   dir.path().string());
  EXPECT_EQ(result.exit_status, 0);
  // Uses the raw bytes because the PNG signature itself contains CR LF, which `out` turns into a
  // plain line feed on Windows.
  EXPECT_TRUE(result.raw_out.starts_with("\x89PNG\r\n\x1a\n"));
  EXPECT_EQ(result.err, "Input: icon.hex, hexadecimal IM0 text\n" + kFixtureDescription +
                            "Output: standard output, 10x6 (2 times)\n");
  // A broken input, an unwritable target or a scale too large leave the files as they were.
  WriteFile(dir.File("bad.hex"), "494D");
  // "494D" is just the first two bytes of the signature, so the input fails although the target
  // could be written.
  result = RunPalvex({"view", "-o", "kept.png", "bad.hex"}, dir.path().string());
  EXPECT_EQ(result.exit_status, 1);
  result = RunPalvex({"view", "-o", "no/such/dir.png", "icon.hex"}, dir.path().string());
  EXPECT_EQ(result.err, "Error... File no/such/dir.png cannot be opened\n"
                        "Error... Failed to write no/such/dir.png\n");
  EXPECT_EQ(result.exit_status, 1);
  // The total of 47 is 9 + 6 + 32, and the pixels start at byte 15, after two colours. 255 pixels
  // at one bit need 32 bytes, the last of them with one bit to spare.
  std::string wide = "73 77 48 47 15 255 1 1 2 0 0 0 1 1 1";  // 255x1: 32 bytes of pixels
  for (int i = 0; i < 32; ++i) wide += " 0";
  WriteFile(dir.File("wide.dec"), wide);
  // 17 is the first scale too large for this width: 16 x 255 is 4080 and still fits in 4096, while
  // 17 x 255 is 4335. The scale lies within the 1 to 64 that the option accepts, so the limit can
  // be judged only once the image is known.
  result = RunPalvex({"view", "-o", "kept.png", "--scale", "17", "wide.dec"},
                     dir.path().string());
  EXPECT_EQ(result.err, "Error... --scale 17 makes 4335x17 of this 255x1 image: at most 4096 a "
                        "side\n");
  EXPECT_EQ(result.exit_status, 1);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  // The exact list also rules out a leftover temporary file and a newly made "no" directory.
  EXPECT_EQ(names, (std::vector<std::string>{"bad.hex", "icon.hex", "kept.png", "wide.dec"}));
  EXPECT_EQ(ReadFile(dir.File("kept.png")), "old");
}

// What view prints is an output like any file: lost on a full disk or a closed stream, it
// fails the run with the line an output "-" that cannot be written gives, and status 1.
TEST(ViewCommand, TextThatCannotBeWrittenFailsTheRun) {
#ifdef _WIN32
  GTEST_SKIP() << "a full device and a closed standard stream are POSIX's";
#else
  const TempDir dir;
  WriteFile(dir.File("icon.cmd"), FixtureText(TextFormat::kCommandFile));
  struct Case {
    std::vector<std::string> arguments;
    StreamEnd out;
    StreamEnd err;
    std::string lost;  // the line on standard error, when it can be read
  };
  // The same line for the description, the help text and the PNG, since all three are lost in the
  // same way.
  const std::string lost_out = "Error... Failed to write standard output\n";
  // The last two cases lose standard error itself. RunPalvexInto returns an empty string for a
  // stream that it did not capture, so there the exit status is the one sign of the failure.
  const std::vector<Case> cases = {
      {{"view", "icon.cmd"}, StreamEnd::kFull, StreamEnd::kCaptured, lost_out},
      {{"view", "icon.cmd"}, StreamEnd::kClosed, StreamEnd::kCaptured, lost_out},
      {{"view", "--help"}, StreamEnd::kFull, StreamEnd::kCaptured, lost_out},
      {{"view", "--help"}, StreamEnd::kClosed, StreamEnd::kCaptured, lost_out},
      {{"view", "-o", "big.png", "icon.cmd"}, StreamEnd::kFull, StreamEnd::kCaptured, lost_out},
      // What was already so: the PNG itself on standard output.
      {{"view", "-o", "-", "icon.cmd"}, StreamEnd::kFull, StreamEnd::kCaptured, lost_out},
      // The description beside it, on standard error.
      {{"view", "-o", "-", "icon.cmd"}, StreamEnd::kCaptured, StreamEnd::kFull, ""},
      {{"view", "-o", "-", "icon.cmd"}, StreamEnd::kCaptured, StreamEnd::kClosed, ""},
  };
  for (const Case& c : cases) {
    // The stream ends appear in the trace as numbers: 0 captured, 1 full, 2 closed.
    SCOPED_TRACE(testing::PrintToString(c.arguments) + " out " +
                 std::to_string(static_cast<int>(c.out)) + " err " +
                 std::to_string(static_cast<int>(c.err)));
    const ProcessResult result = RunPalvexInto(c.arguments, dir.path().string(), c.out, c.err);
    EXPECT_EQ(result.err, c.lost);
    EXPECT_EQ(result.exit_status, 1);
  }
#endif
}

// ---- Options -----------------------------------------------------------------------------

TEST(ViewCommand, OptionsAreReadGnuStyleAndRefusedInOneLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string refusal;  // empty: accepted
  };
  // Cases with an empty refusal must write to file.png, because the loop looks for that name.
  // 4294967297 is 2^32 + 1 and would pass as 1 if it were cut to 32 bits; the number of twenty
  // nines does not fit in 64 bits and gets a wording of its own.
  const std::vector<Case> cases = {
      {{"-ofile.png", "--scale", "2", "icon.dec"}, ""},
      {{"--output=file.png", "--scale=2", "icon.dec"}, ""},
      {{"--output", "file.png", "--", "icon.dec"}, ""},
      {{"icon.dec", "-o", "file.png"}, ""},
      {{"--colors", "2", "icon.dec"}, "--colors is not an option of palvex view"},
      {{"-x", "icon.dec"}, "-x is not an option of palvex view"},
      {{"icon.dec", "other.dec"}, "palvex view takes one input file: other.dec is one too many"},
      {{}, "Input file is not specified"},
      {{"-o"}, "--output needs a value"},
      {{"-o", "--scale", "icon.dec"},
       "--output is followed by --scale, which is not taken as its value (write "
       "--output=--scale if it is)"},
      {{"-o", "a.png", "-o", "b.png", "icon.dec"}, "--output is given more than once"},
      {{"--output=", "icon.dec"}, "--output is empty"},
      {{"--scale", "2", "icon.dec"}, "--scale sets the size of the PNG that -o writes: give -o "
                                     "too"},
      {{"-o", "a.png", "--scale", "0", "icon.dec"}, "--scale 0 is not between 1 and 64"},
      {{"-o", "a.png", "--scale", "65", "icon.dec"}, "--scale 65 is not between 1 and 64"},
      {{"-o", "a.png", "--scale", "2x", "icon.dec"}, "--scale 2x is not a whole number"},
      // A number is one however large: out of range, never wrapped into the range.
      {{"-o", "a.png", "--scale", "99999999999999999999", "icon.dec"},
       "--scale 99999999999999999999 is out of range (1 to 64)"},
      {{"-o", "a.png", "--scale", "4294967297", "icon.dec"},
       "--scale 4294967297 is not between 1 and 64"},
      {{"--version=1"}, "--version takes no value: --version=1"},
  };
  for (const Case& c : cases) {
    // A fresh directory for each case, so that a file.png written by an earlier accepted case
    // cannot stand in for one that was never written.
    const TempDir dir;
    WriteFile(dir.File("icon.dec"), FixtureText(TextFormat::kDecimal));
    std::vector<std::string> arguments = {"view"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ProcessResult result = RunPalvex(arguments, dir.path().string());
    if (c.refusal.empty()) {
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.exit_status, 0);
      EXPECT_TRUE(FileExists(dir.File("file.png")));
    } else {
      EXPECT_EQ(result.out, "");
      // A wrong command line ends with the hint about --help, after a single line that names the
      // problem.
      EXPECT_EQ(result.err, "Error... " + c.refusal + "\n" + kHint);
      EXPECT_EQ(result.exit_status, 1);
    }
  }
  // A file named like an option, after "--".
  const TempDir dir;
  // Without the "--" the leading dash would make this name an option, as with -x in the table.
  WriteFile(dir.File("-icon.dec"), FixtureText(TextFormat::kDecimal));
  EXPECT_EQ(RunPalvex({"view", "--", "-icon.dec"}, dir.path().string()).exit_status, 0);
}

// Each help line also holds something that would fail by itself: no input, a file that does not
// exist, or a scale of 0. Exit status 0 and an empty standard error show that none of it was acted
// on.
TEST(ViewCommand, HelpAndVersionAnswerWhateverElseIsGiven) {
  const TempDir dir;
  const ProcessResult version = RunPalvex({"--version"}, dir.path().string());
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"view", "-h"}, {"view", "missing", "--help"},
                                             {"view", "--scale", "0", "-h"}}) {
    const ProcessResult help = RunPalvex(arguments, dir.path().string());
    EXPECT_TRUE(help.out.starts_with("usage: palvex view [options] [--] <input>\n")) << help.out;
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.exit_status, 0);
  }
  const ProcessResult view_version = RunPalvex({"view", "--version", "x"}, dir.path().string());
  // Compared with the answer of plain `palvex --version`, so this needs no version text of its own
  // and holds when the version changes.
  EXPECT_EQ(view_version.out, version.out);
  EXPECT_EQ(view_version.exit_status, 0);
}

// ---- `view` elsewhere ----------------------------------------------------------------------

// `view` is a command only as the first word: anywhere else, and as the program's name, it
// is an ordinary word, and the line runs exactly as it does with any other word there.
TEST(ViewCommand, ViewElsewhereIsAnOrdinaryWord) {
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
  };
  // "VIEW" is untouched by the replacement, which minds upper and lower case, so both runs of that
  // case get the same arguments and it rests on the last check in the loop.
  const std::vector<Case> cases = {
      {"", {"s", "view"}},
      {"", {"p2d", "view"}},
      {"", {"-v", "view", "x"}},
      {"", {"-verbose", "view"}},
      {"", {"VIEW", "icon.png"}},
      {"", {"--help", "view"}},
      {"", {"--version", "view", "icon.png"}},
      {"", {"s", "view", "1", "2", "3", "4"}},
      {"", {"p2h", "-o", "view", "icon.png"}},
      {"", {"fit", "view"}},
      {"view", {"s", "icon.png"}},
      {"view", {"icon.png"}},
  };
  // Replaces each occurrence of one word by another. The search resumes after the inserted text,
  // so replacing a word by itself, as happens in the first run, also comes to an end.
  const auto with_word = [](std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + ::testing::PrintToString(c.arguments));
    ProcessResult results[2];
    std::vector<std::string> files[2];
    // Runs the same line twice, first with "view" and then with "plain" in its place, each in a
    // directory of its own so that files from one run cannot affect the other.
    for (int run = 0; run < 2; ++run) {
      const std::string word = run == 0 ? "view" : "plain";
      const TempDir dir;
      WritePngFixture(dir.File("icon.png"), FixturePng());
      std::vector<std::string> arguments;
      for (const std::string& argument : c.arguments) {
        arguments.push_back(with_word(argument, "view", word));
      }
      results[run] = RunPalvex(arguments, dir.path().string(), with_word(c.program, "view", word));
      for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        // File names from the second run are turned back from "plain" to "view", so an output file
        // named by the word compares equal. This comes before the sort, since the two words may
        // sort differently among other names.
        files[run].push_back(with_word(entry.path().filename().string(), word, "view"));
      }
      std::sort(files[run].begin(), files[run].end());
    }
    // The second run's text gets the same translation, because messages repeat the word when they
    // name a file or an argument.
    EXPECT_EQ(results[0].out, with_word(results[1].out, "plain", "view"));
    EXPECT_EQ(results[0].err, with_word(results[1].err, "plain", "view"));
    EXPECT_EQ(results[0].exit_status, results[1].exit_status);
    EXPECT_EQ(files[0], files[1]);
    // Two runs that both went into the view command would agree with each other, so its own usage
    // and error wording is ruled out separately.
    EXPECT_EQ(results[0].out.find("palvex view"), std::string::npos);
  }
  // Two of them spelt out.
  const TempDir dir;
  // The comparison above would hold even if both runs were wrong in the same way. These two pin
  // the text itself: "view" taken as an input file that does not exist, and "view" as part of a
  // line with wrong arguments.
  ProcessResult result = RunPalvex({"s", "view"}, dir.path().string());
  EXPECT_EQ(result.err, "Error... File view cannot be opened\nFailed to read view\n");
  result = RunPalvex({"-v", "view", "x"}, dir.path().string());
  EXPECT_EQ(result.out, "Use --help option for detailed information\n");
  EXPECT_EQ(result.err, "Error... Argument error\n");
}

}  // namespace
}  // namespace palvex::test
