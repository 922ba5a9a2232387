// The least a program can do to show the first frame: decode the skin's pictures,
// the start page and the first module with the same decoders, open a 1024x768
// window and present once. web_bench.py times it from exec to that present (through
// first_present.c) beside the real program. usage: minimal_start SKIN_DIR PAGE MODULE
#include <SDL.h>
#include <libopenmpt/libopenmpt.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/imaging/imaging.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: minimal_start SKIN_DIR PAGE MODULE\n");
    return 2;
  }
  std::vector<std::uint32_t> frame(1024 * 768, 0);
  auto blit = [&frame](const fw::imaging::Picture& p, int left, int top) {
    for (int y = 0; y < p.height && top + y < 768; ++y)
      for (int x = 0; x < p.width && left + x < 1024; ++x)
        frame[(top + y) * 1024 + left + x] = p.pixels[static_cast<std::size_t>(y) * p.width + x];
  };
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".jpg" || ext == ".png" || ext == ".bmp") blit(fw::imaging::LoadPicture(entry.path().string()), 0, 0);
  }
  blit(fw::imaging::LoadPicture(argv[2]), 192, 184);
  std::ifstream in(argv[3], std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                              nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!module) return 1;
  std::vector<std::int16_t> audio(2 * 1024);
  openmpt_module_read_interleaved_stereo(module, 44100, 1024, audio.data());

  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("minimal", 0, 0, 1024, 768, SDL_WINDOW_BORDERLESS);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 1024, 768);
  SDL_UpdateTexture(texture, nullptr, frame.data(), 1024 * 4);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
  // Stay up until ended, as the real program does.
  SDL_Event e;
  while (SDL_WaitEvent(&e) && e.type != SDL_QUIT) {
  }
  openmpt_module_destroy(module);
  SDL_Quit();
  return 0;
}
