/*
 * Holds the help text of `palvex view` as one wide string, joined from adjacent literals.
 */
#include "view_cli/view_help_text.h"

namespace palvex {

// The range 1 to 64 and the default 8 are written out here by hand: they must change together with
// kLargestScale and ViewRequest::scale. The header's extern declaration gives this const external
// linkage, so the include above has to stay.
const std::wstring_view kViewHelpText =
    L"usage: palvex view [options] [--] <input>\n"
    L"\n"
    L"Shows what IM0 data holds: its size, colors, bits per pixel, bytes and palette, and\n"
    L"the picture drawn in the terminal (24-bit color). <input> is decimal or hexadecimal IM0\n"
    L"text, a Tavrik command file, IM0 bytes as a C array (as fit --format c writes them), or\n"
    L"a PNG (shown as p2h converts it), told apart by their content; - reads standard input.\n"
    L"A malformed input is named with the line, column, byte and field where it goes wrong.\n"
    L"\n"
    L"options\n"
    L"  -o, --output PATH  write the picture as an enlarged PNG instead of drawing it;\n"
    L"                     - writes to standard output\n"
    L"  --scale N          how many times -o enlarges it, 1 to 64 (default 8)\n"
    L"  -h, --help         show this text\n"
    L"  --version          show the version\n"
    L"\n"
    L"Examples\n"
    L"  palvex view icon.cmd\n"
    L"  palvex view -o icon.png --scale 16 icon.hex\n"
    L"  palvex fit -o - icon.png | palvex view -\n";

}  // namespace palvex
