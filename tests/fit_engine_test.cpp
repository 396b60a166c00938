#include "fit/fit_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fit/budget.h"
#include "fit/quantize.h"
#include "fit/resample.h"
#include "fit/shrink.h"
#include "fit/transform.h"
#include "fit/trim.h"
#include "im0/encode_im0.h"
#include "im0/data_size.h"
#include "drawn_icons.h"

namespace palvex::fit {
namespace {

using drawn_icons::kMoonX;
using drawn_icons::kMoonY;
using drawn_icons::kNoseX;
using drawn_icons::kNoseY;
using drawn_icons::Mascot;
using drawn_icons::MonitorWithMoon;
using drawn_icons::OutlinedDisc;
using drawn_icons::Reddish;
using drawn_icons::ShadedMascot;

RgbImage Solid(int w, int h, Rgb8 c) {
  RgbImage image{w, h, {}};
  for (int i = 0; i < w * h; ++i) image.rgb.insert(image.rgb.end(), {c.r, c.g, c.b});
  return image;
}

// A colourful icon-like picture: a dark ring, a red disc, a blue bar, soft edges, on white.
RgbImage Drawing(int w, int h) {
  RgbImage image = Solid(w, h, {255, 255, 255});
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
      const double r = std::sqrt(dx * dx + dy * dy);
      std::uint8_t* p = image.rgb.data() + (std::size_t(y) * w + x) * 3;
      if (r < 0.2) {
        p[0] = 220, p[1] = 30, p[2] = 40;
      } else if (r < 0.45) {
        const std::uint8_t v = static_cast<std::uint8_t>(40 + 400 * (r - 0.2));
        p[0] = v, p[1] = v, p[2] = static_cast<std::uint8_t>(v + 10);
      }
      if (y > h * 3 / 4 && x > w / 5 && x < w * 4 / 5) p[0] = 30, p[1] = 80, p[2] = 200;
    }
  }
  return image;
}

std::vector<Rgb8> Palette(const IndexedImage& image) {
  std::vector<Rgb8> out;
  for (std::int32_t c : image.palette) {
    out.push_back({std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
  }
  return out;
}

TEST(Flatten, MixesStraightAlphaInSrgbRoundedToNearest) {
  RgbaImage rgba{5, 1, {200, 0, 10, 128,  0, 0, 0, 1,  255, 255, 255, 0,  10, 10, 10, 254,
                        100, 100, 100, 127}};
  const RgbImage on_white = Flatten(rgba, {255, 255, 255});
  EXPECT_EQ(on_white.rgb, (std::vector<std::uint8_t>{227, 127, 132, 254, 254, 254, 255, 255, 255,
                                                      11, 11, 11, 178, 178, 178}));
  const RgbImage on_color = Flatten(rgba, {0, 50, 200});
  EXPECT_EQ(on_color.At(1, 0), (Rgb8{0, 50, 199}));
  EXPECT_EQ(on_color.At(2, 0), (Rgb8{0, 50, 200}));
  EXPECT_EQ(on_color.At(3, 0), (Rgb8{10, 10, 11}));
  EXPECT_EQ(on_color.At(4, 0), (Rgb8{50, 75, 150}));
}

TEST(ChooseBackground, DarkOnlyWhenTheDrawingWouldVanishOnWhite) {
  // Half the drawn pixels white-ish, the rest mid grey, the rest of the canvas transparent.
  RgbaImage pale{4, 1, {250, 250, 250, 255,  255, 255, 255, 200,  128, 128, 128, 255,  0, 0, 0, 0}};
  const BackgroundChoice dark = ChooseBackground(pale);
  EXPECT_EQ(dark.color, (Rgb8{0, 0, 0}));
  EXPECT_NE(dark.reason.find("67%"), std::string::npos) << dark.reason;

  RgbaImage mostly_dark{4, 1, {250, 250, 250, 255,  40, 40, 40, 255,  30, 30, 200, 255,
                               0, 0, 0, 0}};
  RgbaImage opaque{1, 1, {255, 255, 255, 255}};
  for (const RgbaImage& image : {mostly_dark, opaque}) {
    const BackgroundChoice choice = ChooseBackground(image);
    EXPECT_EQ(choice.color, (Rgb8{255, 255, 255}));
    EXPECT_EQ(choice.reason.find('\n'), std::string::npos);
    EXPECT_EQ(choice.reason.rfind("white", 0), 0u) << choice.reason;
  }
}

TEST(Resize, IntegerRatiosAverageWholeBlocksExactly) {
  // 4x2 to 2x1: each output is the mean of a 2x2 block, halves rounded up.
  RgbImage image{4, 2, {0, 0, 0,    1, 2, 255,  10, 10, 10,  20, 20, 20,
                        0, 0, 0,    0, 0, 0,    30, 30, 30,  41, 41, 41}};
  const RgbImage half = Resize(image, {2, 1});
  EXPECT_EQ(half.rgb, (std::vector<std::uint8_t>{0, 1, 64, 25, 25, 25}));
  // Only one axis divides: it is still a plain average along it.
  RgbImage column{1, 3, {0, 0, 0, 90, 90, 90, 3, 3, 3}};
  EXPECT_EQ(Resize(column, {1, 1}).rgb, (std::vector<std::uint8_t>{31, 31, 31}));
}

TEST(Resize, NeverEnlargesAndKeepsFlatAreasFlat) {
  const RgbImage drawing = Drawing(24, 24);
  const RgbImage same = Resize(drawing, {40, 30});
  EXPECT_EQ(same.width, 24);
  EXPECT_EQ(same.height, 24);
  EXPECT_EQ(same.rgb, drawing.rgb);
  // Any ratio, exact or not: weights sum to one, so a plain colour stays exactly itself.
  const RgbImage flat = Solid(37, 23, {17, 200, 99});
  for (Extent size : {Extent{23, 23}, Extent{16, 10}, Extent{5, 7}, Extent{1, 1}, Extent{36, 22}}) {
    const RgbImage out = Resize(flat, size);
    ASSERT_EQ(out.width, size.width);
    ASSERT_EQ(out.height, size.height);
    EXPECT_EQ(out.rgb, Solid(size.width, size.height, {17, 200, 99}).rgb);
  }
}

// A 1-pixel dark outline of a large drawing, shrunk 4 times, as designers keep it at 16 px.
TEST(DetailDownscale, KeepsAThinDarkLineDarkWhereTheAverageFadesIt) {
  RgbImage drawing = Solid(32, 32, {230, 230, 230});
  for (int y = 0; y < 32; ++y) {  // a dark column at x = 9, one pixel of each 4-pixel cell
    std::uint8_t* p = drawing.rgb.data() + (std::size_t(y) * 32 + 9) * 3;
    p[0] = p[1] = p[2] = 30;
  }
  const RgbImage area = Resize(drawing, {8, 8});
  const RgbImage detail = DetailDownscale(drawing, {8, 8});
  for (int y = 0; y < 8; ++y) {
    // The plain average: (3 x 230 + 30) / 4 = 180; the detail one 30% of the way to 30.
    EXPECT_EQ(area.At(2, y).r, 180);
    EXPECT_EQ(detail.At(2, y).r, 135);
    // Cells without the line keep their colour exactly.
    EXPECT_EQ(detail.At(1, y).r, 230);
    EXPECT_EQ(detail.At(3, y).r, 230);
  }
  // What the fit does by default (the line kept dark), and with `--downscale area`.
  FitOptions options;
  options.size = Extent{8, 8};
  options.colors = 2;
  std::string error;
  const auto fitted = FitImage(drawing, options, error);
  ASSERT_TRUE(fitted) << error;
  EXPECT_EQ(fitted->reference.rgb, detail.rgb);
  options.downscale = Downscale::kArea;
  const auto plain = FitImage(drawing, options, error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->reference.rgb, area.rgb);
}

TEST(DetailDownscale, KeepsFlatAreasExactAtAnyRatioAndNeverEnlarges) {
  const RgbImage flat = Solid(37, 23, {17, 200, 99});
  for (Extent size : {Extent{23, 11}, Extent{16, 10}, Extent{5, 7}, Extent{1, 1}, Extent{36, 22}}) {
    const RgbImage out = DetailDownscale(flat, size);
    ASSERT_EQ(out.width, size.width);
    ASSERT_EQ(out.height, size.height);
    EXPECT_EQ(out.rgb, Solid(size.width, size.height, {17, 200, 99}).rgb);
  }
  // Each pixel only ever moves towards the darker: never lighter than the plain average.
  const RgbImage drawing = Drawing(48, 48);
  const RgbImage area = Resize(drawing, {16, 16}), detail = DetailDownscale(drawing, {16, 16});
  auto luma = [](Rgb8 c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; };
  int darker = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      EXPECT_LE(luma(detail.At(x, y)), luma(area.At(x, y)) + 1) << x << "," << y;
      darker += luma(detail.At(x, y)) < luma(area.At(x, y)) - 1;
    }
  }
  EXPECT_GT(darker, 0);  // the drawing's dark ring and soft edges
  // Not shrinking along an axis: the plain resampler.
  EXPECT_EQ(DetailDownscale(drawing, {48, 20}).rgb, Resample(drawing, {48, 20}).rgb);
}

