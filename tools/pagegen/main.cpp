// fernwick-pagegen: renders one text-art file as a PNG page.
//
//   fernwick-pagegen IN.txt OUT.png [--margin ROWS]
#include <charconv>
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "tools/pagegen/page.h"
#include "tools/picgen/image_io.h"

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: fernwick-pagegen IN.txt OUT.png [--margin ROWS]\n";
  fw::pagegen::PageOptions options;
  if (argc == 5 && std::string_view(argv[3]) == "--margin") {
    const std::string_view value = argv[4];
    // from_chars stops at the first character it cannot use, so the test below also compares end
    // with the value's end: "3x" parses as 3 but is refused.
    const auto [end, error] =
        std::from_chars(value.data(), value.data() + value.size(), options.margin_rows);
    if (error != std::errc() || end != value.data() + value.size() || options.margin_rows < 0) {
      std::fprintf(stderr, "fernwick-pagegen: bad margin \"%s\"\n%s", argv[4], kUsage);
      return 2;
    }
  } else if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "fernwick-pagegen: cannot open %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  try {
    // RenderPage runs before WritePng is entered, so a page with an error does not touch the
    // output file. Both failures end here as exit code 1; bad arguments have already returned 2.
    fw::picgen::WritePng(argv[2], fw::pagegen::RenderPage(text.str(), options));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fernwick-pagegen: %s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}
