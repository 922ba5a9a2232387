// The live view's rules, without a window: each case lays out an issue, puts the form in
// a state, edits the tree, tells the form, and reads what follows.
#include <gtest/gtest.h>

#include <functional>

#include "tests/app/form_fixture.h"
#include "tools/picgen/image_io.h"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

// Cases lay out a tree of real files through these helpers and then build the form over it. The
// helpers that press buttons or read the lists work on form_, so they can be used only after
// Create().
class RefreshTest : public FormTest {
 protected:
  // The base SetUp comes first and the start page goes into folder_ after it. No form is built
  // here, because a test must finish its own layout before Create().
  void SetUp() override {
    FormTest::SetUp();
    folder_.AddStartPage();
  }

  fs::path At(const std::string& relative) const { return folder_.Path() / relative; }
  // Missing parent folders are made on the way, so a test creates a new category just by naming a
  // picture inside it.
  void Picture(const std::string& relative, int w, int h, std::uint32_t fill = 0xFF808080u) {
    fs::create_directories(At(relative).parent_path());
    picgen::WritePicture(At(relative).string(), picgen::RgbImage(w, h, fill));
  }
  // A new version written beside the file and renamed over it, as editors save.
  void Replace(const std::string& relative, int w, int h, std::uint32_t fill) {
    // For p.png the temporary is p.png.new.png in the same folder. Both names are on one file
    // system, which a rename needs.
    const std::string temporary = relative + ".new.png";
    Picture(temporary, w, h, fill);
    // The rename replaces an existing target, so the picture's name goes straight from the old
    // contents to the complete new ones.
    fs::rename(At(temporary), At(relative));
  }
  // The title ends up in the form's label behind the folder name: MAG/MUSIC/A/m1.it with the title
  // "one" shows as "A - one".
  void Tune(const std::string& relative, const std::string& title) {
    folder_.AddFile(relative, MakeTestModule(title, 2));
  }
  // Builds the path in the form the playlist holds it, for comparison. No separator is added after
  // Folder(), so that string has to end in a slash itself.
  std::string Music(const std::string& relative) const {
    return folder_.Folder() + "MAG/MUSIC/" + relative;
  }

  // The menu button of a section, then the k-th category, then the i-th line.
  void OpenCategory(void (app::TForm1::*button)(), int k) {
    (form_.get()->*button)();
    // Category rows are 32 pixels high from y = 192, and the click lands 8 pixels into the row: k
    // = 1 gives y = 232, inside 224 to 255.
    Click(200, 192 + 32 * k + 8);
  }
  // Here i counts visible rows of 13 pixels from y = 154 and is not an index into the list. With
  // ListTop at 5, PressLine(2) selects file 7.
  void PressLine(int i) { Click(890, 154 + 13 * i + 6); }

  // Returns the whole list in its order, including the names scrolled out of sight.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < form_->FileList.Count(); ++i) lines.push_back(form_->FileList.Name(i));
    return lines;
  }
  // Reduces each path to its file name followed by a space, so two tracks read "m1.it m2.it " with
  // a space at the end. A path without a slash is kept whole, since npos + 1 is 0.
  std::string Playlist() const {
    std::string list;
    for (const auto& item : form_->Music.Playlist)
      list += item.Path.substr(item.Path.rfind('/') + 1) + " ";
    return list;
  }
};

// Gives the fixture's protected parts to the table's lambdas.
class RefreshRules : public RefreshTest {
 public:
  // testing::Test leaves TestBody pure virtual. Without this empty one the class would be
  // abstract, and the table's loop could not create a fixture by hand.
  void TestBody() override {}
  using RefreshTest::At;
  using RefreshTest::folder_;
  using RefreshTest::Lines;
  using RefreshTest::Music;
  using RefreshTest::OpenCategory;
  using RefreshTest::Picture;
  using RefreshTest::Playlist;
  using RefreshTest::PressLine;
  using RefreshTest::Replace;
  using RefreshTest::SetUp;
  using RefreshTest::TearDown;
  using RefreshTest::Tune;
  // Builds the form over the tree as it stands at that moment, so it must follow the case's
  // layOut.
  app::TForm1& Make() { return Create(); }
};

