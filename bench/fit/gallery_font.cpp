// The galleries' header row: column names in a bitmap font of our own.
#include "gallery_font.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {
namespace {

using palvex::RgbImage;

// The header's letters, drawn from a bitmap of our own so that the benchmark needs no font
// library: 9 rows ('#' set), the capitals on rows 0 to 6, the lower case's body on rows 2 to
// 6 and its descenders on 7 and 8. Each glyph is as wide as its rows.
struct Glyph {
  char letter;
  const char* rows[9];
};
constexpr Glyph kGalleryFont[] = {
    {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###", "...", "..."}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#", ".....", "....."}},
    {'-', {"...", "...", "...", "###", "...", "...", "...", "...", "..."}},
    {'a', {"....", "....", ".##.", "...#", ".###", "#..#", ".###", "....", "...."}},
    {'c', {"....", "....", ".###", "#...", "#...", "#...", ".###", "....", "...."}},
    {'d', {"...#", "...#", ".###", "#..#", "#..#", "#..#", ".###", "....", "...."}},
    {'e', {"....", "....", ".##.", "#..#", "####", "#...", ".###", "....", "...."}},
    {'g', {"....", "....", ".###", "#..#", "#..#", "#..#", ".###", "...#", ".##."}},
    {'h', {"#...", "#...", "###.", "#..#", "#..#", "#..#", "#..#", "....", "...."}},
    {'i', {"#", ".", "#", "#", "#", "#", "#", ".", "."}},
    {'k', {"#...", "#...", "#..#", "#.#.", "##..", "#.#.", "#..#", "....", "...."}},
    {'l', {"#.", "#.", "#.", "#.", "#.", "#.", ".#", "..", ".."}},
    {'m', {".....", ".....", "####.", "#.#.#", "#.#.#", "#.#.#", "#.#.#", ".....", "....."}},
    {'n', {"....", "....", "###.", "#..#", "#..#", "#..#", "#..#", "....", "...."}},
    {'p', {"....", "....", "###.", "#..#", "#..#", "#..#", "###.", "#...", "#..."}},
    {'q', {"....", "....", ".###", "#..#", "#..#", "#..#", ".###", "...#", "...#"}},
    {'r', {"...", "...", "#.#", "##.", "#..", "#..", "#..", "...", "..."}},
    {'t', {".#.", ".#.", "###", ".#.", ".#.", ".#.", "..#", "...", "..."}},
    {'u', {"....", "....", "#..#", "#..#", "#..#", "#..#", ".###", "....", "...."}},
    {'v', {".....", ".....", "#...#", "#...#", ".#.#.", ".#.#.", "..#..", ".....", "....."}},
    {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#.", ".....", "....."}},
    {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", ".....", "....."}},
};
constexpr int kGlyphRows = 9, kLetterSpacing = 1;
// Font pixels are drawn 2x2: the pages show the galleries at half size, and the longest name,
// "ImageMagick", still fits the narrowest column (16 px x 8).
constexpr int kHeaderTextScale = 2;

const Glyph* FindGlyph(char letter) {
  for (const Glyph& glyph : kGalleryFont) {
    if (glyph.letter == letter) return &glyph;
  }
  return nullptr;
}

int GlyphWidth(const Glyph& glyph) { return static_cast<int>(std::strlen(glyph.rows[0])); }

// Width in font pixels; every letter of a column name must be in the font.
int TextWidth(const std::string& text) {
  int width = 0;
  for (const char letter : text) {
    const Glyph* glyph = FindGlyph(letter);
    if (glyph == nullptr) {
      std::fprintf(stderr, "bench: no glyph in the gallery font for '%c'\n", letter);
      std::exit(2);
    }
    width += (width > 0 ? kLetterSpacing : 0) + GlyphWidth(*glyph);
  }
  return width;
}

void DrawText(RgbImage& sheet, const std::string& text, int left, int top) {
  for (const char letter : text) {
    const Glyph& glyph = *FindGlyph(letter);
    for (int row = 0; row < kGlyphRows; ++row) {
      for (int column = 0; column < GlyphWidth(glyph); ++column) {
        if (glyph.rows[row][column] != '#') continue;
        for (int dy = 0; dy < kHeaderTextScale; ++dy) {
          for (int dx = 0; dx < kHeaderTextScale; ++dx) {
            const int x = left + column * kHeaderTextScale + dx;
            const int y = top + row * kHeaderTextScale + dy;
            std::uint8_t* to = sheet.rgb.data() + (std::size_t(y) * sheet.width + x) * 3;
            std::fill(to, to + 3, std::uint8_t{255});
          }
        }
      }
    }
    left += (GlyphWidth(glyph) + kLetterSpacing) * kHeaderTextScale;
  }
}

}  // namespace

RgbImage WithColumnHeader(const RgbImage& sheet, const std::vector<std::string>& names, int gap) {
  const int columns = static_cast<int>(names.size());
  const int cell = (sheet.width - gap) / columns - gap;
  const int header_height = kGlyphRows * kHeaderTextScale + gap;
  RgbImage out{sheet.width, sheet.height + header_height, {}};
  out.rgb.assign(std::size_t(out.width) * out.height * 3, 128);
  std::copy(sheet.rgb.begin(), sheet.rgb.end(),
            out.rgb.begin() + std::ptrdiff_t(std::size_t(header_height) * out.width * 3));
  for (int c = 0; c < columns; ++c) {
    const int width = TextWidth(names[c]) * kHeaderTextScale;
    if (width > cell) {
      std::fprintf(stderr, "bench: \"%s\" is wider than a gallery column (%d px)\n",
                   names[c].c_str(), cell);
      std::exit(2);
    }
    const int left = gap + c * (cell + gap) + (cell - width) / 2;
    DrawText(out, names[c], left, gap);
  }
  return out;
}

}  // namespace bench
