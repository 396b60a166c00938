/*
 * Makes one fitted version of the input and scores it. The input is shrunk, the shrunk copy
 * quantized, and the indices expanded to RGB again; the scores then compare that RGB with the
 * shrunk copy, not with the input, so they measure the loss of colours and not that of size.
 */
#include "fit/candidate.h"

#include "fit/fixed_palette.h"
#include "image/expand_indexed.h"
#include "fit/quality.h"
#include "fit/quantize.h"

namespace palvex::fit {

Candidate MakeCandidate(const RgbImage& input, Extent size, int colors, const FitOptions& options) {
  Candidate c{size, colors, {}, {}, {}, {}};
  c.reference = Shrink(input, size, &c.placement, options.downscale);
  c.image = options.palette ? QuantizeToPalette(c.reference, *options.palette, colors,
                                                options.dither, options.keep_whole_palette)
                            : Quantize(c.reference, colors, options.dither);
  c.result = ExpandIndexed(c.image);
  return c;
}

FitOutcome ToOutcome(Candidate candidate, std::string choice) {
  FitOutcome out;
  // Both measures have to come before the moves below, which take the reference away.
  out.mean_oklab_error = MeanOklabError(candidate.reference, candidate.result);
  out.luma_ssim = LumaSsim(candidate.reference, candidate.result);
  out.image = std::move(candidate.image);
  out.reference = std::move(candidate.reference);
  out.choice = std::move(choice);
  return out;
}

std::string Describe(Extent size, std::int64_t colors, bool unscaled) {
  return FormatLine("%dx%d with %lld color%s%s", size.width, size.height,
                    static_cast<long long>(colors), colors == 1 ? "" : "s",
                    unscaled ? " (lines cut, not scaled)" : "");
}

// Names the colours the image ended up with, not the number it was allowed.
std::string Describe(const Candidate& candidate) {
  return Describe(candidate.size, candidate.image.color_num, !candidate.placement.resampled);
}

}  // namespace palvex::fit
