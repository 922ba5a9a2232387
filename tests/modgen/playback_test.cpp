// What the player will hear: every generated module decoded by libopenmpt.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tools/modgen/fixtures.h"
#include "tools/modgen/synth.h"
#include "tools/modgen/tunes.h"
#include "tools/modgen/writer.h"

namespace fw::modgen {
namespace {

// Decodes generated and committed modules with libopenmpt and checks their metadata, order counts,
// duration, loudness, pitch and looping. Generated songs go through WriteOk to bytes, and Decoded
// owns the libopenmpt module made from them. A failed load leaves Decoded empty, so tests assert
// Loaded() before they ask it anything else. Rendering moves the module's play position, so
// successive Levels and Render calls continue one another. The SampleMusic tests read kMusicDir
// instead and hold its files against the catalogue and the generator.
const Format kFormats[] = {Format::kMod, Format::kS3m, Format::kXm, Format::kIt};
constexpr int kRate = 22050;

// Takes over a string that libopenmpt allocated: the text is copied before the original is freed,
// and null becomes an empty string.
std::string Take(const char* text) {
  std::string s = text ? text : "";
  openmpt_free_string(text);
  return s;
}

class Decoded {
 public:
  explicit Decoded(const std::vector<std::uint8_t>& bytes) {
    int error = 0;
    const char* message = nullptr;
    // Failure shows as a null module_, which Loaded() reports. The message belongs to the caller
    // whatever the outcome, so it is freed at once.
    module_ = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, &error, &message, nullptr);
    openmpt_free_string(message);
  }
  ~Decoded() {
    if (module_) openmpt_module_destroy(module_);
  }
  // The destructor destroys module_, so a copy would destroy the same handle twice.
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;

  bool Loaded() const { return module_ != nullptr; }
  openmpt_module* Get() { return module_; }
  std::string Meta(const char* key) { return Take(openmpt_module_get_metadata(module_, key)); }
  int Orders() { return openmpt_module_get_num_orders(module_); }
  double Duration() { return openmpt_module_get_duration_seconds(module_); }

  // Renders up to `seconds` and returns the level of each tenth of a second.
  std::vector<double> Levels(double seconds) {
    std::vector<double> levels;
    // One block is 22050 / 10 = 2205 frames, a tenth of a second.
    std::vector<float> block(kRate / 10);
    for (double done = 0; done < seconds; done += 0.1) {
      size_t n = openmpt_module_read_float_mono(module_, kRate, block.size(), block.data());
      // Zero frames means the song has ended, so the list may be shorter than the requested time.
      if (n == 0) break;
      double sum = 0;
      for (size_t i = 0; i < n; ++i) sum += block[i] * block[i];
      // The level is the root mean square over the n frames really read, so a short last block is
      // not diluted by stale samples left in the buffer.
      levels.push_back(std::sqrt(sum / static_cast<double>(n)));
    }
    return levels;
  }

  // Renders on from the current position: 0.5 s asks for 11025 frames, and the result shrinks to
  // what the module still had to give.
  std::vector<float> Render(double seconds) {
    std::vector<float> out(static_cast<size_t>(seconds * kRate));
    size_t n = openmpt_module_read_float_mono(module_, kRate, out.size(), out.data());
    out.resize(n);
    return out;
  }

