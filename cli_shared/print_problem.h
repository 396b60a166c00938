#pragma once

#include "image/expected.h"
#include "platform/console.h"

namespace palvex {

// Where a front end's step failed: the problem's lines on standard error, each after
// "Error... ", printed once by the front end.
inline void PrintProblem(const Problem& problem) {
  platform::WriteBytes(platform::Stream::kErr, ErrorLines(problem));
}

}  // namespace palvex
