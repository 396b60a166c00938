#include "view_cli/view_input.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "cli_shared/standard_stream_path.h"
#include "im0/encode_im0.h"
#include "im0/layout.h"
#include "platform/standard_streams.h"
#include "platform/wide_file.h"
#include "platform/wide_text.h"
#include "png/color_type_names.h"
#include "png/read_indexed_png.h"

namespace palvex {
namespace {

using platform::EncodeBytes;

constexpr std::array<unsigned char, 8> kPngSignature = {137, 80, 78, 71, 13, 10, 26, 10};

// What is wrong with the input, after its name.
Problem Refusal(const std::wstring& name, const std::string& what) {
  return Problem(EncodeBytes(name) + ": " + what);
}

std::string FailedToRead(const std::wstring& name) { return "Failed to read " + EncodeBytes(name); }

// A stream holding the whole PNG from its start: the input itself when it can go back,
// otherwise (a pipe) a temporary copy of what was read and what follows. Null on failure.
std::FILE* RewoundPng(std::FILE* input, const std::vector<char>& head) {
  if (std::fseek(input, 0, SEEK_SET) == 0) return input;
  std::FILE* copy = std::tmpfile();
  if (copy == nullptr) return nullptr;
  std::vector<char> buffer(head);
  do {
    if (std::fwrite(buffer.data(), 1, buffer.size(), copy) != buffer.size()) {
      std::fclose(copy);
      return nullptr;
    }
    buffer.resize(1 << 16);
    buffer.resize(std::fread(buffer.data(), 1, buffer.size(), input));
  } while (!buffer.empty());
  if (std::ferror(input) != 0 || std::fseek(copy, 0, SEEK_SET) != 0) {
    std::fclose(copy);
    return nullptr;
  }
  return copy;
}

std::string PngKind(std::uint8_t color_type) {
  // libpng reads no other type; the last row stands for any.
  const ColorTypeNames* names = NamesOfColorType(color_type);
  return std::string(names ? names->prose : std::end(kColorTypeNames)[-1].prose);
}

// What p2h would refuse of a PNG by its header alone: its kind, or its size (the file's own).
std::optional<Problem> HeaderRefusal(const std::wstring& name, const PngHeader& header) {
  const std::string kind = PngKind(header.color_type) + " PNG";
  if (header.color_type != 2 && header.color_type != 3) {
    return Refusal(name, (kind.starts_with('R') ? "an " : "a ") + kind +
                             ", which the conversion commands do not take (RGB and palette " +
                             "PNGs only; palvex fit takes any)");
  }
  if (header.width > im0::kMaxSide || header.height > im0::kMaxSide) {
    return Refusal(name, std::to_string(header.width) + "x" + std::to_string(header.height) +
                             " pixels, larger than IM0 allows (" + std::to_string(im0::kMaxSide) +
                             "x" + std::to_string(im0::kMaxSide) + ")");
  }
  return std::nullopt;
}

// The PNG as p2h converts it: its indexed image, the palette reduced to the colours in use.
// What p2h refuses by the header is refused before a pixel is decoded, however many there are.
Expected<Im0Image> ViewPng(std::FILE* file, const std::wstring& name) {
  std::optional<Problem> refusal;
  const auto admit = [&name, &refusal](const PngHeader& header) -> Expected<void> {
    refusal = HeaderRefusal(name, header);
    if (refusal) return *refusal;
    return {};
  };
  IndexedImage image;
  const Expected<PngHeader> read = ReadAdmittedIndexedPng(file, name.c_str(), admit, image);
  if (refusal) return *refusal;
  if (!read) return Problem(read.problem()).Then(FailedToRead(name));
  const std::string kind = PngKind(read->color_type) + " PNG";
  const auto colors_used = std::count(image.used.begin(), image.used.end(), 1);
  if (colors_used > 256) {
    return Refusal(name, std::to_string(colors_used) + " colors, more than IM0 holds (256)");
  }
  const std::optional<Im0Data> data = EncodeIm0(image);  // reduces the palette in place
  if (!data) return Refusal(name, "no IM0 data can be made of it");
  return Im0Image{std::move(image), static_cast<std::int64_t>(data->size()),
                  kind + ", as p2h converts it"};
}

}  // namespace

Expected<Im0Image> ReadViewInput(const std::wstring& path, const std::wstring& name) {
  const bool from_stdin = IsStandardStream(path);
  std::FILE* file =
      from_stdin ? platform::BinaryStandardInput() : platform::WideOpen(path.c_str(), L"rb");
  if (file == nullptr) return Problem("File " + EncodeBytes(name) + " cannot be opened");
  const auto close = [&](std::FILE* stream) {
    if (stream != nullptr && !(from_stdin && stream == file)) std::fclose(stream);
  };

  std::vector<char> head(kPngSignature.size());
  head.resize(std::fread(head.data(), 1, head.size(), file));
  if (head.size() == kPngSignature.size() &&
      std::memcmp(head.data(), kPngSignature.data(), head.size()) == 0) {
    std::FILE* png = RewoundPng(file, head);
    if (png == nullptr) {
      close(file);
      return Problem(FailedToRead(name));
    }
    Expected<Im0Image> viewed = ViewPng(png, name);
    if (png != file) close(png);
    close(file);
    return viewed;
  }

  std::string text(head.begin(), head.end());
  std::array<char, 4096> buffer;
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
    text.append(buffer.data(), got);
    // Enough for ReadIm0TextImage to refuse it as too large: the rest need not be read.
    if (text.size() > kLargestIm0Text) break;
  }
  const bool failed = std::ferror(file) != 0;
  close(file);
  if (failed) return Problem(FailedToRead(name));
  return ReadIm0TextImage(text, name);
}

}  // namespace palvex
