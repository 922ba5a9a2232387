/*
 * Checks the window's message and error boxes by driving a Screen directly with pointer and key
 * calls and reading back its current dialog, a log of handler calls and the composed pixels. Boxes
 * wait in a queue: the first one raised is in front until it is dismissed, and while one is up,
 * input goes to it and not to the elements or the form's key handlers. Raising an error also ends
 * any capture or drag in progress. The fixture's handlers append to one shared log, so an event
 * that slips past a box shows up there as an extra entry.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/screen.h"

namespace fw::ui {
namespace {

// The last byte alone decides: above '.' (0x2E) a stop is added, otherwise the text stays as it
// is. So '7' (0x37) gets one, while a blank (0x20) or a stop itself does not. Taken as a signed
// char, 0xE9 would be -23 and lose its stop.
TEST(Dialogs, FullStopRule) {
  struct Row {
    std::string message, shown;
  };
  const std::vector<Row> rows = {
      {"", ""},
      {"Cannot open file /opt/fernwick/tidewell.png",
       "Cannot open file /opt/fernwick/tidewell.png."},
      {"Picture too large (20000x20000)", "Picture too large (20000x20000)"},  // ')' < '.'
      {"Done.", "Done."},
      {"trailing blank ", "trailing blank "},
      {"code 7", "code 7."},
      {"dash-", "dash-"},       // 0x2D
      {"slash/", "slash/."},    // 0x2F
      {"caf\xE9", "caf\xE9."},  // a high byte counts as unsigned
      {"x\x80", "x\x80."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.message);
    EXPECT_EQ(Screen::ErrorText(r.message), r.shown);
    // A new window for each row: boxes queue, so on a shared one the first row's box would stay in
    // front.
    Screen screen;
    screen.ShowError(r.message);
    ASSERT_NE(screen.CurrentDialog(), nullptr);
    EXPECT_EQ(screen.CurrentDialog()->text, r.shown);
    EXPECT_EQ(screen.CurrentDialog()->kind, Dialog::Kind::Error);
    EXPECT_EQ(screen.CurrentDialog()->title, "Fernwick");
  }
}

// Both failures are queued before either is looked at, and the call that throws nothing adds no
// box. The thrown 42 carries no message, so a fixed text stands in.
TEST(Dialogs, GuardShowsWhatEscapesAHandler) {
  Screen screen;
  screen.Guard([] { throw std::runtime_error("Unknown picture file extension (.txt)"); });
  screen.Guard([] { throw 42; });
  screen.Guard([] {});
  ASSERT_NE(screen.CurrentDialog(), nullptr);
  EXPECT_EQ(screen.CurrentDialog()->text, "Unknown picture file extension (.txt)");
  screen.DismissDialog();
  ASSERT_NE(screen.CurrentDialog(), nullptr);
  EXPECT_EQ(screen.CurrentDialog()->text, "Unknown error.");
  screen.DismissDialog();
  EXPECT_EQ(screen.CurrentDialog(), nullptr);
}

// The first call throws, so the window stays open and a box appears. The second succeeds even
// though that box is still up, and the third finds the window closed and skips the handler, hence
// two calls in all.
TEST(Dialogs, CloseRunsTheHandlerOnceAndAFailingCloseKeepsTheWindow) {
  Screen screen;
  int calls = 0;
  bool fail = true;
  screen.OnClose = [&] {
    ++calls;
    if (fail) throw std::runtime_error("Audio busy");
  };
  screen.Close();
  EXPECT_FALSE(screen.Closed());
  ASSERT_NE(screen.CurrentDialog(), nullptr);
  EXPECT_EQ(screen.CurrentDialog()->text, "Audio busy.");
  fail = false;
  screen.Close();
  screen.Close();
  EXPECT_TRUE(screen.Closed());
  EXPECT_EQ(calls, 2);
}

// A window with one pressable element, a form key handler and a draggable thumb.
struct BoxWindow : ::testing::Test {
  Screen screen;
  std::vector<std::string> log;
  ScreenElement* button = nullptr;
  ScreenElement* thumb = nullptr;
  ScreenElement* back = nullptr;
  void SetUp() override {
    back = &screen.Add("Back", ElementKind::Picture);
    back->SetBounds(0, 0, 1024, 768);
    // Logs the end of a drag alone to keep the traces short. It leaves the accept flag as it came,
    // so an unwanted drop on the background would reach the drop handler and be logged.
    back->OnDragOver = [&](ScreenElement&, int, int, DragState s, bool&) {
      if (s == DragState::Leave) log.push_back("leave");
    };
    back->OnDragDrop = [&](ScreenElement&, int, int) { log.push_back("drop"); };
    button = &screen.Add("Button", ElementKind::Picture);
    button->SetBounds(0, 0, 100, 100);
    button->OnMouseDown = [&](MouseButton, int, int) { log.push_back("down"); };
    button->OnMouseUp = [&](MouseButton, int, int) { log.push_back("up"); };
    button->OnClick = [&] { log.push_back("click"); };
    thumb = &screen.Add("Thumb", ElementKind::Picture);
    thumb->SetBounds(900, 100, 10, 17);
    thumb->autoDrag = true;
    screen.OnKeyDown = [&](int k) { log.push_back("key " + std::to_string(k)); };
    screen.OnKeyUp = [&](int k) { log.push_back("keyup " + std::to_string(k)); };
  }
  void ClickOk() {
    // A copy, because the release below dismisses the box the rectangle belongs to. Press and
    // release must both lie on the button, and a box must be up.
    const Rect ok = screen.CurrentDialog()->okButton;
    screen.PointerDown(MouseButton::Left, ok.left + 5, ok.top + 5);
    screen.PointerUp(MouseButton::Left, ok.left + 5, ok.top + 5);
  }
};

// The replaced press handler throws before logging anything. With the capture gone, the late
// release is an ordinary one that finds the button by position: it gives an "up" but no "click".
TEST_F(BoxWindow, ErrorInAPressHandlerReleasesCaptureSoNoClickFollows) {
  button->OnMouseDown = [&](MouseButton, int, int) { throw std::runtime_error("Bad"); };
  screen.PointerDown(MouseButton::Left, 10, 10);
  EXPECT_EQ(screen.Captured(), nullptr);
  ClickOk();
  EXPECT_EQ(screen.CurrentDialog(), nullptr);
  screen.PointerUp(MouseButton::Left, 10, 10);  // the original release, after the box
  EXPECT_EQ(log, (std::vector<std::string>{"up"}));
}

TEST_F(BoxWindow, ErrorEndsADragWithoutDrop) {
  // Lands on the thumb at 5,5, which starts a drag; the move then takes it over the background,
  // which is the target that must hear the leave.
  screen.PointerDown(MouseButton::Left, 905, 105);
  screen.PointerMove(500, 500);
  ASSERT_TRUE(screen.Dragging());
  screen.ShowError("Stopped");
  EXPECT_FALSE(screen.Dragging());
  EXPECT_EQ(screen.Captured(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"leave"}));
  ClickOk();
  screen.PointerUp(MouseButton::Left, 500, 500);
  EXPECT_EQ(log, (std::vector<std::string>{"leave"}));  // no drop afterwards either
}

// Without the box, the left press and release at 10,10 would log "down", "click" and "up", the
// keys would log too, and the last press would start a drag.
TEST_F(BoxWindow, BoxIsModalForPointerAndKeys) {
  screen.ShowMessage("Init Error");
  screen.PointerMove(10, 10);
  screen.PointerDown(MouseButton::Left, 10, 10);
  screen.PointerUp(MouseButton::Left, 10, 10);
  screen.PointerDown(MouseButton::Right, 10, 10);
  screen.Wheel(-1, 10, 10);
  screen.KeyDown(vk::Up);
  screen.KeyUp(vk::Up);
  screen.PointerDown(MouseButton::Left, 905, 105);
  EXPECT_FALSE(screen.Dragging());
  EXPECT_TRUE(log.empty());
  ASSERT_NE(screen.CurrentDialog(), nullptr);
  EXPECT_EQ(screen.CurrentDialog()->kind, Dialog::Kind::Message);
}

TEST_F(BoxWindow, OkByButtonEnterSpaceOrEscape) {
  struct Way {
    const char* name;
    std::function<void()> press;
  };
  const std::vector<Way> ways = {
      {"click on OK", [&] { ClickOk(); }},
      {"Enter", [&] { screen.KeyDown(vk::Return); }},
      {"Space", [&] { screen.KeyDown(vk::Space); }},
      {"Escape", [&] { screen.KeyDown(vk::Escape); }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    int closed = 0;
    // Set again on every pass, since the handler refers to that pass's own counter.
    screen.OnDialogClosed = [&] { ++closed; };
    screen.ShowMessage("BASS ver error");
    screen.KeyDown('A');  // other keys do nothing
    ASSERT_NE(screen.CurrentDialog(), nullptr);
    w.press();
    EXPECT_EQ(screen.CurrentDialog(), nullptr);
    EXPECT_EQ(closed, 1);
  }
  EXPECT_TRUE(log.empty());  // Escape, Enter and Space went to the box only
}

// Tries both halves of a click separately: a press on the button released outside it, then a press
// outside released on it. Neither may dismiss the box.
TEST_F(BoxWindow, PressOnOkThenReleaseElsewhereKeepsTheBox) {
  screen.ShowMessage("Init Error");
  const Rect ok = screen.CurrentDialog()->okButton;
  screen.PointerDown(MouseButton::Left, ok.left + 5, ok.top + 5);
  screen.PointerUp(MouseButton::Left, ok.left - 20, ok.top + 5);
  EXPECT_NE(screen.CurrentDialog(), nullptr);
  screen.PointerDown(MouseButton::Left, ok.left - 20, ok.top + 5);  // beside the button
  screen.PointerUp(MouseButton::Left, ok.left + 5, ok.top + 5);
  EXPECT_NE(screen.CurrentDialog(), nullptr);
}

TEST_F(BoxWindow, BoxesQueueAndShowOneAfterAnother) {
  screen.ShowError("First");
  screen.ShowMessage("Second");
  EXPECT_EQ(screen.CurrentDialog()->text, "First.");
  screen.KeyDown(vk::Return);
  EXPECT_EQ(screen.CurrentDialog()->text, "Second");
  screen.KeyDown(vk::Return);
  EXPECT_EQ(screen.CurrentDialog(), nullptr);
  // With the queue empty the same key reaches the form again, as code 13, the one entry in the
  // log.
  screen.KeyDown(vk::Return);
  EXPECT_EQ(log, (std::vector<std::string>{"key 13"}));
}

TEST_F(BoxWindow, ErrorBoxIsCentredWithStopIconAndOk) {
  screen.Compose();
  screen.ShowError("Cannot open file /tmp/tidewell.png");
  const Dialog& d = *screen.CurrentDialog();
  EXPECT_EQ(d.rect.left, (1024 - d.rect.width) / 2);
  EXPECT_EQ(d.rect.top, (768 - d.rect.height) / 2);
  // The intersection equals the button just when the button lies wholly inside the box.
  EXPECT_TRUE(d.rect.Intersect(d.okButton) == d.okButton);
  // Halving odd widths rounds down, so the two centres may differ by one pixel.
  EXPECT_NEAR(d.okButton.left + d.okButton.width / 2, d.rect.left + d.rect.width / 2, 1);
  screen.Compose();
  // The stop icon: red pixels in the box's left part, and a white cross in them.
  int red = 0, white = 0;
  for (int y = d.rect.top; y < d.okButton.top; ++y) {
    for (int x = d.rect.left; x < d.rect.left + 60; ++x) {
      const std::uint32_t p = screen.PixelAt(x, y);
      if ((p >> 16) > 200 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60) ++red;
      if (p == 0xFFFFFF) ++white;
    }
  }
  EXPECT_GT(red, 300);
  EXPECT_GT(white, 10);
  // Dark text pixels somewhere in the message area.
  int dark = 0;
  for (int y = d.rect.top + 25; y < d.okButton.top; ++y) {
    for (int x = d.rect.left + 60; x < d.rect.Right() - 5; ++x) dark += screen.PixelAt(x, y) == 0;
  }
  EXPECT_GT(dark, 50);
  // Dismissing redraws what lay beneath.
  screen.DismissDialog();
  screen.Compose();
  EXPECT_EQ(screen.PixelAt(d.rect.left + 20, d.rect.top + 40), screen.background);
}

TEST_F(BoxWindow, MessageBoxHasNoIcon) {
  screen.ShowMessage("Init Error");
  screen.Compose();
  const Dialog& d = *screen.CurrentDialog();
  for (int y = d.rect.top + 22; y < d.okButton.top; ++y) {
    for (int x = d.rect.left; x < d.rect.Right(); ++x) {
      const std::uint32_t p = screen.PixelAt(x, y);
      // An assertion that stops at the first red pixel, instead of reporting each one of an icon.
      ASSERT_FALSE((p >> 16) > 200 && ((p >> 8) & 0xFF) < 60) << x << "," << y;
    }
  }
}

TEST_F(BoxWindow, LongMessagesWrapInsideTheScreen) {
  std::string longText;
  for (int i = 0; i < 400; ++i) longText += "word" + std::to_string(i) + " ";
  longText += std::string(500, 'x');  // one word wider than any line
  screen.ShowError(longText);
  const Dialog& d = *screen.CurrentDialog();
  EXPECT_GE(d.rect.left, 0);
  EXPECT_GE(d.rect.top, 0);
  EXPECT_LE(d.rect.Right(), 1024);
  EXPECT_LE(d.rect.Bottom(), 768);
  EXPECT_NE(d.laidOut.find("\r\n"), std::string::npos);
  screen.Compose();
}

// A word wider than a line is cut between characters, never inside one.
TEST_F(BoxWindow, LongWordsInUtf8AreCutBetweenCharacters) {
  // These letters take 2, 3 and 4 bytes in UTF-8, so a line cut inside one has a length that is no
  // multiple of the letter's size.
  for (const std::string& letter : {std::string("Ж"), std::string("€"), std::string("🎵")}) {
    SCOPED_TRACE(letter);
    std::string word;
    for (int i = 0; i < 300; ++i) word += letter;
    screen.ShowError(word);
    const Dialog& d = *screen.CurrentDialog();
    // The box adds a full stop; every line holds whole letters.
    std::string text = d.laidOut;
    // The last byte of each letter is above '.', so the stop is certain; it is removed to leave
    // whole letters on the last line.
    ASSERT_EQ(text.back(), '.');
    text.pop_back();
    int lines = 0;
    std::string rejoined;
    // The break leaves before the increment, so the counter ends as the number of line breaks:
    // above zero means the word was really cut.
    for (std::size_t from = 0;; ++lines) {
      const std::size_t to = text.find("\r\n", from);
      // On the last line the end is npos; the huge count that results is clamped by substr to the
      // rest of the text.
      const std::string line = text.substr(from, to - from);
      EXPECT_EQ(line.size() % letter.size(), 0u) << "line " << lines << " cuts a letter";
      rejoined += line;
      if (to == std::string::npos) break;
      from = to + 2;
    }
    EXPECT_GT(lines, 0);
    // Compares with as much of the word as the lines hold, so they must give its letters in order
    // from the first.
    EXPECT_TRUE(rejoined == word.substr(0, rejoined.size())) << "letters lost or changed";
    screen.DismissDialog();
  }
}

}  // namespace
}  // namespace fw::ui
