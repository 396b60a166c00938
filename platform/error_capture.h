#pragma once

#include <string>
#include <string_view>

namespace palvex::platform {

// While it lives, what the calling thread would write to standard error through the console
// writer (and libpng's own lines, see png/png_setup.cpp) is appended to `into` instead, so
// that a batch can tell each file's errors apart and print them in order. Other threads and
// standard output are not affected. Captures nest: the innermost one collects.
class ErrorCapture {
 public:
  explicit ErrorCapture(std::string& into);
  ~ErrorCapture();
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

 private:
  std::string* outer_;
};

// Appends `bytes` to the calling thread's capture and returns true, or returns false when
// none is active.
bool CaptureError(std::string_view bytes);

}  // namespace palvex::platform
