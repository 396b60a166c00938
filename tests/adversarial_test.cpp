// Damaged, hostile and unusual inputs: whatever palvex is given, it ends with a clear message
// and the right exit status, leaves no file it should not, and stays fast and small.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <zlib.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "im0/encode_im0.h"
#include "convert_cli/image_converter.h"
#include "test_support.h"

#ifdef _WIN32
constexpr const char* kNullDevice = "NUL";
// No sanitizers in the Windows build.
constexpr void (*__sanitizer_set_report_fd)(void*) = nullptr;
#else
constexpr const char* kNullDevice = "/dev/null";
// Present only in sanitizer builds.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));
#endif

namespace palvex::test {
namespace {

// libpng prints a line on standard error for each damaged input; thousands of them would
// bury the test log. A sanitizer report still reaches the real standard error.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(2);
    const int null = open(kNullDevice, O_WRONLY);
    dup2(null, 2);
    close(null);
    if (__sanitizer_set_report_fd != nullptr) {
      __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(saved_)));
    }
  }
  ~QuietStderr() {
    std::fflush(stderr);
    dup2(saved_, 2);
    if (__sanitizer_set_report_fd != nullptr) {
      __sanitizer_set_report_fd(reinterpret_cast<void*>(std::intptr_t{2}));
    }
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// What every successful PNG read leaves: sizes that agree and indices inside the palette.
void ExpectReadImageConsistent(const IndexedImage& image, const std::string& what) {
  EXPECT_GT(image.width, 0) << what;
  EXPECT_GT(image.height, 0) << what;
  EXPECT_EQ(image.pixel_num, image.width * image.height) << what;
  EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(image.pixel_num)) << what;
  EXPECT_EQ(image.palette.size(), static_cast<std::size_t>(image.color_num)) << what;
  EXPECT_EQ(image.used.size(), static_cast<std::size_t>(image.color_num)) << what;
  for (const std::int32_t pixel : image.pixels) {
    ASSERT_TRUE(pixel >= 0 && pixel < image.color_num) << what << ": index " << pixel;
  }
}

std::string Chunk(const std::string& type, const std::string& data) {
  std::string chunk;
  const auto put32 = [&chunk](std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<char>(value >> shift));
  };
  put32(static_cast<std::uint32_t>(data.size()));
  chunk += type + data;
  const std::string covered = type + data;
  put32(static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(covered.data()), static_cast<uInt>(covered.size()))));
  return chunk;
}

// A well-formed PNG whose header claims `width` x `height` and whose image data holds a
// few compressed bytes only.
std::string ClaimingPng(std::uint32_t width, std::uint32_t height, int color_type,
                        bool interlaced) {
  std::string header;
  for (const std::uint32_t side : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<char>(side >> shift));
  }
  header += std::string{8, static_cast<char>(color_type), 0, 0, static_cast<char>(interlaced)};
  const std::string raw(16, '\0');
  std::string compressed(64, '\0');
  uLongf compressed_size = compressed.size();
  compress(reinterpret_cast<Bytef*>(compressed.data()), &compressed_size,
           reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  compressed.resize(compressed_size);
  std::string png = "\x89PNG\r\n\x1a\n";
  png += Chunk("IHDR", header);
  if (color_type == PNG_COLOR_TYPE_PALETTE) png += Chunk("PLTE", std::string(6, '\x7f'));
  png += Chunk("IDAT", compressed);
  png += Chunk("IEND", "");
  return png;
}

TEST(AdversarialPng, EveryPrefixFailsCleanlyAndOnlyTheWholeFileReads) {
  // RGB at 8 and 16 bits, palette at 1 and 2 bits, plain and interlaced.
  const char* names[] = {"basn2c08.png", "cs3n2c16.png", "basn3p01.png", "basi3p02.png",
                         "s09n3p02.png"};
  TempDir work;
  const std::string path = work.File("prefix.png");
  QuietStderr quiet;
  for (const char* name : names) {
    const std::string bytes = ReadFile(DataFile(std::string("pngsuite/") + name));
    ASSERT_FALSE(bytes.empty()) << name;
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
      const std::string what = std::string(name) + " cut to " + std::to_string(length);
      WriteFile(path, std::string_view(bytes).substr(0, length));
      ImageConverter converter;
      ConsoleCapture console;
      const bool read = converter.ReadPng(Wide(path).c_str());
      if (length == bytes.size()) {
        EXPECT_TRUE(read) << what;
        ExpectReadImageConsistent(converter.image(), what);
      } else {
        EXPECT_FALSE(read) << what;
      }
      // Below 8 bytes there is no signature to test; beyond, libpng reports on its own.
      if (length < 8) {
        EXPECT_EQ(console.Err(), "Error... File " + path + " not PNG\n") << what;
      }
      EXPECT_EQ(console.Out(), "") << what;
    }
  }
}

