// Prints the files of a folder in the file list's order, one a line.

#include <cstdio>
#include <exception>

#include "content/listers.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  try {
    fw::content::FileLister files;
    files.SetDirectory(argv[1]);
    if (files.EnterFailed()) {
      std::fprintf(stderr, "%s: cannot enter %s\n", argv[0], argv[1]);
      return 1;
    }
    for (int i = 0; i < files.Count(); ++i) std::printf("%s\n", files.Name(i).c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
  return 0;
}
