#include "cli_shared/staged_outputs.h"

#include <atomic>
#include <chrono>
#include <cstdint>

#include "cli_shared/standard_stream_path.h"
#include "platform/wide_file.h"
#include "platform/file_replacement.h"
#include "platform/standard_streams.h"
#include "platform/wide_text.h"

namespace palvex {
namespace {

// How an output reaches its target, in the order they are written.
enum class Route { kStaged, kDirect, kStandardOutput };

Route RouteOf(const std::wstring& path) {
  if (IsStandardStream(path)) return Route::kStandardOutput;
  return platform::KindOfPath(path.c_str()) == platform::PathKind::kOther ? Route::kDirect
                                                                          : Route::kStaged;
}

// A name for the temporary beside `target`: in the same folder, so that the final rename
// stays within one file system, and short, so that a target whose name is as long as the
// folder allows still gets one. The number only has to differ between tries; CreateNewFile
// refuses any name already taken.
std::wstring TemporaryName(const std::wstring& target, std::uint64_t attempt) {
  static const std::uint64_t seed = static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  std::uint64_t mixed = seed + attempt * 0x9E3779B97F4A7C15ull;  // splitmix64
  mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
  mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
  mixed ^= mixed >> 31;
  std::wstring name = platform::FolderOf(target) + L".palvex-";
  for (int shift = 28; shift >= 0; shift -= 4) {
    name.push_back(L"0123456789abcdef"[(mixed >> shift) & 15]);
  }
  return name + L".tmp";
}

std::FILE* CreateTemporary(const std::wstring& target, std::wstring& temporary) {
  // Shared by the threads of a batch, each staging its own files.
  static std::atomic<std::uint64_t> attempts = 0;
  for (int tries = 0; tries < 16; ++tries) {
    temporary = TemporaryName(target, attempts++);
    if (std::FILE* file = platform::CreateNewFile(temporary.c_str())) return file;
  }
  temporary.clear();
  return nullptr;
}

std::string FailedToWrite(const PendingOutput& output) {
  return "Failed to write " + platform::EncodeBytes(output.name);
}

// Writes one output by its route; a staged one leaves its temporary's name in `temporary`
// as soon as the file exists, so that it is removed whatever happens next.
Expected<void> WriteOne(const PendingOutput& output, Route route, std::wstring& temporary) {
  std::FILE* file = nullptr;
  switch (route) {
    case Route::kStaged: file = CreateTemporary(output.path, temporary); break;
    case Route::kDirect: file = platform::WideOpen(output.path.c_str(), L"wb"); break;
    case Route::kStandardOutput: file = platform::BinaryStandardOutput(); break;
  }
  if (file == nullptr) {
    return Problem("File " + platform::EncodeBytes(output.name) + " cannot be opened")
        .Then(FailedToWrite(output));
  }
  // A full disk or an I/O error may show at any of these steps, the close included.
  Expected<void> written = output.write(file);
  bool stream_failed = std::fflush(file) != 0 || std::ferror(file) != 0;
  if (route != Route::kStandardOutput && std::fclose(file) != 0) stream_failed = true;
  if (!written) return std::move(written).problem().Then(FailedToWrite(output));
  if (stream_failed) return Problem(FailedToWrite(output));
  return {};
}

}  // namespace

PendingOutput BytesOutput(std::wstring path, std::wstring name, std::string bytes) {
  return {std::move(path), std::move(name),
          [bytes = std::move(bytes)](std::FILE* file) -> Expected<void> {
            if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
              return Problem();
            }
            return {};
          }};
}

Expected<void> WriteWholeOrNotAtAll(const std::vector<PendingOutput>& outputs) {
  std::vector<Route> routes;
  for (const PendingOutput& output : outputs) routes.push_back(RouteOf(output.path));
  std::vector<std::wstring> temporaries(outputs.size());

  Expected<void> complete;
  for (const Route pass : {Route::kStaged, Route::kDirect, Route::kStandardOutput}) {
    for (std::size_t i = 0; i < outputs.size() && complete; ++i) {
      if (routes[i] == pass) complete = WriteOne(outputs[i], pass, temporaries[i]);
    }
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (temporaries[i].empty()) continue;
    if (complete && !platform::RenameOver(temporaries[i].c_str(), outputs[i].path.c_str())) {
      complete = Problem(FailedToWrite(outputs[i]));
    }
    if (!complete) platform::RemoveFile(temporaries[i].c_str());
  }
  return complete;
}

}  // namespace palvex
