#pragma once

// The engine's entry points. Its records are in fit_types.h; the steps a front end may call
// alone (preparing the picture, flattening, the automatic background, resizing) come with it.

#include <optional>
#include <string>

#include "fit/background.h"
#include "fit/fit_types.h"
#include "fit/flatten.h"
#include "fit/prepare.h"
#include "fit/resample.h"
#include "image/indexed_image.h"
#include "image/rgb_image.h"

namespace palvex::fit {

// Fits an opaque image into the budget, as it is given (see FitPicture for a picture as read).
// Deterministic.
// `converted`, when the caller has it, is the same picture as the conversion commands (p2c,
// p2h, p2d) build it from an RGB or palette PNG without transparency: when the image fits as
// it is, those are the bytes written (see FitAsItIs). Otherwise the image is shrunk and
// quantized, at the size and colours given or the search's choice, never beyond IM0's 255
// pixels a side. Returns nullopt with `error` set (one line, no "Error... " prefix) when the
// options cannot be met: a size larger than the input, a colour count or size that cannot
// fit the budget, and the like.
std::optional<FitOutcome> FitImage(const RgbImage& image, const FitOptions& options,
                                   std::string& error, const IndexedImage* converted = nullptr);

// Fit never enlarges: the one check of the size asked against a source of `source` sides
// turned by `transform`, before anything is done with it, in the words of the command line:
// "" when the size fits (or none is asked).
std::string CheckSizeAgainstSource(Extent source, const Transform& transform,
                                   const std::optional<Extent>& size);

struct PictureFit {
  PreparedPicture picture;  // what was fitted
  // Its choice line begins with the margin cut, when there was one.
  FitOutcome outcome;
};

// Fits a picture as read: the way of every front end. Checks that the size asked is no larger
// than the source (transformed), prepares the picture (see PreparePicture), and fits it as
// FitImage does, choosing among the sizes of the picture before its margin was cut. nullopt
// with `error` set as FitImage sets it.
std::optional<PictureFit> FitPicture(const SourcePicture& source, const PictureOptions& picture,
                                     const FitOptions& options, std::string& error);

}  // namespace palvex::fit
