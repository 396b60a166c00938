#pragma once

#include <string>
#include <vector>

namespace palvex {

// Runs `palvex view` on the whole argument vector (entry 1 is "view"); returns the exit
// status.
int RunView(const std::vector<std::wstring>& arguments);

}  // namespace palvex
