// Music: start-up playback, the title line, transport and automatic advance, run
// headless with the audio library mixing on demand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "platform/ui/text.h"
#include "tests/app/form_fixture.h"
#include "tools/modgen/song.h"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

// Sound and time move separately here: BassRenderForTest makes the module progress and Tick lets
// the form notice, so a module that has ended stays current until a tick runs. Files have to be in
// folder_ before Create(), because start-up builds the playlist and plays its first entry.
class PlayerTest : public FormTest {
 protected:
  // Lays out MAG/MUSIC with the given categories and (file, title, orders).
  struct Tune {
    // The category is both the folder under MAG/MUSIC and the first half of the title line. The
    // title is written inside the module itself, so the second half can only come from a module
    // that loaded.
    std::string category, file, title;
    // Tests that play to the end keep this at 2 or 3, while those that must stay inside the module
    // use 40.
    int orders = 2;
  };
  // Call this before Create(). The order of the list does not decide the order of play.
  void AddTunes(const std::vector<Tune>& tunes) {
    for (const Tune& t : tunes) {
      folder_.AddFile(fs::path("MAG/MUSIC") / t.category / t.file,
                      MakeTestModule(t.title, t.orders));
    }
  }
  std::string PathOf(const std::string& category, const std::string& file) const {
    return folder_.Folder() + "MAG/MUSIC/" + category + "/" + file;
  }
  // Mixes until the playing module has ended (or a bound of ten seconds).
  void PlayToEnd() {
    // Each pass mixes a tenth of a second, so a module that never ends fails the assertion below
    // and does not hang the run. With no module loaded the loop does not run at all.
    for (int i = 0; i < 100 && BASS_ChannelIsActive(form_->MusicHandle) == kBassActivePlaying;
         ++i) {
      BassRenderForTest(4410);
    }
    // A fatal assertion returns only from this helper, so the calling test goes on after a failure
    // here.
    ASSERT_NE(BASS_ChannelIsActive(form_->MusicHandle), kBassActivePlaying);
  }
  // One step of 100 ms of window time. The automatic advance is seen only through this call, at
  // most one entry per tick in these tests.
  void Tick() { form_->window.AdvanceTime(100); }
  std::uint32_t Order() const { return BASS_ChannelGetPosition(form_->MusicHandle) & 0xFFFF; }

  void SetUp() override {
    FormTest::SetUp();
    folder_.AddStartPage();
  }
};

TEST_F(PlayerTest, StartUpPlaysTheFirstEntryAndTitlesIt) {
  // The tunes are given in the reverse of their playing order, so a playlist kept in the order of
  // creation would fail.
  AddTunes({{"BETA", "b.it", "second", 2}, {"ALPHA", "a.it", "first tune", 2}});
  app::TForm1& f = Create();
  EXPECT_EQ(f.window.CurrentDialog(), nullptr);
  ASSERT_EQ(f.Music.PlaylistCount, 2);
  EXPECT_EQ(f.Music.CurrentTrack, 0);
  EXPECT_NE(f.MusicHandle, 0u);
  EXPECT_EQ(BASS_ChannelIsActive(f.MusicHandle), kBassActivePlaying);
  EXPECT_EQ(f.Label3.Text(), "ALPHA - first tune");
  EXPECT_GT(BassRenderForTest(4410), 0u) << "the first module sounds";
}

TEST_F(PlayerTest, TitleLineIsCentredOnTheMiddleOfTheWindow) {
  AddTunes({{"CAT", "a.it", "x", 2}});
  app::TForm1& f = Create();
  const std::string texts[] = {"", "CAT - ", "A", std::string(300, 'W')};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size());
    f.ShowTitle(text);
    EXPECT_EQ(f.Label3.Text(), text);
    // The halving drops the remainder: a width of 101 gives 512 - 50 = 462, which leaves the odd
    // pixel on the right.
    EXPECT_EQ(f.Label3.Left(), 512 - f.Label3.Width() / 2);
  }
  EXPECT_GT(f.Label3.Width(), 1026) << "300 capitals are wider than the window";
  // A line that is too wide hangs out on both sides and is not held at the left edge: a width of
  // 1027 already gives 512 - 513 = -1.
  EXPECT_LT(f.Label3.Left(), 0);
}

