// Writes the benchmark's test images into a directory. Every image comes from fixed integer
// arithmetic and a fixed-seed generator, so each run of the benchmark sees the same bytes.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A small fixed-seed generator (xorshift32): the standard library's distributions may give
// other numbers with another standard library, and the images must not change.
class Noise {
 public:
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  std::uint32_t Below(std::uint32_t bound) { return Next() % bound; }

 private:
  std::uint32_t state_ = 2463534242u;
};

struct Image {
  std::uint32_t width;
  std::uint32_t height;
  int color_type;  // PNG_COLOR_TYPE_RGB or PNG_COLOR_TYPE_PALETTE
  int bit_depth;
  std::vector<std::uint32_t> plte;         // 0xRRGGBB, palette images
  std::vector<std::vector<png_byte>> rows;
};

bool Write(const std::string& path, const Image& image) {
  std::vector<png_color> plte;
  for (std::uint32_t color : image.plte) {
    plte.push_back(png_color{static_cast<png_byte>(color >> 16),
                             static_cast<png_byte>(color >> 8), static_cast<png_byte>(color)});
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A jump back here leaves every object of this frame in scope; the caller gives up.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, image.width, image.height, image.bit_depth, image.color_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!plte.empty()) png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
  png_write_info(png, info);
  for (const auto& row : image.rows) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

std::uint8_t Clamp(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

// Smooth gradients and a soft diagonal wave under per-channel sensor noise: like a photograph,
// neighbours are close, yet a few million distinct colours occur.
Image Photo(std::uint32_t width, std::uint32_t height) {
  Image image{width, height, PNG_COLOR_TYPE_RGB, 8, {}, {}};
  Noise noise;
  for (std::uint32_t y = 0; y < height; ++y) {
    std::vector<png_byte> row(width * 3);
    for (std::uint32_t x = 0; x < width; ++x) {
      const int wave = static_cast<int>((x + 2 * y) % 512);
      const int fold = wave < 256 ? wave : 511 - wave;
      const int r = static_cast<int>(x * 220 / width) + fold / 8;
      const int g = static_cast<int>(y * 200 / height) + fold / 6;
      const int b = 255 - static_cast<int>((x + y) * 180 / (width + height)) - fold / 10;
      row[3 * x] = Clamp(r + static_cast<int>(noise.Below(13)) - 6);
      row[3 * x + 1] = Clamp(g + static_cast<int>(noise.Below(13)) - 6);
      row[3 * x + 2] = Clamp(b + static_cast<int>(noise.Below(13)) - 6);
    }
    image.rows.push_back(std::move(row));
  }
  return image;
}

// `count` distinct colours, each spread over the colour cube.
std::vector<std::uint32_t> Colors(std::uint32_t count, Noise& noise) {
  std::vector<std::uint32_t> colors;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t color;
    bool fresh;
    do {
      color = noise.Next() & 0xFFFFFF;
      fresh = true;
      for (std::uint32_t other : colors) fresh = fresh && other != color;
    } while (!fresh);
    colors.push_back(color);
  }
  return colors;
}

// Which of `count` colours covers (x, y): blocks of varying size, like a chart or a drawing.
std::uint32_t Region(std::uint32_t x, std::uint32_t y, std::uint32_t count) {
  return (x / 61 * 7 + y / 43 * 13 + (x + y) / 97 + (x / 5 % 3)) % count;
}

// A drawing with a few hundred colours, stored as RGB.
Image Flat(std::uint32_t width, std::uint32_t height) {
  Image image{width, height, PNG_COLOR_TYPE_RGB, 8, {}, {}};
  Noise noise;
  const std::vector<std::uint32_t> colors = Colors(300, noise);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::vector<png_byte> row(width * 3);
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t color = colors[Region(x, y, 300)];
      row[3 * x] = color >> 16;
      row[3 * x + 1] = color >> 8;
      row[3 * x + 2] = color;
    }
    image.rows.push_back(std::move(row));
  }
  return image;
}

// 16 bits per sample: a smooth high byte with a little noise, a random low byte that the
// reader drops.
Image Deep(std::uint32_t width, std::uint32_t height) {
  Image image{width, height, PNG_COLOR_TYPE_RGB, 16, {}, {}};
  Noise noise;
  for (std::uint32_t y = 0; y < height; ++y) {
    std::vector<png_byte> row(width * 6);
    for (std::uint32_t x = 0; x < width; ++x) {
      const int high[3] = {static_cast<int>(x * 240 / width), static_cast<int>(y * 240 / height),
                           static_cast<int>((x ^ y) % 256)};
      for (int c = 0; c < 3; ++c) {
        row[6 * x + 2 * c] = Clamp(high[c] + static_cast<int>(noise.Below(5)) - 2);
        row[6 * x + 2 * c + 1] = noise.Next() & 0xFF;
      }
    }
    image.rows.push_back(std::move(row));
  }
  return image;
}

// A palette image whose pixels use only some of its `entries` PLTE entries: every entry whose
// position is a multiple of `unused_every` stays unused, so the unused ones lie all through
// the palette.
Image Palette(std::uint32_t width, std::uint32_t height, std::uint32_t entries,
              std::uint32_t unused_every) {
  Image image{width, height, PNG_COLOR_TYPE_PALETTE, 8, {}, {}};
  Noise noise;
  image.plte = Colors(entries, noise);
  std::vector<std::uint32_t> in_use;
  for (std::uint32_t i = 0; i < entries; ++i) {
    if (i % unused_every != 0) in_use.push_back(i);
  }
  for (std::uint32_t y = 0; y < height; ++y) {
    std::vector<png_byte> row(width);
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t region = Region(x, y, static_cast<std::uint32_t>(in_use.size()));
      row[x] = in_use[noise.Below(8) == 0 ? noise.Below(in_use.size()) : region];
    }
    image.rows.push_back(std::move(row));
  }
  return image;
}

// A 16 x 16 RGB icon of three colours: a frame, a diagonal and the background.
Image Icon() {
  Image image{16, 16, PNG_COLOR_TYPE_RGB, 8, {}, {}};
  const std::uint32_t colors[3] = {0xF0F0F0, 0x2060C0, 0xE03020};
  for (std::uint32_t y = 0; y < 16; ++y) {
    std::vector<png_byte> row(16 * 3);
    for (std::uint32_t x = 0; x < 16; ++x) {
      const int which = (x == 0 || y == 0 || x == 15 || y == 15) ? 1 : x == y ? 2 : 0;
      row[3 * x] = colors[which] >> 16;
      row[3 * x + 1] = colors[which] >> 8;
      row[3 * x + 2] = colors[which];
    }
    image.rows.push_back(std::move(row));
  }
  return image;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_images DIRECTORY\n");
    return 2;
  }
  const std::string directory = argv[1];
  struct Named {
    const char* name;
    Image (*make)();
  };
  const Named images[] = {
      {"photo.png", [] { return Photo(4000, 3000); }},
      {"flat.png", [] { return Flat(4000, 3000); }},
      {"deep16.png", [] { return Deep(3000, 3000); }},
      {"palette_sparse.png", [] { return Palette(2000, 2000, 256, 3); }},
      {"palette_1000.png", [] { return Palette(1000, 1000, 200, 7); }},
      {"icon.png", [] { return Icon(); }},
  };
  for (const Named& image : images) {
    if (!Write(directory + "/" + image.name, image.make())) {
      std::fprintf(stderr, "make_images: cannot write %s\n", image.name);
      return 1;
    }
  }
  return 0;
}
