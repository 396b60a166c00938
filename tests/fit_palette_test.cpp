// Fitting to given colours: the engine's mapping onto a palette (--palette) and its one palette
// for several images (--shared-palette), then the options as a user runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fit/fit_image.h"
#include "fit/fixed_palette.h"
#include "image/expand_indexed.h"
#include "fit/oklab.h"
#include "fit/shared_palette.h"
#include "fit/shared_palette.h"
#include "im0/encode_im0.h"
#include "im0/data_size.h"
#include "test_support.h"

namespace palvex {
namespace {

using fit::Dither;
using fit::FitOptions;
using palvex::Rgb8;
using palvex::RgbImage;
using palvex::Extent;

constexpr Rgb8 kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kBlue{0, 0, 255},
    kGreen{0, 160, 0};

RgbImage Solid(int w, int h, Rgb8 c) {
  RgbImage image{w, h, {}};
  for (int i = 0; i < w * h; ++i) image.rgb.insert(image.rgb.end(), {c.r, c.g, c.b});
  return image;
}

void Paint(RgbImage& image, int x, int y, Rgb8 c) {
  std::uint8_t* p = image.rgb.data() + (std::size_t(y) * image.width + x) * 3;
  p[0] = c.r, p[1] = c.g, p[2] = c.b;
}

// A sign in the colours an e-paper display nearly has: a dark ring, a red disc with soft edges
// and a pale ground, none of them exactly black, white or red.
RgbImage Sign(int w, int h) {
  RgbImage image = Solid(w, h, {245, 240, 230});
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
      const double r = std::sqrt(dx * dx + dy * dy);
      if (r < 0.25) {
        Paint(image, x, y, {210, 30, 35});
      } else if (r < 0.3) {
        Paint(image, x, y, {200, 110, 100});  // the disc's soft edge
      } else if (r < 0.45) {
        Paint(image, x, y, {30, 25, 35});
      }
    }
  }
  return image;
}

// A colourful picture whose hues depend on `hue`: what one icon of a themed set looks like.
RgbImage ThemedIcon(int w, int h, int hue) {
  RgbImage image = Solid(w, h, kWhite);
  const Rgb8 body{static_cast<std::uint8_t>(60 + 40 * hue), 90,
                  static_cast<std::uint8_t>(200 - 50 * hue)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
      const double r = std::sqrt(dx * dx + dy * dy);
      if (r < 0.4) {
        const double shade = 0.6 + 0.8 * (0.4 - r);
        Paint(image, x, y,
              {static_cast<std::uint8_t>(std::min(255.0, body.r * shade)),
               static_cast<std::uint8_t>(std::min(255.0, body.g * shade)),
               static_cast<std::uint8_t>(std::min(255.0, body.b * shade))});
      }
      if (std::abs(dx) < 0.06 && std::abs(dy) < 0.3) Paint(image, x, y, {20, 20, 20});
    }
  }
  return image;
}

