#pragma once

// The program's wide-character entry point: argv[0] is the name the program was started
// under. Ends the process through exit() on every path.
int wmain(int argc, wchar_t* argv[]);
