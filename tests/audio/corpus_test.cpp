// Real modules made by others (fetched by scripts/get-modules.sh into
// $FERNWICK_CORPUS/modules): each loads, plays to its end, and looks ended to the
// player exactly when libopenmpt's own rendering of it ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/audio/bass.h"
#include "platform/audio/testing/reference.h"
#include "tests/audio/library_fixture.h"

namespace fw::audio::testing {
namespace {

// Paths below the modules folder. Each also becomes a test name with everything but letters and
// digits turned into underscores, so two paths that differ only in such characters would clash.
const char* const kCorpus[] = {
    "it/biniax2-data/biniax_common00.it",
    "it/biniax2-data/biniax_common07.it",
    "it/gltron/song_revenge_of_cats.it",
    "it/pingus-data/gd-matth.it",
    "it/pingus-data/pingus-1.it",
    "it/pingus-data/pingus-2.it",
    "it/pingus-data/success_1.it",
    "it/pingus-data/the_big_march_in_space.it",
    "mod/circuslinux-data/hiscreen.mod",
    "mod/freedroid-data/android-commando_hiscore.mod",
    "mod/freedroid-data/dreamfish-sanxion.mod",
    "mod/freedroid-data/kollaps-tron.mod",
    "mod/freedroid-data/starpaws.mod",
    "mod/ironseed-data/CHARGEN.MOD",
    "mod/ironseed-data/QUAI.MOD",
    "mod/ironseed-data/SCAVENG.MOD",
    "mod/rafkill-data/intro.mod",
    "mod/tecnoballz-data/area1-game2.mod",
    "mod/tecnoballz-data/area2-game.mod",
    "mod/tecnoballz-data/in-game-music-1_reg.mod",
    "mod/tecnoballz-data/mon-lapin_reg-zbb.mod",
    "s3m/gl-117-data/loser.s3m",
    "s3m/gweled/autonom.s3m",
    "s3m/monsterz-data/music.s3m",
    "s3m/pachi-data/credits.s3m",
    "s3m/pachi-data/stage3.s3m",
    "s3m/pathogen/music.s3m",
    "s3m/penguin-command/datajack.s3m",
    "s3m/vectoroids/decision.s3m",
    "stm/pachi-data/stage2.stm",
    "xm/ballz-data/finalman-quickie.xm",
    "xm/bomberclone-data/slice_me_nice.xm",
    "xm/criticalmass-data/lg-criti.xm",
    "xm/fb-music-high/frozen-mainzik-2p.xm",
    "xm/flobopuyo/flobopuyo_gameover.xm",
    "xm/heroes-sound-tracks/heroes02.xm",
    "xm/heroes-sound-tracks/heroes06.xm",
    "xm/njam-data/satisfy.xm",
    "xm/rafkill-data/song2.xm",
    "xm/rafkill-data/song4.xm",
    "xm/rafkill-data/song5.xm",
    "xm/vodovod/walk.xm",
};

// Runs each test below once per path in kCorpus and skips those whose module is not there, so the
// suite still passes on a machine without the collection.
class CorpusTest : public LibraryTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // Both checks come before the base SetUp, so a skipped test prepares nothing. GTEST_SKIP returns
  // from this function and the test body is not run, but googletest still calls TearDown, which
  // therefore has to cope with a base SetUp that never ran.
  void SetUp() override {
    const char* corpus = std::getenv("FERNWICK_CORPUS");
    // A variable that is set but empty counts as not set; otherwise the path below would become
    // the relative "modules/...".
    if (!corpus || !*corpus) {
      GTEST_SKIP() << "FERNWICK_CORPUS is not set; run scripts/get-modules.sh "
                      "\"$FERNWICK_CORPUS/modules\" and set it to play real modules";
    }
    path_ = std::filesystem::path(corpus) / "modules" / GetParam();
    if (!std::filesystem::is_regular_file(path_)) {
      GTEST_SKIP() << path_ << " is missing; run scripts/get-modules.sh \"" << corpus
                   << "/modules\"";
    }
    LibraryTest::SetUp();
  }

  std::filesystem::path path_;
};

// Loaded for its title alone, a module is accepted or refused as for playing, with the
// same title or reason.
TEST_P(CorpusTest, LoadsForItsTitleAsForPlaying) {
  // An offset and length of 0 stand for the whole file. Only agreement is required, so a module
  // that both ways refuse for the same reason passes here; the next test demands that it loads.
  EXPECT_EQ(LoadVerdictOf(0, path_.c_str(), 0, kBassMusicFlags | kBassMusicNoSample),
            LoadVerdictOf(0, path_.c_str(), 0, kBassMusicFlags));
}

TEST_P(CorpusTest, PlaysToItsEndAndLooksEndedOnlyThen) {
  ReferenceRenderer reference(path_.string());
  ASSERT_TRUE(reference.ok());
  const std::uint64_t length = reference.FramesToEnd(44100);
  // A length of 0 would skip the loop below and leave nothing checked while playing.
  ASSERT_GT(length, 0u);

  const HMUSIC handle = BASS_MusicLoad(0, path_.c_str(), 0, 0, kBassMusicFlags, 0);
  ASSERT_NE(handle, 0u) << BassLastError();
  ASSERT_NE(BASS_MusicGetName(handle), nullptr);
  const auto orders = static_cast<std::uint32_t>(BASS_MusicGetLength(handle, 0));
  ASSERT_GE(orders, 1u);
  ASSERT_NE(BASS_ChannelPlay(handle, 1), 0);

  // Mix in heartbeat-sized blocks, checking the player's end test before each.
  std::uint64_t mixed = 0;
  // Summed over the whole song and tested only at the end, because real modules may have quiet
  // stretches longer than one block.
  std::uint64_t audible = 0;
  // The last block usually runs past the end: a song of 10000 frames takes three blocks, 13230
  // frames. The end test is made before each block, so it must be false up to the one that holds
  // the last frame.
  while (mixed < length) {
    ASSERT_FALSE(PlayerSeesEnd(handle)) << "at frame " << mixed << " of " << length;
    ASSERT_EQ(BASS_ChannelIsActive(handle), kBassActivePlaying) << "at frame " << mixed;
    // The order is an index from 0, so it has to stay below the count; the player compares the two
    // to recognise the end.
    ASSERT_LT(Order(handle), orders);
    audible += BassRenderForTest(4410);
    mixed += 4410;
  }
  EXPECT_GT(audible, 0u);
  EXPECT_EQ(BASS_ChannelIsActive(handle), kBassActiveStopped);
  EXPECT_TRUE(PlayerSeesEnd(handle));
  EXPECT_EQ(BassChannelFramesForTest(handle), length) << "ended at libopenmpt's end of song";
  // Holds even for songs that jump back or stop early: once ended, the module reports the last
  // order and not the one it was playing.
  EXPECT_EQ(Order(handle), orders - 1);
  EXPECT_EQ(BassRenderForTest(4410), 0u) << "silent after the end";
  EXPECT_TRUE(PlayerSeesEnd(handle)) << "stays ended until restarted";
}

// Turns "mod/ironseed-data/QUAI.MOD" into "mod_ironseed_data_QUAI_MOD", since googletest refuses
// slashes, dots and dashes in names. Letter case is kept.
std::string TestName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// Without this line the TEST_P bodies above would never run, as they have no parameters of their
// own.
INSTANTIATE_TEST_SUITE_P(Modules, CorpusTest, ::testing::ValuesIn(kCorpus), TestName);

}  // namespace
}  // namespace fw::audio::testing
