// fernwick-picgen: writes one procedural picture.
//
//   fernwick-picgen KIND WIDTHxHEIGHT OUT [--seed N] [--quality Q] [--bmp-bits 8|24|32]
//   fernwick-picgen --list
//
// OUT's extension picks the format: png, jpg, jpeg, bmp or ico.
#include <charconv>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/picgen/generators.h"
#include "tools/picgen/image_io.h"

namespace {

constexpr const char* kUsage =
    "usage: fernwick-picgen KIND WIDTHxHEIGHT OUT [--seed N] [--quality Q] [--bmp-bits 8|24|32]\n"
    "       fernwick-picgen --list\n";

// Returns a number only if it is the entire text: from_chars skips no leading spaces and accepts
// no plus sign, and the end check refuses leftovers such as the "a" in "12a". Empty text and
// values too large for long long throw as well.
long long ParseNumber(std::string_view text, const char* what) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw std::invalid_argument(std::string("bad ") + what + " \"" + std::string(text) + "\"");
  }
  return value;
}

void ParseSize(std::string_view text, int& width, int& height) {
  // Splits at the first x, so "640x480x2" leaves "480x2" as the height, which ParseNumber then
  // refuses.
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) throw std::invalid_argument("size must be WIDTHxHEIGHT");
  const long long w = ParseNumber(text.substr(0, x), "width");
  const long long h = ParseNumber(text.substr(x + 1), "height");
  // The range is tested while the values are still long long; after a cast to int a huge number
  // could have turned into a small one and passed.
  if (w < 1 || h < 1 || w > 16384 || h > 16384) {
    throw std::invalid_argument("size must be between 1x1 and 16384x16384");
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--list") {
    for (const auto& kind : fw::picgen::Kinds()) {
      std::printf("%-11s %s\n", std::string(kind.name).c_str(), std::string(kind.summary).c_str());
    }
    return 0;
  }
  if (argc < 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    int width = 0, height = 0;
    ParseSize(argv[2], width, height);
    std::uint64_t seed = 1;
    fw::picgen::WriteOptions options;
    for (int i = 4; i < argc; ++i) {
      const std::string_view flag = argv[i];
      // Options come in pairs, and this test runs before the flag is looked at, so an unknown flag
      // at the very end is reported as missing its value.
      if (i + 1 >= argc) throw std::invalid_argument("missing value after " + std::string(flag));
      const std::string_view value = argv[++i];
      if (flag == "--seed") {
        // A negative seed wraps modulo 2^64, so -1 becomes 18446744073709551615.
        seed = static_cast<std::uint64_t>(ParseNumber(value, "seed"));
      } else if (flag == "--quality") {
        options.jpeg_quality = static_cast<int>(ParseNumber(value, "quality"));
      } else if (flag == "--bmp-bits") {
        options.bmp_bits = static_cast<int>(ParseNumber(value, "BMP depth"));
      } else {
        throw std::invalid_argument("unknown option " + std::string(flag));
      }
    }
    const auto image = fw::picgen::Generate(argv[1], width, height, seed);
    fw::picgen::WritePicture(argv[3], image, options);
  } catch (const std::invalid_argument& e) {
    // Bad arguments exit with 2 and the usage text; this handler must precede the general one,
    // which would also match. A WriteError falls through to that one and exits with 1.
    std::fprintf(stderr, "fernwick-picgen: %s\n%s", e.what(), kUsage);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fernwick-picgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