TEST(Shrink, CutsAPlainMarginWhenTheDrawingFits) {
  // A 2x2 drawing on a 6x6 white canvas, shrunk to 3x3: cut out unscaled, centred where the
  // canvas allows.
  RgbImage image = Solid(6, 6, {255, 255, 255});
  const Rgb8 ink[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  for (int i = 0; i < 4; ++i) {
    std::uint8_t* p = image.rgb.data() + ((1 + i / 2) * 6 + 3 + i % 2) * 3;
    p[0] = ink[i].r, p[1] = ink[i].g, p[2] = ink[i].b;
  }
  Placement placement;
  const RgbImage cut = Shrink(image, {3, 3}, &placement);
  ASSERT_EQ(cut.width, 3);
  EXPECT_FALSE(placement.resampled);
  EXPECT_EQ(cut.At(0, 0), image.At(3, 1));
  EXPECT_EQ(cut.At(1, 1), ink[3]);
  EXPECT_EQ(cut.At(2, 2), (Rgb8{255, 255, 255}));
  EXPECT_EQ(placement.cols, (std::vector<int>{-1, -1, -1, 0, 1, 2}));
  EXPECT_EQ(placement.rows, (std::vector<int>{-1, 0, 1, 2, -1, -1}));
  // Too small for the drawing: scaled instead.
  Shrink(image, {1, 1}, &placement);
  EXPECT_TRUE(placement.resampled);
}

// A picture written as text: one character a pixel, rows joined by '/'; `add_pixel` appends
// the pixel of a character to the image.
template <typename Image, typename AddPixel>
Image FromRows(const std::string& rows, AddPixel add_pixel) {
  Image image;
  for (const char c : rows) {
    if (c == '/') {
      ++image.height;
      continue;
    }
    if (image.height == 0) ++image.width;
    add_pixel(image, c);
  }
  ++image.height;
  return image;
}

// "..##/.#:." : '.' fully transparent (its colour black), ':' red at half alpha, '#' opaque
// black, 'w' opaque white.
RgbaImage PixelMap(const std::string& rows) {
  return FromRows<RgbaImage>(rows, [](RgbaImage& image, char c) {
    switch (c) {
      case '.': image.rgba.insert(image.rgba.end(), {0, 0, 0, 0}); break;
      case ':': image.rgba.insert(image.rgba.end(), {200, 0, 0, 128}); break;
      case ',': image.rgba.insert(image.rgba.end(), {0, 0, 0, 2}); break;  // invisible
      case ';': image.rgba.insert(image.rgba.end(), {0, 0, 0, 3}); break;  // faint
      case '#': image.rgba.insert(image.rgba.end(), {0, 0, 0, 255}); break;
      default: image.rgba.insert(image.rgba.end(), {255, 255, 255, 255}); break;
    }
  });
}

std::string Rows(const std::vector<std::string>& rows) {
  std::string joined;
  for (const std::string& row : rows) joined += (joined.empty() ? "" : "/") + row;
  return joined;
}

TEST(FindMarginCut, KeepsTheDrawingAtThePicturesProportionsCentredWhereItCan) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    Extent least;
    std::optional<std::array<int, 4>> kept;  // x, y, width, height; nullopt: nothing cut
  };
  const std::vector<Case> cases = {
      {"a transparent margin; a half-transparent pixel is drawing",
       {"......", "......", "..##:.", "..#...", "......", "......"}, {}, {{2, 2, 3, 3}}},
      {"an opaque picture's margin is the corners' colour",
       {"wwwwww", "w#wwww", "wwwwww", "wwww#w", "wwwwww", "wwwwww"}, {}, {{1, 1, 4, 4}}},
      {"a drawing at the left edge: the square box stops at the edge",
       {"........", "###.....", "#.#.....", "#.......", "#.......", "#.#.....", "###.....",
        "........"},
       {}, {{0, 1, 6, 6}}},
      {"a picture twice as wide keeps that proportion",
       {"............", "............", ".....##.....", ".....##.....", "............",
        "............"},
       {}, {{4, 2, 4, 2}}},
      {"a tall drawing on a wide picture, near its right edge",
       {"............", "..........#.", "..........#.", "..........#.", "..........#.",
        "............"},
       {}, {{4, 1, 8, 4}}},
      {"one pixel in a corner, grown to the picture's 2:1",
       {".......#", "........", "........", "........"}, {}, {{6, 0, 2, 1}}},
      {"one pixel in a square picture", {"....", "..#.", "....", "...."}, {}, {{2, 1, 1, 1}}},
      {"one pixel, at least 4x2 asked", {"........", "........", "........", "......#."},
       {4, 2}, {{4, 2, 4, 2}}},
      {"at least the size asked, grown to the proportions",
       {"........", "........", "........", "...##...", "...##...", "........", "........",
        "........"},
       {6, 2}, {{1, 1, 6, 6}}},
      {"a drawing as wide as a square picture keeps all of it",
       {"......", "......", "######", "######", "......", "......"}, {}, std::nullopt},
      {"nothing but a transparent margin", {"....", "....", "...."}, {}, std::nullopt},
      {"nothing but an opaque colour", {"www", "www"}, {}, std::nullopt},
      {"corners of two colours: no plain margin", {"wwww", "w#ww", "www#"}, {}, std::nullopt},
      {"with transparency, only transparent pixels are margin",
       {"wwwwww", "w:wwww", "wwwwww", "wwwwww"}, {}, std::nullopt},
      {"a shadow's invisible fringe (under 1% opaque) is margin, a faint one is drawing",
       {",,,,,,", ",,,,,,", ",,##;,", ",,#,,,", ",,,,,,", ",,,,,,"}, {}, {{2, 2, 3, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RgbaImage picture = PixelMap(Rows(c.rows));
    const std::optional<MarginCut> cut = FindMarginCut(picture, c.least);
    ASSERT_EQ(cut.has_value(), c.kept.has_value());
    if (cut) {
      EXPECT_EQ((std::array<int, 4>{cut->x, cut->y, cut->size.width, cut->size.height}), *c.kept);
    }
    // An opaque picture's margin is the same whether it is read with its alpha or without.
    bool opaque = true;
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4) opaque &= picture.rgba[i] == 255;
    if (!opaque) continue;
    const std::optional<MarginCut> flat_cut = FindMarginCut(Flatten(picture, {9, 9, 9}), c.least);
    ASSERT_EQ(flat_cut.has_value(), c.kept.has_value());
    if (flat_cut) {
      EXPECT_EQ((std::array<int, 4>{flat_cut->x, flat_cut->y, flat_cut->size.width,
                                    flat_cut->size.height}),
                *c.kept);
    }
  }
}

TEST(FindMarginCut, TheCutHoldsTheDrawingsPixelsUnchanged) {
  const RgbaImage picture =
      PixelMap(Rows({"........", "........", "..#:....", "...#....", "........", "........"}));
  const std::optional<MarginCut> cut = FindMarginCut(picture, {});
  ASSERT_TRUE(cut);
  const RgbImage flat = Flatten(picture, {255, 255, 255});
  const RgbImage kept = CutOut(flat, *cut);
  ASSERT_EQ((Extent{kept.width, kept.height}), (Extent{3, 2}));
  for (int y = 0; y < kept.height; ++y) {
    for (int x = 0; x < kept.width; ++x) {
      EXPECT_EQ(kept.At(x, y), flat.At(cut->x + x, cut->y + y)) << x << "," << y;
    }
  }
  EXPECT_EQ(kept.At(0, 0), (Rgb8{0, 0, 0}));
  EXPECT_EQ(kept.At(1, 1), (Rgb8{0, 0, 0}));
}

// A small drawing (the colourful Drawing, `motif` pixels a side) at (x, y) of a transparent
// picture: an icon drawn small on a large canvas.
RgbaImage MotifInMargin(Extent picture, int motif, int x, int y) {
  RgbaImage image{picture.width, picture.height,
                  std::vector<std::uint8_t>(std::size_t(picture.width) * picture.height * 4, 0)};
  const RgbImage drawing = Drawing(motif, motif);
  for (int v = 0; v < motif; ++v) {
    for (int u = 0; u < motif; ++u) {
      const Rgb8 c = drawing.At(u, v);
      std::uint8_t* p = image.rgba.data() + (std::size_t(y + v) * picture.width + x + u) * 4;
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
  }
  return image;
}

PictureOptions OnWhite(Transform transform, bool trim) {
  return {Rgb8{255, 255, 255}, transform, trim};
}

// The margin is found on the source, where transparency shows it, and cut from the picture
// after it is turned: the same pixels as turning the cut, for every turn and flip, with the
// drawing off centre so that a box carried to the wrong corner shows.
TEST(PreparePicture, CutsTheSameDrawingWhateverTheTransform) {
  const RgbaImage pixels = MotifInMargin({40, 24}, 6, 29, 3);
  const SourcePicture source{pixels, {40, 24}};
  FitOptions options;
  options.size = Extent{10, 10};
  const PreparedPicture upright = PreparePicture(source, OnWhite({}, true), options);
  ASSERT_TRUE(upright.uncut);
  ASSERT_LT(upright.image.width, 40);
  for (const Rotation rotation : {Rotation::k0, Rotation::k90, Rotation::k180, Rotation::k270}) {
    for (const Flip flip : {Flip::kNone, Flip::kHorizontal, Flip::kVertical}) {
      const Transform transform{rotation == Rotation::k90, rotation, flip};
      SCOPED_TRACE(std::to_string(Degrees(rotation)) + " " + FlipName(flip));
      const PreparedPicture turned = PreparePicture(source, OnWhite(transform, true), options);
      const RgbImage expected = Transformed(upright.image, transform);
      EXPECT_EQ(turned.image.width, expected.width);
      EXPECT_EQ(turned.image.rgb, expected.rgb);
      EXPECT_EQ(turned.uncut, TransformedExtent({40, 24}, transform));
    }
  }
}

// Cutting the margin frames the drawing larger; it never narrows the sizes fit chooses among:
// those stay the uncut picture's, so that a small drawing on a large canvas is not fitted
// smaller than the canvas would be. With a colour count the size is the uncut picture's too.
TEST(FitPicture, TrimChoosesAmongTheUncutPicturesSizes) {
  struct Case {
    const char* what;
    Extent picture;
    int motif, x, y;
    Transform transform;
    std::optional<int> colors;
  };
  const std::vector<Case> cases = {
      {"a 12-pixel drawing on a 48-pixel canvas", {48, 48}, 12, 30, 6, {}, {}},
      {"the same with the colour count given", {48, 48}, 12, 30, 6, {}, 4},
      {"a wide canvas, turned upright", {64, 32}, 8, 4, 20, {false, Rotation::k90}, {}},
      {"a wide canvas, turned, with the colour count given", {64, 32}, 8, 4, 20,
       {false, Rotation::k270, Flip::kVertical}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RgbaImage pixels = MotifInMargin(c.picture, c.motif, c.x, c.y);
    const SourcePicture source{pixels, c.picture};
    FitOptions options;
    options.colors = c.colors;
    std::string error;
    const std::optional<PictureFit> whole =
        FitPicture(source, OnWhite(c.transform, false), options, error);
    ASSERT_TRUE(whole) << error;
    const std::optional<PictureFit> trimmed =
        FitPicture(source, OnWhite(c.transform, true), options, error);
    ASSERT_TRUE(trimmed) << error;

    const Extent uncut = TransformedExtent(c.picture, c.transform);
    const RgbImage& cut = trimmed->picture.image;
    ASSERT_EQ(trimmed->picture.uncut, uncut);
    EXPECT_LT(cut.width, uncut.width);
    EXPECT_EQ(trimmed->outcome.choice.rfind(
                  "margins cut: " + std::to_string(uncut.width) + "x" +
                      std::to_string(uncut.height) + " to " + std::to_string(cut.width) + "x" +
                      std::to_string(cut.height) + "; ",
                  0),
              0u)
        << trimmed->outcome.choice;
    EXPECT_EQ(whole->outcome.choice.find("margins cut"), std::string::npos);

    if (c.colors) {  // the largest size for them, as uncut
      EXPECT_EQ(trimmed->outcome.image.width, whole->outcome.image.width);
      EXPECT_EQ(trimmed->outcome.image.height, whole->outcome.image.height);
      continue;
    }
    // The same sizes, largest first; each list ends where a size keeps every colour it has,
    // which depends on the picture, so one may go on further than the other.
    std::vector<Extent> whole_sizes, trimmed_sizes;
    for (const FitCandidate& candidate : whole->outcome.candidates) {
      whole_sizes.push_back(candidate.size);
    }
    for (const FitCandidate& candidate : trimmed->outcome.candidates) {
      trimmed_sizes.push_back(candidate.size);
      EXPECT_LE(candidate.size.width, cut.width);  // never enlarged
      EXPECT_LE(candidate.size.height, cut.height);
    }
    const std::size_t both = std::min(whole_sizes.size(), trimmed_sizes.size());
    ASSERT_GE(both, 2u);
    whole_sizes.resize(both);
    trimmed_sizes.resize(both);
    EXPECT_EQ(trimmed_sizes, whole_sizes);
  }
}

TEST(Shrink, DropsTheLineMostLikeItsNeighbourRatherThanResampling) {
  // Eight rows, each its own grey, but rows 4 and 5 alike: 8 to 7 rows drops one of them
  // and keeps every other pixel exactly.
  std::vector<std::uint8_t> greys{0, 40, 80, 120, 160, 160, 200, 240};
  RgbImage image{3, 8, {}};
  for (std::uint8_t g : greys) {
    for (int x = 0; x < 3; ++x) image.rgb.insert(image.rgb.end(), {g, std::uint8_t(g / 2), 9});
  }
  Placement placement;
  const RgbImage out = Shrink(image, {3, 7}, &placement);
  ASSERT_EQ(out.height, 7);
  EXPECT_FALSE(placement.resampled);
  std::vector<std::uint8_t> kept;
  for (int y = 0; y < 7; ++y) kept.push_back(out.At(1, y).r);
  EXPECT_EQ(kept, (std::vector<std::uint8_t>{0, 40, 80, 120, 160, 200, 240}));
  EXPECT_EQ(placement.rows, (std::vector<int>{0, 1, 2, 3, 4, 4, 5, 6}));
  // More than an eighth of the lines: resampled.
  Shrink(image, {3, 6}, &placement);
  EXPECT_TRUE(placement.resampled);
}

TEST(Budget, LargestSizeKeepsTheAspectWithinAPixel) {
  struct Case {
    Extent limit;
    int colors;
    std::int64_t budget;
    Extent expected;
  };
  const Case cases[] = {
      {{32, 32}, 2, 85, {23, 23}},   {{256, 256}, 4, 85, {16, 16}}, {{16, 11}, 5, 85, {13, 9}},
      {{16, 11}, 4, 85, {16, 11}},   {{64, 64}, 17, 85, {5, 5}},    {{10, 300}, 2, 85, {4, 140}},
      {{8, 8}, 2, 85, {8, 8}},       {{64, 64}, 2, 255, {43, 43}},
  };
  for (const Case& c : cases) {
    const auto size = LargestSize(c.limit, c.colors, c.budget);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, c.expected.width) << c.limit.width << "x" << c.limit.height;
    EXPECT_EQ(size->height, c.expected.height) << c.limit.width << "x" << c.limit.height;
    EXPECT_LE(DataBytes(std::int64_t{size->width} * size->height, c.colors), c.budget);
  }
  EXPECT_FALSE(LargestSize({32, 32}, 30, 85).has_value());
  EXPECT_EQ(MostColors({16, 16}, 85), 4);
  EXPECT_EQ(MostColors({10, 10}, 85), 8);
  EXPECT_EQ(MostColors({40, 40}, 85), 0);
}

// Every outcome is ready to encode and fits: across sizes, colour counts, budgets, dithering.
TEST(FitImage, EveryOutcomeFitsTheBudgetAndEncodes) {
  struct Case {
    Extent input;
    std::int64_t budget;
    std::optional<Extent> size;
    std::optional<int> colors;
  };
  const Case cases[] = {
      {{64, 64}, 85, {}, {}},        {{256, 256}, 85, {}, {}},     {{16, 11}, 85, {}, {}},
      {{24, 24}, 85, {}, {}},        {{100, 7}, 85, {}, {}},       {{3, 200}, 85, {}, {}},
      {{64, 64}, 13, {}, {}},        {{64, 64}, 40, {}, {}},       {{64, 64}, 255, {}, {}},
      {{64, 64}, 85, {}, 2},         {{64, 64}, 85, {}, 4},        {{64, 64}, 85, {}, 16},
      {{64, 64}, 85, {}, 1},         {{32, 32}, 85, Extent{10, 10}, {}},
      {{32, 32}, 85, Extent{23, 23}, {}}, {{32, 32}, 85, Extent{16, 16}, 3},
      {{32, 32}, 200, Extent{16, 16}, 16},
      // Beyond IM0's 255 pixels a side.
      {{256, 1}, 85, {}, {}},        {{10000, 1}, 85, {}, {}},     {{1, 10000}, 85, {}, {}},
      {{300, 2}, 85, {}, {}},        {{600, 5}, 85, {}, 2},        {{6, 1024}, 85, {}, {}},
      {{300, 300}, 255, {}, 1},
  };
  for (Dither dither : {Dither::kNone, Dither::kDiffusion}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.input.width << "x" << c.input.height << " budget "
                                        << c.budget);
      FitOptions options;
      options.budget = c.budget;
      options.size = c.size;
      options.colors = c.colors;
      options.dither = dither;
      std::string error;
      auto outcome = FitImage(Drawing(c.input.width, c.input.height), options, error);
      ASSERT_TRUE(outcome.has_value()) << error;
      IndexedImage& image = outcome->image;
      EXPECT_LE(DataSize(image), c.budget);
      EXPECT_LE(image.width, std::min(c.input.width, im0::kMaxSide));
      EXPECT_LE(image.height, std::min(c.input.height, im0::kMaxSide));
      EXPECT_EQ(image.pixel_num, image.width * image.height);
      EXPECT_EQ(image.pixels.size(), std::size_t(image.pixel_num));
      EXPECT_EQ(image.used, std::vector<std::int32_t>(image.color_num, 1));
      if (c.size) {
        EXPECT_EQ(image.width, c.size->width);
      }
      if (c.colors) {
        EXPECT_LE(image.color_num, *c.colors);
      }
      if (!c.size) {  // the aspect ratio within a pixel
        EXPECT_LT(std::abs(std::int64_t{image.width} * c.input.height -
                           std::int64_t{image.height} * c.input.width),
                  std::max(c.input.width, c.input.height));
      }
      EXPECT_EQ(outcome->reference.width, image.width);
      EXPECT_EQ(outcome->choice.find('\n'), std::string::npos);
      EXPECT_FALSE(outcome->choice.empty());
      const auto data = EncodeIm0(image);
      ASSERT_TRUE(data.has_value());
      EXPECT_EQ(std::int64_t(data->size()), DataSize(image));
    }
  }
}

