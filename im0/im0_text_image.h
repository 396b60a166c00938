#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "im0/text_format.h"
#include "image/expected.h"
#include "image/indexed_image.h"

namespace palvex {

// More than any IM0 text: 255 bytes as a command file take under 3 KiB, and white space
// between the values is generous at this bound.
inline constexpr std::size_t kLargestIm0Text = 1 << 20;

// An image read from IM0 data, and what the data came as.
struct Im0Image {
  IndexedImage image;       // the palette as stored, `used` marking the colours pixels use
  std::int64_t bytes = 0;   // of IM0 data
  std::string kind;         // "decimal IM0 text", "hexadecimal IM0 text", ..., UTF-8
};

// Tells from its content which IM0 text `text` is (decimal, hexadecimal or a command file)
// and reads it and its data strictly, as `palvex view` and the page show IM0 text. The problem
// is one line, "NAME: ...", saying where and what, `name` naming the text.
// `forced` reads the text as that form whatever it looks like (the page's "Read as" choice):
// a text in another form is refused where the strict reader finds it breaks that form.
// `palvex view` always tells the form from the text.
Expected<Im0Image> ReadIm0TextImage(std::string_view text, const std::wstring& name,
                                    std::optional<TextFormat> forced = std::nullopt);

// What `palvex view` and the page print about an image, as UTF-8 lines:
//   Input: heart.dec, decimal IM0 text
//   Image: 8x8, 4 colors, 2 bits per pixel, 37 bytes (a command carries 85)
//   Palette: 0 #ffffff, 1 #e02020, 2 #ff9090, 3 #801010
// eight colours a line, a colour that no pixel uses marked "(unused)".
std::string DescribeIm0Image(const std::wstring& name, const Im0Image& read);

}  // namespace palvex
