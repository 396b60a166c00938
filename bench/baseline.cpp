// The yardsticks palvex is measured against, built against the same libpng with the same
// transforms:
//   baseline decode FILE        decodes the PNG and nothing more
//   baseline number FILE        decodes it and numbers its colours (palette images: their
//                               indices) in order of first occurrence with a hash table,
//                               keeping one number per pixel, as any indexed form needs
//   baseline write FILE TEXT    decodes it and writes the bytes of TEXT to standard output
// Each prints a short summary on standard error for the runner's checks.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "png_rows.h"

namespace {

// Open addressing with linear probing, kept at most half full: the textbook table.
class ColorTable {
 public:
  ColorTable() : slots_(1024, Slot{kEmpty, 0}), mask_(1023) {}

  // The number of `key`, giving it the next number when it is new.
  std::uint32_t Number(std::uint32_t key) {
    for (std::size_t i = Hash(key) & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.key == key) return slot.number;
      if (slot.key == kEmpty) {
        slot = Slot{key, size_};
        if (++size_ * 2 > slots_.size()) Grow();
        return size_ - 1;
      }
    }
  }
  std::uint32_t size() const { return size_; }

 private:
  struct Slot {
    std::uint32_t key;
    std::uint32_t number;
  };
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // no 24-bit colour or index
  static std::size_t Hash(std::uint32_t key) { return (key * 0x9E3779B1u) >> 7; }

  void Grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{kEmpty, 0});
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.key == kEmpty) continue;
      std::size_t i = Hash(slot.key) & mask_;
      while (slots_[i].key != kEmpty) i = (i + 1) & mask_;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t mask_;
  std::uint32_t size_ = 0;
};

struct Numbering {
  bool rgb = false;
  std::uint32_t width = 0;
  ColorTable table;
  std::vector<std::uint32_t> colors;   // in order of first occurrence
  std::vector<std::uint32_t> numbers;  // one per pixel
};

void PrepareNumbering(void* context, const bench::PngHeader& header) {
  auto& numbering = *static_cast<Numbering*>(context);
  numbering.rgb = header.color_type == 2;
  numbering.width = header.width;
  numbering.numbers.reserve(std::size_t{header.width} * header.height);
}

void NumberRow(void* context, const unsigned char* row) {
  auto& numbering = *static_cast<Numbering*>(context);
  for (std::uint32_t x = 0; x < numbering.width; ++x) {
    std::uint32_t key;
    if (numbering.rgb) {
      key = (std::uint32_t{row[0]} << 16) | (row[1] << 8) | row[2];
      row += 3;
    } else {
      key = *row++;
    }
    const std::uint32_t number = numbering.table.Number(key);
    if (number == numbering.colors.size()) numbering.colors.push_back(key);
    numbering.numbers.push_back(number);
  }
}

void IgnoreRow(void*, const unsigned char*) {}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) return 2;
  bench::PngHeader header;
  if (std::strcmp(argv[1], "number") == 0) {
    Numbering numbering;
    if (!bench::DecodePngRows(argv[2], header, NumberRow, &numbering, PrepareNumbering)) return 1;
    std::fprintf(stderr, "colors=%u pixels=%zu\n", numbering.table.size(),
                 numbering.numbers.size());
    return 0;
  }
  if (!bench::DecodePngRows(argv[2], header, IgnoreRow, nullptr)) return 1;
  if (std::strcmp(argv[1], "write") == 0 && argc == 4) {
    std::FILE* text = std::fopen(argv[3], "rb");
    if (text == nullptr) return 1;
    // Streamed through one block: the cheapest way to produce the bytes.
    static char block[1 << 16];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, text)) > 0;) {
      std::fwrite(block, 1, got, stdout);
    }
    std::fclose(text);
  }
  std::fprintf(stderr, "pixels=%llu\n",
               static_cast<unsigned long long>(header.width) * header.height);
  return 0;
}
