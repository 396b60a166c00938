#pragma once

namespace palvex {

// The command chosen on the command line, numbered as the scan finds them.
enum class CommandCode : int {
  kShowSize = 0,          // s
  kShowInfo = 1,          // i
  kDecimalToPng = 2,      // d2p
  kHexadecimalToPng = 3,  // h2p
  kPngToDecimal = 4,      // p2d
  kPngToHexadecimal = 5,  // p2h
  kPngToCommandFile = 6,  // p2c
  kNone = 7,
};

}  // namespace palvex
