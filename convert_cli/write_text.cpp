#include <cstdio>
#include <string>

#include "im0/image_text.h"
#include "convert_cli/image_converter.h"
#include "convert_cli/open_file.h"
#include "platform/console.h"

namespace palvex {

bool ImageConverter::WriteText(const wchar_t* path, TextFormat format) {
  const std::optional<std::string> text = Im0TextOf(image(), format);
  if (!text) return false;

  std::FILE* file = OpenFile(path, L"w");
  if (file == nullptr) {
    platform::Print(platform::Stream::kErr, L"Error... File %ls cannot be opened\n", path);
    return false;
  }
  if (format != TextFormat::kDecimal && format != TextFormat::kHexadecimal &&
      format != TextFormat::kCommandFile) {
    std::fclose(file);
    return false;
  }

  // A full disk or an I/O error may show at any of these steps, the close included.
  bool written = std::fwrite(text->data(), 1, text->size(), file) == text->size();
  if (std::fflush(file) != 0 || std::ferror(file) != 0) written = false;
  if (std::fclose(file) != 0) written = false;
  return written;
}

}  // namespace palvex
