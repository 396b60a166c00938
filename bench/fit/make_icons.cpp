// Draws the benchmark's own RGBA icons: a dozen shapes, antialiased, with transparent
// surroundings and some translucent parts, at 16, 22, 24 and 32 pixels, and two larger copies
// for the speed runs. The themes under /usr/share/icons differ from machine to machine; these
// do not. Only + - * / and sqrt go into a sample (all correctly rounded), so the bytes are the
// same wherever IEEE doubles are.
//
//   bench_fit_make_icons OUT_DIR
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "png_io.h"

namespace {

// Colours stay straight here so that shapes are easy to write down; Draw multiplies by a when it
// composites.
struct Color {
  double r, g, b, a;  // sRGB samples 0..1, straight alpha
};

struct Point {
  double x, y;
};

// A layer: where it covers (in the unit square, y down) and its colour there.
struct Layer {
  // Draw asks this first and calls color only where it holds, so a colour function need not make
  // sense outside its own layer.
  std::function<bool(double, double)> inside;
  std::function<Color(double, double)> color;
};

std::function<Color(double, double)> Flat(Color c) {
  return [c](double, double) { return c; };
}

// Takes 0xRRGGBB, so 0xc05a10 becomes 192/255, 90/255 and 16/255. Alpha is separate and opaque
// unless given.
Color Rgb(int rgb, double alpha = 1) {
  return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, alpha};
}

// Squared lengths are compared, which needs no root; a point exactly on the rim counts as inside.
std::function<bool(double, double)> Disc(double cx, double cy, double r) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

std::function<bool(double, double)> Ring(double cx, double cy, double r0, double r1) {
  return [=](double x, double y) {
    const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    return d >= r0 * r0 && d <= r1 * r1;
  };
}

std::function<bool(double, double)> RoundRect(double x0, double y0, double x1, double y1,
                                              double r) {
  return [=](double x, double y) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    // (cx, cy) is the nearest point of the rectangle drawn in by r on each side. Away from the
    // corners at least one difference is zero, so the test bites at the corners alone. For the
    // folder's body, (0.07, 0.23) has its nearest point at (0.12, 0.28), and 0.005 > 0.0036 leaves
    // it out. r must be no more than half of either side.
    const double cx = x < x0 + r ? x0 + r : x > x1 - r ? x1 - r : x;
    const double cy = y < y0 + r ? y0 + r : y > y1 - r ? y1 - r : y;
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
  };
}

// Even-odd rule.
std::function<bool(double, double)> Polygon(std::vector<Point> points) {
  return [points](double x, double y) {
    bool in = false;
    // j trails i by one and starts at the last point, so the closing edge is tested without
    // repeating the first point in the list.
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const Point a = points[i], b = points[j];
      // The strict comparison on both ends makes a vertex at height y count for one of its two
      // edges, and skips level edges, so the division never meets zero. In the arrow's head, (0.6,
      // 0.5) lies level with the tip: the upper slanted edge is skipped, the lower one crosses at
      // x = 0.9, and one crossing means inside.
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
  };
}

// A stroke of the given width along a polyline, with round joins and caps.
std::function<bool(double, double)> Stroke(std::vector<Point> points, double width) {
  return [points, width](double x, double y) {
    // Half the width, squared: a stroke of 0.16 reaches 0.08 to either side, so h2 is 0.0064.
    const double h2 = width * width / 4;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      const Point a = points[i], b = points[i + 1];
      const double dx = b.x - a.x, dy = b.y - a.y;
      // How far along the segment the nearest point lies, 0 at a and 1 at b. Neighbouring points
      // must differ, or this is zero divided by zero.
      double t = ((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy);
      // Holding t to the segment measures points beyond an end from the end itself, which is what
      // rounds the caps and joins.
      t = t < 0 ? 0 : t > 1 ? 1 : t;
      const double ex = a.x + t * dx - x, ey = a.y + t * dy - y;
      if (ex * ex + ey * ey <= h2) return true;
    }
    return false;
  };
}

constexpr int kSymbolic = 0x2e3436;

struct Shape {
  // Becomes part of the file name, where palette_bench looks for the same word in the path.
  std::string name;  // "symbolic" in it marks a one-colour icon
  // Bottom layer first; Draw composites them in this order.
  std::vector<Layer> layers;
};

