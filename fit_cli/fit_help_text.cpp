/*
 * Holds the text that explains `palvex fit` to its user: the usage line, the options with their
 * ranges and defaults, and examples, in one constant wide string.
 */
#include "fit_cli/fit_help_text.h"

namespace palvex {

// Adjacent literals are joined into one string, so the empty lines too carry their own \n; without
// it two lines would run together. Descriptions start after 27 characters and continuation lines
// are padded to match: `--dither none|diffusion` takes 2 + 23 of them, leaving two spaces, so a
// longer option needs the whole column moved. Ranges, defaults and value names are plain text
// here, so a change to what fit accepts must be repeated by hand.
const std::wstring_view kFitHelpText =
    L"usage: palvex fit [options] [--] <input>\n"
    L"\n"
    L"Turns any PNG (grey, RGB or palette, with or without alpha, 1 to 16 bits) into IM0\n"
    L"data within a byte budget, with the best picture that fits. Whatever of the size and\n"
    L"the number of colors is not given, fit chooses. <input> - reads standard input.\n"
    L"\n"
    L"options\n"
    L"  -o, --output PATH        output file (default a.txt, a.png for --format png);\n"
    L"                           - writes to standard output\n"
    L"  --format FORMAT          cmd: Tavrik command file (default), hex: hexadecimal text,\n"
    L"                           dec: decimal text, png: 8-bit palette PNG of the result\n"
    L"  --budget N               bytes of IM0 data allowed, 13 to 255 (default 85)\n"
    L"  --size WxH               size of the result, at most the input's\n"
    L"  --colors N               number of colors, 1 to 256\n"
    L"  --background COLOR       what transparent pixels are flattened onto: #rrggbb,\n"
    L"                           white (default), black, grey, red, green, blue, yellow,\n"
    L"                           cyan, magenta, or auto (chosen to keep the icon visible)\n"
    L"  --dither none|diffusion  error diffusion (default none)\n"
    L"  --preview PATH           also write a PNG of the input and the result side by side,\n"
    L"                           enlarged\n"
    L"  --show                   draw the result in the terminal (24-bit color)\n"
    L"  -q, --quiet              no report on standard error\n"
    L"  -h, --help               show this text\n"
    L"  --version                show the version\n"
    L"\n"
    L"Examples\n"
    L"  palvex fit icon.png                     fit into 85 bytes, write a.txt\n"
    L"  palvex fit --format hex -o icon.hex icon.png\n"
    L"  palvex fit --size 16x16 --colors 4 --show icon.png\n"
    L"  palvex fit --format png -o - icon.png > fitted.png\n";

}  // namespace palvex
