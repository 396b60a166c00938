/*
 * Gives the tests their temporary files, captured console output, PNG fixtures, reference images
 * and runs of the palvex program, with separate Windows and POSIX code where the system differs.
 * Paths travel as byte strings and pass through FsPath wherever a file system path is needed.
 * ConsoleCapture redirects the messages of code that runs inside the test process, while RunPalvex
 * starts a child process, sends its streams to files in a TempDir, waits for it and reads the
 * files back. Both depend on TempDir, whose destructor deletes the directory, so results are
 * copied out as strings before it goes.
 */
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. Spawn passes it on, so that the child gets the
// test's environment.
extern char** environ;
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/console.h"
#include "platform/wide_text.h"

namespace palvex::test {

#ifdef _WIN32

namespace {

// A path given relative to the directory of the test program: the build tree's paths are
// Linux paths, which a test program under Wine cannot use as they stand.
std::filesystem::path BesideTestProgram(const char* relative) {
  // GetModuleFileNameW returns the full buffer size when the path was cut, so only a smaller
  // length means that the whole path is there. Otherwise the buffer doubles and the call is
  // repeated.
  std::wstring module(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, module.data(), module.size());
    if (length < module.size()) {
      module.resize(length);
      break;
    }
    module.resize(module.size() * 2);
  }
  return (std::filesystem::path(module).parent_path() / FsPath(relative)).lexically_normal();
}

}  // namespace

TempDir::TempDir() {
  // The generator is static, so a second TempDir in the same process continues the sequence and
  // does not start it again. The process id keeps test programs that run at the same time apart.
  static std::mt19937 random{std::random_device{}() ^ GetCurrentProcessId()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        base / ("palvex-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(random()));
    // CreateDirectoryW fails on a name that exists, so success means the directory is new and
    // belongs to this object. Any failure leads to another name, up to 100 times.
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

std::filesystem::path FsPath(std::string_view bytes) {
  return std::filesystem::path(platform::DecodeBytes(bytes));
}

// _wfopen takes the mode as wide text too, so both arguments are decoded.
std::FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(FsPath(path).c_str(), platform::DecodeBytes(mode).c_str());
}

#else

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "palvex-test-XXXXXX").string();
  // mkdtemp creates the directory and writes its real name over the X characters, so the pattern
  // must be writable and holds the final path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

std::filesystem::path FsPath(std::string_view bytes) { return std::filesystem::path(bytes); }

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

#endif

// Only builds the path; nothing is created on disk.
std::string TempDir::File(std::string_view name) const { return (path_ / FsPath(name)).string(); }

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken permissions away from the directory, which would stop the removal.
  // Errors are ignored, since a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

// Binary mode keeps "\r\n" and 0x1A as they are in the file. A file that cannot be opened reads as
// an empty string, so use FileExists to tell the two apart.
std::string ReadFile(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(FsPath(path), ignored);
}

std::string DataFile(std::string_view name) {
#ifdef _WIN32
  return (BesideTestProgram(PALVEX_TEST_DATA_DIR) / FsPath(name)).string();
#else
  return std::string(PALVEX_TEST_DATA_DIR) + "/" + std::string(name);
#endif
}

std::wstring Wide(std::string_view bytes) { return platform::DecodeBytes(bytes); }

#ifdef _WIN32

ConsoleCapture::ConsoleCapture()
    : out_(OpenFile(files_.File("out"), "w+b")), err_(OpenFile(files_.File("err"), "w+b")) {
  platform::SetConsoleStreams(out_, err_);
}

ConsoleCapture::~ConsoleCapture() {
  // The console lets go of the streams before they are closed, so it is not left with dangling
  // pointers. The files must be closed before files_ is destroyed, as Windows does not delete a
  // file that the C runtime still holds open.
  platform::SetConsoleStreams(nullptr, nullptr);
  std::fclose(out_);
  std::fclose(err_);
}

namespace {

// Returns everything written so far, not just what is new since the last call. The final seek to
// the end lets later messages append, and C asks for such a call when a stream changes from
// reading to writing.
std::string Contents(std::FILE* file) {
  std::fflush(file);
  std::string bytes;
  std::rewind(file);
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    bytes.append(buffer, got);
  }
  std::fseek(file, 0, SEEK_END);
  return bytes;
}

}  // namespace

std::string ConsoleCapture::Out() { return Contents(out_); }
std::string ConsoleCapture::Err() { return Contents(err_); }

#else

ConsoleCapture::ConsoleCapture()
    : out_(open_memstream(&out_buffer_, &out_size_)),
      err_(open_memstream(&err_buffer_, &err_size_)) {
  platform::SetConsoleStreams(out_, err_);
}

