#pragma once

#include <cstdint>

// The layout of IM0 data, in one place: every size check and size computation in palvex
// (the converter's report and refusal, the encoder, colour reduction, fit's budget and its
// option checks) takes its numbers from here.
//
//   offset 0  "IM0"
//          3  total size in bytes          (one byte)
//          4  image address: first pixel byte (one byte)
//          5  width, 6 height              (one byte each)
//          7  bits per index: 1, 2, 4 or 8
//          8  colour count
//          9  the palette, R G B a colour, then the indices packed most significant bits
//             first, running on across rows.
namespace palvex::im0 {

inline constexpr std::int64_t kHeaderBytes = 9;
inline constexpr std::int64_t kBytesPerColor = 3;

// Width and height are one byte each.
inline constexpr std::int32_t kMaxSide = 255;

// The total size is one byte: no IM0 data states more.
inline constexpr std::int64_t kMaxDataBytes = 255;

// The most IM0 data one device command carries: the converter refuses more, and fit aims
// for it unless told otherwise.
inline constexpr std::int64_t kCommandBudget = 85;

// The fewest bits an index takes for `colors` palette entries: 1, 2, 4 or 8; 0 beyond 256.
constexpr int BitsPerIndex(std::int64_t colors) {
  if (colors <= 2) return 1;
  if (colors <= 4) return 2;
  if (colors <= 16) return 4;
  if (colors <= 256) return 8;
  return 0;
}

// Bytes of IM0 data for `pixels` indices of `bits` bits and `colors` palette entries. In 64
// bits, so that it holds for every image palvex reads (a negative product rounds toward 0,
// as the stored size fields of a damaged text may make it).
constexpr std::int64_t DataBytesAtDepth(std::int64_t pixels, std::int64_t bits,
                                        std::int64_t colors) {
  const std::int64_t pixel_bits = bits * pixels;
  const std::int64_t pixel_bytes = pixel_bits >= 0 ? (pixel_bits + 7) / 8 : pixel_bits / 8;
  return kHeaderBytes + kBytesPerColor * colors + pixel_bytes;
}

// Bytes of IM0 data for `pixels` pixels in `colors` colours at the fewest bits that index them.
constexpr std::int64_t DataBytes(std::int64_t pixels, std::int64_t colors) {
  return DataBytesAtDepth(pixels, BitsPerIndex(colors), colors);
}

// The smallest IM0 data: one pixel of one colour.
inline constexpr std::int64_t kSmallestDataBytes = DataBytes(1, 1);
static_assert(kSmallestDataBytes == 13);

}  // namespace palvex::im0
