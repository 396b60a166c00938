/*
 * Runs a fit from checked options to a finished outcome. Both entry points first refuse impossible
 * input, then try to keep the image without loss, and only when that gives nothing shrink and
 * quantize it. Which of size and colours the options fix decides how the rest is chosen: neither
 * is left open, one is derived from the budget, or a search weighs both. Failures come back as
 * nullopt with the reason in `error`.
 */
#include "fit/fit_image.h"

#include <algorithm>
#include <string>
#include <vector>

#include "fit/as_it_is.h"
#include "fit/budget.h"
#include "fit/candidate.h"
#include "fit/fixed_palette.h"
#include "fit/search.h"

namespace palvex::fit {
namespace {

// The %lld in the messages needs exactly long long, while std::int64_t is plain long on some
// platforms.
long long AsLong(std::int64_t value) { return static_cast<long long>(value); }

// What makes a given palette impossible to use, or "" when nothing does.
std::string CheckPalette(const FitOptions& options) {
  // Without a palette the only possible mistake is asking to keep one whole.
  if (!options.palette) {
    return options.keep_whole_palette ? "a whole palette to keep, but no palette" : "";
  }
  const std::vector<Rgb8>& palette = *options.palette;
  if (palette.empty()) return "the palette has no colors";
  if (palette.size() > 256) {
    return FormatLine("the palette has %lld colors, more than IM0 holds (256)",
                      static_cast<long long>(palette.size()));
  }
  // Compares every pair; the limit of 256 checked above keeps that to 32,640 comparisons at most.
  for (std::size_t i = 0; i < palette.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (palette[i] == palette[j]) {
        return FormatLine("the palette has #%02x%02x%02x twice", palette[i].r, palette[i].g,
                          palette[i].b);
      }
    }
  }
  // What follows matters only for a palette kept whole: otherwise a smaller colour count or budget
  // can be met by using fewer of its entries.
  if (!options.keep_whole_palette) return "";
  const int whole = static_cast<int>(palette.size());
  if (options.colors && *options.colors < whole) {
    return FormatLine("%d colors cannot carry the whole palette of %d", *options.colors, whole);
  }
  // One pixel is the cheapest case, so a palette that does not fit here fits at no size. Passing
  // this does not mean that it fits at the size asked, which is checked when fitting.
  if (DataBytes(1, whole) > options.budget) {
    return FormatLine("the whole palette of %d colors takes %lld bytes even at 1x1, more than "
                      "the budget of %lld",
                      whole, AsLong(DataBytes(1, whole)), AsLong(options.budget));
  }
  return "";
}

// The colours a result is made with when `asked` are allowed: never more than the palette
// has, and all of it when it is kept whole.
int ColorsUnder(const FitOptions& options, int asked) {
  // A whole palette overrides `asked`, so the result can be above it; callers have to hold this
  // number, not the one they passed, against the budget.
  if (options.keep_whole_palette) return ColorLimit(options);
  return std::min(asked, ColorLimit(options));
}

// The first thing that makes the input or the options impossible, or "" when there is none.
// `size_checked`: the size asked was held to the source already (see FitPicture).
std::string CheckOptions(const RgbImage& image, const FitOptions& options, bool size_checked) {
  const std::int64_t budget = options.budget;
  if (image.width < 1 || image.height < 1) return "the image has no pixels";
  // Past this check an image of one pixel and one colour fits, so the budget can only fail a size,
  // a colour count or a whole palette that was asked for.
  if (budget < im0::kSmallestDataBytes) {
    return FormatLine("a budget of %lld bytes holds no image: the smallest (1x1, 1 color) takes %lld",
                      AsLong(budget), AsLong(im0::kSmallestDataBytes));
  }
  if (budget > im0::kMaxDataBytes) {
    return FormatLine("a budget of %lld bytes is more than IM0 data can hold (%lld)",
                      AsLong(budget), AsLong(im0::kMaxDataBytes));
  }
  if (options.size) {
    const Extent s = *options.size;
    if (s.width < 1 || s.height < 1) {
      return FormatLine("the size %dx%d has no pixels", s.width, s.height);
    }
    if (s.width > im0::kMaxSide || s.height > im0::kMaxSide) {
      return FormatLine("the size %dx%d is larger than IM0 allows (%dx%d)", s.width, s.height,
                        im0::kMaxSide, im0::kMaxSide);
    }
    // Either side being too large is enough. FitPicture skips this because it compared the size
    // with the picture before its margins were cut, and the cut image may be smaller than that.
    if (!size_checked && (s.width > image.width || s.height > image.height)) {
      return FormatLine("the size %dx%d is larger than the image (%dx%d): fit never enlarges",
                        s.width, s.height, image.width, image.height);
    }
  }
  if (options.colors && (*options.colors < 1 || *options.colors > 256)) {
    return FormatLine("%d colors: the count must be 1 to 256", *options.colors);
  }
  return CheckPalette(options);
}

// Needs both options set, as FitShrunk sees to. The cost follows from size and colour count alone,
// so it is checked before any pixel is touched.
std::optional<FitOutcome> FitFixedSizeAndColors(const RgbImage& image, const FitOptions& options,
                                                std::string& error) {
  const Extent size = *options.size;
  const int colors = ColorsUnder(options, *options.colors);
  const std::int64_t bytes = DataBytes(std::int64_t{size.width} * size.height, colors);
  if (bytes > options.budget) {
    error = FormatLine("%s takes %lld bytes, more than the budget of %lld",
                       Describe(size, colors).c_str(), AsLong(bytes), AsLong(options.budget));
    return std::nullopt;
  }
  Candidate c = MakeCandidate(image, size, colors, options);
  std::string choice = Describe(c) + ", as asked";
  return ToOutcome(std::move(c), std::move(choice));
}

std::optional<FitOutcome> FitFixedSize(const RgbImage& image, const FitOptions& options,
                                       std::string& error) {
  const Extent size = *options.size;
  // MostColors gives 0 when not even one colour fits, which is below `fewest` in either case and
  // so ends in the error.
  const int fitting = MostColors(size, options.budget);
  const int fewest = options.keep_whole_palette ? ColorLimit(options) : 1;
  if (fitting < fewest) {
    error = FormatLine("%dx%d takes %lld bytes even in %d color%s, more than the budget of %lld",
                       size.width, size.height,
                       AsLong(DataBytes(std::int64_t{size.width} * size.height, fewest)), fewest,
                       fewest == 1 ? "" : "s", AsLong(options.budget));
    return std::nullopt;
  }
  const int colors = ColorsUnder(options, fitting);
  Candidate c = MakeCandidate(image, size, colors, options);
  // Tells what limited the colours, the image first: if 40 fit the budget and the palette limits
  // them to 16, an image using 9 has "every color it has", and one using all 16 has "the palette's
  // colors". With no such limit, the budget decided.
  std::string choice = Describe(c) + (c.image.color_num < colors
                                          ? ": the size asked, with every color it has"
                                      : colors < fitting
                                          ? ": the size asked, with the palette's colors"
                                          : ": the most colors that fit the size asked");
  return ToOutcome(std::move(c), std::move(choice));
}

std::optional<FitOutcome> FitFixedColors(const RgbImage& image, Extent sizes_within,
                                         const FitOptions& options, std::string& error) {
  const int colors = ColorsUnder(options, *options.colors);
  // No size is found only when a single pixel in this many colours is over the budget, hence the
  // 1x1 in the message.
  const auto size = LargestSize(sizes_within, colors, options.budget);
  if (!size) {
    error = FormatLine("%d colors take %lld bytes even at 1x1, more than the budget of %lld",
                       colors, AsLong(DataBytes(1, colors)), AsLong(options.budget));
    return std::nullopt;
  }
  Candidate c = MakeCandidate(image, *size, colors, options);
  std::string choice = Describe(c) + ": the largest size that fits the colors asked";
  return ToOutcome(std::move(c), std::move(choice));
}

// The image shrunk and quantized as the options say, its sizes chosen within `sizes_within`.
std::optional<FitOutcome> FitShrunk(const RgbImage& image, Extent sizes_within,
                                    const FitOptions& options, std::string& error) {
  // The case with both options has to be tested first, since the two tests after it look at one
  // option each and would ignore the other.
  if (options.size && options.colors) return FitFixedSizeAndColors(image, options, error);
  if (options.size) return FitFixedSize(image, options, error);
  if (options.colors) return FitFixedColors(image, sizes_within, options, error);
  return SearchCandidates(image, sizes_within, options);
}

}  // namespace