TEST(AdversarialPng, CutFilesFailAtTheCommandLineWithoutOutput) {
  TempDir work;
  const std::string bytes = ReadFile(DataFile("pngsuite/basi3p02.png"));
  WriteFile(work.File("cut.png"), bytes.substr(0, bytes.size() / 2));
  const ProcessResult result = RunPalvex({"p2c", "cut.png"}, work.path().string());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("libpng error: ", 0), 0u) << result.err;
  EXPECT_TRUE(result.err.ends_with("\nFailed to read cut.png\n")) << result.err;
  EXPECT_FALSE(FileExists(work.File("a.txt")));
}

TEST(AdversarialPng, EverySingleBitFlipFailsOrReadsConsistently) {
  const std::string original = ReadFile(DataFile("pngsuite/s09n3p02.png"));
  TempDir work;
  const std::string path = work.File("flipped.png");
  QuietStderr quiet;
  int reads = 0;
  for (std::size_t bit = 0; bit < original.size() * 8; ++bit) {
    std::string bytes = original;
    bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
    WriteFile(path, bytes);
    const std::string what = "bit " + std::to_string(bit);
    ImageConverter converter;
    ConsoleCapture console;
    if (!converter.ReadPng(Wide(path).c_str())) {
      if (bit < 64) {
        EXPECT_EQ(console.Err(), "Error... File " + path + " not PNG\n") << what;
      }
      continue;
    }
    ++reads;
    ExpectReadImageConsistent(converter.image(), what);
    // What was read goes on through the encoder as "p2d" would take it.
    ASSERT_TRUE(EncodeIm0(converter.image()).has_value()) << what;
  }
  EXPECT_GT(reads, 0);  // the flips that land in ancillary chunks are warnings only
}

TEST(AdversarialPng, PaletteIndexBeyondThePlteIsRefused) {
  TempDir work;
  PngFixture fixture;
  fixture.width = 2;
  fixture.height = 2;
  fixture.color_type = PNG_COLOR_TYPE_PALETTE;
  fixture.bit_depth = 2;
  fixture.palette = {0x000000, 0xFFFFFF};  // indices 2 and 3 fit the depth but not the PLTE
  fixture.samples = {0, 1, 3, 0};
  WritePngFixture(work.File("beyond.png"), fixture);

  for (const char* command : {"s", "i", "p2d", "p2h", "p2c"}) {
    const ProcessResult result = RunPalvex({command, "beyond.png"}, work.path().string());
    EXPECT_EQ(result.exit_status, 1) << command;
    EXPECT_EQ(result.out, "") << command;
    // libpng itself warns at the end of the image data, which is read before the refusal.
    EXPECT_EQ(result.err,
              "libpng warning: IDAT: Read palette index exceeding num_palette\n"
              "Error... Pixel index 3 is beyond the 2 colors of the palette\n"
              "Failed to read beyond.png\n")
        << command;
    EXPECT_FALSE(FileExists(work.File("a.txt"))) << command;
  }
}

// A fuzzer-style finding kept as a file: the index beyond the PLTE comes first in the file,
// the missing IEND after it, and the damage is what every command reports.
TEST(AdversarialPng, DamageAfterAPaletteIndexBeyondThePlteIsReportedAsDamage) {
  TempDir work;
  WriteFile(work.File("in.png"),
            ReadFile(DataFile("regressions/png/palette-index-beyond-plte-without-iend.png")));
  for (const char* command : {"s", "i", "p2d", "p2h", "p2c"}) {
    const ProcessResult result = RunPalvex({command, "in.png"}, work.path().string());
    EXPECT_EQ(result.exit_status, 1) << command;
    EXPECT_EQ(result.out, "") << command;
    EXPECT_EQ(result.err, "libpng error: Read Error\nFailed to read in.png\n") << command;
    EXPECT_FALSE(FileExists(work.File("a.txt"))) << command;
  }
}

