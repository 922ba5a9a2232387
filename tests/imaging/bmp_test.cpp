// BMP: every header and depth Windows reads, RLE4 and RLE8 code by code, and
// headers that claim more than the file holds.
#include <gtest/gtest.h>

#include <string>

#include "platform/imaging/imaging.h"
#include "tests/imaging/bmp_writer.h"
#include "tests/imaging/test_util.h"

namespace fw::imaging {
namespace {

using testing::Argb;
using testing::BmpFormat;
using testing::BmpHeader;

std::string DecodeError(const std::vector<std::uint8_t>& bytes) {
  try {
    DecodePicture(bytes, "bmp");
  } catch (const PictureError& e) {
    return e.what();
  }
  return "(loaded)";
}

// A picture using only `colours` distinct colours, in a pattern that shows
// flipped rows, swapped channels and shifted columns.
Picture PatternPicture(int width, int height, int colours) {
  Picture picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int i = (x * 3 + y * 5 + (x * y) % 7) % colours;
      picture.At(x, y) = Argb(255, (i * 67) % 256, (i * 131 + 40) % 256, (i * 29 + 200) % 256);
    }
  }
  return picture;
}

// What a 5-bit (or 6-bit) channel brings back: the top bits, repeated below.
Picture Quantized(const Picture& source, int red_bits, int green_bits, int blue_bits) {
  Picture out = source;
  auto q = [](unsigned v, int bits) {
    v >>= 8 - bits;
    return (v << (8 - bits)) | (v >> (2 * bits - 8));
  };
  for (std::uint32_t& p : out.pixels) {
    p = Argb(p >> 24, q(p >> 16 & 0xFF, red_bits), q(p >> 8 & 0xFF, green_bits),
             q(p & 0xFF, blue_bits));
  }
  return out;
}

struct VariantCase {
  const char* name;
  BmpFormat format;
  int colours;   // distinct colours in the picture (palette depths)
  int red_bits;  // precision the format keeps
  int green_bits;
  int blue_bits;
};

class BmpVariants : public ::testing::TestWithParam<VariantCase> {};

TEST_P(BmpVariants, DecodesExactly) {
  const VariantCase& c = GetParam();
  // 13 x 150: rows need padding at every depth, and the rows are converted in
  // more than one band.
  const Picture source = PatternPicture(13, 150, c.colours);
  const Picture decoded = DecodePicture(testing::WriteBmp(source, c.format), "bmp");
  // Widening 5 or 6 bits to 8 may round either way.
  const int tolerance = c.red_bits < 8 || c.green_bits < 8 || c.blue_bits < 8 ? 1 : 0;
  EXPECT_TRUE(testing::PicturesMatch(
      decoded, Quantized(source, c.red_bits, c.green_bits, c.blue_bits), tolerance));
}

constexpr BmpFormat Format(BmpHeader header, int bits, bool top_down = false) {
  BmpFormat f;
  f.header = header;
  f.bits = bits;
  f.top_down = top_down;
  return f;
}

