// The quantizer's rules that keep a colour: each on its own, and through Quantize on a drawn
// icon whose free palette loses that colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "drawn_icons.h"
#include "fit/oklab.h"
#include "fit/quantize.h"
#include "fit/quantize_accent_hue.h"
#include "fit/quantize_colors.h"
#include "fit/quantize_exact_background.h"
#include "fit/quantize_faded_accent.h"
#include "fit/quantize_lost_accent.h"
#include "fit/quantize_ranking.h"
#include "fit/resample.h"

namespace palvex::fit::palette_rules {
namespace {

constexpr Rgb8 kWhite{255, 255, 255};

std::string Hex(Rgb8 c) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

std::string Hex(const std::vector<Rgb8>& palette) {
  std::string text;
  for (const Rgb8 c : palette) {
    text += ' ';
    text += Hex(c);
  }
  return text;
}

void Fill(RgbImage& image, int left, int top, int right, int bottom, Rgb8 c) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      std::uint8_t* p = image.rgb.data() + (std::size_t(y) * image.width + x) * 3;
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
  }
}

std::vector<Rgb8> PaletteOf(const IndexedImage& image) {
  std::vector<Rgb8> out;
  for (const std::int32_t c : image.palette) {
    out.push_back(UnpackRgb(static_cast<std::uint32_t>(c)));
  }
  return out;
}

bool Has(const std::vector<Rgb8>& palette, Rgb8 c) {
  for (const Rgb8 e : palette) {
    if (e == c) return true;
  }
  return false;
}

// The drawn icons at 16x16, shrunk as the fit shrinks them.
RgbImage At16(const RgbImage& image) { return DetailDownscale(image, Extent{16, 16}); }

// A red square shaded dark at its foot on white, with a 2x2 blue window: in 3 colours the free
// palette is white and the two reds, and the blue's nearest entry, the dark red, is as strong a
// colour as the blue, so the blue is lost to a far entry without being faded.
constexpr Rgb8 kWindowBlue{40, 90, 220};
RgbImage RedHouseWithBlueWindow() {
  RgbImage image = drawn_icons::White(16, 16);
  Fill(image, 2, 2, 14, 14, {200, 40, 40});
  Fill(image, 2, 10, 14, 14, {110, 20, 20});
  Fill(image, 6, 5, 8, 7, kWindowBlue);
  return image;
}

// An orange face on white with dark eyes and a 2x2 `spot` on its cheek: a pale highlight or a
// dark shade of the orange, which a 3-colour palette gives no entry of its own.
constexpr Rgb8 kFaceOrange{240, 150, 30};
constexpr Rgb8 kEyeBrown{60, 40, 20};
RgbImage FaceWithSpot(Rgb8 spot) {
  RgbImage image = drawn_icons::White(16, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      if (std::hypot(x - 7.5, y - 7.5) < 7) Fill(image, x, y, x + 1, y + 1, kFaceOrange);
    }
  }
  Fill(image, 5, 5, 7, 8, kEyeBrown);
  Fill(image, 9, 5, 11, 8, kEyeBrown);
  Fill(image, 3, 3, 5, 5, spot);
  return image;
}

// A crying face, 16x16 on white: an orange disc in a dark outline, dark eyes, a blue tear of 6
// pixels under an eye and a pale highlight of the orange on the forehead. In 4 colours the
// free palette is white, orange, the outline and the tear's blue; the highlight, which has no
// entry, is no accent, since the orange carries its hue: an entry for it would cost the tear.
constexpr Rgb8 kTearBlue{60, 130, 230};
constexpr Rgb8 kHighlight{255, 220, 120};
RgbImage CryingFace() {
  RgbImage image = drawn_icons::White(16, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const double r = std::hypot(x - 7.5, y - 7.5);
      if (r < 7) Fill(image, x, y, x + 1, y + 1, r > 6 ? Rgb8{90, 50, 20} : kFaceOrange);
    }
  }
  Fill(image, 5, 6, 7, 8, {90, 50, 20});
  Fill(image, 9, 6, 11, 8, {90, 50, 20});
  Fill(image, 10, 8, 12, 11, kTearBlue);
  for (int y = 0; y < 16; ++y) {  // the highlight, over the left eye's top
    for (int x = 0; x < 16; ++x) {
      if (std::hypot(x - 5, y - 5) < 2.4 && std::hypot(x - 7.5, y - 7.5) < 6) {
        Fill(image, x, y, x + 1, y + 1, kHighlight);
      }
    }
  }
  return image;
}

// The palette Quantize would take without its rules: the closest of its free candidates.
std::vector<Rgb8> FreePalette(const RgbImage& image, int colors) {
  return ClosestPalette(image, CandidatePalettes(DistinctColors(image), std::size_t(colors)),
                        Dither::kNone)
      .palette;
}

