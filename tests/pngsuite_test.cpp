// The reader against every file of the PNG test suite, checked against libpng's own decode,
// and the way from PNG to IM0 text and back.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "convert_cli/image_converter.h"
#include "im0/layout.h"
#include "indexed_image_fixture.h"
#include "png_reading.h"
#include "test_support.h"

namespace palvex::test {
namespace {

std::string SuitePath(const std::string& name) { return DataFile("pngsuite/" + name); }

// The fields of a file's IHDR, read straight from its bytes (IHDR is always the first chunk).
struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int color_type = -1;
};

Header HeaderOf(const std::string& name) {
  const std::string bytes = ReadFile(SuitePath(name));
  const auto byte = [&bytes](std::size_t at) { return static_cast<std::uint8_t>(bytes.at(at)); };
  const auto word = [&byte](std::size_t at) {
    return std::uint32_t{byte(at)} << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
  };
  return {word(16), word(20), byte(25)};
}

bool IsCorrupt(const std::string& name) { return name[0] == 'x'; }
bool IsSupported(const std::string& name) {
  const int type = HeaderOf(name).color_type;
  return type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_PALETTE;
}

// Every suite file that `keep` accepts, by name, sorted.
std::vector<std::string> SuiteFiles(const std::function<bool(const std::string&)>& keep) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(SuitePath(""))) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".png" && keep(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
  return std::filesystem::path(info.param).stem().string();
}

// ---- An independent decode with libpng's low-level interface ----

// Every pixel of a colour-type 2 or 3 file as libpng decodes it, 16-bit samples stripped to
// their high byte.
struct ReferenceImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int color_type = -1;
  std::vector<std::int32_t> plte;     // palette files: the PLTE entries as 0xRRGGBB
  std::vector<std::int32_t> indices;  // palette files: the stored index of each pixel
  std::vector<std::int32_t> colors;   // every file: each pixel's 0xRRGGBB
};

