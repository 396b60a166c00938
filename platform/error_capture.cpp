#include "platform/error_capture.h"

namespace palvex::platform {
namespace {

thread_local std::string* capture = nullptr;

}  // namespace

ErrorCapture::ErrorCapture(std::string& into) : outer_(capture) { capture = &into; }

ErrorCapture::~ErrorCapture() { capture = outer_; }

bool CaptureError(std::string_view bytes) {
  if (capture == nullptr) return false;
  capture->append(bytes);
  return true;
}

}  // namespace palvex::platform