// The order matters to main, which takes the shape at index 1 for the speed runs.
std::vector<Shape> Shapes() {
  const Point star[] = {{0.50, 0.06}, {0.62, 0.36}, {0.94, 0.38}, {0.69, 0.58}, {0.78, 0.90},
                        {0.50, 0.72}, {0.22, 0.90}, {0.31, 0.58}, {0.06, 0.38}, {0.38, 0.36}};
  return {
      {"ball",
       {{Disc(0.5, 0.5, 0.44), Flat(Rgb(0xc05a10))},
        {Disc(0.5, 0.5, 0.38),
         [](double x, double y) {
           const double d = std::sqrt((x - 0.38) * (x - 0.38) + (y - 0.36) * (y - 0.36));
           // The gradient's centre is off the disc's, so the far rim lies about 0.56 away; without
           // the cap the colour would run on past its end value there.
           const double t = d > 0.5 ? 1 : d / 0.5;
           return Color{1.0 - 0.1 * t, 0.75 - 0.35 * t, 0.3 - 0.25 * t, 1};
         }}}},
      {"folder",
       {{RoundRect(0.06, 0.14, 0.46, 0.34, 0.05), Flat(Rgb(0xa07820))},
        {RoundRect(0.06, 0.22, 0.94, 0.86, 0.06), Flat(Rgb(0xb8902c))},
        {RoundRect(0.06, 0.34, 0.94, 0.86, 0.06),
         [](double, double y) { return Color{0.98, 0.80 - 0.2 * (y - 0.34), 0.35, 1}; }}}},
      {"document",
       {{Polygon({{0.18, 0.06}, {0.64, 0.06}, {0.84, 0.26}, {0.84, 0.94}, {0.18, 0.94}}),
         Flat(Rgb(0x888a85))},
        {Polygon({{0.22, 0.10}, {0.62, 0.10}, {0.80, 0.28}, {0.80, 0.90}, {0.22, 0.90}}),
         Flat(Rgb(0xffffff))},
        {Polygon({{0.62, 0.10}, {0.80, 0.28}, {0.62, 0.28}}), Flat(Rgb(0xd3d7cf))},
        {Stroke({{0.30, 0.40}, {0.70, 0.40}}, 0.05), Flat(Rgb(0x3465a4))},
        {Stroke({{0.30, 0.54}, {0.70, 0.54}}, 0.05), Flat(Rgb(0x3465a4))},
        {Stroke({{0.30, 0.68}, {0.58, 0.68}}, 0.05), Flat(Rgb(0x3465a4))}}},
      {"glass",
       {{Disc(0.5, 0.5, 0.45),
         [](double x, double y) {
           // Dividing by the disc's radius gives 0 at the centre and 1 at the rim, so alpha climbs
           // from 0.7 to 1.
           const double d = std::sqrt((x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5)) / 0.45;
           return Color{0.1 + 0.2 * d, 0.4 + 0.5 * (1 - d), 0.9 - 0.3 * d, 0.7 + 0.3 * d};
         }}}},
      {"lights",
       {{RoundRect(0.28, 0.04, 0.72, 0.96, 0.1), Flat(Rgb(0x2e3436))},
        {Disc(0.5, 0.21, 0.12), Flat(Rgb(0xef2929))},
        {Disc(0.5, 0.50, 0.12), Flat(Rgb(0xfce94f))},
        {Disc(0.5, 0.79, 0.12), Flat(Rgb(0x8ae234))}}},
      {"star",
       {{Polygon(std::vector<Point>(std::begin(star), std::end(star))), Flat(Rgb(0xce5c00))},
        {[](double x, double y) {
           // The star shrunk towards its centre: its lighter inside.
           const double cx = 0.5, cy = 0.52, k = 1 / 0.8;
           // Static, so the polygon is built once and not for each sample. The points repeat those
           // of star above, and the two lists must change together.
           static const auto inner = Polygon({{0.50, 0.06}, {0.62, 0.36}, {0.94, 0.38},
                                              {0.69, 0.58}, {0.78, 0.90}, {0.50, 0.72},
                                              {0.22, 0.90}, {0.31, 0.58}, {0.06, 0.38},
                                              {0.38, 0.36}});
           // Pushing the sample outwards by 1.25 shrinks the shape to 0.8: the tip at y = 0.06
           // shows up at 0.52 - 0.46 * 0.8 = 0.152.
           return inner(cx + (x - cx) * k, cy + (y - cy) * k);
         },
         Flat(Rgb(0xfcaf3e))}}},
      {"heart",
       {{[](double x, double y) {
           return Disc(0.32, 0.36, 0.2)(x, y) || Disc(0.68, 0.36, 0.2)(x, y) ||
                  Polygon({{0.13, 0.42}, {0.87, 0.42}, {0.5, 0.9}})(x, y);
         },
         Flat(Rgb(0xcc0000))},
        {Disc(0.30, 0.32, 0.06), Flat(Rgb(0xffffff, 0.7))}}},
      {"bubbles",
       {{Disc(0.56, 0.60, 0.36), Flat(Rgb(0x000000, 0.25))},
        {Disc(0.38, 0.40, 0.3), Flat(Rgb(0xcc0000, 0.6))},
        {Disc(0.62, 0.56, 0.3), Flat(Rgb(0x204a87, 0.6))}}},
      {"check-symbolic",
       {{Stroke({{0.14, 0.52}, {0.40, 0.78}, {0.86, 0.24}}, 0.16), Flat(Rgb(kSymbolic))}}},
      {"ring-symbolic", {{Ring(0.5, 0.5, 0.28, 0.42), Flat(Rgb(kSymbolic))}}},
      {"arrow-symbolic",
       {{[](double x, double y) {
           // The shaft ends at x = 0.7, well within the head that begins at 0.52, so its round cap
           // does not show.
           return Stroke({{0.12, 0.5}, {0.7, 0.5}}, 0.14)(x, y) ||
                  Polygon({{0.52, 0.2}, {0.9, 0.5}, {0.52, 0.8}})(x, y);
         },
         Flat(Rgb(kSymbolic))}}},
      {"add-symbolic",
       {{[](double x, double y) {
           // One layer for all three parts, because the colour is translucent: as separate layers
           // the strokes would reach alpha 0.8 + 0.8 * 0.2 = 0.96 where they cross.
           return Ring(0.5, 0.5, 0.38, 0.46)(x, y) ||
                  Stroke({{0.5, 0.26}, {0.5, 0.74}}, 0.1)(x, y) ||
                  Stroke({{0.26, 0.5}, {0.74, 0.5}}, 0.1)(x, y);
         },
         Flat(Rgb(kSymbolic, 0.8))}}},
  };
}