TEST(ExactBackground, TheBackgroundIsTheColourOfAtLeastHalfTheBorder) {
  struct Case {
    const char* name;
    RgbImage image;
    std::optional<Rgb8> background;
  };
  // 4x4: 12 border pixels.
  RgbImage half = drawn_icons::White(4, 4);
  Fill(half, 0, 0, 4, 1, {0, 0, 0});
  Fill(half, 0, 1, 1, 3, {0, 0, 0});  // 6 black, 6 white: the commonest first in value wins
  RgbImage under_half = drawn_icons::White(4, 4);
  Fill(under_half, 0, 0, 4, 1, {0, 0, 255});
  Fill(under_half, 0, 1, 1, 4, {0, 255, 0});  // 5 white, 4 blue, 3 green
  RgbImage ringed = drawn_icons::White(5, 5);
  Fill(ringed, 1, 1, 4, 4, {200, 30, 30});  // the inside never counts
  RgbImage column = drawn_icons::White(1, 3);
  Fill(column, 0, 2, 1, 3, {9, 9, 9});
  const Case cases[] = {
      {"a drawing on white", At16(drawn_icons::Mascot()), kWhite},
      {"a red square inside a white ring", ringed, kWhite},
      {"half the border", half, Rgb8{0, 0, 0}},
      {"under half the border", under_half, std::nullopt},
      {"one column", column, kWhite},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureBackground(c.image), c.background) << c.name;
  }
}

TEST(ExactBackground, OnlyABackgroundThePaletteLacksIsRestored) {
  const std::vector<Rgb8> palette{{250, 250, 250}, {40, 40, 40}};
  EXPECT_EQ(ShiftedBackground(kWhite, palette), kWhite);
  EXPECT_EQ(ShiftedBackground(Rgb8{40, 40, 40}, palette), std::nullopt);
  EXPECT_EQ(ShiftedBackground(std::nullopt, palette), std::nullopt);
}

TEST(ExactBackground, QuantizeKeepsTheWhiteAShadedDiscPulledOff) {
  // In 2 colours the disc's pale side pulls the light entry off white.
  const RgbImage disc = At16(drawn_icons::OutlinedDisc());
  ASSERT_FALSE(Has(FreePalette(disc, 2), kWhite)) << Hex(FreePalette(disc, 2));
  const std::vector<Rgb8> palette = PaletteOf(Quantize(disc, 2, Dither::kNone));
  EXPECT_EQ(palette.front(), kWhite) << Hex(palette);
}

TEST(AccentHue, WithinHueAndCarriesHue) {
  struct Case {
    const char* name;
    Rgb8 entry, colour;
    bool within, carried;
  };
  const Case cases[] = {
      {"the same orange", kFaceOrange, kFaceOrange, true, true},
      {"a pale highlight of the orange", kFaceOrange, {255, 220, 120}, true, true},
      {"a dark shade of the orange", kFaceOrange, {170, 85, 10}, true, true},
      {"a dull grey-yellow for a yellow", {210, 200, 150}, {235, 205, 30}, true, false},
      {"orange for a red", kFaceOrange, {200, 30, 30}, false, false},
      {"red for a blue", {200, 30, 30}, kWindowBlue, false, false},
      {"a grey, which has no hue", {128, 128, 128}, {200, 30, 30}, false, false},
  };
  for (const Case& c : cases) {
    const Lab entry = ToOklab(c.entry), colour = ToOklab(c.colour);
    EXPECT_EQ(WithinHue(entry, colour), c.within) << c.name;
    EXPECT_EQ(WithinHue(colour, entry), c.within) << c.name;
    EXPECT_EQ(CarriesHue({ToOklab(kWhite), entry}, colour), c.carried) << c.name;
  }
  EXPECT_FALSE(CarriesHue({}, ToOklab(kFaceOrange)));
}

TEST(LostColour, FarAndFadedEachSeeTheirOwnLoss) {
  struct Case {
    const char* name;
    Rgb8 colour, nearest_entry;
    bool far, faded;
  };
  const Case cases[] = {
      {"a red nose merged into grey", {200, 30, 30}, {138, 122, 120}, true, true},
      {"a blue window merged into dark red", kWindowBlue, {108, 32, 39}, true, false},
      {"a yellow moon merged into grey-yellow", {235, 205, 30}, {211, 201, 151}, false, true},
      {"a red in a slightly darker red", {200, 30, 30}, {180, 25, 25}, false, false},
      {"a yellow in a grey close by", {200, 190, 120}, {190, 185, 150}, false, false},
  };
  for (const Case& c : cases) {
    const Lab colour = ToOklab(c.colour), entry = ToOklab(c.nearest_entry);
    EXPECT_EQ(LostToAFarEntry(colour, entry), c.far) << c.name;
    EXPECT_EQ(FadedIntoADullEntry(colour, entry), c.faded) << c.name;
  }
}

