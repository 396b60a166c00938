/*
 * Loads an image from text in the given format, resetting the shared image first.
 */
#include <cstdio>

#include "convert_cli/image_converter.h"
#include "convert_cli/open_file.h"
#include "im0/lenient_text_reader.h"
#include "platform/console.h"

namespace palvex {

bool ImageConverter::ReadText(const wchar_t* path, TextFormat format) {
  IndexedImage& image = this->image();
  ResetImage(image);

  std::FILE* file = OpenFile(path, L"r");
  if (file == nullptr) {
    platform::Print(platform::Stream::kErr, L"Error... File %ls is cannot be opened\n", path);
    return false;
  }
  // The reader gives only true or false, so nothing is printed here when it fails; RunCommand adds
  // its "Failed to read" line.
  const bool read = ReadLenientIm0Text(file, format, image);
  std::fclose(file);
  return read;
}

}  // namespace palvex