TEST(AdversarialPng, HugeClaimsAreRefusedOrFailInLittleMemory) {
  struct Case {
    const char* name;
    std::string png;
    const char* own_error;  // the reader's own line, or "" when libpng reports the damage
  };
  const Case cases[] = {
      {"50000x50000 RGB", ClaimingPng(50000, 50000, PNG_COLOR_TYPE_RGB, false),
       "Error... Image size 50000x50000 is larger than 268435456 pixels\n"},
      {"50000x50000 RGB interlaced", ClaimingPng(50000, 50000, PNG_COLOR_TYPE_RGB, true),
       "Error... Image size 50000x50000 is larger than 268435456 pixels\n"},
      {"one row over the bound", ClaimingPng(16384, 16385, PNG_COLOR_TYPE_PALETTE, false),
       "Error... Image size 16384x16385 is larger than 268435456 pixels\n"},
      {"widest libpng allows", ClaimingPng(0x7fffffff, 1, PNG_COLOR_TYPE_PALETTE, false), ""},
      // At the bound the header is accepted; the missing data must not cost the memory
      // that the whole image would. Interlaced images once had all their rows zeroed first.
      // A failed read once kept the pixel memory reserved for the claim until the end.
      {"at the bound", ReadFile(DataFile("regressions/png/rgb-claims-16384x16384.png")), ""},
      {"at the bound interlaced",
       ReadFile(DataFile("regressions/png/interlaced-rgb-claims-16384x16384.png")), ""},
      {"at the bound palette interlaced",
       ReadFile(DataFile("regressions/png/interlaced-palette-claims-16384x16384.png")), ""},
      // Ancillary chunks that claim gigabytes over a few bytes: libpng once allocated and
      // cleared each claim before it found the data missing.
      {"sCAL chunk claims gigabytes",
       ReadFile(DataFile("regressions/png/scal-chunk-claims-gigabytes.png")), ""},
      {"sPLT chunk claims gigabytes",
       ReadFile(DataFile("regressions/png/splt-chunk-claims-gigabytes.png")), ""},
      {"iTXt chunk claims gigabytes",
       ReadFile(DataFile("regressions/png/itxt-chunk-claims-gigabytes.png")), ""},
  };
  TempDir work;
  for (const Case& c : cases) {
    ASSERT_FALSE(c.png.empty()) << c.name;
    WriteFile(work.File("huge.png"), c.png);
    const ProcessResult result = RunPalvex({"p2d", "huge.png"}, work.path().string());
    EXPECT_EQ(result.exit_status, 1) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    if (*c.own_error != '\0') {
      EXPECT_EQ(result.err, std::string(c.own_error) + "Failed to read huge.png\n") << c.name;
    } else {
      EXPECT_NE(result.err.find("libpng error: "), std::string::npos)
          << c.name << ": " << result.err;
      EXPECT_TRUE(result.err.ends_with("\nFailed to read huge.png\n")) << c.name;
    }
    // The whole image would take gigabytes; a refusal needs little more than the process
    // starts with (the sanitizers map an eighth of each block as shadow).
    EXPECT_LT(result.peak_memory_kb, 200 * 1024) << c.name;
    EXPECT_FALSE(FileExists(work.File("a.txt"))) << c.name;
  }
}

// The texts of one 2 x 2 image of two colours, and where their headers end.
struct Im0Text {
  const char* name;
  TextFormat format;
  std::string text;
  std::size_t header_end;  // the length after which every header field is whole
};

TEST(AdversarialIm0Text, EveryPrefixFailsInTheHeaderOrLoadsWithZerosForTheRest) {
  const Im0Text texts[] = {
      {"decimal", TextFormat::kDecimal, "73 77 48 16 15 2 2 1 2 0 0 0 255 255 255 96 ", 22},
      {"hexadecimal", TextFormat::kHexadecimal, "494D30100F02020102000000FFFFFF60", 18},
  };
  TempDir work;
  const std::string path = work.File("prefix.txt");
  const std::string png_path = work.File("prefix.png");
  QuietStderr quiet;
  for (const Im0Text& text : texts) {
    for (std::size_t length = 0; length <= text.text.size(); ++length) {
      const std::string what = std::string(text.name) + " cut to " + std::to_string(length);
      WriteFile(path, text.text.substr(0, length));
      ImageConverter converter;
      ConsoleCapture console;
      const bool read = converter.ReadText(Wide(path).c_str(), text.format);
      const std::string err = console.Err();
      if (length < text.header_end) {
        EXPECT_FALSE(read) << what;
        // One line of the reader's own.
        EXPECT_EQ(err.rfind("Error... ", 0), 0u) << what << ": " << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << what << ": " << err;
        continue;
      }
      ASSERT_TRUE(read) << what << ": " << err;
      EXPECT_EQ(err, "") << what;
      const IndexedImage& image = converter.image();
      EXPECT_EQ(image.width, 2) << what;
      EXPECT_EQ(image.height, 2) << what;
      EXPECT_EQ(image.bit_num, 1) << what;
      EXPECT_EQ(image.color_num, 2) << what;
      EXPECT_EQ(image.palette.size(), 2u) << what;
      EXPECT_EQ(image.pixels.size(), 4u) << what;
      if (length == text.text.size()) {
        EXPECT_EQ(image.palette, (std::vector<std::int32_t>{0x000000, 0xFFFFFF})) << what;
        EXPECT_EQ(image.pixels, (std::vector<std::int32_t>{0, 1, 1, 0})) << what;
      }
      // The rest of "d2p": whatever loaded is written as a PNG.
      EXPECT_TRUE(converter.WritePng(Wide(png_path).c_str())) << what;
    }
  }
}

