// The library's behaviour with no output device, on small modules written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/bass.h"
#include "platform/audio/probe.h"
#include "platform/audio/testing/reference.h"
#include "tests/audio/library_fixture.h"
#include "tests/audio/mod_fixture.h"

namespace fw::audio::testing {
namespace {

// Two 64-row patterns at speed 1: 2.56 s.
ModSpec TwoPatterns() {
  // At 20 ms a row, which is 882 frames at 44100 Hz, the 128 rows make 112896 frames. Several
  // tests below count on these figures, so a change here moves their row numbers and frame totals
  // too.
  ModSpec spec;
  spec.title = "two patterns";
  spec.orders = {0, 1};
  spec.patterns = 2;
  return spec;
}

TEST(LibraryVersion, IsTwoPointOne) {
  // The major number sits in the low 16 bits and the minor in the high 16, so 2.1 reads as 2 | (1
  // << 16).
  EXPECT_EQ(BASS_GetVersion(), 0x00010002u);
}

using LoadTest = LibraryTest;

TEST_F(LoadTest, FromFileAndFromMemoryGiveTheSameModule) {
  ModSpec spec;
  spec.title = "Fernwick tune";
  // Three orders over two patterns, so the length check below can tell a count of orders (3) from
  // a count of patterns (2).
  spec.orders = {0, 1, 0};
  spec.patterns = 2;
  const auto data = WriteMod(spec);
  WriteFile(dir_ / "tune.mod", data);
  // The same bytes behind a 100-byte prefix, read from an offset.
  std::vector<std::byte> prefixed(100, std::byte{0x55});
  prefixed.insert(prefixed.end(), data.begin(), data.end());
  WriteFile(dir_ / "prefixed.bin", prefixed);

  // The table keeps only the c_str() pointers, so these strings must be named locals that outlive
  // it.
  const std::string path = (dir_ / "tune.mod").string();
  const std::string prefixed_path = (dir_ / "prefixed.bin").string();
  const struct {
    const char* name;
    BassBool mem;
    const void* file;
    BassQword offset;
    BassDword length;
  } cases[] = {
      {"file", 0, path.c_str(), 0, 0},
      {"file from an offset", 0, prefixed_path.c_str(), 100, 0},
      {"file from an offset, length given", 0, prefixed_path.c_str(), 100,
       static_cast<BassDword>(data.size())},
      {"memory", 1, data.data(), 0, static_cast<BassDword>(data.size())},
      {"memory from an offset", 1, prefixed.data(), 100, static_cast<BassDword>(data.size())},
  };
  // Each load releases the stopped module of the round before, so comparing with the previous
  // handle shows that a freed number is not handed out again at once.
  HMUSIC previous = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HMUSIC handle = BASS_MusicLoad(c.mem, c.file, c.offset, c.length, kBassMusicFlags, 0);
    ASSERT_NE(handle, 0u) << BassLastError();
    EXPECT_NE(handle, previous);
    previous = handle;
    EXPECT_STREQ(BASS_MusicGetName(handle), "Fernwick tune");
    EXPECT_EQ(BASS_MusicGetLength(handle, 0) & 0xFFFFFFFF, 3u);
    // With flag 1 the length comes in bytes and has to go through the handle's own conversion.
    // Three orders of 64 rows at 20 ms are 3.84 s.
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(handle, BASS_MusicGetLength(handle, 1)),
                3 * FastRowsSeconds(64), 0.01);
  }
}

TEST_F(LoadTest, ANewModuleIsStoppedAtItsBeginning) {
  const HMUSIC handle = LoadFromMemory(WriteMod(TwoPatterns()));
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(BASS_ChannelIsActive(handle), kBassActiveStopped);
  EXPECT_EQ(BASS_ChannelGetPosition(handle), 0u);
  EXPECT_EQ(BassRenderForTest(4410), 0u) << "nothing sounds before ChannelPlay";
  // A new module is already in the stopped state, so the player's end test has to tell "not
  // started" from "finished".
  EXPECT_FALSE(PlayerSeesEnd(handle));
}

TEST_F(LoadTest, TitlesComeThroughAsStored) {
  // The longest title here fills the 20-byte title field of the MOD format completely, which
  // leaves no room for a terminating zero in the file.
  const struct {
    std::string title;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"Twenty characters!!!", "Twenty characters!!!"},
      {"x", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ModSpec spec;
    spec.title = c.title;
    const HMUSIC handle = LoadFromMemory(WriteMod(spec));
    ASSERT_NE(handle, 0u);
    // This must be an ASSERT: the next line builds a std::string from the pointer, and that is
    // undefined for null.
    ASSERT_NE(BASS_MusicGetName(handle), nullptr) << "an empty title is empty, not null";
    EXPECT_EQ(std::string(BASS_MusicGetName(handle)), c.expected);
  }
}

