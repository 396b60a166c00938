#include "image/color_numbering.h"

#include <algorithm>

#include "platform/large_pages.h"

namespace palvex {
namespace {

constexpr int kFirstSlotBits = 8;
// 2^22 slots of 8 bytes take 32 MiB; the next doubling would take as much as the direct table.
constexpr std::size_t kMostHashSlots = std::size_t{1} << 22;
constexpr std::size_t kColorCount = std::size_t{1} << 24;

// calloc: the system hands over zeroed pages, so an empty table costs no writing.
template <typename T>
T* AllocateZeroed(std::size_t count) {
  T* block = static_cast<T*>(std::calloc(count, sizeof(T)));
  if (block != nullptr) platform::AdviseLargePages(block, count * sizeof(T));
  return block;
}

}  // namespace

ColorNumbering::ColorNumbering()
    : slots_(AllocateZeroed<Slot>(std::size_t{1} << kFirstSlotBits)),
      mask_((std::size_t{1} << kFirstSlotBits) - 1),
      shift_(32 - kFirstSlotBits) {}

void ColorNumbering::Reserve(std::vector<std::int32_t>& palette) {
  // A new block gets the hint before the old entries are copied into it.
  std::vector<std::int32_t> grown;
  grown.reserve(std::max<std::size_t>(palette.capacity() * 2, 256));
  platform::AdviseLargePages(grown.data(), grown.capacity() * sizeof(grown[0]));
  grown.assign(palette.begin(), palette.end());
  palette.swap(grown);
}

bool ColorNumbering::Grow() {
  const std::size_t count = (mask_ + 1) * 2;
  if (count > kMostHashSlots) return SwitchToDirect();
  Slots grown(AllocateZeroed<Slot>(count));
  if (!grown) {
    slots_.reset();
    return false;
  }
  Slots old = std::move(slots_);
  const std::size_t old_count = mask_ + 1;
  slots_ = std::move(grown);
  mask_ = count - 1;
  --shift_;
  for (std::size_t j = 0; j < old_count; ++j) {
    const Slot& slot = old[j];
    if (slot.key == 0) continue;
    std::size_t i = Home(slot.key);
    while (slots_[i].key != 0) i = (i + 1) & mask_;
    slots_[i] = slot;
  }
  return true;
}

bool ColorNumbering::SwitchToDirect() {
  direct_.reset(AllocateZeroed<std::uint32_t>(kColorCount));
  if (direct_) {
    for (std::size_t j = 0; j <= mask_; ++j) {
      const Slot& slot = slots_[j];
      if (slot.key != 0) direct_[slot.key - 1] = static_cast<std::uint32_t>(slot.index) + 1;
    }
  }
  slots_.reset();
  return direct_ != nullptr;
}

}  // namespace palvex
