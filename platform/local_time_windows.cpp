#include <ctime>

#include "platform/local_time.h"

namespace palvex::platform {

bool LocalTime(std::time_t time, std::tm& local) {
  _tzset();  // TZ, when set, overrides the system's time zone, as on POSIX
  return localtime_s(&local, &time) == 0;
}

}  // namespace palvex::platform