std::vector<Rgb8> PaletteOf(const IndexedImage& image) {
  std::vector<Rgb8> out;
  for (std::int32_t c : image.palette) {
    out.push_back({std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
  }
  return out;
}

// Where each colour of `used` stands in `palette`; -1 when it is not there.
std::vector<int> Positions(const std::vector<Rgb8>& used, const std::vector<Rgb8>& palette) {
  std::vector<int> positions;
  for (Rgb8 c : used) {
    const auto it = std::find(palette.begin(), palette.end(), c);
    positions.push_back(it == palette.end() ? -1 : static_cast<int>(it - palette.begin()));
  }
  return positions;
}

// The mean error of the image drawn with the nearest of `chosen`: what the subset minimises.
double NearestCost(const std::vector<fit::WeightedColor>& colors, const std::vector<Rgb8>& chosen) {
  double cost = 0;
  for (const fit::WeightedColor& c : colors) {
    double best = std::numeric_limits<double>::infinity();
    for (Rgb8 p : chosen)
      best = std::min(best, fit::Distance(fit::ToOklab(c.rgb), fit::ToOklab(p)));
    cost += c.weight * best;
  }
  return cost;
}

// ---- The engine: mapping onto a given palette ------------------------------------------

TEST(FixedPalette, EachPixelTakesTheNearestColourAndTheUsedOnesKeepThePalettesOrder) {
  // Near-black, near-white and near-red pixels; green serves none of them.
  RgbImage image = Solid(6, 2, {250, 250, 245});
  Paint(image, 0, 0, {230, 20, 10});
  Paint(image, 1, 0, {20, 10, 15});
  Paint(image, 2, 1, {200, 40, 40});
  Paint(image, 5, 1, {40, 40, 40});
  const std::vector<Rgb8> palette = {kRed, kGreen, kWhite, kBlack};
  const IndexedImage mapped = fit::QuantizeToPalette(image, palette, 4, Dither::kNone, false);
  // Green is dropped, and the rest keep the order they were given in.
  EXPECT_EQ(PaletteOf(mapped), (std::vector<Rgb8>{kRed, kWhite, kBlack}));
  EXPECT_EQ(mapped.bit_num, 2);
  const RgbImage shown = ExpandIndexed(mapped);
  EXPECT_EQ(shown.At(0, 0), kRed);
  EXPECT_EQ(shown.At(1, 0), kBlack);
  EXPECT_EQ(shown.At(2, 1), kRed);
  EXPECT_EQ(shown.At(5, 1), kBlack);
  EXPECT_EQ(shown.At(3, 0), kWhite);

  // Kept whole, every colour stays where it was given, and stays in the IM0 data too.
  IndexedImage whole = fit::QuantizeToPalette(image, palette, 1, Dither::kNone, true);
  EXPECT_EQ(PaletteOf(whole), palette);
  EXPECT_EQ(ExpandIndexed(whole).rgb, shown.rgb);
  const auto data = EncodeIm0(whole);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ((*data)[8], 4);
}

TEST(FixedPalette, TheSubsetIsTheBestOneOrOneNoExchangeImproves) {
  struct Case {
    int palette_size;
    int count;
    int colors;  // distinct colours of the picture
    bool exact;  // small enough to try every subset; else searched
  };
  const Case cases[] = {{3, 2, 30, true},   {8, 3, 60, true},    {12, 5, 40, true},
                        {40, 2, 200, true}, {60, 3, 120, false}, {150, 2, 200, false}};
  std::mt19937 random(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.palette_size << " choose " << c.count);
    std::vector<Rgb8> palette;
    while (static_cast<int>(palette.size()) < c.palette_size) {
      const Rgb8 color{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())};
      if (std::find(palette.begin(), palette.end(), color) == palette.end())
        palette.push_back(color);
    }
    std::vector<fit::WeightedColor> colors;
    for (int i = 0; i < c.colors; ++i) {
      colors.push_back({{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())},
                        double(1 + random() % 20)});
    }
    const std::vector<std::size_t> chosen = fit::ChooseSubset(colors, palette, c.count);
    ASSERT_EQ(chosen.size(), std::size_t(c.count));
    EXPECT_TRUE(std::is_sorted(chosen.begin(), chosen.end()));
    std::vector<Rgb8> picked;
    for (std::size_t j : chosen) picked.push_back(palette.at(j));
    const double cost = NearestCost(colors, picked);

    // Every subset, by brute force here.
    double best = std::numeric_limits<double>::infinity();
    std::vector<bool> mask(palette.size(), false);
    std::fill(mask.begin(), mask.begin() + c.count, true);
    do {
      std::vector<Rgb8> subset;
      for (std::size_t j = 0; j < palette.size(); ++j) {
        if (mask[j]) subset.push_back(palette[j]);
      }
      best = std::min(best, NearestCost(colors, subset));
    } while (std::prev_permutation(mask.begin(), mask.end()));
    if (c.exact) {
      EXPECT_NEAR(cost, best, 1e-9 * best);
      continue;
    }
    // A search ends where no single exchange helps, near the best.
    EXPECT_LE(cost, best * 1.02);
    for (std::size_t slot = 0; slot < picked.size(); ++slot) {
      for (Rgb8 other : palette) {
        if (std::find(picked.begin(), picked.end(), other) != picked.end()) continue;
        std::vector<Rgb8> exchanged = picked;
        exchanged[slot] = other;
        EXPECT_GE(NearestCost(colors, exchanged), cost * (1 - 1e-9));
      }
    }
  }
}

TEST(FixedPalette, ExchangesUndoTheGreedyFirstPick) {
  // Two clusters of greys: the single best grey lies between them, and a greedy search alone
  // keeps it; the best pair is one grey in each cluster. Every grey level is offered, which
  // is too many pairs to try them all.
  std::vector<Rgb8> greys;
  for (int v = 0; v < 256; ++v)
    greys.push_back({std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)});
  std::vector<fit::WeightedColor> colors;
  for (int v = 30; v < 80; ++v)
    colors.push_back({{std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)}, 1});
  for (int v = 180; v < 230; ++v)
    colors.push_back({{std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)}, 1});
  const std::vector<std::size_t> chosen = fit::ChooseSubset(colors, greys, 2);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_GE(chosen[0], 30u);
  EXPECT_LT(chosen[0], 80u);
  EXPECT_GE(chosen[1], 180u);
  EXPECT_LT(chosen[1], 230u);
}

TEST(FixedPalette, DiffusionMixesThePaletteWhereNearestGivesOneColour) {
  const RgbImage grey = Solid(16, 16, {128, 128, 128});
  const std::vector<Rgb8> palette = {kBlack, kWhite};
  const IndexedImage nearest = fit::QuantizeToPalette(grey, palette, 2, Dither::kNone, false);
  EXPECT_EQ(nearest.color_num, 1);
  const IndexedImage diffused = fit::QuantizeToPalette(grey, palette, 2, Dither::kDiffusion, false);
  ASSERT_EQ(PaletteOf(diffused), palette);
  // The share of white pixels is about the grey's lightness in OKLab.
  const double white = double(std::count(diffused.pixels.begin(), diffused.pixels.end(), 1)) / 256;
  EXPECT_NEAR(white, fit::ToOklab({128, 128, 128}).l, 0.05);
}

