/*
 * Builds the text in one string: the input's name and kind, then size and bytes set against what a
 * command carries, then the palette, wrapped after eight colours.
 */
#include "view_cli/view_description.h"

#include <cstdio>

#include "im0/layout.h"
#include "platform/wide_text.h"

namespace palvex {

std::string ViewDescription(const std::wstring& name, const ViewedImage& viewed) {
  const IndexedImage& image = viewed.image;
  std::string text = "Input: " + platform::EncodeBytes(name) + ", " + viewed.kind + "\n";
  text += "Image: " + std::to_string(image.width) + "x" + std::to_string(image.height) + ", " +
          std::to_string(image.color_num) + (image.color_num == 1 ? " color, " : " colors, ") +
          std::to_string(image.bit_num) + (image.bit_num == 1 ? " bit" : " bits") +
          " per pixel, " + std::to_string(viewed.bytes) + " bytes";
  const std::string budget = std::to_string(im0::kCommandBudget);
  // Data of exactly the budget still fits; only more than that gets the warning.
  text += viewed.bytes > im0::kCommandBudget ? ", more than the " + budget + " a command carries\n"
                                             : " (a command carries " + budget + ")\n";

  constexpr int kColorsPerLine = 8;
  constexpr char kIndent[] = "         ";  // as wide as "Palette: "
  text += "Palette: ";
  for (std::int32_t i = 0; i < image.color_num; ++i) {
    // The separator goes before each entry but the first, so no line ends in a stray comma after
    // the last colour. Entry 8 starts the second line.
    if (i > 0) text += i % kColorsPerLine == 0 ? ",\n" + std::string(kIndent) : ", ";
    char color[32];
    const std::int32_t rgb = image.palette[i];
    // Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7: 0xe02020 at index 1 prints as "1
    // #e02020".
    std::snprintf(color, sizeof color, "%d #%02x%02x%02x", static_cast<int>(i), (rgb >> 16) & 255,
                  (rgb >> 8) & 255, rgb & 255);
    text += color;
    if (image.used[i] == 0) text += " (unused)";
  }
  return text + "\n";
}

}  // namespace palvex
