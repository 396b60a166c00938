#include "fit/prepare.h"

#include <algorithm>
#include <utility>

#include "fit/as_it_is.h"
#include "fit/background.h"
#include "fit/budget.h"
#include "fit/fixed_palette.h"
#include "fit/flatten.h"
#include "fit/trim.h"

namespace palvex::fit {
namespace {

// The largest size, side by side, that the fit may choose for a picture of `frame` when the
// options leave the size to it: that of the fewest colours it may use.
Extent LargestChoice(Extent frame, const FitOptions& options) {
  const int limit = ColorLimit(options);
  int fewest = options.keep_whole_palette ? limit : 1;
  int most = limit;
  if (options.colors && !options.keep_whole_palette) fewest = most = std::min(*options.colors, limit);
  Extent largest{};
  for (int colors = fewest; colors <= most; ++colors) {
    if (const std::optional<Extent> size = LargestSize(frame, colors, options.budget)) {
      largest.width = std::max(largest.width, size->width);
      largest.height = std::max(largest.height, size->height);
    }
  }
  return largest;
}

// The picture written as it is (see FitAsItIs), whatever the palette.
std::optional<FitOutcome> AsItIsPaletteAside(const RgbImage& picture,
                                             const IndexedImage* converted, FitOptions options) {
  options.palette.reset();
  options.keep_whole_palette = false;
  return FitAsItIs(picture, converted, options);
}

}  // namespace

Extent LeastSourceSize(const FitOptions& options, const Transform& transform) {
  return options.size ? TransformedExtent(*options.size, transform) : Extent{};
}

PreparedPicture PreparePicture(const SourcePicture& source, const PictureOptions& picture,
                               const FitOptions& options) {
  PreparedPicture prepared;
  if (picture.background) {
    prepared.background = *picture.background;
  } else {
    BackgroundChoice chosen = ChooseBackground(source.pixels);
    prepared.background = chosen.color;
    prepared.background_reason = std::move(chosen.reason);
  }
  prepared.image = Transformed(Flatten(source.pixels, prepared.background), picture.transform);
  prepared.converted = picture.transform.IsIdentity() ? source.converted : nullptr;
  if (!picture.trim) return prepared;

  const Extent whole{prepared.image.width, prepared.image.height};
  const Extent least = options.size ? *options.size : LargestChoice(whole, options);
  // Found where transparency still shows what is empty: on the source, before it is turned.
  const std::optional<MarginCut> cut =
      FindMarginCut(source.pixels, TransformedExtent(least, picture.transform));
  if (!cut) return prepared;
  prepared.whole_as_it_is = AsItIsPaletteAside(prepared.image, prepared.converted, options);
  if (prepared.whole_as_it_is) return prepared;
  prepared.image = CutOut(prepared.image,
                          TransformedCut(*cut, {source.pixels.width, source.pixels.height},
                                         picture.transform));
  prepared.uncut = whole;
  prepared.converted = nullptr;
  return prepared;
}

}  // namespace palvex::fit
