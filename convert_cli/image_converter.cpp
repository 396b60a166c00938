/*
 * Creates the one image that the operations share, and measures its data size.
 */
#include "convert_cli/image_converter.h"

#include "im0/data_size.h"

namespace palvex {

ImageConverter::ImageConverter() : image_(std::make_unique<IndexedImage>()) {}

// The qualifier is needed: inside the class, the member hides the free function of the same name.
std::int64_t ImageConverter::DataSize() const { return palvex::DataSize(*image_); }

}  // namespace palvex
