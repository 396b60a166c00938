// Windows: a console control handler, which the system runs on a thread of its own; the next
// handler in line, the default one, then ends the process as Ctrl-C always did. A process
// ended by TerminateProcess (taskkill /f) runs no handler, and leaves its temporaries.
#include <windows.h>

#include <mutex>
#include <string_view>

#include "platform/interrupt_cleanup.h"
#include "platform/temporary_table.h"

namespace palvex::platform {
namespace {

constinit TemporaryTable<wchar_t, 1024, 1024> temporaries;

BOOL WINAPI RemoveTemporaries(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // An open file goes once its last handle closes: the temporaries are opened for it.
      temporaries.RemoveAll([](const wchar_t* name) { DeleteFileW(name); });
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

TemporaryTicket RegisterTemporary(const wchar_t* path) {
  static std::once_flag installed;
  std::call_once(installed, [] { SetConsoleCtrlHandler(RemoveTemporaries, TRUE); });
  return temporaries.Register(std::wstring_view(path));
}

void UnregisterTemporary(TemporaryTicket ticket) { temporaries.Unregister(ticket); }

}  // namespace palvex::platform
