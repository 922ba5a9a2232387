// The music through a lost and returning output device, driven by the SDL host's
// own events inside its live loop: SDL's disk audio driver writes into a folder
// that the test takes away (no device opens) and gives back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/sdl/sdl_host.h"
#include "tests/app/form_fixture.h"

namespace fw::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Plays a playlist in the SDL host's loop while the folder behind the disk audio driver is removed
// and recreated, and checks that silent modules keep their real length and that sound returns. The
// fixture chooses the drivers before it builds the host. The test then runs a script of steps from
// a timer, and queued SDL events reach the Bass handlers through the host's callbacks. The steps
// share the track, start time and lists of lengths by reference, so their order matters.
double SecondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Queues the event and returns; the host's loop handles it later, so a caller sees the effect on a
// later tick. A zero iscapture marks an output device.
void PushDeviceEvent(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  e.adevice.which = 2;
  e.adevice.iscapture = 0;
  SDL_PushEvent(&e);
}

// Skips zero bytes so that a file growing with silence does not count as music. A missing file
// gives 0.
std::size_t NonZeroBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::size_t n = 0;
  for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) n += *it != 0;
  return n;
}

class DeviceReturnTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    folder_.AddStartPage();
    BassUseNoDevice(false);
    output_ = folder_.Path() / "speaker";
    fs::create_directories(output_);
    // SDL reads these variables when its subsystems start, so they must be set before the host is
    // built.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (output_ / "out.raw").c_str(), 1);
    host_ = std::make_unique<ui::SdlHost>("Fernwick test");
  }
  void TearDown() override {
    FormTest::TearDown();
    host_.reset();
    // The environment belongs to the whole process, so the names are cleared for the tests that
    // run after this one.
    for (const char* name : {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE"}) {
      unsetenv(name);
    }
  }

  fs::path output_;
  std::unique_ptr<ui::SdlHost> host_;
};

// One step of the script runs on each 10-ms tick of the live loop; a step returns
// true when its condition holds and the script moves on.
struct Step {
  // Names the step in the failure message if the script gets stuck on it.
  const char* what;
  std::function<bool()> run;
};

