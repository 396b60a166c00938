#include "platform/large_pages.h"

namespace palvex::platform {

// Windows gives large pages only to memory allocated as such by a process holding the "Lock
// pages in memory" privilege; memory from the heap cannot be advised afterwards.
void AdviseLargePages(void*, std::size_t) {}

}  // namespace palvex::platform
