#include "convert_cli/image_converter.h"
#include "im0/reduce_palette.h"

namespace palvex {

bool ImageConverter::ReduceColors() {
  ReducePalette(image());
  return true;  // the commands go on to their reports either way
}

}  // namespace palvex