TEST(FitImage, SameInputGivesTheSameOutcome) {
  const RgbImage input = Drawing(48, 40);
  for (Dither dither : {Dither::kNone, Dither::kDiffusion}) {
    FitOptions options;
    options.dither = dither;
    std::string error;
    const auto first = FitImage(input, options, error);
    const auto second = FitImage(input, options, error);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->image.palette, second->image.palette);
    EXPECT_EQ(first->image.pixels, second->image.pixels);
    EXPECT_EQ(first->choice, second->choice);
  }
}

TEST(FitImage, AnImageThatFitsComesOutUnchangedWithColoursInOrderOfFirstUse) {
  RgbImage image = Solid(16, 11, {255, 255, 255});
  for (int x = 0; x < 16; ++x) {
    const std::size_t blue = (5 * 16 + x) * 3, red = (9 * 16 + x) * 3;
    image.rgb[blue] = 0, image.rgb[blue + 1] = 56, image.rgb[blue + 2] = 168;
    image.rgb[red] = 206, image.rgb[red + 1] = 17, image.rgb[red + 2] = 38;
  }
  for (std::optional<int> colors : {std::optional<int>{}, std::optional<int>{3}}) {
    FitOptions options;
    options.colors = colors;
    std::string error;
    const auto outcome = FitImage(image, options, error);
    ASSERT_TRUE(outcome.has_value()) << error;
    EXPECT_EQ(Palette(outcome->image),
              (std::vector<Rgb8>{{255, 255, 255}, {0, 56, 168}, {206, 17, 38}}));
    EXPECT_EQ(outcome->image.bit_num, 2);
    EXPECT_EQ(outcome->image.width, 16);
    EXPECT_EQ(outcome->reference.rgb, image.rgb);
    EXPECT_EQ(outcome->mean_oklab_error, 0);
    EXPECT_EQ(outcome->luma_ssim, 1);
    for (int i = 0; i < 16 * 11; ++i) {
      const Rgb8 c = Palette(outcome->image)[outcome->image.pixels[i]];
      EXPECT_EQ(c, image.At(i % 16, i / 16));
    }
  }
  // Asked for fewer colours than it has, it is quantized instead.
  FitOptions two;
  two.colors = 2;
  std::string error;
  const auto outcome = FitImage(image, two, error);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->image.color_num, 2);
}

