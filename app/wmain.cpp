#include "app/wmain.h"

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "convert_cli/arguments.h"
#include "convert_cli/run_command.h"
#include "fit_cli/run_fit.h"
#include "convert_cli/image_converter.h"
#include "platform/console.h"
#include "platform/standard_streams.h"
#include "platform/wide_text.h"
#include "view_cli/run_view.h"

namespace {

// An image near the size limit needs about a gigabyte; when that is not to be had, say so
// and fail like any other error instead of aborting.
void OutOfMemory() {
  palvex::platform::Print(palvex::platform::Stream::kErr, L"Error... Out of memory\n");
  std::exit(1);
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  std::set_new_handler(OutOfMemory);
  const std::vector<std::wstring> arguments(argv, argv + argc);
  // `fit` and `view` have their own command lines, but only as the first word: anywhere else
  // they are ordinary words, and the seven commands' rules are untouched.
  if (arguments.size() >= 2 && (arguments[1] == L"fit" || arguments[1] == L"view")) {
    palvex::platform::HoldClosedStandardStreams();
    std::exit(arguments[1] == L"fit" ? palvex::RunFit(arguments) : palvex::RunView(arguments));
  }
  const palvex::ArgumentDecision decision = palvex::HandleArguments(arguments);
  for (const palvex::ConsoleMessage& message : decision.messages) {
    palvex::platform::WriteBytes(message.stream, palvex::platform::EncodeBytes(message.text));
  }
  if (!decision.invocation) std::exit(decision.exit_status);

  // The converter lives until exit(), which ends every path; nothing is torn down before.
  palvex::ImageConverter converter;
  std::exit(palvex::RunCommand(converter, *decision.invocation));
}