// ---- The engine: fitting with a palette ---------------------------------------------------

TEST(FitWithPalette, EveryResultIsMadeOfThePalettesColoursInItsOrderWithinTheBudget) {
  const std::vector<Rgb8> three = {kBlack, kWhite, kRed};
  const std::vector<Rgb8> nine = {kBlack,          kWhite,        kRed,
                                  kBlue,           kGreen,        {255, 255, 0},
                                  {128, 128, 128}, {255, 128, 0}, {0, 255, 255}};
  struct Case {
    std::vector<Rgb8> palette;
    std::int64_t budget;
    std::optional<Extent> size;
    std::optional<int> colors;
  };
  const Case cases[] = {
      {three, 85, {}, {}},
      {three, 85, {}, 2},
      {three, 85, {}, 3},
      {three, 85, Extent{23, 23}, {}},
      {three, 85, Extent{16, 16}, {}},
      {three, 85, Extent{16, 16}, 2},
      {nine, 85, {}, {}},
      {nine, 255, {}, {}},
      {nine, 85, Extent{10, 10}, {}},
      {nine, 40, {}, {}},
      {{kRed}, 85, {}, {}},
  };
  for (Dither dither : {Dither::kNone, Dither::kDiffusion}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message()
                   << c.palette.size() << " colors, budget " << c.budget
                   << (c.size ? " with size" : "") << " colors " << c.colors.value_or(0));
      FitOptions options;
      options.budget = c.budget;
      options.size = c.size;
      options.colors = c.colors;
      options.dither = dither;
      options.palette = c.palette;
      std::string error;
      const auto outcome = fit::FitImage(Sign(48, 48), options, error);
      ASSERT_TRUE(outcome.has_value()) << error;
      const IndexedImage& image = outcome->image;
      EXPECT_LE(DataSize(image), c.budget);
      EXPECT_LE(image.color_num, static_cast<int>(c.palette.size()));
      if (c.colors) {
        EXPECT_LE(image.color_num, *c.colors);
      }
      if (c.size) {
        EXPECT_EQ(image.width, c.size->width);
      }
      const std::vector<int> positions = Positions(PaletteOf(image), c.palette);
      EXPECT_EQ(std::count(positions.begin(), positions.end(), -1), 0);
      EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
      EXPECT_EQ(image.used, std::vector<std::int32_t>(image.color_num, 1));
      IndexedImage encoded = image;
      EXPECT_TRUE(EncodeIm0(encoded).has_value());
    }
  }
}

TEST(FitWithPalette, ThreeColoursAt23x23OverrunTheBudgetSoTheSearchGivesWay) {
  const std::vector<Rgb8> three = {kBlack, kWhite, kRed};
  FitOptions options;
  options.palette = three;
  std::string error;
  // Automatic: 23x23 only in two colours, or three colours at a smaller size.
  const auto automatic = fit::FitImage(Sign(23, 23), options, error);
  ASSERT_TRUE(automatic.has_value()) << error;
  const IndexedImage& image = automatic->image;
  EXPECT_TRUE((image.width == 23 && image.color_num <= 2) || image.width < 23)
      << image.width << "x" << image.height << " in " << image.color_num;
  EXPECT_LE(DataSize(image), 85);

  // The size asked: two of the three colours, the pair that serves the sign best.
  options.size = Extent{23, 23};
  const auto sized = fit::FitImage(Sign(23, 23), options, error);
  ASSERT_TRUE(sized.has_value()) << error;
  EXPECT_EQ(sized->image.color_num, 2);
  EXPECT_EQ(DataSize(sized->image), 82);

  // Both asked: 2 bits at 529 pixels are 133 bytes, 151 with the header and palette: refused
  // in one line.
  options.colors = 3;
  EXPECT_FALSE(fit::FitImage(Sign(23, 23), options, error).has_value());
  EXPECT_EQ(error, "23x23 with 3 colors takes 151 bytes, more than the budget of 85");
}

TEST(FitWithPalette, AnImageAlreadyInThePalettesColoursIsKeptExactlyInThePalettesOrder) {
  RgbImage image = Solid(8, 8, kWhite);
  for (int x = 0; x < 8; ++x) Paint(image, x, 3, kRed);
  Paint(image, 0, 0, kBlack);
  FitOptions options;
  options.palette = std::vector<Rgb8>{kRed, kBlue, kBlack, kWhite};
  std::string error;
  const auto kept = fit::FitImage(image, options, error);
  ASSERT_TRUE(kept.has_value()) << error;
  EXPECT_EQ(PaletteOf(kept->image), (std::vector<Rgb8>{kRed, kBlack, kWhite}));
  EXPECT_EQ(ExpandIndexed(kept->image).rgb, image.rgb);
  EXPECT_NE(kept->choice.find("as it is"), std::string::npos) << kept->choice;

  // A colour outside the palette is never written, even where the image would fit as it is.
  Paint(image, 7, 7, {10, 10, 200});
  const auto fitted = fit::FitImage(image, options, error);
  ASSERT_TRUE(fitted.has_value()) << error;
  const std::vector<int> positions = Positions(PaletteOf(fitted->image), *options.palette);
  EXPECT_EQ(std::count(positions.begin(), positions.end(), -1), 0);
  EXPECT_EQ(ExpandIndexed(fitted->image).At(7, 7), kBlue);  // the nearest of the four
}

