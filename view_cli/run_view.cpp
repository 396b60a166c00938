#include "view_cli/run_view.h"

#include <optional>
#include <string>

#include "cli_shared/exit_status.h"
#include "cli_shared/command_decision.h"
#include "cli_shared/print_problem.h"
#include "cli_shared/same_place.h"
#include "cli_shared/staged_outputs.h"
#include "cli_shared/standard_stream_path.h"
#include "cli_shared/terminal_view.h"
#include "im0/im0_text_image.h"
#include "image/expand_indexed.h"
#include "platform/console.h"
#include "platform/wide_text.h"
#include "png/write_indexed_png.h"
#include "view_cli/enlarged_image.h"
#include "view_cli/view_arguments.h"
#include "view_cli/view_input.h"

namespace palvex {
namespace {

using platform::Stream;

// The largest side of an enlarged PNG: a bound on its memory (four bytes a pixel while it is
// built), far beyond what a picture of at most 255x255 pixels needs to be seen.
constexpr std::int32_t kLargestEnlargedSide = 4096;

// Refuses an enlargement beyond kLargestEnlargedSide.
Expected<void> ScaleAllowed(const IndexedImage& image, std::int32_t scale) {
  if (image.width * scale <= kLargestEnlargedSide && image.height * scale <= kLargestEnlargedSide) {
    return {};
  }
  return Problem("--scale " + std::to_string(scale) + " makes " +
                 std::to_string(image.width * scale) + "x" + std::to_string(image.height * scale) +
                 " of this " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                 " image: at most " + std::to_string(kLargestEnlargedSide) + " a side");
}

// The command, printing as it goes; RunView holds its status to what was printed.
int ViewAsAsked(const std::vector<std::wstring>& arguments) {
  const ViewArgumentDecision decision = ParseViewArguments(arguments);
  const ViewRequest* const asked = TellDecision(decision);
  if (asked == nullptr) return decision.exit_status;
  const ViewRequest& request = *asked;
  const std::wstring input_name = DisplayName(request.input_path, L"standard input");
  if (request.output_path && !IsStandardStream(request.input_path) &&
      !IsStandardStream(*request.output_path) &&
      SamePlace(*request.output_path, request.input_path)) {
    // The enlarged PNG would take the place of what it shows.
    PrintProblem(Problem("--output " + platform::EncodeBytes(*request.output_path) +
                         " would replace the input " + platform::EncodeBytes(input_name)));
    return kFailure;
  }

  const Expected<Im0Image> viewed = ReadViewInput(request.input_path, input_name);
  if (!viewed) {
    PrintProblem(viewed.problem());
    return kFailure;
  }
  std::string description = DescribeIm0Image(input_name, *viewed);

  if (!request.output_path) {
    const std::string picture = TerminalView(ExpandIndexed(viewed->image));
    platform::WriteBytes(Stream::kOut, description + picture);
    return kSuccess;
  }

  const IndexedImage& image = viewed->image;
  const std::int32_t scale = request.scale;
  if (const Expected<void> allowed = ScaleAllowed(image, scale); !allowed) {
    PrintProblem(allowed.problem());
    return kFailure;
  }
  const std::wstring& output_path = *request.output_path;
  const std::wstring output_name = DisplayName(output_path, L"standard output");
  const PendingOutput output{output_path, output_name, [&image, scale](std::FILE* file) {
                               return WriteIndexedPng(file, EnlargedImage(image, scale));
                             }};
  if (const Expected<void> written = WriteWholeOrNotAtAll({output}); !written) {
    PrintProblem(written.problem());
    return kFailure;
  }
  description += "Output: " + platform::EncodeBytes(output_name) + ", " +
                 std::to_string(image.width * scale) + "x" +
                 std::to_string(image.height * scale) + " (" + std::to_string(scale) +
                 " times)\n";
  // Standard output may carry the PNG itself; the description then goes beside it.
  platform::WriteBytes(IsStandardStream(output_path) ? Stream::kErr : Stream::kOut, description);
  return kSuccess;
}

}  // namespace

int RunView(const std::vector<std::wstring>& arguments) {
  return StatusAfterPrinting(ViewAsAsked(arguments));
}

}  // namespace palvex
