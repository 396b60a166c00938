#pragma once

// The records the engine's parts share: its options and what a fit answers. At the bottom of
// the engine, so that every part can use them without the engine's entry point.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/extent.h"
#include "image/indexed_image.h"
#include "image/rgb_image.h"
#include "im0/layout.h"

namespace palvex::fit {

enum class Dither { kNone, kDiffusion };

// How a picture is shrunk to the result's size. kArea is the plain area average (Catmull-Rom at
// ratios that do not divide); kDetail, the default, keeps thin dark outlines and lines dark, as
// small icons are drawn by hand (closer to them in bench/fit's hand-drawn judge, and as close
// to the picture as kArea in its main benchmark).
enum class Downscale { kDetail, kArea };

struct FitOptions {
  std::int64_t budget = im0::kCommandBudget;  // bytes of IM0 data allowed
  std::optional<Extent> size;        // fixed output size; chosen by the search when absent
  std::optional<int> colors;       // fixed colour count; chosen by the search when absent
  Dither dither = Dither::kNone;
  Downscale downscale = Downscale::kDetail;
  // The only colours the result may use (1 to 256, none twice), for a display that shows a
  // fixed set: at most `colors` of them, fewer where no pixel needs one, in this order.
  // Absent: the colours are chosen freely.
  std::optional<std::vector<Rgb8>> palette;
  // With `palette`: the result carries the whole palette in its order, used or not, so that
  // several results share the same palette bytes; its size is then the colour count
  // (`colors`, when given, must be at least that).
  bool keep_whole_palette = false;
};

// One size and colour count the automatic choice tried, as the search made it.
struct FitCandidate {
  Extent size;
  // The colours it was allowed: fitting with this size and this colour count gives exactly
  // `image`. image.color_num, the colours it uses, may be fewer.
  int colors = 0;
  // Palette compacted, bit_num set: ready for EncodeIm0 and WritePng, within the budget.
  IndexedImage image;
  // Its lines were cut or dropped rather than the picture scaled (see Shrink).
  bool lines_cut = false;
  // How the search judged it: the mean over the two frames it compares in (see
  // SearchCandidates), not the outcome's own figures against its reference.
  double mean_oklab_error = 0;
  double luma_ssim = 1;
  double loss = 0;  // lower is better
  bool chosen = false;  // the outcome's image
};

struct FitOutcome {
  // Palette compacted, bit_num set, every index in the palette: ready for EncodeIm0 and
  // WritePng, and its IM0 data is at most the budget.
  IndexedImage image;
  // The flattened input resized to the chosen size, with all its colours: what the quality
  // figures compare the result with.
  RgbImage reference;
  double mean_oklab_error = 0;  // MeanOklabError(reference, result)
  double luma_ssim = 1;         // LumaSsim(reference, result)
  // One line, without a line break, saying why this size and colour count were chosen
  // (or that they were given).
  std::string choice;
  // What the automatic choice considered, in the order it made them (largest first), the
  // chosen one among them: the runner-up and the other sizes, for a front end to offer.
  // Empty when the size and colours were not chosen by the search (given, or the image as
  // it is).
  std::vector<FitCandidate> candidates;
};

}  // namespace palvex::fit
