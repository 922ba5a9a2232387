// The pointer delivery rules of the window, as one table: each row feeds a few
// events to a fresh window and compares what the handlers saw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/screen.h"

namespace fw::ui {
namespace {

// The kinds of step a row can contain. All but the last are input; Cursor feeds nothing in and
// writes the current pointer shape to the log, so its place among the handler calls is compared as
// well.
enum class Ev { Move, Down, Up, Key, Lost, Cursor };

// One step of a row. Which fields count depends on the kind: a key step carries its key code in x,
// and the button and the click count matter for presses, the button also for releases.
struct Step {
  Ev ev;
  int x = 0, y = 0;
  MouseButton button = MouseButton::Left;
  int clicks = 1;
};

Step Move(int x, int y) {
  return {Ev::Move, x, y};
}
// The click count is handed to the window as it stands, so a row can start with a second, third or
// fourth press without feeding the earlier ones. The table expects even counts to suppress the
// click and odd ones to allow it: 2 and 4 give none, 1 and 3 give one.
Step Down(int x, int y, MouseButton b = MouseButton::Left, int clicks = 1) {
  return {Ev::Down, x, y, b, clicks};
}
Step Up(int x, int y, MouseButton b = MouseButton::Left) {
  return {Ev::Up, x, y, b};
}
Step Key(int vkey) {
  return {Ev::Key, vkey};
}
Step Lost() {
  return {Ev::Lost};
}
Step CheckCursor() {
  return {Ev::Cursor};
}

// Anything that is neither left nor right is written as "M"; the expected lists rely on these
// exact letters.
const char* ButtonName(MouseButton b) {
  return b == MouseButton::Left ? "L" : b == MouseButton::Right ? "R" : "M";
}
const char* StateName(DragState s) {
  return s == DragState::Enter ? "Enter" : s == DragState::Move ? "Move" : "Leave";
}

// A window of logging elements:
//   Back   0,0 300x200, every handler (the background)
//   A      10,10 50x50; B 40,40 50x50 above it
//   Hidden 100,10 30x30 hidden; Off 140,10 30x30 disabled
//   Panel  200,100 80x80 with Child at 10,10 20x20 and a hidden child at 40,40;
//          Below (added after the panel, over the same area) stays beneath it
//   Thumb  10,150 10x17 automatic drag, accepts drags over itself
//   Plain  60,150 20x20 without a drag-over handler; NoAccept 90,150 20x20 refuses
class Window {
 public:
  // The order of these calls is the stacking order: a later picture lies above an earlier one,
  // which is why B wins at 45,45. The panel is the exception and stays above a picture added after
  // it. Children are placed relative to their panel: the child at 10,10 in the panel at 200,100
  // covers the window from 210,110, so a move to 215,115 reaches it as 5,5.
  Window() {
    Logged(screen_.Add("Back", ElementKind::Picture), {0, 0, 300, 200});
    Logged(screen_.Add("A", ElementKind::Picture), {10, 10, 50, 50});
    Logged(screen_.Add("B", ElementKind::Picture), {40, 40, 50, 50});
    Logged(screen_.Add("Hidden", ElementKind::Picture), {100, 10, 30, 30}).Hide();
    Logged(screen_.Add("Off", ElementKind::Picture), {140, 10, 30, 30}).SetEnabled(false);
    ScreenElement& panel = Logged(screen_.Add("Panel", ElementKind::Panel), {200, 100, 80, 80});
    Logged(screen_.Add("Child", ElementKind::Picture, &panel), {10, 10, 20, 20});
    Logged(screen_.Add("HiddenChild", ElementKind::Picture, &panel), {40, 40, 20, 20}).Hide();
    Logged(screen_.Add("Below", ElementKind::Picture), {200, 100, 80, 80});
    ScreenElement& thumb = Logged(screen_.Add("Thumb", ElementKind::Picture), {10, 150, 10, 17});
    thumb.autoDrag = true;
    ScreenElement& plain = Logged(screen_.Add("Plain", ElementKind::Picture), {60, 150, 20, 20});
    // Cleared after Logged has set them, because the missing drag-over handler is what this
    // element tests: hovering gives the no-drop cursor and a release gives no drop.
    plain.OnDragOver = nullptr;
    plain.OnDragDrop = nullptr;
    ScreenElement& refuse =
        Logged(screen_.Add("NoAccept", ElementKind::Picture), {90, 150, 20, 20});
    // Replaces just the drag-over handler. The logging drop handler stays in place, so a drop
    // delivered in spite of the refusal would appear as an extra line. The element is captured by
    // reference, so it must stay where it is for as long as the window can call this.
    refuse.OnDragOver = [this, &refuse](ScreenElement& src, int x, int y, DragState s, bool& acc) {
      Log(refuse.Name() + " over " + StateName(s) + " " + Xy(x, y) + " from " + src.Name());
      acc = false;
    };
    // An Escape that ends a drag does not arrive here. A row that sends key 27 twice during a drag
    // therefore logs it once, for the second press, while key 38 gets through with the drag still
    // running.
    screen_.OnKeyDown = [this](int vkey) { Log("key " + std::to_string(vkey)); };
  }

