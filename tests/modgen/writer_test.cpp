// The writer's byte layouts and its refusals, without a decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tools/modgen/fixtures.h"
#include "tools/modgen/synth.h"
#include "tools/modgen/tunes.h"
#include "tools/modgen/writer.h"

namespace fw::modgen {
namespace {

// Checks written modules at fixed byte offsets, and checks that songs a format cannot hold are
// refused with a reason and no bytes. The layout and refusal tests start from MakeFixtureSong and
// change what they need. Layout tests write through WriteOk, which records a refusal and lets the
// test go on, while the refusal tests call WriteModule themselves to inspect the error. The tune
// tests use SampleTunes and ComposeSampleTune to check repeatable output and the catalogue's own
// rules.
const Format kFormats[] = {Format::kMod, Format::kS3m, Format::kXm, Format::kIt};

// Reads a little-endian value, so bytes 06 00 give 6. Both at and at + 1 must lie inside the
// buffer, as nothing here checks them.
unsigned Le16(const std::vector<std::uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8);
}

// The range from at to at + n must lie inside the buffer; the iterators are not checked.
std::string Text(const std::vector<std::uint8_t>& b, size_t at, size_t n) {
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                     b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

std::vector<std::uint8_t> WriteOk(const Song& song, Format format) {
  WriteResult result = WriteModule(song, format);
  EXPECT_TRUE(result.Ok()) << result.error_;
  return result.bytes_;
}

// Where each format keeps its signature, title and order count.
struct Layout {
  Format format_;
  size_t signatureAt_;
  std::string signature_;
  size_t titleAt_;
  // The full width in bytes, which can exceed the longest title kept: S3M has 28 bytes for 27
  // characters, IT 26 for 25.
  size_t titleField_;
};

const Layout kLayouts[] = {
    {Format::kMod, 1080, "M.K.", 0, 20},
    {Format::kS3m, 0x2C, "SCRM", 0, 28},
    {Format::kXm, 0, "Extended Module: ", 17, 20},
    {Format::kIt, 0, "IMPM", 4, 26},
};

TEST(ModuleWriter, HeaderHoldsSignatureAndTitleCutToTheField) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(ExtensionOf(layout.format_));
    FixtureOptions options;
    options.title_ = LongTitle(200);
    auto bytes = WriteOk(MakeFixtureSong(options), layout.format_);
    // The furthest read below is the MOD signature, which ends at 1084, so this size keeps the
    // offsets in bounds.
    ASSERT_GT(bytes.size(), 1100u);
    EXPECT_EQ(Text(bytes, layout.signatureAt_, layout.signature_.size()), layout.signature_);
    size_t kept = LimitsOf(layout.format_).maxTitle_;
    EXPECT_EQ(Text(bytes, layout.titleAt_, kept), options.title_.substr(0, kept));
    // S3M and IT end the title with a NUL inside the field.
    for (size_t i = kept; i < layout.titleField_; ++i) EXPECT_EQ(bytes[layout.titleAt_ + i], 0);
  }
}

TEST(ModuleWriter, OrderListCountsFollowEachLayout) {
  FixtureOptions options;
  options.orders_ = 5;
  auto mod = WriteOk(MakeFixtureSong(options), Format::kMod);
  // MOD keeps its song length at byte 950; the byte after it is conventionally 127 in ProTracker
  // files.
  EXPECT_EQ(mod[950], 5);
  EXPECT_EQ(mod[951], 127);
  // S3M wants an even count: the odd list is padded with the end marker.
  auto s3m = WriteOk(MakeFixtureSong(options), Format::kS3m);
  // Five orders and one marker make 6, so the marker below has index 5 in the list that starts at
  // 0x60.
  ASSERT_EQ(Le16(s3m, 0x20), 6u);
  EXPECT_EQ(s3m[0x60 + 5], 255);
  auto xm = WriteOk(MakeFixtureSong(options), Format::kXm);
  // XM stores the plain count, with neither padding nor an end marker.
  EXPECT_EQ(Le16(xm, 64), 5u);
  // IT counts the end-of-song marker it stores after the last order.
  auto it = WriteOk(MakeFixtureSong(options), Format::kIt);
  ASSERT_EQ(Le16(it, 0x20), 6u);
  // The IT order list starts at 0xC0, right after the fixed header.
  EXPECT_EQ(it[0xC0 + 5], 255);
}

