#pragma once

#include <cstdio>
#include <string>

#include "fit/fit_types.h"
#include "fit/shrink.h"
#include "image/indexed_image.h"

namespace palvex::fit {

// One way to fit the input: shrunk to a size, then quantized to at most some colours.
struct Candidate {
  Extent size;
  int colors = 0;       // the colours it was allowed; image.color_num may be fewer
  RgbImage reference;   // the input shrunk to `size`, with all its colours
  IndexedImage image;   // the reference quantized: what would be written
  RgbImage result;      // the colours `image` shows
  Placement placement;  // how the reference stands for the input
};

// The input shrunk to `size` and quantized to at most `colors` colours, dithered as the
// options say, and in colours of their palette alone when they give one.
Candidate MakeCandidate(const RgbImage& input, Extent size, int colors, const FitOptions& options);

// The candidate as the fit's outcome, its quality measured against its reference.
FitOutcome ToOutcome(Candidate candidate, std::string choice);

// "WxH with N colors", and " (lines cut, not scaled)" for a candidate whose lines were cut.
std::string Describe(Extent size, std::int64_t colors, bool unscaled = false);
std::string Describe(const Candidate& candidate);

// printf into a std::string: the explanation lines of the fit are short.
std::string FormatLine(const char* format, auto... args) {
  char line[512];
  std::snprintf(line, sizeof line, format, args...);
  return line;
}

}  // namespace palvex::fit