TEST(LostAccent, FindsTheStrongColourThePaletteLostAndNothingElse) {
  struct Case {
    const char* name;
    RgbImage image;
    std::vector<Rgb8> palette;
    std::optional<Rgb8> background;
    std::optional<Rgb8> accent;  // the lost colours' mean, rounded
  };
  // A grey figure on a red ground 1 pixel wide, a tenth of the picture: the background.
  RgbImage red_ground = drawn_icons::White(40, 40);
  Fill(red_ground, 0, 0, 40, 40, {200, 30, 30});
  Fill(red_ground, 1, 1, 39, 39, {128, 128, 128});
  // One red pixel of 256 is under the least share; a red half of the picture is no small
  // feature.
  RgbImage one_pixel = drawn_icons::White(16, 16);
  Fill(one_pixel, 4, 4, 12, 12, {128, 128, 128});
  Fill(one_pixel, 7, 7, 8, 8, {200, 30, 30});
  RgbImage half_red = drawn_icons::White(16, 16);
  Fill(half_red, 0, 8, 16, 16, {200, 30, 30});
  // A red nose and a smaller blue spot, both lost: the accent is the heavier red alone.
  RgbImage two_hues = At16(drawn_icons::Mascot());
  Fill(two_hues, 2, 13, 3, 15, kWindowBlue);
  const std::vector<Rgb8> greys{kWhite, {138, 122, 120}, {205, 205, 205}};
  const Case cases[] = {
      {"the mascot's nose", At16(drawn_icons::Mascot()), greys, kWhite, Rgb8{200, 30, 30}},
      {"the blue window, far", RedHouseWithBlueWindow(),
       {kWhite, {200, 40, 40}, {108, 32, 39}}, kWhite, kWindowBlue},
      {"the moon, faded", At16(drawn_icons::MonitorWithMoon()),
       {{211, 201, 151}, {71, 81, 123}, kWhite, {165, 165, 165}}, kWhite, Rgb8{235, 205, 30}},
      {"a highlight the orange carries", FaceWithSpot({255, 220, 120}),
       {kFaceOrange, kEyeBrown, kWhite}, kWhite, std::nullopt},
      {"a shade the orange carries", FaceWithSpot({170, 85, 10}),
       {kFaceOrange, kEyeBrown, kWhite}, kWhite, std::nullopt},
      {"the crying face's highlight", CryingFace(),
       {kWhite, {90, 50, 20}, kFaceOrange, kTearBlue}, kWhite, std::nullopt},
      {"the red ground, the background", red_ground, {{128, 128, 128}}, Rgb8{200, 30, 30},
       std::nullopt},
      {"the red ground, no background", red_ground, {{128, 128, 128}}, std::nullopt,
       Rgb8{200, 30, 30}},
      {"one pixel", one_pixel, {kWhite, {128, 128, 128}}, kWhite, std::nullopt},
      {"half the picture", half_red, {kWhite, {128, 128, 128}}, kWhite, std::nullopt},
      {"two hues, the heavier", two_hues, greys, kWhite, Rgb8{200, 30, 30}},
  };
  for (const Case& c : cases) {
    const std::optional<Lab> accent = LostAccent(DistinctColors(c.image), c.palette, c.background);
    EXPECT_EQ(accent.has_value(), c.accent.has_value()) << c.name;
    if (accent && c.accent) {
      // The mean is near the drawn colour, which the shading may move by a step or two.
      const Rgb8 got = ToSrgb(*accent);
      EXPECT_LT(Distance(*accent, ToOklab(*c.accent)), 0.03)
          << c.name << ": " << Hex(got) << " for " << Hex(*c.accent);
    }
  }
}

TEST(LostAccent, QuantizeGivesTheAccentAnEntryOnlyWhereItIsLost) {
  struct Case {
    const char* name;
    RgbImage image;
    int colors;
    // Whether Quantize's palette has an entry near `colour` (0.03 in OKLab): the accent kept,
    // or, where `kept` is false, not spent on it.
    Rgb8 colour;
    bool kept;
  };
  const Case cases[] = {
      {"the mascot's nose, far and faded", At16(drawn_icons::Mascot()), 3, {200, 30, 30}, true},
      {"the blue window, far", RedHouseWithBlueWindow(), 3, kWindowBlue, true},
      {"the moon, faded", At16(drawn_icons::MonitorWithMoon()), 4, {235, 205, 30}, true},
      {"the crying face's highlight, carried", CryingFace(), 4, kHighlight, false},
  };
  for (const Case& c : cases) {
    const std::vector<Rgb8> free = FreePalette(c.image, c.colors);
    const std::vector<Rgb8> palette = PaletteOf(Quantize(c.image, c.colors, Dither::kNone));
    const auto near = [&](const std::vector<Rgb8>& p) {
      for (const Rgb8 e : p) {
        if (Distance(ToOklab(e), ToOklab(c.colour)) < 0.03) return true;
      }
      return false;
    };
    // The free palette loses the colour; only the rule gives it back.
    ASSERT_FALSE(near(free)) << c.name << ":" << Hex(free);
    EXPECT_EQ(near(palette), c.kept) << c.name << ":" << Hex(palette);
    EXPECT_EQ(palette.front(), kWhite) << c.name << ":" << Hex(palette);
  }
  // The tear keeps the entry the highlight would have taken.
  const std::vector<Rgb8> crying = PaletteOf(Quantize(CryingFace(), 4, Dither::kNone));
  EXPECT_TRUE(Has(crying, kTearBlue)) << Hex(crying);
}

}  // namespace
}  // namespace palvex::fit::palette_rules
