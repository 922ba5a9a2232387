// The browser compiles each function of the program the first time it runs, and
// libopenmpt hands a module to its format readers one after another until one
// takes it: the first module of a kind not read before, or the first BMP, held the
// page for a tenth of a second while that code was compiled, with the music
// playing. Run once before anything plays, the same code costs nothing later.
#include "platform/ui/sdl/warm_up_web.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/module.h"
#include "platform/imaging/imaging.h"

namespace fw::ui {
namespace {

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// A 4x2 bitmap of the given depth, bottom-up, with a grey palette where it has one.
std::vector<std::uint8_t> SmallBmp(int bits) {
  constexpr int kWidth = 4, kHeight = 2;
  const int colours = bits <= 8 ? 1 << bits : 0;
  const std::size_t row = ((kWidth * bits + 31) / 32) * 4;
  const std::size_t pixels = 14 + 40 + static_cast<std::size_t>(colours) * 4;
  std::vector<std::uint8_t> b(pixels + row * kHeight, 0x40);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 6, 0);
  Put32(b, 10, static_cast<std::uint32_t>(pixels));
  Put32(b, 14, 40);
  Put32(b, 18, kWidth);
  Put32(b, 22, kHeight);
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<std::uint32_t>(bits));
  Put32(b, 30, 0);  // uncompressed
  Put32(b, 34, static_cast<std::uint32_t>(row * kHeight));
  Put32(b, 38, 2835);
  Put32(b, 42, 2835);
  Put32(b, 46, static_cast<std::uint32_t>(colours));
  Put32(b, 50, 0);
  for (int i = 0; i < colours; ++i) {
    const auto grey = static_cast<std::uint8_t>(i * 255 / (colours - 1));
    b[54 + i * 4] = b[55 + i * 4] = b[56 + i * 4] = grey;
    b[57 + i * 4] = 0;
  }
  return b;
}

}  // namespace

void WarmUpDecoders() {
  // Bytes every format reader looks at and refuses.
  const std::vector<std::byte> junk(1084, std::byte{0x5A});
  std::string error;
  (void)audio::Module::Load(junk, audio::ModuleSettings{}, &error);
  for (int bits : {8, 24, 32}) {
    try {
      (void)imaging::DecodePicture(SmallBmp(bits), "bmp");
    } catch (...) {
      // Nothing rides on it: a picture refused here is only code not compiled early.
    }
  }
}

}  // namespace fw::ui