TEST(FitWithPalette, RefusesAPaletteThatCannotBeUsedInOneLine) {
  struct Case {
    std::vector<Rgb8> palette;
    bool keep_whole;
    std::optional<int> colors;
    std::string error;
  };
  std::vector<Rgb8> many(257);
  for (std::size_t i = 0; i < many.size(); ++i)
    many[i] = {std::uint8_t(i), std::uint8_t(i >> 8), 7};
  std::vector<Rgb8> twenty_six;
  for (int i = 0; i < 26; ++i) twenty_six.push_back({std::uint8_t(i), 0, 0});
  const Case cases[] = {
      {{}, false, {}, "the palette has no colors"},
      {many, false, {}, "the palette has 257 colors, more than IM0 holds (256)"},
      {{kRed, kBlack, kRed}, false, {}, "the palette has #ff0000 twice"},
      {{kRed, kBlack, kWhite}, true, 2, "2 colors cannot carry the whole palette of 3"},
      {twenty_six,
       true,
       {},
       "the whole palette of 26 colors takes 88 bytes even at 1x1, more than the budget of 85"},
  };
  for (const Case& c : cases) {
    FitOptions options;
    options.palette = c.palette;
    options.keep_whole_palette = c.keep_whole;
    options.colors = c.colors;
    std::string error;
    EXPECT_FALSE(fit::FitImage(Sign(16, 16), options, error).has_value()) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

// ---- The engine: one palette for several images --------------------------------------------

// The palette bytes of IM0 data: after the 9-byte header, three a colour.
std::vector<std::uint8_t> PaletteBytes(IndexedImage image) {
  const auto data = EncodeIm0(image);
  if (!data) return {};
  return std::vector<std::uint8_t>(data->begin() + 9, data->begin() + 9 + 3 * image.color_num);
}

TEST(SharedPalette, EveryInputCarriesTheSamePaletteBytes) {
  const std::vector<RgbImage> inputs = {ThemedIcon(32, 32, 0), ThemedIcon(24, 24, 1),
                                        ThemedIcon(32, 20, 2), Sign(48, 48)};
  for (std::optional<int> colors :
       {std::optional<int>{}, std::optional<int>{2}, std::optional<int>{4}}) {
    for (Dither dither : {Dither::kNone, Dither::kDiffusion}) {
      SCOPED_TRACE(::testing::Message() << "colors " << colors.value_or(0));
      FitOptions options;
      options.colors = colors;
      options.dither = dither;
      std::string error;
      const auto palette = ChooseSharedPalette(inputs, options, error);
      ASSERT_TRUE(palette.has_value()) << error;
      if (colors) {
        EXPECT_EQ(palette->size(), std::size_t(*colors));
      }
      std::vector<std::uint8_t> first;
      for (const RgbImage& input : inputs) {
        const auto outcome = fit::FitImage(input, WithSharedPalette(options, *palette), error);
        ASSERT_TRUE(outcome.has_value()) << error;
        EXPECT_LE(DataSize(outcome->image), options.budget);
        EXPECT_EQ(PaletteOf(outcome->image), *palette);
        const std::vector<std::uint8_t> bytes = PaletteBytes(outcome->image);
        if (first.empty()) first = bytes;
        EXPECT_EQ(bytes, first);
      }
    }
  }
}

TEST(SharedPalette, ForCopiesOfOneImageItIsAsGoodAsThatImagesOwn) {
  const RgbImage icon = ThemedIcon(16, 16, 1);
  FitOptions options;
  options.colors = 4;
  std::string error;
  const auto alone = fit::FitImage(icon, options, error);
  ASSERT_TRUE(alone.has_value()) << error;
  const std::vector<Rgb8> shared = fit::SharedPalette({icon, icon, icon}, 4, options);
  ASSERT_EQ(shared.size(), 4u);
  const auto together = fit::FitImage(icon, WithSharedPalette(options, shared), error);
  ASSERT_TRUE(together.has_value()) << error;
  EXPECT_LE(together->mean_oklab_error, alone->mean_oklab_error * 1.001 + 1e-9);
}

TEST(SharedPalette, EachImageCountsAlikeWhateverItsSize) {
  // A large red image and a small blue one: each colour serves one image, the same share of the
  // set, so the first by value comes first.
  const std::vector<Rgb8> shared =
      fit::SharedPalette({Solid(64, 64, {200, 0, 0}), Solid(4, 4, {0, 0, 200})}, 2, FitOptions{});
  EXPECT_EQ(shared, (std::vector<Rgb8>{{0, 0, 200}, {200, 0, 0}}));

  // A large image in two reds and a small blue one: counted by pixels, the two reds would take
  // both entries and the blue image would turn red; counted alike, one red and the blue.
  RgbImage reds = Solid(64, 64, {200, 0, 0});
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) Paint(reds, x, y, {150, 0, 0});
  }
  const std::vector<Rgb8> two =
      fit::SharedPalette({reds, Solid(4, 4, {0, 0, 200})}, 2, FitOptions{});
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NE(std::find(two.begin(), two.end(), Rgb8{0, 0, 200}), two.end());
}

