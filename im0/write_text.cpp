/*
 * Encodes the image as IM0 data, renders that as text in the requested format and writes it to a
 * file. Encoding comes first, so an image that cannot be encoded fails before the path is opened.
 */
#include <cstdio>
#include <ctime>
#include <string>

#include "im0/encode_im0.h"
#include "im0/text_encodings.h"
#include "image/image_converter.h"
#include "image/open_file.h"
#include "platform/console.h"
#include "platform/local_time.h"

namespace palvex {

bool ImageConverter::WriteText(const wchar_t* path, TextFormat format) {
  const std::optional<Im0Data> data = EncodeIm0(image());
  if (!data) return false;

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

  // Only a command file reads the clock; the other formats are passed a zeroed time.
  std::tm local_time{};
  if (format == TextFormat::kCommandFile) platform::LocalTime(std::time(nullptr), local_time);
  const std::string text = FormatIm0Text(*data, format, local_time);

  // A full disk or an I/O error may show at any of these steps, the close included.
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fflush(file) != 0 || std::ferror(file) != 0) written = false;
  // Closes even after a failed write, so the handle is released on each path.
  if (std::fclose(file) != 0) written = false;
  return written;
}

}  // namespace palvex
