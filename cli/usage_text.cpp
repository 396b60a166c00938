/*
 * Holds two fixed wide texts: the usage text as a view over one literal, and the version text,
 * built as a new string at each call with the version joined in at compile time.
 */
#include "cli/usage_text.h"

namespace palvex {

// ## pastes its argument unexpanded, so used directly this would turn PALVEX_VERSION into the name
// LPALVEX_VERSION.
#define PALVEX_WIDEN_(text) L##text
// The extra step expands the argument first: a PALVEX_VERSION of "1.2" arrives as L"1.2". It must
// be a plain narrow string literal for the L to fit.
#define PALVEX_WIDEN(text) PALVEX_WIDEN_(text)

// The pieces join into one literal, so a line ends only where \n is written; the view stays valid
// for the whole run.
const std::wstring_view kUsageText =
    L"usage: palvex [--version] [--help] [-verbose] <command> [<args>] <path>\n"
    L"\n"
    L"These are common palvex commands used in various situations:\n"
    L"\n"
    L"create PNG file from text file\n"
    L"  d2p Create a PNG file from a decimal formatted text file\n"
    L"  h2p Create a PNG file from a hexadecimal formatted text file\n"
    L"\n"
    L"  arguments\n"
    L"    [-o <path>] specifies output directory.\n"
    L"\n"
    L"create text file from PNG file\n"
    L"  p2d Create a decimal formatted text file from a PNG file\n"
    L"  p2h Create a hexadecimal formatted text file from a PNG file\n"
    L"  p2c Create a Tavrik command file from a PNG file\n"
    L"\n"
    L"  arguments\n"
    L"    [-o <path>] specifies output directory.\n"
    L"\n"
    L"show PNG file information\n"
    L"  s   Show a data size for an Tavrik command arguments\n"
    L"  i   Show a PNG image info\n"
    L"\n"
    L"Examples\n"
    L" * Create a decimal formatted text file dec.txt form a PNG file a.png\n"
    L"  palvex p2d -o dec.txt a.png\n"
    L"\n"
    L" * Create a hexadecimal formatted text file hex.txt form a PNG file a.png\n"
    L"  palvex p2h -o hex.txt a.png\n"
    L"\n"
    L" * Create a Tavrik command file cmd.txt form a PNG file a.png\n"
    L"  palvex p2c -o cmd.txt a.png\n"
    L"\n"
    L" * Create a PNG file a.png from a decimal formatted text file dec.txt\n"
    L"  palvex d2p -o a.png dec.txt\n"
    L"\n"
    L" * Create a PNG file a.png from a hexadecimal formatted text file dec.txt\n"
    L"  palvex h2p -o a.png hex.txt\n"
    L"\n"
    L"The input PNG file type must be full color RGB or 8 bit indexed color without\n"
    L"alpha channel.";

std::wstring VersionText() {
  return L"palvex Version v" PALVEX_WIDEN(PALVEX_VERSION) L"\n"
         L"Copyright (c) 2026 The palvex developers\n";
}

}  // namespace palvex
