// Feeds bytes through the whole archive door and checks that, whatever they are, nothing is
// left on disk afterwards and nothing was written outside the private folder.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "content/paths.h"
#include "platform/archive/archive.h"

namespace {

std::string MakeFolder(const std::string& pattern) {
  std::string path = pattern;
  if (!mkdtemp(path.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  return path;
}

bool IsEmpty(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool empty = true;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") empty = false;
  }
  closedir(dir);
  return empty;
}

struct Sandbox {
  std::string top;   // the working folder: an escaping entry would land here or above
  std::string base;  // where the private folders are made
  Sandbox() {
    const char* tmp = std::getenv("FW_FUZZ_TMP");
    top = MakeFolder(std::string(tmp && *tmp ? tmp : "/tmp") + "/fw-archive-fuzz-XXXXXX");
    base = top + "/base";
    mkdir(base.c_str(), 0700);
    mkdir((top + "/work").c_str(), 0700);
    if (chdir((top + "/work").c_str()) != 0) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Sandbox sandbox;
  fw::archive::UnpackOptions options;
  options.base = sandbox.base;
  options.guardian = fw::archive::PrivateFolder::Guardian::None;
  // The same checks as the program's, on a scale a fuzzer can afford.
  options.limits.maxBytes = 64 << 20;
  options.limits.maxEntries = 5000;
  options.limits.ratioAfter = 1 << 20;
  try {
    auto issue =
        fw::archive::UnpackIssue(data, size, "fuzz input", fw::content::HoldsIssue, options);
    if (issue->root().rfind(issue->privateFolder(), 0) != 0) std::abort();
  } catch (const fw::archive::ArchiveError&) {
  }
  if (!IsEmpty(sandbox.base) || !IsEmpty(sandbox.top + "/work")) {
    std::fprintf(stderr, "something was left on disk under %s\n", sandbox.top.c_str());
    std::abort();
  }
  DIR* top = opendir(sandbox.top.c_str());
  int entries = 0;
  while (const dirent* entry = readdir(top)) entries += entry->d_name[0] != '.';
  closedir(top);
  if (entries != 2) {
    std::fprintf(stderr, "something was written beside the private folders in %s\n",
                 sandbox.top.c_str());
    std::abort();
  }
  return 0;
}