std::string CheckSizeAgainstSource(Extent source, const Transform& transform,
                                   const std::optional<Extent>& size) {
  const Extent input = TransformedExtent(source, transform);
  if (!size || (size->width <= input.width && size->height <= input.height)) return "";
  // Tells a turn by the changed width: a 40x30 source turned to 30x40 gets the word, so that the
  // swapped numbers are no surprise, while a square one does not.
  const bool turned = input.width != source.width;
  return FormatLine("--size %dx%d is larger than the input%s (%dx%d)", size->width,
                    size->height, turned ? " rotated" : "", input.width, input.height);
}

std::optional<FitOutcome> FitImage(const RgbImage& image, const FitOptions& options,
                                   std::string& error, const IndexedImage* converted) {
  // This also clears whatever `error` held before, since the check gives "" when it finds nothing.
  error = CheckOptions(image, options, false);
  if (!error.empty()) return std::nullopt;
  // Comes after the checks and before any shrinking, so an image that already meets the options is
  // never resampled or quantized.
  if (auto as_it_is = FitAsItIs(image, converted, options)) return as_it_is;
  return FitShrunk(image, {image.width, image.height}, options, error);
}

std::optional<PictureFit> FitPicture(const SourcePicture& source, const PictureOptions& picture,
                                     const FitOptions& options, std::string& error) {
  // Has to come before the picture is prepared: the size is held against the whole source after
  // its transform, not against what is left once margins are cut.
  error = CheckSizeAgainstSource(source.own, picture.transform, options.size);
  if (!error.empty()) return std::nullopt;
  PreparedPicture prepared = PreparePicture(source, picture, options);
  error = CheckOptions(prepared.image, options, true);
  if (!error.empty()) return std::nullopt;
  const Extent fitted{prepared.image.width, prepared.image.height};
  // Weighed once: on the whole picture while the cut was weighed (no palette can change that
  // answer when there is none), else here on the picture fitted.
  std::optional<FitOutcome> outcome =
      prepared.whole_as_it_is && !options.palette
          ? std::move(prepared.whole_as_it_is)
          : FitAsItIs(prepared.image, prepared.converted, options);
  // After a cut the sizes are still chosen within the extent before it, while the pixels come from
  // the cut image; without a cut both are the same extent.
  if (!outcome) outcome = FitShrunk(prepared.image, prepared.uncut.value_or(fitted), options, error);
  if (!outcome) return std::nullopt;
  // Put in front of the reason whichever way the outcome was made, as in "margins cut: 32x32 to
  // 20x20; " followed by the choice.
  if (prepared.uncut) {
    outcome->choice = FormatLine("margins cut: %dx%d to %dx%d; ", prepared.uncut->width,
                                 prepared.uncut->height, fitted.width, fitted.height) +
                      outcome->choice;
  }
  // The prepared picture is given up only here, as the fit and the message above still read its
  // image and its uncut extent.
  return PictureFit{std::move(prepared), std::move(*outcome)};
}

}  // namespace palvex::fit