TEST(ModuleWriter, ModNotesUseProTrackerPeriods) {
  // C-5 of a sample at 8363 Hz is ProTracker's C-2, period 428; a sample at twice
  // the rate sounds the same pitch one octave of periods down, 214.
  Song song = MakeFixtureSong({});
  // Instrument 2 is samples_[1], so just the second of the two notes below is affected by the
  // doubled rate.
  song.samples_[1].rate_ = 2 * kBaseRate;
  song.patterns_[0].At(0, 0) = {kNoteC5, 1, kNoVolume, Effect::kNone, 0};
  song.patterns_[0].At(0, 1) = {kNoteC5, 2, kNoVolume, Effect::kNone, 0};
  auto bytes = WriteOk(song, Format::kMod);
  // Pattern data follows the four signature bytes at 1080.
  const size_t firstRow = 1084;
  auto period = [&](size_t cell) {
    // A cell has four bytes, and its 12-bit period is split over the first two: 428 is 0x1AC,
    // stored as 1 in the low nibble and then 0xAC.
    return ((bytes[firstRow + 4 * cell] & 0x0F) << 8) | bytes[firstRow + 4 * cell + 1];
  };
  EXPECT_EQ(period(0), 428);
  EXPECT_EQ(period(1), 214);
  EXPECT_EQ(bytes[firstRow + 2] >> 4, 1);  // sample number, low nibble
  EXPECT_EQ(bytes[firstRow + 6] >> 4, 2);
}

TEST(ModuleWriter, SameSongGivesSameBytes) {
  for (const TuneInfo& tune : SampleTunes()) {
    Song first;
    Song second;
    ASSERT_TRUE(ComposeSampleTune(tune.fileName_, &first));
    ASSERT_TRUE(ComposeSampleTune(tune.fileName_, &second));
    // Each song is composed afresh as well as written, so state left over from the first run in
    // either stage would show as a difference.
    EXPECT_EQ(WriteOk(first, tune.format_), WriteOk(second, tune.format_)) << tune.fileName_;
  }
}

struct Refusal {
  const char* what_;
  Format format_;
  // Makes one change to a writable fixture song, so that the refusal can be traced to it.
  std::function<void(Song&)> spoil_;
  const char* expected_;  // part of the error sentence
};

