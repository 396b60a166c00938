#include "cli_shared/staged_outputs.h"

#include <atomic>
#include <chrono>
#include <cstdint>

#include "cli_shared/standard_stream_path.h"
#include "platform/wide_file.h"
#include "platform/file_replacement.h"
#include "platform/interrupt_cleanup.h"
#include "platform/standard_streams.h"
#include "platform/wide_text.h"

namespace palvex {
namespace {

// How an output reaches its target, in the order they are written.
enum class Route { kStaged, kDirect, kStandardOutput };

struct Plan {
  Route route = Route::kStaged;
  platform::Destination destination;  // where a staged output is renamed to
};

Plan PlanOf(const std::wstring& path) {
  if (IsStandardStream(path)) return {Route::kStandardOutput, {}};
  platform::Destination destination = platform::DestinationOf(path.c_str());
  const Route route =
      destination.kind == platform::PathKind::kOther ? Route::kDirect : Route::kStaged;
  return {route, std::move(destination)};
}

// A staged output's file under its temporary name, from before it is created until it is
// renamed or removed: an interrupt meanwhile removes it.
struct Temporary {
  std::wstring path;
  platform::TemporaryTicket ticket = platform::kNotRegistered;
};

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

std::FILE* CreateTemporary(const platform::Destination& destination, Temporary& temporary,
                           platform::CreateFailure& failure) {
  // Shared by the threads of a batch, each staging its own files.
  static std::atomic<std::uint64_t> attempts = 0;
  const wchar_t* replaced = destination.kind == platform::PathKind::kRegularFile
                                ? destination.final_path.c_str()
                                : nullptr;
  for (int tries = 0; tries < 16; ++tries) {
    temporary.path = TemporaryName(destination.final_path, attempts++);
    // Registered before the file exists, so that it never exists unregistered; should an
    // interrupt come before the creation fails on a name taken, it removes that name's file,
    // which is another run's temporary.
    temporary.ticket = platform::RegisterTemporary(temporary.path.c_str());
    std::FILE* file = platform::CreateNewFile(temporary.path.c_str(), replaced, failure);
    if (file != nullptr) return file;
    platform::UnregisterTemporary(temporary.ticket);
    temporary = {};
    if (failure != platform::CreateFailure::kNameTaken) break;
  }
  return nullptr;
}

// How messages name a folder: without its last separator, "." for the current one.
std::wstring FolderShown(std::wstring folder) {
  if (folder.empty()) return L".";
  if (folder.size() > 1 && (folder.back() == L'/' || folder.back() == L'\\')) folder.pop_back();
  return folder;
}

std::string FailedToWrite(const PendingOutput& output) {
  return "Failed to write " + platform::EncodeBytes(output.name);
}

Problem CannotBeOpened(const PendingOutput& output) {
  return Problem("File " + platform::EncodeBytes(output.name) + " cannot be opened")
      .Then(FailedToWrite(output));
}

// Opens a staged output's temporary. A file that may not be written is refused as the
// converter's outputs refuse it, although a rename could replace it; a file that may be
// written but whose folder takes no new file is told as such.
Expected<std::FILE*> OpenStaged(const PendingOutput& output,
                                const platform::Destination& destination,
                                Temporary& temporary) {
  const bool replacing = destination.kind == platform::PathKind::kRegularFile;
  if (replacing && !platform::MayWrite(destination.final_path.c_str())) {
    return CannotBeOpened(output);
  }
  platform::CreateFailure failure = platform::CreateFailure::kNone;
  std::FILE* file = CreateTemporary(destination, temporary, failure);
  if (file != nullptr) return file;
  if (replacing && failure == platform::CreateFailure::kFolderRefuses) {
    return Problem("Folder " +
                   platform::EncodeBytes(FolderShown(platform::FolderOf(destination.final_path))) +
                   " does not allow creating a file, so " + platform::EncodeBytes(output.name) +
                   " cannot be replaced")
        .Then(FailedToWrite(output));
  }
  return CannotBeOpened(output);
}

// Writes one output by its plan; a staged one leaves its temporary in `temporary` from
// before the file exists, so that it is removed whatever happens next.
Expected<void> WriteOne(const PendingOutput& output, const Plan& plan, Temporary& temporary) {
  std::FILE* file = nullptr;
  switch (plan.route) {
    case Route::kStaged: {
      Expected<std::FILE*> staged = OpenStaged(output, plan.destination, temporary);
      if (!staged) return std::move(staged).problem();
      file = *staged;
      break;
    }
    case Route::kDirect: file = platform::WideOpen(output.path.c_str(), L"wb"); break;
    case Route::kStandardOutput: file = platform::BinaryStandardOutput(); break;
  }
  if (file == nullptr) return CannotBeOpened(output);
  // A full disk or an I/O error may show at any of these steps, the close included.
  Expected<void> written = output.write(file);
  bool stream_failed = std::fflush(file) != 0 || std::ferror(file) != 0;
  if (plan.route != Route::kStandardOutput && std::fclose(file) != 0) stream_failed = true;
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
  std::vector<Plan> plans;
  for (const PendingOutput& output : outputs) plans.push_back(PlanOf(output.path));
  std::vector<Temporary> temporaries(outputs.size());

  Expected<void> complete;
  for (const Route pass : {Route::kStaged, Route::kDirect, Route::kStandardOutput}) {
    for (std::size_t i = 0; i < outputs.size() && complete; ++i) {
      if (plans[i].route == pass) complete = WriteOne(outputs[i], plans[i], temporaries[i]);
    }
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    Temporary& temporary = temporaries[i];
    if (temporary.path.empty()) continue;
    // Renamed to where a link leads, so that the link stays.
    const std::wstring& final_path = plans[i].destination.final_path;
    if (complete && !platform::RenameOver(temporary.path.c_str(), final_path.c_str())) {
      complete = Problem(FailedToWrite(outputs[i]));
    }
    if (!complete) platform::RemoveFile(temporary.path.c_str());
    // Only once the name is gone: renamed, or removed.
    platform::UnregisterTemporary(temporary.ticket);
  }
  return complete;
}

}  // namespace palvex
