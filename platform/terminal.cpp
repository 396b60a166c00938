/*
 * Asks POSIX isatty about the file descriptor behind the console stream.
 */
#include "platform/terminal.h"

#include <unistd.h>

#include "platform/console_stream.h"

namespace palvex::platform {

bool IsTerminal(Stream stream) { return isatty(fileno(ConsoleStream(stream))) == 1; }

}  // namespace palvex::platform