// The converter's image of the file, when the caller hands it over, is the image as it is: its
// palette order survives any colour count that keeps every colour. It never stands for pixels
// it does not show, nor for an image beyond IM0's sides.
TEST(FitImage, TheConvertersImageIsTheImageAsItIs) {
  IndexedImage converted;  // palette [red, white]; the first pixel is white
  converted.color_type = 3;
  converted.width = 2;
  converted.height = 1;
  converted.pixel_num = 2;
  converted.color_num = 2;
  converted.palette = {0xFF0000, 0xFFFFFF};
  converted.pixels = {1, 0};
  converted.used = {1, 1};
  const RgbImage pixels{2, 1, {255, 255, 255, 255, 0, 0}};
  for (std::optional<int> colors : {std::optional<int>{}, std::optional<int>{2}, {3}, {256}}) {
    FitOptions options;
    options.colors = colors;
    std::string error;
    const auto outcome = FitImage(pixels, options, error, &converted);
    ASSERT_TRUE(outcome.has_value()) << error;
    EXPECT_EQ(outcome->image.palette, converted.palette);
    EXPECT_EQ(outcome->image.pixels, converted.pixels);
    EXPECT_EQ(outcome->image.bit_num, 1);
    EXPECT_NE(outcome->choice.find("without loss"), std::string::npos) << outcome->choice;
    EXPECT_EQ(outcome->mean_oklab_error, 0);
  }
  // Without it, or with one that shows other pixels: the colours in order of first use.
  IndexedImage other = converted;
  other.pixels = {0, 1};
  const IndexedImage* const givens[] = {nullptr, &other};
  for (const IndexedImage* given : givens) {
    std::string error;
    const auto outcome = FitImage(pixels, FitOptions{}, error, given);
    ASSERT_TRUE(outcome.has_value()) << error;
    EXPECT_EQ(outcome->image.palette, (std::vector<std::int32_t>{0xFFFFFF, 0xFF0000}));
    EXPECT_EQ(outcome->choice.find("without loss"), std::string::npos) << outcome->choice;
  }

  // 256x1, black with one white pixel: 47 bytes as it is, but IM0 holds 255 a side.
  IndexedImage wide;
  wide.width = 256;
  wide.height = 1;
  wide.pixel_num = 256;
  wide.color_num = 2;
  wide.palette = {0x000000, 0xFFFFFF};
  wide.pixels.assign(256, 0);
  wide.pixels[100] = 1;
  wide.used = {1, 1};
  RgbImage wide_pixels = Solid(256, 1, {0, 0, 0});
  wide_pixels.rgb[300] = wide_pixels.rgb[301] = wide_pixels.rgb[302] = 255;
  std::string error;
  const auto outcome = FitImage(wide_pixels, FitOptions{}, error, &wide);
  ASSERT_TRUE(outcome.has_value()) << error;
  EXPECT_EQ(outcome->image.width, 255);
  EXPECT_EQ(outcome->image.height, 1);
  EXPECT_EQ(outcome->image.color_num, 2);
}

