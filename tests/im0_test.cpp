/*
 * Checks, with GoogleTest, the conversion of an indexed image to IM0 data, to its text forms and
 * to PNG, and the way back from text. Most tests start from one 2 x 2 image whose data and texts
 * are written out by hand as constants, so the encoder, the formatter, the writer and the readers
 * are all held to the same sixteen bytes. The encoder tests call EncodeIm0 directly; the file
 * tests go through an ImageConverter, whose image() record is filled before a write or inspected
 * after a read. Console output is captured around the calls, because exact messages, and silence,
 * are part of what is checked. Files live in a TempDir made for each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "im0/c_source.h"
#include "im0/encode_im0.h"
#include "im0/im0_text_image.h"
#include "im0/text_encodings.h"
#include "im0/data_size.h"
#include "convert_cli/image_converter.h"
#include "indexed_image_fixture.h"
#include "platform/local_time.h"
#include "test_support.h"

namespace palvex {
namespace {

using test::ConsoleCapture;
using test::FileExists;
using test::MakeImage;
using test::ReadFile;
using test::TempDir;
using test::Wide;
using test::WriteFile;

// A 2 x 2 image in black and white, the pixels 0, 1, 1, 0, and its IM0 data and texts.
IndexedImage BlackAndWhite() { return MakeImage(2, 2, {0x000000, 0xFFFFFF}, {0, 1, 1, 0}); }
// Signature 73 77 48, total size 16, pixel address 15 (9 header bytes + 2 colours x 3), width 2,
// height 2, 1 bit per pixel, 2 colours, then the palette. The last byte holds the pixels 0, 1, 1,
// 0 from its top bit down: 0110 0000 is 96, the low four bits being padding.
const Im0Data kBlackAndWhiteIm0 = {73, 77, 48, 16, 15, 2, 2, 1, 2, 0, 0, 0, 255, 255, 255, 96};
const std::string kBlackAndWhiteDecimal = "73 77 48 16 15 2 2 1 2 0 0 0 255 255 255 96 ";
const std::string kBlackAndWhiteHexadecimal = "494D30100F02020102000000FFFFFF60";
// The "32" after "DLD" counts the fields that follow, two for each of the 16 bytes. A field is 48
// plus four bits of the byte, high half first: 73 is 0x49, so it gives 52 and 57. The rule runs
// straight on past 9, so 255 gives 63 and 63, not the codes of the letter F.
const std::string kBlackAndWhiteDldRecord =
    R"("DLD","32","52","57","52","61","51","48","49","48","48","63","48","50","48","50",)"
    R"("48","49","48","50","48","48","48","48","48","48","63","63","63","63","63","63","54","48",)";

// What a read of any text of that image must leave in the record.
IndexedImage BlackAndWhiteAsRead() {
  // Only these three fields are overridden, so the comparison does not depend on what MakeImage
  // puts there. A read leaves one zero in used for each palette entry; it does not count the
  // pixels.
  IndexedImage image = BlackAndWhite();
  image.color_type = 0;
  image.bit_num = 1;
  image.used = {0, 0};
  return image;
}

std::tm LocalTimeOf(int year, int month, int day, int hour, int minute, int second) {
  // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2. The
  // fields not set here, such as the weekday, stay zero.
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

// Values as hexadecimal text, two upper-case digits each.
std::string Hex(const std::vector<int>& values) {
  std::string text;
  for (int value : values) {
    // Two digits and the terminating zero. The mask below keeps a value to two digits, so the text
    // always fits: -1 would become FF.
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", value & 0xFF);
    text += pair;
  }
  return text;
}

// ---- The encoder ----

TEST(EncodeIm0, WorkedExampleGivesSixteenBytes) {
  // Not const, because EncodeIm0 works on the caller's image: it stores the depth it chose in
  // bit_num, which the last check looks at.
  IndexedImage image = BlackAndWhite();
  const std::optional<Im0Data> data = EncodeIm0(image);
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, kBlackAndWhiteIm0);
  EXPECT_EQ(image.bit_num, 1);
}

TEST(EncodeIm0, DropsUnusedColoursBeforeEncoding) {
  // Only entries 1 and 3 have pixels, and used marks just those two. Green and white move up to
  // places 0 and 1, the pixels 1, 3, 3, 1 become 0, 1, 1, 0, and one bit is enough, so the data is
  // again 16 bytes long. With all four colours kept it would need two bits per pixel and twelve
  // palette bytes.
  IndexedImage image = MakeImage(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {1, 3, 3, 1},
                                 {0, 1, 0, 1});
  const std::optional<Im0Data> data = EncodeIm0(image);
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, (Im0Data{73, 77, 48, 16, 15, 2, 2, 1, 2, 0, 255, 0, 255, 255, 255, 0x60}));
  // The image stays reduced for the reports and the size check that follow.
  EXPECT_EQ(image.color_num, 2);
  EXPECT_EQ(image.pixels, (std::vector<std::int32_t>{0, 1, 1, 0}));
}

TEST(EncodeIm0, PacksIndicesMostSignificantFirstAcrossRows) {
  struct Case {
    const char* name;
    std::int32_t width, height, colors;
    std::vector<std::int32_t> pixels;
    int bit_num;
    std::vector<std::uint8_t> pixel_bytes;
  };
  // 255 pixels of 0, 1, 0, 1 at one bit fill 31 bytes of 01010101 (0x55), which cover 248 pixels.
  // The seven left over, 0101010, and one padding bit make the final 0x54.
  std::vector<std::int32_t> alternating(255), counting(17);
  for (std::size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2;
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::int32_t>(i);
  std::vector<std::uint8_t> alternating_bytes(31, 0x55), counting_bytes(17);
  alternating_bytes.push_back(0x54);
  for (std::size_t i = 0; i < counting_bytes.size(); ++i) {
    counting_bytes[i] = static_cast<std::uint8_t>(i);
  }

  // The first pixel goes into the highest bits: 3, 2, 1, 0 at two bits is 11 10 01 00, or 0xE4,
  // and the fifth pixel alone gives 0xC0. Rows are not padded: in "second row runs on" the first
  // byte takes the five pixels of row one and three of row two, 10110 010 = 0xB2. Depths step 1,
  // 2, 4, 8, so five colours already need 4 bits and seventeen need 8, while a single colour still
  // takes 1.
  const Case cases[] = {
      {"2 bits", 5, 1, 4, {3, 2, 1, 0, 3}, 2, {0xE4, 0xC0}},
      {"4 bits", 5, 1, 5, {0, 1, 2, 3, 4}, 4, {0x01, 0x23, 0x40}},
      {"second row runs on", 5, 2, 2, {1, 0, 1, 1, 0, 0, 1, 0, 1, 1}, 1, {0xB2, 0xC0}},
      {"whole byte", 4, 2, 2, {1, 0, 0, 0, 0, 0, 0, 1}, 1, {0x81}},
      {"single colour", 3, 3, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, {0x00, 0x00}},
      {"8 bits", 17, 1, 17, counting, 8, counting_bytes},
      {"widest", 255, 1, 2, alternating, 1, alternating_bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int32_t> palette;
    // Entry i has the components 0x10 + i, 0x20 + i and 0x30 + i. With at most 17 entries none
    // carries into its neighbour, so the expected palette bytes can be built below without
    // shifting.
    for (std::int32_t i = 0; i < c.colors; ++i) palette.push_back(0x102030 + 0x010101 * i);
    IndexedImage image = MakeImage(c.width, c.height, palette, c.pixels);
    const std::optional<Im0Data> data = EncodeIm0(image);
    ASSERT_TRUE(data);

    // The pixels start right after the 9 header bytes and the palette. The largest case, 17
    // colours and 17 pixel bytes, gives address 60 and total 77, so the casts to a byte cut
    // nothing off in this test.
    const int address = 9 + 3 * c.colors;
    Im0Data expected = {73, 77, 48, static_cast<std::uint8_t>(address + c.pixel_bytes.size()),
                        static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(c.width),
                        static_cast<std::uint8_t>(c.height), static_cast<std::uint8_t>(c.bit_num),
                        static_cast<std::uint8_t>(c.colors)};
    for (std::int32_t i = 0; i < c.colors; ++i) {
      expected.insert(expected.end(), {static_cast<std::uint8_t>(0x10 + i),
                                       static_cast<std::uint8_t>(0x20 + i),
                                       static_cast<std::uint8_t>(0x30 + i)});
    }
    expected.insert(expected.end(), c.pixel_bytes.begin(), c.pixel_bytes.end());
    EXPECT_EQ(*data, expected);
    // Must come after the encoding: DataSize works from the depth and counts in the image, and
    // EncodeIm0 has just set the depth.
    EXPECT_EQ(static_cast<std::int64_t>(data->size()), DataSize(image));
  }
}

TEST(EncodeIm0, HeaderFieldsKeepTheirLowEightBits) {
  // 257 colours cannot be reduced to a depth: the reader's 8 bits stay, and the encoder
  // goes on. Total 272 + 771 + 9 = 1052, address 780, colour count 257.
  std::vector<std::int32_t> palette(257), pixels(17 * 16);
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::int32_t>(i);
  // 272 pixels use all 257 colours, so dropping unused entries cannot bring the count down to 256.
  // The pixel at position 256 holds index 256 and the next one starts again at 0.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::int32_t>(i % 257);
  IndexedImage image = MakeImage(17, 16, palette, pixels);
  ConsoleCapture console;
  std::optional<Im0Data> data = EncodeIm0(image);
  ASSERT_TRUE(data);
  // The message is printed although the call succeeds: with 8 bits already in the image it acts as
  // a warning, whereas with 16 bits the next test gets the same line and no data.
  EXPECT_EQ(console.Err(), "Error... Too many colors\n");
  ASSERT_EQ(data->size(), 1052u);
  // Bytes 3 to 8 are total, address, width, height, depth and colour count: 1052 leaves 28, 780
  // leaves 12 and 257 leaves 1.
  EXPECT_EQ(Im0Data(data->begin() + 3, data->begin() + 9),
            (Im0Data{1052 % 256, 780 % 256, 17, 16, 8, 1}));
  // Indices above 255 contribute their low 8 bits.
  EXPECT_EQ(Im0Data(data->begin() + 780 + 255, data->begin() + 780 + 258), (Im0Data{255, 0, 0}));

  // Exactly 256 bytes: 196 + 51 + 9.
  palette.resize(17);
  pixels.assign(14 * 14, 0);
  // All 17 colours occur, so none is dropped and the depth is 8: 14 x 14 pixels take 196 bytes,
  // the palette 51. The total of 256 then leaves 0 in its byte.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::int32_t>(i % 17);
  image = MakeImage(14, 14, palette, pixels);
  data = EncodeIm0(image);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->size(), 256u);
  EXPECT_EQ((*data)[3], 0);
}

TEST(EncodeIm0, TooManyColoursWithoutAPackingDepthFail) {
  // A 16-bit source leaves a depth that IM0 has no packing for.
  std::vector<std::int32_t> palette(257), pixels(17 * 16);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::int32_t>(i % 257);
  IndexedImage image = MakeImage(17, 16, palette, pixels);
  // Above 256 colours the encoder picks no new depth and the one in the image decides. It has to
  // be set after MakeImage and before the call.
  image.bit_num = 16;
  ConsoleCapture console;
  EXPECT_FALSE(EncodeIm0(image));
  EXPECT_EQ(console.Err(), "Error... Too many colors\n");
}

TEST(EncodeIm0, RefusesWhatItCannotDescribeWithoutTouchingTheImage) {
  struct Case {
    const char* name;
    IndexedImage image;
    std::string err;
  };
  // Except for the case with no palette, each image has a first colour marked unused. If the
  // encoder dropped unused colours before it checked the size, the final comparison would show a
  // shorter palette. Images with no colours or no pixels are refused silently; only an excessive
  // side gets a message.
  const Case cases[] = {
      {"no colours", MakeImage(2, 1, {}, {0, 0}), ""},
      {"no pixels", MakeImage(0, 0, {1, 2}, {}, {0, 1}), ""},
      {"256 wide", MakeImage(256, 1, {1, 2, 3}, std::vector<std::int32_t>(256, 2), {0, 1, 1}),
       "Error... Image size 256x1 is larger than IM0 allows (255x255)\n"},
      {"300 tall", MakeImage(1, 300, {1, 2, 3}, std::vector<std::int32_t>(300, 2), {0, 1, 1}),
       "Error... Image size 1x300 is larger than IM0 allows (255x255)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, since EncodeIm0 may change what it is given; c.image stays as the original to
    // compare with.
    IndexedImage image = c.image;
    ConsoleCapture console;
    EXPECT_FALSE(EncodeIm0(image));
    EXPECT_EQ(console.Err(), c.err);
    EXPECT_EQ(image, c.image);
  }
}

// ---- Text encodings ----

TEST(FormatIm0Text, WorkedExampleInAllThreeEncodings) {
  // One fixed time serves all the formats, but only the command file shows it; the other two texts
  // must come out the same whatever the time is.
  const std::tm written_at = LocalTimeOf(2024, 3, 7, 14, 5, 9);
  EXPECT_EQ(FormatIm0Text(kBlackAndWhiteIm0, TextFormat::kDecimal, written_at),
            kBlackAndWhiteDecimal);
  // Six two-digit values take 3 characters each with their space, seven one-digit values 2 each
  // and three values of 255 take 4: 18 + 14 + 12. The trailing space is part of the text.
  EXPECT_EQ(kBlackAndWhiteDecimal.size(), 44u);
  EXPECT_EQ(FormatIm0Text(kBlackAndWhiteIm0, TextFormat::kHexadecimal, written_at),
            kBlackAndWhiteHexadecimal);
  EXPECT_EQ(FormatIm0Text(kBlackAndWhiteIm0, TextFormat::kCommandFile, written_at),
            R"("CMDS","24","03","07","14","05","09",)" + kBlackAndWhiteDldRecord);
  // 3 is none of the formats, and the result is an empty string, not a default form.
  EXPECT_EQ(FormatIm0Text(kBlackAndWhiteIm0, static_cast<TextFormat>(3), written_at), "");
}

TEST(FormatIm0Text, EachByteInEachEncoding) {
  struct Case {
    std::uint8_t value;
    std::string decimal, hexadecimal, command;
  };
  // The bytes are chosen around the step from 9 to 10. 0x0A has the halves 0 and 10, which give 48
  // and 58 in the command form; 0x9F gives 57 and 63. Hexadecimal keeps a leading zero, decimal
  // does not.
  const Case cases[] = {
      {0, "0 ", "00", R"("48","48",)"},
      {255, "255 ", "FF", R"("63","63",)"},
      {0x0A, "10 ", "0A", R"("48","58",)"},
      {0xAB, "171 ", "AB", R"("58","59",)"},
      {0x9F, "159 ", "9F", R"("57","63",)"},
  };
  for (const Case& c : cases) {
    // Converted to int because a std::uint8_t would be streamed into the trace as a character, not
    // as a number.
    SCOPED_TRACE(int{c.value});
    std::string text;
    WriteValue(text, c.value, TextFormat::kDecimal);
    EXPECT_EQ(text, c.decimal);
    text.clear();
    WriteValue(text, c.value, TextFormat::kHexadecimal);
    EXPECT_EQ(text, c.hexadecimal);
    text.clear();
    WriteValue(text, c.value, TextFormat::kCommandFile);
    EXPECT_EQ(text, c.command);
  }
}

TEST(FormatIm0Text, YearFieldIsYearsSince2000AndIsNeverCut) {
  // Two digits are a minimum width, not a limit: 2005 is padded to "05", 2100 gives "100", and
  // years before 2000 come out negative.
  const std::pair<int, std::string> years[] = {
      {2000, "00"}, {2005, "05"}, {2099, "99"}, {2100, "100"}, {1999, "-1"}, {1995, "-5"}};
  for (const auto& [year, field] : years) {
    // Empty data gives a record with the count "0" and no value fields, so the whole text can be
    // compared and only the year varies.
    const std::string text =
        FormatIm0Text({}, TextFormat::kCommandFile, LocalTimeOf(year, 12, 31, 0, 0, 0));
    EXPECT_EQ(text, R"("CMDS",")" + field + R"(","12","31","00","00","00","DLD","0",)") << year;
  }
}

// ---- Writing text files ----

TEST(WriteText, WritesDecimalAndHexadecimalReplacingAnExistingFile) {
  TempDir dir;
  const std::pair<TextFormat, std::string> formats[] = {
      {TextFormat::kDecimal, kBlackAndWhiteDecimal},
      {TextFormat::kHexadecimal, kBlackAndWhiteHexadecimal}};
  for (const auto& [format, text] : formats) {
    const std::string path = dir.File("out.txt");
    // Longer than either text (44 and 32 characters), so leftovers would show if the writer
    // overwrote the old file without emptying it first.
    WriteFile(path, std::string(200, 'x'));
    ImageConverter converter;
    converter.image() = BlackAndWhite();
    ConsoleCapture console;
    EXPECT_TRUE(converter.WriteText(Wide(path).c_str(), format));
    EXPECT_EQ(ReadFile(path), text);
    EXPECT_EQ(console.Out() + console.Err(), "");
  }
}

TEST(WriteText, CommandFileIsDatedNow) {
  TempDir dir;
  const std::string path = dir.File("cmd.txt");
  ImageConverter converter;
  converter.image() = BlackAndWhite();

  // The clock may tick during the write: either second is right.
  const auto stamp = [](std::time_t now) {
    std::tm local{};
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a lambda that returns a string.
    EXPECT_TRUE(platform::LocalTime(now, local));
    const std::string text = FormatIm0Text({}, TextFormat::kCommandFile, local);
    // Keeps the part before the "DLD" field, that is "CMDS" and the six date fields with their
    // commas.
    return text.substr(0, text.find("\"DLD\""));
  };
  const std::string before = stamp(std::time(nullptr));
  ASSERT_TRUE(converter.WriteText(Wide(path).c_str(), TextFormat::kCommandFile));
  const std::string after = stamp(std::time(nullptr));

  const std::string text = ReadFile(path);
  // The length of the earlier stamp also cuts at the right place if the later one matches, because
  // the date fields are two digits each in both.
  const std::string dated = text.substr(0, before.size());
  EXPECT_TRUE(dated == before || dated == after) << text;
  EXPECT_EQ(text.substr(before.size()), kBlackAndWhiteDldRecord);
}

TEST(WriteText, FailuresOfTheOutputFile) {
  TempDir dir;
  // The directory "missing" does not exist, so opening the file for writing cannot create it.
  const std::string missing = dir.File("missing/out.txt");
  for (TextFormat format :
       {TextFormat::kDecimal, TextFormat::kHexadecimal, TextFormat::kCommandFile}) {
    SCOPED_TRACE(static_cast<int>(format));
    ImageConverter converter;
    converter.image() = BlackAndWhite();
    ConsoleCapture console;
#ifndef _WIN32  // Windows has no device that is always full
    // A full disk shows only when the buffered text goes out.
    EXPECT_FALSE(converter.WriteText(L"/dev/full", format));
    // A failed write is reported by the return value alone. The captured text grows over the
    // calls, so it has to be empty here for the exact comparison after the next call to hold.
    EXPECT_EQ(console.Err(), "");
#endif

    EXPECT_FALSE(converter.WriteText(Wide(missing).c_str(), format));
    EXPECT_EQ(console.Err(), "Error... File " + missing + " cannot be opened\n");
    EXPECT_FALSE(FileExists(missing));
  }
}

TEST(WriteText, UnknownFormatLeavesAnEmptyFile) {
  TempDir dir;
  const std::string path = dir.File("out.txt");
  // Old content that must disappear: the file is opened and emptied before the format is rejected.
  // This differs from an image the encoder refuses, where the file keeps its content.
  WriteFile(path, "old");
  ImageConverter converter;
  converter.image() = BlackAndWhite();
  ConsoleCapture console;
  EXPECT_FALSE(converter.WriteText(Wide(path).c_str(), static_cast<TextFormat>(3)));
  EXPECT_EQ(ReadFile(path), "");
  EXPECT_EQ(console.Err(), "");
}

TEST(WriteText, ImagesTheEncoderRefusesTouchNoFile) {
  struct Case {
    const char* name;
    IndexedImage image;
    std::string err;
  };
  const Case cases[] = {
      {"no pixels", MakeImage(0, 0, {0}, {}), ""},
      {"too wide", MakeImage(300, 1, {0, 1}, std::vector<std::int32_t>(300, 1)),
       "Error... Image size 300x1 is larger than IM0 allows (255x255)\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string existing = dir.File("existing.txt");
    const std::string absent = dir.File("absent.txt");
    WriteFile(existing, "keep");
    ImageConverter converter;
    converter.image() = c.image;
    ConsoleCapture console;
    EXPECT_FALSE(converter.WriteText(Wide(existing).c_str(), TextFormat::kDecimal));
    EXPECT_FALSE(converter.WriteText(Wide(absent).c_str(), TextFormat::kCommandFile));
    // Each of the two calls prints its message once, and the capture holds both. For the image
    // with no pixels both are empty.
    EXPECT_EQ(console.Err(), c.err + c.err);
    // Holds only if the encoding comes before the file is opened, since opening for writing would
    // empty this file and create the absent one.
    EXPECT_EQ(ReadFile(existing), "keep");
    EXPECT_FALSE(FileExists(absent));
    EXPECT_EQ(converter.image(), c.image);
  }
}

// ---- Reading text ----

class ReadTextTest : public testing::Test {
 protected:
  // Reads `text` through a file; the console output is kept in out_ and err_.
  bool Read(const std::string& text, TextFormat format) {
    const std::string path = dir_.File("in.txt");
    WriteFile(path, text);
    // Captures this one read. The results are copied out before it goes out of scope, so the test
    // can check them after Read returns.
    ConsoleCapture console;
    const bool read = converter_.ReadText(Wide(path).c_str(), format);
    out_ = console.Out();
    err_ = console.Err();
    return read;
  }

  TempDir dir_;
  // GoogleTest builds a new fixture for each test, but within a test the calls to Read share this
  // converter. Each read therefore meets the record the previous one left, and has to replace it.
  ImageConverter converter_;
  std::string out_, err_;
};

TEST_F(ReadTextTest, ExampleLoadsFromEverySpellingOfItsText) {
  // Total size and address are only checked for being nonzero: 99 and -1, or FF and 01, load just
  // as well, because the palette is read right after the header and the pixels right after the
  // palette. Text behind the last pixel byte is not looked at, so "junk" and "zz" do no harm.
  // Decimal values may be separated by any mix of spaces, tabs and line ends and may carry a plus
  // sign.
  const std::pair<TextFormat, std::string> texts[] = {
      {TextFormat::kDecimal, kBlackAndWhiteDecimal},
      {TextFormat::kDecimal, "73\n77\n48\n16\n15\n2\n2\n1\n2\n0\n0\n0\n255\n255\n255\n96\n"},
      {TextFormat::kDecimal, "  +73   77\t48\r\n16 15 2 2 1 2 0 0 0 255 255 255 96"},
      {TextFormat::kDecimal, "73 77 48 99 -1 2 2 1 2 0 0 0 255 255 255 96 1 2 junk"},
      {TextFormat::kHexadecimal, kBlackAndWhiteHexadecimal},
      {TextFormat::kHexadecimal, "494d30100f02020102000000ffffff60"},
      {TextFormat::kHexadecimal, "494D30FF0102020102000000FFFFFF60FF zz\n"},
  };
  for (const auto& [format, text] : texts) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Read(text, format));
    EXPECT_EQ(converter_.image(), BlackAndWhiteAsRead());
    EXPECT_EQ(out_ + err_, "");
  }
}

TEST_F(ReadTextTest, HeaderErrors) {
  const std::string signature = "Error... Signature is not IM0\n";
  const std::string width_zero = "Error... Image width is 0\n";
  // A complete, well-formed command file. Neither reader recognises it, and both stop at the
  // signature.
  const std::string command_file =
      R"("CMDS","24","03","07","14","05","09",)" + kBlackAndWhiteDldRecord;
  struct Case {
    TextFormat format;
    std::string text, err;
  };
  const TextFormat dec = TextFormat::kDecimal, hex = TextFormat::kHexadecimal;
  // The fields are checked in the order of the header, and a missing one counts as 0, so "73 77 48
  // 16" fails on the address. Hexadecimal takes two characters at a time, spaces included: in "49
  // 4D" the second pair is " 4", which breaks the signature. The pixel limit is 2^28, exactly
  // 16384 x 16384, so 16385 x 16384 is one column too many. 4294967298 is 2^32 + 2 and would pass
  // as height 2 if it were cut to 32 bits; it must read as 0.
  const Case cases[] = {
      {dec, "", signature},
      {dec, "73 77", signature},
      {dec, "73 77 49 16 15 2 2 1 2", signature},
      {dec, command_file, signature},
      {hex, command_file, signature},
      {hex, "49 4D 30 10 0F 02 02 01 02 00 00 00 FF FF FF 60", signature},
      {dec, "73 77 48 0 15 2 2 1 2 0 0 0 255 255 255 96", "Error... Total size is 0\n"},
      {hex, "494D30000F02020102000000FFFFFF60", "Error... Total size is 0\n"},
      {dec, "73 77 48 16", "Error... Image address is 0\n"},
      {dec, "73 77 48 16 0 2 2 1 2", "Error... Image address is 0\n"},
      {dec, "73 77 48 16 15 0 2 1 2", width_zero},
      {hex, "494D30100F0002", width_zero},
      {dec, "73 77 48 16 15 2 0 1 2", "Error... Image height is 0\n"},
      // A token that is not a number stops the reading: it and all after it are 0.
      {dec, "73 77 48 x 15 2 2 1 2", "Error... Total size is 0\n"},
      {dec, "73 77 48 16 15 2 2 3 2", "Error... Bit num is not 1, 2, 4 or 8\n"},
      {dec, "73 77 48 16 15 2 2 0 2", "Error... Bit num is not 1, 2, 4 or 8\n"},
      {dec, "73 77 48 16 15 2 2 16 2", "Error... Bit num is not 1, 2, 4 or 8\n"},
      {dec, "73 77 48 16 15 2 2 -1 2", "Error... Bit num is not 1, 2, 4 or 8\n"},
      {dec, "73 77 48 16 15 2 2 1 0", "Error... Color num is 0\n"},
      {dec, "73 77 48 16 15 2 2 1", "Error... Color num is 0\n"},
      // No image has these; they are refused before anything is sized for them.
      {dec, "73 77 48 16 15 -1 2 1 2", "Error... Image width is negative\n"},
      {hex, "494D30100F-102", "Error... Image width is negative\n"},
      {dec, "73 77 48 16 15 -2147483648 2 1 2", "Error... Image width is negative\n"},
      {dec, "73 77 48 16 15 2 -5 1 2", "Error... Image height is negative\n"},
      {dec, "73 77 48 16 15 2 2 1 -1", "Error... Color num is negative\n"},
      {dec, "73 77 48 16 15 16385 16384 1 2",
       "Error... Image size 16385x16384 is larger than 268435456 pixels\n"},
      {dec, "73 77 48 16 15 2147483647 2147483647 1 2",
       "Error... Image size 2147483647x2147483647 is larger than 268435456 pixels\n"},
      {dec, "73 77 48 16 15 2 2 1 268435457",
       "Error... Color num 268435457 is larger than 268435456\n"},
      // A number beyond 32 bits reads as 0, as does everything after it.
      {dec, "73 77 48 4294967296 15 2 2 1 2", "Error... Total size is 0\n"},
      {dec, "73 77 48 16 15 2147483648 2 1 2", width_zero},
      {dec, "73 77 48 16 15 -2147483649 2 1 2", width_zero},
      {dec, "73 77 48 16 15 99999999999999999999999 2 1 2", width_zero},
      {dec, "73 77 48 16 15 2 4294967298 1 2", "Error... Image height is 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(Read(c.text, c.format));
    EXPECT_EQ(err_, c.err);
    EXPECT_EQ(out_, "");
  }
}

TEST_F(ReadTextTest, SidesBeyondWhatIm0StoresAreStillRead) {
  // Only the encoder is bound to 255; the text ends after the header, so every pixel is 0.
  ASSERT_TRUE(Read("73 77 48 1 1 300 2 1 1", TextFormat::kDecimal));
  // The record keeps the full 300; pixel_num is width x height, and the pixel list has that length
  // even though the text supplied none.
  EXPECT_EQ(converter_.image().width, 300);
  EXPECT_EQ(converter_.image().pixel_num, 600);
  EXPECT_EQ(converter_.image().pixels, std::vector<std::int32_t>(600, 0));
}

TEST_F(ReadTextTest, PaletteAndPixelValues) {
  struct Case {
    const char* name;
    TextFormat format;
    std::string text;
    std::vector<std::int32_t> palette, pixels;
  };
  const TextFormat dec = TextFormat::kDecimal, hex = TextFormat::kHexadecimal;
  // Below 8 bits only the low byte of a value counts: 484 is 0x1E4, so 0xE4 gives 3, 2, 1, 0. At 8
  // bits values are kept whole, 300 and -5 included. Colour components are shifted and combined by
  // OR without a mask: 0 0 511 gives 0x1FF, and 1 256 0 gives 0x10000, not the 0x20000 a sum would
  // give. Once the text ends or a number fails, the rest is 0 and the read still succeeds: a
  // palette entry with only 255 left becomes 0xFF0000. In the last case the pairs are " 7", "\n9",
  // "zz", "-1" and "+A".
  const Case cases[] = {
      // Ten pixels at one bit take two values; the low six bits of the second are unused.
      {"1 bit", dec, "73 77 48 14 12 5 2 1 1 1 2 3 255 191 7", {0x010203},
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
      {"2 bits", dec, "73 77 48 14 12 5 1 2 1 0 0 0 484 192", {0}, {3, 2, 1, 0, 3}},
      {"4 bits", dec, "73 77 48 14 12 3 1 4 1 0 0 0 499 255", {0}, {15, 3, 15}},
      {"8 bits as read", dec, "73 77 48 14 12 3 1 8 1 0 0 0 300 -5 7", {0}, {300, -5, 7}},
      {"ends after the palette", dec, "73 77 48 14 12 2 2 1 2 0 0 0 255 255 255", {0, 0xFFFFFF},
       {0, 0, 0, 0}},
      {"ends inside the palette", dec, "73 77 48 14 12 2 1 8 2 1 2 3 255", {0x010203, 0xFF0000},
       {0, 0}},
      {"not a number among the pixels", dec, "73 77 48 14 12 3 1 8 1 0 0 0 5 x 7", {0}, {5, 0, 0}},
      {"number too large among the pixels", dec, "73 77 48 14 12 3 1 8 1 0 0 0 5 2147483648 7",
       {0}, {5, 0, 0}},
      {"number too large in the palette", dec, "73 77 48 14 12 1 1 8 2 1 2 3 99999999999 4 5 6",
       {0x010203, 0}, {0}},
      {"components spill", dec, "73 77 48 14 12 1 1 8 3 0 0 511 -1 0 0 1 256 0",
       {0x1FF, static_cast<std::int32_t>(0xFFFF0000), 0x10000}, {0}},
      {"hexadecimal ends after one character", hex,
       Hex({73, 77, 48, 14, 12, 2, 1, 8, 1, 0, 0, 0, 10}) + "F", {0}, {10, 15}},
      {"hexadecimal pairs like wcstol", hex,
       Hex({73, 77, 48, 14, 12, 5, 1, 8, 1, 0, 0, 0}) + " 7\n9zz-1+A", {0}, {7, 9, 0, -1, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Read(c.text, c.format)) << err_;
    EXPECT_EQ(converter_.image().palette, c.palette);
    EXPECT_EQ(converter_.image().pixels, c.pixels);
    // The counts must be sized to the new palette and zeroed on each read, whatever the case
    // before left in the shared converter.
    EXPECT_EQ(converter_.image().used, std::vector<std::int32_t>(c.palette.size(), 0));
    EXPECT_EQ(err_, "");
  }
}

TEST_F(ReadTextTest, ASecondReadSeesNothingOfTheFirst) {
  ImageConverter fresh;
  const std::string path = dir_.File("example.txt");
  WriteFile(path, kBlackAndWhiteHexadecimal);
  ASSERT_TRUE(fresh.ReadText(Wide(path).c_str(), TextFormat::kHexadecimal));

  // The shared converter goes through a record set by hand, a good read of a larger image, and a
  // read that fails only at the colour count, after width 5, height 3 and depth 2 have been
  // parsed. Any field the last read did not reset would differ from the fresh converter's.
  converter_.image() = MakeImage(3, 1, {1, 2, 3}, {2, 1, 0});
  converter_.image().color_type = 2;
  ASSERT_TRUE(Read("73 77 48 14 12 3 3 2 3 1 1 1 2 2 2 3 3 3 27 228 99", TextFormat::kDecimal));
  EXPECT_FALSE(Read("73 77 48 14 12 5 3 2 0", TextFormat::kDecimal));
  ASSERT_TRUE(Read(kBlackAndWhiteHexadecimal, TextFormat::kHexadecimal));
  EXPECT_EQ(converter_.image(), fresh.image());
}

TEST_F(ReadTextTest, FilesAndFormatsItCannotRead) {
  // Gives the record some content, so that the later comparisons with an empty one prove a reset.
  converter_.image() = BlackAndWhite();
  const std::string missing = dir_.File("missing.txt");
  {
    ConsoleCapture console;
    EXPECT_FALSE(converter_.ReadText(Wide(missing).c_str(), TextFormat::kDecimal));
    EXPECT_EQ(console.Err(), "Error... File " + missing + " is cannot be opened\n");
    EXPECT_EQ(converter_.image(), IndexedImage{});  // reset before the open
  }

  // The command file is written only.
  for (TextFormat format : {TextFormat::kCommandFile, static_cast<TextFormat>(7)}) {
    // The file exists and holds valid decimal text, so the refusal can come only from the format.
    // It is silent, and the record is left empty.
    EXPECT_FALSE(Read(kBlackAndWhiteDecimal, format));
    EXPECT_EQ(err_, "");
    EXPECT_EQ(converter_.image(), IndexedImage{});
  }
}

// ---- Writing the image as a PNG ----

// The chunks of a PNG file, in order, as (type, data); empty when the signature is wrong.
std::vector<std::pair<std::string, std::string>> PngChunks(const std::string& png) {
  std::vector<std::pair<std::string, std::string>> chunks;
  // Comparing at most 8 characters from position 0 also works for a file shorter than the
  // signature, which then simply differs.
  if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return chunks;
  // A chunk takes at least 12 bytes: length, type and checksum, 4 each. With fewer left the loop
  // ends, so the reads of length and type stay inside the string.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    std::size_t length = 0;
    // PNG lengths have their highest byte first. The cast matters where char is signed: a byte
    // from 0x80 up would otherwise turn negative and set all the higher bits.
    for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<std::uint8_t>(png[at + i]);
    // substr cuts a length that runs past the end of the file down to what is there. The checksum
    // is skipped, not verified.
    chunks.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
    at += 12 + length;
  }
  return chunks;
}

TEST(WritePng, WritesAnEightBitPaletteImageThatReadsBack) {
  TempDir dir;
  const std::string path = dir.File("out.png");
  // The depth in the record must not influence the file: each of the four gives the same 8-bit
  // PNG.
  for (std::int32_t bit_num : {1, 2, 4, 8}) {
    SCOPED_TRACE(bit_num);
    ImageConverter converter;
    // Bits above the colour's 24 and above an index's 8 never reach the file.
    converter.image() = MakeImage(2, 2, {0x12FF0000, 0x00FF00}, {0, 0x101, 1, 0}, {0, 0});
    converter.image().bit_num = bit_num;
    const IndexedImage before = converter.image();
    ConsoleCapture console;
    ASSERT_TRUE(converter.WritePng(Wide(path).c_str()));
    // Writing masks colours and indices only for the file; the record keeps 0x12FF0000 and 0x101
    // as they were.
    EXPECT_EQ(converter.image(), before);
    EXPECT_EQ(console.Err(), "");

    const auto chunks = PngChunks(ReadFile(path));
    // Exactly four, so an extra chunk, such as one for transparency or text, would fail the test.
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].first, "IHDR");
    // Width 2 and height 2 in four bytes each, bit depth 8, colour type 3 (palette), then zeros
    // for compression, filter and interlace. The length 13 is given because the string would
    // otherwise end at its first zero byte; the palette below gives its 6 for the same reason.
    EXPECT_EQ(chunks[0].second, std::string("\0\0\0\2\0\0\0\2\x08\x03\0\0\0", 13));
    EXPECT_EQ(chunks[1], (std::pair<std::string, std::string>{"PLTE", {"\xFF\0\0\0\xFF\0", 6}}));
    EXPECT_EQ(chunks[2].first, "IDAT");
    EXPECT_EQ(chunks[3].first, "IEND");

    ImageConverter reader;
    ASSERT_TRUE(reader.ReadPng(Wide(path).c_str()));
    EXPECT_EQ(reader.image().color_type, 3);
    EXPECT_EQ(reader.image().width, 2);
    EXPECT_EQ(reader.image().height, 2);
    // The extra high bits are gone: 0x12FF0000 comes back as 0xFF0000, and index 0x101 as 1.
    EXPECT_EQ(reader.image().palette, (std::vector<std::int32_t>{0xFF0000, 0x00FF00}));
    EXPECT_EQ(reader.image().pixels, (std::vector<std::int32_t>{0, 1, 1, 0}));
  }
}

TEST(WritePng, AnEmptyImageWritesNothingAndSaysNothing) {
  TempDir dir;
  const std::string existing = dir.File("existing.png");
  const std::string absent = dir.File("absent.png");
  // The first image has pixels but no palette, the second a colour but no pixels; either lack is
  // enough for a refusal. It comes before the file is opened, so "keep" survives.
  const IndexedImage images[] = {MakeImage(2, 1, {}, {0, 0}), MakeImage(0, 0, {0xFF}, {})};
  for (const IndexedImage& image : images) {
    WriteFile(existing, "keep");
    ImageConverter converter;
    converter.image() = image;
    ConsoleCapture console;
    EXPECT_FALSE(converter.WritePng(Wide(existing).c_str()));
    EXPECT_FALSE(converter.WritePng(Wide(absent).c_str()));
    EXPECT_EQ(console.Err(), "");
    EXPECT_EQ(ReadFile(existing), "keep");
    EXPECT_FALSE(FileExists(absent));
  }
}

TEST(WritePng, FailuresOfLibpngAndOfTheOutputFile) {
  TempDir dir;
  // libpng refuses a palette longer than 256 entries, after the file has been emptied.
  const std::string path = dir.File("out.png");
  WriteFile(path, "old");
  ImageConverter converter;
  // One entry over the limit. The image is otherwise valid, so the writer's own check for
  // emptiness lets it through and the refusal comes from libpng.
  converter.image() = MakeImage(1, 1, std::vector<std::int32_t>(257, 0), {0});
  ConsoleCapture console;
  EXPECT_FALSE(converter.WritePng(Wide(path).c_str()));
  EXPECT_EQ(ReadFile(path), "");
  EXPECT_EQ(console.Err(), "");  // libpng's own line goes straight to standard error

  converter.image() = BlackAndWhite();
  const std::string missing = dir.File("missing/out.png");
  // Here the open itself fails and the writer reports it. The capture was still empty after the
  // libpng failure, so this message is its whole content.
  EXPECT_FALSE(converter.WritePng(Wide(missing).c_str()));
  EXPECT_EQ(console.Err(), "Error... File " + missing + " is cannot be opened\n");
  EXPECT_FALSE(FileExists(missing));

#ifndef _WIN32  // Windows has no device that is always full
  EXPECT_FALSE(converter.WritePng(L"/dev/full"));
#endif
}

// ---- IM0 text read for showing it, its form told or chosen ----

// The page's "Read as" forces a form: the text is then read strictly as that form, and refused
// with that form's own complaint, even where its start would make it another form.
TEST(ReadIm0TextImage, AChosenFormReadsTheTextAsThatFormWhateverItsStart) {
  // The black-and-white decimal text with its first value damaged to 49, which is how
  // hexadecimal text starts.
  const std::string damaged_decimal = "49" + kBlackAndWhiteDecimal.substr(2);
  // Starts with "/", as the refusal of this text as hexadecimal shows, so it cannot pass for plain
  // digits.
  const std::string c_source = FormatIm0CSource(kBlackAndWhiteIm0, "icon");
  struct Case {
    std::string text;
    std::optional<TextFormat> forced;
    std::string kind;  // of a text that is read
    std::string err;   // of a text that is refused
  };
  // Unlike ReadText, this reader is strict and names line and column. Column 16 is where the first
  // one-digit value, the width 2, starts: five values of two digits and a space come before it. It
  // also accepts spaces between hexadecimal values, which is why the damaged text gets that far. A
  // long token is quoted by its first 16 characters.
  const Case cases[] = {
      {kBlackAndWhiteDecimal, TextFormat::kDecimal, "decimal IM0 text", ""},
      {kBlackAndWhiteHexadecimal, TextFormat::kHexadecimal, "hexadecimal IM0 text", ""},
      {kBlackAndWhiteHexadecimal, TextFormat::kDecimal, "",
       "Error... t: line 1, column 1: \"494D30100F020201...\" is more than a byte holds (255)\n"},
      {kBlackAndWhiteDecimal, TextFormat::kHexadecimal, "",
       "Error... t: line 1, column 16: a value of one digit: hexadecimal values are two digits "
       "each\n"},
      {kBlackAndWhiteHexadecimal, TextFormat::kCommandFile, "",
       "Error... t: line 1, column 1: \"4\" where field 1 should start with a quote\n"},
      {"an icon", TextFormat::kDecimal, "",
       "Error... t: line 1, column 1: \"an\" is not a decimal number\n"},
      // Told from its start, the damaged text is hexadecimal and breaks at its first single
      // digit; read as decimal, its fault is named: the signature.
      {damaged_decimal, std::nullopt, "",
       "Error... t: line 1, column 16: a value of one digit: hexadecimal values are two digits "
       "each\n"},
      {damaged_decimal, TextFormat::kDecimal, "",
       "Error... t: line 1, column 1: byte 0 (signature) is 49 (0x31), where IM0 data starts "
       "with 73 77 48 (\"IM0\")\n"},
      // C source is told from the text; a chosen form still reads it as that form.
      {c_source, std::nullopt, "C array of IM0 data", ""},
      {"{73,77,48,16,15,2,2,1,2,0,0,0,255,255,255,96}", std::nullopt, "C array of IM0 data", ""},
      {c_source, TextFormat::kHexadecimal, "",
       "Error... t: line 1, column 1: \"/\" is not a hexadecimal digit\n"},
      // Nothing to read is empty in every form.
      {" \n\t", TextFormat::kCommandFile, "", "Error... t: empty\n"},
      {"", TextFormat::kDecimal, "", "Error... t: empty\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " as " + (c.forced ? std::to_string(static_cast<int>(*c.forced)) : "told"));
    ConsoleCapture console;
    // L"t" stands in for the name of the source and appears in each message after "Error...".
    const Expected<Im0Image> read = ReadIm0TextImage(c.text, L"t", c.forced);
    EXPECT_EQ(console.Err(), "") << "the reader returns its problem, never prints it";
    EXPECT_EQ(read ? "" : ErrorLines(read.problem()), c.err);
    // Fatal, because the lines below look into the result, which is allowed only when it holds an
    // image.
    ASSERT_EQ(static_cast<bool>(read), c.err.empty());
    if (!read) continue;
    EXPECT_EQ(read->kind, c.kind);
    // The size of the decoded IM0 data, 16, not the length of the text, which differs from form to
    // form.
    EXPECT_EQ(read->bytes, static_cast<std::int64_t>(kBlackAndWhiteIm0.size()));
    EXPECT_EQ(read->image.palette, BlackAndWhite().palette);
    EXPECT_EQ(read->image.pixels, BlackAndWhite().pixels);
  }
}

// A file's name as the name of its C array: always an identifier, never a keyword.
TEST(CIdentifier, EveryNameBecomesAnIdentifierThatIsNoKeyword) {
  // Each byte that is not an ASCII letter, digit or underscore becomes one underscore, so the two
  // bytes of a UTF-8 "é" give two. The prefix "im0_" is added when the result would be empty,
  // start with a digit or an underscore, or be a keyword. Keywords are compared by case, so "Int"
  // stays as it is.
  const std::pair<std::string, std::string> cases[] = {
      {"heart_rgb", "heart_rgb"},   {"Icon2", "Icon2"},     {"my icon-1", "my_icon_1"},
      {"a.b", "a_b"},               {"16px", "im0_16px"},   {"int", "im0_int"},
      {"while", "im0_while"},       {"Int", "Int"},         {"", "im0_"},
      {"caf\xc3\xa9", "caf__"},     {"_x", "im0__x"},       {"\xff", "im0__"},
  };
  for (const auto& [stem, name] : cases) EXPECT_EQ(CIdentifier(stem), name) << stem;
}

// ---- The data size and its report ----

TEST(DataSize, FreshConverterHoldsAnEmptyRecordOfNineBytes) {
  ImageConverter converter;
  EXPECT_EQ(converter.image(), IndexedImage{});
  // The 9 header bytes count even with no colours and no pixels.
  EXPECT_EQ(converter.DataSize(), 9);
}

TEST(DataSize, CountsHeaderPaletteAndWholePixelBytesAndPrintsTheSame) {
  struct Case {
    std::int32_t bit_num, pixel_num, color_num;
    std::int64_t size;
  };
  // The size is the pixel bits rounded up to bytes, plus 3 per colour, plus 9. Nine pixels at one
  // bit take 2 bytes, so 2 + 3 + 9 = 14; 256 pixels at two bits take 64, so 64 + 12 + 9 = 85. In
  // the two largest cases the sum no longer fits 32 signed bits either.
  const Case cases[] = {
      {1, 9, 1, 14},     // the ninth bit takes a whole byte
      {1, 6, 2, 16},
      {4, 3, 16, 59},
      {2, 256, 4, 85},   // 16 x 16 in four colours: exactly the limit
      {4, 256, 5, 152},  // a fifth colour doubles the pixel bytes
      {8, 1, 256, 778},
      // The product of depth and pixels passes 32 bits here; the size must not wrap.
      {8, std::int32_t{1} << 28, 256, (std::int64_t{1} << 28) + 768 + 9},
      {8, std::numeric_limits<std::int32_t>::max(), 0, std::int64_t{2147483647} + 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bit_num << " bits x " << c.pixel_num << " pixels, "
                                    << c.color_num << " colours");
    ImageConverter converter;
    // Only the three counts are set and the lists stay empty, so the size must come from the
    // counts. That also allows 2^31 - 1 pixels without reserving memory for them.
    converter.image().bit_num = c.bit_num;
    converter.image().pixel_num = c.pixel_num;
    converter.image().color_num = c.color_num;
    EXPECT_EQ(converter.DataSize(), c.size);

    ConsoleCapture console;
    EXPECT_TRUE(converter.ShowDataSize());
    EXPECT_EQ(console.Out(), "\n\nTotal image data size: " + std::to_string(c.size) + "\n\n\n");
    EXPECT_EQ(console.Err(), "");
  }
}

}  // namespace
}  // namespace palvex
