#pragma once

#include <string>
#include <vector>

namespace palvex {

// Runs `palvex fit`: `arguments` is the whole argument vector, entry 0 the program's name and
// entry 1 the word "fit". Returns the exit status (0 success, 1 any error).
int RunFit(const std::vector<std::wstring>& arguments);

}  // namespace palvex
