#include "platform/local_time.h"

namespace palvex::platform {

bool LocalTime(std::time_t time, std::tm& local) {
  tzset();  // localtime_r need not read TZ itself
  return localtime_r(&time, &local) != nullptr;
}

}  // namespace palvex::platform