TEST(SharedPalette, ALargeNoisySetStillGetsOneColourNearEachOfItsOwn) {
  // 160 icons in four base colours with noise: more images than the candidates come from, and
  // more distinct colours than are weighed apiece.
  const Rgb8 bases[] = {{200, 30, 30}, {30, 160, 40}, {40, 60, 200}, {240, 240, 240}};
  std::mt19937 random(3);
  std::vector<RgbImage> inputs;
  for (int i = 0; i < 160; ++i) {
    RgbImage image = Solid(16, 16, bases[i % 4]);
    for (std::uint8_t& v : image.rgb) v = static_cast<std::uint8_t>(v - 6 + int(random() % 13));
    inputs.push_back(image);
  }
  const std::vector<Rgb8> shared = fit::SharedPalette(inputs, 4, FitOptions{});
  ASSERT_EQ(shared.size(), 4u);
  for (const Rgb8& base : bases) {
    double nearest = 1;
    for (Rgb8 c : shared)
      nearest = std::min(nearest, fit::Distance(fit::ToOklab(base), fit::ToOklab(c)));
    EXPECT_LT(nearest, 0.02) << int(base.r) << "," << int(base.g) << "," << int(base.b);
  }
}

TEST(SharedPalette, TheCountIsTheOneMostInputsChooseTiesGoingToMore) {
  const auto striped = [](int colors) {
    const Rgb8 stripes[] = {kBlack, kWhite, kRed, kBlue};
    RgbImage image = Solid(4, 4, kBlack);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) Paint(image, x, y, stripes[x % colors]);
    }
    return image;  // fits as it is, in `colors` colours
  };
  struct Case {
    std::vector<int> counts;
    std::size_t shared;
  };
  const Case cases[] = {{{2, 2, 3}, 2}, {{2, 3}, 3}, {{4, 3, 3, 2}, 3}, {{2, 4}, 4}};
  for (const Case& c : cases) {
    std::vector<RgbImage> inputs;
    for (int n : c.counts) inputs.push_back(striped(n));
    std::string error;
    const auto palette = ChooseSharedPalette(inputs, FitOptions{}, error);
    ASSERT_TRUE(palette.has_value()) << error;
    EXPECT_EQ(palette->size(), c.shared) << ::testing::PrintToString(c.counts);
  }
}

