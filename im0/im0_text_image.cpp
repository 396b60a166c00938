#include "im0/im0_text_image.h"

#include <cstdio>
#include <utility>

#include "im0/decode_im0.h"
#include "im0/layout.h"
#include "im0/strict_text_reader.h"
#include "platform/wide_text.h"

namespace palvex {
namespace {

// What is wrong with the text, after its name.
Problem Refusal(const std::wstring& name, const std::string& what) {
  return Problem(platform::EncodeBytes(name) + ": " + what);
}

std::string TextKind(TextFormat format) {
  switch (format) {
    case TextFormat::kDecimal: return "decimal IM0 text";
    case TextFormat::kHexadecimal: return "hexadecimal IM0 text";
    case TextFormat::kCommandFile: return "command file";
  }
  return {};
}

}  // namespace

Expected<Im0Image> ReadIm0TextImage(std::string_view text, const std::wstring& name,
                                    std::optional<TextFormat> forced) {
  if (text.size() > kLargestIm0Text) {
    return Refusal(name, "larger than any IM0 text (over 1 MiB), and not a PNG");
  }
  // Nothing to read is "empty" in every form, rather than a form's complaint about a missing
  // first value.
  if (text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos) {
    return Refusal(name, "empty");
  }
  // C source is told from the text alone; a chosen form reads the text as that form.
  const bool c_array = !forced && LooksLikeCArray(text);
  const std::optional<TextFormat> format = forced ? forced : DetectIm0Text(text);
  if (!format && !c_array) {
    return Refusal(name, "neither IM0 text (decimal, hexadecimal or a command file) nor a PNG");
  }
  // The IM0 readers' own forms (a value and a message, a value and a fault) become the front
  // end's one.
  std::string problem;
  const std::optional<Im0TextBytes> read = c_array ? ReadStrictIm0CArray(text, problem)
                                                   : ReadStrictIm0Text(text, *format, problem);
  if (!read) return Refusal(name, problem);
  Im0Problem fault;
  std::optional<IndexedImage> image = DecodeIm0(read->bytes, fault);
  if (!image) {
    // The place of the byte at fault in the text; past its end when the data ends too early.
    const TextPlace place =
        fault.byte < read->places.size() ? read->places[fault.byte] : read->end;
    return Refusal(name, DescribePlace(place) + ": " + fault.message);
  }
  return Im0Image{std::move(*image), static_cast<std::int64_t>(read->bytes.size()),
                  c_array ? "C array of IM0 data" : TextKind(*format)};
}

std::string DescribeIm0Image(const std::wstring& name, const Im0Image& read) {
  const IndexedImage& image = read.image;
  std::string text = "Input: " + platform::EncodeBytes(name) + ", " + read.kind + "\n";
  text += "Image: " + std::to_string(image.width) + "x" + std::to_string(image.height) + ", " +
          std::to_string(image.color_num) + (image.color_num == 1 ? " color, " : " colors, ") +
          std::to_string(image.bit_num) + (image.bit_num == 1 ? " bit" : " bits") +
          " per pixel, " + std::to_string(read.bytes) + " bytes";
  const std::string budget = std::to_string(im0::kCommandBudget);
  text += read.bytes > im0::kCommandBudget ? ", more than the " + budget + " a command carries\n"
                                           : " (a command carries " + budget + ")\n";

  constexpr int kColorsPerLine = 8;
  constexpr char kIndent[] = "         ";  // as wide as "Palette: "
  text += "Palette: ";
  for (std::int32_t i = 0; i < image.color_num; ++i) {
    if (i > 0) text += i % kColorsPerLine == 0 ? ",\n" + std::string(kIndent) : ", ";
    char color[32];
    const std::int32_t rgb = image.palette[i];
    std::snprintf(color, sizeof color, "%d #%02x%02x%02x", static_cast<int>(i), (rgb >> 16) & 255,
                  (rgb >> 8) & 255, rgb & 255);
    text += color;
    if (image.used[i] == 0) text += " (unused)";
  }
  return text + "\n";
}

}  // namespace palvex