TEST_F(LoadTest, BadInputGivesHandleZeroAndAReason) {
  // 2000 bytes are more than a MOD header needs (1084), so this file has to be refused for its
  // content and not for being short.
  WriteFile(dir_ / "text.mod", std::vector<std::byte>(2000, std::byte{'a'}));
  WriteFile(dir_ / "empty.mod", {});
  auto truncated = WriteMod(TwoPatterns());
  // 600 bytes end inside the list of sample headers, well before the order list and the patterns.
  truncated.resize(600);
  WriteFile(dir_ / "truncated.mod", truncated);
  const std::string missing = (dir_ / "missing.mod").string();
  const std::string text = (dir_ / "text.mod").string();
  const std::string empty = (dir_ / "empty.mod").string();
  const std::string cut = (dir_ / "truncated.mod").string();
  const std::string folder = dir_.string();
  const std::vector<std::byte> garbage(300, std::byte{0xFF});

  const struct {
    const char* name;
    BassBool mem;
    const void* file;
    BassQword offset;
    BassDword length;
  } cases[] = {
      {"missing file", 0, missing.c_str(), 0, 0},
      {"text file", 0, text.c_str(), 0, 0},
      {"empty file", 0, empty.c_str(), 0, 0},
      {"truncated header", 0, cut.c_str(), 0, 0},
      {"a folder", 0, folder.c_str(), 0, 0},
      {"offset past the end", 0, text.c_str(), 5000, 0},
      {"null path", 0, nullptr, 0, 0},
      {"garbage in memory", 1, garbage.data(), 0, static_cast<BassDword>(garbage.size())},
      {"memory of length 0", 1, garbage.data(), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BASS_MusicLoad(c.mem, c.file, c.offset, c.length, kBassMusicFlags, 0), 0u);
    EXPECT_STRNE(BassLastError(), "");
  }
}

