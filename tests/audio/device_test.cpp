// The library with a real SDL output: drivers chosen through SDL_AUDIODRIVER, so
// these tests run anywhere (dummy and disk need no sound card).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/bass.h"
#include "tests/audio/library_fixture.h"
#include "tests/audio/mod_fixture.h"

namespace fw::audio::testing {
namespace {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Waits for something the audio thread does, with a generous deadline for a busy
// machine; the test fails only if it never happens.
bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

ModSpec LongTone() {
  ModSpec spec;
  spec.title = "tone";
  spec.orders = {0, 0, 0, 0, 0, 0, 0, 0};
  return spec;
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { BassUseNoDevice(false); }
  void TearDown() override { BASS_Free(); }
};

TEST_F(DeviceTest, InitFailsWhenNoOutputOpens) {
  // An unknown driver fails SDL's audio init; the disk driver with a file it cannot
  // create passes the init and fails the open, as a machine without a sound card does.
  const struct {
    const char* name;
    const char* driver;
    const char* file;
    const char* reason;
  } cases[] = {
      {"unknown driver", "doesnotexist", "", "SDL audio"},
      {"device that does not open", "disk", "/nonexistent-folder/fernwick/out.raw",
       "no audio output"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
    ScopedEnv file("SDL_DISKAUDIOFILE", c.file);
    EXPECT_EQ(BASS_Init(1, 44100, 0, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(BassLastError()).rfind(c.reason, 0), 0u) << BassLastError();
    EXPECT_FALSE(BassHasOutputDevice());
    // Everything after fails silently, as the player expects after "Init Error".
    const auto data = WriteMod(LongTone());
    const HMUSIC handle = LoadFromMemory(data);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(BASS_ChannelPlay(handle, 1), 0);
    EXPECT_EQ(BASS_ChannelIsActive(handle), kBassActiveStopped);
    EXPECT_EQ(BASS_MusicGetName(handle), nullptr);
    EXPECT_EQ(BASS_Free(), 0);
  }
}

TEST_F(DeviceTest, MixerRunsOnSdlsAudioThreadAndSurvivesLosingTheDevice) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  ASSERT_NE(BASS_Init(1, 44100, 0, nullptr, nullptr), 0) << BassLastError();
  ASSERT_TRUE(BassHasOutputDevice());
  EXPECT_EQ(BassRenderForTest(4410), 0u) << "no rendering on demand while a device plays";
  const HMUSIC handle = LoadFromMemory(WriteMod(LongTone()));
  ASSERT_NE(BASS_ChannelPlay(handle, 1), 0);
  EXPECT_TRUE(WaitFor([&] { return BassChannelFramesForTest(handle) >= 4410; }));

  ASSERT_NE(BASS_ChannelPause(handle), 0);
  const BassQword paused_at = BassChannelFramesForTest(handle);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(BassChannelFramesForTest(handle), paused_at);
  BassHandleDeviceLost();
  EXPECT_TRUE(BassHasOutputDevice()) << "a working device is left alone";

  BassSimulateDeviceLossForTest();
  EXPECT_FALSE(BassHasOutputDevice());
  ASSERT_TRUE(WaitFor([] {
    BassHandleDeviceLost();
    return BassHasOutputDevice();
  })) << BassLastError();
  EXPECT_EQ(BASS_ChannelIsActive(handle), kBassActivePaused) << "the music state survives";
  ASSERT_NE(BASS_ChannelPlay(handle, 0), 0);
  EXPECT_TRUE(WaitFor([&] { return BassChannelFramesForTest(handle) >= paused_at + 4410; }))
      << "the reopened device plays on from where it was";
  EXPECT_NE(BASS_Free(), 0);
  EXPECT_FALSE(BassHasOutputDevice());
}

TEST_F(DeviceTest, TheModuleReallySounds) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "fernwick-audio-disk";
  std::filesystem::create_directories(dir);
  const auto raw = dir / "out.raw";
  std::filesystem::remove(raw);
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv file("SDL_DISKAUDIOFILE", raw.string());
  ASSERT_NE(BASS_Init(1, 44100, 0, nullptr, nullptr), 0) << BassLastError();
  const HMUSIC handle = LoadFromMemory(WriteMod(LongTone()));
  ASSERT_NE(BASS_ChannelPlay(handle, 1), 0);
  // A quarter of a second of output, whatever sample format SDL writes.
  EXPECT_TRUE(WaitFor([&] { return BassChannelFramesForTest(handle) >= 11025; }));
  BASS_Free();

  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  // The device starts before the module does, so the file begins with silence;
  // what follows must be the tone.
  std::size_t nonzero = 0;
  for (char b : bytes) nonzero += b != 0;
  EXPECT_GT(nonzero, 4410u) << "the output is not silence (" << bytes.size() << " bytes)";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace fw::audio::testing
