// Times the bridge's fit natively, for web/bench.js: the same calls as the page's
// WebAssembly, built with the host's compiler (target web_bench_native, web/CMakeLists.txt).
//
//   bench_native FILE.png RUNS        prints the median milliseconds of one palvex_fit_file
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int palvex_fit_file(const char* arguments, int size, const std::uint8_t* bytes,
                               int bytes_size);

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
  const int runs = std::stoi(argv[2]);
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    // `palvex fit --format hex -o icon.hex icon.png`, each argument ending in a NUL.
    static constexpr char kArguments[] = "fit\0--format\0hex\0-o\0icon.hex\0icon.png";
    if (palvex_fit_file(kArguments, sizeof kArguments, bytes.data(),
                        static_cast<int>(bytes.size())) != 1) {
      return 1;
    }
    times.push_back(std::chrono::duration<double, std::milli>(
                        std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%.2f\n", times[times.size() / 2]);
  return 0;
}
