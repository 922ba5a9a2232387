/*
 * Reads a module file into memory and pulls float frames from it through libopenmpt. The
 * constructor does all the setup; if loading fails, mod_ stays null and rendering yields zero
 * frames. Render and FramesToEnd advance the same play position, so counting the frames uses up
 * the song.
 */
#include "platform/audio/testing/reference.h"

#include <libopenmpt/libopenmpt.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace fw::audio {

ReferenceRenderer::ReferenceRenderer(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> data((std::istreambuf_iterator<char>(in)), {});
  // A file that cannot be opened has failbit set without eofbit, so it stops here.
  if (!in && !in.eof()) return;
  mod_ = openmpt_module_create_from_memory2(data.data(), data.size(), openmpt_log_func_silent,
                                            nullptr, openmpt_error_func_ignore, nullptr, nullptr,
                                            nullptr, nullptr);
  if (!mod_) return;
  openmpt_module_set_repeat_count(mod_, 0);
  openmpt_module_set_render_param(mod_, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
  openmpt_module_ctl_set_boolean(mod_, "render.resampler.emulate_amiga", 0);
  openmpt_module_ctl_set_text(mod_, "play.at_end", "stop");
  openmpt_module_select_subsong(mod_, 0);
}

ReferenceRenderer::~ReferenceRenderer() {
  if (mod_) openmpt_module_destroy(mod_);
}

std::size_t ReferenceRenderer::Render(float* interleaved_stereo, std::size_t frames, int rate) {
  if (!mod_ || frames == 0) return 0;
  return openmpt_module_read_interleaved_float_stereo(mod_, rate, frames, interleaved_stereo);
}

std::uint64_t ReferenceRenderer::FramesToEnd(int rate) {
  std::vector<float> block(2 * 4096);
  std::uint64_t total = 0;
  for (;;) {
    const std::size_t n = Render(block.data(), 4096, rate);
    total += n;
    // A short block marks the end: 10000 frames arrive as 4096, 4096 and 1808.
    if (n < 4096) return total;
  }
}

}  // namespace fw::audio
