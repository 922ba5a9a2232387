// libFuzzer target: one picture type per executable (FW_FUZZ_EXTENSION), decoded
// from the fuzzer's bytes, whole and in part (the picture view's box and full
// screen, chosen by the first byte; then full screen's part from the bytes the
// box's part kept). A refusal is a fine outcome; a crash, hang,
// leak or sanitizer report is a finding, and so is a decode in part that refuses
// what the whole decode shows or stores bands that do not fit the picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/imaging/imaging.h"

volatile std::uint32_t fuzz_sink = 0;

namespace {

// Every stored word must be readable: the decoders fill what they allocate.
void Fold(const fw::imaging::Picture& picture) {
  std::uint32_t fold = 0;
  for (std::uint32_t p : picture.pixels) fold ^= p;
  fuzz_sink = fold;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bool whole_loaded = false;
  try {
    Fold(fw::imaging::DecodePicture({data, size}, FW_FUZZ_EXTENSION));
    whole_loaded = true;
  } catch (const fw::imaging::PictureError&) {
  }
  const bool centred = size > 0 && (data[0] & 1) != 0;
  const fw::imaging::ShownParts parts = [centred](int width, int height) {
    const fw::imaging::PixelRect screen{(width - 1024) / 2, (height - 768) / 2, 1024, 768};
    const fw::imaging::PixelRect box =
        centred ? fw::imaging::PixelRect{(width - 640) / 2, (height - 473) / 2, 640, 473}
                : fw::imaging::PixelRect{0, 0, 640, 473};
    return std::vector{box, screen};
  };
  try {
    const fw::imaging::Picture picture =
        fw::imaging::DecodePictureParts({data, size}, FW_FUZZ_EXTENSION, parts);
    if (!picture.Consistent()) std::abort();
    Fold(picture);
  } catch (const fw::imaging::PictureError&) {
    // A file cut short after its shown rows is refused in part as it is whole;
    // the converse (refused in part, shown whole) would hide a picture.
    if (whole_loaded) std::abort();
  }
  // The box's part first, then full screen's from the bytes it kept, as the view does.
  try {
    const auto box = std::make_shared<const fw::imaging::Picture>(fw::imaging::DecodePictureParts(
        {data, size}, FW_FUZZ_EXTENSION,
        [&parts](int width, int height) { return std::vector{parts(width, height)[0]}; }));
    const auto screen = fw::imaging::PictureWithParts(box, {parts(box->width, box->height)[1]});
    if (!screen->Consistent()) std::abort();
    Fold(*screen);
  } catch (const fw::imaging::PictureError&) {
    if (whole_loaded) std::abort();
  }
  return 0;
}
