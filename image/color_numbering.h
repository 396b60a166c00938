#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace palvex {

// Numbers 24-bit colours in the order in which they first appear. Up to two million colours
// it uses an open-addressing hash table from colour to palette index, with linear probing,
// kept at most half full, that starts small and doubles as colours come: an icon costs a few
// hundred bytes, a photograph with a million colours 16 bytes per colour. Beyond that the
// hash table would outgrow a direct table with one slot for each of the 2^24 colours (64 MiB),
// so it turns into one, which never grows again and needs no probing.
class ColorNumbering {
 public:
  ColorNumbering();

  // False when a table could not be allocated.
  bool ok() const { return slots_ != nullptr || direct_ != nullptr; }

  // The index of `color` (0x00RRGGBB) in `palette`, appending it first when it is new;
  // -1 when the table could not grow (then ok() is false).
  std::int32_t IndexOf(std::uint32_t color, std::vector<std::int32_t>& palette) {
    if (direct_) {
      std::uint32_t& entry = direct_[color];  // index + 1, or 0 for a colour not seen
      if (entry == 0) {
        Append(color, palette);
        entry = static_cast<std::uint32_t>(palette.size());
      }
      return static_cast<std::int32_t>(entry - 1);
    }
    const std::uint32_t key = color + 1;  // 0 marks a free slot
    for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.key == key) return slot.index;
      if (slot.key == 0) {
        const auto index = static_cast<std::int32_t>(palette.size());
        Append(color, palette);
        slot = Slot{key, index};
        if (++size_ > (mask_ + 1) / 2 && !Grow()) return -1;
        return index;
      }
    }
  }

 private:
  struct Slot {
    std::uint32_t key;  // colour + 1, or 0 for a free slot
    std::int32_t index;
  };
  struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
  };
  using Slots = std::unique_ptr<Slot[], FreeDeleter>;

  // Fibonacci hashing: the top bits of the product depend on every bit of the colour, so
  // neighbouring colours scatter.
  std::size_t Home(std::uint32_t key) const { return (key * 0x9E3779B1u) >> shift_; }
  // push_back, with the large-page hint on each new block of a palette of millions.
  static void Append(std::uint32_t color, std::vector<std::int32_t>& palette) {
    if (palette.size() == palette.capacity()) Reserve(palette);
    palette.push_back(static_cast<std::int32_t>(color));
  }
  static void Reserve(std::vector<std::int32_t>& palette);
  bool Grow();
  bool SwitchToDirect();

  Slots slots_;
  std::unique_ptr<std::uint32_t[], FreeDeleter> direct_;  // once the hash table is too big
  std::size_t mask_ = 0;  // slot count - 1; the slot count is a power of 2
  int shift_ = 0;         // 32 - log2(slot count)
  std::size_t size_ = 0;  // colours held
};

}  // namespace palvex
