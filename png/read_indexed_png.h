#pragma once

#include <cstdio>

#include "image/indexed_image.h"

namespace palvex {

// Reads an RGB or palette PNG from an open stream into `image` (which the caller has reset):
// palette, indices and the in-use flags. `path` names the file in libpng's and our messages.
// On failure, after the "Error... " line (or libpng's own), returns false with the pixels
// released: a file that ends early must not keep memory reserved for the size it claimed.
bool ReadIndexedPng(std::FILE* file, const wchar_t* path, IndexedImage& image);

}  // namespace palvex
