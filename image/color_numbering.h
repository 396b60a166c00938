#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace palvex {

// Numbers 24-bit colours in the order in which they first appear. A direct table with one
// slot per possible colour answers each lookup with one memory access; the table is
// allocated zeroed by the system, so only the pages that real colours touch cost anything.
class ColorNumbering {
 public:
  ColorNumbering();

  // False when the table could not be allocated.
  bool ok() const { return slots_ != nullptr; }

  // The index of `color` (0x00RRGGBB) in `palette`, appending it first when it is new.
  std::int32_t IndexOf(std::uint32_t color, std::vector<std::int32_t>& palette) {
    std::uint32_t& slot = slots_[color];
    if (slot == 0) {
      palette.push_back(static_cast<std::int32_t>(color));
      slot = static_cast<std::uint32_t>(palette.size());
    }
    return static_cast<std::int32_t>(slot - 1);
  }

 private:
  struct FreeDeleter {
    void operator()(std::uint32_t* slots) const { std::free(slots); }
  };
  // Index + 1 of each colour seen so far; 0 for a colour not seen.
  std::unique_ptr<std::uint32_t[], FreeDeleter> slots_;
};

}  // namespace palvex
