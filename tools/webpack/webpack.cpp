// fernwick-webpack IN OUT: decodes the WMF or EMF picture IN with the desktop's
// decoders and writes what the browser build reads in its place to OUT (see
// platform/imaging/metafile_packed.h). A picture the decoders refuse is written
// as that refusal, so the browser shows the same error box.
// fernwick-webpack --first-frame ISSUE OUT.png: the first frame, as the
// desktop draws it, for the page to show while the program loads.
#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/imaging/imaging.h"
#include "platform/imaging/metafile_packed.h"
#include "tools/webpack/first_frame.h"

namespace {

void PutLe32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::string Extension(const std::string& path) {
  const auto dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--first-frame") {
    try {
      fw::webpack::WriteFirstFrame(argv[2], argv[3]);
    } catch (const std::exception& e) {
      std::cerr << "fernwick-webpack: " << e.what() << '\n';
      return 1;
    }
    return 0;
  }
  if (argc != 3) {
    std::cerr << "usage: fernwick-webpack IN.wmf|IN.emf OUT\n"
                 "       fernwick-webpack --first-frame ISSUE_FOLDER OUT.png\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "fernwick-webpack: cannot read " << argv[1] << '\n';
    return 1;
  }
  const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::uint8_t> out(fw::imaging::kPackedMetafileMagic.begin(),
                                fw::imaging::kPackedMetafileMagic.end());
  try {
    const fw::imaging::Picture picture = fw::imaging::DecodePicture(data, Extension(argv[1]));
    std::vector<std::uint8_t> words;
    words.reserve(picture.pixels.size() * 4);
    for (std::uint32_t w : picture.pixels) PutLe32(&words, w);
    uLongf packed = compressBound(static_cast<uLong>(words.size()));
    std::vector<std::uint8_t> z(packed);
    if (compress2(z.data(), &packed, words.data(), static_cast<uLong>(words.size()), 9) != Z_OK) {
      std::cerr << "fernwick-webpack: compression failed\n";
      return 1;
    }
    out.push_back('P');
    PutLe32(&out, static_cast<std::uint32_t>(picture.width));
    PutLe32(&out, static_cast<std::uint32_t>(picture.height));
    out.insert(out.end(), z.begin(), z.begin() + static_cast<std::ptrdiff_t>(packed));
  } catch (const std::exception& e) {
    out.push_back('E');
    const std::string message = e.what();
    out.insert(out.end(), message.begin(), message.end());
  }
  std::ofstream o(argv[2], std::ios::binary | std::ios::trunc);
  o.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!o) {
    std::cerr << "fernwick-webpack: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
