/*
 * Gives the fuzz targets their shared process state and a way to stop on a broken expectation. The
 * first Scratch::Get() makes a uniquely named directory, registers its removal and silences the
 * console; later calls reuse that object. Write stores one input and returns the path that Path
 * caches, and Check aborts when a file operation fails.
 */
#include "fuzz_support.h"

#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/console.h"
#include "platform/wide_text.h"

namespace palvex::fuzz {
namespace {

// A copy of directory_ for RemoveScratch: the static Scratch is destroyed before that handler
// runs, because its destructor is registered only after its constructor returns.
std::string scratch_directory;

void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_directory, ignored);
}

}  // namespace

Scratch& Scratch::Get() {
  static Scratch scratch;
  return scratch;
}

Scratch::Scratch() {
  // Memory-backed when there is one: the targets write and read files on every input.
  const char* base = std::getenv("PALVEX_FUZZ_TMP");
  if (base == nullptr) base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/palvex-fuzz-XXXXXX";
  // mkdtemp fills in the X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("palvex fuzz: mkdtemp");
    std::abort();
  }
  directory_ = scratch_directory = pattern;
  std::atexit(RemoveScratch);

  std::FILE* sink = std::fopen("/dev/null", "w");
  Check(sink != nullptr, "cannot open /dev/null");
  platform::SetConsoleStreams(sink, sink);
}

const std::wstring& Scratch::Path(const char* name) {
  static std::map<std::string, std::wstring> paths;
  // Map nodes never move, so references returned earlier survive later insertions.
  auto [entry, inserted] = paths.try_emplace(name);
  if (inserted) entry->second = platform::DecodeBytes(directory_ + "/" + name);
  return entry->second;
}

const std::wstring& Scratch::Write(const char* name, const std::uint8_t* bytes,
                                   std::size_t size) {
  const std::string path = directory_ + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  Check(file != nullptr, "cannot create a scratch file");
  Check(size == 0 || std::fwrite(bytes, 1, size, file) == size, "cannot write a scratch file");
  // fclose flushes the buffer, so a late write error shows up here.
  Check(std::fclose(file) == 0, "cannot close a scratch file");
  return Path(name);
}

void Check(bool condition, const char* what) {
  if (condition) return;
  // Standard error may be closed for libpng's sake (-close_fd_mask=2); the sanitizer's report
  // channel is not.
  std::fprintf(stderr, "palvex fuzz: invariant broken: %s\n", what);
  __sanitizer_report_error_summary((std::string("palvex invariant broken: ") + what).c_str());
  std::abort();
}

}  // namespace palvex::fuzz