TEST(FitImage, RefusesWhatCannotBeMetInOneLine) {
  struct Case {
    std::int64_t budget;
    std::optional<Extent> size;
    std::optional<int> colors;
    const char* says;
  };
  const Case cases[] = {
      {85, Extent{33, 32}, {}, "larger than the image"},
      {85, Extent{0, 5}, {}, "no pixels"},
      {85, Extent{256, 1}, {}, "larger than IM0 allows (255x255)"},
      {85, {}, 0, "1 to 256"},
      {85, {}, 257, "1 to 256"},
      {12, {}, {}, "holds no image"},
      {-1, {}, {}, "holds no image"},
      {256, {}, {}, "more than IM0 data can hold"},
      {85, Extent{16, 16}, 5, "more than the budget"},
      {85, {}, 30, "more than the budget"},
      {85, Extent{30, 30}, {}, "more than the budget"},
  };
  for (const Case& c : cases) {
    FitOptions options;
    options.budget = c.budget;
    options.size = c.size;
    options.colors = c.colors;
    std::string error;
    EXPECT_FALSE(FitImage(Drawing(32, 32), options, error).has_value());
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_NE(error.rfind("Error", 0), 0u);
  }
  std::string error;
  EXPECT_FALSE(FitImage(RgbImage{}, FitOptions{}, error).has_value());
  EXPECT_FALSE(error.empty());
}