// Category names and titles stay UTF-8 and the line is centred on what it draws.
TEST_F(PlayerTest, TitleLineDrawsUtf8CentredByItsDrawnWidth) {
  // libopenmpt reads this old title in code page 437, where 0xE9 is a Greek
  // capital theta: a character only the fallback face has.
  AddTunes({{"Été", "a.it", "Caf\xE9", 2}});
  app::TForm1& f = Create();
  const std::string text = "Été - CafΘ";
  EXPECT_EQ(f.Label3.Text(), text);
  const std::vector<ui::PlacedGlyph> glyphs = f.window.Text().Layout(text, f.Label3.GetFont());
  // Three characters of category, three of separator and four of title make ten, while the same
  // text takes 13 bytes in UTF-8. Laying out bytes would therefore show up here.
  ASSERT_EQ(glyphs.size(), 10u) << "one glyph per character";
  EXPECT_EQ(glyphs.back().source, ui::GlyphSource::Fallback);
  // The last glyph's position plus its advance is the width of the whole line. As that glyph comes
  // from the fallback face, measuring with the main face alone could give another width.
  const int drawn = glyphs.back().x + glyphs.back().advance;
  EXPECT_EQ(f.Label3.Width(), drawn);
  EXPECT_EQ(f.Label3.Left(), 512 - drawn / 2);
}

TEST_F(PlayerTest, TitleCases) {
  AddTunes({{"CAT", "1.it", "", 2},
            {"CAT", "2.it", std::string(modgen::LimitsOf(modgen::Format::kIt).maxTitle_, 'L'), 2}});
  // This sorts after the two real modules, so two presses of Next lead to it.
  folder_.AddFile("MAG/MUSIC/CAT/3.it", "this is not a module");
  app::TForm1& f = Create();
  EXPECT_EQ(f.Label3.Text(), "CAT - ") << "empty title keeps the trailing blank";
  f.Image14Click();
  // The longest title the format holds comes through whole.
  EXPECT_EQ(f.Label3.Text(),
            "CAT - " + std::string(modgen::LimitsOf(modgen::Format::kIt).maxTitle_, 'L'));
  f.Image14Click();
  EXPECT_EQ(f.Label3.Text(), "CAT - ");
  // A failed load still moves to the entry and shows its category, but leaves the handle at zero,
  // and BASS reports a zero handle as stopped.
  EXPECT_EQ(f.MusicHandle, 0u);
  EXPECT_EQ(BASS_ChannelIsActive(f.MusicHandle), kBassActiveStopped);
}

TEST_F(PlayerTest, TransportButtons) {
  // Three entries let both directions wrap (2 to 0 on Next, 0 to 2 on Previous), and 40 orders
  // keep the mixing step well inside the module.
  AddTunes({{"A", "1.it", "one", 40}, {"A", "2.it", "two", 40}, {"B", "3.it", "three", 40}});
  struct Step {
    const char* action;
    std::int32_t track;
    // The BASS channel state: 0 is stopped, 1 playing and 3 paused.
    BassDword active;
    // Stop clears this flag and Play sets it again. Next, Previous and Pause leave it as it was,
    // which the last case checks by pressing Next after Stop.
    std::uint8_t autoAdvance;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"next and previous wrap",
       {{"next", 1, 1, 1},
        {"next", 2, 1, 1},
        {"next", 0, 1, 1},
        {"prev", 2, 1, 1},
        {"prev", 1, 1, 1}}},
      {"pause toggles", {{"pause", 0, 3, 1}, {"pause", 0, 1, 1}, {"pause", 0, 3, 1}}},
      {"play restarts a paused module", {{"mix", 0, 1, 1}, {"pause", 0, 3, 1}, {"play", 0, 1, 1}}},
      {"stop then play", {{"stop", 0, 0, 0}, {"play", 0, 1, 1}}},
      {"stop then next keeps advance off", {{"stop", 0, 0, 0}, {"next", 1, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh start-up, with track 0 playing and advance on. The form goes first,
    // while the library its module belongs to is still up; BASS_Free then lets Create() initialise
    // the device again.
    form_.reset();
    BASS_Free();
    app::TForm1& f = Create();
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.action);
      const std::string a = s.action;
      if (a == "next") f.Image14Click();
      if (a == "prev") f.Image10Click();
      if (a == "pause") f.Image12Click();
      if (a == "play") f.Image11Click();
      if (a == "stop") f.Image13Click();
      // Moves the position off zero, so that the check after "play" tells a restart from a resume.
      if (a == "mix") BassRenderForTest(4410 * 3);
      EXPECT_EQ(f.Music.CurrentTrack, s.track);
      EXPECT_EQ(BASS_ChannelIsActive(f.MusicHandle), s.active);
      EXPECT_EQ(f.AutoAdvance, s.autoAdvance);
      if (a == "play" || a == "next" || a == "prev") {
        EXPECT_EQ(BASS_ChannelGetPosition(f.MusicHandle), 0u) << "starts from its beginning";
      }
    }
  }
}

