#include "fit_request/palette_option.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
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

// The colours of a palette file as its pixels are decoded, kept by where each first shows in
// the order of the rows (top to bottom, left to right): the first 257 colours in that order
// at most, since one more than a palette may have is enough to refuse the file, and the first
// partly transparent pixel. Rows that come in order end the decoding at the first pixel that
// refuses the file. An interlaced file's passes come out of that order: a colour may show
// earlier than where it was first seen, and a colour kept may fall out of the first 257; the
// whole file is then read, in the same memory.
class PaletteCollector final : public RgbaPixelSink {
 public:
  PaletteCollector() {
    seen_.reserve(kMostColors + 1);
    slots_.fill(kEmpty);
  }

  bool AddPixels(std::int32_t y, std::int32_t x0, std::int32_t step, std::int32_t count,
                 const std::uint8_t* rgba) override {
    in_order_ = in_order_ && x0 == 0 && step == 1 && y == next_row_;
    next_row_ = y + 1;
    const std::uint64_t row = std::uint64_t(y) << 32;
    // Runs of one or two alternating colours are the rule in a palette file (a 1-bit image
    // is nothing else): a pixel like either of the last two looked up is passed over, since
    // it shows later than they did. A transparent pixel is passed over anyway, so it stands
    // for "none yet".
    std::uint32_t last = 0, before_last = 0;
    for (std::int32_t k = 0; k < count;) {
      // A whole block of those two at once, in a loop the compiler vectorises.
      if (count - k >= kBlock) {
        std::uint32_t others = 0;
        for (std::int32_t j = k; j < k + kBlock; ++j) {
          const std::uint32_t value = PixelAt(rgba, j);
          others |= std::uint32_t{value != last} & std::uint32_t{value != before_last};
        }
        if (others == 0) {
          k += kBlock;
          continue;
        }
      }
      for (const std::int32_t end = std::min(count, k + kBlock); k < end; ++k) {
        const std::uint32_t value = PixelAt(rgba, k);
        if (value == last || value == before_last) continue;
        before_last = last;
        last = value;
        const std::uint8_t* pixel = rgba + std::size_t(k) * 4;
        const std::uint64_t position = row | std::uint32_t(x0 + k * step);
        if (pixel[3] == 0) continue;
        if (pixel[3] != 255) {
          first_translucent_ = std::min(first_translucent_, position);
          if (in_order_) return false;
          continue;
        }
        Note(PackRgb(Rgb8{pixel[0], pixel[1], pixel[2]}), position);
        if (in_order_ && seen_.size() > kMostColors) return false;
      }
    }
    return true;
  }

  // The palette, or the problem that refuses it, after `named`: the option and its value.
  Expected<std::vector<Rgb8>> Palette(const std::string& named) {
    std::sort(seen_.begin(), seen_.end(),
              [](const Seen& a, const Seen& b) { return a.first < b.first; });
    // Whichever shows first in the order of the rows refuses the file.
    const std::uint64_t one_too_many = seen_.size() > kMostColors ? seen_[kMostColors].first
                                                                  : kNowhere;
    if (first_translucent_ < one_too_many) {
      return Problem(named + " has partly transparent pixels: a palette's colors are opaque");
    }
    if (one_too_many != kNowhere) return Problem(named + " has more than 256 colors");
    if (seen_.empty()) return Problem(named + " has no opaque pixel, so no colors");
    std::vector<Rgb8> colors;
    for (const Seen& seen : seen_) colors.push_back(UnpackRgb(seen.rgb));
    return colors;
  }

 private:
  struct Seen {
    std::uint32_t rgb;
    std::uint64_t first;  // row << 32 | column: the order of the rows
  };
  static constexpr std::uint64_t kNowhere = std::numeric_limits<std::uint64_t>::max();
  static constexpr std::int16_t kEmpty = -1;
  static constexpr std::size_t kSlots = 1024;  // four times the colours kept: short probes
  static constexpr std::int32_t kBlock = 64;

  static std::uint32_t PixelAt(const std::uint8_t* rgba, std::int32_t k) {
    std::uint32_t value;
    std::memcpy(&value, rgba + std::size_t(k) * 4, 4);
    return value;
  }

  static std::size_t SlotOf(std::uint32_t rgb) { return (rgb * 2654435761u) >> 22; }

  // The colour's entry in seen_, by open addressing; where it would go when it is not there.
  std::size_t Find(std::uint32_t rgb) const {
    std::size_t slot = SlotOf(rgb);
    while (slots_[slot] != kEmpty && seen_[slots_[slot]].rgb != rgb) slot = (slot + 1) % kSlots;
    return slot;
  }

  void Note(std::uint32_t rgb, std::uint64_t position) {
    const std::size_t slot = Find(rgb);
    if (slots_[slot] != kEmpty) {
      Seen& seen = seen_[slots_[slot]];
      if (position < seen.first) {
        seen.first = position;
        latest_ = kNone;
      }
      return;
    }
    if (seen_.size() <= kMostColors) {
      slots_[slot] = static_cast<std::int16_t>(seen_.size());
      seen_.push_back({rgb, position});
      latest_ = kNone;
      return;
    }
    // Out of order only: the colour takes the place of the one that shows last, if it shows
    // before it.
    if (latest_ == kNone) {
      latest_ = 0;
      for (std::size_t i = 1; i < seen_.size(); ++i) {
        if (seen_[i].first > seen_[latest_].first) latest_ = i;
      }
    }
    if (position >= seen_[latest_].first) return;
    seen_[latest_] = {rgb, position};
    latest_ = kNone;
    slots_.fill(kEmpty);
    for (std::size_t i = 0; i < seen_.size(); ++i) {
      slots_[Find(seen_[i].rgb)] = static_cast<std::int16_t>(i);
    }
  }

  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  std::vector<Seen> seen_;
  std::array<std::int16_t, kSlots> slots_;
  std::size_t latest_ = kNone;  // the entry of seen_ that shows last, kNone when unknown
  std::uint64_t first_translucent_ = kNowhere;
  bool in_order_ = true;  // whether every pixel so far came in the order of the rows
  std::int32_t next_row_ = 0;
};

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
  // Row by row, never the whole image: a palette file of a few kilobytes may be as large as
  // any input, and only its first 257 colours matter.
  if (!png) {
    std::fclose(file);
    return Problem(named + " is not a PNG file");
  }
  PaletteCollector collector;
  const Expected<void> read = ReadPngPixels(file, path.c_str(), collector);
  std::fclose(file);
  // The reader's own problem, if it has one, says why first.
  if (!read) return Problem(read.problem()).Then(named + " cannot be read");
  return collector.Palette(named);
}

}  // namespace

Expected<std::vector<Rgb8>> ReadPaletteOption(const std::string& value) {
  if (!value.empty() && value[0] == '#') return ParseList(value);
  return ReadFile(value);
}

}  // namespace palvex
