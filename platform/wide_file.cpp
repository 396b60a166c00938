#include "platform/wide_file.h"

#include <sys/stat.h>

#include <string>

#include "platform/wide_text.h"

namespace palvex::platform {

std::FILE* WideOpen(const wchar_t* path, const wchar_t* mode) {
#ifdef __EMSCRIPTEN__
  // The page's module has no file system (FILESYSTEM=0): no path names a file there, and
  // opening one would stop the module.
  (void)path;
  (void)mode;
  return nullptr;
#endif
  const std::string path_bytes = EncodeBytes(path);
  const std::string mode_bytes = EncodeBytes(mode);
  std::FILE* file = std::fopen(path_bytes.c_str(), mode_bytes.c_str());
  if (file == nullptr) return nullptr;
  struct stat status {};
  if (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

}  // namespace palvex::platform
