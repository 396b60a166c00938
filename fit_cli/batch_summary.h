#pragma once

#include <cstddef>
#include <string>

#include "fit_cli/fit_one_file.h"

namespace palvex {

// The summary of a batch on standard error, for people. Each text is UTF-8 bytes. Names and
// problems show their control characters written out ("\n", "\t", "\x1b", "\u009b"), so that
// a file's name can neither recolour the terminal nor break a line; every other byte, UTF-8
// or not, is as the name holds it.

// One file's line: "icons/a.png -> out/a.cmd: 16x16, 4 colors, 85 of 85 bytes, dE_OK 4.54,
// SSIM 0.956", or "Error... icons/b.png: <what failed>" (see FailureLine).
std::string SummaryLine(const FileOutcome& file);

// "Error... icons/b.png: <its problems, joined by "; ">": what is printed for a file that
// failed, even with -q.
std::string FailureLine(const FileOutcome& file);

// "Fitted 9 of 10 files in 1.2 s, 1 failed".
std::string TotalLine(std::size_t written, std::size_t total, double seconds);

// The progress line, without any line end: "[3/10] 0.4 s icons/c.png", cut to `width`
// characters.
std::string ProgressLine(std::size_t done, std::size_t total, double seconds,
                         const std::wstring& current, std::size_t width);

}  // namespace palvex
