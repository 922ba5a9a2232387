// skingen: draws the program's artwork and writes it into a folder.
//
//   skingen <output folder>
//
// The output depends only on this source and the installed DejaVu fonts, so
// running it twice gives identical files.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/skingen/skin.h"
#include "tools/skingen/writers.h"

namespace {

constexpr int kJpegQuality = 92;

void Write(const std::string& folder, const std::string& name, const fw::skingen::Bytes& bytes) {
  fw::skingen::WriteFile(folder + "/" + name, bytes);
  std::printf("%-16s %7zu bytes\n", name.c_str(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skingen <output folder>\n");
    return 2;
  }
  const std::string out = argv[1];
  try {
    using namespace fw::skingen;
    Artwork art = DrawArtwork();
    Write(out, "skin.jpg", EncodeJpeg(art.skin, kJpegQuality));
    for (const LitPicture& lit : art.lit) Write(out, lit.file, EncodeJpeg(lit.image, kJpegQuality));
    Write(out, "knob.jpg", EncodeJpeg(art.knob, kJpegQuality));
    Write(out, "glyphs.bmp", EncodeBmp24(art.glyphs));
    Write(out, "icon.ico", EncodeIco24(art.icon));
    Write(out, "icon.png", EncodePng(art.icon));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skingen: %s\n", e.what());
    return 1;
  }
  return 0;
}
