#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert_cli/image_converter.h"
#include "indexed_image_fixture.h"
#include "png_reading.h"
#include "test_support.h"

namespace palvex::test {
namespace {

// ---- Hand-built PNG files, for what libpng's writer refuses to produce ----

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);

std::string BigEndian32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string Chunk(std::string_view type, std::string_view data) {
  const std::string body = std::string(type) + std::string(data);
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                         static_cast<uInt>(body.size()));
  return BigEndian32(static_cast<std::uint32_t>(data.size())) + body +
         BigEndian32(static_cast<std::uint32_t>(crc));
}

std::string Ihdr(std::uint32_t width, std::uint32_t height, int bit_depth, int color_type,
                 bool interlaced = false) {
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
  for (const std::string& line : scanlines) raw += '\0' + line;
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
  IndexedImage image = MakeImage(width, height, std::move(palette), std::move(pixels));
  image.color_type = PNG_COLOR_TYPE_RGB;
  return image;
}

// RGB fixture samples from 0xRRGGBB colours.
std::vector<std::uint32_t> RgbSamples(const std::vector<std::uint32_t>& colors) {
  std::vector<std::uint32_t> samples;
  for (std::uint32_t color : colors) {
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
  PngFixture fixture;
  IndexedImage expected;
};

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
    EXPECT_EQ(read.image, test.expected);
  }
}

// Colours from a formula, so that neighbouring pixels differ and some colours repeat.
PngFixture Patterned(std::uint32_t width, std::uint32_t height, int color_type, int bit_depth) {
  PngFixture fixture{width, height, color_type, bit_depth, false, {}, {}};
  const std::uint32_t top = (1u << bit_depth) - 1;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      if (color_type == PNG_COLOR_TYPE_PALETTE) {
        fixture.samples.push_back((x * 3 + y * 5) % (top + 1));
      } else {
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

TEST(ReadPng, InterlacedGivesTheSameRecordAsNonInterlaced) {
  // Images smaller than 8x8 leave some of the seven passes empty.
  const PngFixture cases[] = {
      Patterned(1, 1, PNG_COLOR_TYPE_RGB, 8),     Patterned(3, 2, PNG_COLOR_TYPE_RGB, 8),
      Patterned(17, 11, PNG_COLOR_TYPE_RGB, 8),   Patterned(9, 10, PNG_COLOR_TYPE_RGB, 16),
      Patterned(13, 9, PNG_COLOR_TYPE_PALETTE, 1), Patterned(5, 3, PNG_COLOR_TYPE_PALETTE, 2),
      Patterned(10, 12, PNG_COLOR_TYPE_PALETTE, 4), Patterned(16, 16, PNG_COLOR_TYPE_PALETTE, 8),
  };
  for (PngFixture fixture : cases) {
    SCOPED_TRACE(testing::Message() << fixture.width << 'x' << fixture.height << " type "
                                    << fixture.color_type << " depth " << fixture.bit_depth);
    TempDir dir;
    WritePngFixture(dir.File("plain.png"), fixture);
    fixture.interlaced = true;
    WritePngFixture(dir.File("interlaced.png"), fixture);
    const PngReadOutcome plain = ReadPngFile(dir.File("plain.png"));
    const PngReadOutcome interlaced = ReadPngFile(dir.File("interlaced.png"));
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
    WriteFile(dir.File("trns.png"), std::string(kSignature) + test.header + test.trns + tail);
    const PngReadOutcome opaque = ReadPngFile(dir.File("opaque.png"));
    const PngReadOutcome trns = ReadPngFile(dir.File("trns.png"));
    ASSERT_TRUE(opaque.ok);
    ASSERT_TRUE(trns.ok) << trns.libpng_err;
    EXPECT_EQ(trns.image, opaque.image);
    EXPECT_EQ(trns.image.color_num, 3);
  }
}

// ---- Refusals ----

TEST(ReadPng, RefusesColourTypesWithAlphaOrGrey) {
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
  const std::size_t after_ihdr = kSignature.size() + 25;
  std::string bad_crc = whole;
  bad_crc[after_ihdr + 10] ^= 0x01;  // inside the first IDAT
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
    EXPECT_EQ(read.err, "");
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
  const std::string data = Idat({"\x1C", std::string(1, '\0')});  // 0 1 3 0, then 0 0 0 0
  std::string bad_iend_crc = Iend();
  bad_iend_crc.back() ^= 0x01;
  std::string bad_second_idat = Idat({std::string(1, '\0')});
  bad_second_idat.back() ^= 0x01;
  const std::string whole = head + data + Iend();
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
    EXPECT_EQ(libpng.find('\n', libpng.rfind("libpng error: ")), libpng.size() - 1) << libpng;
  }
  // The same file undamaged is refused for its index, after libpng's own warning about it
  // from the end of the image data.
  TempDir dir;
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
  return bytes + Chunk("IDAT", {"\x78\x9c\x63\x00", 4});
}

TEST(ReadPng, RefusesImagesAboveThePixelLimitBeforeAllocating) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    int color_type;
  };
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
    const auto start = std::chrono::steady_clock::now();
    const PngReadOutcome read = ReadPngWith(converter, dir.File("in.png"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.err, message);
    EXPECT_EQ(converter.image().pixels.capacity(), 0u);
    EXPECT_EQ(converter.image().palette.capacity(), 0u);
    EXPECT_EQ(converter.image().used.capacity(), 0u);
  }
}