constexpr BmpFormat Bitfields(BmpHeader header, int bits, std::uint32_t r, std::uint32_t g,
                              std::uint32_t b, std::uint32_t a = 0) {
  BmpFormat f = Format(header, bits);
  f.bitfields = true;
  f.masks[0] = r, f.masks[1] = g, f.masks[2] = b, f.masks[3] = a;
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Headers, BmpVariants,
    ::testing::Values(
        VariantCase{"bits1", Format(BmpHeader::kInfo40, 1), 2, 8, 8, 8},
        VariantCase{"bits4", Format(BmpHeader::kInfo40, 4), 16, 8, 8, 8},
        VariantCase{"bits8", Format(BmpHeader::kInfo40, 8), 200, 8, 8, 8},
        VariantCase{"bits16rgb555", Format(BmpHeader::kInfo40, 16), 50, 5, 5, 5},
        VariantCase{"bits16bitfields565", Bitfields(BmpHeader::kInfo40, 16, 0xF800, 0x07E0, 0x001F),
                    50, 5, 6, 5},
        VariantCase{"bits24", Format(BmpHeader::kInfo40, 24), 50, 8, 8, 8},
        VariantCase{"bits24TopDown", Format(BmpHeader::kInfo40, 24, true), 50, 8, 8, 8},
        VariantCase{"bits8TopDown", Format(BmpHeader::kInfo40, 8, true), 100, 8, 8, 8},
        VariantCase{"bits32rgb", Format(BmpHeader::kInfo40, 32), 50, 8, 8, 8},
        VariantCase{"bits32bitfieldsV3",
                    Bitfields(BmpHeader::kInfo40, 32, 0x00FF0000, 0x0000FF00, 0x000000FF), 50, 8, 8,
                    8},
        VariantCase{"bits24V4", Format(BmpHeader::kV4, 24), 50, 8, 8, 8},
        VariantCase{"bits8V5", Format(BmpHeader::kV5, 8), 60, 8, 8, 8},
        VariantCase{"os2v1bits24", Format(BmpHeader::kOs2V1, 24), 50, 8, 8, 8},
        VariantCase{"os2v1bits8", Format(BmpHeader::kOs2V1, 8), 100, 8, 8, 8},
        VariantCase{"os2v1bits1", Format(BmpHeader::kOs2V1, 1), 2, 8, 8, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bmp, AlphaIsKeptOnlyWhereTheHeaderDeclaresIt) {
  Picture source = PatternPicture(6, 4, 20);
  for (int i = 0; i < 24; ++i)
    source.pixels[i] = (source.pixels[i] & 0x00FFFFFFu) | (i * 10u) << 24;

  // Plain RGB: the fourth byte is padding and the picture is opaque.
  Picture opaque = source;
  for (std::uint32_t& p : opaque.pixels) p |= 0xFF000000u;
  EXPECT_TRUE(testing::PicturesMatch(
      DecodePicture(testing::WriteBmp(source, Format(BmpHeader::kInfo40, 32)), "bmp"), opaque, 0));
  EXPECT_TRUE(testing::PicturesMatch(
      DecodePicture(testing::WriteBmp(source, Format(BmpHeader::kV5, 32)), "bmp"), opaque, 0));

  // A V5 header with an alpha mask: the alpha is the picture's.
  const BmpFormat with_alpha =
      Bitfields(BmpHeader::kV5, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
  EXPECT_TRUE(testing::PicturesMatch(DecodePicture(testing::WriteBmp(source, with_alpha), "bmp"),
                                     source, 0));
}

// Colour table for the RLE cases: index i is colour C(i).
std::uint32_t C(int i) {
  return Argb(255, i * 16, 255 - i * 16, (i * 40) % 256);
}
std::vector<std::uint32_t> Palette16() {
  std::vector<std::uint32_t> palette;
  for (int i = 0; i < 16; ++i) palette.push_back(C(i));
  return palette;
}

// Expected picture from rows of palette indexes, written top row first.
Picture FromIndexes(const std::vector<std::vector<int>>& rows) {
  Picture picture(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) picture.At(x, y) = C(rows[y][x]);
  }
  return picture;
}

TEST(Bmp, Rle4DecodesEveryCode) {
  // Bottom row first: an encoded run alternating two colours, an absolute run of
  // odd length (padded), a delta, end of line, end of bitmap. Skipped pixels keep
  // index 0.
  const std::vector<std::uint8_t> codes = {
      5, 0x12,              // row 2 (bottom): 1 2 1 2 1
      0, 3,    0x34, 0x50,  // then absolute 3 4 5 (two bytes, already a word)
      0, 0,                 // end of line
      0, 2,    2,    0,     // delta: two right, same row (row 1)
      3, 0x77,              // 7 7 7
      0, 0,                 // end of line
      0, 2,    1,    0,     // delta: to x=1 (row 0, top)
      2, 0x9A,              // 9 10
      0, 1,                 // end of bitmap
  };
  const Picture expected = FromIndexes({
      {0, 9, 10, 0, 0, 0, 0, 0},
      {0, 0, 7, 7, 7, 0, 0, 0},
      {1, 2, 1, 2, 1, 3, 4, 5},
  });
  EXPECT_TRUE(testing::PicturesMatch(
      DecodePicture(testing::WriteRleBmp(8, 3, 4, Palette16(), codes), "bmp"), expected, 0));
}

TEST(Bmp, Rle8DecodesEveryCode) {
  const std::vector<std::uint8_t> codes = {
      2, 5,               // row 1 (bottom): 5 5
      0, 3,  1, 2, 3, 0,  // absolute 1 2 3, padded
      0, 0,               // end of line
      0, 2,  4, 0,        // delta four right (row 0)
      9, 15,              // a run past the right edge is clipped: 15 at x = 4
      0, 1,
  };
  const Picture expected = FromIndexes({
      {0, 0, 0, 0, 15},
      {5, 5, 1, 2, 3},
  });
  EXPECT_TRUE(testing::PicturesMatch(
      DecodePicture(testing::WriteRleBmp(5, 2, 8, Palette16(), codes), "bmp"), expected, 0));
}

TEST(Bmp, RleCutShortIsRefusedButAStreamWithinItsStatedSizeShows) {
  const std::vector<std::uint8_t> codes = {4, 0x11, 0, 0, 4, 0x22, 0, 0, 4, 0x33, 0, 1};
  auto cut = testing::WriteRleBmp(4, 3, 4, Palette16(), codes);
  cut.resize(cut.size() - 5);  // the stated size is now more than the file holds
  EXPECT_EQ(DecodeError(cut), "Damaged BMP file: data ends early");

  // Codes that end without end-of-bitmap, though the file holds the stated size:
  // what was drawn is shown.
  const std::vector<std::uint8_t> no_end = {4, 0x11, 0, 0, 4, 0x22};
  const Picture shown = DecodePicture(testing::WriteRleBmp(4, 3, 4, Palette16(), no_end), "bmp");
  EXPECT_TRUE(
      testing::PicturesMatch(shown, FromIndexes({{0, 0, 0, 0}, {2, 2, 2, 2}, {1, 1, 1, 1}}), 0));
  EXPECT_EQ(DecodeError(testing::WriteRleBmp(4, 3, 4, Palette16(), no_end, false)),
            "Damaged BMP file: data ends early");
}

TEST(Bmp, HeadersClaimingTooMuchAreRefusedBeforeAllocating) {
  const auto good = testing::WriteBmp(PatternPicture(4, 4, 4), Format(BmpHeader::kInfo40, 24));
  auto with_size = [&](std::int32_t width, std::int32_t height) {
    testing::ByteWriter w{good};
    w.At32(18, static_cast<std::uint32_t>(width));
    w.At32(22, static_cast<std::uint32_t>(height));
    return w.bytes;
  };
  EXPECT_EQ(DecodeError(with_size(1, 1509949441)), "Picture too large (1x1509949441)");
  EXPECT_EQ(DecodeError(with_size(10000, 10000)), "Damaged BMP file: data ends early");
  EXPECT_EQ(DecodeError(with_size(4, INT32_MIN)), "Picture too large (4x2147483648)");
  EXPECT_EQ(DecodeError(with_size(0, 4)), "Damaged BMP file: invalid size 0x4");
  EXPECT_EQ(DecodeError(with_size(-4, 4)), "Damaged BMP file: invalid size -4x4");

  auto bad_depth = good;
  bad_depth[28] = 7;
  EXPECT_EQ(DecodeError(bad_depth), "Damaged BMP file: 7 bits per pixel");
  auto cut_header = good;
  cut_header.resize(30);
  EXPECT_EQ(DecodeError(cut_header), "Damaged BMP file: the header is cut short");
  EXPECT_EQ(DecodeError({'B', 'M'}), "Not a BMP file (the \"BM\" signature is missing)");
}

}  // namespace
}  // namespace fw::imaging
