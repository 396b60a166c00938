#pragma once

#include <cstddef>

namespace palvex::platform {

// Asks the system to back the untouched memory [data, data + bytes) with large pages where
// it can. Filling a large image's arrays otherwise costs one page fault per 4 KiB, which on
// some machines takes longer than decoding the image; large pages cut that 512-fold and
// spare the TLB on random lookups. Only a hint: nothing changes when it is not taken.
void AdviseLargePages(void* data, std::size_t bytes);

}  // namespace palvex::platform
