// Placeholder until the front end lands.
#include "fit_cli/run_fit.h"

#include "platform/console.h"

namespace palvex {

int RunFit(const std::vector<std::wstring>&) {
  platform::Print(platform::Stream::kErr, L"Error... fit is not built yet\n");
  return 1;
}

}  // namespace palvex
