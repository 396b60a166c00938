// Draws PNG images next to each other on a grey ground, each enlarged by a whole factor
// with nearest neighbour, so that single pixels can be compared by eye:
// `side_by_side <scale> <output.png> <input.png>...`.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Load fills this, and main reads the pixel at (x, y) from rgb[(y * width + x) * 3].
struct Picture {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  std::vector<png_byte> rgb;  // 3 bytes per pixel, row-major
};

// Reads in the two steps of libpng's simplified API: the first parses the header and fills in the
// sizes, the second decodes into a buffer the caller has sized from them.
bool Load(const char* path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    std::fprintf(stderr, "side_by_side: %s: %s\n", path, image.message);
    return false;
  }
  // Set between the two steps because both PNG_IMAGE_SIZE and the decoding follow it: grey,
  // indexed and 16-bit files all come out as 3 bytes a pixel.
  image.format = PNG_FORMAT_RGB;
  picture.width = image.width;
  picture.height = image.height;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // With no background given, libpng composes transparent pixels onto what the buffer holds, here
  // the zeros from resize, so they come out over black.
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    std::fprintf(stderr, "side_by_side: %s: %s\n", path, image.message);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  // atoi gives 0 for text that is no number, so that and too few arguments both end in the usage
  // message; past it, argc - 3 is at least 1.
  const int scale = argc > 3 ? std::atoi(argv[1]) : 0;
  if (scale < 1 || scale > 64) {
    std::fprintf(stderr, "usage: side_by_side <scale 1..64> <output.png> <input.png>...\n");
    return 2;
  }
  std::vector<Picture> pictures(argc - 3);
  for (int i = 3; i < argc; ++i) {
    if (!Load(argv[i], pictures[i - 3])) return 1;
  }

  // One enlarged pixel of ground around and between the pictures.
  const png_uint_32 margin = scale;
  // Starts with the left margin, and each picture adds its own right one: two 16x16 pictures at
  // scale 4 give 4 + 68 + 68 = 140 by 64 + 8 = 72.
  png_uint_32 width = margin;
  png_uint_32 height = 0;
  for (const Picture& picture : pictures) {
    width += picture.width * scale + margin;
    height = std::max(height, picture.height * scale);
  }
  height += 2 * margin;
  const png_byte kGround = 0xA0;
  std::vector<png_byte> canvas(std::size_t{width} * height * 3, kGround);

  png_uint_32 left = margin;
  for (const Picture& picture : pictures) {
    for (png_uint_32 y = 0; y < picture.height * scale; ++y) {
      for (png_uint_32 x = 0; x < picture.width * scale; ++x) {
        // Whole division repeats each source pixel: at scale 4, x from 0 to 3 reads column 0 and x
        // = 4 reads column 1.
        const std::size_t source = std::size_t{y / scale} * picture.width + x / scale;
        const png_byte* from = &picture.rgb[source * 3];
        png_byte* to = &canvas[(std::size_t{margin + y} * width + left + x) * 3];
        std::copy(from, from + 3, to);
      }
    }
    left += picture.width * scale + margin;
  }

  png_image output{};
  output.version = PNG_IMAGE_VERSION;
  output.width = width;
  output.height = height;
  output.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&output, argv[2], 0, canvas.data(), 0, nullptr)) {
    std::fprintf(stderr, "side_by_side: %s: %s\n", argv[2], output.message);
    return 1;
  }
  return 0;
}