  // Feeds the steps in order and returns everything logged so far. The log is not cleared between
  // calls, so a second run on the same window would begin with the lines of the first.
  std::vector<std::string> Run(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      switch (s.ev) {
        case Ev::Move:
          screen_.PointerMove(s.x, s.y);
          break;
        case Ev::Down:
          screen_.PointerDown(s.button, s.x, s.y, s.clicks);
          break;
        case Ev::Up:
          screen_.PointerUp(s.button, s.x, s.y);
          break;
        case Ev::Key:
          // For a key step, x holds the key code and not a position.
          screen_.KeyDown(s.x);
          break;
        case Ev::Lost:
          // Stands for the system taking the pointer away. It ends a held press without a click
          // and a drag without a drop, though the drag's target is still told that the drag
          // leaves.
          screen_.CaptureLost();
          break;
        case Ev::Cursor: {
          // Asked at this point and not at the end, because the shape changes during a row: NoDrop
          // while the drag hovers over a place that refuses it, Arrow again after the release.
          const CursorShape c = screen_.Cursor();
          Log(std::string("cursor ") + (c == CursorShape::Arrow    ? "Arrow"
                                        : c == CursorShape::NoDrop ? "NoDrop"
                                                                   : "Busy"));
          break;
        }
      }
    }
    return log_;
  }

  // Gives access to the state after a run, for what the log alone cannot show, such as a drag
  // still in progress.
  Screen& screen() { return screen_; }

