#pragma once

#include <gtest/gtest.h>

#include <string>

#include "convert_cli/image_converter.h"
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

}  // namespace palvex::test
