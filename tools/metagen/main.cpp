// fernwick-metagen wmf|emf OUT WIDTHxHEIGHT [quadrants|frame|solid|shapes]
// Writes a metafile of exactly that size in pixels at 96 dots per inch.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/metagen/metagen.h"

namespace {

// Returns 2 so that main can end with it directly; bad arguments give 2, while an output file that
// can't be written gives 1.
int Usage() {
  std::fprintf(stderr,
               "usage: fernwick-metagen wmf|emf OUT WIDTHxHEIGHT [quadrants|frame|solid|shapes]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) return Usage();
  const std::string type = argv[1];
  if (type != "wmf" && type != "emf") return Usage();
  fw::metagen::Drawing drawing;
  char x = 0;
  char rest = 0;
  // The trailing %c catches leftover text: "320x200" converts three items, "320x200a" converts
  // four and "320" only one, so the last two are refused.
  if (std::sscanf(argv[3], "%d%c%d%c", &drawing.width, &x, &drawing.height, &rest) != 3 ||
      x != 'x' || !fw::metagen::SizeSupported(drawing.width, drawing.height)) {
    std::fprintf(stderr, "fernwick-metagen: size must be WIDTHxHEIGHT, each 1..32767\n");
    return 2;
  }
  if (argc == 5) {
    const auto pattern = fw::metagen::ParsePattern(argv[4]);
    if (!pattern) {
      std::fprintf(stderr, "fernwick-metagen: unknown pattern '%s'\n", argv[4]);
      return 2;
    }
    drawing.pattern = *pattern;
  }
  const auto bytes = type == "wmf" ? fw::metagen::MakeWmf(drawing) : fw::metagen::MakeEmf(drawing);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  // A failed open, write or closing flush leaves the stream in a failed state, so this one test
  // after close() covers them together.
  if (!out) {
    std::fprintf(stderr, "fernwick-metagen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
