#include "test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/console.h"
#include "platform/wide_text.h"

extern char** environ;

namespace palvex::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "palvex-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

std::string DataFile(std::string_view name) {
  return std::string(PALVEX_TEST_DATA_DIR) + "/" + std::string(name);
}

std::wstring Wide(std::string_view bytes) { return platform::DecodeBytes(bytes); }

ConsoleCapture::ConsoleCapture()
    : out_(open_memstream(&out_buffer_, &out_size_)),
      err_(open_memstream(&err_buffer_, &err_size_)) {
  platform::SetConsoleStreams(out_, err_);
}

ConsoleCapture::~ConsoleCapture() {
  platform::SetConsoleStreams(nullptr, nullptr);
  std::fclose(out_);
  std::fclose(err_);
  std::free(out_buffer_);
  std::free(err_buffer_);
}

std::string ConsoleCapture::Out() {
  std::fflush(out_);
  return std::string(out_buffer_, out_size_);
}

std::string ConsoleCapture::Err() {
  std::fflush(err_);
  return std::string(err_buffer_, err_size_);
}

void WritePngFixture(const std::string& path, const PngFixture& fixture) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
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
  png_set_rows(png, info, row_pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

namespace {

std::string ReadAndRemove(const std::string& path) {
  std::string bytes = ReadFile(path);
  std::remove(path.c_str());
  return bytes;
}

}  // namespace

ProcessResult RunPalvex(const std::vector<std::string>& arguments, const std::string& directory,
                        const std::string& program_name, const std::string& stdin_path) {
  TempDir capture;
  const std::string out_path = capture.File("stdout");
  const std::string err_path = capture.File("stderr");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdin_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

  std::vector<std::string> entries;
  entries.push_back(program_name.empty() ? std::string(PALVEX_BINARY) : program_name);
  entries.insert(entries.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& entry : entries) argv.push_back(entry.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  ProcessResult result;
  if (posix_spawn(&pid, PALVEX_BINARY, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    result.peak_memory_kb = usage.ru_maxrss;
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = ReadAndRemove(out_path);
  result.err = ReadAndRemove(err_path);
  return result;
}

}  // namespace palvex::test
