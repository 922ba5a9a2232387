// The live loop of the SDL host, driven through SDL's own event queue on the
// off-screen video driver: what these tests push is what the loop would have
// read from a window system, stamped with the tick it was queued at.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/screen.h"
#include "platform/ui/sdl/sdl_host.h"

namespace fw::ui {
namespace {

// Adds an event to SDL's queue as it is, timestamp included (SDL_PushEvent
// would stamp it with the current tick).
void Queue(SDL_Event e, Uint32 stamp) {
  e.common.timestamp = stamp;
  ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 1)
      << SDL_GetError();
}

SDL_Event Motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event Button(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event WindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

SDL_Event Key(SDL_Keycode sym, SDL_Scancode code) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = code;
  return e;
}

SDL_Event Quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  return e;
}

class HostLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    // No window system needed: the host accepts the off-screen driver when
    // it is asked for by name.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    host_ = std::make_unique<SdlHost>("host test");
  }
  void TearDown() override {
    host_.reset();
    unsetenv("SDL_VIDEODRIVER");
  }

  int Run(const std::function<void()>& onShow) { return host_->Run(screen_, onShow); }

  Screen screen_;
  std::vector<std::string> log_;
  std::unique_ptr<SdlHost> host_;
};

// The pointer goes onto a button near the right edge and straight out of the
// window: SDL's last move of the leave lands on the edge pixel, over the
// background, which must see no move (its handler would put the button out).
TEST_F(HostLoop, MoveThatBelongsToALeaveReachesNoElement) {
  ScreenElement& back = screen_.Add("Back", ElementKind::Picture);
  back.SetBounds(0, 0, 1024, 768);
  back.OnMouseMove = [&](int x, int y) {
    log_.push_back("back " + std::to_string(x) + "," + std::to_string(y));
  };
  ScreenElement& button = screen_.Add("Button", ElementKind::Picture);
  button.SetBounds(900, 100, 100, 40);
  button.OnMouseMove = [&](int, int) {
    log_.push_back("button");
    // The leave comes as the window system delivers it, after this move.
    Queue(Motion(1023, 120), SDL_GetTicks());
    Queue(WindowEvent(SDL_WINDOWEVENT_LEAVE), SDL_GetTicks());
    Queue(Quit(), SDL_GetTicks());
  };
  EXPECT_EQ(Run([&] { Queue(Motion(950, 120), SDL_GetTicks()); }), 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"button"}));
}

// A heartbeat ticks every second; a press stamped between two of its ticks
// switches on a second timer. The press must be handled after the first tick
// and the second timer must fire a full interval after the press.
TEST_F(HostLoop, EventIsHandledAtItsOwnTimeAfterTheTimersDueBeforeIt) {
  auto note = [&](const std::string& what) {
    log_.push_back(what + "@" + std::to_string(screen_.Now()));
  };
  screen_.AddTimer(1000, true, [&] { note("tick"); });
  Timer& delayed = screen_.AddTimer(1000, false, nullptr);
  ScreenElement& back = screen_.Add("Back", ElementKind::Picture);
  back.SetBounds(0, 0, 1024, 768);
  std::int64_t pressedAt = -1, firedAt = -1;
  back.OnMouseDown = [&](MouseButton, int, int) {
    pressedAt = screen_.Now();
    note("press");
    delayed.SetEnabled(true);
  };
  delayed.OnTimer = [&] {
    firedAt = screen_.Now();
    note("delayed");
    delayed.SetEnabled(false);
  };
  screen_.OnKeyDown = [&](int) { note("key"); };
  // Stamped ahead, so the test waits for nothing: the loop reads the queue at
  // once and moves the clock by the stamps. Its clock starts a little after
  // t0; the half interval between the press and the ticks leaves room.
  EXPECT_EQ(Run([&] {
              const Uint32 t0 = SDL_GetTicks();
              Queue(Button(SDL_MOUSEBUTTONDOWN, 10, 10), t0 + 1500);
              Queue(Button(SDL_MOUSEBUTTONUP, 10, 10), t0 + 1550);
              Queue(Key(SDLK_a, SDL_SCANCODE_A), t0 + 2600);
              Queue(Quit(), t0 + 2700);
            }),
            0);
  ASSERT_EQ(log_.size(), 5u) << ::testing::PrintToString(log_);
  const std::vector<std::string> order = {"tick", "press", "tick", "delayed", "key"};
  for (std::size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(log_[i].substr(0, log_[i].find('@')), order[i]) << ::testing::PrintToString(log_);
  EXPECT_EQ(firedAt - pressedAt, 1000) << ::testing::PrintToString(log_);
}

// Focus goes to another window during a press: the press loses its capture,
// and the busy pointer still reaches the host afterwards.
TEST_F(HostLoop, FocusLossDuringAPressKeepsTheCursorFollowingTheScreen) {
  ScreenElement& back = screen_.Add("Back", ElementKind::Picture);
  back.SetBounds(0, 0, 1024, 768);
  bool followedAfterLoss = false;
  screen_.OnKeyDown = [&](int) {
    EXPECT_EQ(screen_.Captured(), nullptr) << "the press kept its capture";
    followedAfterLoss = static_cast<bool>(screen_.OnCursorChanged);
    screen_.SetBusy(true);
    screen_.SetBusy(false);
  };
  EXPECT_EQ(Run([&] {
              const Uint32 now = SDL_GetTicks();
              Queue(Button(SDL_MOUSEBUTTONDOWN, 10, 10), now);
              Queue(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), now);
              Queue(Key(SDLK_a, SDL_SCANCODE_A), now);
              Queue(Quit(), now);
            }),
            0);
  EXPECT_TRUE(followedAfterLoss) << "the host stopped following the pointer shape";
  EXPECT_FALSE(screen_.OnCursorChanged) << "the screen still calls into the finished host";
}

// Another thread (the live view's watcher) hands the loop a task while it waits with no
// timer due: the task wakes the wait and runs on the loop's own thread.
TEST_F(HostLoop, TaskPostedFromAnotherThreadRunsOnTheLoopsThread) {
  const std::thread::id loopThread = std::this_thread::get_id();
  std::thread::id ranOn;
  std::thread poster;
  EXPECT_EQ(Run([&] {
              poster = std::thread([&] {
                host_->Post([&] {
                  ranOn = std::this_thread::get_id();
                  screen_.Close();
                });
              });
            }),
            0);
  poster.join();
  EXPECT_EQ(ranOn, loopThread);
}

}  // namespace
}  // namespace fw::ui
