#include "cli_shared/terminal_view.h"

namespace palvex {
namespace {

void AppendColor(std::string& text, const char* selector, Rgb8 color) {
  text += "\x1b[";
  text += selector;
  text += ";2;" + std::to_string(color.r) + ';' + std::to_string(color.g) + ';' +
          std::to_string(color.b) + 'm';
}

}  // namespace

std::string TerminalView(const RgbImage& image) {
  std::string text;
  for (std::int32_t y = 0; y < image.height; y += 2) {
    for (std::int32_t x = 0; x < image.width; ++x) {
      AppendColor(text, "38", image.At(x, y));
      if (y + 1 < image.height) {
        AppendColor(text, "48", image.At(x, y + 1));
      } else {
        text += "\x1b[49m";  // an odd last row: the terminal's own background below it
      }
      text += "\xe2\x96\x80";  // U+2580 UPPER HALF BLOCK
    }
    text += "\x1b[0m\n";
  }
  return text;
}

}  // namespace palvex
