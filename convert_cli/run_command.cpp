/*
 * Turns each command into a sequence of converter calls and an exit status. Conversions read the
 * input, dump the image if verbose, write the output and then check the data size; the two show
 * commands reduce colours after reading and write no file. The steps work on the converter's one
 * image, so their order decides which state a report shows.
 */
#include "convert_cli/run_command.h"

#include "cli_shared/exit_status.h"
#include "im0/layout.h"
#include "platform/console.h"

namespace palvex {
namespace {

using platform::Print;
using platform::Stream;

// Adds the closing line after whatever the converter printed about the cause, and gives the status
// to return.
int ReadFailed(const Invocation& invocation) {
  Print(Stream::kErr, L"Failed to read %ls\n", invocation.input_path.c_str());
  return kFailure;
}

// After a successful write: the data must fit in one device command.
int CheckSize(const ImageConverter& converter, const Invocation& invocation) {
  // A size equal to the budget still passes. The output file has been written by now, so a failure
  // here changes the message and the exit status, not the file.
  if (converter.DataSize() > im0::kCommandBudget) {
    converter.ShowDataSize();
    Print(Stream::kErr, L"Error... Image data is tool large");
    return kFailure;
  }
  Print(Stream::kOut, L"Convert %ls -> %ls\n", invocation.input_path.c_str(),
        invocation.output_path.c_str());
  return kSuccess;
}

// Colours are reduced before measuring, so the size printed is that of the reduced image.
int ShowSize(ImageConverter& converter, const Invocation& invocation) {
  if (!converter.ReadPng(invocation.input_path.c_str())) return ReadFailed(invocation);
  converter.ReduceColors();
  converter.ShowDataSize();
  return kSuccess;
}

// The first dump must come before ReduceColors, which changes the image in place; the size at the
// end belongs to the second dump.
int ShowInfo(ImageConverter& converter, const Invocation& invocation) {
  if (!converter.ReadPng(invocation.input_path.c_str())) return ReadFailed(invocation);
  Print(Stream::kOut, L"Before color reduction\n");
  Print(Stream::kOut, L"====\n");
  converter.ShowImageInfo();
  converter.ReduceColors();
  Print(Stream::kOut, L"After color reduction\n");
  Print(Stream::kOut, L"====\n");
  converter.ShowImageInfo();
  converter.ShowDataSize();
  return kSuccess;
}

// Reads either text format; the image is written as read, with no call to ReduceColors.
int TextToPng(ImageConverter& converter, const Invocation& invocation, TextFormat format) {
  if (!converter.ReadText(invocation.input_path.c_str(), format)) return ReadFailed(invocation);
  if (invocation.verbose_mode) converter.ShowImageInfo();
  if (!converter.WritePng(invocation.output_path.c_str())) {
    Print(Stream::kErr, L"Error... Decode %ls -> %ls failed\n", invocation.input_path.c_str(),
          invocation.output_path.c_str());
    return kFailure;
  }
  return CheckSize(converter, invocation);
}

// The first verbose dump shows the image as read from the PNG. WriteText may change the image, so
// the size checked at the end is that of the written state.
int PngToText(ImageConverter& converter, const Invocation& invocation, TextFormat format) {
  if (!converter.ReadPng(invocation.input_path.c_str())) return ReadFailed(invocation);
  if (invocation.verbose_mode) converter.ShowImageInfo();
  if (!converter.WriteText(invocation.output_path.c_str(), format)) {
    Print(Stream::kErr, L"Error... Failed to write %ls\n", invocation.output_path.c_str());
    return kFailure;
  }
  // The writer has compacted the palette: this dump shows the image that was written.
  if (invocation.verbose_mode) converter.ShowImageInfo();
  return CheckSize(converter, invocation);
}

}  // namespace

int RunCommand(ImageConverter& converter, const Invocation& invocation) {
  switch (invocation.command) {
    case CommandCode::kShowSize: return ShowSize(converter, invocation);
    case CommandCode::kShowInfo: return ShowInfo(converter, invocation);
    case CommandCode::kDecimalToPng: return TextToPng(converter, invocation, TextFormat::kDecimal);
    case CommandCode::kHexadecimalToPng:
      return TextToPng(converter, invocation, TextFormat::kHexadecimal);
    case CommandCode::kPngToDecimal: return PngToText(converter, invocation, TextFormat::kDecimal);
    case CommandCode::kPngToHexadecimal:
      return PngToText(converter, invocation, TextFormat::kHexadecimal);
    case CommandCode::kPngToCommandFile:
      return PngToText(converter, invocation, TextFormat::kCommandFile);
    case CommandCode::kNone: break;
  }
  // Reached for kNone, which has no work to run, and for a value outside the enumeration.
  return kFailure;
}

}  // namespace palvex