TEST(SharedPalette, RefusesWhatCannotBeShared) {
  const std::vector<RgbImage> two = {ThemedIcon(32, 32, 0), ThemedIcon(12, 12, 1)};
  struct Case {
    std::vector<RgbImage> inputs;
    FitOptions options;
    std::string error;
  };
  FitOptions with_palette;
  with_palette.palette = std::vector<Rgb8>{kBlack, kWhite};
  FitOptions too_large;
  too_large.size = Extent{16, 16};
  FitOptions too_many;
  too_many.colors = 30;
  const Case cases[] = {
      {{}, FitOptions{}, "--shared-palette has no inputs to share a palette"},
      {two, with_palette, "--palette and --shared-palette cannot be used together"},
      {two, too_large,
       "input 2: the size 16x16 is larger than the image (12x12): fit never enlarges"},
      {two, too_many,
       "a shared palette of 30 colors does not fit the budget of 85 bytes for input 1"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ChooseSharedPalette(c.inputs, c.options, error).has_value()) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

// ---- The command line ----------------------------------------------------------------------

using test::DataFile;
using test::FileExists;
using test::PngFixture;
using test::ProcessResult;
using test::ReadFile;
using test::RunPalvex;
using test::TempDir;
using test::WriteFile;
using test::WritePngFixture;

constexpr const char* kHint = "Use palvex fit --help for detailed information\n";

// An RGBA fixture from colours, 0xRRGGBBAA a pixel, in one row.
PngFixture RgbaRow(const std::vector<std::uint32_t>& pixels) {
  PngFixture fixture;
  fixture.width = static_cast<std::uint32_t>(pixels.size());
  fixture.height = 1;
  fixture.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
  for (std::uint32_t p : pixels) {
    fixture.samples.insert(fixture.samples.end(),
                           {p >> 24, (p >> 16) & 255, (p >> 8) & 255, p & 255});
  }
  return fixture;
}

// The sign as an RGB fixture.
PngFixture SignPng(int w, int h) {
  const RgbImage sign = Sign(w, h);
  PngFixture fixture;
  fixture.width = static_cast<std::uint32_t>(w);
  fixture.height = static_cast<std::uint32_t>(h);
  fixture.samples.assign(sign.rgb.begin(), sign.rgb.end());
  return fixture;
}

TEST(PaletteCommand, AListAndAPngOfTheSameColoursGiveTheSameBytes) {
  TempDir work;
  const std::string dir = work.path().string();
  WritePngFixture(work.File("sign.png"), SignPng(40, 40));
  // Red first, then black and white; a transparent pixel and repeats add nothing.
  WritePngFixture(work.File("colors.png"),
                  RgbaRow({0xff0000ff, 0x00000000, 0x000000ff, 0xff0000ff, 0xffffffff}));
  const ProcessResult listed = RunPalvex({"fit", "-q", "--palette", "#FF0000,#000000,#ffffff",
                                          "--format", "hex", "-o", "-", "sign.png"},
                                         dir);
  const ProcessResult drawn = RunPalvex(
      {"fit", "-q", "--palette", "colors.png", "--format", "hex", "-o", "-", "sign.png"}, dir);
  ASSERT_EQ(listed.exit_status, 0) << listed.err;
  ASSERT_EQ(drawn.exit_status, 0) << drawn.err;
  EXPECT_EQ(listed.out, drawn.out);
  // The palette of the IM0 data: the colours used, in the order given.
  const std::string& hex = listed.out;
  const int colors = std::stoi(hex.substr(16, 2), nullptr, 16);
  ASSERT_GE(colors, 1);
  ASSERT_LE(colors, 3);
  const std::string palette = hex.substr(18, 6 * colors);
  std::string expected;
  for (const char* c : {"FF0000", "000000", "FFFFFF"}) {
    if (palette.find(c) != std::string::npos) expected += c;
  }
  EXPECT_EQ(palette, expected);

  // A PNG of the result reads back with the same colours.
  const ProcessResult png = RunPalvex(
      {"fit", "-q", "--palette", "colors.png", "--format", "png", "-o", "fitted.png", "sign.png"},
      dir);
  ASSERT_EQ(png.exit_status, 0) << png.err;
  const ProcessResult back = RunPalvex({"p2h", "-o", "back.hex", "fitted.png"}, dir);
  ASSERT_EQ(back.exit_status, 0) << back.err;
  EXPECT_EQ(ReadFile(work.File("back.hex")), listed.out);
}

TEST(PaletteCommand, DitheringAndColorsWorkWithAPalette) {
  TempDir work;
  const std::string dir = work.path().string();
  WritePngFixture(work.File("sign.png"), SignPng(40, 40));
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--dither", "diffusion"},
        std::vector<std::string>{"--colors", "2"},
        std::vector<std::string>{"--size", "16x16", "--dither", "diffusion"}}) {
    std::vector<std::string> arguments = {
        "fit", "--palette", "#000000,#ffffff,#ff0000", "-o", "out.hex", "--format", "hex"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("sign.png");
    const ProcessResult result = RunPalvex(arguments, dir);
    const std::string what = testing::PrintToString(options);
    ASSERT_EQ(result.exit_status, 0) << what << result.err;
    const std::string hex = ReadFile(work.File("out.hex"));
    const int colors = std::stoi(hex.substr(16, 2), nullptr, 16);
    EXPECT_LE(colors, options[0] == "--colors" ? 2 : 3) << what;
    EXPECT_LE(hex.size(), 2u * 85) << what;
    EXPECT_NE(result.err.find("Result: "), std::string::npos) << what;
  }
}

TEST(PaletteCommand, RefusalsNameTheProblemAndWriteNothing) {
  TempDir work;
  const std::string dir = work.path().string();
  WritePngFixture(work.File("in.png"), SignPng(32, 32));
  WritePngFixture(work.File("translucent.png"), RgbaRow({0xff0000ff, 0x00ff0080}));
  WritePngFixture(work.File("clear.png"), RgbaRow({0xff000000, 0x00ff0000}));
  std::vector<std::uint32_t> ramp;
  for (std::uint32_t i = 0; i < 257; ++i) ramp.push_back((i << 8) | 0xff);
  WritePngFixture(work.File("many.png"), RgbaRow(ramp));
  WriteFile(work.File("notes.txt"), "#000000,#ffffff\n");
  std::string too_long = "#000000";
  for (int i = 1; i <= 256; ++i) {
    char entry[9];
    std::snprintf(entry, sizeof entry, ",#%06x", i);
    too_long += entry;
  }
  const auto hinted = [](const std::string& line) { return "Error... " + line + "\n" + kHint; };
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"--palette", "#00000"}, hinted("--palette #00000: \"#00000\" is not a color #rrggbb")},
      {{"--palette", "#000000,"}, hinted("--palette #000000,: \"\" is not a color #rrggbb")},
      {{"--palette", "#000000, #ffffff"},
       hinted("--palette #000000, #ffffff: \" #ffffff\" is not a color #rrggbb")},
      {{"--palette", "#000000,#ffffff,#000000"},
       hinted("--palette #000000,#ffffff,#000000: #000000 is given twice")},
      {{"--palette", too_long}, hinted("--palette " + too_long + ": more than 256 colors")},
      {{"--palette", "000000,ffffff"},
       hinted("--palette 000000,ffffff cannot be opened: it is neither a file nor a list of "
              "#rrggbb colors")},
      {{"--palette", "notes.txt"}, hinted("--palette notes.txt is not a PNG file")},
      {{"--palette", "translucent.png"},
       hinted("--palette translucent.png has partly transparent pixels: a palette's colors are "
              "opaque")},
      {{"--palette", "clear.png"}, hinted("--palette clear.png has no opaque pixel, so no colors")},
      {{"--palette", "many.png"}, hinted("--palette many.png has more than 256 colors")},
      {{"--palette", "#000000", "--shared-palette"},
       hinted("--palette and --shared-palette cannot be used together")},
      {{"--shared-palette=yes"}, hinted("--shared-palette takes no value: --shared-palette=yes")},
      {{"--palette"}, hinted("--palette needs a value")},
      // What only the budget can refuse.
      {{"--palette", "#000000,#ffffff,#ff0000", "--size", "23x23", "--colors", "3"},
       "Error... 23x23 with 3 colors takes 151 bytes, more than the budget of 85\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"fit"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    if (c.arguments.back() != "--palette") arguments.push_back("in.png");
    const ProcessResult result = RunPalvex(arguments, dir);
    const std::string what = testing::PrintToString(c.arguments);
    EXPECT_EQ(result.exit_status, 1) << what;
    EXPECT_EQ(result.out, "") << what;
    EXPECT_EQ(result.err, c.err) << what;
    EXPECT_FALSE(FileExists(work.File("a.txt"))) << what;
  }
}