// 8 x 8 samples a pixel, composited "over" with premultiplied alpha, then averaged.
palvex::RgbaImage Draw(const Shape& shape, int size) {
  constexpr int kSamples = 8;
  palvex::RgbaImage image{size, size, std::vector<std::uint8_t>(std::size_t(size) * size * 4)};
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double sum[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // The added 0.5 puts samples at the middle of their cells, evenly about the pixel's
          // centre. At 16 pixels the first is at 0.5 / 8 / 16 = 0.00390625.
          const double x = (px + (sx + 0.5) / kSamples) / size;
          const double y = (py + (sy + 0.5) / kSamples) / size;
          double p[4] = {0, 0, 0, 0};  // premultiplied
          for (const Layer& layer : shape.layers) {
            if (!layer.inside(x, y)) continue;
            const Color c = layer.color(x, y);
            // The new layer hides 1 - alpha of what lies below. In the bubbles, red at 0.6 over
            // the shadow at 0.25 gives alpha 0.6 + 0.25 * 0.4 = 0.7.
            p[0] = c.r * c.a + p[0] * (1 - c.a);
            p[1] = c.g * c.a + p[1] * (1 - c.a);
            p[2] = c.b * c.a + p[2] * (1 - c.a);
            p[3] = c.a + p[3] * (1 - c.a);
          }
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      }
      std::uint8_t* out = image.rgba.data() + (std::size_t(py) * size + px) * 4;
      const double alpha = sum[3] / (kSamples * kSamples);
      out[3] = static_cast<std::uint8_t>(alpha * 255 + 0.5);
      for (int c = 0; c < 3; ++c) {
        // Back to straight alpha; the sample count cancels out. A pixel half covered by 0xcc0000
        // sums to 25.6 of red over 32 of alpha, so red stays 204 and does not darken at the edge.
        // A fully transparent pixel gets zeros instead of 0/0.
        const double value = out[3] == 0 ? 0 : sum[c] / sum[3];
        // The cap holds a quotient that rounding lifts just above 1; adding 0.5 makes the cast
        // round to nearest.
        out[c] = static_cast<std::uint8_t>((value > 1 ? 1 : value) * 255 + 0.5);
      }
    }
  }
  return image;
}

}  // namespace

// Returns 2 for wrong usage and 1 at the first file that cannot be written, leaving the earlier
// files in place.
int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_fit_make_icons OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  int written = 0;
  for (const Shape& shape : Shapes()) {
    for (int size : {16, 22, 24, 32}) {
      const std::string path = dir + "/drawn-" + shape.name + "-" + std::to_string(size) + ".png";
      if (!bench::WriteRgba(path, Draw(shape, size))) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
      ++written;
    }
  }
  // The speed runs' inputs: sizes the themes ship, drawn with several colours and gradients.
  for (const auto& [name, size] : {std::pair{"speed-256.png", 256}, std::pair{"speed-64.png", 64}}) {
    // Index 1 is the folder. These two files are not added to the count printed below.
    if (!bench::WriteRgba(dir + "/" + name, Draw(Shapes()[1], size))) return 1;
  }
  std::printf("%d icons drawn in %s\n", written, dir.c_str());
  return 0;
}
