// PNG: every colour type through to ARGB words, transparency of each kind, and
// files that are damaged or claim more than they hold.
#include <gtest/gtest.h>

#include <string>

#include "platform/imaging/imaging.h"
#include "platform/imaging/testing/encoders.h"
#include "tests/imaging/test_util.h"

namespace fw::imaging {
namespace {

using testing::Argb;
using testing::PngKind;

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void AppendBe32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out->push_back(static_cast<std::uint8_t>(v >> shift));
}

void AppendChunk(std::vector<std::uint8_t>* out, const char* type,
                 const std::vector<std::uint8_t>& data) {
  AppendBe32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  out->insert(out->end(), data.begin(), data.end());
  AppendBe32(out, Crc32(out->data() + start, out->size() - start));
}

// A PNG whose IHDR claims width x height RGB, followed by `idat` as its only data.
std::vector<std::uint8_t> PngClaiming(std::uint32_t width, std::uint32_t height,
                                      const std::vector<std::uint8_t>& idat) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  AppendBe32(&ihdr, width);
  AppendBe32(&ihdr, height);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  AppendChunk(&out, "IHDR", ihdr);
  AppendChunk(&out, "IDAT", idat);
  AppendChunk(&out, "IEND", {});
  return out;
}

std::string DecodeError(const std::vector<std::uint8_t>& bytes) {
  try {
    DecodePicture(bytes, "png");
  } catch (const PictureError& e) {
    return e.what();
  }
  return "(loaded)";
}

struct KindCase {
  PngKind kind;
  bool grey;
  bool alpha;
};

class PngKinds : public ::testing::TestWithParam<std::tuple<KindCase, bool>> {};

TEST_P(PngKinds, DecodesToStoredValues) {
  const auto [c, interlaced] = GetParam();
  Picture source = testing::BlockPicture(37, 21, 3, c.grey, c.alpha);
  if (c.kind == PngKind::kGray1) {
    for (std::uint32_t& p : source.pixels) p = (p & 0x80) ? 0xFFFFFFFFu : 0xFF000000u;
  }
  if (c.kind == PngKind::kGray8ColourKey) {
    // Pixels of grey 0x40 are the key colour and come out fully transparent.
    for (std::uint32_t& p : source.pixels) {
      if ((p & 0xFF) < 0x60) p = Argb(0, 0x40, 0x40, 0x40);
    }
  }
  const Picture decoded = DecodePicture(testing::EncodePng(source, c.kind, interlaced), "png");
  EXPECT_TRUE(testing::PicturesMatch(decoded, source, 0));
}

INSTANTIATE_TEST_SUITE_P(
    AllColourTypes, PngKinds,
    ::testing::Combine(::testing::Values(KindCase{PngKind::kRgba8, false, true},
                                         KindCase{PngKind::kRgb8, false, false},
                                         KindCase{PngKind::kRgb16, false, false},
                                         KindCase{PngKind::kGray1, true, false},
                                         KindCase{PngKind::kGray8, true, false},
                                         KindCase{PngKind::kGrayAlpha8, true, true},
                                         KindCase{PngKind::kGray8ColourKey, true, false},
                                         KindCase{PngKind::kPalette8, false, true}),
                       ::testing::Bool()));

TEST(Png, DamagedFilesAreRefusedWithReason) {
  const Picture source = testing::BlockPicture(40, 30, 5, false, true);
  const auto good = testing::EncodePng(source, PngKind::kRgba8);

  auto truncated = good;
  truncated.resize(good.size() / 2);
  EXPECT_EQ(DecodeError(truncated), "Damaged PNG file: data ends early");

  auto bad_crc = good;
  bad_crc[bad_crc.size() - 20] ^= 0xFF;  // inside the last IDAT
  EXPECT_NE(DecodeError(bad_crc).find("Damaged PNG file"), std::string::npos)
      << DecodeError(bad_crc);

  auto bad_signature = good;
  bad_signature[1] = 'p';
  EXPECT_EQ(DecodeError(bad_signature), "Not a PNG file (the signature is missing)");

  EXPECT_EQ(DecodeError({}), "Not a PNG file (the signature is missing)");
  EXPECT_EQ(DecodeError(std::vector<std::uint8_t>(good.begin(), good.begin() + 8)),
            "Damaged PNG file: data ends early");
}

TEST(Png, OversizedClaimsAreRefusedBeforeAllocating) {
  // 50000 x 50000 is over the bound whatever the data says.
  EXPECT_EQ(
      DecodeError(PngClaiming(50000, 50000, {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01})),
      "Picture too large (50000x50000)");
  // Within the bound, but a few bytes cannot inflate to 16000 x 16000 RGB rows.
  EXPECT_EQ(
      DecodeError(PngClaiming(16000, 16000, {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01})),
      "Damaged PNG file: the data cannot hold 16000x16000 pixels");
  // 2^31 wide does not wrap around into a small size.
  EXPECT_NE(DecodeError(PngClaiming(0x80000000u, 1, {})), "(loaded)");
  EXPECT_NE(DecodeError(PngClaiming(0, 5, {})), "(loaded)");
}

TEST(Png, LongThinPictureLoads) {
  // libpng's default limit is a million rows; our own bound is by area.
  const Picture source = testing::BlockPicture(1, 70000, 7, true, false);
  const Picture decoded = DecodePicture(testing::EncodePng(source, PngKind::kGray8), "png");
  EXPECT_TRUE(testing::PicturesMatch(decoded, source, 0));
}

}  // namespace
}  // namespace fw::imaging
