#pragma once

#include <cstdio>
#include <functional>

#include "image/expected.h"
#include "image/indexed_image.h"
#include "png/png_header.h"

namespace palvex {

// Reads an RGB or palette PNG from an open stream into `image` (which the caller has reset):
// palette, indices and the in-use flags. `path` names the file in the problem. On failure the
// pixels are released: a file that ends early must not keep memory reserved for the size it
// claimed. The problem is empty when libpng's own line told it (see png_setup.cpp).
Expected<void> ReadIndexedPng(std::FILE* file, const wchar_t* path, IndexedImage& image);

// Reads a PNG as ReadIndexedPng does, for a caller that refuses files by what their header
// says: `admit` is asked once the header is read, and its problem refuses the file before any
// pixel is decoded, however large or slow the pixels would be. A colour type other than RGB
// or palette is refused then too, with ReadIndexedPng's problem. The header when the image
// was read.
Expected<PngHeader> ReadAdmittedIndexedPng(
    std::FILE* file, const wchar_t* path,
    const std::function<Expected<void>(const PngHeader&)>& admit, IndexedImage& image);

}  // namespace palvex
