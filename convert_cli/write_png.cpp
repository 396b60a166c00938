#include <cstdio>

#include "convert_cli/image_converter.h"
#include "convert_cli/open_file.h"
#include "platform/console.h"
#include "png/write_indexed_png.h"

namespace palvex {

bool ImageConverter::WritePng(const wchar_t* path) const {
  const IndexedImage& image = this->image();
  if (image.color_num == 0 || image.pixel_num == 0) return false;

  IndexedPngWriter writer;
  if (!writer.made()) {
    platform::WriteBytes(platform::Stream::kErr, ErrorLines(writer.made().problem()));
    return false;
  }
  std::FILE* file = OpenFile(path, L"wb");
  if (file == nullptr) {
    platform::Print(platform::Stream::kErr, L"Error... File %ls is cannot be opened\n", path);
    return false;
  }

  bool written = static_cast<bool>(writer.Write(file, image));
  // A full disk or an I/O error often shows only when the last buffered bytes go out.
  if (std::ferror(file) != 0) written = false;
  if (std::fclose(file) != 0) written = false;
  return written;
}

}  // namespace palvex
