#include "im0/im0_text_image.h"

#include <cstdio>
#include <utility>

#include "im0/decode_im0.h"
#include "im0/layout.h"
#include "im0/strict_text_reader.h"
#include "platform/console.h"
#include "platform/wide_text.h"

namespace palvex {
namespace {

void Error(const std::wstring& name, const std::string& what) {
  platform::Print(platform::Stream::kErr, L"Error... %ls: %ls\n", name.c_str(),
                  platform::DecodeBytes(what).c_str());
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

std::optional<Im0Image> ReadIm0TextImage(std::string_view text, const std::wstring& name,
                                         std::optional<TextFormat> forced) {
  if (text.size() > kLargestIm0Text) {
    Error(name, "larger than any IM0 text (over 1 MiB), and not a PNG");
    return std::nullopt;
  }
  // Nothing to read is "empty" in every form, rather than a form's complaint about a missing
  // first value.
  if (text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos) {
    Error(name, "empty");
    return std::nullopt;
  }
  const std::optional<TextFormat> format = forced ? forced : DetectIm0Text(text);
  if (!format) {
    Error(name, "neither IM0 text (decimal, hexadecimal or a command file) nor a PNG");
    return std::nullopt;
  }
  std::string problem;
  const std::optional<Im0TextBytes> read = ReadStrictIm0Text(text, *format, problem);
  if (!read) {
    Error(name, problem);
    return std::nullopt;
  }
  Im0Problem fault;
  std::optional<IndexedImage> image = DecodeIm0(read->bytes, fault);
  if (!image) {
    // The place of the byte at fault in the text; past its end when the data ends too early.
    const TextPlace place =
        fault.byte < read->places.size() ? read->places[fault.byte] : read->end;
    Error(name, DescribePlace(place) + ": " + fault.message);
    return std::nullopt;
  }
  return Im0Image{std::move(*image), static_cast<std::int64_t>(read->bytes.size()),
                  TextKind(*format)};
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