 private:
  static std::string Xy(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  void Log(std::string s) { log_.push_back(std::move(s)); }

  // Places the element and gives it a full set of logging handlers, then returns it so that the
  // caller can hide, disable or change it. Positions are logged as the handlers receive them,
  // relative to the element: with A at 10,10, a captured move to 150,5 is written as 140,-5.
  ScreenElement& Logged(ScreenElement& e, Rect r) {
    e.SetBounds(r.left, r.top, r.width, r.height);
    // Copied into each handler, since these run long after this call has returned.
    const std::string n = e.Name();
    e.OnMouseDown = [this, n](MouseButton b, int x, int y) {
      Log(n + " down " + ButtonName(b) + " " + Xy(x, y));
    };
    e.OnMouseUp = [this, n](MouseButton b, int x, int y) {
      Log(n + " up " + ButtonName(b) + " " + Xy(x, y));
    };
    e.OnMouseMove = [this, n](int x, int y) { Log(n + " move " + Xy(x, y)); };
    e.OnClick = [this, n] { Log(n + " click"); };
    // Leaves the flag alone, which accepts the drag, and adds "unset" if it arrives false. No
    // expected line contains that word, so the flag has to come in true on each of these calls,
    // including those that report a leave.
    e.OnDragOver = [this, n](ScreenElement& src, int x, int y, DragState s, bool& accept) {
      Log(n + " over " + StateName(s) + " " + Xy(x, y) + " from " + src.Name() +
          (accept ? "" : " unset"));
    };
    e.OnDragDrop = [this, n](ScreenElement& src, int x, int y) {
      Log(n + " drop " + Xy(x, y) + " from " + src.Name());
    };
    return e;
  }

  Screen screen_;
  std::vector<std::string> log_;
};

// One row of the table. The name labels a failure, and the expected list is the complete log in
// order: a missing, extra or swapped call fails the row just as a wrong coordinate does.
struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> expected;
};

const MouseButton R = MouseButton::Right, M = MouseButton::Middle;

// The rows fix these orders. A click comes before the release of the same press, and needs the
// release inside the pressed element even if another covers that point. A press on the thumb gives
// Enter and Move at once. When the target changes, the old one gets Leave with its last position,
// here 2,2, and the new one gets Enter and then Move. A release at a new position first counts as
// a move; then come Leave and, if the target accepts, the drop. Elements span left to left + width
// - 1, so A ends at 59 and x = 60 misses it.
const std::vector<Case> kCases = {
    // Hit testing.
    {"topmost element takes the event", {Move(45, 45)}, {"B move 5,5"}},
    {"lower element where the upper does not reach", {Move(15, 15)}, {"A move 5,5"}},
    {"hidden element is passed over", {Move(105, 15)}, {"Back move 105,15"}},
    {"disabled element is passed over", {Move(145, 15)}, {"Back move 145,15"}},
    {"right and bottom edges are outside",
     {Move(60, 20), Move(20, 60)},
     {"Back move 60,20", "Back move 20,60"}},
    {"panel passes to its shown child", {Move(215, 115)}, {"Child move 5,5"}},
    {"panel takes its area where no child is", {Move(250, 105)}, {"Panel move 50,5"}},
    {"panel skips a hidden child", {Move(245, 145)}, {"Panel move 45,45"}},
    {"outside every element nothing is told", {Move(500, 500)}, {}},
    // Capture and click.
    {"click: press and release inside",
     {Down(15, 15), Up(20, 20)},
     {"A down L 5,5", "A click", "A up L 10,10"}},
    {"capture: moves and release outside go to the pressed element",
     {Down(15, 15), Move(150, 5), Up(150, 5)},
     {"A down L 5,5", "A move 140,-5", "A up L 140,-5"}},
    {"release inside the pressed element but under another still clicks it",
     {Down(15, 15), Up(45, 45)},
     {"A down L 5,5", "A click", "A up L 35,35"}},
    {"release over another element: no click, the other is not told",
     {Down(15, 15), Up(85, 85)},
     {"A down L 5,5", "A up L 75,75"}},
    {"second press of a double click reaches the press handler only",
     {Down(15, 15), Up(15, 15), Down(15, 15, MouseButton::Left, 2), Up(15, 15)},
     {"A down L 5,5", "A click", "A up L 5,5", "A down L 5,5", "A up L 5,5"}},
    {"fourth press counts as a double click too",
     {Down(15, 15, MouseButton::Left, 4), Up(15, 15)},
     {"A down L 5,5", "A up L 5,5"}},
    {"third press clicks",
     {Down(15, 15, MouseButton::Left, 3), Up(15, 15)},
     {"A down L 5,5", "A click", "A up L 5,5"}},
    {"right press does not capture and never clicks",
     {Down(15, 15, R), Move(150, 5), Up(150, 5, R), Down(15, 15, R), Up(15, 15, R)},
     {"A down R 5,5", "Back move 150,5", "Back up R 150,5", "A down R 5,5", "A up R 5,5"}},
    {"middle press behaves like the right one",
     {Down(15, 15, M), Up(150, 5, M)},
     {"A down M 5,5", "Back up M 150,5"}},
    {"right press while the left is held goes to the captured element",
     {Down(15, 15), Down(150, 5, R), Up(150, 5, R), Up(15, 15)},
     {"A down L 5,5", "A down R 140,-5", "A up R 140,-5", "A click", "A up L 5,5"}},
    {"capture loss ends the capture without a click",
     {Down(15, 15), Lost(), Move(150, 5), Up(15, 15)},
     {"A down L 5,5", "Back move 150,5", "A up L 5,5"}},
    {"release without a press goes to the element under the pointer", {Up(15, 15)}, {"A up L 5,5"}},
    // Automatic drag.
    {"drag starts at once, the thumb's press handler is not called",
     {Down(12, 152), CheckCursor(), Key(27)},
     {"Thumb over Enter 2,2 from Thumb", "Thumb over Move 2,2 from Thumb", "cursor Arrow",
      "Thumb over Leave 2,2 from Thumb"}},
    {"drag: enter, move, leave, drop on release",
     {Down(12, 152), Move(150, 100), Move(151, 101), Up(151, 101), CheckCursor()},
     {"Thumb over Enter 2,2 from Thumb", "Thumb over Move 2,2 from Thumb",
      "Thumb over Leave 2,2 from Thumb", "Back over Enter 150,100 from Thumb",
      "Back over Move 150,100 from Thumb", "Back over Move 151,101 from Thumb",
      "Back over Leave 151,101 from Thumb", "Back drop 151,101 from Thumb", "cursor Arrow"}},
    {"drag: a release at a new position moves there first",
     {Down(12, 152), Up(150, 100)},
     {"Thumb over Enter 2,2 from Thumb", "Thumb over Move 2,2 from Thumb",
      "Thumb over Leave 2,2 from Thumb", "Back over Enter 150,100 from Thumb",
      "Back over Move 150,100 from Thumb", "Back over Leave 150,100 from Thumb",
      "Back drop 150,100 from Thumb"}},
    {"drag: right release ends it with a drop",
     {Down(12, 152), Move(150, 100), Up(150, 100, R)},
     {"Thumb over Enter 2,2 from Thumb", "Thumb over Move 2,2 from Thumb",
      "Thumb over Leave 2,2 from Thumb", "Back over Enter 150,100 from Thumb",
      "Back over Move 150,100 from Thumb", "Back over Leave 150,100 from Thumb",
      "Back drop 150,100 from Thumb"}},
    {"drag: no other pointer event reaches the elements",
     {Down(12, 152), Move(15, 15), Down(15, 15, R), Up(15, 15, M), Move(16, 16), Key(27)},
     {"Thumb over Enter 2,2 from Thumb", "Thumb over Move 2,2 from Thumb",
      "Thumb over Leave 2,2 from Thumb", "A over Enter 5,5 from Thumb",
      "A over Move 5,5 from Thumb", "A over Move 6,6 from Thumb", "A over Leave 6,6 from Thumb"}},
    {"drag: no drop without a drag-over handler, and the no-drop cursor",
     {Down(12, 152), Move(65, 155), CheckCursor(), Up(65, 155), CheckCursor()},
     {"Thumb over Enter 2,2 from Thumb", "Thumb over Move 2,2 from Thumb",
      "Thumb over Leave 2,2 from Thumb", "cursor NoDrop", "cursor Arrow"}},
    {"drag: a handler that refuses gets no drop",
     {Down(12, 152), Move(95, 155), CheckCursor(), Up(96, 156)},
     {"Thumb over Enter 2,2 from Thumb", "Thumb over Move 2,2 from Thumb",
      "Thumb over Leave 2,2 from Thumb", "NoAccept over Enter 5,5 from Thumb",
      "NoAccept over Move 5,5 from Thumb", "cursor NoDrop", "NoAccept over Move 6,6 from Thumb",
      "NoAccept over Leave 6,6 from Thumb"}},
    {"drag: Escape ends it without drop and does not reach the window",
     {Down(12, 152), Move(150, 100), Key(27), Move(151, 101), Key(27)},
     {"Thumb over Enter 2,2 from Thumb", "Thumb over Move 2,2 from Thumb",
      "Thumb over Leave 2,2 from Thumb", "Back over Enter 150,100 from Thumb",
      "Back over Move 150,100 from Thumb", "Back over Leave 150,100 from Thumb",
      "Back move 151,101", "key 27"}},
    {"drag: other keys still reach the window",
     {Down(12, 152), Key(38), Lost()},
     {"Thumb over Enter 2,2 from Thumb", "Thumb over Move 2,2 from Thumb", "key 38",
      "Thumb over Leave 2,2 from Thumb"}},
    {"drag: capture loss ends it without drop",
     {Down(12, 152), Move(150, 100), Lost(), Up(150, 100)},
     {"Thumb over Enter 2,2 from Thumb", "Thumb over Move 2,2 from Thumb",
      "Thumb over Leave 2,2 from Thumb", "Back over Enter 150,100 from Thumb",
      "Back over Move 150,100 from Thumb", "Back over Leave 150,100 from Thumb",
      "Back up L 150,100"}},
    {"drag: a panel's child, then the panel where no child is",
     {Down(12, 152), Move(215, 115), Move(250, 105), Up(250, 105)},
     {"Thumb over Enter 2,2 from Thumb", "Thumb over Move 2,2 from Thumb",
      "Thumb over Leave 2,2 from Thumb", "Child over Enter 5,5 from Thumb",
      "Child over Move 5,5 from Thumb", "Child over Leave 5,5 from Thumb",
      "Panel over Enter 50,5 from Thumb", "Panel over Move 50,5 from Thumb",
      "Panel over Leave 50,5 from Thumb", "Panel drop 50,5 from Thumb"}},
    {"drag: off the window nothing is under the pointer",
     {Down(12, 152), Move(-5, 100), CheckCursor(), Up(-5, 100), CheckCursor()},
     {"Thumb over Enter 2,2 from Thumb", "Thumb over Move 2,2 from Thumb",
      "Thumb over Leave 2,2 from Thumb", "cursor NoDrop", "cursor Arrow"}},
    {"second press of a double click on the thumb starts a drag as well",
     {Down(12, 152), Up(12, 152), Down(12, 152, MouseButton::Left, 2), Up(150, 100)},
     {"Thumb over Enter 2,2 from Thumb", "Thumb over Move 2,2 from Thumb",
      "Thumb over Leave 2,2 from Thumb", "Thumb drop 2,2 from Thumb",
      "Thumb over Enter 2,2 from Thumb", "Thumb over Move 2,2 from Thumb",
      "Thumb over Leave 2,2 from Thumb", "Back over Enter 150,100 from Thumb",
      "Back over Move 150,100 from Thumb", "Back over Leave 150,100 from Thumb",
      "Back drop 150,100 from Thumb"}},
    {"right press on the thumb starts no drag",
     {Down(12, 152, R), Up(12, 152, R)},
     {"Thumb down R 2,2", "Thumb up R 2,2"}},
};

TEST(Dispatch, DeliveryRules) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own window, so no held press, drag or log line carries over to the next.
    Window w;
    EXPECT_EQ(w.Run(c.steps), c.expected);
    // Holds for every row because those that start a drag also end it, by a release, Escape or
    // capture loss.
    EXPECT_FALSE(w.screen().Dragging());
  }
}