TEST_F(PlayerTest, PauseThenPauseResumesWhereItWas) {
  AddTunes({{"A", "1.it", "one", 40}});
  app::TForm1& f = Create();
  BassRenderForTest(4410 * 2);
  const BassQword at = BASS_ChannelGetPosition(f.MusicHandle);
  // At position zero a restart and a resume would look the same, and the last check would prove
  // nothing.
  ASSERT_NE(at, 0u);
  f.Image12Click();
  // Mixing goes on while the channel is paused, and the position must not follow it.
  BassRenderForTest(4410);
  EXPECT_EQ(BASS_ChannelGetPosition(f.MusicHandle), at);
  f.Image12Click();
  EXPECT_EQ(BASS_ChannelIsActive(f.MusicHandle), kBassActivePlaying);
  EXPECT_EQ(BASS_ChannelGetPosition(f.MusicHandle), at);
}

TEST_F(PlayerTest, AdvanceHappensOnceAtTheEndAndWrapsToTheFirstEntry) {
  AddTunes({{"A", "1.it", "one", 3}, {"A", "2.it", "two", 2}});
  app::TForm1& f = Create();
  // Never before the end: tick while mixing the first module.
  for (BassRenderForTest(441); BASS_ChannelIsActive(f.MusicHandle) == kBassActivePlaying;
       BassRenderForTest(441)) {
    Tick();
    ASSERT_EQ(f.Music.CurrentTrack, 0);
  }
  // The loop checks the channel after mixing and before ticking, so it leaves with the end reached
  // and no tick having seen it. This is the first tick that can, and it alone must advance.
  Tick();
  EXPECT_EQ(f.Music.CurrentTrack, 1);
  EXPECT_EQ(f.Label3.Text(), "A - two");
  // Nothing is mixed between these ticks, so the second module is still playing at its start and
  // gives no reason to advance.
  Tick();
  Tick();
  EXPECT_EQ(f.Music.CurrentTrack, 1) << "one advance per module";
  PlayToEnd();
  Tick();
  EXPECT_EQ(f.Music.CurrentTrack, 0) << "wraps from the last entry to the first";
  EXPECT_EQ(BASS_ChannelIsActive(f.MusicHandle), kBassActivePlaying);
}

TEST_F(PlayerTest, AfterStopAModuleStartedByNextPlaysToItsEndAndNothingFollows) {
  AddTunes({{"A", "1.it", "one", 2}, {"A", "2.it", "two", 2}, {"A", "3.it", "three", 2}});
  app::TForm1& f = Create();
  // Stop turns the advance off and Next does not turn it back on. A third entry exists, so an
  // unwanted advance would have somewhere to go.
  f.Image13Click();
  f.Image14Click();
  PlayToEnd();
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(f.Music.CurrentTrack, 1);
  EXPECT_EQ(BASS_ChannelIsActive(f.MusicHandle), kBassActiveStopped);
}

