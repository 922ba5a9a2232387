/*
 * Drives a Screen's clock by hand and checks which timers fire and when. The tick callbacks append
 * "name@time" strings to a shared log, and AdvanceTime runs the due ticks before it returns, so
 * the log can be compared straight away. During a tick Now() gives that tick's due time rather
 * than the end of the advance, which is how one long advance logs several different times. The
 * busy-pointer test shares the fixture but uses no timer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/screen.h"

namespace fw::ui {
namespace {

struct Clocked : ::testing::Test {
  Screen screen;
  std::vector<std::string> log;
  std::function<void()> Tick(std::string name) {
    return [this, name] { log.push_back(name + "@" + std::to_string(screen.Now())); };
  }
};

TEST_F(Clocked, TimerTicksEveryIntervalAndSeveralTimesInOneAdvance) {
  screen.AddTimer(100, true, Tick("t"));
  screen.AdvanceTime(99);
  EXPECT_TRUE(log.empty());
  screen.AdvanceTime(1);
  screen.AdvanceTime(250);
  EXPECT_EQ(log, (std::vector<std::string>{"t@100", "t@200", "t@300"}));
  EXPECT_EQ(screen.Now(), 350);
  EXPECT_EQ(screen.MsUntilNextTimer(), 50);
}

// With coalescing, the 730 ms stall logs just the first due time of each timer and drops the
// repeats up to 730. The next due times stay on the old multiples, 750 for "u" and 800 for "t", so
// 20 ms remain.
TEST_F(Clocked, AfterAStallTheLiveLoopFiresOnceAndKeepsTheRhythm) {
  screen.AddTimer(100, true, Tick("t"));
  screen.AddTimer(250, true, Tick("u"));
  screen.AdvanceTime(730, /*coalesce=*/true);  // a slow folder read
  EXPECT_EQ(log, (std::vector<std::string>{"t@100", "u@250"}));
  EXPECT_EQ(screen.MsUntilNextTimer(), 20);
  screen.AdvanceTime(70, true);
  EXPECT_EQ(log, (std::vector<std::string>{"t@100", "u@250", "u@750", "t@800"}));
}

TEST_F(Clocked, BusyPointerIsAnnouncedAtOnce) {
  std::vector<CursorShape> shapes;
  screen.OnCursorChanged = [&](CursorShape s) { shapes.push_back(s); };
  screen.SetBusy(true);
  screen.SetBusy(true);
  screen.SetBusy(false);
  EXPECT_EQ(shapes, (std::vector<CursorShape>{CursorShape::Busy, CursorShape::Arrow}));
}

TEST_F(Clocked, TimersFireInTimeOrderAndTiesInOrderOfAdding) {
  screen.AddTimer(100, true, Tick("a"));
  screen.AdvanceTime(30);
  screen.AddTimer(100, true, Tick("b"));  // due at 130, 230
  screen.AddTimer(70, true, Tick("c"));   // due at 100, 170, 240
  screen.AdvanceTime(220);
  EXPECT_EQ(log, (std::vector<std::string>{"a@100", "c@100", "b@130", "c@170", "a@200", "b@230",
                                           "c@240"}));
}

TEST_F(Clocked, SwitchingOnStartsFromNowButAgainWhileOnKeepsTheRhythm) {
  Timer& t = screen.AddTimer(100, false, Tick("t"));
  EXPECT_EQ(screen.MsUntilNextTimer(), -1);
  screen.AdvanceTime(50);
  t.SetEnabled(true);  // due at 150
  // The clock now reads 140. If the second SetEnabled(true) restarted the interval, the tick would
  // move to 240 and the log would still be empty at 150.
  screen.AdvanceTime(90);
  t.SetEnabled(true);  // a key auto-repeat switching it on again: no restart
  screen.AdvanceTime(10);
  EXPECT_EQ(log, (std::vector<std::string>{"t@150"}));
  t.SetEnabled(false);
  screen.AdvanceTime(500);
  EXPECT_EQ(log.size(), 1u);
  t.SetEnabled(true);  // off then on: the interval starts again from now (650)
  screen.AdvanceTime(100);
  EXPECT_EQ(log.back(), "t@750");
}

TEST_F(Clocked, TickCanSwitchTimersOffAndOn) {
  Timer* other = nullptr;
  Timer& first = screen.AddTimer(100, true, [&] {
    log.push_back("first@" + std::to_string(screen.Now()));
    // Both timers are due at 100 and "first" was added earlier, so it runs first and must stop a
    // tick that is already due. The pointer is filled in before the clock moves.
    other->SetEnabled(false);
  });
  other = &screen.AddTimer(100, true, Tick("other"));
  screen.AdvanceTime(100);
  EXPECT_EQ(log, (std::vector<std::string>{"first@100"}));
  first.SetEnabled(false);
  other->SetEnabled(true);
  screen.AdvanceTime(100);
  EXPECT_EQ(log.back(), "other@200");
}

TEST_F(Clocked, TimerWithoutIntervalNeverTicks) {
  screen.AddTimer(0, true, Tick("zero"));
  screen.AdvanceTime(1000);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(screen.MsUntilNextTimer(), -1);
}

TEST_F(Clocked, TicksRunWhileABoxIsOpenAndAThrowingTickShowsTheError) {
  screen.AddTimer(100, true, Tick("t"));
  screen.AddTimer(100, true, [] { throw std::runtime_error("Tick failed"); });
  screen.AdvanceTime(200);
  EXPECT_EQ(log, (std::vector<std::string>{"t@100", "t@200"}));
  ASSERT_NE(screen.CurrentDialog(), nullptr);
  EXPECT_EQ(screen.CurrentDialog()->text, "Tick failed.");
}

}  // namespace
}  // namespace fw::ui
