// libFuzzer target: one picture type per executable (FW_FUZZ_EXTENSION), decoded
// from the fuzzer's bytes. A refusal is a fine outcome; a crash, hang, leak or
// sanitizer report is a finding.
#include <cstddef>
#include <cstdint>

#include "platform/imaging/imaging.h"

volatile std::uint32_t fuzz_sink = 0;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const fw::imaging::Picture picture =
        fw::imaging::DecodePicture({data, size}, FW_FUZZ_EXTENSION);
    // Every pixel must be readable: the decoders fill what they allocate.
    std::uint32_t fold = 0;
    for (std::uint32_t p : picture.pixels) fold ^= p;
    fuzz_sink = fold;
  } catch (const fw::imaging::PictureError&) {
  }
  return 0;
}
