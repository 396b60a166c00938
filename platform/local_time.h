#pragma once

#include <ctime>

namespace palvex::platform {

// Converts a calendar time to local time; false when it cannot be represented.
bool LocalTime(std::time_t time, std::tm& local);

}  // namespace palvex::platform
