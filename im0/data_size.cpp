/*
 * Applies the IM0 size formula to the image's stored fields.
 */
#include "im0/data_size.h"

#include "im0/layout.h"

namespace palvex {

std::int64_t DataSize(const IndexedImage& image) {
  return im0::DataBytesAtDepth(image.pixel_num, image.bit_num, image.color_num);
}

}  // namespace palvex
