#include "platform/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/wide_text.h"

namespace palvex::platform {

PathKind KindOfPath(const wchar_t* path) {
  const std::string bytes = EncodeBytes(path);
  if (bytes.empty()) return PathKind::kOther;
  struct stat status {};
  if (lstat(bytes.c_str(), &status) != 0) {
    return errno == ENOENT ? PathKind::kMissing : PathKind::kOther;
  }
  return S_ISREG(status.st_mode) ? PathKind::kRegularFile : PathKind::kOther;
}

std::FILE* CreateNewFile(const wchar_t* path) {
  const std::string bytes = EncodeBytes(path);
  // 0666 less the umask: the file gets the permissions any new output would.
  const int descriptor = open(bytes.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) return nullptr;
  std::FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    close(descriptor);
    unlink(bytes.c_str());
  }
  return file;
}

bool RenameOver(const wchar_t* from, const wchar_t* to) {
  return std::rename(EncodeBytes(from).c_str(), EncodeBytes(to).c_str()) == 0;
}

bool RemoveFile(const wchar_t* path) { return unlink(EncodeBytes(path).c_str()) == 0; }

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t separator = path.rfind(L'/');
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

}  // namespace palvex::platform