TEST_F(PlayerTest, OneEntryPlaylistRestartsOnPreviousAndNext) {
  AddTunes({{"A", "1.it", "one", 40}});
  app::TForm1& f = Create();
  // With one entry, both 0 - 1 and 0 + 1 wrap back to 0. The handlers must load the module again
  // even though the track number does not change.
  for (auto click : {&app::TForm1::Image10Click, &app::TForm1::Image14Click}) {
    BassRenderForTest(4410 * 2);
    ASSERT_NE(BASS_ChannelGetPosition(f.MusicHandle), 0u);
    (f.*click)();
    EXPECT_EQ(f.Music.CurrentTrack, 0);
    EXPECT_EQ(BASS_ChannelGetPosition(f.MusicHandle), 0u);
    EXPECT_EQ(BASS_ChannelIsActive(f.MusicHandle), kBassActivePlaying);
  }
}

TEST_F(PlayerTest, AnUnloadableEntryDoesNotStopTheAutomaticAdvance) {
  AddTunes({{"A", "1.it", "one", 2}, {"A", "3.it", "three", 2}});
  folder_.AddFile("MAG/MUSIC/A/2.it", "garbage");
  app::TForm1& f = Create();
  PlayToEnd();
  Tick();
  // One tick moves onto the bad entry and the next moves past it, although no module ended in
  // between: a missing module counts as a finished one while advance is on.
  ASSERT_EQ(f.Music.CurrentTrack, 1);
  EXPECT_EQ(f.MusicHandle, 0u);
  EXPECT_EQ(f.Label3.Text(), "A - ");
  Tick();
  EXPECT_EQ(f.Music.CurrentTrack, 2);
  EXPECT_EQ(f.Label3.Text(), "A - three");
}

// A dead playlist: a press that loads (Previous, Next, a list line) begins one
// round of tries, which then waits; Play, Pause and Stop open no file and change
// nothing on screen, whatever they do to the (missing) module.
TEST_F(PlayerTest, APlaylistOfBadEntriesIsTriedOnceRoundThenWaitsForAPress) {
  const std::string bad = "not a module at all";
  for (const char* category : {"A", "B", "C"}) {
    folder_.AddFile(fs::path("MAG/MUSIC") / category / "bad.it", bad);
  }
  // The entries tried by the ticks after each press, and the files it opens in all.
  struct Case {
    const char* press;
    // The form is created once, so each case starts from the track the case before it left. From
    // track 2, "next" tries 0 in the press itself and 1 and 2 in the ticks, which completes the
    // round.
    std::vector<std::int32_t> tracks;
    // Counts the open made by the press as well as those made by the ticks.
    int opens;
    std::uint8_t autoAdvance;
  } cases[] = {
      {"start-up", {1, 2, 2, 2, 2}, 3, 1}, {"play", {2, 2, 2, 2, 2}, 0, 1},
      {"pause", {2, 2, 2, 2, 2}, 0, 1},    {"pause", {2, 2, 2, 2, 2}, 0, 1},
      {"stop", {2, 2, 2, 2, 2}, 0, 0},     {"play", {2, 2, 2, 2, 2}, 0, 1},
      {"next", {1, 2, 2, 2, 2}, 3, 1},     {"play", {2, 2, 2, 2, 2}, 0, 1},
      {"previous", {2, 0, 0, 0, 0}, 3, 1}, {"stop", {0, 0, 0, 0, 0}, 0, 0},
      {"play", {0, 0, 0, 0, 0}, 0, 1},     {"list", {1, 2, 2, 2, 2}, 3, 1},
  };
  // Taken before Create(), so that the files opened by start-up count towards the first case.
  std::uint64_t read = BassFileBytesReadForTest();
  app::TForm1& f = Create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    const std::string press = c.press;
    f.window.Compose();
    const std::vector<std::uint32_t> before = f.window.Frame();
    if (press == "play") f.Image11Click();
    if (press == "pause") f.Image12Click();
    if (press == "stop") f.Image13Click();
    if (press == "next") f.Image14Click();
    if (press == "previous") f.Image10Click();
    // PlayModule takes a path and leaves CurrentTrack alone. The track is still 0 here, so the
    // ticks go to 1 and then 2, and entry 1 is opened twice among the three opens.
    if (press == "list") f.PlayModule(f.Music.Playlist[1].Path, "B");
    for (std::int32_t track : c.tracks) {
      Tick();
      EXPECT_EQ(f.Music.CurrentTrack, track);
    }
    // Long after the round is over, a player that kept trying would raise the number of bytes read
    // and fail the count below.
    for (int i = 0; i < 50; ++i) Tick();
    EXPECT_EQ(f.MusicHandle, 0u);
    EXPECT_EQ(f.AutoAdvance, c.autoAdvance);
    EXPECT_EQ(f.Label3.Text(), f.Music.Playlist[f.Music.CurrentTrack].Category + " - ")
        << "the title line names the last entry tried";
    const std::uint64_t now = BassFileBytesReadForTest();
    // Opens are worked out from bytes: the bad text has 19, so three tries read 57 and 57 / 19 =
    // 3. This relies on each file having the same contents and being read whole once per try.
    EXPECT_EQ((now - read) / bad.size(), static_cast<std::uint64_t>(c.opens));
    read = now;
    if (c.opens == 0) {
      f.window.Compose();
      EXPECT_TRUE(f.window.Frame() == before) << "nothing visible changes";
    }
  }
}