TEST_F(DeviceReturnTest, MusicKeepsItsTimeWithoutADeviceAndResumesWhenOneIsAdded) {
  for (int i = 0; i < 5; ++i) {
    folder_.AddFile("MAG/MUSIC/A/" + std::to_string(i) + ".it",
                    MakeTestModule("tune " + std::to_string(i), 2 + i % 2));
  }
  app::TForm1& f = Create();
  host_->OnAudioDeviceRemoved = [](std::uint32_t) { BassHandleDeviceLost(); };
  host_->OnAudioDeviceAdded = [](std::uint32_t) { BassHandleDeviceAdded(); };
  ASSERT_TRUE(f.AudioReady()) << BassLastError();
  ASSERT_TRUE(BassHasOutputDevice());

  const auto frames = [&f] { return BassChannelFramesForTest(f.MusicHandle); };
  const auto seconds_of = [](HMUSIC h) {
    return BASS_ChannelBytes2Seconds(h, BASS_MusicGetLength(h, 1));
  };
  std::int32_t track = 0;
  Clock::time_point started;
  std::vector<double> lengths, heard;  // each module's length, and when the next began
  std::uint64_t before_return = 0;
  std::uint64_t retry_ms = 0;
  Clock::time_point returned;

  // Starts timing the module that has just begun, and records the one before.
  const auto follow_advances = [&] {
    if (f.Music.CurrentTrack == track) return;
    // The elapsed time must be taken before started is reset. A length is stored when a module
    // begins and its time when it ends, so heard[i] belongs to lengths[i], and lengths stays one
    // entry ahead.
    heard.push_back(SecondsSince(started));
    track = f.Music.CurrentTrack;
    lengths.push_back(seconds_of(f.MusicHandle));
    started = Clock::now();
  };

  std::vector<Step> script = {
      {"the first module plays through the device", [&] { return frames() > 4410; }},
      {"the device goes",
       [&] {
         // The folder goes first, so that the attempt to reopen the device finds nowhere to write.
         fs::remove_all(output_);
         BassSimulateDeviceLossForTest();
         PushDeviceEvent(SDL_AUDIODEVICEREMOVED);
         return true;
       }},
      {"the first reopening fails and waits a second",
       [&] {
         // Zero means that no retry is pending yet, so the step keeps polling.
         const std::uint64_t ms = BassMsUntilReopenForTest();
         return ms > 0 && ms <= 1000;
       }},
      {"a device added is tried at once; the pause doubles",
       [&] {
         // The first pause is at most 1000 ms, so a larger value shows that the added device was
         // tried, failed and lengthened the wait.
         if (BassMsUntilReopenForTest() > 1000) return true;
         if (BassMsUntilReopenForTest() > 0) PushDeviceEvent(SDL_AUDIODEVICEADDED);
         return false;
       }},
      {"and doubles again",
       [&] {
         if (BassMsUntilReopenForTest() > 2000) return true;
         if (BassMsUntilReopenForTest() > 0) PushDeviceEvent(SDL_AUDIODEVICEADDED);
         return false;
       }},
      {"the playlist reaches the next module",
       [&] {
         // The module playing until now is not timed, since its start was not noted; timing begins
         // with this change.
         if (f.Music.CurrentTrack == track) return false;
         track = f.Music.CurrentTrack;
         lengths.push_back(seconds_of(f.MusicHandle));
         started = Clock::now();
         return true;
       }},
      {"two more modules play silently to their ends",
       [&] {
         EXPECT_FALSE(BassHasOutputDevice());
         follow_advances();
         return heard.size() >= 2;
       }},
      {"a device comes back while the next retry is a while away",
       [&] {
         // Waiting until at least 1500 ms remain leaves a clear gap between an opening caused by
         // the event and one caused by the scheduled retry.
         if (BassMsUntilReopenForTest() < 1500) return false;
         // The folder must exist before the event is pushed, or this attempt would fail like the
         // earlier ones.
         fs::create_directories(output_);
         retry_ms = BassMsUntilReopenForTest();
         before_return = frames();
         returned = Clock::now();
         PushDeviceEvent(SDL_AUDIODEVICEADDED);
         return true;
       }},
      {"it is opened without waiting for the next retry",
       [&] {
         if (!BassHasOutputDevice()) return false;
         // If 3000 ms were left when the folder came back, the device must be open in under 3 s.
         EXPECT_LT(SecondsSince(returned) * 1000, static_cast<double>(retry_ms));
         return true;
       }},
      {"the module plays on through it", [&] { return NonZeroBytes(output_ / "out.raw") > 4410; }},
  };

  std::size_t at = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(90);
  f.window.AddTimer(10, true, [&] {
    if (f.window.Closed()) return;
    // At most one step completes per tick, and a step that returns false runs again on the next,
    // so its body must bear repetition.
    if (at < script.size() && script[at].run()) ++at;
    // Success and timeout both close the window, which lets Run return; at tells them apart
    // afterwards.
    if (at == script.size() || Clock::now() > deadline) f.window.Close();
  });
  host_->Run(f.window, {});

  // The message is built only on failure, when at is still a valid index into the script.
  ASSERT_EQ(at, script.size()) << "stuck at: " << script[at].what;
  EXPECT_GE(frames(), before_return) << "the module goes on from where it was";
  ASSERT_EQ(heard.size(), 2u);
  for (std::size_t i = 0; i < heard.size(); ++i) {
    SCOPED_TRACE(i);
    // Never before the module's end; late only by a busy machine's heartbeats.
    EXPECT_GE(heard[i], lengths[i] - 0.2);
    EXPECT_LE(heard[i], lengths[i] + 2.0);
  }
}

}  // namespace
}  // namespace fw::test
