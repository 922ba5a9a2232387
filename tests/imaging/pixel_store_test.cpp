// Large pixel buffers are kept for the next picture: a kept buffer is handed out
// only where it fits, the store stays within its bounds, and a picture decoded into
// a buffer that held another gives exactly the pixels of a fresh decode.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/imaging/imaging.h"
#include "platform/imaging/pixel_store.h"
#include "platform/imaging/testing/encoders.h"
#include "tests/imaging/test_util.h"

namespace fw::imaging {
namespace {

namespace store = pixel_store;
constexpr std::size_t kMiB = 1u << 20;

class PixelStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    was_keeping_ = store::Keeping();
    store::SetKeeping(true);
    store::Release();
  }
  void TearDown() override {
    store::Release();
    store::SetKeeping(was_keeping_);
  }
  bool was_keeping_ = false;
};

TEST_F(PixelStoreTest, AFreedBufferServesTheNextRequestThatFitsIt) {
  struct Case {
    const char* name;
    std::size_t first, second;
    bool reused;
  };
  const Case cases[] = {
      {"same size", 20 * kMiB, 20 * kMiB, true},
      {"a little smaller", 20 * kMiB, 19 * kMiB, true},
      {"less than half: would waste more than it holds", 20 * kMiB, 7 * kMiB, false},
      {"larger", 20 * kMiB, 21 * kMiB, false},
      {"small buffers come from the heap", 100 * 1024, 100 * 1024, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::Release();
    void* a = store::Allocate(c.first);
    std::memset(a, 0xAB, c.first);  // the whole length is ours to write
    store::Free(a, c.first);
    const store::Stats before = store::GetStats();
    void* b = store::Allocate(c.second);
    std::memset(b, 0xCD, c.second);
    EXPECT_EQ(store::GetStats().reused - before.reused, c.reused ? 1u : 0u);
    EXPECT_EQ(b == a, c.reused);
    store::Free(b, c.second);
  }
}

TEST_F(PixelStoreTest, KeepsAtMostItsCountAndBytesAndHandsAllBackOnRelease) {
  std::vector<void*> live;
  const auto size = [](int i) { return (4 + 2 * i) * kMiB; };  // 4, 6 ... 12 MiB
  for (int i = 0; i < 5; ++i) live.push_back(store::Allocate(size(i)));
  for (int i = 0; i < 5; ++i) store::Free(live[i], size(i));
  store::Stats stats = store::GetStats();
  EXPECT_EQ(stats.kept_buffers, store::kKeptBuffers);
  // The most recently freed are the ones kept.
  void* again = store::Allocate(size(4));
  EXPECT_EQ(again, live[4]);
  store::Free(again, size(4));

  void* huge = store::Allocate(store::kKeptBytes + kMiB);
  store::Free(huge, store::kKeptBytes + kMiB);
  EXPECT_LE(store::GetStats().kept_bytes, store::kKeptBytes);

  store::ReleaseIdle(std::chrono::seconds(5));
  EXPECT_GT(store::GetStats().kept_buffers, 0u) << "still in use a moment ago";
  store::ReleaseIdle(std::chrono::seconds(5),
                     std::chrono::steady_clock::now() + std::chrono::seconds(6));
  stats = store::GetStats();
  EXPECT_EQ(stats.kept_buffers, 0u);
  EXPECT_EQ(stats.kept_bytes, 0u);

  // A buffer mapped while keeping was on is unmapped after it is switched off;
  // one taken while it is off comes from the heap.
  void* mapped = store::Allocate(8 * kMiB);
  store::SetKeeping(false);
  const std::size_t maps = store::GetStats().mapped;
  void* p = store::Allocate(8 * kMiB);
  std::memset(p, 0x11, 8 * kMiB);
  EXPECT_EQ(store::GetStats().mapped, maps) << "the heap serves while keeping is off";
  store::Free(p, 8 * kMiB);
  store::Free(mapped, 8 * kMiB);
  EXPECT_EQ(store::GetStats().kept_buffers, 0u) << "nothing is kept while keeping is off";
}

// Decodes one picture into buffers that held another, whole and in part, and
// compares with decodes into fresh memory.
TEST_F(PixelStoreTest, APictureDecodedIntoAReusedBufferEqualsAFreshDecode) {
  constexpr int kWidth = 1200, kHeight = 900;  // 4.1 MiB of words: a kept size
  const std::vector<std::uint8_t> png = testing::EncodePng(
      testing::BlockPicture(kWidth, kHeight, 24, false, true), testing::PngKind::kRgba8);
  const std::vector<std::uint8_t> jpeg = testing::EncodeJpeg(
      testing::BlockPicture(kWidth, kHeight, 40, false, false), {.quality = 90});
  const std::vector<PixelRect> parts{{0, 0, 640, 473}, {88, 66, 1024, 768}};
  struct File {
    const std::vector<std::uint8_t>* bytes;
    const char* type;
  };
  const File files[] = {{&png, "png"}, {&jpeg, "jpg"}};

  store::SetKeeping(false);
  std::vector<Picture> fresh_whole, fresh_parts;
  for (const File& f : files) {
    fresh_whole.push_back(DecodePicture(*f.bytes, f.type));
    fresh_parts.push_back(DecodePictureParts(*f.bytes, f.type, [&](int, int) { return parts; }));
  }
  store::SetKeeping(true);

  const store::Stats before = store::GetStats();
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < 2; ++i) {
      const File& f = files[(i + round) % 2];
      const std::size_t k = (i + round) % 2;
      {
        Picture whole = DecodePicture(*f.bytes, f.type);
        EXPECT_TRUE(whole.pixels == fresh_whole[k].pixels) << f.type << " round " << round;
        // Scribble over it, so a decode that leaves any word unwritten shows.
        std::memset(whole.pixels.data(), 0x5A, whole.pixels.size() * 4);
      }
      Picture part = DecodePictureParts(*f.bytes, f.type, [&](int, int) { return parts; });
      ASSERT_EQ(part.bands.size(), fresh_parts[k].bands.size());
      for (std::size_t b = 0; b < part.bands.size(); ++b) {
        EXPECT_EQ(part.bands[b].rect, fresh_parts[k].bands[b].rect);
      }
      EXPECT_TRUE(part.pixels == fresh_parts[k].pixels) << f.type << " round " << round;
      std::memset(part.pixels.data(), 0x5A, part.pixels.size() * 4);
    }
  }
  EXPECT_GT(store::GetStats().reused, before.reused) << "the rounds above should reuse buffers";
}

}  // namespace
}  // namespace fw::imaging