TEST_F(PlayerTest, EmptyPlaylistPlaysNothingAndTheButtonsDoNothing) {
  app::TForm1& f = Create();
  EXPECT_EQ(f.window.CurrentDialog(), nullptr);
  EXPECT_EQ(f.Music.PlaylistCount, 0);
  EXPECT_EQ(f.MusicHandle, 0u);
  f.Image10Click();
  f.Image14Click();
  f.Image11Click();
  f.Image12Click();
  Tick();
  // The label still has its initial caption, so no title was ever shown.
  EXPECT_EQ(f.Label3.Text(), "Label3");
  EXPECT_EQ(f.Music.CurrentTrack, 0);
}

TEST_F(PlayerTest, WrongLibraryVersionEndsStartUpWithItsMessage) {
  // A playable tune is present, so the silence comes from the version check and not from an empty
  // playlist.
  AddTunes({{"A", "1.it", "one", 2}});
  // Has to be replaced before Create(), since start-up is what asks for the version.
  version_ = [] { return BassDword{0x00020004}; };
  app::TForm1& f = Create();
  EXPECT_EQ(fatal_, std::vector<std::string>{"BASS ver error"});
  EXPECT_FALSE(f.AudioReady());
  EXPECT_EQ(f.MusicHandle, 0u);
  EXPECT_EQ(f.Label3.Text(), "Label3");
}

TEST_F(PlayerTest, NoOutputDeviceShowsInitErrorAndCarriesOn) {
  AddTunes({{"A", "1.it", "one", 2}});
  BassUseNoDevice(false);
  const char* old = std::getenv("SDL_AUDIODRIVER");
  // Copied because setenv may invalidate the pointer that getenv returned. After this, old only
  // tells whether the variable was set.
  const std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  app::TForm1& f = Create();
  // Restored before the assertions, since a failed ASSERT would leave the test early and pass the
  // bad driver on to later tests.
  if (old)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");

  const ui::Dialog* box = f.window.CurrentDialog();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->kind, ui::Dialog::Kind::Message);
  EXPECT_EQ(box->text, "Init Error");
  EXPECT_EQ(box->title, "Fernwick");
  EXPECT_FALSE(f.AudioReady());
  // Without a device no module loads, so the line looks as it does for an unreadable file: the
  // category and nothing after the separator.
  EXPECT_EQ(f.Label3.Text(), "A - ") << "the first entry is still asked to play";
  f.Image14Click();
  Tick();
  EXPECT_EQ(f.MusicHandle, 0u);
}

}  // namespace
}  // namespace fw::test
