#include "platform/interrupt_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "platform/temporary_table.h"
#include "platform/wide_text.h"

namespace palvex::platform {
namespace {

// Two temporaries for each of a set's threads at most (a result and its preview), and a
// report; names as long as the system opens.
constinit TemporaryTable<char, PATH_MAX, 1024> temporaries;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void RemoveTemporariesAndEnd(int signal_number) {
  temporaries.RemoveAll([](const char* name) { unlink(name); });
  // The signal's own ending, status included: it is blocked while this handler runs, and is
  // delivered again, to its default action, as soon as the handler returns.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}

void InstallHandlers() {
  for (const int signal_number : kEndingSignals) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0) continue;
    // A signal ignored from the start (nohup, a background job) stays ignored.
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndEnd;
    // The other ending signals wait while the files are removed.
    sigemptyset(&action.sa_mask);
    for (const int other : kEndingSignals) sigaddset(&action.sa_mask, other);
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

TemporaryTicket RegisterTemporary(const wchar_t* path) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
  // Encoded here, so that the handler has the bytes to pass to unlink as they are.
  const std::string bytes = EncodeBytes(path);
  return temporaries.Register(bytes);
}

void UnregisterTemporary(TemporaryTicket ticket) { temporaries.Unregister(ticket); }

}  // namespace palvex::platform
