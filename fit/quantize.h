#pragma once

#include "fit/fit_types.h"
#include "image/indexed_image.h"

namespace palvex::fit {

// Chooses at most `colors` colours (at least 1) for the image and maps every pixel to one: an
// indexed image of the same size, its palette in the order the pixels first use it (rows top
// to bottom, left to right; every entry used), bit_num set.
// Palettes are chosen for the mean OKLab distance from each pixel to its nearest entry, for
// its square (more contrast) and for the mean with the worst pixels weighed more (a small
// feature in a colour of its own keeps it); each by weighted k-means from several
// deterministic seedings, then a search that moves one entry at a time to any colour of the
// image or the centre of its pixels, and last, entries snapped to an exact colour of the image
// where that costs almost nothing. The one taken is the one closest to the image on mean
// error, luma structure and its worst 2% of pixels together, or, where that one shifted the
// background the picture stands on (the colour of at least half its border), a palette built
// around the exact background that is nearly as close. At 3 colours and more, a small feature
// of a strong colour of its own that the chosen palette still lost (far from every entry, or
// merged into a dull one) keeps an entry, beside the exact background, while the picture looks
// at most somewhat worse. An image with no more colours than `colors` keeps them all, exactly.
IndexedImage Quantize(const RgbImage& image, int colors, Dither dither);

}  // namespace palvex::fit