ConsoleCapture::~ConsoleCapture() {
  platform::SetConsoleStreams(nullptr, nullptr);
  std::fclose(out_);
  std::fclose(err_);
  // The buffers of open_memstream belong to the caller. Closing may still move them, so they are
  // freed only after fclose.
  std::free(out_buffer_);
  std::free(err_buffer_);
}

std::string ConsoleCapture::Out() {
  // open_memstream brings the buffer pointer and the size up to date only on a flush or a close,
  // so both are read after this line.
  std::fflush(out_);
  return std::string(out_buffer_, out_size_);
}

std::string ConsoleCapture::Err() {
  std::fflush(err_);
  return std::string(err_buffer_, err_size_);
}

#endif

PngFixture ExamplePng() {
  PngFixture png;
  png.width = 2;
  png.height = 2;
  png.color_type = PNG_COLOR_TYPE_PALETTE;
  png.bit_depth = 1;
  // With 1 bit per sample, WritePngFixture packs the two rows into the bytes 0x40 and 0x80.
  png.samples = {0, 1, 1, 0};
  png.palette = {0x000000, 0xFFFFFF};
  return png;
}

// Writes the samples exactly as the fixture gives them, without any conversion by libpng. The
// fixture must hold width * height * channels samples, each small enough for the bit depth, since
// the packing does not mask them.
void WritePngFixture(const std::string& path, const PngFixture& fixture) {
  std::FILE* file = OpenFile(path, "wb");
  if (file == nullptr) throw std::runtime_error("cannot create " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const int channels = fixture.color_type == PNG_COLOR_TYPE_RGB         ? 3
                       : fixture.color_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                       : fixture.color_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                          : 1;
  const std::size_t samples_per_row = std::size_t{fixture.width} * channels;
  // Pack the samples by hand: most significant bits first below 8 bits, big-endian at 16.
  const std::size_t row_bytes = (samples_per_row * fixture.bit_depth + 7) / 8;
  std::vector<std::vector<png_byte>> rows(fixture.height, std::vector<png_byte>(row_bytes, 0));
  for (std::uint32_t y = 0; y < fixture.height; ++y) {
    for (std::size_t s = 0; s < samples_per_row; ++s) {
      const std::uint32_t value = fixture.samples.at(y * samples_per_row + s);
      if (fixture.bit_depth == 16) {
        rows[y][2 * s] = static_cast<png_byte>(value >> 8);
        rows[y][2 * s + 1] = static_cast<png_byte>(value);
      } else {
        const std::size_t bit = s * fixture.bit_depth;
        // At 2 bits, sample 1 starts at bit 2 and is shifted by 8 - 2 - 2 = 4, into the second
        // highest pair. At 8 bits the shift is 0.
        const int shift = 8 - fixture.bit_depth - static_cast<int>(bit % 8);
        rows[y][bit / 8] |= static_cast<png_byte>(value << shift);
      }
    }
  }
  std::vector<png_bytep> row_pointers;
  for (auto& row : rows) row_pointers.push_back(row.data());
  std::vector<png_color> palette;
  for (std::uint32_t color : fixture.palette) {
    palette.push_back({static_cast<png_byte>(color >> 16), static_cast<png_byte>(color >> 8),
                       static_cast<png_byte>(color)});
  }
  // libpng reports an error by jumping back to this point. The vectors are all built above it, so
  // the jump skips no destructor, and the exception then releases them in the normal way.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    throw std::runtime_error("libpng could not write " + path);
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bit_depth, fixture.color_type,
               fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  // libpng gets pointers into `rows`, which must therefore stay alive and unchanged until
  // png_write_png returns.
  png_set_rows(png, info, row_pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// The same size and seed give the same image on every platform. Red rises from left to right, blue
// from top to bottom, and green and alpha are noise.
RgbaImage NoisyRgba(std::int32_t width, std::int32_t height, std::uint32_t seed) {
  RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    // The 32-bit product wraps on purpose. The bytes are taken from the upper half, because the
    // low bits of such a generator repeat after a short period.
    seed = seed * 1664525u + 1013904223u;
    const std::size_t pixel = i / 4;
    image.rgba[i] = static_cast<std::uint8_t>(pixel % width * 255 / width);
    image.rgba[i + 1] = static_cast<std::uint8_t>(seed >> 24);
    image.rgba[i + 2] = static_cast<std::uint8_t>(pixel / width * 255 / height);
    const std::uint8_t alpha = static_cast<std::uint8_t>(seed >> 16);
    // Gives all three kinds of pixel: 0 to 63 become fully transparent, 161 to 255 fully opaque,
    // and 64 to 160 stay partly transparent.
    image.rgba[i + 3] = alpha < 64 ? 0 : alpha > 160 ? 255 : alpha;
  }
  return image;
}

// Computes each output pixel as the average of the source area it covers, in integers and without
// rounding before the final division. Source positions are scaled by the output size and output
// positions by the source size, so that all edges are whole numbers. From width 3 to 2, output 0
// covers 0..3: source 0 covers 0..2 and weighs 2, source 1 covers 2..4 and weighs 1.
RgbaImage AreaAverage(const RgbaImage& source, Extent working) {
  const auto overlap = [](std::int64_t a, std::int64_t a_end, std::int64_t b, std::int64_t b_end) {
    return std::max<std::int64_t>(0, std::min(a_end, b_end) - std::max(a, b));
  };
  const std::int64_t sw = source.width, sh = source.height, ww = working.width,
                     wh = working.height;
  RgbaImage out{working.width, working.height,
                std::vector<std::uint8_t>(std::size_t(ww) * wh * 4)};
  for (std::int64_t j = 0; j < wh; ++j) {
    for (std::int64_t i = 0; i < ww; ++i) {
      std::uint64_t sums[4] = {0, 0, 0, 0};
      // The bound may take in one row too many when the edge falls exactly between rows. Its
      // overlap is 0, so it adds nothing.
      for (std::int64_t y = j * sh / wh; y < std::min(sh, (j + 1) * sh / wh + 1); ++y) {
        const std::int64_t down = overlap(y * wh, (y + 1) * wh, j * sh, (j + 1) * sh);
        for (std::int64_t x = i * sw / ww; x < std::min(sw, (i + 1) * sw / ww + 1); ++x) {
          const std::uint64_t weight =
              down * overlap(x * ww, (x + 1) * ww, i * sw, (i + 1) * sw);
          const std::uint8_t* p = source.rgba.data() + (y * sw + x) * 4;
          // Colours are weighted by alpha, so that the hidden colour of a transparent pixel does
          // not leak into its neighbours.
          for (int c = 0; c < 3; ++c) sums[c] += weight * p[3] * p[c];
          sums[3] += weight * p[3];
        }
      }
      // The weights of one output pixel add up to sw * sh, and adding half of the divisor rounds
      // to the nearest value.
      const std::uint64_t area = std::uint64_t(sw) * sh;
      std::uint8_t* q = out.rgba.data() + (j * ww + i) * 4;
      std::uint64_t alpha = (sums[3] + area / 2) / area;
      // Only a fully opaque area may give 255. An average of 254.6 would round up to it, so it is
      // held at 254.
      if (sums[3] < 255 * area) alpha = std::min<std::uint64_t>(alpha, 254);
      q[3] = static_cast<std::uint8_t>(alpha);
      // A fully transparent area keeps the zeros the vector was filled with, which also avoids
      // dividing by zero.
      for (int c = 0; c < 3 && sums[3] != 0; ++c) {
        q[c] = static_cast<std::uint8_t>((sums[c] + sums[3] / 2) / sums[3]);
      }
    }
  }
  return out;
}

namespace {

std::string ReadAndRemove(const std::string& path) {
  std::string bytes = ReadFile(path);
  std::error_code ignored;
  std::filesystem::remove(FsPath(path), ignored);
  return bytes;
}

}  // namespace

#ifdef _WIN32

namespace {

// One entry of a command line as the C runtime splits it again: in quotes when it holds
// white space or quotes or is empty, with backslashes doubled only before a quote.
void AppendQuoted(std::wstring& line, const std::wstring& entry) {
  if (!entry.empty() && entry.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += entry;
    return;
  }
  line += L'"';
  // Backslashes are held back until the next character is known, because they are special only
  // before a quote. One backslash and a quote become three backslashes and a quote; a backslash
  // before a letter stays single.
  std::size_t backslashes = 0;
  for (const wchar_t character : entry) {
    if (character == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(character == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += character;
  }
  // The closing quote follows directly, so backslashes at the end must be doubled or they would
  // escape it.
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// Drops a "\r" only directly before a "\n"; a lone one stays, so "\r\r\n" becomes "\r\n".
std::string CrLfToLf(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
  }
  return text;
}

HANDLE Inheritable(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  // TRUE marks the handle as inheritable, without which the child could not use it as a standard
  // stream.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProcessResult RunPalvex(const std::vector<std::string>& arguments, const std::string& directory,
                        const std::string& program_name, const std::string& stdin_path) {
  TempDir capture;
  const std::string out_path = capture.File("stdout");
  const std::string err_path = capture.File("stderr");
  const std::filesystem::path binary = BesideTestProgram(PALVEX_BINARY);

  std::wstring line;
  // The name given here is only what the program sees as its own name. CreateProcessW gets the
  // binary separately, so a different name still starts the same program.
  AppendQuoted(line, program_name.empty() ? binary.wstring() : Wide(program_name));
  for (const std::string& argument : arguments) {
    line += L' ';
    AppendQuoted(line, Wide(argument));
  }

  // The POSIX null device by name is Windows' NUL.
  HANDLE input = Inheritable(stdin_path == "/dev/null" ? std::filesystem::path(L"NUL")
                                                       : FsPath(stdin_path),
                             GENERIC_READ, OPEN_EXISTING);
  HANDLE output = Inheritable(FsPath(out_path), GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE error = Inheritable(FsPath(err_path), GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION process{};
  ProcessResult result;
  // CreateProcessW may write into the command line, hence the mutable data(). If the start fails,
  // the exit status keeps its default and both outputs are empty.
  if (CreateProcessW(binary.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     FsPath(directory).c_str(), &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    // An exception that ends the process leaves its code, 0xC0000000 and above.
    if (GetExitCodeProcess(process.hProcess, &status) && status < 0xC0000000) {
      result.exit_status = static_cast<int>(status);
    }
    PROCESS_MEMORY_COUNTERS memory{};
    if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory)) {
      result.peak_memory_kb = static_cast<long>(memory.PeakWorkingSetSize / 1024);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // The test's own handles are closed before the files are read and removed, since an open handle
  // would delay the deletion.
  CloseHandle(input);
  CloseHandle(output);
  CloseHandle(error);
  result.raw_out = ReadAndRemove(out_path);
  result.raw_err = ReadAndRemove(err_path);
  result.out = CrLfToLf(result.raw_out);
  result.err = CrLfToLf(result.raw_err);
  return result;
}

#else

namespace {

// Gives the child `descriptor` as `end` says: the file at `captured_path`, /dev/full or none.
void SetUpStream(posix_spawn_file_actions_t& actions, int descriptor, StreamEnd end,
                 const std::string& captured_path) {
  switch (end) {
    case StreamEnd::kCaptured:
      posix_spawn_file_actions_addopen(&actions, descriptor, captured_path.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
      break;
    case StreamEnd::kFull:
      // Opening /dev/full succeeds but each write to it fails as on a full disk, so the child
      // meets the error only when it writes.
      posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/full", O_WRONLY, 0);
      break;
    case StreamEnd::kClosed: posix_spawn_file_actions_addclose(&actions, descriptor); break;
  }
}

ProcessResult Spawn(const std::vector<std::string>& arguments, const std::string& directory,
                    const std::string& program_name, const std::string& stdin_path,
                    StreamEnd out, StreamEnd err) {
  TempDir capture;
  const std::string out_path = capture.File("stdout");
  const std::string err_path = capture.File("stderr");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdin_path.c_str(), O_RDONLY, 0);
  SetUpStream(actions, 1, out, out_path);
  SetUpStream(actions, 2, err, err_path);
  // The actions run in this order in the child, so a relative stdin_path is resolved against the
  // test's own directory. The program is started after the change, so a relative PALVEX_BINARY
  // would be looked up in `directory`.
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

  std::vector<std::string> entries;
  entries.push_back(program_name.empty() ? std::string(PALVEX_BINARY) : program_name);
  entries.insert(entries.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of `entries`, so the list must be complete before this loop;
  // growing it later could move them.
  for (std::string& entry : entries) argv.push_back(entry.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  ProcessResult result;
  if (posix_spawn(&pid, PALVEX_BINARY, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    struct rusage usage {};
    // wait4 reports the memory use of this one child, where getrusage would combine all children
    // waited for. Linux gives ru_maxrss in kilobytes, so it needs no conversion.
    wait4(pid, &status, 0, &usage);
    // A child ended by a signal has no exit status, so the default stays.
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    result.peak_memory_kb = usage.ru_maxrss;
  }
  posix_spawn_file_actions_destroy(&actions);
  // No line ends are translated here, so the raw and the plain text are equal. A stream that was
  // not captured has no file, and its strings stay empty.
  if (out == StreamEnd::kCaptured) result.out = result.raw_out = ReadAndRemove(out_path);
  if (err == StreamEnd::kCaptured) result.err = result.raw_err = ReadAndRemove(err_path);
  return result;
}

}  // namespace

ProcessResult RunPalvex(const std::vector<std::string>& arguments, const std::string& directory,
                        const std::string& program_name, const std::string& stdin_path) {
  return Spawn(arguments, directory, program_name, stdin_path, StreamEnd::kCaptured,
               StreamEnd::kCaptured);
}

// Lets a test see how the program behaves when its output streams are full or closed. Standard
// input is empty, and the program runs under its own path as its name.
ProcessResult RunPalvexInto(const std::vector<std::string>& arguments,
                            const std::string& directory, StreamEnd out, StreamEnd err) {
  return Spawn(arguments, directory, "", "/dev/null", out, err);
}

#endif

}  // namespace palvex::test
