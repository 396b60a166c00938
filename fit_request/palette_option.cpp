#include "fit_request/palette_option.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "platform/wide_file.h"
#include "platform/wide_text.h"
#include "png/read_png_rgba.h"
#include "fit_request/hex_color.h"

namespace palvex {
namespace {

constexpr std::size_t kMostColors = 256;  // what IM0's 8-bit indices address

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Rgb8> ParseHexColor(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::uint8_t channels[3] = {};
  for (int i = 0; i < 3; ++i) {
    const int high = HexDigit(text[1 + 2 * i]), low = HexDigit(text[2 + 2 * i]);
    if (high < 0 || low < 0) return std::nullopt;
    channels[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return Rgb8{channels[0], channels[1], channels[2]};
}

Expected<std::vector<Rgb8>> ParseList(const std::string& value) {
  const std::string named = "--palette " + value;
  std::vector<Rgb8> colors;
  std::unordered_set<std::uint32_t> seen;  // only looked up, never walked
  std::string_view rest = value;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view entry = rest.substr(0, comma);
    const std::optional<Rgb8> color = ParseHexColor(entry);
    if (!color) return Problem(named + ": \"" + std::string(entry) + "\" is not a color #rrggbb");
    if (!seen.insert(PackRgb(*color)).second) {
      return Problem(named + ": " + HexColor(*color) + " is given twice");
    }
    colors.push_back(*color);
    if (colors.size() > kMostColors) return Problem(named + ": more than 256 colors");
    if (comma == std::string_view::npos) return colors;
    rest = rest.substr(comma + 1);
  }
}

// The start of every PNG file: a file without it is refused here, in one line, before the
// decoder would add its own.
constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P',  'N',  'G',
                                                        '\r', '\n', 0x1a, '\n'};

Expected<std::vector<Rgb8>> ReadFile(const std::string& value) {
  const std::string named = "--palette " + value;
  const std::wstring path = platform::DecodeBytes(value);
  std::FILE* file = platform::WideOpen(path.c_str(), L"rb");
  if (file == nullptr) {
    return Problem(named + " cannot be opened: it is neither a file nor a list of #rrggbb colors");
  }
  std::array<unsigned char, 8> start{};
  const bool png = std::fread(start.data(), 1, start.size(), file) == start.size() &&
                   start == kPngSignature && std::fseek(file, 0, SEEK_SET) == 0;
  if (!png) {
    std::fclose(file);
    return Problem(named + " is not a PNG file");
  }
  // The file's own size: the colours must not be averaged as a large input's would be.
  constexpr std::int32_t kWhole = std::numeric_limits<std::int32_t>::max();
  const Expected<PngSource> source = ReadPngRgba(file, path.c_str(), Extent{kWhole, kWhole});
  std::fclose(file);
  // The reader's own problem, if it has one, says why first.
  if (!source) return Problem(source.problem()).Then(named + " cannot be read");
  std::vector<Rgb8> colors;
  std::unordered_set<std::uint32_t> seen;  // only looked up, never walked
  const std::vector<std::uint8_t>& rgba = source->pixels.rgba;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const std::uint8_t alpha = rgba[i + 3];
    if (alpha == 0) continue;
    if (alpha != 255) {
      return Problem(named + " has partly transparent pixels: a palette's colors are opaque");
    }
    const Rgb8 color{rgba[i], rgba[i + 1], rgba[i + 2]};
    if (!seen.insert(PackRgb(color)).second) continue;
    if (colors.size() == kMostColors) return Problem(named + " has more than 256 colors");
    colors.push_back(color);
  }
  if (colors.empty()) return Problem(named + " has no opaque pixel, so no colors");
  return colors;
}

}  // namespace

Expected<std::vector<Rgb8>> ReadPaletteOption(const std::string& value) {
  if (!value.empty() && value[0] == '#') return ParseList(value);
  return ReadFile(value);
}

}  // namespace palvex
