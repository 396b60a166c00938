// Windows: a console is what GetConsoleMode answers for; _isatty also says yes for the NUL
// device, where a progress line would only be wasted.
#include <io.h>
#include <windows.h>

#include "platform/console_stream.h"
#include "platform/terminal.h"

namespace palvex::platform {

bool IsTerminal(Stream stream) {
  const int descriptor = _fileno(ConsoleStream(stream));
  if (descriptor < 0) return false;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace palvex::platform