TEST(ReadPng, ImageAtThePixelLimitPassesTheSizeCheck) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{16384, 16384}, {32768, 8192}};
  for (const auto& [width, height] : cases) {
    SCOPED_TRACE(testing::Message() << width << 'x' << height);
    TempDir dir;
    WriteFile(dir.File("in.png"), ClaimedSize(width, height, PNG_COLOR_TYPE_RGB));
    const PngReadOutcome read = ReadPngFile(dir.File("in.png"));
    // The few bytes of image data are what fails, in libpng.
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.err, "");
    EXPECT_EQ(read.libpng_err.rfind("libpng error: ", 0), 0u) << read.libpng_err;
  }
}

// ---- Reuse of one converter ----

TEST(ReadPng, EachReadStartsFromAFreshRecord) {
  TempDir dir;
  WritePngFixture(dir.File("palette.png"),
                  Palette(2, 2, 8, {1, 3, 3, 1}, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
  WritePngFixture(dir.File("rgb.png"), Rgb(3, 1, {0x0000FF, 0x00FF00, 0x0000FF}));
  WritePngFixture(dir.File("many.png"), Patterned(17, 11, PNG_COLOR_TYPE_RGB, 8));
  WritePngFixture(dir.File("grey.png"), {1, 1, PNG_COLOR_TYPE_GRAY, 8, false, {3}, {}});
  WriteFile(dir.File("bad_index.png"),
            std::string(kSignature) + Ihdr(2, 1, 8, PNG_COLOR_TYPE_PALETTE) + Plte({0x010203}) +
                Idat({{"\x00\x07", 2}}) + Iend());
  const std::string firsts[] = {"palette.png", "rgb.png", "many.png", "grey.png",
                                "bad_index.png"};
  const std::string seconds[] = {"palette.png", "rgb.png", "many.png"};
  for (const std::string& first : firsts) {
    for (const std::string& second : seconds) {
      SCOPED_TRACE(first + " then " + second);
      ImageConverter converter;
      ReadPngWith(converter, dir.File(first));
      const PngReadOutcome again = ReadPngWith(converter, dir.File(second));
      const PngReadOutcome fresh = ReadPngFile(dir.File(second));
      EXPECT_TRUE(again.ok);
      EXPECT_EQ(again.image, fresh.image);
    }
  }
}

}  // namespace
}  // namespace palvex::test