// One case: the issue as laid out, the form's state before the edit, the edit, and what
// must hold once the form has followed it.
struct Case {
  const char* name;
  // Runs before the form exists, so what it writes is part of the tree the form starts with.
  std::function<void(RefreshRules&)> layOut;
  // An ASSERT in here leaves just this lambda. The loop therefore looks for a fatal failure
  // afterwards, before it goes on to the edit.
  std::function<void(RefreshRules&, app::TForm1&)> before;
  std::function<void(RefreshRules&)> edit;
  std::function<void(RefreshRules&, app::TForm1&)> after;
};

// A plain TEST, because the loop makes a new fixture, with its own folder and form, for each case.
// No case sees the edits of the one before.
TEST(RefreshTable, WhatTheViewKeepsAndWhatItFollows) {
  using F = app::TForm1;
  using R = RefreshRules;
  const Case cases[] = {
      {"a file added before the selected one: the selection stays on its file",
       [](R& t) {
         t.Picture("MAG/HIRES/CAT/b.png", 8, 8);
         t.Picture("MAG/HIRES/CAT/d.png", 8, 8);
       },
       [](R& t, F&) {
         t.OpenCategory(&F::Image4Click, 0);
         t.PressLine(1);
       },
       [](R& t) { t.Picture("MAG/HIRES/CAT/a.png", 8, 8); },
       [](R& t, F& f) {
         EXPECT_EQ(t.Lines(), (std::vector<std::string>{"a.png", "b.png", "d.png"}));
         // d.png was pressed at index 1, and a.png sorts in front of it. Keeping the old index
         // would have moved the selection to b.png.
         EXPECT_EQ(f.SelectedIndex, 2);
         EXPECT_EQ(f.HighlightedRow(), 2);
         EXPECT_TRUE(f.Image8.Visible());
       }},
      {"the selected file renamed: no line is selected, its picture stays shown",
       [](R& t) {
         t.Picture("MAG/HIRES/CAT/b.png", 8, 8);
         t.Picture("MAG/HIRES/CAT/d.png", 8, 8, 0xFF0000FFu);
       },
       [](R& t, F&) {
         t.OpenCategory(&F::Image4Click, 0);
         t.PressLine(1);
       },
       [](R& t) { fs::rename(t.At("MAG/HIRES/CAT/d.png"), t.At("MAG/HIRES/CAT/e.png")); },
       [](R& t, F& f) {
         EXPECT_EQ(t.Lines(), (std::vector<std::string>{"b.png", "e.png"}));
         // e.png now stands at index 1, where d.png stood. The selection belongs to the file and
         // not to the index, so it is dropped instead of passing to e.png.
         EXPECT_EQ(f.SelectedIndex, app::NoSelection);
         EXPECT_FALSE(f.HighlightedRow());
         EXPECT_TRUE(f.Image8.Visible());
         EXPECT_EQ(f.Image8.GetPicture()->At(0, 0), 0xFF0000FFu);
         // The arrows still step through the list, from its ends.
         f.window.KeyDown(ui::vk::Down);
         EXPECT_EQ(f.SelectedIndex, 0);
         EXPECT_EQ(f.window.CurrentDialog(), nullptr);
       }},
      {"files added after a scrolled list: its scroll stays",
       [](R& t) {
         for (int i = 10; i < 35; ++i)
           t.Picture("MAG/HIRES/CAT/f" + std::to_string(i) + ".png", 2, 2);
       },
       [](R& t, F& f) {
         t.OpenCategory(&F::Image4Click, 0);
         // ListTop is set directly here, so the visible lines have to be filled again and the
         // thumb placed again to agree with it.
         f.ListTop = 15;
         f.FillFileList();
         f.ListThumbFromTop();
       },
       [](R& t) { t.Picture("MAG/HIRES/CAT/g.png", 2, 2); },
       [](R&, F& f) {
         EXPECT_EQ(f.FileList.Count(), 26);
         // Ten lines of 13 pixels are visible, so 15 was the last possible top for 25 files. With
         // 26 files 16 would be possible, but the view does not slide along to the new end.
         EXPECT_EQ(f.ListTop, 15);
         // The names start at f10, so index 15 is f25.png.
         EXPECT_EQ(f.Label2.Text().substr(0, 7), "f25.png");
       }},
      {"most files removed from a scrolled list: its scroll is clamped",
       [](R& t) {
         for (int i = 10; i < 35; ++i)
           t.Picture("MAG/HIRES/CAT/f" + std::to_string(i) + ".png", 2, 2);
       },
       [](R& t, F& f) {
         t.OpenCategory(&F::Image4Click, 0);
         f.ListTop = 15;
         f.FillFileList();
       },
       [](R& t) {
         // Removes f10 to f21, twelve files, and leaves the thirteen from f22 to f34.
         for (int i = 10; i < 22; ++i)
           fs::remove(t.At("MAG/HIRES/CAT/f" + std::to_string(i) + ".png"));
       },
       [](R&, F& f) {
         EXPECT_EQ(f.FileList.Count(), 13);
         // Thirteen files less ten visible lines give 3 as the largest top. f25.png, which was the
         // first visible line, is now at index 3 as well.
         EXPECT_EQ(f.ListTop, 3);
         EXPECT_EQ(f.Image24.Top(), 256) << "the thumb follows the clamped scroll";
       }},
      {"the open category removed: its list empties",
       [](R& t) { t.Picture("MAG/HIRES/CAT/b.png", 8, 8); },
       [](R& t, F&) { t.OpenCategory(&F::Image4Click, 0); },
       [](R& t) { fs::remove_all(t.At("MAG/HIRES/CAT")); },
       [](R& t, F& f) {
         EXPECT_TRUE(t.Lines().empty());
         EXPECT_EQ(f.Label2.Text(), "");
         // A folder that has gone is an ordinary change of the tree: the list empties without an
         // error box.
         EXPECT_EQ(f.window.CurrentDialog(), nullptr);
       }},
      {"a category added and one renamed: the gold list follows",
       [](R& t) {
         t.Picture("MAG/HIRES/AB/b.png", 8, 8);
         t.Picture("MAG/HIRES/CD/b.png", 8, 8);
       },
       [](R&, F& f) { f.Image4Click(); },
       [](R& t) {
         t.Picture("MAG/HIRES/EFGH/b.png", 8, 8);
         fs::rename(t.At("MAG/HIRES/AB"), t.At("MAG/HIRES/ZZZZZ"));
       },
       [](R&, F& f) {
         // The list is sorted again after the rename, so the former AB, first until now, comes
         // last as ZZZZZ.
         EXPECT_EQ(f.SectionLister.Subfolders(), (std::vector<std::string>{"CD", "EFGH", "ZZZZZ"}));
         EXPECT_TRUE(f.Image23.Visible());
         // The picture is as wide as its longest name, at 16 pixels a letter, and 32 pixels high
         // for each category. Before the edit two names of two letters needed 32 by 64; now it is
         // 80 by 96.
         EXPECT_EQ(f.Image23.Width(), 16 * 5);
         EXPECT_EQ(f.Image23.Height(), 32 * 3);
       }},
      {"the shown page rewritten shorter: it is loaded again, its scroll clamped",
       [](R& t) { t.Picture("MAG/ASCII/CAT/p.png", 640, 1000); },
       [](R& t, F& f) {
         t.OpenCategory(&F::Image2Click, 0);
         t.PressLine(0);
         for (int i = 0; i < 9; ++i) f.window.Wheel(-1, 500, 400);
         // The view is 473 pixels high, so a page of 1000 stops at 473 - 1000 = -527. Nine wheel
         // steps of 60 would make -540, so the page is at its limit.
         ASSERT_EQ(f.Image19.Top(), -527);
       },
       [](R& t) { t.Replace("MAG/ASCII/CAT/p.png", 640, 800, 0xFF00FF00u); },
       [](R&, F& f) {
         EXPECT_EQ(f.Image19.Height(), 800);
         EXPECT_EQ(f.Image19.Top(), 473 - 800);
         // The scroll target has to be clamped together with the position. The old -527 lies below
         // the end of the new page, whose limit is -327.
         EXPECT_EQ(f.PageTargetTop, 473 - 800);
         EXPECT_EQ(f.Image21.Top(), 618);
         EXPECT_EQ(f.Image19.GetPicture()->At(5, 5), 0xFF00FF00u);
       }},
      {"the start page rewritten taller: it keeps its scroll exactly", [](R&) {},
       [](R&, F& f) {
         // No button is pressed first, as the form opens on the start page. Three wheel steps of
         // 60 give -180.
         for (int i = 0; i < 3; ++i) f.window.Wheel(-1, 500, 400);
         ASSERT_EQ(f.Image19.Top(), -180);
       },
       [](R& t) { t.Replace("tidewell.png", 640, 3000, 0xFF00FF00u); },
       [](R&, F& f) {
         EXPECT_EQ(f.Image19.Height(), 3000);
         // A page of 3000 can scroll down to -2527, so -180 is still in range and must not change.
         EXPECT_EQ(f.Image19.Top(), -180);
         EXPECT_EQ(f.Image19.GetPicture()->At(5, 5), 0xFF00FF00u);
       }},
      {"the shown page deleted: it stays on screen as it is",
       [](R& t) { t.Picture("MAG/ASCII/CAT/p.png", 640, 1000, 0xFF0000FFu); },
       [](R& t, F& f) {
         t.OpenCategory(&F::Image2Click, 0);
         t.PressLine(0);
         f.window.Wheel(-1, 500, 400);
       },
       [](R& t) { fs::remove(t.At("MAG/ASCII/CAT/p.png")); },
       [](R&, F& f) {
         EXPECT_TRUE(f.Panel2.Visible());
         EXPECT_EQ(f.Image19.Top(), -60);
         EXPECT_EQ(f.Image19.GetPicture()->At(5, 5), 0xFF0000FFu);
         // The page's picture is still held in memory, so the loss of its file is no error to
         // show.
         EXPECT_EQ(f.window.CurrentDialog(), nullptr);
       }},
      {"the picture in full screen rewritten: box and full screen show the new one",
       [](R& t) { t.Picture("MAG/HIRES/CAT/b.png", 64, 48, 0xFF0000FFu); },
       [](R& t, F& f) {
         t.OpenCategory(&F::Image4Click, 0);
         t.PressLine(0);
         f.Image8Click();
         ASSERT_TRUE(f.Panel1.Visible());
       },
       [](R& t) { t.Replace("MAG/HIRES/CAT/b.png", 64, 48, 0xFFFFFF00u); },
       [](R&, F& f) {
         EXPECT_TRUE(f.Panel1.Visible());
         // The box and the full screen each hold a picture to check, and one rewrite has to reach
         // both while the full screen stays open.
         EXPECT_EQ(f.Image8.GetPicture()->At(1, 1), 0xFFFFFF00u);
         EXPECT_EQ(f.Image18.GetPicture()->At(1, 1), 0xFFFFFF00u);
       }},
      {"the shown picture now broken: the usual error box, the old picture stays",
       [](R& t) { t.Picture("MAG/HIRES/CAT/b.png", 64, 48, 0xFF0000FFu); },
       [](R& t, F&) {
         t.OpenCategory(&F::Image4Click, 0);
         t.PressLine(0);
       },
       [](R& t) { t.folder_.AddFile("MAG/HIRES/CAT/b.png", "not a picture"); },
       [](R&, F& f) {
         ASSERT_NE(f.window.CurrentDialog(), nullptr);
         EXPECT_EQ(f.window.CurrentDialog()->kind, ui::Dialog::Kind::Error);
         EXPECT_EQ(f.Image8.GetPicture()->At(1, 1), 0xFF0000FFu);
         // Closing the box is no reason to report the same file again.
         f.window.DismissDialog();
         // The file has not changed since its failure was reported, so this further refresh must
         // not report it again. The loop has already compared RefreshCount() by now, so the extra
         // call does not disturb it.
         f.TreeChanged();
         EXPECT_EQ(f.window.CurrentDialog(), nullptr);
       }},
      {"a module added before the playing one: it plays on and keeps its place",
       [](R& t) {
         t.Tune("MAG/MUSIC/A/m1.it", "one");
         t.Tune("MAG/MUSIC/B/m2.it", "two");
       },
       [](R&, F& f) { ASSERT_EQ(f.Label3.Text(), "A - one"); },
       [](R& t) { t.Tune("MAG/MUSIC/A/m0.it", "zero"); },
       [](R& t, F& f) {
         EXPECT_EQ(t.Playlist(), "m0.it m1.it m2.it ");
         EXPECT_EQ(f.Music.PlaylistCount, 3);
         // m0.it sorts before the playing module and pushes it from index 0 to 1. CurrentTrack
         // must move with it, or Next would start m1.it over again.
         EXPECT_EQ(f.Music.CurrentTrack, 1);
         EXPECT_EQ(BASS_ChannelIsActive(f.MusicHandle), kBassActivePlaying);
         EXPECT_EQ(f.Label3.Text(), "A - one");
       }},
      {"the playing module deleted: it plays to its end, then its successor plays",
       [](R& t) {
         t.Tune("MAG/MUSIC/A/m1.it", "one");
         t.Tune("MAG/MUSIC/A/m2.it", "two");
         t.Tune("MAG/MUSIC/B/m3.it", "three");
       },
       [](R&, F& f) { ASSERT_EQ(f.Label3.Text(), "A - one"); },
       [](R& t) {
         // The playing file goes away and another takes over its index 0, so the index alone
         // cannot tell which module is playing.
         fs::remove(t.At("MAG/MUSIC/A/m1.it"));
         t.Tune("MAG/MUSIC/A/m0.it", "zero");
       },
       [](R& t, F& f) {
         EXPECT_EQ(t.Playlist(), "m0.it m2.it m3.it ");
         EXPECT_EQ(BASS_ChannelIsActive(f.MusicHandle), kBassActivePlaying) << "uninterrupted";
         EXPECT_EQ(f.Label3.Text(), "A - one");
         // Each pass renders a block of sound and moves the window's clock, so the module can end
         // and the form can notice it. The limit of 200 passes stops a module that never ends; the
         // title check below then fails.
         for (int i = 0; i < 200 && f.Label3.Text() == "A - one"; ++i) {
           BassRenderForTest(4410);
           f.window.AdvanceTime(100);
         }
         EXPECT_EQ(f.Label3.Text(), "A - two");
         // m0.it has filled the place m1.it left, so the successor m2.it is still at index 1. The
         // new m0.it is not played in its stead.
         EXPECT_EQ(f.Music.CurrentTrack, 1);
         EXPECT_EQ(f.Music.Playlist[1].Path, t.Music("A/m2.it"));
       }},
      {"files added above the first visible line: that file stays first",
       [](R& t) {
         for (int i = 10; i < 35; ++i)
           t.Picture("MAG/HIRES/CAT/f" + std::to_string(i) + ".png", 2, 2);
       },
       [](R& t, F& f) {
         t.OpenCategory(&F::Image4Click, 0);
         f.ListTop = 5;
         f.FillFileList();
         t.PressLine(2);
         // The top is 5, where f15.png stands, so the third visible row is index 7, f17.png.
         ASSERT_EQ(f.SelectedIndex, 7);
       },
       [](R& t) {
         t.Picture("MAG/HIRES/CAT/a.png", 2, 2);
         t.Picture("MAG/HIRES/CAT/b.png", 2, 2);
         fs::remove(t.At("MAG/HIRES/CAT/f10.png"));
         fs::remove(t.At("MAG/HIRES/CAT/f15.png"));  // the first visible file itself
       },
       [](R&, F& f) {
         // The list now runs a, b, f11, f12, f13, f14, f16, f17. The first visible file is gone,
         // so its next surviving neighbour f16.png, at index 6, takes the top line.
         EXPECT_EQ(f.ListTop, 6);
         EXPECT_EQ(f.Label2.Text().substr(0, 7), "f16.png");
         // Two files came in before f17.png and two went, so its index happens to stay 7. Its
         // visible row moves from 2 to 1, as the top went from 5 to 6.
         EXPECT_EQ(f.SelectedIndex, 7) << "f17.png";
         EXPECT_EQ(f.HighlightedRow(), 1);
       }},
      {"the playing module replaced: it plays on; Play starts the new version",
       [](R& t) {
         t.Tune("MAG/MUSIC/A/m1.it", "one");
         t.Tune("MAG/MUSIC/A/m2.it", "two");
       },
       [](R&, F& f) { ASSERT_EQ(f.Label3.Text(), "A - one"); },
       [](R& t) {
         t.Tune("MAG/MUSIC/A/m1.new", "one, again");
         fs::rename(t.At("MAG/MUSIC/A/m1.new"), t.At("MAG/MUSIC/A/m1.it"));
       },
       [](R&, F& f) {
         EXPECT_EQ(BASS_ChannelIsActive(f.MusicHandle), kBassActivePlaying) << "uninterrupted";
         EXPECT_EQ(f.Label3.Text(), "A - one");
         // The title still belongs to the version in memory. Play has to notice that the file is a
         // different one now and load it, at the same place in the playlist.
         f.Image11Click();
         EXPECT_EQ(f.Label3.Text(), "A - one, again");
         EXPECT_EQ(f.Music.CurrentTrack, 0);
         f.Image11Click();  // loaded once: Play plays it again as designed
         EXPECT_EQ(f.Label3.Text(), "A - one, again");
       }},
      {"modules replaced: Next and Previous load each file as it is now",
       [](R& t) {
         t.Tune("MAG/MUSIC/A/m1.it", "one");
         t.Tune("MAG/MUSIC/A/m2.it", "two");
       },
       [](R&, F& f) { ASSERT_EQ(f.Label3.Text(), "A - one"); },
       [](R& t) {
         for (const char* name : {"m1", "m2"}) {
           const std::string at = std::string("MAG/MUSIC/A/") + name;
           t.Tune(at + ".new", std::string(name) == "m1" ? "one, again" : "two, again");
           fs::rename(t.At(at + ".new"), t.At(at + ".it"));
         }
       },
       [](R&, F& f) {
         EXPECT_EQ(f.Label3.Text(), "A - one");
         f.Image14Click();
         EXPECT_EQ(f.Label3.Text(), "A - two, again");
         // m1.it was loaded when the form started. Previous must not go back to that old version
         // but read the file again.
         f.Image10Click();
         EXPECT_EQ(f.Label3.Text(), "A - one, again");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is made by hand, so the test framework does not call its SetUp and TearDown; the
    // loop does so below.
    R t;
    t.SetUp();
    c.layOut(t);
    F& f = t.Make();
    c.before(t, f);
    // HasFatalFailure looks at the whole test, so a failed ASSERT in an earlier case's after step
    // also stops the table here.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    c.edit(t);
    f.TreeChanged();
    // The refresh has to happen inside TreeChanged and exactly once; building the form does not
    // count. This is compared before the after step, which may cause refreshes of its own.
    EXPECT_EQ(f.RefreshCount(), 1);
    c.after(t, f);
    t.TearDown();
  }
}

// Nothing moves under a held button or an open box; the change waits and is followed once.
TEST_F(RefreshTest, ChangesWaitForHeldButtonsAndOpenBoxesThenCountOnce) {
  Picture("MAG/ASCII/CAT/p.png", 640, 1000, 0xFF0000FFu);
  app::TForm1& f = Create();
  OpenCategory(&app::TForm1::Image2Click, 0);
  PressLine(0);

  struct Hold {
    const char* name;
    std::function<void()> take, release;
  };
  // Each entry pairs a way to hold the view with the event that ends it. A capture that is lost
  // must let the waiting change through just as a released button does.
  const Hold holds[] = {
      {"the left button on the page's lower arrow",
       [&] { f.window.PointerDown(ui::MouseButton::Left, 865, 645); },
       [&] { f.window.PointerUp(ui::MouseButton::Left, 865, 645); }},
      {"the right button over the skin",
       [&] { f.window.PointerDown(ui::MouseButton::Right, 100, 400); },
       [&] { f.window.PointerUp(ui::MouseButton::Right, 100, 400); }},
      {"a drag of the page knob that loses its capture",
       [&] { f.window.PointerDown(ui::MouseButton::Left, 866, 180); },
       [&] { f.window.CaptureLost(); }},
      {"a message box", [&] { f.window.ShowMessage("hello"); }, [&] { f.window.DismissDialog(); }},
  };
  // Each hold gets a colour of its own, from 0xFF000011 on, so a picture left over from the
  // previous hold cannot pass for the new one.
  std::uint32_t fill = 0xFF000010u;
  for (const Hold& hold : holds) {
    SCOPED_TRACE(hold.name);
    const int count = f.RefreshCount();
    hold.take();
    ++fill;
    Replace("MAG/ASCII/CAT/p.png", 640, 1000, fill);
    f.TreeChanged();
    // Two notices arrive during one hold; the count after the release must rise by one, not by
    // two.
    f.TreeChanged();
    EXPECT_EQ(f.RefreshCount(), count);
    // Reads a pixel of the loaded picture and not of the screen, so scrolling by the held arrow
    // does not affect it.
    EXPECT_NE(f.Image19.GetPicture()->At(5, 5), fill) << "changed under the hold";
    hold.release();
    EXPECT_EQ(f.RefreshCount(), count + 1);
    EXPECT_EQ(f.Image19.GetPicture()->At(5, 5), fill);
  }
  // Nothing pending: a release alone refreshes nothing.
  Click(100, 400);
  // The four holds made one refresh each, and this click added none.
  EXPECT_EQ(f.RefreshCount(), 4);
}

// An open category renamed is followed to its new name, with its scroll and selection.
TEST_F(RefreshTest, ARenamedOpenCategoryIsFollowed) {
  for (int i = 10; i < 30; ++i) Picture("MAG/HIRES/CAT/f" + std::to_string(i) + ".png", 2, 2);
  Picture("MAG/HIRES/ZED/z.png", 2, 2);
  app::TForm1& f = Create();
  OpenCategory(&app::TForm1::Image4Click, 0);
  f.ListTop = 4;
  f.FillFileList();
  // The top is 4, so the second visible row is index 5, f15.png.
  PressLine(1);
  const std::string from = folder_.Folder() + "MAG/HIRES/CAT", to = folder_.Folder() + "MAG/HIRES/PICS";
  fs::rename(from, to);
  // The rename is passed along with the notice. Without it the open folder would merely be gone,
  // and its list would empty as in the table's case of a removed category.
  f.TreeChanged({.renamedFolders = {{from, to}}});
  EXPECT_EQ(f.CategoryFolder.Directory(), to);
  EXPECT_EQ(f.FileList.Count(), 20);
  EXPECT_EQ(f.ListTop, 4);
  EXPECT_EQ(f.SelectedIndex, 5);
  EXPECT_EQ(f.SectionLister.Subfolders(), (std::vector<std::string>{"PICS", "ZED"}));
  // And later edits in it are seen.
  Picture("MAG/HIRES/PICS/a.png", 2, 2);
  f.TreeChanged();
  EXPECT_EQ(f.FileList.Count(), 21);
  // This notice names no rename, so the form must have taken over the new path. a.png sorts first,
  // and the top moves from 4 to 5 to keep f14.png on the first line.
  EXPECT_EQ(f.ListTop, 5);
}

// A box a refresh opened is closed by the next change, which is then followed; a box the
// reader caused holds the change back until it is closed.
TEST_F(RefreshTest, ABoxFromARefreshDoesNotHoldTheNextOneBack) {
  Picture("MAG/HIRES/CAT/b.png", 64, 48, 0xFF0000FFu);
  app::TForm1& f = Create();
  OpenCategory(&app::TForm1::Image4Click, 0);
  PressLine(0);
  // Just the eight bytes of the PNG signature: the file begins like a PNG but has no image in it,
  // so loading it fails.
  folder_.AddFile("MAG/HIRES/CAT/b.png", std::string("\x89PNG\r\n\x1a\n", 8));
  f.TreeChanged();
  ASSERT_NE(f.window.CurrentDialog(), nullptr);
  Replace("MAG/HIRES/CAT/b.png", 64, 48, 0xFFFFFF00u);
  f.TreeChanged();
  EXPECT_EQ(f.window.CurrentDialog(), nullptr);
  // The first refresh opened the box; the second closed it and was carried out at once instead of
  // waiting.
  EXPECT_EQ(f.RefreshCount(), 2);
  EXPECT_EQ(f.Image8.GetPicture()->At(1, 1), 0xFFFFFF00u);

  // A press that fails opens a box of the reader's own.
  folder_.AddFile("MAG/HIRES/CAT/c.txt", "text");
  f.TreeChanged();
  PressLine(1);
  ASSERT_NE(f.window.CurrentDialog(), nullptr);
  Replace("MAG/HIRES/CAT/b.png", 64, 48, 0xFF00FF00u);
  f.TreeChanged();
  EXPECT_NE(f.window.CurrentDialog(), nullptr) << "the reader's box stays";
  // The third refresh was the one that listed c.txt. The latest change is waiting and goes through
  // when the box is dismissed, which makes four.
  EXPECT_EQ(f.RefreshCount(), 3);
  f.window.DismissDialog();
  EXPECT_EQ(f.RefreshCount(), 4);
  // The failed press left b.png as the shown picture, so the refresh that had been waiting loads
  // its new version.
  EXPECT_EQ(f.Image8.GetPicture()->At(1, 1), 0xFF00FF00u);
}

}  // namespace
}  // namespace fw::test
