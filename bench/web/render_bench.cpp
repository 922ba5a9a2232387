// render_bench MODULE...: the cost of rendering 60 s of each module with
// libopenmpt as the program plays it (44.1 kHz stereo float, interpolation filter
// length 1, one pass). Built natively and for node by web_bench.py; prints
// "name seconds" per module.
#include <libopenmpt/libopenmpt.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  constexpr int kRate = 44100, kSeconds = 60, kChunk = 1024;
  std::vector<float> buffer(2 * kChunk);
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), {});
    openmpt_module* mod = openmpt_module_create_from_memory2(data.data(), data.size(), nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!mod) {
      std::printf("%s refused\n", argv[i]);
      continue;
    }
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    openmpt_module_set_repeat_count(mod, -1);  // 60 s even of a short module
    const auto start = std::chrono::steady_clock::now();
    long frames = 0;
    while (frames < long{kRate} * kSeconds) {
      const std::size_t got =
          openmpt_module_read_interleaved_float_stereo(mod, kRate, kChunk, buffer.data());
      if (got == 0) break;
      frames += static_cast<long>(got);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s %.4f\n", argv[i], seconds);
    openmpt_module_destroy(mod);
  }
  return 0;
}
