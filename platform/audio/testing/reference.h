// Renders a module file straight through libopenmpt, with none of the library's
// channel logic: the yardstick that tests and benchmarks hold the library against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct openmpt_module;

namespace fw::audio {

class ReferenceRenderer {
 public:
  // Loads the file with the settings the player uses (filter length 1, default
  // ramping, no Amiga resampler, sub-song 0, once, hard stop at the end).
  // ok() tells whether it loaded.
  explicit ReferenceRenderer(const std::string& path);
  ~ReferenceRenderer();
  ReferenceRenderer(const ReferenceRenderer&) = delete;
  ReferenceRenderer& operator=(const ReferenceRenderer&) = delete;

  bool ok() const { return mod_ != nullptr; }
  // Interleaved stereo float at `rate`; returns the frames rendered (fewer at the end).
  std::size_t Render(float* interleaved_stereo, std::size_t frames, int rate);
  // Renders the rest of the song in blocks and returns its length in frames.
  std::uint64_t FramesToEnd(int rate);

 private:
  openmpt_module* mod_ = nullptr;
};

}  // namespace fw::audio