// A shown hover picture takes the moves away from the background beneath it;
// hiding it gives them back.
TEST(Dispatch, HoverPictureTakesMovesFromTheBackground) {
  // All three moves fall inside the hover picture's area, x 355 to 470 and y 108 to 141, so only
  // its visibility decides who is told. Show and Hide send no move themselves: the log has exactly
  // one entry per move.
  Screen screen;
  std::vector<std::string> log;
  ScreenElement& back = screen.Add("Image1", ElementKind::Picture);
  back.SetBounds(0, 0, 1024, 768);
  back.OnMouseMove = [&](int, int) { log.push_back("back"); };
  ScreenElement& lit = screen.Add("Image3", ElementKind::Picture);
  lit.SetBounds(355, 108, 116, 34);
  lit.Hide();
  lit.OnMouseMove = [&](int, int) { log.push_back("lit"); };
  screen.PointerMove(400, 120);
  lit.Show();
  screen.PointerMove(401, 120);
  lit.Hide();
  screen.PointerMove(402, 120);
  EXPECT_EQ(log, (std::vector<std::string>{"back", "lit", "back"}));
}

TEST(Dispatch, WheelCallsOncePerNotchWithWindowCoordinates) {
  Screen screen;
  std::vector<std::string> log;
  screen.OnMouseWheelUp = [&](int x, int y) {
    log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  };
  screen.OnMouseWheelDown = [&](int, int) { log.push_back("down"); };
  // The sign gives the direction and the size the number of calls: 2 makes two calls up, -3 three
  // calls down. No element is involved; the handlers belong to the window, and the position
  // arrives unchanged.
  screen.Wheel(2, 5, 6);
  screen.Wheel(-3, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"up 5,6", "up 5,6", "down", "down", "down"}));
}