TEST(PaletteCommand, SharedPaletteWithOneInputIsThatInputFittedAlone) {
  TempDir work;
  const std::string dir = work.path().string();
  const std::string input = DataFile("pngsuite/basn6a08.png");
  const ProcessResult alone = RunPalvex({"fit", "--format", "hex", "-o", "-", input}, dir);
  const ProcessResult shared =
      RunPalvex({"fit", "--shared-palette", "--format", "hex", "-o", "-", input}, dir);
  ASSERT_EQ(alone.exit_status, 0) << alone.err;
  EXPECT_EQ(shared.exit_status, 0) << shared.err;
  EXPECT_EQ(shared.out, alone.out);
  EXPECT_EQ(shared.err, alone.err);
}

// An RGBA fixture of `side` x `side` pixels, 0xRRGGBBAA each, row by row.
PngFixture RgbaSquare(std::uint32_t side, const std::vector<std::uint32_t>& pixels,
                      bool interlaced) {
  PngFixture fixture = RgbaRow(pixels);
  fixture.width = fixture.height = side;
  fixture.interlaced = interlaced;
  return fixture;
}

// A palette file's colours come in the order its rows first show them, and the first pixel in
// that order that a palette cannot have (a partly transparent one, or a 257th colour) names
// the refusal. An interlaced file's pixels come pass by pass, out of that order: it gives what
// the same image does without interlacing.
TEST(PaletteCommand, AnInterlacedFileGivesTheColoursAndRefusalsOfItsRows) {
  TempDir work;
  const std::string dir = work.path().string();
  WritePngFixture(work.File("sign.png"), SignPng(24, 24));
  constexpr std::uint32_t kA = 0x102030ff, kB = 0x405060ff, kC = 0x708090ff;
  // 9 x 9 of A, with C at (1, 0), in the sixth pass, and B at (0, 8), in the first.
  std::vector<std::uint32_t> three(81, kA);
  three[1] = kC;
  three[8 * 9] = kB;
  // 32 x 32 colours, all different and opaque; the first four passes hold 256 of them.
  std::vector<std::uint32_t> many;
  for (std::uint32_t i = 0; i < 32 * 32; ++i) many.push_back((i * 0x010203u) << 8 | 0xff);
  std::vector<std::uint32_t> translucent_early = many;
  translucent_early[1] = 0x00ff0080;  // (1, 0): before the 257th colour, in the sixth pass
  std::vector<std::uint32_t> translucent_late = many;
  translucent_late[24 * 32] = 0x00ff0080;  // (0, 24): after the 257th colour, in the first pass
  // 16 x 16 of 256 colours, each shown twice, the second time earlier in the passes.
  std::vector<std::uint32_t> twice;
  for (std::uint32_t i = 0; i < 256; ++i) twice.push_back((i * 0x030507u) << 8 | 0xff);
  std::vector<std::uint32_t> twice_square = twice;
  std::reverse(twice.begin(), twice.end());
  for (std::uint32_t y = 8; y < 16; y += 2) {
    for (std::uint32_t x = 0; x < 16; ++x) twice_square[y * 16 + x] = twice[(y * 16 + x) % 256];
  }
  const auto listed = [](const std::vector<std::uint32_t>& pixels, std::size_t at_most) {
    std::string list;
    std::vector<std::uint32_t> seen;
    for (const std::uint32_t pixel : pixels) {
      if (std::find(seen.begin(), seen.end(), pixel) != seen.end()) continue;
      seen.push_back(pixel);
      char entry[9];
      std::snprintf(entry, sizeof entry, ",#%06x", pixel >> 8);
      list += entry;
      if (seen.size() == at_most) break;
    }
    return list.substr(1);
  };
  struct Case {
    const char* name;
    std::uint32_t side;
    std::vector<std::uint32_t> pixels;
    std::string palette;  // the colours in the order of the rows, or "" for a refusal
    std::string refusal;
  };
  const Case cases[] = {
      {"three colours", 9, three, "#102030,#708090,#405060", ""},
      {"256 colours shown twice", 16, twice_square, listed(twice_square, 256), ""},
      {"a partly transparent pixel first", 32, translucent_early, "",
       "has partly transparent pixels: a palette's colors are opaque"},
      {"a 257th colour first", 32, translucent_late, "", "has more than 256 colors"},
      {"a 257th colour", 32, many, "", "has more than 256 colors"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> fit_with = {"fit", "-q", "--format", "hex", "-o", "-",
                                               "sign.png", "--palette"};
    std::string expected_out;
    if (!c.palette.empty()) {
      std::vector<std::string> arguments = fit_with;
      arguments.push_back(c.palette);
      const ProcessResult result = RunPalvex(arguments, dir);
      ASSERT_EQ(result.exit_status, 0) << result.err;
      expected_out = result.out;
    }
    for (const bool interlaced : {false, true}) {
      SCOPED_TRACE(interlaced ? "interlaced" : "rows in order");
      WritePngFixture(work.File("colors.png"), RgbaSquare(c.side, c.pixels, interlaced));
      std::vector<std::string> arguments = fit_with;
      arguments.push_back("colors.png");
      const ProcessResult result = RunPalvex(arguments, dir);
      if (c.palette.empty()) {
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.err, "Error... --palette colors.png " + c.refusal + "\n" + kHint);
      } else {
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.out, expected_out);
      }
    }
  }
}

