#pragma once

#include <cstdio>

#include "image/expected.h"
#include "image/indexed_image.h"

namespace palvex {

// Reads an RGB or palette PNG from an open stream into `image` (which the caller has reset):
// palette, indices and the in-use flags. `path` names the file in the problem. On failure the
// pixels are released: a file that ends early must not keep memory reserved for the size it
// claimed. The problem is empty when libpng's own line told it (see png_setup.cpp).
Expected<void> ReadIndexedPng(std::FILE* file, const wchar_t* path, IndexedImage& image);

}  // namespace palvex
