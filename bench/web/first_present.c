// Preloaded into the native program by web_bench.py: writes the wall-clock time of
// the first SDL_RenderPresent (the first frame drawn and handed to the window
// system) to the file named by FERNWICK_FIRST_PRESENT.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Renderer SDL_Renderer;

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static void (*real)(SDL_Renderer*);
  static int done;
  if (!real) real = (void (*)(SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  real(renderer);
  if (done) return;
  done = 1;
  const char* path = getenv("FERNWICK_FIRST_PRESENT");
  if (!path) return;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  FILE* f = fopen(path, "w");
  if (!f) return;
  fprintf(f, "%ld.%09ld\n", (long)now.tv_sec, now.tv_nsec);
  fclose(f);
}
