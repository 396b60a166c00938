#pragma once

#include <string>
#include <vector>

namespace palvex::platform {

// While it lives, libpng's own lines ("libpng error: ...", "libpng warning: ...") that the
// calling thread meets are appended to `into`, one entry a line without its line end, instead
// of going to standard error (see png/png_setup.cpp), so that a set fitted on threads keeps
// each file's lines apart and in the order they came. palvex's own problems never come
// through here: they are returned (see image/expected.h). Other threads are not affected.
// Captures nest: the innermost one collects.
class ErrorCapture {
 public:
  explicit ErrorCapture(std::vector<std::string>& into);
  ~ErrorCapture();
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

 private:
  std::vector<std::string>* outer_;
};

// Appends `line` to the calling thread's capture and returns true, or returns false when
// none is active.
bool CaptureErrorLine(const std::string& line);

}  // namespace palvex::platform