TEST(Dispatch, KeysReachTheWindowDownAndUp) {
  Screen screen;
  std::vector<int> downs, ups;
  screen.OnKeyDown = [&](int k) { downs.push_back(k); };
  screen.OnKeyUp = [&](int k) { ups.push_back(k); };
  // The repeated code stands for a held key: repeats are neither merged nor dropped, so 40 arrives
  // three times. Alt (18) and F10 (121) come through the same handler as ordinary keys.
  for (int k : {vk::Down, vk::Down, vk::Down, vk::Menu, vk::F10}) screen.KeyDown(k);
  screen.KeyUp(vk::Down);
  EXPECT_EQ(downs, (std::vector<int>{40, 40, 40, 18, 121}));
  EXPECT_EQ(ups, (std::vector<int>{40}));
}

// Setting busy replaces the arrow at once, with no pointer event needed in between, and clearing
// it brings the arrow back.
TEST(Dispatch, BusyCursorWinsOverEverything) {
  Screen screen;
  screen.SetBusy(true);
  EXPECT_EQ(screen.Cursor(), CursorShape::Busy);
  screen.SetBusy(false);
  EXPECT_EQ(screen.Cursor(), CursorShape::Arrow);
}

TEST(Dispatch, HandlersMayHideOrMoveElementsWhileDelivering) {
  // A click handler that hides its own element: the release still reaches it.
  Screen screen;
  std::vector<std::string> log;
  ScreenElement& button = screen.Add("Button", ElementKind::Picture);
  button.SetBounds(0, 0, 10, 10);
  button.OnClick = [&] {
    log.push_back("click");
    // Runs between the press and the "up" call. The release goes to the element that took the
    // press and is not looked up again by position, otherwise hiding here would lose it.
    button.Hide();
  };
  button.OnMouseUp = [&](MouseButton, int, int) { log.push_back("up"); };
  screen.PointerDown(MouseButton::Left, 5, 5);
  screen.PointerUp(MouseButton::Left, 5, 5);
  EXPECT_EQ(log, (std::vector<std::string>{"click", "up"}));
  // Nothing else lies at this point, so a hidden button leaves the hit test with no element at
  // all.
  EXPECT_EQ(screen.HitTest(5, 5), nullptr);
}

}  // namespace
}  // namespace fw::ui