TEST(Quantize, KeepsFewColoursExactlyAndWhiteWhenItMatters) {
  const RgbImage drawing = Drawing(16, 16);
  const IndexedImage few = Quantize(Solid(3, 3, {12, 34, 56}), 4, Dither::kNone);
  EXPECT_EQ(Palette(few), (std::vector<Rgb8>{{12, 34, 56}}));
  EXPECT_EQ(few.pixels, std::vector<std::int32_t>(9, 0));
  EXPECT_EQ(few.bit_num, 1);

  // A white background is the most common colour: its entry is exactly white.
  for (int colors : {2, 3, 4, 8}) {
    const IndexedImage q = Quantize(drawing, colors, Dither::kNone);
    EXPECT_LE(q.palette.size(), std::size_t(colors));
    EXPECT_EQ(q.color_num, static_cast<std::int32_t>(q.palette.size()));
    EXPECT_EQ(Palette(q).front(), (Rgb8{255, 255, 255})) << colors;
    // In order of first use: the first pixel (a white corner) takes entry 0.
    EXPECT_EQ(q.pixels.front(), 0);
  }
}

// Luma (Rec. 601) of a colour, 0 to 255.
double Luma(Rgb8 c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

TEST(Quantize, AFeatureMergedIntoADullColourKeepsItsOwn) {
  // The moon is 6 pixels of 256 at 16x16/4. Its entry in the cheapest palette is no far change
  // of colour but a grey-yellow of under half its chroma: the moon is gone all the same.
  FitOptions options;
  options.size = Extent{16, 16};
  options.colors = 4;
  std::string error;
  const auto outcome = FitImage(MonitorWithMoon(), options, error);
  ASSERT_TRUE(outcome.has_value()) << error;
  const std::vector<Rgb8> palette = Palette(outcome->image);
  EXPECT_EQ(palette.front(), (Rgb8{255, 255, 255}));
  for (int y = kMoonY / 3; y < (kMoonY + 9) / 3; ++y) {
    for (int x = kMoonX / 3; x < (kMoonX + 6) / 3; ++x) {
      const Rgb8 moon = palette[outcome->image.pixels[std::size_t(y) * 16 + x]];
      EXPECT_TRUE(moon.r >= moon.b + 120 && moon.g >= moon.b + 120)
          << x << "," << y << ": " << int(moon.r) << "," << int(moon.g) << "," << int(moon.b);
    }
  }
}

TEST(Quantize, KeepsWhatTheEyeSeesBeforeTheLowestMeanError) {
  // The red nose is 4 pixels of 256 at 16x16: merging it into a grey moves the mean little,
  // but then the one feature that marks the figure is gone. The white it stands on stays
  // exact beside it. (The shaded one in 3 colours gives the nose no entry: the one grey left
  // for the whole figure looks too much worse.)
  for (const auto& [shaded, colors] : {std::pair{false, 3}, {false, 4}, {true, 4}}) {
    FitOptions options;
    options.size = Extent{16, 16};
    options.colors = colors;
    std::string error;
    const auto outcome = FitImage(shaded ? ShadedMascot() : Mascot(), options, error);
    ASSERT_TRUE(outcome.has_value()) << error;
    const std::string which = (shaded ? "shaded, " : "flat, ") + std::to_string(colors);
    const std::vector<Rgb8> palette = Palette(outcome->image);
    EXPECT_EQ(palette.front(), (Rgb8{255, 255, 255})) << which;
    int red_entry = -1;
    for (std::size_t j = 0; j < palette.size(); ++j) {
      if (Reddish(palette[j])) red_entry = static_cast<int>(j);
    }
    ASSERT_GE(red_entry, 0) << "no reddish entry among " << palette.size() << ": " << which;
    for (int y = kNoseY / 3; y < (kNoseY + 6) / 3; ++y) {
      for (int x = kNoseX / 3; x < (kNoseX + 6) / 3; ++x) {
        EXPECT_EQ(outcome->image.pixels[std::size_t(y) * 16 + x], red_entry)
            << x << "," << y << ": " << which;
      }
    }
  }
  // Two colours for black and mid-grey strokes on white, the grey ones nearly twice as many:
  // the grey alone for both washes the black out; a dark entry keeps the contrast, and the
  // background stays white.
  for (const int grey : {90, 100, 110}) {
    RgbImage strokes = Solid(23, 23, {255, 255, 255});
    double stroke_luma = 0;
    int stroke_pixels = 0;
    for (int y = 2; y < 21; ++y) {
      const int band = (y - 2) % 7;  // two black rows, four grey ones, a white one
      if (band == 6) continue;
      const std::uint8_t v = band < 2 ? 0 : static_cast<std::uint8_t>(grey);
      for (int x = 3; x < 20; ++x) {
        std::uint8_t* p = strokes.rgb.data() + (std::size_t(y) * 23 + x) * 3;
        p[0] = p[1] = p[2] = v;
        stroke_luma += v;
        ++stroke_pixels;
      }
    }
    const IndexedImage q = Quantize(strokes, 2, Dither::kNone);
    const std::vector<Rgb8> palette = Palette(q);
    ASSERT_EQ(palette.size(), 2u) << grey;
    const bool first_darker = Luma(palette[0]) < Luma(palette[1]);
    const Rgb8 foreground = palette[first_darker ? 0 : 1], background = palette[first_darker ? 1 : 0];
    EXPECT_LT(Luma(foreground), stroke_luma / stroke_pixels) << grey;
    EXPECT_EQ(background, (Rgb8{255, 255, 255})) << grey;
  }
}

TEST(FitImage, KeepsTheBackgroundExactBehindAShadedIcon) {
  // At 2 colours the pale side of the shading pulls the light entry off white: the best
  // palette for the error alone is a pale blue ground behind a mid-blue disc. The icon's own
  // white stays, with the disc and its outline in one colour darker than the shading's middle.
  for (const Downscale downscale : {Downscale::kDetail, Downscale::kArea}) {
    for (const int colors : {2, 3, 4}) {
      FitOptions options;
      options.size = Extent{16, 16};
      options.colors = colors;
      options.downscale = downscale;
      std::string error;
      const auto outcome = FitImage(OutlinedDisc(), options, error);
      ASSERT_TRUE(outcome) << error;
      const std::vector<Rgb8> palette = Palette(outcome->image);
      EXPECT_EQ(palette.front(), (Rgb8{255, 255, 255})) << colors << " colors";
      double darkest = 255;
      for (const Rgb8 c : palette) darkest = std::min(darkest, Luma(c));
      EXPECT_LT(darkest, Luma({145, 170, 220})) << colors << " colors";
    }
  }
}

TEST(FitImage, OneColourImageUsesOneBitAtTheLargestSize) {
  std::string error;
  const auto outcome = FitImage(Solid(64, 64, {9, 9, 9}), FitOptions{}, error);
  ASSERT_TRUE(outcome.has_value()) << error;
  EXPECT_EQ(outcome->image.color_num, 1);
  EXPECT_EQ(outcome->image.width, 24);  // 9 + 3 + 576 / 8 = 84 bytes
  EXPECT_LE(DataSize(outcome->image), 85);
}

// A small drawing on a wide plain margin: the search's sizes cut the margin away, unscaled.
RgbImage OnMargin(int side, int drawing) {
  RgbImage image = Solid(side, side, {255, 255, 255});
  const RgbImage inner = Drawing(drawing, drawing);
  const int at = (side - drawing) / 2;
  for (int y = 0; y < drawing; ++y) {
    std::copy_n(inner.rgb.begin() + std::size_t(y) * drawing * 3, std::size_t(drawing) * 3,
                image.rgb.begin() + (std::size_t(y + at) * side + at) * 3);
  }
  return image;
}

// The search's candidates are the images it made, in its order, the chosen one the outcome;
// fitting any of them again at its size and colour count gives exactly its bytes, also where
// its lines were cut or dropped rather than scaled.
TEST(SearchCandidates, EachIsTheFitOfItsSizeAndColorsAndTheChosenOneIsTheOutcome) {
  struct Case {
    const char* name;
    RgbImage input;
    std::int64_t budget;
    Dither dither;
    std::optional<std::vector<Rgb8>> palette;
  };
  const std::vector<Rgb8> four = {{0, 0, 0}, {255, 255, 255}, {220, 30, 40}, {30, 80, 200}};
  const Case cases[] = {
      {"drawing 64x64", Drawing(64, 64), 85, Dither::kNone, {}},
      {"drawing 64x64 dithered", Drawing(64, 64), 85, Dither::kDiffusion, {}},
      {"drawing 24x24, lines dropped", Drawing(24, 24), 85, Dither::kNone, {}},
      {"drawing on a margin, cut", OnMargin(40, 12), 85, Dither::kNone, {}},
      {"mascot", Mascot(), 85, Dither::kNone, {}},
      {"wide drawing", Drawing(100, 7), 85, Dither::kNone, {}},
      {"drawing at 255 bytes", Drawing(64, 64), 255, Dither::kNone, {}},
      {"drawing in given colours", Drawing(64, 64), 85, Dither::kNone, four},
  };
  int lines_cut = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FitOptions options;
    options.budget = c.budget;
    options.dither = c.dither;
    options.palette = c.palette;
    std::string error;
    auto outcome = FitImage(c.input, options, error);
    ASSERT_TRUE(outcome.has_value()) << error;
    const std::vector<FitCandidate>& candidates = outcome->candidates;
    ASSERT_GE(candidates.size(), 2u);

    std::size_t chosen = candidates.size();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (candidates[i].chosen) {
        EXPECT_EQ(chosen, candidates.size()) << "a second chosen one at " << i;
        chosen = i;
      }
      // Largest first, each fewer pixels and more colours than the one before.
      if (i > 0) {
        EXPECT_LT(candidates[i].size.width * candidates[i].size.height,
                  candidates[i - 1].size.width * candidates[i - 1].size.height);
        EXPECT_GT(candidates[i].colors, candidates[i - 1].colors);
      }
    }
    ASSERT_LT(chosen, candidates.size());
    IndexedImage chosen_image = candidates[chosen].image;
    EXPECT_EQ(EncodeIm0(chosen_image), EncodeIm0(outcome->image));

    // The figures belong to their candidates: the chosen one has the lowest loss, and the
    // lowest of the others is the runner-up the choice names.
    std::size_t second = chosen == 0 ? 1 : 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      EXPECT_LE(candidates[chosen].loss, candidates[i].loss);
      if (i != chosen && candidates[i].loss < candidates[second].loss) second = i;
    }
    const FitCandidate& runner_up = candidates[second];
    const std::string named = "for " + std::to_string(runner_up.size.width) + "x" +
                              std::to_string(runner_up.size.height) + " with " +
                              std::to_string(runner_up.image.color_num) + " color";
    EXPECT_NE(outcome->choice.find(named), std::string::npos) << outcome->choice;

    for (const FitCandidate& candidate : candidates) {
      SCOPED_TRACE(::testing::Message() << candidate.size.width << "x" << candidate.size.height
                                        << " with " << candidate.colors);
      lines_cut += candidate.lines_cut;
      IndexedImage image = candidate.image;
      EXPECT_EQ(image.width, candidate.size.width);
      EXPECT_EQ(image.height, candidate.size.height);
      EXPECT_LE(image.color_num, candidate.colors);
      EXPECT_LE(DataSize(image), c.budget);
      const auto data = EncodeIm0(image);
      ASSERT_TRUE(data.has_value());

      FitOptions asked = options;
      asked.size = candidate.size;
      asked.colors = candidate.colors;
      auto again = FitImage(c.input, asked, error);
      ASSERT_TRUE(again.has_value()) << error;
      EXPECT_EQ(EncodeIm0(again->image), data);
      EXPECT_TRUE(again->candidates.empty());  // given, not searched
    }
  }
  // The table reaches the candidates whose lines were cut rather than scaled.
  EXPECT_GT(lines_cut, 0);
}

