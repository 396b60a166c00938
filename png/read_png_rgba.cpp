// Reads any PNG for `fit`: its pixels as 8-bit RGBA, reduced to the working size while they
// are decoded, and an RGB or palette PNG small enough for IM0 also into the indexed image
// that ReadPng would build from it.
#include "png/read_png_rgba.h"

#include "im0/layout.h"
#include "png/png_decoder.h"
#include "png/png_setup.h"

namespace palvex {
namespace {

// The decoder's RGBA pixels into the working image.
class WorkingImageSink final : public RgbaPixelSink {
 public:
  WorkingImageSink(Extent source, Extent working) : builder_(source, working) {}
  bool AddPixels(std::int32_t y, std::int32_t x0, std::int32_t step, std::int32_t count,
                 const std::uint8_t* rgba) override {
    builder_.AddPixels(y, x0, step, count, rgba);
    return true;
  }
  RgbaImage Finish() { return builder_.Finish(); }

 private:
  WorkingImageBuilder builder_;
};

}  // namespace

Expected<PngSource> ReadPngRgba(std::FILE* file, const wchar_t* name, Extent at_least) {
  PngDecoder decoder;
  if (Expected<void> header = decoder.ReadHeader(file, name); !header) {
    return std::move(header).problem();
  }
  const PngHeader& header = decoder.header();
  PngSource source;
  source.width = header.width;
  source.height = header.height;
  source.color_type = header.color_type;
  source.bit_depth = header.bit_depth;
  source.interlaced = header.interlaced;

  // The indexed image serves only a lossless fit, which IM0's one-byte sides rule out for
  // larger images; they are spared its memory.
  const bool indexable = header.color_type == PNG_COLOR_TYPE_RGB ||
                         header.color_type == PNG_COLOR_TYPE_PALETTE;
  source.indexed_available =
      indexable && header.width <= im0::kMaxSide && header.height <= im0::kMaxSide;

  const Extent own{header.width, header.height};
  WorkingImageSink sink(own, WorkingSize(own, at_least));
  if (Expected<void> pixels =
          decoder.ReadPixels(source.indexed_available ? &source.indexed : nullptr, &sink);
      !pixels) {
    return std::move(pixels).problem();
  }
  source.pixels = sink.Finish();
  const std::vector<std::uint8_t>& rgba = source.pixels.rgba;
  for (std::size_t i = 3; i < rgba.size() && !source.transparent; i += 4) {
    source.transparent = rgba[i] != 255;
  }
  return source;
}

Expected<void> ReadPngPixels(std::FILE* file, const wchar_t* name, RgbaPixelSink& sink) {
  PngDecoder decoder;
  if (Expected<void> header = decoder.ReadHeader(file, name); !header) return header;
  return decoder.ReadPixels(nullptr, &sink);
}

Expected<PngSource> SourceFromRgba(std::int32_t width, std::int32_t height,
                                   const std::uint8_t* rgba, Extent at_least) {
  if (width < 1 || height < 1) return Problem("The image has no pixels");
  if (Expected<void> within =
          WithinPixelLimit(static_cast<png_uint_32>(width), static_cast<png_uint_32>(height));
      !within) {
    return std::move(within).problem();
  }
  PngSource source;
  source.width = width;
  source.height = height;
  source.color_type = PNG_COLOR_TYPE_RGBA;  // as the pixels come
  source.bit_depth = 8;
  const Extent own{width, height};
  WorkingImageBuilder builder(own, WorkingSize(own, at_least));
  const std::size_t row_bytes = std::size_t(width) * 4;
  for (std::int32_t y = 0; y < height; ++y) {
    builder.AddPixels(y, 0, 1, width, rgba + row_bytes * std::size_t(y));
  }
  source.pixels = builder.Finish();
  const std::vector<std::uint8_t>& pixels = source.pixels.rgba;
  for (std::size_t i = 3; i < pixels.size() && !source.transparent; i += 4) {
    source.transparent = pixels[i] != 255;
  }
  return source;
}

}  // namespace palvex
