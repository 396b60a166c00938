/*
 * Turns IM0 bytes into an IndexedImage, or into the first fault found and its offset. DecodeIm0
 * checks the signature, the header's length, each field alone, the fields against each other and
 * then the data's length, and builds the image last. The order matters: later steps index the data
 * and word their messages on the strength of earlier checks. Only an index outside the palette is
 * found while the pixels are being unpacked.
 */
#include "im0/decode_im0.h"

#include <cstdio>

#include "im0/layout.h"

namespace palvex {
namespace {

// Indexed by byte offset within the header, so the order must follow the layout.
constexpr const char* kHeaderFields[im0::kHeaderBytes] = {
    "signature", "signature", "signature", "total size", "image address",
    "width",     "height",    "bits per index", "color count"};

// "78 (0x4E)": as the decimal text and as the hexadecimal text write it.
std::string ByteValue(std::uint8_t value) {
  // The longest text, "255 (0xFF)", takes 11 bytes with its terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%u (0x%02X)", static_cast<unsigned>(value),
                static_cast<unsigned>(value));
  return text;
}

// Needs byte < kHeaderBytes, since it indexes kHeaderFields directly.
std::string Named(std::size_t byte) {
  return "byte " + std::to_string(byte) + " (" + kHeaderFields[byte] + ")";
}

// Where a byte that is missing would have been: in the header, the palette or the pixels.
std::string PartAt(std::size_t byte, std::int64_t colors) {
  if (byte < im0::kHeaderBytes) return "in the header, at " + Named(byte);
  const std::int64_t palette_end = im0::kHeaderBytes + im0::kBytesPerColor * colors;
  if (static_cast<std::int64_t>(byte) < palette_end) {
    static constexpr const char* kComponents[] = {"red", "green", "blue"};
    // Three bytes a colour: byte 13 is offset 4, so 4 % 3 = 1 gives green and 4 / 3 = 1 gives
    // color 1.
    const std::int64_t offset = static_cast<std::int64_t>(byte) - im0::kHeaderBytes;
    return "in the palette, at the " + std::string(kComponents[offset % 3]) + " of color " +
           std::to_string(offset / 3);
  }
  return "in the pixels";
}

// Returns nullopt so that a caller can record the fault and leave in one statement.
std::optional<IndexedImage> Fail(Im0Problem& problem, std::size_t byte, std::string message) {
  problem.byte = byte;
  problem.message = std::move(message);
  return std::nullopt;
}

}  // namespace