// Without a search there is nothing else to offer: a size or colours given, or the image as
// it is.
TEST(SearchCandidates, NoneWhenTheSearchDidNotChoose) {
  std::string error;
  FitOptions sized;
  sized.size = Extent{16, 16};
  FitOptions colored;
  colored.colors = 4;
  for (const FitOptions& options : {sized, colored}) {
    const auto outcome = FitImage(Drawing(64, 64), options, error);
    ASSERT_TRUE(outcome.has_value()) << error;
    EXPECT_TRUE(outcome->candidates.empty());
  }
  const auto as_it_is = FitImage(Solid(8, 8, {1, 2, 3}), FitOptions{}, error);
  ASSERT_TRUE(as_it_is.has_value()) << error;
  EXPECT_TRUE(as_it_is->candidates.empty());
}

// A picture of distinct colours, one letter a pixel, rows joined by '/': "ABC/DEF" is 3x2.
// Letter n is (10n, 200 - 10n, 7n); a lower-case letter the same colour inverted.
Rgb8 LetterColor(char letter) {
  const bool inverted = letter >= 'a';
  const int n = (inverted ? letter - 'a' : letter - 'A') + 1;
  const Rgb8 color{std::uint8_t(10 * n), std::uint8_t(200 - 10 * n), std::uint8_t(7 * n)};
  if (!inverted) return color;
  return {std::uint8_t(255 - color.r), std::uint8_t(255 - color.g), std::uint8_t(255 - color.b)};
}