bool ReferenceHeader(png_structp png, png_infop info, std::FILE* file) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) png_set_packing(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool ReferenceRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

std::optional<ReferenceImage> DecodeReference(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ReferenceImage image;
  bool ok = ReferenceHeader(png, info, file);
  if (ok) {
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.color_type = png_get_color_type(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    std::vector<png_byte> pixels(row_bytes * image.height);
    std::vector<png_bytep> rows;
    for (std::uint32_t y = 0; y < image.height; ++y) rows.push_back(&pixels[y * row_bytes]);
    ok = ReferenceRows(png, rows.data());
    png_colorp plte = nullptr;
    int entries = 0;
    if (image.color_type == PNG_COLOR_TYPE_PALETTE) png_get_PLTE(png, info, &plte, &entries);
    for (int i = 0; i < entries; ++i) {
      image.plte.push_back(plte[i].red << 16 | plte[i].green << 8 | plte[i].blue);
    }
    for (std::uint32_t y = 0; ok && y < image.height; ++y) {
      for (std::uint32_t x = 0; x < image.width; ++x) {
        if (image.color_type == PNG_COLOR_TYPE_PALETTE) {
          const int index = rows[y][x];
          image.indices.push_back(index);
          image.colors.push_back(image.plte.at(index));
        } else {
          const png_byte* rgb = rows[y] + 3 * x;
          image.colors.push_back(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
        }
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  if (!ok) return std::nullopt;
  return image;
}

// The record the reader should leave for `reference`.
IndexedImage ExpectedRecord(const ReferenceImage& reference) {
  IndexedImage image;
  image.color_type = static_cast<std::uint8_t>(reference.color_type);
  image.width = static_cast<std::int32_t>(reference.width);
  image.height = static_cast<std::int32_t>(reference.height);
  image.pixel_num = image.width * image.height;
  image.bit_num = 8;
  if (reference.color_type == PNG_COLOR_TYPE_PALETTE) {
    image.palette = reference.plte;
    image.pixels = reference.indices;
    image.used.assign(image.palette.size(), 0);
    for (std::int32_t index : image.pixels) image.used.at(index) = 1;
  } else {
    std::unordered_map<std::int32_t, std::int32_t> index_of;
    for (std::int32_t color : reference.colors) {
      const auto [slot, is_new] =
          index_of.emplace(color, static_cast<std::int32_t>(image.palette.size()));
      if (is_new) image.palette.push_back(color);
      image.pixels.push_back(slot->second);
    }
    image.used.assign(image.palette.size(), 1);
  }
  image.color_num = static_cast<std::int32_t>(image.palette.size());
  return image;
}

// ---- Files of colour types 2 and 3 ----

class SupportedFile : public testing::TestWithParam<std::string> {};

TEST_P(SupportedFile, ReadsAsLibpngDecodesIt) {
  const std::string path = SuitePath(GetParam());
  const std::optional<ReferenceImage> reference = DecodeReference(path);
  ASSERT_TRUE(reference.has_value());
  const PngReadOutcome read = ReadPngFile(path);
  ASSERT_TRUE(read.ok) << read.err << read.libpng_err;
  EXPECT_EQ(read.err, "");
  EXPECT_EQ(read.image, ExpectedRecord(*reference));
  // The same, stated per pixel: a mismatch names the first pixel that differs.
  const IndexedImage& image = read.image;
  ASSERT_EQ(image.pixels.size(), reference->colors.size());
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    ASSERT_EQ(image.palette.at(image.pixels[i]), reference->colors[i]) << "pixel " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    PngSuite, SupportedFile,
    testing::ValuesIn(SuiteFiles([](const std::string& name) {
      return !IsCorrupt(name) && IsSupported(name);
    })),
    TestName);

// Interlaced files whose non-interlaced twin is in the suite: "basi" and "basn", "s01i" and
// "s01n", and so on.
std::string NonInterlacedTwin(std::string name) {
  name[3] = 'n';
  return name;
}

class InterlacedFile : public testing::TestWithParam<std::string> {};

TEST_P(InterlacedFile, GivesTheSameRecordAsItsNonInterlacedTwin) {
  const PngReadOutcome interlaced = ReadPngFile(SuitePath(GetParam()));
  const PngReadOutcome plain = ReadPngFile(SuitePath(NonInterlacedTwin(GetParam())));
  ASSERT_TRUE(interlaced.ok);
  ASSERT_TRUE(plain.ok);
  EXPECT_EQ(interlaced.image, plain.image);
}

INSTANTIATE_TEST_SUITE_P(PngSuite, InterlacedFile,
                         testing::ValuesIn(SuiteFiles([](const std::string& name) {
                           return !IsCorrupt(name) && name[3] == 'i' && IsSupported(name) &&
                                  std::filesystem::exists(SuitePath(NonInterlacedTwin(name)));
                         })),
                         TestName);

// ---- Everything else ----

class UnsupportedFile : public testing::TestWithParam<std::string> {};

TEST_P(UnsupportedFile, IsRefused) {
  const PngReadOutcome read = ReadPngFile(SuitePath(GetParam()));
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.err, "Error... This PNG format is not supported\n");
}

INSTANTIATE_TEST_SUITE_P(PngSuite, UnsupportedFile,
                         testing::ValuesIn(SuiteFiles([](const std::string& name) {
                           return !IsCorrupt(name) && !IsSupported(name);
                         })),
                         TestName);

class CorruptFile : public testing::TestWithParam<std::string> {};

TEST_P(CorruptFile, FailsCleanly) {
  // These have a damaged signature; the rest are refused by libpng, which prints its line.
  static const std::set<std::string> kNotPng = {"xcrn0g04.png", "xlfn0g04.png", "xs1n0g01.png",
                                                "xs2n0g01.png", "xs4n0g01.png", "xs7n0g01.png"};
  const std::string path = SuitePath(GetParam());
  const PngReadOutcome read = ReadPngFile(path);
  EXPECT_FALSE(read.ok);
  if (kNotPng.count(GetParam()) != 0) {
    EXPECT_EQ(read.err, "Error... File " + path + " not PNG\n");
  } else {
    EXPECT_EQ(read.err, "");
    EXPECT_NE(read.libpng_err.find("libpng error: "), std::string::npos) << read.libpng_err;
  }
}

INSTANTIATE_TEST_SUITE_P(PngSuite, CorruptFile, testing::ValuesIn(SuiteFiles(IsCorrupt)),
                         TestName);

// ---- PNG -> IM0 text -> PNG ----

class RoundTrip : public testing::TestWithParam<std::tuple<std::string, TextFormat>> {};

TEST_P(RoundTrip, KeepsTheReducedPaletteAndThePixels) {
  const auto& [name, format] = GetParam();
  TempDir dir;
  const std::string text_path = dir.File("image.txt");
  const std::string png_path = dir.File("back.png");

  ImageConverter original;
  ASSERT_TRUE(ReadPngWith(original, SuitePath(name)).ok);
  ImageConverter from_text;
  {
    ConsoleCapture console;
    const bool written = original.WriteText(Wide(text_path).c_str(), format);
    const std::int32_t colors = original.image().color_num;
    if (colors > 256) {
      // IM0 cannot index them: the writer says so, and the data is too large for the front
      // end's limit, which ends such a run.
      EXPECT_EQ(console.Err(), "Error... Too many colors\n");
      EXPECT_GT(original.DataSize(), im0::kCommandBudget);
      return;
    }
    ASSERT_TRUE(written) << console.Err();
    if (colors == 256) {
      // The colour count has one byte in IM0, where 256 is stored as 0 and read back as an
      // error. The front end's size limit ends such a run before anyone reads the text.
      EXPECT_FALSE(from_text.ReadText(Wide(text_path).c_str(), format));
      EXPECT_EQ(console.Err(), "Error... Color num is 0\n");
      EXPECT_GT(original.DataSize(), im0::kCommandBudget);
      return;
    }
    ASSERT_TRUE(from_text.ReadText(Wide(text_path).c_str(), format)) << console.Err();
    ASSERT_TRUE(from_text.WritePng(Wide(png_path).c_str())) << console.Err();
    EXPECT_EQ(console.Err(), "");
  }
  const IndexedImage& reduced = original.image();
  EXPECT_EQ(from_text.image().palette, reduced.palette);
  EXPECT_EQ(from_text.image().pixels, reduced.pixels);
  EXPECT_EQ(from_text.image().bit_num, reduced.bit_num);

  const PngReadOutcome back = ReadPngFile(png_path);
  ASSERT_TRUE(back.ok);
  IndexedImage expected = reduced;
  expected.color_type = PNG_COLOR_TYPE_PALETTE;
  expected.bit_num = 8;
  expected.used.assign(expected.palette.size(), 1);
  EXPECT_EQ(back.image, expected);
}

std::string RoundTripName(const testing::TestParamInfo<std::tuple<std::string, TextFormat>>& info) {
  const auto& [name, format] = info.param;
  return std::filesystem::path(name).stem().string() +
         (format == TextFormat::kDecimal ? "_decimal" : "_hexadecimal");
}

INSTANTIATE_TEST_SUITE_P(
    PngSuite, RoundTrip,
    testing::Combine(testing::ValuesIn(SuiteFiles([](const std::string& name) {
                       if (IsCorrupt(name) || !IsSupported(name)) return false;
                       const Header header = HeaderOf(name);
                       return header.width <= im0::kMaxSide && header.height <= im0::kMaxSide;
                     })),
                     testing::Values(TextFormat::kDecimal, TextFormat::kHexadecimal)),
    RoundTripName);

}  // namespace
}  // namespace palvex::test
