#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "convert_cli/image_converter.h"
#include "png/read_png_rgba.h"
#include "test_support.h"

namespace palvex::test {

// What one ReadPng call leaves behind: its result, palvex's own error lines, whatever libpng
// printed itself on the real standard error, and the record.
struct PngReadOutcome {
  bool ok = false;
  std::string err;
  std::string libpng_err;
  IndexedImage image;
};

inline PngReadOutcome ReadPngWith(ImageConverter& converter, const std::string& path) {
  ConsoleCapture console;
  // libpng writes its lines to the process's standard error, past the console writer.
  testing::internal::CaptureStderr();
  PngReadOutcome outcome;
  outcome.ok = converter.ReadPng(Wide(path).c_str());
  outcome.libpng_err = testing::internal::GetCapturedStderr();
  outcome.err = console.Err();
  EXPECT_EQ(console.Out(), "") << "the reader never writes on standard output";
  outcome.image = converter.image();
  return outcome;
}

inline PngReadOutcome ReadPngFile(const std::string& path) {
  ImageConverter converter;
  return ReadPngWith(converter, path);
}

// What one ReadPngRgba call (fit's reader) leaves behind: its result, its problem's lines
// and the source.
struct RgbaRead {
  bool ok = false;
  std::string err;  // the problem's lines, as a front end prints them
  PngSource source;
};

inline RgbaRead ReadRgba(const std::string& path) {
  RgbaRead read;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return read;
  ConsoleCapture console;
  testing::internal::CaptureStderr();  // libpng's own lines
  Expected<PngSource> source = ReadPngRgba(file, Wide(path).c_str());
  testing::internal::GetCapturedStderr();
  std::fclose(file);
  // A set fitted on threads prints each file's problem with its line: the reader never
  // prints it itself.
  EXPECT_EQ(console.Err(), "") << path;
  read.ok = static_cast<bool>(source);
  if (source) {
    read.source = std::move(*source);
  } else {
    read.err = ErrorLines(source.problem());
  }
  return read;
}

}  // namespace palvex::test
