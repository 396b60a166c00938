#pragma once

#include <optional>
#include <string>

#include "fit/fit_types.h"
#include "fit/transform.h"
#include "image/extent.h"
#include "image/indexed_image.h"
#include "image/rgb_image.h"
#include "image/rgba_image.h"

namespace palvex::fit {

// How a picture as read becomes the picture that is fitted.
struct PictureOptions {
  // What transparent pixels are flattened onto; absent: chosen for each picture (see
  // ChooseBackground).
  std::optional<Rgb8> background;
  // Applied to the flattened picture, so that the sizes chosen see the turned sides and a
  // given palette stays as given.
  Transform transform;
  // Cut the empty margin (see FindMarginCut), unless the whole picture fits as it is.
  bool trim = false;
};

// A picture as read.
struct SourcePicture {
  // At working size, never below LeastSourceSize (as ReadPngRgba reads it when given that).
  const RgbaImage& pixels;
  Extent own;               // the file's own sides, which `pixels` may be reduced from
  // The conversion commands' image of the file (p2c, p2h, p2d), when they read it and it is
  // opaque: a picture that fits as it is and is neither transformed nor cut is written exactly
  // so. Null otherwise.
  const IndexedImage* converted = nullptr;
};

struct PreparedPicture {
  RgbImage image;  // flattened, transformed, its margin cut
  Rgb8 background{255, 255, 255};  // what it was flattened onto
  std::optional<std::string> background_reason;  // why, when it was chosen
  // The size of the picture before its margin was cut, when it was: the sizes the fit
  // chooses among are those of this uncut picture, so that a cut never makes a smaller result.
  std::optional<Extent> uncut;
  const IndexedImage* converted = nullptr;  // the source's, while the picture is still its
  // The whole picture written as it is, the options' palette aside, when the cut was weighed
  // and did not happen for it.
  std::optional<FitOutcome> whole_as_it_is;
};

// The least size a source may be read at for these options: the size asked for, in the
// file's own orientation, so that the fit never needs enlarging.
Extent LeastSourceSize(const FitOptions& options, const Transform& transform);

// The picture that is fitted, in this order: the source flattened onto its background,
// transformed, and its margin cut when trimming asks and the whole does not fit as it is
// (trimming is for a picture that has to be shrunk). That test leaves any palette aside, so
// that the pictures a set's shared palette is chosen from are the ones then fitted with it.
// The cut box is never smaller than the largest size the fit may choose for the whole picture.
PreparedPicture PreparePicture(const SourcePicture& source, const PictureOptions& picture,
                               const FitOptions& options);

}  // namespace palvex::fit
