/*
 * Encodes an image and formats the result, passing a failed encoding on as nullopt before any text
 * is made.
 */
#include "im0/image_text.h"

#include <ctime>

#include "im0/encode_im0.h"
#include "im0/text_encodings.h"
#include "platform/local_time.h"

namespace palvex {

std::optional<std::string> Im0TextOf(IndexedImage& image, TextFormat format) {
  const std::optional<Im0Data> data = EncodeIm0(image);
  if (!data) return std::nullopt;
  std::tm local_time{};
  // Only a command file reads the clock; other formats pass a zeroed time.
  if (format == TextFormat::kCommandFile) platform::LocalTime(std::time(nullptr), local_time);
  return FormatIm0Text(*data, format, local_time);
}

}  // namespace palvex
