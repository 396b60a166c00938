#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "image/extent.h"
#include "image/rgba_image.h"

// Whether this build runs under AddressSanitizer, which makes large allocations and every
// memory access slower: time bounds in tests allow for it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

namespace palvex::test {

// A fresh directory for one test, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` (UTF-8 on Windows) inside the directory, as bytes.
  std::string File(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// The file system's path for a path given as bytes. On Windows the bytes are UTF-8 and
// become the UTF-16 name; std::filesystem would read them in the ANSI code page.
std::filesystem::path FsPath(std::string_view bytes);

// std::fopen for a path given as bytes (see FsPath).
std::FILE* OpenFile(const std::string& path, const char* mode);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
bool FileExists(const std::string& path);

// The path of a file under tests/data.
std::string DataFile(std::string_view name);

// The wide form of a byte path, as the entry point hands it to the converter.
std::wstring Wide(std::string_view bytes);

// Collects what the console writer prints while it lives. libpng's own lines go to the real
// standard error and are not collected.
class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::string Out();
  std::string Err();

 private:
#ifdef _WIN32
  TempDir files_;  // Windows has no memory streams: the text goes to two files
#else
  char* out_buffer_ = nullptr;
  std::size_t out_size_ = 0;
  char* err_buffer_ = nullptr;
  std::size_t err_size_ = 0;
#endif
  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
};

// A PNG fixture. `samples` holds one value per sample, row-major (RGB: 3 per pixel; palette:
// 1 index per pixel), at `bit_depth` bits; `palette` holds 0xRRGGBB colours for PLTE.
struct PngFixture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int color_type = PNG_COLOR_TYPE_RGB;
  int bit_depth = 8;
  bool interlaced = false;
  std::vector<std::uint32_t> samples;
  std::vector<std::uint32_t> palette;
};
void WritePngFixture(const std::string& path, const PngFixture& fixture);

// The 2x2 black-and-white palette image, one bit per pixel, of the worked examples.
PngFixture ExamplePng();

// The result of running the built palvex binary.
struct ProcessResult {
  // What the process wrote. On Windows the standard streams are in text mode and end every
  // line with "\r\n"; here each "\r\n" is "\n", as the same run prints on Linux, and
  // raw_out and raw_err keep the bytes as written.
  std::string out;
  std::string err;
  std::string raw_out;
  std::string raw_err;
  int exit_status = -1;  // -1 when the process did not exit normally
  // The process's largest resident set; on Windows its peak working set, which Wine reports
  // as 0, so that checks of memory bind only on Linux and on Windows itself.
  long peak_memory_kb = 0;
};

// Runs the palvex binary in `directory` with `arguments` after entry 0, which is `program_name`
// (the binary's own path when empty). Standard input is the file `stdin_path` (empty).
ProcessResult RunPalvex(const std::vector<std::string>& arguments, const std::string& directory,
                        const std::string& program_name = "",
                        const std::string& stdin_path = "/dev/null");

#ifndef _WIN32
// What RunPalvexInto gives the process as its standard output or error: a file read back
// afterwards, the device that is always full, or nothing (the stream closed, as by `>&-`).
enum class StreamEnd { kCaptured, kFull, kClosed };

// RunPalvex with standard output and standard error where `out` and `err` say; what was not
// captured reads as empty.
ProcessResult RunPalvexInto(const std::vector<std::string>& arguments,
                            const std::string& directory, StreamEnd out, StreamEnd err);
#endif

// An RGBA picture of gradients under noise, alpha from 0 to 255 with runs of each end.
RgbaImage NoisyRgba(std::int32_t width, std::int32_t height, std::uint32_t seed);

// The working image worked out on its own, pixel by pixel: each working pixel from the area
// it shares with each source pixel, on a scale where source pixel x spans [x * w, (x + 1) * w)
// and working pixel j spans [j * W, (j + 1) * W) (w, W: working and source widths; the same
// down). Rounded as WorkingImageBuilder promises: alpha to nearest but below 255 when any
// source alpha is, colour to nearest of the alpha-weighted mean.
RgbaImage AreaAverage(const RgbaImage& source, Extent working);

}  // namespace palvex::test