 private:
  openmpt_module* module_ = nullptr;
};

// Gives the fraction of levels above 0.005, so 18 audible blocks out of 20 give 0.9. An empty list
// counts as silent, which also avoids dividing by zero.
double AudibleShare(const std::vector<double>& levels) {
  if (levels.empty()) return 0;
  size_t audible = 0;
  for (double level : levels) audible += level > 0.005 ? 1 : 0;
  return static_cast<double>(audible) / static_cast<double>(levels.size());
}

// A refusal is recorded as a test failure without ending the test, because a fatal assertion
// cannot be used in a function that returns a value.
std::vector<std::uint8_t> WriteOk(const Song& song, Format format) {
  WriteResult result = WriteModule(song, format);
  EXPECT_TRUE(result.Ok()) << result.error_;
  return result.bytes_;
}

// A file that cannot be opened yields an empty vector rather than an error.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

const std::filesystem::path kMusicDir =
    std::filesystem::path(FERNWICK_SOURCE_DIR) / "magazine" / "MAG" / "MUSIC";

struct TitleCase {
  const char* what_;
  std::string title_;
};

TEST(ModulePlayback, FixtureTitlesReadBackAsWritten) {
  const TitleCase cases[] = {
      {"empty", ""},
      {"ordinary", "Fixture 7"},
      {"very long", LongTitle(200)},
  };
  for (Format format : kFormats) {
    for (const TitleCase& c : cases) {
      SCOPED_TRACE(std::string(ExtensionOf(format)) + " " + c.what_);
      FixtureOptions options;
      options.title_ = c.title_;
      Decoded module(WriteOk(MakeFixtureSong(options), format));
      ASSERT_TRUE(module.Loaded());
      EXPECT_EQ(module.Meta("type"), ExtensionOf(format));
      // A very long title keeps what the format holds: MOD and XM 20 characters,
      // S3M 27 and IT 25 (their fields end with a NUL).
      EXPECT_EQ(module.Meta("title"), c.title_.substr(0, LimitsOf(format).maxTitle_));
    }
  }
}

TEST(ModulePlayback, FixtureOrdersAndTimingMatchTheRequest) {
  // Speed 3 at 200 BPM: every 64-row order lasts 64 * 3 * 2.5 / 200 = 2.4 s. MOD
  // sets both with effects, the other formats in their headers.
  for (Format format : kFormats) {
    for (int orders : {1, 2, 7, LimitsOf(format).maxOrders_}) {
      SCOPED_TRACE(std::string(ExtensionOf(format)) + " orders " + std::to_string(orders));
      FixtureOptions options;
      options.orders_ = orders;
      options.speed_ = 3;
      options.tempo_ = 200;
      Decoded module(WriteOk(MakeFixtureSong(options), format));
      ASSERT_TRUE(module.Loaded());
      EXPECT_EQ(module.Orders(), orders);
      // The margin is one percent: 7 orders must last 16.8 s, give or take 0.168 s.
      EXPECT_NEAR(module.Duration(), orders * 2.4, orders * 2.4 * 0.01);
      // Two seconds stay inside the first 2.4 s order, so even the one-order song has not ended
      // yet.
      EXPECT_GT(AudibleShare(module.Levels(2.0)), 0.95);
    }
  }
}

TEST(ModulePlayback, LoopFixtureJumpsFromTheLastOrderToTheFirst) {
  for (Format format : kFormats) {
    SCOPED_TRACE(ExtensionOf(format));
    FixtureOptions options;
    options.orders_ = 3;
    options.loopToStart_ = true;
    Decoded module(WriteOk(MakeFixtureSong(options), format));
    ASSERT_TRUE(module.Loaded());
    ASSERT_EQ(module.Orders(), 3);
    // The jump is there, on the last row of the last order's pattern only.
    int jumps = 0;
    for (int order = 0; order < 3; ++order) {
      // Orders are walked rather than patterns, so a jump in a pattern that an earlier order also
      // used would be met there and fail the check on order.
      int pattern = openmpt_module_get_order_pattern(module.Get(), order);
      int rows = openmpt_module_get_pattern_num_rows(module.Get(), pattern);
      for (int row = 0; row < rows; ++row) {
        for (int ch = 0; ch < openmpt_module_get_num_channels(module.Get()); ++ch) {
          std::string effect = Take(openmpt_module_format_pattern_row_channel_command(
              module.Get(), pattern, row, ch, OPENMPT_MODULE_COMMAND_EFFECT));
          if (effect != "B") continue;
          ++jumps;
          EXPECT_EQ(order, 2);
          EXPECT_EQ(row, rows - 1);
          EXPECT_EQ(Take(openmpt_module_format_pattern_row_channel_command(
                        module.Get(), pattern, row, ch, OPENMPT_MODULE_COMMAND_PARAMETER)),
                    "00");
        }
      }
    }
    EXPECT_EQ(jumps, 1);
    // Played on past its end, the song starts over at the first order.
    openmpt_module_set_repeat_count(module.Get(), -1);
    // The extra second carries playback past the jump but not far into the song, so the current
    // order should be the first again.
    module.Render(module.Duration() + 1.0);
    EXPECT_EQ(openmpt_module_get_current_order(module.Get()), 0);
  }
}

TEST(ModulePlayback, BrokenModulesFailToLoad) {
  for (Format format : kFormats) {
    for (Breakage breakage : {Breakage::kTruncated, Breakage::kGarbage}) {
      SCOPED_TRACE(std::string(ExtensionOf(format)) +
                   (breakage == Breakage::kTruncated ? " truncated" : " garbage"));
      std::vector<std::uint8_t> bytes = MakeBrokenModule(format, breakage);
      // An empty buffer would fail to load for a reason that has nothing to do with the breakage
      // under test.
      ASSERT_FALSE(bytes.empty());
      Decoded module(bytes);
      EXPECT_FALSE(module.Loaded());
    }
  }
}

// Counts rising zero crossings to find the pitch a lone sine plays at.
double MeasuredFrequency(std::vector<float> samples) {
  int crossings = 0;
  size_t first = 0;
  size_t last = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    // A crossing is a negative sample followed by one at or above zero, which happens once per
    // period of a clean sine.
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  // One crossing spans no period; returning 0 avoids a zero divisor and fails the caller's
  // comparison.
  if (crossings < 2) return 0;
  // N crossings enclose N - 1 periods. With 101 crossings from sample 10 to sample 22010, the
  // result is 100 * 22050 / 22000, about 100.2 Hz.
  return (crossings - 1) * static_cast<double>(kRate) / static_cast<double>(last - first);
}

// The sample's own frequency is rate_ / cycle_, so doubling both leaves the pitch unchanged.
struct PitchCase {
  int rate_;
  int cycle_;
  std::uint8_t note_;
};

TEST(ModulePlayback, NotesSoundAtTheSamePitchInEveryFormat) {
  // Each case sounds its sample's own frequency (rate / cycle) transposed by the
  // note's distance from C-5; a wrong octave or transposition in one writer shows.
  const PitchCase cases[] = {
      {kBaseRate, 32, kNoteC5},     {kBaseRate, 32, kNoteC5 + 12},     {kBaseRate, 64, kNoteC5 - 7},
      {2 * kBaseRate, 64, kNoteC5}, {2 * kBaseRate, 32, kNoteC5 - 12},
  };
  for (Format format : kFormats) {
    for (const PitchCase& c : cases) {
      SCOPED_TRACE(std::string(ExtensionOf(format)) + " rate " + std::to_string(c.rate_) +
                   " cycle " + std::to_string(c.cycle_) + " note " + std::to_string(c.note_));
      Song song;
      song.channels_ = 4;
      ToneShape sine;
      sine.wave_ = Waveform::kSine;
      sine.cycle_ = c.cycle_;
      sine.rate_ = c.rate_;
      sine.sustain_ = 1.0;
      sine.decayCycles_ = 4;
      sine.sixteenBit_ = true;
      song.samples_.push_back(MakeTone("sine", sine));
      Pattern pattern(64, 4);
      // Instrument numbers count from 1, so this plays samples_[0], on the first row of the first
      // channel.
      pattern.At(0, 0) = {c.note_, 1, kNoVolume, Effect::kNone, 0};
      song.patterns_.push_back(pattern);
      song.orders_ = {0};
      Decoded module(WriteOk(song, format));
      ASSERT_TRUE(module.Loaded());
      // The first half second is rendered and dropped, so the measurement below covers the second
      // that follows it and not the start of the note.
      module.Render(0.5);
      // Twelve notes up doubles the frequency and seven down multiplies it by about 0.667. The
      // last case, a doubled rate played an octave down, must therefore sound like the first.
      double expected =
          ToneFrequency(c.cycle_, c.rate_) * std::pow(2.0, (c.note_ - kNoteC5) / 12.0);
      // A semitone is a step of about 6 percent, so a margin of 1.2 percent still catches an error
      // of one note.
      EXPECT_NEAR(MeasuredFrequency(module.Render(1.0)), expected, expected * 0.012);
    }
  }
}

TEST(SampleMusic, EveryCommittedTuneLoadsAndPlays) {
  ASSERT_TRUE(std::filesystem::is_directory(kMusicDir)) << kMusicDir;
  int files = 0;
  std::uintmax_t totalBytes = 0;
  std::set<std::string> categories;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kMusicDir)) {
    if (!entry.is_regular_file()) continue;
    const std::filesystem::path& path = entry.path();
    SCOPED_TRACE(path.string());
    ++files;
    totalBytes += entry.file_size();
    // The category is the name of the folder that directly holds the file.
    categories.insert(path.parent_path().filename().string());
    Decoded module(ReadFile(path));
    ASSERT_TRUE(module.Loaded());
    // libopenmpt reports the type without a dot, while the path's extension includes it.
    EXPECT_EQ("." + module.Meta("type"), path.extension().string());
    EXPECT_FALSE(module.Meta("title").empty());
    EXPECT_GE(module.Orders(), 3);
    double duration = module.Duration();
    EXPECT_GE(duration, 30.0);
    EXPECT_LE(duration, 60.0);
    std::vector<double> levels = module.Levels(duration);
    EXPECT_GT(AudibleShare(levels), 0.9);
    double sum = 0;
    for (double level : levels) sum += level;
    // The share above finds gaps, and the mean finds a tune that is faint throughout: a steady
    // 0.006 passes the first check and fails this one.
    EXPECT_GT(sum / static_cast<double>(levels.size()), 0.02);
  }
  // The directory and the catalogue must agree in number, so a stray or missing file shows here.
  EXPECT_EQ(files, static_cast<int>(SampleTunes().size()));
  EXPECT_GE(categories.size(), 2u);
  // The whole sample issue stays a few megabytes; the music takes a small part.
  EXPECT_LT(totalBytes, 1024u * 1024u);
}

TEST(SampleMusic, CommittedFilesAreWhatTheGeneratorWrites) {
  for (const TuneInfo& tune : SampleTunes()) {
    SCOPED_TRACE(tune.fileName_);
    std::filesystem::path path = kMusicDir / tune.category_ / tune.fileName_;
    ASSERT_TRUE(std::filesystem::exists(path)) << "run scripts/make-sample-music.sh";
    Song song;
    ASSERT_TRUE(ComposeSampleTune(tune.fileName_, &song));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files as lists of bytes.
    EXPECT_TRUE(WriteOk(song, tune.format_) == ReadFile(path))
        << "the committed file differs from the generator's output; run "
           "scripts/make-sample-music.sh";
  }
}

}  // namespace
}  // namespace fw::modgen