RgbImage Letters(const std::string& rows) {
  return FromRows<RgbImage>(rows, [](RgbImage& image, char c) {
    const Rgb8 color = LetterColor(c);
    image.rgb.insert(image.rgb.end(), {color.r, color.g, color.b});
  });
}

// Each turn and flip on an asymmetric picture, pixel for pixel: clockwise, and the flip after
// the turn; inverting changes the colours and nothing else.
TEST(Transformed, TurnsFlipsAndInvertsEveryPixelWhereItBelongs) {
  struct Case {
    Transform transform;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {{false, Rotation::k0, Flip::kNone}, "ABC/DEF"},
      {{false, Rotation::k90, Flip::kNone}, "DA/EB/FC"},
      {{false, Rotation::k180, Flip::kNone}, "FED/CBA"},
      {{false, Rotation::k270, Flip::kNone}, "CF/BE/AD"},
      {{false, Rotation::k0, Flip::kHorizontal}, "CBA/FED"},
      {{false, Rotation::k0, Flip::kVertical}, "DEF/ABC"},
      {{false, Rotation::k90, Flip::kHorizontal}, "AD/BE/CF"},
      {{false, Rotation::k90, Flip::kVertical}, "FC/EB/DA"},
      {{false, Rotation::k270, Flip::kHorizontal}, "FC/EB/DA"},
      {{false, Rotation::k180, Flip::kVertical}, "CBA/FED"},
      {{true, Rotation::k0, Flip::kNone}, "abc/def"},
      {{true, Rotation::k90, Flip::kHorizontal}, "ad/be/cf"},
  };
  const RgbImage picture = Letters("ABC/DEF");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expected));
    const RgbImage turned = Transformed(picture, c.transform);
    const RgbImage expected = Letters(c.expected);
    EXPECT_EQ(turned.width, expected.width);
    EXPECT_EQ(turned.height, expected.height);
    EXPECT_EQ(turned.rgb, expected.rgb);
    EXPECT_EQ(TransformedExtent({picture.width, picture.height}, c.transform),
              (Extent{expected.width, expected.height}));
  }
  // Black and white, the ends of each channel, swap exactly.
  const RgbImage ends{2, 1, {0, 0, 0, 255, 255, 255}};
  EXPECT_EQ(Transformed(ends, {true, Rotation::k0, Flip::kNone}).rgb,
            (std::vector<std::uint8_t>{255, 255, 255, 0, 0, 0}));
}

}  // namespace
}  // namespace palvex::fit