TEST(ModuleWriter, RefusesSongsTheFormatCannotHold) {
  const Refusal cases[] = {
      {"no channels", Format::kXm, [](Song& s) { s.channels_ = 0; }, "channels"},
      {"17 S3M channels", Format::kS3m,
       [](Song& s) {
         s.channels_ = 17;
         // The patterns are widened along with the channel count, so that the count itself is at
         // fault and not a mismatch between the two.
         for (auto& p : s.patterns_) p = Pattern(64, 17);
       },
       "channels"},
      {"129 MOD orders", Format::kMod, [](Song& s) { s.orders_.assign(129, 0); }, "order list"},
      {"256 IT orders", Format::kIt, [](Song& s) { s.orders_.assign(256, 0); }, "order list"},
      {"empty order list", Format::kIt, [](Song& s) { s.orders_.clear(); }, "empty"},
      {"missing pattern", Format::kXm, [](Song& s) { s.orders_.push_back(9); }, "does not exist"},
      {"32-row MOD pattern", Format::kMod, [](Song& s) { s.patterns_[0] = Pattern(32, 4); },
       "64 rows"},
      {"note above MOD range", Format::kMod,
       [](Song& s) {
         // Two octaves above C-5 would need period 428 / 4 = 107, below 113, the shortest in
         // ProTracker's standard range.
         s.patterns_[0].At(3, 0) = {kNoteC5 + 24, 1, kNoVolume, Effect::kNone, 0};
       },
       "range"},
      {"sample that is not there", Format::kS3m,
       [](Song& s) { s.patterns_[0].At(3, 2).instrument_ = 7; }, "does not exist"},
      {"volume 65", Format::kIt, [](Song& s) { s.patterns_[0].At(3, 2).volume_ = 65; }, "volume"},
      {"arpeggio 00", Format::kXm,
       [](Song& s) { s.patterns_[0].At(3, 2).effect_ = Effect::kArpeggio; }, "arpeggio"},
      {"odd MOD loop", Format::kMod, [](Song& s) { s.samples_[0].loopLength_ -= 1; }, "odd"},
      {"loop past the data", Format::kIt, [](Song& s) { s.samples_[0].loopLength_ = 1u << 20; },
       "loop"},
      {"speed 0", Format::kS3m, [](Song& s) { s.speed_ = 0; }, "speed"},
      {"MOD tempo with a full first row", Format::kMod,
       [](Song& s) {
         s.tempo_ = 140;
         // A MOD cell has no volume column, so a volume takes up its effect slot. With all four
         // slots used, no room is left for the effect that sets the tempo.
         for (int ch = 0; ch < 4; ++ch) s.patterns_[0].At(0, ch).volume_ = 40;
       },
       "free effect slots"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what_);
    // A fresh song for each case keeps one change from leaking into the next.
    Song song = MakeFixtureSong({});
    c.spoil_(song);
    WriteResult result = WriteModule(song, c.format_);
    EXPECT_FALSE(result.Ok());
    EXPECT_NE(result.error_.find(c.expected_), std::string::npos) << result.error_;
    // A refusal must not leave a partly written module behind.
    EXPECT_TRUE(result.bytes_.empty());
  }
}

TEST(ModuleWriter, FixtureWritesInEveryFormatAtTheLimits) {
  for (Format format : kFormats) {
    SCOPED_TRACE(ExtensionOf(format));
    FixtureOptions options;
    options.orders_ = LimitsOf(format).maxOrders_;
    options.loopToStart_ = true;
    EXPECT_TRUE(WriteModule(MakeFixtureSong(options), format).Ok());
    // One order more must fail, which shows that maxOrders_ is the exact limit and not just a
    // value that works.
    options.orders_ = LimitsOf(format).maxOrders_ + 1;
    EXPECT_FALSE(WriteModule(MakeFixtureSong(options), format).Ok());
  }
}

TEST(SampleTunes, CatalogueFitsTheIssue) {
  std::set<std::string> categories;
  std::set<std::string> names;
  std::set<Format> formats;
  for (const TuneInfo& tune : SampleTunes()) {
    SCOPED_TRACE(tune.fileName_);
    ASSERT_FALSE(tune.category_.empty());
    for (char c : tune.category_) EXPECT_TRUE(c >= 'A' && c <= 'Z') << tune.category_;
    EXPECT_FALSE(tune.title_.empty());
    // A longer title would be cut when written and would no longer match the catalogue.
    EXPECT_LE(tune.title_.size(), LimitsOf(tune.format_).maxTitle_);
    std::string extension = std::string(".") + ExtensionOf(tune.format_);
    EXPECT_TRUE(tune.fileName_.ends_with(extension));
    // insert reports false when the name is already in the set.
    EXPECT_TRUE(names.insert(tune.fileName_).second) << "file name used twice";
    categories.insert(tune.category_);
    formats.insert(tune.format_);
  }
  EXPECT_GE(categories.size(), 2u);
  EXPECT_LE(categories.size(), 3u);
  // The set must hold four formats, so each one the writer knows is used by some tune.
  EXPECT_EQ(formats.size(), 4u);
  Song song;
  // An unknown file name is reported through the return value.
  EXPECT_FALSE(ComposeSampleTune("no-such-tune.mod", &song));
}

}  // namespace
}  // namespace fw::modgen