// Runs palvex in a directory holding a valid PNG, its decimal and hexadecimal texts and an
// empty subdirectory; afterwards the directory must hold exactly these, unchanged.
class AdversarialPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    png_ = ReadFile(DataFile("pngsuite/s03n3p01.png"));
    WriteFile(work_.File("in.png"), png_);
    WriteFile(work_.File("in.dec"), "73 77 48 17 15 3 3 1 2 0 255 0 255 119 0 8 0 ");
    WriteFile(work_.File("in.hex"), "494D30110F0303010200FF00FF77000800");
    std::filesystem::create_directory(work_.path() / "dir");
  }

  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(work_.path())) {
      names.insert(std::filesystem::relative(entry.path(), work_.path()).string());
    }
    return names;
  }

  void ExpectUntouched(const std::string& what) const {
    EXPECT_EQ(Entries(), (std::set<std::string>{"in.png", "in.dec", "in.hex", "dir"})) << what;
    EXPECT_EQ(ReadFile(work_.File("in.png")), png_) << what;
  }

  TempDir work_;
  std::string png_;
};

TEST_F(AdversarialPaths, UnusablePathsFailWithTheirMessagesAndLeaveNoFile) {
  // Longer than any path the system opens, in components of legal length.
  std::string long_path;
  while (long_path.size() < 5000) long_path += std::string(200, 'd') + "/";
  long_path += "in.png";

  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {"text output is a directory", {"p2d", "-o", "dir", "in.png"},
       "Error... File dir cannot be opened\nError... Failed to write dir\n"},
      {"PNG output is a directory", {"d2p", "-o", "dir", "in.dec"},
       "Error... File dir is cannot be opened\nError... Decode in.dec -> dir failed\n"},
#ifndef _WIN32  // Windows has no device that is always full
      {"text output on a full disk", {"p2h", "-o", "/dev/full", "in.png"},
       "Error... Failed to write /dev/full\n"},
      {"command file on a full disk", {"p2c", "-o", "/dev/full", "in.png"},
       "Error... Failed to write /dev/full\n"},
      {"PNG output on a full disk", {"h2p", "-o", "/dev/full", "in.hex"},
       "Error... Decode in.hex -> /dev/full failed\n"},
#endif
      {"output inside a file", {"p2d", "-o", "in.png/a.txt", "in.png"},
       "Error... File in.png/a.txt cannot be opened\nError... Failed to write in.png/a.txt\n"},
      {"PNG input is a directory", {"s", "dir"},
       "Error... File dir cannot be opened\nFailed to read dir\n"},
      {"text input is a directory", {"d2p", "dir"},
       "Error... File dir is cannot be opened\nFailed to read dir\n"},
      {"long PNG input path", {"p2c", long_path},
       "Error... File " + long_path + " cannot be opened\nFailed to read " + long_path + "\n"},
      {"long text input path", {"h2p", long_path},
       "Error... File " + long_path + " is cannot be opened\nFailed to read " + long_path + "\n"},
      {"long output path", {"p2d", "-o", long_path, "in.png"},
       "Error... File " + long_path + " cannot be opened\nError... Failed to write " +
           long_path + "\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = RunPalvex(c.arguments, work_.path().string());
    EXPECT_EQ(result.exit_status, 1) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    ExpectUntouched(c.name);
  }
}

TEST_F(AdversarialPaths, ReadOnlyDirectoryRefusesTheOutput) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps no write permission bits on directories: the read-only "
                  "attribute of a directory does not stop files being created in it";
#else
  // Permission bits do not bind the superuser, as in CI containers.
  if (geteuid() == 0) GTEST_SKIP() << "running as root: a read-only directory is writable";
#endif
  std::filesystem::permissions(work_.path() / "dir", std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
  const ProcessResult text = RunPalvex({"p2d", "-o", "dir/a.txt", "in.png"},
                                       work_.path().string());
  EXPECT_EQ(text.exit_status, 1);
  EXPECT_EQ(text.err,
            "Error... File dir/a.txt cannot be opened\nError... Failed to write dir/a.txt\n");
  const ProcessResult png = RunPalvex({"d2p", "-o", "dir/a.png", "in.dec"},
                                      work_.path().string());
  EXPECT_EQ(png.exit_status, 1);
  EXPECT_EQ(png.err,
            "Error... File dir/a.png is cannot be opened\n"
            "Error... Decode in.dec -> dir/a.png failed\n");
  std::filesystem::permissions(work_.path() / "dir", std::filesystem::perms::owner_all);
  ExpectUntouched("read-only directory");
}

}  // namespace
}  // namespace palvex::test
