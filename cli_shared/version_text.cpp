#include "cli_shared/version_text.h"

namespace palvex {

#define PALVEX_WIDEN_(text) L##text
// The extra level expands PALVEX_VERSION before L is pasted on; a direct paste would give
// LPALVEX_VERSION.
#define PALVEX_WIDEN(text) PALVEX_WIDEN_(text)

std::wstring VersionText() {
  return L"palvex Version v" PALVEX_WIDEN(PALVEX_VERSION) L"\n"
         L"Copyright (c) 2026 The palvex developers\n";
}

}  // namespace palvex
