// The browser: the work's stack is set aside (Asyncify) for one turn of the page's
// event loop, in which it paints, runs the audio and queues input.
#include <emscripten.h>

#include "platform/breath/breath.h"

namespace fw::breath {
namespace {

// Two frames' time would be a visible stall; one frame's budget less the page's own work.
constexpr double kWorkMs = 25;
double last_breath = 0;

}  // namespace

void LetPageBreathe() {
  const double now = emscripten_get_now();
  if (now - last_breath < kWorkMs) return;
  emscripten_sleep(0);
  last_breath = emscripten_get_now();
}

void TurnBegun() {
  last_breath = emscripten_get_now();
}

}  // namespace fw::breath
