/*
 * Holds a per-thread pointer to the innermost collector. Each capture saves the previous pointer
 * and restores it, so captures must end in reverse order.
 */
#include "platform/error_capture.h"

namespace palvex::platform {
namespace {

thread_local std::vector<std::string>* capture = nullptr;

}  // namespace

ErrorCapture::ErrorCapture(std::vector<std::string>& into) : outer_(capture) {
  capture = &into;
}

ErrorCapture::~ErrorCapture() { capture = outer_; }

bool CaptureErrorLine(const std::string& line) {
  if (capture == nullptr) return false;
  capture->push_back(line);
  return true;
}

}  // namespace palvex::platform