std::optional<IndexedImage> DecodeIm0(std::span<const std::uint8_t> data, Im0Problem& problem) {
  static constexpr char kSignature[] = "IM0";
  // Stops at the data's end, so "IM" alone passes here and is reported below as too short, while a
  // wrong byte is reported first even in short data.
  for (std::size_t i = 0; i < 3 && i < data.size(); ++i) {
    if (data[i] != kSignature[i]) {
      return Fail(problem, i,
                  Named(i) + " is " + ByteValue(data[i]) +
                      ", where IM0 data starts with 73 77 48 (\"IM0\")");
    }
  }
  if (data.size() < im0::kHeaderBytes) {
    // The colour count is not known yet; 0 will do, because PartAt answers from the header before
    // it uses the count.
    return Fail(problem, data.size(),
                "the data ends after " + std::to_string(data.size()) + " bytes, " +
                    PartAt(data.size(), 0));
  }

  const std::int32_t width = data[5];
  const std::int32_t height = data[6];
  const int bits = data[7];
  const std::int64_t colors = data[8];
  if (width == 0) return Fail(problem, 5, Named(5) + " is 0");
  if (height == 0) return Fail(problem, 6, Named(6) + " is 0");
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) {
    return Fail(problem, 7, Named(7) + " is " + std::to_string(bits) + ", not 1, 2, 4 or 8");
  }
  if (colors == 0) return Fail(problem, 8, Named(8) + " is 0");
  // At 2 bits, 4 colours pass and 5 are refused. At 8 bits the limit is 256, which a one-byte
  // count cannot exceed.
  if (colors > (std::int64_t{1} << bits)) {
    return Fail(problem, 8,
                Named(8) + " is " + std::to_string(colors) + ", more than " +
                    std::to_string(bits) + (bits == 1 ? " bit" : " bits") +
                    " per index can tell apart (" +
                    std::to_string(1 << bits) + ")");
  }

  const std::int64_t pixels_at = im0::kHeaderBytes + im0::kBytesPerColor * colors;
  // For 8x8 at 2 bits with 4 colours, pixels_at is 9 + 12 = 21 and total is 21 + 16 = 37.
  const std::int64_t total = im0::DataBytesAtDepth(std::int64_t{width} * height, bits, colors);
  const std::string shape = std::to_string(width) + "x" + std::to_string(height) + " pixels at " +
                            std::to_string(bits) + (bits == 1 ? " bit with " : " bits with ") +
                            std::to_string(colors) +
                            (colors == 1 ? " color" : " colors");
  if (data[4] != pixels_at) {
    return Fail(problem, 4,
                Named(4) + " is " + std::to_string(data[4]) + ", but the pixels start at byte " +
                    std::to_string(pixels_at) + ", after the palette of " +
                    std::to_string(colors) + (colors == 1 ? " color" : " colors"));
  }
  // Comes before the comparison with byte 3, which could never match such a total; 64x64 at 1 bit
  // with 2 colours would take 9 + 6 + 512 = 527 bytes.
  if (total > im0::kMaxDataBytes) {
    return Fail(problem, 3,
                shape + " take " + std::to_string(total) + " bytes, more than " + Named(3) +
                    " can state (" + std::to_string(im0::kMaxDataBytes) + ")");
  }
  if (data[3] != total) {
    return Fail(problem, 3,
                Named(3) + " is " + std::to_string(data[3]) + ", but " + shape + " take " +
                    std::to_string(total) + " bytes");
  }
  // From here on byte 3 agrees with the other fields, so total is the length the data must have. A
  // short input is at fault at its own end, a long one at the first byte left over.
  if (static_cast<std::int64_t>(data.size()) < total) {
    return Fail(problem, data.size(),
                "the data ends after " + std::to_string(data.size()) + " of its " +
                    std::to_string(total) + " bytes, " + PartAt(data.size(), colors));
  }
  if (static_cast<std::int64_t>(data.size()) > total) {
    return Fail(problem, static_cast<std::size_t>(total),
                "the data has " + std::to_string(data.size()) + " bytes, " +
                    std::to_string(data.size() - total) + " more than " + Named(3) +
                    " states: byte " + std::to_string(total) + " on is left over");
  }

  IndexedImage image;
  image.width = width;
  image.height = height;
  // Cannot overflow: each side came from one byte, so the product is at most 65025.
  image.pixel_num = width * height;
  image.bit_num = bits;
  image.color_num = static_cast<std::int32_t>(colors);
  image.palette.resize(colors);
  image.used.assign(colors, 0);
  for (std::int64_t i = 0; i < colors; ++i) {
    const std::uint8_t* rgb = data.data() + im0::kHeaderBytes + im0::kBytesPerColor * i;
    // Red goes in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: E0 20 20 becomes 0xE02020.
    image.palette[i] = (std::int32_t{rgb[0]} << 16) | (std::int32_t{rgb[1]} << 8) | rgb[2];
  }
  // The earliest pixel in the most significant bits; a new row does not start a new byte.
  image.pixels.resize(image.pixel_num);
  // Exact, because bits is 1, 2, 4 or 8 by now, so no index straddles two bytes.
  const int per_byte = 8 / bits;
  for (std::int32_t i = 0; i < image.pixel_num; ++i) {
    const std::size_t byte = static_cast<std::size_t>(pixels_at + i / per_byte);
    // At 2 bits, pixel 5 lies in byte pixels_at + 1 with shift 8 - 2 * (1 + 1) = 4. Spare low bits
    // of the last byte are not looked at.
    const int shift = 8 - bits * (i % per_byte + 1);
    const std::int32_t index = (data[byte] >> shift) & ((1 << bits) - 1);
    // A palette may be smaller than the depth allows: with 3 colours at 2 bits, index 3 fits the
    // field but names no entry. The check must precede the write to used, which has one element
    // per colour.
    if (index >= colors) {
      return Fail(problem, byte,
                  "byte " + std::to_string(byte) + " gives pixel " + std::to_string(i) +
                      " (row " + std::to_string(i / width) + ", column " +
                      std::to_string(i % width) + ") color " + std::to_string(index) +
                      ", but the palette has " + std::to_string(colors) +
                      (colors == 1 ? " color" : " colors"));
    }
    image.pixels[i] = index;
    image.used[index] = 1;
  }
  return image;
}

}  // namespace palvex
