/*
 * Loads a PNG file into the converter's image and prints the reader's problem if there is one.
 */
#include <cstdio>

#include "convert_cli/image_converter.h"
#include "convert_cli/open_file.h"
#include "platform/console.h"
#include "png/read_indexed_png.h"

namespace palvex {

bool ImageConverter::ReadPng(const wchar_t* path) {
  IndexedImage& image = this->image();
  // Reset before opening, so a file that cannot be opened does not leave an earlier image behind.
  ResetImage(image);

  std::FILE* file = OpenFile(path, L"rb");
  if (file == nullptr) {
    platform::Print(platform::Stream::kErr, L"Error... File %ls cannot be opened\n", path);
    return false;
  }
  const Expected<void> read = ReadIndexedPng(file, path, image);
  // Closed before the result is looked at, so success and failure both release the file.
  std::fclose(file);
  if (!read) platform::WriteBytes(platform::Stream::kErr, ErrorLines(read.problem()));
  return static_cast<bool>(read);
}

}  // namespace palvex
