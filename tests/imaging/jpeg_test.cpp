// JPEG: every sampling and colour space our encoder can write, CMYK with and
// without the Adobe marker, and damaged files.
#include <gtest/gtest.h>

#include <string>

#include "platform/imaging/imaging.h"
#include "platform/imaging/testing/encoders.h"
#include "tests/imaging/test_util.h"

namespace fw::imaging {
namespace {

using testing::JpegColour;
using testing::JpegOptions;

// JPEG is lossy: compare the centres of the flat 32-pixel blocks, where a
// quality-100 file keeps every channel within this distance.
constexpr int kJpegTolerance = 4;

::testing::AssertionResult BlockCentresMatch(const Picture& actual, const Picture& expected) {
  // The sizes must agree first, because the loops run over the expected size and read both
  // pictures.
  if (actual.width != expected.width || actual.height != expected.height) {
    return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height;
  }
  // Starting at 16 in steps of 32 stays far from block borders, where shared chroma samples mix
  // neighbouring colours. A 161 x 99 picture is read at x = 16, 48, 80, 112, 144 and y = 16, 48,
  // 80.
  for (int y = 16; y < expected.height; y += 32) {
    for (int x = 16; x < expected.width; x += 32) {
      if (testing::ChannelDistance(actual.At(x, y), expected.At(x, y)) > kJpegTolerance) {
        return ::testing::AssertionFailure()
               << "block at (" << x << "," << y << ") is " << std::hex << actual.At(x, y)
               << ", expected " << expected.At(x, y);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

std::string DecodeError(const std::vector<std::uint8_t>& bytes) {
  try {
    DecodePicture(bytes, "jpeg");
  } catch (const PictureError& e) {
    return e.what();
  }
  // Differs from the messages the tests expect, so a damaged file that loads fails the comparison
  // instead of passing unnoticed.
  return "(loaded)";
}

struct JpegCase {
  // Becomes part of the generated test name, so it must be unique and hold just letters, digits or
  // underscores.
  const char* name;
  JpegOptions options;
};

class JpegVariants : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegVariants, DecodesColours) {
  const JpegOptions& options = GetParam().options;
  // A grey file cannot give colours back, so its source picture has to be grey for the comparison
  // to hold.
  const bool grey = options.colour == JpegColour::kGray;
  // 161 x 99: not a multiple of any MCU, so the edge blocks are partial.
  const Picture source = testing::BlockPicture(161, 99, 32, grey, false);
  const Picture decoded = DecodePicture(testing::EncodeJpeg(source, options), "jpg");
  EXPECT_TRUE(BlockCentresMatch(decoded, source));
  // Looks at every pixel, including the edges that the block centres miss. ASSERT stops at the
  // first bad one instead of reporting thousands.
  for (std::uint32_t p : decoded.pixels) ASSERT_EQ(p >> 24, 0xFFu);
}

// These rows fill JpegOptions by position, so moving or inserting a field in that struct changes
// what they mean.
INSTANTIATE_TEST_SUITE_P(
    Samplings, JpegVariants,
    ::testing::Values(JpegCase{"s444", {JpegColour::kRgbAsYcc, 100, false, 1, 1}},
                      JpegCase{"s422", {JpegColour::kRgbAsYcc, 100, false, 2, 1}},
                      JpegCase{"s440", {JpegColour::kRgbAsYcc, 100, false, 1, 2}},
                      JpegCase{"s420", {JpegColour::kRgbAsYcc, 100, false, 2, 2}},
                      JpegCase{"s411", {JpegColour::kRgbAsYcc, 100, false, 4, 1}},
                      JpegCase{"s410", {JpegColour::kRgbAsYcc, 100, false, 4, 2}},
                      JpegCase{"s420progressive", {JpegColour::kRgbAsYcc, 100, true, 2, 2}},
                      JpegCase{"grey", {JpegColour::kGray, 100, false, 1, 1}},
                      JpegCase{"greyProgressive", {JpegColour::kGray, 100, true, 1, 1}},
                      JpegCase{"cmykAdobe", {JpegColour::kCmykAdobe, 100, false, 1, 1}},
                      JpegCase{"cmykPlain", {JpegColour::kCmykPlain, 100, false, 1, 1}},
                      JpegCase{"cmykAdobeProgressive", {JpegColour::kCmykAdobe, 100, true, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Jpeg, TruncatedFileIsRefused) {
  const Picture source = testing::BlockPicture(200, 120, 32, false, false);
  for (bool progressive : {false, true}) {
    JpegOptions options;
    options.progressive = progressive;
    auto bytes = testing::EncodeJpeg(source, options);
    // Drops the last third, end marker included. A progressive file may already hold a coarse
    // version of the whole picture by then, yet it has to be refused just like a baseline one.
    bytes.resize(bytes.size() * 2 / 3);
    EXPECT_EQ(DecodeError(bytes), "Damaged JPEG file: Premature end of input file")
        << "progressive " << progressive;
  }
}

TEST(Jpeg, DamagedHeadersAreRefused) {
  const auto good = testing::EncodeJpeg(testing::BlockPicture(64, 64, 32, false, false), {});
  EXPECT_EQ(DecodeError({}), "Not a JPEG file (the start marker is missing)");
  // The two marker bytes alone are not enough; with a third byte the file counts as a JPEG and
  // fails later, as damaged.
  EXPECT_EQ(DecodeError({0xFF, 0xD8}), "Not a JPEG file (the start marker is missing)");
  EXPECT_EQ(DecodeError({0xFF, 0xD8, 0xFF}), "Damaged JPEG file: Premature end of input file");
  auto garbage = good;
  // Bytes 0 and 1 keep the start marker, so the error must be about damage and not about a missing
  // marker. The filling starts with 2 * 7 = 14; the rest of the message is left open.
  for (std::size_t i = 2; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 7);
  EXPECT_NE(DecodeError(garbage).find("Damaged JPEG file"), std::string::npos);
}

// Rewrites the size in the first SOF marker.
std::vector<std::uint8_t> WithClaimedSize(std::vector<std::uint8_t> bytes, int width, int height) {
  // Starts after the two-byte start marker, and the bound keeps i + 8, the last byte written,
  // inside the file.
  for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
      // Marker, length and precision take 5 bytes, then come height and width, high byte first:
      // 16000 is stored as 0x3E 0x80.
      bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
      bytes[i + 6] = static_cast<std::uint8_t>(height);
      bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
      bytes[i + 8] = static_cast<std::uint8_t>(width);
      return bytes;
    }
  }
  // Records the failure but returns the bytes unchanged, so the calling test carries on.
  ADD_FAILURE() << "no SOF marker";
  return bytes;
}

TEST(Jpeg, OversizedClaimIsRefusedBeforeAllocating) {
  const auto good = testing::EncodeJpeg(testing::BlockPicture(64, 64, 32, false, false), {});
  // 64250 fits the 16-bit field, but the product is 4128062500 pixels, more than a signed 32-bit
  // integer can hold.
  EXPECT_EQ(DecodeError(WithClaimedSize(good, 64250, 64250)), "Picture too large (64250x64250)");
  // Within the bound but with data for a tiny picture: refused before the
  // picture is allocated.
  EXPECT_EQ(DecodeError(WithClaimedSize(good, 16000, 16000)),
            "Damaged JPEG file: the data cannot hold 16000x16000 pixels");
  JpegOptions progressive;
  progressive.progressive = true;
  const auto good_progressive =
      testing::EncodeJpeg(testing::BlockPicture(64, 64, 32, false, false), progressive);
  // This claim is small enough to pass the size and memory bounds, so the error comes from the
  // data running out during decoding.
  EXPECT_EQ(DecodeError(WithClaimedSize(good_progressive, 3000, 3000)),
            "Damaged JPEG file: Premature end of input file");
  // Progressive files keep every coefficient in memory; that memory is bounded.
  EXPECT_EQ(DecodeError(WithClaimedSize(good_progressive, 16000, 16000)),
            "Damaged JPEG file: decoding it needs more than 768 MB of memory");
}

TEST(Jpeg, DataStoppingAtAMarkerIsRefused) {
  // The entropy data is cut but the end marker is present: a cut file all the same.
  auto bytes = testing::EncodeJpeg(testing::BlockPicture(256, 256, 32, false, false), {});
  // The last two bytes are the end marker; they must be copied before resize discards them.
  const std::vector<std::uint8_t> tail(bytes.end() - 2, bytes.end());
  bytes.resize(bytes.size() / 2);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  EXPECT_EQ(DecodeError(bytes), "Damaged JPEG file: Premature end of input file");
}

}  // namespace
}  // namespace fw::imaging
