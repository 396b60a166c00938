#pragma once

#include "cli_shared/exit_status.h"
#include "image/expected.h"
#include "platform/console.h"

namespace palvex {

// Where a front end's step failed: the problem's lines on standard error, each after
// "Error... ", printed once by the front end.
inline void PrintProblem(const Problem& problem) {
  platform::WriteBytes(platform::Stream::kErr, ErrorLines(problem));
}

// The status a front end ends with, once it has printed all it prints: `status`, unless the
// run would succeed but standard output or standard error did not take everything printed
// there (a full disk, a closed stream). Then the run fails with the line an output "-" that
// cannot be written gives, "Failed to write standard output", since a run whose text was
// lost must not pass for one that was read. A run that failed already has said why.
inline int StatusAfterPrinting(int status) {
  if (status != kSuccess) return status;
  if (!platform::AllWritten(platform::Stream::kOut)) {
    PrintProblem(Problem("Failed to write standard output"));
    return kFailure;
  }
  if (!platform::AllWritten(platform::Stream::kErr)) {
    PrintProblem(Problem("Failed to write standard error"));  // most likely lost too
    return kFailure;
  }
  return status;
}

}  // namespace palvex
