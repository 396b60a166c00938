#include "image/color_numbering.h"

namespace palvex {

namespace {
constexpr std::size_t kColorCount = std::size_t{1} << 24;
}  // namespace

ColorNumbering::ColorNumbering()
    : slots_(static_cast<std::uint32_t*>(std::calloc(kColorCount, sizeof(std::uint32_t)))) {}

}  // namespace palvex
