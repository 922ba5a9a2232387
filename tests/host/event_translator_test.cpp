// The one translation of SDL events both hosts use: presses and double clicks,
// wheel notches from precise wheels, capture, frame mapping and window events.
#include "platform/ui/sdl/event_translator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fw::ui {
namespace {

// Feeds hand-built SDL events to an EventTranslator and checks what reaches a Screen. The helper
// functions zero an event and fill in just the fields a case needs, so no window or event queue is
// involved. The fixture's handlers on the button, the screen and the translator's capture hook all
// append to one log, so comparing it with an expected list checks order and absence as well as
// content. Tests that concern the host rather than the screen check the After value that Translate
// returns.
SDL_Event Press(Uint32 type, int x, int y, Uint8 clicks, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event Wheel(float preciseY, int x, int y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseY = preciseY;
  // The cast drops the fraction, so a turn of 0.5 carries y = 0 and shows up in preciseY alone.
  e.wheel.y = static_cast<Sint32>(preciseY);
  e.wheel.direction = direction;
  e.wheel.mouseX = x;
  e.wheel.mouseY = y;
  return e;
}

SDL_Event Window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

class Translator : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenElement& button = screen_.Add("Button", ElementKind::Picture);
    button.SetBounds(0, 0, 200, 200);
    // The button argument is not logged, so a right press leaves the same "down" entry as a left
    // one.
    button.OnMouseDown = [this](MouseButton, int x, int y) {
      log_.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    };
    button.OnClick = [this] { log_.push_back("click"); };
    screen_.OnMouseWheelUp = [this](int x, int y) {
      log_.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    };
    screen_.OnMouseWheelDown = [this](int x, int y) {
      log_.push_back("dn " + std::to_string(x) + "," + std::to_string(y));
    };
    translator_.capture = [this](bool on) { log_.push_back(on ? "capture" : "release"); };
  }

  // Googletest builds a new fixture for each test, so every test starts with its own screen,
  // translator and empty log.
  Screen screen_;
  EventTranslator translator_;
  std::vector<std::string> log_;
};

TEST_F(Translator, EverySecondPressOfARunIsADoubleClickThatMakesNoClick) {
  // Running to 4 shows that the double click alternates: counts 2 and 4 lack a click, while 3
  // makes one again.
  for (Uint8 clicks = 1; clicks <= 4; ++clicks) {
    translator_.Translate(screen_, Press(SDL_MOUSEBUTTONDOWN, 10, 20, clicks));
    translator_.Translate(screen_, Press(SDL_MOUSEBUTTONUP, 10, 20, clicks));
  }
  const std::vector<std::string> expected = {
      "capture", "down 10,20", "release", "click",    // 1
      "capture", "down 10,20", "release",             // 2: the double click
      "capture", "down 10,20", "release", "click",    // 3
      "capture", "down 10,20", "release"};            // 4
  EXPECT_EQ(log_, expected);
}

TEST_F(Translator, WheelTurnsBecomeWholeNotchesAtTheFramePoint) {
  translator_.frameX = [](int x) { return x / 2; };
  translator_.frameY = [](int y) { return y / 2; };
  struct Case {
    float turned;
    Uint32 direction;
  };
  // Halves of a notch add up; a flipped wheel turns the other way; the rest is kept.
  for (const Case& c : {Case{0.5f, SDL_MOUSEWHEEL_NORMAL}, Case{0.5f, SDL_MOUSEWHEEL_NORMAL},
                        Case{0.25f, SDL_MOUSEWHEEL_NORMAL}, Case{2.0f, SDL_MOUSEWHEEL_FLIPPED}})
    translator_.Translate(screen_, Wheel(c.turned, 300, 100, c.direction));
  // 0.5 + 0.5 gives one notch up, and 0.25 is kept. The flipped 2.0 counts as -2.0, making -1.75:
  // one whole notch down, not two. The pointer at 300,100 halves to 150,50.
  const std::vector<std::string> expected = {"up 150,50", "dn 150,50"};
  EXPECT_EQ(log_, expected);
}

TEST_F(Translator, PressesAreMappedIntoTheFrameAndOtherButtonsTakeNoCapture) {
  translator_.frameX = [](int x) { return x - 100; };
  translator_.frameY = [](int y) { return y - 50; };
  translator_.Translate(screen_, Press(SDL_MOUSEBUTTONDOWN, 110, 60, 1, SDL_BUTTON_RIGHT));
  translator_.Translate(screen_, Press(SDL_MOUSEBUTTONUP, 110, 60, 1, SDL_BUTTON_RIGHT));
  translator_.Translate(screen_, Press(SDL_MOUSEBUTTONDOWN, 110, 60, 1, SDL_BUTTON_X1));
  // The right press maps to 110 - 100 and 60 - 50; its release logs neither "release" nor "click",
  // and the X1 press logs nothing.
  const std::vector<std::string> expected = {"down 10,10"};
  EXPECT_EQ(log_, expected);
}

TEST_F(Translator, FocusLostDuringAPressReleasesItWithoutAClick) {
  translator_.Translate(screen_, Press(SDL_MOUSEBUTTONDOWN, 10, 10, 1));
  EXPECT_EQ(translator_.Translate(screen_, Window(SDL_WINDOWEVENT_FOCUS_LOST)),
            EventTranslator::After::Nothing);
  // Checked before the button-up arrives, so the focus loss alone must have ended the press.
  EXPECT_FALSE(screen_.ButtonHeld());
  translator_.Translate(screen_, Press(SDL_MOUSEBUTTONUP, 10, 10, 1));
  // The first "release" comes from the focus loss, the second from the late button-up, which still
  // makes no click.
  const std::vector<std::string> expected = {"capture", "down 10,10", "release", "release"};
  EXPECT_EQ(log_, expected);
}

TEST_F(Translator, WindowEventsTellTheHostWhatToDo) {
  using After = EventTranslator::After;
  EXPECT_EQ(translator_.Translate(screen_, Window(SDL_WINDOWEVENT_EXPOSED)), After::Present);
  EXPECT_EQ(translator_.Translate(screen_, Window(SDL_WINDOWEVENT_SIZE_CHANGED)), After::Resized);
  SDL_Event device{};
  device.type = SDL_AUDIODEVICEADDED;
  EXPECT_EQ(translator_.Translate(screen_, device), After::NotInput);
  // Must precede the close event, to show that the earlier events left the screen open.
  EXPECT_FALSE(screen_.Closed());
  EXPECT_EQ(translator_.Translate(screen_, Window(SDL_WINDOWEVENT_CLOSE)), After::Nothing);
  EXPECT_TRUE(screen_.Closed());
}

}  // namespace
}  // namespace fw::ui
