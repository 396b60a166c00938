// The process entry point: hands the argument vector to the program's wide-character entry
// point, each entry decoded losslessly so that paths keep their exact bytes.
#include <string>
#include <vector>

#include "app/wmain.h"
#include "platform/wide_text.h"

int main(int argc, char* argv[]) {
  std::vector<std::wstring> arguments;
  arguments.reserve(argc);
  for (int i = 0; i < argc; ++i) arguments.push_back(palvex::platform::DecodeBytes(argv[i]));
  std::vector<wchar_t*> entries;
  entries.reserve(argc + 1);
  for (std::wstring& argument : arguments) entries.push_back(argument.data());
  entries.push_back(nullptr);
  return wmain(argc, entries.data());
}
