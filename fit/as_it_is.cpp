#include "fit/as_it_is.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "fit/candidate.h"
#include "fit/make_indexed.h"
#include "image/expand_indexed.h"
#include "fit/quality.h"
#include "im0/layout.h"
#include "im0/reduce_palette.h"

namespace palvex::fit {
namespace {

constexpr std::int32_t kMostColors = 256;  // what IM0's 8-bit indices address

// The image's colours in order of first appearance, or nullopt beyond kMostColors of them.
std::optional<IndexedImage> ColorsInOrderOfFirstUse(const RgbImage& image) {
  std::unordered_map<std::uint32_t, std::int32_t> seen;  // only looked up, never walked
  std::vector<Rgb8> colors;
  const std::size_t pixels = std::size_t(image.width) * std::size_t(image.height);
  std::vector<std::int32_t> indices(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = image.rgb.data() + i * 3;
    const std::uint32_t key = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    auto [it, added] = seen.try_emplace(key, static_cast<std::int32_t>(colors.size()));
    if (added) {
      if (colors.size() == std::size_t{kMostColors}) return std::nullopt;
      colors.push_back({p[0], p[1], p[2]});
    }
    indices[i] = it->second;
  }
  return MakeIndexed(image.width, image.height, colors, std::move(indices));
}

// The converter's image with its unused entries dropped, as p2c, p2h and p2d write it; nullopt
// when it has more colours than IM0 holds or does not show exactly the pixels being fitted.
std::optional<IndexedImage> AsConverted(const IndexedImage& converted, const RgbImage& image) {
  if (converted.width != image.width || converted.height != image.height) return std::nullopt;
  std::int32_t used = 0;
  for (const std::int32_t flag : converted.used) used += flag == 1;
  if (used > kMostColors) return std::nullopt;  // ReducePalette would refuse it
  IndexedImage reduced = converted;
  ReducePalette(reduced);
  if (ExpandIndexed(reduced).rgb != image.rgb) return std::nullopt;
  return reduced;
}

// The image in colours of `palette` exactly, in the palette's order: the colours it uses, or
// all of them when the palette is kept whole; nullopt when some pixel's colour is not in it.
std::optional<IndexedImage> InPaletteColors(const RgbImage& image, const std::vector<Rgb8>& palette,
                                            bool keep_whole) {
  std::unordered_map<std::uint32_t, std::int32_t> position;  // only looked up, never walked
  for (std::size_t j = 0; j < palette.size(); ++j) {
    position.try_emplace(PackRgb(palette[j]), static_cast<std::int32_t>(j));
  }
  const std::size_t pixels = std::size_t(image.width) * std::size_t(image.height);
  std::vector<std::int32_t> indices(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = image.rgb.data() + i * 3;
    const auto it = position.find(PackRgb({p[0], p[1], p[2]}));
    if (it == position.end()) return std::nullopt;
    indices[i] = it->second;
  }
  // Every entry marked used, as MakeIndexed marks them, so that the encoders keep it whole.
  if (keep_whole) return MakeIndexed(image.width, image.height, palette, std::move(indices));
  return MakeIndexedOfUsed(image.width, image.height, palette, std::move(indices));
}

}  // namespace

std::optional<FitOutcome> FitAsItIs(const RgbImage& image, const IndexedImage* converted,
                                    const FitOptions& options) {
  const Extent own{image.width, image.height};
  if (options.size && (options.size->width != own.width || options.size->height != own.height)) {
    return std::nullopt;
  }
  if (own.width > im0::kMaxSide || own.height > im0::kMaxSide) return std::nullopt;
  // A palette decides the colours and their order, so the converter's image gives way.
  std::optional<IndexedImage> exact =
      options.palette ? InPaletteColors(image, *options.palette, options.keep_whole_palette)
      : converted     ? AsConverted(*converted, image)
                      : ColorsInOrderOfFirstUse(image);
  if (!exact) return std::nullopt;
  const std::int64_t bytes = im0::DataBytes(std::int64_t{own.width} * own.height, exact->color_num);
  if ((options.colors && *options.colors < exact->color_num) || bytes > options.budget) {
    return std::nullopt;
  }

  FitOutcome out;
  const RgbImage shown = ExpandIndexed(*exact);
  out.mean_oklab_error = MeanOklabError(image, shown);
  out.luma_ssim = LumaSsim(image, shown);
  out.choice = FormatLine("the image as it is: %s fits in %lld bytes%s",
                          Describe(own, exact->color_num).c_str(),
                          static_cast<long long>(options.budget),
                          options.palette ? ", in the palette's colors"
                          : converted     ? ", without loss, as p2c, p2h and p2d write it"
                                          : "");
  out.image = std::move(*exact);
  out.reference = image;
  return out;
}

}  // namespace palvex::fit
