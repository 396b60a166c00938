#pragma once

#include "image/extent.h"
#include "image/rgb_image.h"

namespace palvex::fit {

// Clockwise quarter turns.
enum class Rotation { k0, k90, k180, k270 };
enum class Flip { kNone, kHorizontal, kVertical };

// How the picture is changed before it is fitted, for a panel that shows light on dark or is
// mounted turned. In this order, on the picture as the user sees it (flattened on its
// background): invert each channel (c -> 255 - c, so that an exact colour stays exact), rotate
// clockwise, then flip (horizontal: left and right change places; vertical: top and bottom).
struct Transform {
  bool invert = false;
  Rotation rotation = Rotation::k0;
  Flip flip = Flip::kNone;

  bool IsIdentity() const {
    return !invert && rotation == Rotation::k0 && flip == Flip::kNone;
  }
  friend bool operator==(const Transform&, const Transform&) = default;
};

// The sides of a `source`-sized picture after `transform`: swapped by a quarter turn.
Extent TransformedExtent(Extent source, const Transform& transform);

// The picture after `transform`; the same picture, not copied, when it changes nothing.
RgbImage Transformed(RgbImage image, const Transform& transform);

// The degrees of a rotation (0, 90, 180, 270) and the word of a flip ("none", "horizontal",
// "vertical"), as the options name them.
int Degrees(Rotation rotation);
const char* FlipName(Flip flip);

}  // namespace palvex::fit
