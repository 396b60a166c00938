#pragma once

#include <optional>
#include <string_view>

#include "fit_request/fit_request.h"

namespace palvex {

// Reads the value of --background: "#rrggbb" (either case), one of a few colour names, or
// "auto". Nullopt for anything else.
std::optional<BackgroundSpec> ParseBackground(std::string_view text);

}  // namespace palvex
