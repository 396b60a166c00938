/*
 * Tests the two PNG readers: ReadPng, which fills an indexed record, and ReadPngRgba, which widens
 * a file to RGBA and reduces large ones. Input files are written to a temporary directory by
 * WritePngFixture, or put together chunk by chunk where a test needs a file that is damaged or
 * makes claims its data does not back. The wrappers in png_reading.h then run a reader and
 * separate palvex's error lines from libpng's, which tells a refusal by the reader from a failure
 * inside libpng. Later tests use ReadPng's record and message as the reference for ReadPngRgba.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "convert_cli/image_converter.h"
#include "image/working_image.h"
#include "indexed_image_fixture.h"
#include "png_reading.h"
#include "test_support.h"

namespace palvex::test {
namespace {

// ---- Hand-built PNG files, for what libpng's writer refuses to produce ----

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);

// PNG stores integers with the highest byte first. Each cast keeps the low 8 bits of its shifted
// value, so 258 becomes 00 00 01 02.
std::string BigEndian32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// The length counts the data alone, while the CRC covers type and data together. A chunk is
// therefore its data plus 12 bytes, a sum the tests below rely on when they cut files at chunk
// borders.
std::string Chunk(std::string_view type, std::string_view data) {
  const std::string body = std::string(type) + std::string(data);
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                         static_cast<uInt>(body.size()));
  return BigEndian32(static_cast<std::uint32_t>(data.size())) + body +
         BigEndian32(static_cast<std::uint32_t>(crc));
}

std::string Ihdr(std::uint32_t width, std::uint32_t height, int bit_depth, int color_type,
                 bool interlaced = false) {
  // The two zeros are the compression and filter methods, for which PNG defines only 0. With the
  // 13 data bytes the whole chunk takes 25.
  return Chunk("IHDR", BigEndian32(width) + BigEndian32(height) +
                           std::string{static_cast<char>(bit_depth),
                                       static_cast<char>(color_type), 0, 0,
                                       static_cast<char>(interlaced ? 1 : 0)});
}

std::string Plte(const std::vector<std::uint32_t>& colors) {
  std::string data;
  for (std::uint32_t color : colors) {
    data += {static_cast<char>(color >> 16), static_cast<char>(color >> 8),
             static_cast<char>(color)};
  }
  return Chunk("PLTE", data);
}

// Image data from scanlines given as packed bytes; each gets filter type 0 (none).
std::string Idat(const std::vector<std::string>& scanlines) {
  std::string raw;
  // The filter byte is added as a char, so the zero is kept; as a string literal it would end the
  // text at once and add nothing.
  for (const std::string& line : scanlines) raw += '\0' + line;
  // compressBound gives room for the worst case, and compress then puts the real length in
  // packed_size. Without the resize the unused zero bytes would become part of the chunk.
  std::string packed(compressBound(static_cast<uLong>(raw.size())), '\0');
  uLongf packed_size = static_cast<uLongf>(packed.size());
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
           reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  packed.resize(packed_size);
  return Chunk("IDAT", packed);
}

std::string Iend() { return Chunk("IEND", ""); }

// ---- Expected records ----

IndexedImage RgbImage(std::int32_t width, std::int32_t height, std::vector<std::int32_t> palette,
                      std::vector<std::int32_t> pixels) {
  // MakeImage sets the palette type, a depth of 8 and a used flag of 1 for every entry. Only the
  // type differs for an RGB file, since each entry of its palette comes from a pixel.
  IndexedImage image = MakeImage(width, height, std::move(palette), std::move(pixels));
  image.color_type = PNG_COLOR_TYPE_RGB;
  return image;
}

// RGB fixture samples from 0xRRGGBB colours.
std::vector<std::uint32_t> RgbSamples(const std::vector<std::uint32_t>& colors) {
  std::vector<std::uint32_t> samples;
  for (std::uint32_t color : colors) {
    // Red is not masked, so a colour must not exceed 24 bits.
    samples.insert(samples.end(), {color >> 16, (color >> 8) & 0xFF, color & 0xFF});
  }
  return samples;
}

PngFixture Rgb(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& colors) {
  return {width, height, PNG_COLOR_TYPE_RGB, 8, false, RgbSamples(colors), {}};
}

PngFixture Palette(std::uint32_t width, std::uint32_t height, int bit_depth,
                   std::vector<std::uint32_t> indices, std::vector<std::uint32_t> plte) {
  return {width, height, PNG_COLOR_TYPE_PALETTE, bit_depth, false, std::move(indices),
          std::move(plte)};
}

// ---- Records read from well-formed files ----

struct RecordCase {
  const char* name;
  // Written to a file, which is then read back and compared with `expected`.
  PngFixture fixture;
  IndexedImage expected;
};

// An RGB file gets a palette made of its own colours, while a palette file keeps its PLTE whole,
// with a 0 in `used` for each entry that no pixel names. The expected bit_num is 8 at every depth,
// because the record holds one unpacked index per pixel.
TEST(ReadPng, FillsTheRecord) {
  const RecordCase cases[] = {
      {"rgb 2x2", Rgb(2, 2, {0xFF0000, 0x00FF00, 0x00FF00, 0xFF0000}),
       RgbImage(2, 2, {0xFF0000, 0x00FF00}, {0, 1, 1, 0})},
      // Neither value, brightness nor row decides the order: the first appearance does.
      {"rgb first appearance",
       Rgb(3, 2, {0x000080, 0xFFFFFF, 0x000080, 0x000001, 0xFFFFFF, 0x800000}),
       RgbImage(3, 2, {0x000080, 0xFFFFFF, 0x000001, 0x800000}, {0, 1, 0, 2, 1, 3})},
      // Each sample keeps its high byte, truncated rather than rounded (0x12FF stays 0x12);
      // the first two pixels differ only in their low bytes.
      {"rgb 16 bits",
       {3, 1, PNG_COLOR_TYPE_RGB, 16, false,
        {0x12FF, 0x3400, 0x56FF, 0x1200, 0x34FF, 0x5601, 0x1300, 0x3400, 0x5600}, {}},
       RgbImage(3, 1, {0x123456, 0x133456}, {0, 0, 1})},
      {"palette with unused entries",
       Palette(2, 2, 8, {1, 3, 3, 1}, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}),
       MakeImage(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {1, 3, 3, 1}, {0, 1, 0, 1})},
      // Rows of 10 pixels at 1 bit end inside a byte; the next row starts on a fresh one.
      {"palette 1 bit",
       Palette(10, 2, 1, {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0},
               {0x102030, 0x405060}),
       MakeImage(10, 2, {0x102030, 0x405060},
                 {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0})},
      {"palette 2 bits, only the last entry unused",
       Palette(3, 3, 2, {0, 1, 2, 2, 1, 0, 0, 0, 1}, {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}),
       MakeImage(3, 3, {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}, {0, 1, 2, 2, 1, 0, 0, 0, 1},
                 {1, 1, 1, 0})},
      {"palette 4 bits, PLTE shorter than the depth allows",
       Palette(5, 1, 4, {4, 0, 2, 4, 1}, {0xA00000, 0x00A000, 0x0000A0, 0xA0A000, 0x00A0A0}),
       MakeImage(5, 1, {0xA00000, 0x00A000, 0x0000A0, 0xA0A000, 0x00A0A0}, {4, 0, 2, 4, 1},
                 {1, 1, 1, 0, 1})},
  };
  for (const RecordCase& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    const std::string path = dir.File("in.png");
    WritePngFixture(path, test.fixture);
    const PngReadOutcome read = ReadPngFile(path);
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.err, "");
    // Compares all the record's fields through the operator== in the fixture header; a failure
    // prints both records.
    EXPECT_EQ(read.image, test.expected);
  }
}

// Colours from a formula, so that neighbouring pixels differ and some colours repeat.
PngFixture Patterned(std::uint32_t width, std::uint32_t height, int color_type, int bit_depth) {
  PngFixture fixture{width, height, color_type, bit_depth, false, {}, {}};
  // The highest sample the depth can hold: 1 at 1 bit, 255 at 8 bits, 65535 at 16 bits.
  const std::uint32_t top = (1u << bit_depth) - 1;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      if (color_type == PNG_COLOR_TYPE_PALETTE) {
        // The remainder keeps the index inside the palette filled below, which has top + 1
        // entries. At 2 bits, column 1 of row 1 gives 8 % 4 = 0.
        fixture.samples.push_back((x * 3 + y * 5) % (top + 1));
      } else {
        // The remainders bring each channel into the range of the depth. At 8 bits, column 1 of
        // row 0 gives 407 % 256 = 151, then 0, then 7919 % 256 = 239.
        fixture.samples.insert(fixture.samples.end(),
                               {(x * 37 + y) * 11 % (top + 1), (y * 53) % (top + 1),
                                ((x ^ y) * 7919) % (top + 1)});
      }
    }
  }
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    for (std::uint32_t i = 0; i <= top; ++i) fixture.palette.push_back(i * 0x010203);
  }
  return fixture;
}

// Writes the same samples twice, changing only the interlace flag, so that any difference between
// the records comes from putting the passes together.
TEST(ReadPng, InterlacedGivesTheSameRecordAsNonInterlaced) {
  // Images smaller than 8x8 leave some of the seven passes empty.
  const PngFixture cases[] = {
      Patterned(1, 1, PNG_COLOR_TYPE_RGB, 8),     Patterned(3, 2, PNG_COLOR_TYPE_RGB, 8),
      Patterned(17, 11, PNG_COLOR_TYPE_RGB, 8),   Patterned(9, 10, PNG_COLOR_TYPE_RGB, 16),
      Patterned(13, 9, PNG_COLOR_TYPE_PALETTE, 1), Patterned(5, 3, PNG_COLOR_TYPE_PALETTE, 2),
      Patterned(10, 12, PNG_COLOR_TYPE_PALETTE, 4), Patterned(16, 16, PNG_COLOR_TYPE_PALETTE, 8),
  };
  // Taken by value, because the flag is changed between the two writes.
  for (PngFixture fixture : cases) {
    SCOPED_TRACE(testing::Message() << fixture.width << 'x' << fixture.height << " type "
                                    << fixture.color_type << " depth " << fixture.bit_depth);
    TempDir dir;
    WritePngFixture(dir.File("plain.png"), fixture);
    fixture.interlaced = true;
    WritePngFixture(dir.File("interlaced.png"), fixture);
    const PngReadOutcome plain = ReadPngFile(dir.File("plain.png"));
    const PngReadOutcome interlaced = ReadPngFile(dir.File("interlaced.png"));
    // Both reads must succeed before the records are compared, since two failed reads could leave
    // equal records.
    ASSERT_TRUE(plain.ok);
    ASSERT_TRUE(interlaced.ok);
    EXPECT_EQ(interlaced.image, plain.image);
  }
}

TEST(ReadPng, TransparencyChunkIsIgnored) {
  struct Case {
    const char* name;
    std::string header;  // IHDR and PLTE
    std::string trns;
    std::string scanline;
  };
  const std::vector<std::uint32_t> plte = {0x112233, 0x445566, 0x778899};
  // The lengths are spelled out because the literals contain zero bytes. For RGB the tRNS chunk
  // holds three 16-bit samples, so 0x445566 takes six bytes; for a palette it holds one alpha per
  // entry, here for the first two of three.
  const Case cases[] = {
      // The transparent colour is the image's second colour.
      {"rgb", Ihdr(3, 1, 8, PNG_COLOR_TYPE_RGB), Chunk("tRNS", {"\0\x44\0\x55\0\x66", 6}),
       {"\x11\x22\x33\x44\x55\x66\x77\x88\x99", 9}},
      {"palette", Ihdr(3, 1, 8, PNG_COLOR_TYPE_PALETTE) + Plte(plte),
       Chunk("tRNS", {"\x00\x80", 2}), {"\x00\x01\x02", 3}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    const std::string tail = Idat({test.scanline}) + Iend();
    WriteFile(dir.File("opaque.png"), std::string(kSignature) + test.header + tail);
    // The two files differ in the tRNS chunk alone. It has to stand after PLTE and before IDAT,
    // which is why header and tail are kept apart.
    WriteFile(dir.File("trns.png"), std::string(kSignature) + test.header + test.trns + tail);
    const PngReadOutcome opaque = ReadPngFile(dir.File("opaque.png"));
    const PngReadOutcome trns = ReadPngFile(dir.File("trns.png"));
    ASSERT_TRUE(opaque.ok);
    ASSERT_TRUE(trns.ok) << trns.libpng_err;
    EXPECT_EQ(trns.image, opaque.image);
    // The transparent colour still counts as a colour of its own.
    EXPECT_EQ(trns.image.color_num, 3);
  }
}

// ---- Refusals ----

TEST(ReadPng, RefusesColourTypesWithAlphaOrGrey) {
  // The colour type alone decides: the 16-bit RGBA pixel is fully opaque and is refused all the
  // same. Depths from 1 to 16 bits and an interlaced file get the same line.
  const PngFixture cases[] = {
      {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {1, 2, 3, 255}, {}},
      {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, {1, 2, 3, 65535}, {}},
      {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {0, 255}, {}},
      {9, 1, PNG_COLOR_TYPE_GRAY, 1, false, {0, 1, 0, 1, 0, 1, 0, 1, 1}, {}},
      {1, 1, PNG_COLOR_TYPE_GRAY, 16, false, {40000}, {}},
      {1, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, true, {7, 255, 9, 0}, {}},
  };
  for (const PngFixture& fixture : cases) {
    SCOPED_TRACE(testing::Message() << "type " << fixture.color_type << " depth "
                                    << fixture.bit_depth);
    TempDir dir;
    WritePngFixture(dir.File("in.png"), fixture);
    const PngReadOutcome read = ReadPngFile(dir.File("in.png"));
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.err, "Error... This PNG format is not supported\n");
  }
}

TEST(ReadPng, RefusesFilesWithoutThePngSignature) {
  // An empty file and one cut inside the signature open without trouble, so they are reported as
  // not PNG rather than as files that cannot be opened.
  const std::string cases[] = {
      "",
      std::string(kSignature.substr(0, 7)),  // a true signature, one byte short
      "This is a text file, long enough to hold a signature.\n",
      // An extra carriage return in the signature, as a text-mode transfer leaves it.
      std::string("\x89PNG\r\r\n\x1a\n", 9) + Ihdr(1, 1, 8, PNG_COLOR_TYPE_RGB),
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(testing::Message() << bytes.size() << " bytes");
    TempDir dir;
    const std::string path = dir.File("in.png");
    WriteFile(path, bytes);
    const PngReadOutcome read = ReadPngFile(path);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.err, "Error... File " + path + " not PNG\n");
  }
}

TEST(ReadPng, RefusesWhatCannotBeOpenedAsAFile) {
  TempDir dir;
  // The last case is a directory, which must give the same line as a missing file, whatever the
  // platform does when asked to open one.
  const std::string cases[] = {dir.File("missing.png"), dir.File("no/such/dir/a.png"),
                               dir.path().string()};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    const PngReadOutcome read = ReadPngFile(path);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.err, "Error... File " + path + " cannot be opened\n");
  }
}

TEST(ReadPng, DamagedDataFailsWithLibpngsOwnLine) {
  TempDir dir;
  WritePngFixture(dir.File("whole.png"), Patterned(20, 20, PNG_COLOR_TYPE_RGB, 8));
  const std::string whole = ReadFile(dir.File("whole.png"));
  // The signature takes 8 bytes and the IHDR chunk 25, so the next chunk starts at byte 33.
  const std::size_t after_ihdr = kSignature.size() + 25;
  std::string bad_crc = whole;
  // Ten bytes on lie past the chunk's length and type (8 bytes) and the two-byte zlib header, so
  // the flipped bit falls in the compressed data itself.
  bad_crc[after_ihdr + 10] ^= 0x01;  // inside the first IDAT
  // The cuts fall on chunk borders except for the one 40 bytes past the header. IEND has no data
  // and so takes 12 bytes, which is what the fourth case removes.
  const std::pair<const char*, std::string> cases[] = {
      {"signature only", whole.substr(0, kSignature.size())},
      {"cut after the header", whole.substr(0, after_ihdr)},
      {"cut inside the image data", whole.substr(0, after_ihdr + 40)},
      {"cut before IEND", whole.substr(0, whole.size() - 12)},
      {"image data damaged", bad_crc},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    WriteFile(dir.File("in.png"), bytes);
    const PngReadOutcome read = ReadPngFile(dir.File("in.png"));
    EXPECT_FALSE(read.ok);
    // palvex adds no line of its own when libpng has already reported the damage.
    EXPECT_EQ(read.err, "");
    // rfind from position 0 can match only at the start, so libpng's error must be the first thing
    // it printed.
    EXPECT_EQ(read.libpng_err.rfind("libpng error: ", 0), 0u) << read.libpng_err;
  }
}

// A palette index the PLTE lacks has no colour and no used flag; libpng lets it through.
TEST(ReadPng, RefusesPixelIndicesBeyondThePalette) {
  struct Case {
    int bit_depth;
    std::vector<std::uint32_t> plte;
    std::uint32_t width;
    bool interlaced;
    std::vector<std::string> scanlines;
    const char* message;
  };
  // Indices are packed from the high bits down. Nine pixels at 1 bit need two bytes per row, and
  // 0x80 in the second byte sets the ninth pixel. In the 8-bit case 0x0F is index 15, the last
  // valid one of 16, so the row after it is refused. The interlaced image is 1x1, so its single
  // pixel fills one pass and its scanline looks the same as without interlacing.
  const Case cases[] = {
      {2, {0x000000, 0xFFFFFF}, 4, false, {"\x1C"},  // 0 1 3 0
       "Error... Pixel index 3 is beyond the 2 colors of the palette\n"},
      {2, {0x000000, 0xFFFFFF}, 4, false, {"\x18"},  // 0 1 2 0: one past the end
       "Error... Pixel index 2 is beyond the 2 colors of the palette\n"},
      {1, {0x123456}, 9, false, {{"\x00\x00", 2}, {"\x00\x80", 2}},  // last pixel only
       "Error... Pixel index 1 is beyond the 1 colors of the palette\n"},
      {8, std::vector<std::uint32_t>(16, 0x808080), 2, false, {{"\x0F\x00", 2}, {"\x01\xFF", 2}},
       "Error... Pixel index 255 is beyond the 16 colors of the palette\n"},
      {8, {0x000000, 0xFFFFFF}, 1, true, {"\x05"},
       "Error... Pixel index 5 is beyond the 2 colors of the palette\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.message);
    TempDir dir;
    const std::string path = dir.File("in.png");
    // The height comes from the number of scanlines, so header and data agree and the index is the
    // only thing wrong with the file.
    WriteFile(path, std::string(kSignature) +
                        Ihdr(test.width, static_cast<std::uint32_t>(test.scanlines.size()),
                             test.bit_depth, PNG_COLOR_TYPE_PALETTE, test.interlaced) +
                        Plte(test.plte) + Idat(test.scanlines) + Iend());
    const PngReadOutcome read = ReadPngFile(path);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.err, test.message);
  }
}

// The index is noted as the rows come but refused only after the whole file has been read:
// damage anywhere after it is reported as damage, by libpng, and the index line never comes.
TEST(ReadPng, DamageAfterAnIndexBeyondThePaletteWins) {
  const std::string head = std::string(kSignature) + Ihdr(4, 2, 2, PNG_COLOR_TYPE_PALETTE) +
                           Plte({0x000000, 0xFFFFFF});
  // The second row is built with a count, because a literal "\0" would convert to an empty string
  // and leave the row without its byte.
  const std::string data = Idat({"\x1C", std::string(1, '\0')});  // 0 1 3 0, then 0 0 0 0
  std::string bad_iend_crc = Iend();
  // A chunk ends with its CRC, so flipping a bit of the last byte spoils the checksum and leaves
  // the data intact.
  bad_iend_crc.back() ^= 0x01;
  std::string bad_second_idat = Idat({std::string(1, '\0')});
  bad_second_idat.back() ^= 0x01;
  const std::string whole = head + data + Iend();
  // Each kind of damage lies after the pixel with index 3. The last case drops six bytes: the four
  // of the CRC and two of the compressed data.
  const std::pair<const char*, std::string> cases[] = {
      {"no IEND", head + data},
      {"IEND cut short", whole.substr(0, whole.size() - 2)},
      {"IEND checksum wrong", head + data + bad_iend_crc},
      {"a later IDAT damaged", head + data + bad_second_idat + Iend()},
      {"image data cut short", head + data.substr(0, data.size() - 6)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TempDir dir;
    WriteFile(dir.File("in.png"), bytes);
    const PngReadOutcome read = ReadPngFile(dir.File("in.png"));
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.err, "");
    // libpng may warn about the index first; its error line about the damage comes last.
    const std::string& libpng = read.libpng_err;
    EXPECT_NE(libpng.rfind("libpng error: "), std::string::npos) << libpng;
    // The newline that ends the last error line must also be the last character, so nothing
    // follows it.
    EXPECT_EQ(libpng.find('\n', libpng.rfind("libpng error: ")), libpng.size() - 1) << libpng;
  }
  // The same file undamaged is refused for its index, after libpng's own warning about it
  // from the end of the image data.
  TempDir dir;
  // `whole` has the same index and no damage, which shows that the cases above failed for the
  // damage and would otherwise have given the index line.
  WriteFile(dir.File("in.png"), whole);
  const PngReadOutcome read = ReadPngFile(dir.File("in.png"));
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.err, "Error... Pixel index 3 is beyond the 2 colors of the palette\n");
  EXPECT_EQ(read.libpng_err, "libpng warning: IDAT: Read palette index exceeding num_palette\n");
}

// A header can claim any size; the data behind it may be a few bytes.
std::string ClaimedSize(std::uint32_t width, std::uint32_t height, int color_type) {
  std::string bytes = std::string(kSignature) + Ihdr(width, height, 8, color_type);
  if (color_type == PNG_COLOR_TYPE_PALETTE) bytes += Plte({0x000000, 0xFFFFFF});
  // Four bytes of image data and no IEND: a reader that accepts the size must still fail on the
  // data.
  return bytes + Chunk("IDAT", {"\x78\x9c\x63\x00", 4});
}

TEST(ReadPng, RefusesImagesAboveThePixelLimitBeforeAllocating) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    int color_type;
  };
  // The limit is 2^28 pixels, or 16384 * 16384. The last case guards the multiplication: in 32
  // bits its product would wrap to 0 and pass as a small image.
  const Case cases[] = {
      {50000, 50000, PNG_COLOR_TYPE_RGB},
      {50000, 50000, PNG_COLOR_TYPE_PALETTE},
      {16385, 16384, PNG_COLOR_TYPE_RGB},  // one row above the limit
      {65536, 65536, PNG_COLOR_TYPE_RGB},  // 2^32 pixels: 0 in 32-bit arithmetic
  };
  for (const Case& test : cases) {
    const std::string message = "Error... Image size " + std::to_string(test.width) + "x" +
                                std::to_string(test.height) +
                                " is larger than 268435456 pixels\n";
    SCOPED_TRACE(message);
    TempDir dir;
    WriteFile(dir.File("in.png"), ClaimedSize(test.width, test.height, test.color_type));
    ImageConverter converter;
    // The converter is kept outside the wrapper because the outcome holds only a copy of the
    // record, and a copy does not show what the original vectors had reserved.
    const PngReadOutcome read = ReadPngWith(converter, dir.File("in.png"));
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.err, message);
    // Capacity is checked rather than size, since a vector that was filled and then cleared would
    // be empty but keep its memory.
    EXPECT_EQ(converter.image().pixels.capacity(), 0u);
    EXPECT_EQ(converter.image().palette.capacity(), 0u);
    EXPECT_EQ(converter.image().used.capacity(), 0u);
  }
}

TEST(ReadPng, ImageAtThePixelLimitPassesTheSizeCheck) {
  // Both products are exactly 268435456, so the limit itself is allowed, and it applies to the
  // area rather than to either side.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{16384, 16384}, {32768, 8192}};
  for (const auto& [width, height] : cases) {
    SCOPED_TRACE(testing::Message() << width << 'x' << height);
    TempDir dir;
    WriteFile(dir.File("in.png"), ClaimedSize(width, height, PNG_COLOR_TYPE_RGB));
    const PngReadOutcome read = ReadPngFile(dir.File("in.png"));
    // The few bytes of image data are what fails, in libpng.
    EXPECT_FALSE(read.ok);
    // An empty text here means that the size line did not come.
    EXPECT_EQ(read.err, "");
    EXPECT_EQ(read.libpng_err.rfind("libpng error: ", 0), 0u) << read.libpng_err;
  }
}

// ---- Reuse of one converter ----

TEST(ReadPng, EachReadStartsFromAFreshRecord) {
  // Reads one file and then another through the same converter, and expects the record a new
  // converter gives for the second. Counts, palette entries or used flags left from the first read
  // would show as a difference.
  TempDir dir;
  WritePngFixture(dir.File("palette.png"),
                  Palette(2, 2, 8, {1, 3, 3, 1}, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
  WritePngFixture(dir.File("rgb.png"), Rgb(3, 1, {0x0000FF, 0x00FF00, 0x0000FF}));
  WritePngFixture(dir.File("many.png"), Patterned(17, 11, PNG_COLOR_TYPE_RGB, 8));
  WritePngFixture(dir.File("grey.png"), {1, 1, PNG_COLOR_TYPE_GRAY, 8, false, {3}, {}});
  WriteFile(dir.File("bad_index.png"),
            std::string(kSignature) + Ihdr(2, 1, 8, PNG_COLOR_TYPE_PALETTE) + Plte({0x010203}) +
                Idat({{"\x00\x07", 2}}) + Iend());
  // The last two are refused, one for its type and one for its index, so a failed read is also
  // covered as the first of a pair. They are left out of `seconds`, where the read must succeed.
  const std::string firsts[] = {"palette.png", "rgb.png", "many.png", "grey.png",
                                "bad_index.png"};
  const std::string seconds[] = {"palette.png", "rgb.png", "many.png"};
  for (const std::string& first : firsts) {
    for (const std::string& second : seconds) {
      SCOPED_TRACE(first + " then " + second);
      ImageConverter converter;
      // The result is ignored because some of the first files are meant to fail.
      ReadPngWith(converter, dir.File(first));
      const PngReadOutcome again = ReadPngWith(converter, dir.File(second));
      const PngReadOutcome fresh = ReadPngFile(dir.File(second));
      EXPECT_TRUE(again.ok);
      EXPECT_EQ(again.image, fresh.image);
    }
  }
}


// ---- fit's reader, ReadPngRgba: any PNG, widened to RGBA, reduced while read when large ----

// A palette PNG with a tRNS chunk (which the shared fixture writer lacks).
void WritePaletteWithAlpha(const std::string& path, std::uint32_t width, std::uint32_t height,
                           const std::vector<png_byte>& indices,
                           const std::vector<png_color>& palette,
                           const std::vector<png_byte>& alphas) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // ASSERT_NE returns from this helper only; the calling test goes on and fails when it reads the
  // file.
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  for (std::uint32_t y = 0; y < height; ++y) {
    // At 8 bits a pixel is one byte, so row y starts at y * width, and `indices` must hold width *
    // height bytes. The cast is there because libpng takes row pointers that are not const.
    rows.push_back(const_cast<png_bytep>(indices.data()) + y * width);
  }
  // libpng reports an error by jumping back here with a nonzero value, which leads to the else
  // branch. `rows` is built before this point, so the jump skips no destructor of it.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // `alphas` may be shorter than the palette; the entries it does not reach are opaque.
    png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  } else {
    ADD_FAILURE() << "libpng could not write " << path;
  }
  // Reached after success and after an error alike, so the structures and the file are released
  // either way.
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// The PNG with its PLTE cut to the first `entries` colours (and the chunk's CRC made good):
// libpng refuses to write an index beyond the PLTE into an interlaced file.
std::string WithPlteCut(std::string png, std::uint32_t entries) {
  // Finds the chunk by its type, which has the four length bytes before it. The file must contain
  // a PLTE with at least `entries` colours.
  const std::size_t type = png.find("PLTE");
  const auto length = [&png](std::size_t at) {
    std::uint32_t value = 0;
    // The cast to uint8_t keeps a byte above 127 from being widened as a negative number and
    // spoiling the higher bits.
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(png[at + i]);
    return value;
  };
  const auto bytes = [](std::uint32_t value) {
    std::string text(4, '\0');
    for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(value >> (24 - 8 * i));
    return text;
  };
  const std::string body = "PLTE" + png.substr(type + 4, entries * 3);
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
  // Replaces the whole chunk: 12 bytes of length, type and CRC plus the old data. Going from four
  // colours to two turns 24 bytes into 18. The old length is read as an argument, before the text
  // changes.
  png.replace(type - 4, 12 + length(type - 4), bytes(entries * 3) + body + bytes(crc));
  return png;
}

// Every RGB and palette file: the RGB of each pixel is its colour as ReadPng reads it, and
// the indexed image is ReadPng's, field for field (what makes a lossless fit byte-exact).
TEST(ReadPngRgba, RgbAndPaletteFilesMatchReadPngExactly) {
  const char* names[] = {"basn2c08.png", "basn2c16.png", "basi2c08.png", "basi2c16.png",
                         "basn3p01.png", "basn3p02.png", "basn3p04.png", "basn3p08.png",
                         "basi3p01.png", "basi3p04.png", "basi3p08.png", "s09n3p02.png",
                         "tbrn2c08.png", "tbbn3p08.png", "tp1n3p08.png", "z09n2c08.png"};
  for (const char* name : names) {
    const std::string path = DataFile(std::string("pngsuite/") + name);
    ImageConverter converter;
    ConsoleCapture console;
    ASSERT_TRUE(converter.ReadPng(Wide(path).c_str())) << name;
    // Refers to the converter's own record, so the converter has to live until the end of the loop
    // body.
    const IndexedImage& expected = converter.image();
    const RgbaRead read = ReadRgba(path);
    ASSERT_TRUE(read.ok) << name << ": " << read.err;
    const PngSource& source = read.source;
    ASSERT_TRUE(source.indexed_available) << name;
    const IndexedImage& indexed = source.indexed;
    // The fields are compared one at a time so that a failure names the field and the file.
    EXPECT_EQ(indexed.color_type, expected.color_type) << name;
    EXPECT_EQ(indexed.width, expected.width) << name;
    EXPECT_EQ(indexed.height, expected.height) << name;
    EXPECT_EQ(indexed.pixel_num, expected.pixel_num) << name;
    EXPECT_EQ(indexed.color_num, expected.color_num) << name;
    EXPECT_EQ(indexed.bit_num, expected.bit_num) << name;
    EXPECT_EQ(indexed.palette, expected.palette) << name;
    EXPECT_EQ(indexed.pixels, expected.pixels) << name;
    EXPECT_EQ(indexed.used, expected.used) << name;
    ASSERT_EQ(source.pixels.width, expected.width) << name;
    // Checked with ASSERT because the loop below reads four bytes for every pixel.
    ASSERT_EQ(source.pixels.rgba.size(), std::size_t(expected.pixel_num) * 4) << name;
    for (std::int32_t i = 0; i < expected.pixel_num; ++i) {
      const std::int32_t color = expected.palette[expected.pixels[i]];
      const std::uint8_t* p = source.pixels.rgba.data() + std::size_t(i) * 4;
      // Only red, green and blue are compared: ReadPng ignores transparency, so its record has no
      // alpha to compare with.
      ASSERT_EQ((p[0] << 16) | (p[1] << 8) | p[2], color) << name << " pixel " << i;
    }
  }
}

// Grey, grey with alpha and RGBA, 1 to 16 bits, and tRNS of each kind, against values worked
// out by hand.
TEST(ReadPngRgba, EveryColorTypeAndDepthWidensToRgba) {
  struct Case {
    const char* what;
    PngFixture png;
    std::vector<std::uint8_t> rgba;
  };
  // Builds an image of a single row, so `width` and the number of samples must agree: one sample
  // per pixel for grey, two for grey with alpha, three for RGB and four for RGBA.
  const auto fixture = [](int color_type, int depth, std::vector<std::uint32_t> samples,
                          std::uint32_t width, bool interlaced = false) {
    PngFixture png;
    png.width = width;
    png.height = 1;
    png.color_type = color_type;
    png.bit_depth = depth;
    png.interlaced = interlaced;
    png.samples = std::move(samples);
    return png;
  };
  // Grey below 8 bits is stretched to the full range: 1 of 3 becomes 85 and 1 of 15 becomes 17. A
  // 16-bit sample keeps its high byte, so 0x12FF becomes 0x12. A type without alpha gets 255.
  const std::vector<Case> cases = {
      {"grey 1-bit", fixture(PNG_COLOR_TYPE_GRAY, 1, {0, 1}, 2),
       {0, 0, 0, 255, 255, 255, 255, 255}},
      {"grey 2-bit", fixture(PNG_COLOR_TYPE_GRAY, 2, {1, 2}, 2),
       {85, 85, 85, 255, 170, 170, 170, 255}},
      {"grey 4-bit", fixture(PNG_COLOR_TYPE_GRAY, 4, {1, 15}, 2),
       {17, 17, 17, 255, 255, 255, 255, 255}},
      {"grey 8-bit interlaced", fixture(PNG_COLOR_TYPE_GRAY, 8, {7, 200}, 2, true),
       {7, 7, 7, 255, 200, 200, 200, 255}},
      {"grey 16-bit", fixture(PNG_COLOR_TYPE_GRAY, 16, {0x12FF, 0xAB00}, 2),
       {0x12, 0x12, 0x12, 255, 0xAB, 0xAB, 0xAB, 255}},
      {"grey+alpha 8-bit", fixture(PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 0, 20, 128}, 2),
       {10, 10, 10, 0, 20, 20, 20, 128}},
      {"grey+alpha 16-bit", fixture(PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0x3400, 0x80FF}, 1),
       {0x34, 0x34, 0x34, 0x80}},
      {"RGB 16-bit", fixture(PNG_COLOR_TYPE_RGB, 16, {0x0102, 0x0304, 0xFFFF}, 1),
       {1, 3, 255, 255}},
      {"RGBA 8-bit", fixture(PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4}, 1), {1, 2, 3, 4}},
      {"RGBA 16-bit interlaced",
       fixture(PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x1000, 0x2000, 0x3000, 0x4000}, 1, true),
       {0x10, 0x20, 0x30, 0x40}},
  };
  TempDir work;
  for (const Case& c : cases) {
    WritePngFixture(work.File("in.png"), c.png);
    const RgbaRead read = ReadRgba(work.File("in.png"));
    ASSERT_TRUE(read.ok) << c.what << ": " << read.err;
    EXPECT_EQ(read.source.pixels.rgba, c.rgba) << c.what;
    // Colour type, depth and interlacing must describe the file as it was written, not the widened
    // pixels.
    EXPECT_EQ(read.source.color_type, c.png.color_type) << c.what;
    EXPECT_EQ(read.source.bit_depth, c.png.bit_depth) << c.what;
    EXPECT_EQ(read.source.interlaced, c.png.interlaced) << c.what;
    bool transparent = false;
    // Derives the expected flag from the expected pixels: one alpha below 255, at every fourth
    // byte from the third on, makes the image transparent.
    for (std::size_t i = 3; i < c.rgba.size(); i += 4) transparent |= c.rgba[i] != 255;
    EXPECT_EQ(read.source.transparent, transparent) << c.what;
    // Of the types in this table only RGB comes with an indexed image; the grey types and RGBA do
    // not.
    EXPECT_EQ(read.source.indexed_available, c.png.color_type == PNG_COLOR_TYPE_RGB) << c.what;
  }

  // tRNS: a palette's alphas (entries beyond the chunk opaque), and grey's and RGB's one
  // transparent colour (PngSuite: tbbn0g04 and tbrn2c08 mark one colour transparent).
  WritePaletteWithAlpha(work.File("trns.png"), 3, 1, {2, 0, 1},
                        {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}, {0, 100});
  const RgbaRead palette = ReadRgba(work.File("trns.png"));
  ASSERT_TRUE(palette.ok) << palette.err;
  // The pixels name entries 2, 0 and 1. Entry 2 lies beyond the two alphas and is opaque, entry 0
  // has alpha 0 and entry 1 has alpha 100.
  EXPECT_EQ(palette.source.pixels.rgba,
            (std::vector<std::uint8_t>{70, 80, 90, 255, 10, 20, 30, 0, 40, 50, 60, 100}));
  EXPECT_TRUE(palette.source.transparent);
  for (const char* name : {"tbbn0g04.png", "tbrn2c08.png", "tbbn2c16.png"}) {
    const RgbaRead read = ReadRgba(DataFile(std::string("pngsuite/") + name));
    ASSERT_TRUE(read.ok) << name << ": " << read.err;
    EXPECT_TRUE(read.source.transparent) << name;
  }
}

TEST(ReadPngRgba, RefusesWhatReadPngRefuses) {
  TempDir work;
  PngFixture beyond;
  beyond.width = 2;
  beyond.height = 1;
  beyond.color_type = PNG_COLOR_TYPE_PALETTE;
  // Two bits leave room for index 3 although the palette has only two colours.
  beyond.bit_depth = 2;
  beyond.samples = {0, 3};
  beyond.palette = {0x000000, 0xFFFFFF};
  WritePngFixture(work.File("beyond.png"), beyond);
  const RgbaRead read = ReadRgba(work.File("beyond.png"));
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.err, "Error... Pixel index 3 is beyond the 2 colors of the palette\n");
  EXPECT_TRUE(read.source.pixels.rgba.empty());

  // Damage after such an index is reported as damage (by libpng), not as the index.
  const RgbaRead damaged =
      ReadRgba(DataFile("regressions/png/palette-index-beyond-plte-without-iend.png"));
  EXPECT_FALSE(damaged.ok);
  // The problem carries no line of its own here; what libpng prints is captured and dropped by
  // ReadRgba.
  EXPECT_EQ(damaged.err, "");

  WriteFile(work.File("text.png"), "not a PNG at all");
  const RgbaRead text = ReadRgba(work.File("text.png"));
  EXPECT_FALSE(text.ok);
  EXPECT_EQ(text.err, "Error... File " + work.File("text.png") + " not PNG\n");
}

// A file wider than the working size, of each kind, plain and interlaced, reads as the area
// average of its pixels, and keeps its own sides for the report.
TEST(ReadPngRgba, LargerFilesAreReducedAsTheirRowsAreRead) {
  constexpr std::uint32_t kWidth = 1100, kHeight = 40;
  struct Case {
    const char* what;
    PngFixture png;
    RgbaImage pixels;  // what the file holds, widened to 8-bit RGBA
  };
  // Starts from noise and reduces each pixel to what the format can hold, writing the matching
  // sample as it goes. c.pixels therefore ends up as the file's full-size content, from which the
  // expected average is computed.
  const auto make = [&](const char* what, int color_type, int depth, bool interlaced) {
    Case c{what, {}, NoisyRgba(kWidth, kHeight, 7)};
    c.png.width = kWidth;
    c.png.height = kHeight;
    c.png.color_type = color_type;
    c.png.bit_depth = depth;
    c.png.interlaced = interlaced;
    for (std::size_t i = 0; i < c.pixels.rgba.size(); i += 4) {
      std::uint8_t* p = c.pixels.rgba.data() + i;
      if (color_type == PNG_COLOR_TYPE_GRAY) {  // 1-bit: black or white
        // Green decides between black and white. The sample is the low bit of v, so 255 is stored
        // as 1 and 0 as 0.
        const std::uint8_t v = p[1] < 128 ? 0 : 255;
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
        c.png.samples.push_back(v & 1);
      } else if (color_type == PNG_COLOR_TYPE_PALETTE) {  // four entries, opaque
        // The top two bits of green give an index from 0 to 3. Index 2 stands for red 160, green
        // 10 and blue 95, the same formula as the palette entries written below.
        const std::uint32_t index = p[1] >> 6;
        p[0] = static_cast<std::uint8_t>(index * 80);
        p[1] = 10;
        p[2] = static_cast<std::uint8_t>(255 - index * 80);
        p[3] = 255;
        c.png.samples.push_back(index);
      } else {
        const int channels = color_type == PNG_COLOR_TYPE_RGB ? 3 : 4;
        if (channels == 3) p[3] = 255;
        for (int k = 0; k < channels; ++k) {
          // Multiplying by 257 repeats the byte, so 0x12 becomes 0x1212 and keeping the high byte
          // on reading gives 0x12 back.
          c.png.samples.push_back(depth == 16 ? p[k] * 257u : p[k]);
        }
      }
    }
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
      for (std::uint32_t i = 0; i < 4; ++i) {
        c.png.palette.push_back((i * 80) << 16 | 10 << 8 | (255 - i * 80));
      }
    }
    return c;
  };
  const Case cases[] = {
      make("RGBA 8-bit", PNG_COLOR_TYPE_RGB_ALPHA, 8, false),
      make("RGBA 8-bit interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true),
      make("RGB 16-bit interlaced", PNG_COLOR_TYPE_RGB, 16, true),
      make("grey 1-bit interlaced", PNG_COLOR_TYPE_GRAY, 1, true),
      make("palette 2-bit interlaced", PNG_COLOR_TYPE_PALETTE, 2, true),
  };
  TempDir work;
  const Extent working = WorkingSize({kWidth, kHeight});
  for (const Case& c : cases) {
    WritePngFixture(work.File("large.png"), c.png);
    const RgbaRead read = ReadRgba(work.File("large.png"));
    ASSERT_TRUE(read.ok) << c.what << ": " << read.err;
    const PngSource& source = read.source;
    // Width and height are the file's own, while source.pixels has the working size.
    EXPECT_EQ(source.width, std::int32_t(kWidth)) << c.what;
    EXPECT_EQ(source.height, std::int32_t(kHeight)) << c.what;
    EXPECT_EQ(source.interlaced, c.png.interlaced) << c.what;
    // An indexed image would describe the full-size pixels, so none is offered once the file has
    // been reduced, not even for RGB or palette files.
    EXPECT_FALSE(source.indexed_available) << c.what;
    ASSERT_EQ(source.pixels.width, working.width) << c.what;
    ASSERT_EQ(source.pixels.height, working.height) << c.what;
    // The bytes must match the average of the whole image exactly, also when an interlaced file
    // brings its pixels out of order. EXPECT_TRUE keeps a failure from printing the buffers.
    EXPECT_TRUE(source.pixels.rgba == AreaAverage(c.pixels, working).rgba) << c.what;
    EXPECT_EQ(source.transparent, c.png.color_type == PNG_COLOR_TYPE_RGB_ALPHA) << c.what;
  }

  // A palette's tRNS counts too.
  std::vector<png_byte> indices(std::size_t(kWidth) * kHeight);
  RgbaImage pixels{kWidth, kHeight, std::vector<std::uint8_t>(indices.size() * 4)};
  // The three palette entries with their alphas. The tRNS chunk written below has only two, so the
  // third is opaque.
  const std::uint8_t lookup[3][4] = {{10, 20, 30, 0}, {40, 50, 60, 100}, {70, 80, 90, 255}};
  for (std::size_t i = 0; i < indices.size(); ++i) {
    // Spreads the three indices without a simple stripe: pixel 4 gives 28 % 13 = 2 and so entry 2.
    indices[i] = static_cast<png_byte>(i * 7 % 13 % 3);
    std::copy_n(lookup[indices[i]], 4, pixels.rgba.data() + i * 4);
  }
  WritePaletteWithAlpha(work.File("trns.png"), kWidth, kHeight, indices,
                        {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}, {0, 100});
  const RgbaRead trns = ReadRgba(work.File("trns.png"));
  ASSERT_TRUE(trns.ok) << trns.err;
  EXPECT_TRUE(trns.source.pixels.rgba == AreaAverage(pixels, working).rgba);
  EXPECT_TRUE(trns.source.transparent);
}

// The index refused is the first beyond the PLTE in the order of the image, as ReadPng has it,
// also when an interlaced file's passes bring a later one first.
TEST(ReadPngRgba, TheFirstIndexBeyondThePaletteIsRefusedAsReadPngRefusesIt) {
  PngFixture png;
  png.width = 1100;
  png.height = 8;
  png.color_type = PNG_COLOR_TYPE_PALETTE;
  png.bit_depth = 2;
  png.interlaced = true;
  // The file is first written with all four colours, so that indices 2 and 3 are valid for
  // libpng's writer; the PLTE is cut afterwards.
  png.palette = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00};
  png.samples.assign(std::size_t(png.width) * png.height, 0);
  png.samples[1] = 3;          // row 0, column 1: the sixth pass
  png.samples[4 * 1100] = 2;   // row 4, column 0: the third pass
  TempDir work;
  WritePngFixture(work.File("beyond.png"), png);
  WriteFile(work.File("beyond.png"), WithPlteCut(ReadFile(work.File("beyond.png")), 2));
  // Index 2 is decoded first, in the third pass, but index 3 comes earlier in the image. A reader
  // that refused the first bad index it met would name 2 here.
  const std::string expected = "Error... Pixel index 3 is beyond the 2 colors of the palette\n";
  const RgbaRead read = ReadRgba(work.File("beyond.png"));
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.err, expected);
  ImageConverter converter;
  ConsoleCapture console;
  // Started only after ReadRgba has returned, because it captures standard error too and
  // googletest allows one such capture at a time.
  testing::internal::CaptureStderr();  // libpng's own warning
  EXPECT_FALSE(converter.ReadPng(Wide(work.File("beyond.png")).c_str()));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(console.Err(), expected);
}

}  // namespace
}  // namespace palvex::test
