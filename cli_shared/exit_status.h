#pragma once

namespace palvex {

// What every palvex command ends with: 0 when it did what was asked, 1 otherwise.
inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;

}  // namespace palvex