// Loaded for its title alone, a module is accepted or refused as for playing, with the
// same title or reason, however it is damaged; and it cannot be played.
TEST_F(LoadTest, LoadForTheTitleGivesThePlayersVerdict) {
  const std::vector<std::byte> whole = WriteMod(TwoPatterns());
  ModSpec untitled = TwoPatterns();
  untitled.title = "";
  // The cuts follow the MOD layout: 600 lies within the 1084-byte header, 1500 lies 416 bytes into
  // the pattern data, and dropping the last 8 bytes shortens only the sample data at the end of
  // the file.
  const struct {
    const char* name;
    std::vector<std::byte> data;
  } cases[] = {
      {"whole", whole},
      {"no title", WriteMod(untitled)},
      {"cut in the header", {whole.begin(), whole.begin() + 600}},
      {"cut in the patterns", {whole.begin(), whole.begin() + 1500}},
      {"cut in the sample", {whole.begin(), whole.end() - 8}},
      {"garbage", std::vector<std::byte>(2000, std::byte{0xFF})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto length = static_cast<BassDword>(c.data.size());
    // The two verdicts are compared with each other and not with a fixed answer, because whether a
    // damaged module still loads is left to the library. What counts is that both ways of loading
    // agree.
    EXPECT_EQ(LoadVerdictOf(1, c.data.data(), length, kBassMusicFlags | kBassMusicNoSample),
              LoadVerdictOf(1, c.data.data(), length, kBassMusicFlags));
  }
  // A title-only handle is a real one, yet ChannelPlay must return 0 for it and leave it stopped.
  const HMUSIC handle = LoadFromMemory(whole, kBassMusicFlags | kBassMusicNoSample);
  ASSERT_NE(handle, 0u) << BassLastError();
  EXPECT_EQ(BASS_ChannelPlay(handle, 1), 0);
  EXPECT_EQ(BASS_ChannelIsActive(handle), kBassActiveStopped);
}

TEST_F(LoadTest, FilesThatAreNoModulesAreRefusedBeforeTheyAreRead) {
  // Large files with a header at the front and a hole behind it: cheap to make,
  // and each one would take seconds to read whole.
  const auto sparse = [this](const char* name, std::string header, std::uintmax_t size) {
    const auto path = dir_ / name;
    std::vector<std::byte> bytes(header.size());
    std::transform(header.begin(), header.end(), bytes.begin(),
                   [](char c) { return static_cast<std::byte>(c); });
    WriteFile(path, bytes);
    // Growing the file fills the new part with zeros, which file systems with sparse files do not
    // store. The header must be written first, since the file has to exist before it can be
    // resized.
    std::filesystem::resize_file(path, size);
    return path.string();
  };
  const auto module = WriteMod(TwoPatterns());
  WriteFile(dir_ / "tune.mod", module);
  // The length is given because the text starts with a zero byte; without it the string would come
  // out empty. The literal is split after \x18 because the "f" of "ftyp" is itself a hex digit and
  // would be taken into the escape.
  const std::string mp4(
      "\0\0\0\x18"
      "ftypmp42\0\0\0\0mp42isom",
      24);
  const struct {
    const char* name;
    std::string path;
    // An upper bound for one load. For the oversized file it is 0, so size alone must decide. For
    // the real module it is the file's size, which leaves no room for reading the header once to
    // probe it and again with the rest.
    std::uint64_t most_bytes_read;
    bool loads;
  } cases[] = {
      {"300 MB video: over the limit", sparse("big.mp4", mp4, 300'000'000), 0, false},
      {"200 MB video: its header", sparse("video.mp4", mp4, 200'000'000),
       fw::audio::ProbeHeaderBytes(), false},
      {"200 MB text: its header", sparse("notes.txt", "Dear reader,\r\n", 200'000'000),
       fw::audio::ProbeHeaderBytes(), false},
      {"a module: all of it", (dir_ / "tune.mod").string(), module.size(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter runs on across loads, so only the difference around a single call says what that
    // call read.
    const std::uint64_t before = BassFileBytesReadForTest();
    const HMUSIC handle = BASS_MusicLoad(0, c.path.c_str(), 0, 0, kBassMusicFlags, 0);
    EXPECT_EQ(handle != 0, c.loads) << BassLastError();
    EXPECT_LE(BassFileBytesReadForTest() - before, c.most_bytes_read);
  }
}

// A plain TEST without the fixture, since it needs the library before any Init. It therefore
// switches the no-device mode on and off itself; left on, the mode would carry over into later
// tests of the same process.
TEST(LoadWithoutInit, FailsUntilInitialisedAndAfterFree) {
  BassUseNoDevice(true);
  const auto data = WriteMod(TwoPatterns());
  EXPECT_EQ(LoadFromMemory(data), 0u);
  EXPECT_NE(std::string(BassLastError()).find("not initialised"), std::string::npos);
  ASSERT_NE(BASS_Init(1, 44100, 0, nullptr, nullptr), 0);
  EXPECT_NE(LoadFromMemory(data), 0u);
  EXPECT_NE(BASS_Free(), 0);
  EXPECT_EQ(LoadFromMemory(data), 0u);
  EXPECT_EQ(BASS_Free(), 0) << "a second Free has nothing to release";
  BassUseNoDevice(false);
}

TEST(LibraryInit, AcceptsTheDefaultDeviceOnly) {
  BassUseNoDevice(true);
  // Device 1 and -1 are accepted, 0 and 2 are not. A frequency of 0 is accepted, while 7999 and
  // 400000 fall outside the accepted range.
  const struct {
    int device;
    BassDword freq;
    bool ok;
  } cases[] = {
      {1, 44100, true},  {-1, 44100, true}, {1, 0, true},     {1, 48000, true},
      {0, 44100, false}, {2, 44100, false}, {1, 7999, false}, {1, 400000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "device " << c.device << " freq " << c.freq);
    EXPECT_EQ(BASS_Init(c.device, c.freq, 0, nullptr, nullptr) != 0, c.ok) << BassLastError();
    // Needed after every accepted case, because a second Init without a Free is refused, as
    // checked below. After a refused case there is nothing to free, so the result is ignored.
    BASS_Free();
  }
  ASSERT_NE(BASS_Init(1, 44100, 0, nullptr, nullptr), 0);
  EXPECT_EQ(BASS_Init(1, 44100, 0, nullptr, nullptr), 0) << "already initialised";
  BASS_Free();
  BassUseNoDevice(false);
}

using HandleTest = LibraryTest;

TEST_F(HandleTest, ZeroAndUnknownHandlesFailSilently) {
  const HMUSIC released = LoadFromMemory(WriteMod(TwoPatterns()));
  ASSERT_NE(released, 0u);
  // Loading again releases the stopped module.
  const HMUSIC live = LoadFromMemory(WriteMod(TwoPatterns()));
  ASSERT_NE(live, 0u);
  // Started so that it differs from what an unknown handle reports. Left stopped, it could not
  // show after the loop that the bad calls had no effect on it.
  BASS_ChannelPlay(live, 1);
  // Four kinds of bad handle: zero, one that was valid until its module was released, one beyond
  // those given out so far, and the largest value.
  for (HMUSIC handle : {HMUSIC{0}, released, live + 1000, HMUSIC{0xFFFFFFFF}}) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(BASS_ChannelPlay(handle, 1), 0);
    EXPECT_EQ(BASS_ChannelPlay(handle, 0), 0);
    EXPECT_EQ(BASS_ChannelPause(handle), 0);
    EXPECT_EQ(BASS_ChannelStop(handle), 0);
    // This call has no error value of its own, so an unknown handle reads the same as a stopped
    // module. Callers that must tell them apart can ask for the name, which is null only for the
    // unknown one.
    EXPECT_EQ(BASS_ChannelIsActive(handle), kBassActiveStopped);
    EXPECT_EQ(BASS_MusicGetName(handle), nullptr);
    EXPECT_EQ(BASS_MusicGetLength(handle, 0), kBassErrorQword);
    EXPECT_EQ(BASS_MusicGetLength(handle, 1), kBassErrorQword);
    EXPECT_EQ(BASS_ChannelGetPosition(handle), kBassErrorQword);
    EXPECT_LT(BASS_ChannelBytes2Seconds(handle, 176400), 0.0);
    EXPECT_EQ(BassChannelFramesForTest(handle), kBassErrorQword);
    EXPECT_FALSE(PlayerSeesEnd(handle)) << "an unknown handle never looks ended";
  }
  EXPECT_EQ(BASS_ChannelIsActive(live), kBassActivePlaying) << "bad calls leave the music alone";
}

TEST_F(HandleTest, LoadingReleasesOnlyStoppedAndEndedModules) {
  const auto data = WriteMod(TwoPatterns());
  const HMUSIC stopped = LoadFromMemory(data);
  // This load already releases the stopped module, and the load of the paused one below releases
  // the ended one. The checks wait until all loads are done, and a null name serves as the sign
  // that a handle is gone.
  const HMUSIC ended = LoadFromMemory(data);
  BASS_ChannelPlay(ended, 1);
  MixToEnd(ended);
  const HMUSIC paused = LoadFromMemory(data);
  BASS_ChannelPlay(paused, 1);
  BASS_ChannelPause(paused);
  ASSERT_NE(LoadFromMemory(data), 0u);
  EXPECT_EQ(BASS_MusicGetName(stopped), nullptr);
  EXPECT_EQ(BASS_MusicGetName(ended), nullptr);
  EXPECT_NE(BASS_MusicGetName(paused), nullptr);
  EXPECT_EQ(BASS_ChannelIsActive(paused), kBassActivePaused);

  // Resumed without a restart, so the same module is now tested in the playing state against one
  // more load.
  BASS_ChannelPlay(paused, 0);
  ASSERT_NE(LoadFromMemory(data), 0u);
  EXPECT_EQ(BASS_ChannelIsActive(paused), kBassActivePlaying) << "a playing module is kept";
}

TEST_F(HandleTest, FreeReleasesEverythingAndHandlesAreNotReused) {
  const auto data = WriteMod(TwoPatterns());
  const HMUSIC a = LoadFromMemory(data);
  BASS_ChannelPlay(a, 1);
  // Mixing first means that Free meets a module in the middle of its sound, not one that has only
  // been told to play.
  BassRenderForTest(4410);
  ASSERT_NE(BASS_Free(), 0);
  EXPECT_EQ(BASS_ChannelIsActive(a), kBassActiveStopped);
  EXPECT_EQ(BASS_MusicGetName(a), nullptr);
  EXPECT_EQ(BassRenderForTest(4410), 0u);

  // Handle numbers must go on across Free and Init. If they started over, b could equal a, and a
  // caller still holding a would control the wrong module.
  ASSERT_NE(BASS_Init(1, 44100, 0, nullptr, nullptr), 0);
  const HMUSIC b = LoadFromMemory(data);
  EXPECT_NE(b, 0u);
  EXPECT_NE(b, a);
  EXPECT_EQ(BASS_MusicGetName(a), nullptr) << "the old handle stays unknown";
}

TEST_F(HandleTest, OneModuleSoundsAtATime) {
  const auto data = WriteMod(TwoPatterns());
  const HMUSIC a = LoadFromMemory(data);
  BASS_ChannelPlay(a, 1);
  BassRenderForTest(4410);
  // Loading does not disturb a, which is playing; only the ChannelPlay on b stops it.
  const HMUSIC b = LoadFromMemory(data);
  ASSERT_NE(BASS_ChannelPlay(b, 1), 0);
  EXPECT_EQ(BASS_ChannelIsActive(a), kBassActiveStopped) << "playing b stopped a";
  EXPECT_EQ(BASS_ChannelIsActive(b), kBassActivePlaying);
  BassRenderForTest(4410);
  // a keeps the count it had when it was stopped. Only b moves on during the second block, so the
  // two were never advanced together.
  EXPECT_EQ(BassChannelFramesForTest(a), 4410u);
  EXPECT_EQ(BassChannelFramesForTest(b), 4410u);
}

// Each case runs its steps on a fresh two-pattern module (2.56 s).
TEST_F(LibraryTest, TransportTable) {
  // kPlay restarts from the beginning and kResume continues from where the module is; both are
  // ChannelPlay, with 1 and 0. kMix renders 4410 frames, a tenth of a second.
  enum Op { kPlay, kResume, kPause, kStop, kMix, kMixToEnd };
  const auto data = WriteMod(TwoPatterns());
  // 2.56 s in whole frames: 44100 * 256 / 100 = 112896. The multiplication has to come first,
  // since 256 / 100 alone would be cut to 2.
  const std::uint64_t length = fw::audio::testing::kRate * 256 / 100;
  const struct {
    const char* name;
    std::vector<Op> steps;
    // The mixing steps leave this alone, so in {kPlay, kMix, kPause, kMix} it is the result of the
    // pause.
    BassBool result;  // of the last transport call
    // Raw state values as the player sees them: 0 is stopped, 1 playing, 3 paused.
    BassDword active;
    // Frames since the last start from the beginning. Mixing while paused or stopped adds nothing:
    // play, mix, pause, mix, resume, mix gives 4410 + 0 + 4410 = 8820. A restart sets it back to
    // 0.
    std::uint64_t played;
    // Kept apart from the active state because both a stopped and a finished module report 0
    // there. Only the one that reached its last frame counts as ended, and a later stop does not
    // change that.
    bool ended;  // the player's end test
  } cases[] = {
      {"play starts from the beginning", {kPlay}, 1, 1, 0, false},
      {"a fresh module can be resumed", {kResume, kMix}, 1, 1, 4410, false},
      {"pause", {kPlay, kMix, kPause}, 1, 3, 4410, false},
      {"a paused module stays put", {kPlay, kMix, kPause, kMix}, 1, 3, 4410, false},
      {"resume after pause", {kPlay, kMix, kPause, kMix, kResume, kMix}, 1, 1, 8820, false},
      {"pause twice fails", {kPlay, kPause, kPause}, 0, 3, 0, false},
      {"pause a stopped module fails", {kPause}, 0, 0, 0, false},
      {"play on a paused module restarts", {kPlay, kMix, kPause, kPlay}, 1, 1, 0, false},
      {"play on a playing module restarts", {kPlay, kMix, kPlay}, 1, 1, 0, false},
      {"resume a playing module changes nothing", {kPlay, kMix, kResume}, 1, 1, 4410, false},
      {"stop keeps the module", {kPlay, kMix, kStop}, 1, 0, 4410, false},
      {"stop twice", {kPlay, kMix, kStop, kStop}, 1, 0, 4410, false},
      {"a stopped module stays put", {kPlay, kMix, kStop, kMix}, 1, 0, 4410, false},
      {"resume after stop continues", {kPlay, kMix, kStop, kResume, kMix}, 1, 1, 8820, false},
      {"play after stop restarts", {kPlay, kMix, kStop, kPlay}, 1, 1, 0, false},
      {"stop a paused module", {kPlay, kMix, kPause, kStop}, 1, 0, 4410, false},
      {"played to the end", {kPlay, kMixToEnd}, 1, 0, length, true},
      {"resume after the end fails", {kPlay, kMixToEnd, kResume}, 0, 0, length, true},
      {"pause after the end fails", {kPlay, kMixToEnd, kPause}, 0, 0, length, true},
      {"stop after the end keeps it ended", {kPlay, kMixToEnd, kStop}, 1, 0, length, true},
      {"play after the end restarts", {kPlay, kMixToEnd, kPlay, kMix}, 1, 1, 4410, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HMUSIC handle = LoadFromMemory(data);
    ASSERT_NE(handle, 0u);
    // A value that no row expects, so a row without any transport step would fail instead of
    // passing by chance.
    BassBool result = -1;
    for (Op op : c.steps) {
      switch (op) {
        case kPlay:
          result = BASS_ChannelPlay(handle, 1);
          break;
        case kResume:
          result = BASS_ChannelPlay(handle, 0);
          break;
        case kPause:
          result = BASS_ChannelPause(handle);
          break;
        case kStop:
          result = BASS_ChannelStop(handle);
          break;
        case kMix:
          BassRenderForTest(4410);
          break;
        case kMixToEnd:
          MixToEnd(handle);
          break;
      }
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(BASS_ChannelIsActive(handle), c.active);
    EXPECT_EQ(BassChannelFramesForTest(handle), c.played);
    EXPECT_EQ(PlayerSeesEnd(handle), c.ended);
    if (c.played == 0) {
      EXPECT_EQ(BASS_ChannelGetPosition(handle), 0u) << "at the beginning";
    }
    // Some rows leave the module playing or paused, and the next load would keep such a module.
    // Stopping it lets that load release it.
    BASS_ChannelStop(handle);
  }
}

TEST_F(LibraryTest, PauseAndResumeKeepThePosition) {
  const HMUSIC handle = LoadFromMemory(WriteMod(TwoPatterns()));
  BASS_ChannelPlay(handle, 1);
  // 1.5 s: order 1, row 11.
  for (int i = 0; i < 15; ++i) BassRenderForTest(4410);
  const BassQword at = BASS_ChannelGetPosition(handle);
  // The position packs the order into the low 16 bits and the row into the bits above.
  EXPECT_EQ(at & 0xFFFF, 1u);
  ASSERT_NE(BASS_ChannelPause(handle), 0);
  EXPECT_EQ(BASS_ChannelGetPosition(handle), at);
  // A whole second, or 50 rows if the module were still running, so a pause that only slows or
  // delays the position would show.
  BassRenderForTest(44100);
  EXPECT_EQ(BASS_ChannelGetPosition(handle), at);
  ASSERT_NE(BASS_ChannelPlay(handle, 0), 0);
  EXPECT_EQ(BASS_ChannelGetPosition(handle), at);
  BassRenderForTest(4410);
  // 4410 frames are five rows, enough to get past the row that was held even if the pause fell in
  // the middle of one.
  EXPECT_GT(Row(handle), at >> 16);
}

TEST_F(LibraryTest, SoundFollowsTheTransport) {
  const HMUSIC handle = LoadFromMemory(WriteMod(TwoPatterns()));
  BASS_ChannelPlay(handle, 1);
  EXPECT_GT(BassRenderForTest(4410), 4000u) << "the tone sounds from the start";
  BASS_ChannelPause(handle);
  // A pause does not cut the sound at once. The 10 ms mixed here may still be audible, so their
  // count is not checked; without this block the silence check below would catch the fade.
  BassRenderForTest(441);  // the fade
  EXPECT_EQ(BassRenderForTest(4410), 0u) << "paused";
  BASS_ChannelPlay(handle, 0);
  EXPECT_GT(BassRenderForTest(4410), 4000u) << "resumed";
  BASS_ChannelStop(handle);
  BassRenderForTest(441);
  EXPECT_EQ(BassRenderForTest(4410), 0u) << "stopped";
  BASS_ChannelPlay(handle, 1);
  MixToEnd(handle);
  // No block is thrown away first here, unlike after pause and stop: once the last frame is
  // played, the very next one must be silent.
  EXPECT_EQ(BassRenderForTest(4410), 0u) << "ended";
}

// A steady sine tone; every transition must stay as smooth as the tone itself.
TEST_F(LibraryTest, TransitionsDoNotClick) {
  const auto data = WriteMod(TwoPatterns());
  const HMUSIC other = LoadFromMemory(data);
  BASS_ChannelPlay(other, 1);
  BASS_ChannelPause(other);  // so that the next load keeps it
  const HMUSIC handle = LoadFromMemory(data);
  ASSERT_NE(BASS_MusicGetName(other), nullptr);

  // The samples are interleaved stereo, so the value two places back is the same channel one frame
  // earlier. Comparing neighbours would measure the difference between left and right instead.
  auto largest_step = [](const std::vector<float>& samples) {
    float step = 0;
    for (std::size_t i = 2; i < samples.size(); ++i) {
      step = std::max(step, std::fabs(samples[i] - samples[i - 2]));
    }
    return step;
  };

  // Each transition appends whatever it mixes itself to `out`.
  const struct {
    const char* name;
    // A plain function pointer, so the lambdas below must not capture anything; all they need
    // comes in as arguments.
    void (*act)(HMUSIC handle, HMUSIC other, std::vector<float>* out);
  } transitions[] = {
      {"pause", [](HMUSIC h, HMUSIC, std::vector<float>*) { BASS_ChannelPause(h); }},
      {"stop", [](HMUSIC h, HMUSIC, std::vector<float>*) { BASS_ChannelStop(h); }},
      {"restart", [](HMUSIC h, HMUSIC, std::vector<float>*) { BASS_ChannelPlay(h, 1); }},
      {"switch",
       [](HMUSIC, HMUSIC o, std::vector<float>*) { ASSERT_NE(BASS_ChannelPlay(o, 1), 0); }},
      {"pause and resume",
       [](HMUSIC h, HMUSIC, std::vector<float>* out) {
         BASS_ChannelPause(h);
         const std::size_t at = out->size();
         // The 10 ms between pause and resume are rendered into the measured samples. If they were
         // dropped, a jump at the pause would go unseen, and the gap itself would look like one.
         out->resize(at + 2 * 441);
         BassRenderSamplesForTest(out->data() + at, 441);
         BASS_ChannelPlay(h, 0);
       }},
  };
  for (const auto& t : transitions) {
    // Several moments, so that some fall near a peak of the tone.
    for (int offset = 0; offset < 5; ++offset) {
      SCOPED_TRACE(::testing::Message() << t.name << " at offset " << offset);
      ASSERT_NE(BASS_ChannelPlay(handle, 1), 0);
      // Two floats a frame. The lengths run from 4410 to 4558 frames in steps of 37, which shifts
      // the point in the wave where the transition strikes.
      std::vector<float> steady(2 * (4410 + 37 * offset));
      BassRenderSamplesForTest(steady.data(), steady.size() / 2);
      const float tone_step = largest_step(steady);
      // With a silent tone the limit below would be 0 and silence would meet it, so the test would
      // pass without testing anything.
      ASSERT_GT(tone_step, 0.0f);
      // Starts with the last frame before the transition. Without it the step from that frame to
      // the first one after the transition, where a click would be, is never measured.
      std::vector<float> around(steady.end() - 2, steady.end());
      t.act(handle, other, &around);
      std::vector<float> after(2 * 2205);
      BassRenderSamplesForTest(after.data(), 2205);
      around.insert(around.end(), after.begin(), after.end());
      // The limit is relative to the tone's own steepest step. The margin of one half leaves room
      // for a fade laid over the tone, while a hard cut near a peak goes well beyond it.
      EXPECT_LE(largest_step(around), 1.5f * tone_step);
      // The switch leaves this module playing, so it is stopped for the next round. No load
      // follows in this test, so being stopped does not get it released. The 10 ms mixed next let
      // any fade run out before the next steady stretch.
      BASS_ChannelStop(other);
      BassRenderForTest(441);
    }
  }
}

struct EndCase {
  const char* name;
  ModSpec spec;
  std::uint32_t orders;  // as the library reports them
  int last_row;          // the last row of the last order's pattern
};

std::vector<EndCase> EndCases() {
  std::vector<EndCase> cases;
  ModSpec one;
  one.orders = {0};
  cases.push_back({"one order", one, 1, 63});
  cases.push_back({"plain", TwoPatterns(), 2, 63});
  ModSpec back = TwoPatterns();
  // Effect 0xB jumps to the order given in the parameter, here 0. On the very last row it makes
  // the song loop for ever unless the library ends it after one pass.
  back.notes.push_back({.pattern = 1, .row = 63, .channel = 2, .effect = 0xB, .param = 0});
  cases.push_back({"jumps back at the end", back, 2, 63});
  ModSpec never = TwoPatterns();
  // The jump on row 31 leads back to order 0 before order 1 is reached. Even so, the module must
  // report order 1, row 63 once it has ended, since the player looks for the last row of the last
  // order.
  never.notes.push_back({.pattern = 0, .row = 31, .channel = 2, .effect = 0xB, .param = 0});
  cases.push_back({"the last order never plays", never, 2, 63});
  ModSpec cut = TwoPatterns();
  // Effect 0xD leaves the pattern after row 15, so rows 16 to 63 are never played. The position at
  // the end must still be row 63.
  cut.notes.push_back({.pattern = 1, .row = 15, .channel = 2, .effect = 0xD, .param = 0});
  cases.push_back({"the last pattern breaks early", cut, 2, 63});
  // A song length of 0 in the header: libopenmpt plays pattern 0 once.
  ModSpec none;
  none.orders = {};
  cases.push_back({"no orders stored", none, 1, 63});
  return cases;
}

// googletest finds this function by argument-dependent lookup when it prints a parameter. Without
// it, a failure would show the raw bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class EndOfModuleTest : public LibraryTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndOfModuleTest, HoldsExactlyAtTheEnd) {
  const EndCase& c = GetParam();
  const auto data = WriteMod(c.spec);
  const auto path = dir_ / "end.mod";
  WriteFile(path, data);
  // The reference reads the same bytes from a file that the library gets from memory. It supplies
  // the expected length, so the table need not state how long each song lasts.
  ReferenceRenderer reference(path.string());
  ASSERT_TRUE(reference.ok());
  const std::uint64_t length = reference.FramesToEnd(44100);

  const HMUSIC handle = LoadFromMemory(data);
  ASSERT_NE(BASS_ChannelPlay(handle, 1), 0);
  const auto orders = static_cast<std::uint32_t>(BASS_MusicGetLength(handle, 0));
  ASSERT_EQ(orders, c.orders);
  // Blocks of a size that does not divide the song, so that the end falls inside
  // a block and inside the lookahead.
  constexpr std::uint64_t kBlock = 437;
  std::uint64_t mixed = 0;
  // Goes on for a tenth of a second past the end, so that the ended state is seen to last and not
  // only to appear once.
  while (mixed < length + 4410) {
    ASSERT_EQ(PlayerSeesEnd(handle), mixed >= length) << "after " << mixed << " of " << length;
    ASSERT_EQ(BASS_ChannelIsActive(handle),
              mixed >= length ? kBassActiveStopped : kBassActivePlaying);
    BassRenderForTest(kBlock);
    mixed += kBlock;
  }
  // More frames than this were asked for, so the count must stop at the end and not follow the
  // requests.
  EXPECT_EQ(BassChannelFramesForTest(handle), length) << "played to the last frame";
  EXPECT_EQ(Order(handle), orders - 1);
  EXPECT_EQ(Row(handle), static_cast<std::uint32_t>(c.last_row));
  BASS_ChannelStop(handle);
  EXPECT_TRUE(PlayerSeesEnd(handle)) << "stop does not undo the end";
  BASS_ChannelPlay(handle, 1);
  EXPECT_FALSE(PlayerSeesEnd(handle)) << "a restart starts over";
  EXPECT_EQ(BASS_ChannelGetPosition(handle), 0u);
}

INSTANTIATE_TEST_SUITE_P(Songs, EndOfModuleTest, ::testing::ValuesIn(EndCases()),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             // Test names may hold only letters, digits and underscores, so "one
                             // order" becomes "one_order". The cast is needed because isalnum is
                             // undefined for negative char values.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST_F(LibraryTest, ModulesPlayTheSameAsLibopenmptAlone) {
  ModSpec spec = TwoPatterns();
  spec.square = true;
  const auto data = WriteMod(spec);
  const auto path = dir_ / "tone.mod";
  WriteFile(path, data);
  ReferenceRenderer reference(path.string());
  ASSERT_TRUE(reference.ok());
  // One pattern is 64 * 882 = 56448 frames. The buffers hold 1000 frames more, and that tail must
  // come out as silence.
  const std::size_t song = 2 * 56448;
  std::vector<float> expected(2 * (song + 1000));
  ASSERT_EQ(reference.Render(expected.data(), song + 1000, 44100), song);

  const HMUSIC handle = LoadFromMemory(data);
  BASS_ChannelPlay(handle, 1);
  // Filled with 1.0 and not 0, so that samples the library fails to write cannot pass for the
  // expected silence in the tail.
  std::vector<float> got(expected.size(), 1.0f);
  // Odd block sizes on purpose: the lookahead must not lose or repeat frames.
  for (std::size_t done = 0, block = 1; done < song + 1000; done += block) {
    // The sizes run 4, 13, 40, 121, 364, 1093, 1281 and so on, and stay between 1 and 1999. The
    // min trims the last block to the end of the buffer. The loop adds the new size to done, not
    // the one it started the round with.
    block = std::min<std::size_t>(block * 3 % 1999 + 1, song + 1000 - done);
    BassRenderSamplesForTest(got.data() + 2 * done, block);
  }
  // Exact equality of floats: the library may add no gain, rounding or resampling of its own to a
  // module played without interruption.
  EXPECT_EQ(got, expected) << "the same samples, then silence";
  EXPECT_EQ(BassChannelFramesForTest(handle), song);
}

TEST_F(LibraryTest, BytesAreSixteenBitStereoAtTheOutputRate) {
  const HMUSIC handle = LoadFromMemory(WriteMod(TwoPatterns()));
  EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(handle, 0), 0.0);
  // 44100 frames of two channels with two bytes each are 176400 bytes a second, even though the
  // tests render floats.
  EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(handle, 176400), 1.0);
  EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(handle, 44100), 0.25);
  // The raw position value the player converts: order 1, row 32.
  EXPECT_NEAR(BASS_ChannelBytes2Seconds(handle, 1 | (32u << 16)), (1 + 32 * 65536) / 176400.0,
              1e-9);
}

}  // namespace
}  // namespace fw::audio::testing
