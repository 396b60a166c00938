#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace palvex::fuzz {

// What every target needs once per process: a private scratch directory for the files the
// converter reads and writes, and the console writer pointed at /dev/null so that reports
// and error lines cost little and print nothing.
class Scratch {
 public:
  static Scratch& Get();

  // The wide path of `name` inside the scratch directory, as the converter takes paths.
  const std::wstring& Path(const char* name);

  // The same path as bytes.
  std::string NarrowPath(const char* name) const { return directory_ + "/" + name; }

  // Replaces the file `name` with `bytes`; returns its wide path.
  const std::wstring& Write(const char* name, const std::uint8_t* bytes, std::size_t size);

 private:
  Scratch();
  std::string directory_;
};

// Stops the process with a message when an invariant does not hold. abort() is what
// libFuzzer reports as a crash and saves the input for.
void Check(bool condition, const char* what);

}  // namespace palvex::fuzz
