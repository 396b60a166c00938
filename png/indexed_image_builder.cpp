#include "png/indexed_image_builder.h"

#include <png.h>

#include <algorithm>

#include "platform/large_pages.h"

namespace palvex {

bool IndexedImageBuilder::Start(IndexedImage& image, int pixel_bytes) {
  image_ = &image;
  pixel_bytes_ = pixel_bytes;
  if (image.color_type == PNG_COLOR_TYPE_RGB) {
    numbering_ = std::make_unique<ColorNumbering>();
    if (!numbering_->ok()) return false;
  }
  row_indices_.resize(image.width);
  // Reserved, not filled: a file whose data ends early fails before it costs the memory.
  image.pixels.reserve(image.pixel_num);
  platform::AdviseLargePages(image.pixels.data(),
                             image.pixels.capacity() * sizeof(image.pixels[0]));
  return true;
}

template <int kPixelBytes>
bool IndexedImageBuilder::NumberRgbRow(const std::uint8_t* row) {
  // The row's indices are gathered in a buffer of its own and appended at once: stores into
  // the image's vectors inside the loop would make the compiler reload every field they might
  // alias on every pixel.
  const std::int32_t width = image_->width;
  std::int32_t* indices = row_indices_.data();
  ColorNumbering& numbering = *numbering_;
  std::vector<std::int32_t>& palette = image_->palette;
  std::uint32_t last_color = last_color_;
  std::int32_t last_index = last_index_;
  for (std::int32_t x = 0; x < width; ++x, row += kPixelBytes) {
    const std::uint32_t color = (std::uint32_t{row[0]} << 16) | (row[1] << 8) | row[2];
    // Runs of one colour are common in drawings and icons; they skip the table.
    if (color != last_color) {
      last_index = numbering.IndexOf(color, palette);
      if (last_index < 0) return false;
      last_color = color;
    }
    indices[x] = last_index;
  }
  last_color_ = last_color;
  last_index_ = last_index;
  image_->pixels.insert(image_->pixels.end(), indices, indices + width);
  return true;
}

bool IndexedImageBuilder::AddRow(const std::uint8_t* row) {
  if (image_->color_type == PNG_COLOR_TYPE_RGB) {
    return pixel_bytes_ == 3 ? NumberRgbRow<3>(row) : NumberRgbRow<4>(row);
  }
  const std::int32_t width = image_->width;
  std::int32_t* indices = row_indices_.data();
  std::uint8_t* seen = seen_;
  for (std::int32_t x = 0; x < width; ++x) {
    seen[row[x]] = 1;
    indices[x] = row[x];
  }
  image_->pixels.insert(image_->pixels.end(), indices, indices + width);
  return true;
}

void IndexedImageBuilder::Finish() {
  IndexedImage& image = *image_;
  if (image.color_type == PNG_COLOR_TYPE_PALETTE) {
    // Only the PLTE's entries have flags; an index beyond it is the caller's to refuse.
    image.used.assign(seen_, seen_ + std::min(image.color_num, 256));
    return;
  }
  numbering_.reset();  // before `used` grows, to keep the peak of memory down
  image.color_num = static_cast<std::int32_t>(image.palette.size());
  image.used.reserve(image.color_num);
  platform::AdviseLargePages(image.used.data(), image.used.capacity() * sizeof(image.used[0]));
  image.used.assign(image.color_num, 1);
}

}  // namespace palvex
