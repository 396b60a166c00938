#include "platform/file_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/wide_text.h"

namespace palvex::platform {
namespace {

// As many links as the kernel itself follows before it gives up with ELOOP.
constexpr int kMostLinksFollowed = 40;

std::string FolderOfBytes(const std::string& path) {
  const std::size_t separator = path.rfind('/');
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

}  // namespace

Destination DestinationOf(const wchar_t* path) {
  std::string bytes = EncodeBytes(path);
  if (bytes.empty()) return {PathKind::kOther, path};
  // The links are followed one by one, not by realpath, which refuses a link that leads to
  // nothing: writing through such a link creates the file it names, and so does replacing.
  for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
    struct stat status {};
    if (lstat(bytes.c_str(), &status) != 0) {
      return {errno == ENOENT ? PathKind::kMissing : PathKind::kOther, DecodeBytes(bytes)};
    }
    if (!S_ISLNK(status.st_mode)) {
      return {S_ISREG(status.st_mode) ? PathKind::kRegularFile : PathKind::kOther,
              DecodeBytes(bytes)};
    }
    char target[PATH_MAX];
    const ssize_t length = readlink(bytes.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) break;
    // A relative target is read from the link's own folder, as the system reads it.
    const std::string leads_to(target, static_cast<std::size_t>(length));
    bytes = leads_to.front() == '/' ? leads_to : FolderOfBytes(bytes) + leads_to;
  }
  // A loop of links, or one that cannot be read: opening it fails as it should.
  return {PathKind::kOther, path};
}

bool MayWrite(const wchar_t* path) {
  const int descriptor =
      open(EncodeBytes(path).c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) return false;
  close(descriptor);
  return true;
}

std::FILE* CreateNewFile(const wchar_t* path, const wchar_t* replaced, CreateFailure& failure) {
  failure = CreateFailure::kNone;
  const std::string bytes = EncodeBytes(path);
  struct stat old {};
  const bool carry = replaced != nullptr && stat(EncodeBytes(replaced).c_str(), &old) == 0;
  // A new output gets 0666 less the umask, as any new file would; a replacement starts private
  // and then takes the old file's permissions, before any byte is written.
  const int descriptor =
      open(bytes.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, carry ? 0600 : 0666);
  if (descriptor < 0) {
    if (errno == EEXIST) {
      failure = CreateFailure::kNameTaken;
    } else if (errno == EACCES || errno == EPERM || errno == EROFS) {
      failure = CreateFailure::kFolderRefuses;
    } else {
      failure = CreateFailure::kOther;
    }
    return nullptr;
  }
  if (carry) {
    // Only the superuser may give a file away; anyone may pass it to a group of their own.
    // Where neither is allowed the file keeps the writer's, as any file they write would.
    if (fchown(descriptor, old.st_uid, old.st_gid) != 0) {
      [[maybe_unused]] const int ignored = fchown(descriptor, static_cast<uid_t>(-1), old.st_gid);
    }
    // After the owner: a change of owner clears the set-user-ID and set-group-ID bits. A file
    // system without permissions refuses, and then held none for the old file either.
    [[maybe_unused]] const int ignored = fchmod(descriptor, old.st_mode & 07777);
  }
  std::FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    close(descriptor);
    unlink(bytes.c_str());
    failure = CreateFailure::kOther;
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
