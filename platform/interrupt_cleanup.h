#pragma once

namespace palvex::platform {

// Files that must not outlive an interrupted run: the temporaries of outputs being written.
// Should the process be ended by an interrupt or a termination (SIGINT, SIGTERM, SIGHUP and
// SIGPIPE on POSIX; Ctrl-C, Ctrl-Break and closing the console on Windows) while such a file
// is registered, it is removed, and the process then ends as the signal would have ended it.
// The first registration installs the handlers; a signal the process was started ignoring
// stays ignored. Any thread may register and unregister, at any time.

// A registration; kNotRegistered when none could be made (the name is longer than the table
// holds, or the table is full): the file is then not removed on an interrupt.
using TemporaryTicket = int;
inline constexpr TemporaryTicket kNotRegistered = -1;

// Registers `path` before the file is created, so that no moment is left when it exists
// unregistered. Paths are the bytes they stand for on POSIX, the system's names on Windows.
TemporaryTicket RegisterTemporary(const wchar_t* path);

// After the file is renamed or removed: an interrupt leaves that name alone from now on.
void UnregisterTemporary(TemporaryTicket ticket);

}  // namespace palvex::platform