// A 1-bit PNG of side x side pixels, written row by row: every row begins with four pixels of
// the first colour (index or grey 0), then four of the second, and so on.
void WriteLargeOneBitPng(const std::string& path, std::uint32_t side, int color_type,
                         bool interlaced) {
  std::FILE* file = test::OpenFile(path, "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    FAIL() << "libpng could not write " << path;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, side, side, 1, color_type,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[2] = {{255, 0, 0}, {0, 0, 255}};
    png_set_PLTE(png, info, palette, 2);
  }
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  std::vector<png_byte> row((side + 7) / 8, 0x0f);
  for (int pass = 0; pass < passes; ++pass) {
    for (std::uint32_t y = 0; y < side; ++y) png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// A palette file as large as any input (16384 x 16384), of a few kilobytes: read row by row,
// in the memory of a row, where it was once decoded whole (a gigabyte, and seconds).
TEST(PaletteCommand, ALargePaletteFileIsReadInTheMemoryOfARow) {
  TempDir work;
  const std::string dir = work.path().string();
  WritePngFixture(work.File("sign.png"), SignPng(24, 24));
  struct Case {
    const char* name;
    int color_type;
    bool interlaced;
    const char* colors;
  };
  const Case cases[] = {
      {"grey", PNG_COLOR_TYPE_GRAY, false, "#000000,#ffffff"},
      {"palette", PNG_COLOR_TYPE_PALETTE, false, "#ff0000,#0000ff"},
      {"palette interlaced", PNG_COLOR_TYPE_PALETTE, true, "#ff0000,#0000ff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteLargeOneBitPng(work.File("large.png"), 16384, c.color_type, c.interlaced);
    const ProcessResult listed = RunPalvex(
        {"fit", "-q", "--palette", c.colors, "--format", "hex", "-o", "-", "sign.png"}, dir);
    ASSERT_EQ(listed.exit_status, 0) << listed.err;
    const ProcessResult drawn = RunPalvex(
        {"fit", "-q", "--palette", "large.png", "--format", "hex", "-o", "-", "sign.png"}, dir);
    EXPECT_EQ(drawn.exit_status, 0) << drawn.err;
    EXPECT_EQ(drawn.out, listed.out);
    // The image whole took a gigabyte; a row takes 64 kilobytes. Under the sanitizers every
    // block has its shadow, and the process starts larger.
    EXPECT_LT(drawn.peak_memory_kb, (kSanitized ? 200 : 50) * 1024);
  }
}

}  // namespace
}  // namespace palvex
