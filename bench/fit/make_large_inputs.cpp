// Writes the large inputs of bench/fit/large.sh into a directory: images near palvex's pixel
// bound that cost a few kilobytes (all zeros), and a photo-sized RGBA image of gradients under
// noise that compresses as a photograph does. Written row by row, from fixed arithmetic and a
// fixed-seed generator: the same bytes on every run.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Plan {
  const char* name;
  std::uint32_t width;
  std::uint32_t height;
  int color_type;
  int bit_depth;
  bool interlaced;
  int compression;  // zlib level: zeros at 9 compress best, the photo at 6 as most tools do
};

// Fills one row of `plan` (y is the row number; the row holds libpng's bytes for it).
using RowMaker = std::function<void(std::uint32_t y, std::vector<png_byte>& row)>;

bool Write(const std::string& path, const Plan& plan, const RowMaker& make_row) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const int channels = plan.color_type == PNG_COLOR_TYPE_RGBA ? 4
                       : plan.color_type == PNG_COLOR_TYPE_RGB ? 3 : 1;
  std::vector<png_byte> row((std::size_t(plan.width) * channels * plan.bit_depth + 7) / 8);
  // A jump back here leaves every object of this frame in scope; the caller gives up.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_compression_level(png, plan.compression);
  png_set_IHDR(png, info, plan.width, plan.height, plan.bit_depth, plan.color_type,
               plan.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (plan.interlaced) {
    // libpng picks each pass's pixels out of whole rows; zeros are the same everywhere.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
      for (std::uint32_t y = 0; y < plan.height; ++y) png_write_row(png, row.data());
    }
  } else {
    for (std::uint32_t y = 0; y < plan.height; ++y) {
      make_row(y, row);
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// xorshift32: the standard library's distributions may differ between libraries.
std::uint32_t Next(std::uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

std::uint8_t Clamp(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string directory = argv[1];
  const RowMaker zeros = [](std::uint32_t, std::vector<png_byte>& row) {
    std::fill(row.begin(), row.end(), 0);
  };
  const Plan bombs[] = {
      {"zeros-16384-1bit.png", 16384, 16384, PNG_COLOR_TYPE_GRAY, 1, false, 9},
      {"zeros-16384-1bit-interlaced.png", 16384, 16384, PNG_COLOR_TYPE_GRAY, 1, true, 9},
      {"zeros-16384-rgba16.png", 16384, 16384, PNG_COLOR_TYPE_RGBA, 16, false, 9},
      {"zeros-16384-rgba16-interlaced.png", 16384, 16384, PNG_COLOR_TYPE_RGBA, 16, true, 9},
      {"zeros-8192-1bit.png", 8192, 8192, PNG_COLOR_TYPE_GRAY, 1, false, 9},
  };
  for (const Plan& plan : bombs) {
    if (!Write(directory + "/" + plan.name, plan, zeros)) {
      std::fprintf(stderr, "cannot write %s\n", plan.name);
      return 1;
    }
  }

  // Gradients under sensor-like noise, an opaque disc fading to transparent at the corners.
  const Plan photo{"photo-5000x4981-rgba.png", 5000, 4981, PNG_COLOR_TYPE_RGBA, 8, false, 6};
  std::uint32_t state = 2463534242u;
  const RowMaker photo_row = [&](std::uint32_t y, std::vector<png_byte>& row) {
    const std::int64_t cx = photo.width / 2, cy = photo.height / 2;
    const std::int64_t radius2 = cy * cy;
    for (std::uint32_t x = 0; x < photo.width; ++x) {
      const int noise = int(Next(state) % 25) - 12;
      png_byte* p = row.data() + std::size_t(x) * 4;
      p[0] = Clamp(int(x * 255 / photo.width) + noise);
      p[1] = Clamp(int(y * 255 / photo.height) + noise / 2);
      p[2] = Clamp(int((x + y) * 255 / (photo.width + photo.height)) / 2 + 64 + noise);
      const std::int64_t d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      p[3] = d2 <= radius2 ? 255 : Clamp(255 - int((d2 - radius2) * 255 / radius2));
    }
  };
  if (!Write(directory + "/" + photo.name, photo, photo_row)) {
    std::fprintf(stderr, "cannot write %s\n", photo.name);
    return 1;
  }
  return 0;
}
