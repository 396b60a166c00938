// Images exactly at palvex's size bound, 16384 x 16384 pixels: a gigabyte of indices (or of
// RGBA for fit, unless it is reduced as it is read) and seconds of work, so ctest labels them
// "large" (ctest -LE large leaves them out).
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_support.h"

namespace palvex::test {
namespace {

constexpr std::uint32_t kSide = 16384;
constexpr int kColors = 17;  // one beyond 4 bits: the data takes 8 bits per pixel

// Written row by row: a fixture held whole would take gigabytes. The first row uses every
// colour; the rest is colour 0.
void WriteLargePalettePng(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot create " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_color> palette;
  for (int i = 0; i < kColors; ++i) {
    palette.push_back({static_cast<png_byte>(i * 15), static_cast<png_byte>(255 - i),
                       static_cast<png_byte>(i)});
  }
  std::vector<png_byte> first_row(kSide, 0);
  for (int i = 0; i < kColors; ++i) first_row[i] = static_cast<png_byte>(i);
  const std::vector<png_byte> other_rows(kSide, 0);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    throw std::runtime_error("libpng could not write " + path);
  }
  png_init_io(png, file);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.data(), kColors);
  png_write_info(png, info);
  png_write_row(png, first_row.data());
  for (std::uint32_t y = 1; y < kSide; ++y) png_write_row(png, other_rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// 8 bits x 2^28 pixels overflows 32 bits; the report must show the true size, and a
// conversion must fail the 85-byte check instead of passing it with a wrapped size.
constexpr const char* kTrueSizeReport = "\n\nTotal image data size: 268435516\n\n\n";

TEST(LargeImage, ImageAtTheSizeBoundReportsItsTrueSize) {
  TempDir work;
  WriteLargePalettePng(work.File("large.png"));

  const ProcessResult shown = RunPalvex({"s", "large.png"}, work.path().string());
  EXPECT_EQ(shown.exit_status, 0);
  EXPECT_EQ(shown.out, kTrueSizeReport);
  EXPECT_EQ(shown.err, "");

  // IM0 holds each side in one byte: the conversion stops before it writes anything.
  const ProcessResult converted = RunPalvex({"p2h", "large.png"}, work.path().string());
  EXPECT_EQ(converted.exit_status, 1);
  EXPECT_EQ(converted.out, "");
  EXPECT_EQ(converted.err,
            "Error... Image size 16384x16384 is larger than IM0 allows (255x255)\n"
            "Error... Failed to write a.txt\n");
  EXPECT_FALSE(FileExists(work.File("a.txt")));
}

TEST(LargeImage, TextAtTheSizeBoundFailsTheSizeCheckAfterWriting) {
  TempDir work;
  // The header and palette only: the missing pixel bytes read as 0.
  std::string text = "73 77 48 1 1 16384 16384 8 17";
  for (int i = 0; i < 3 * kColors; ++i) {
    text += ' ';
    text += std::to_string(i);
  }
  WriteFile(work.File("large.dec"), text);

  const ProcessResult result = RunPalvex({"d2p", "-o", "large.png", "large.dec"},
                                         work.path().string());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, kTrueSizeReport);
  EXPECT_EQ(result.err, "Error... Image data is tool large");
  // The file written before the check stays.
  EXPECT_EQ(ReadFile(work.File("large.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// 16384 x 16384 grey pixels of one bit, all 0: 32 kilobytes that decode to a quarter of a
// gigabyte of pixels, a gigabyte as RGBA. Written row by row (interlaced: each row once a
// pass, as libpng takes them).
void WriteZerosPng(const std::string& path, bool interlaced) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot create " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const std::vector<png_byte> row(kSide / 8, 0);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    throw std::runtime_error("libpng could not write " + path);
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, kSide, kSide, 1, PNG_COLOR_TYPE_GRAY,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (std::uint32_t y = 0; y < kSide; ++y) png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// fit reduces such an image while it reads it: it never holds the gigabyte.
TEST(LargeImage, FitOfAnImageAtTheSizeBoundStaysInLittleMemory) {
  TempDir work;
  for (const bool interlaced : {false, true}) {
    WriteZerosPng(work.File("zeros.png"), interlaced);
    const ProcessResult result =
        RunPalvex({"fit", "--format", "hex", "-o", "-", "zeros.png"}, work.path().string());
    const char* what = interlaced ? "interlaced" : "plain";
    EXPECT_EQ(result.exit_status, 0) << what << ": " << result.err;
    EXPECT_TRUE(result.err.starts_with("Input: zeros.png, 16384x16384 grey 1-bit")) << result.err;
    // Hexadecimal IM0 data: two digits a byte, within the default budget of 85 bytes.
    EXPECT_GE(result.out.size(), 2u * 13) << what;
    EXPECT_LE(result.out.size(), 2u * 85) << what;
    EXPECT_LT(result.peak_memory_kb, 300 * 1024) << what;
  }
}

}  // namespace
}  // namespace palvex::test
