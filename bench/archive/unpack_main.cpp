// fernwick-unpack-bench ARCHIVE...: unpacks each archive as fernwick does (private folder,
// guardian, limits, root choice) and prints the seconds the unpacking took, without the
// removal that follows.
#include <chrono>
#include <cstdio>
#include <exception>

#include "content/paths.h"
#include "platform/archive/archive.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ARCHIVE...\n", argv[0]);
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    try {
      const auto start = std::chrono::steady_clock::now();
      auto issue = fw::archive::UnpackIssue(argv[i], fw::content::HoldsIssue);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      std::printf("%s %.4f\n", argv[i], took.count());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 2;
    }
  }
  return 0;
}
