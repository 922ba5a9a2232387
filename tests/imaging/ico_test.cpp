// ICO: which entry is shown, and its transparency from the AND mask or alpha.
#include <gtest/gtest.h>

#include <string>

#include "platform/imaging/imaging.h"
#include "platform/imaging/testing/encoders.h"
#include "tests/imaging/bmp_writer.h"
#include "tests/imaging/test_util.h"

namespace fw::imaging {
namespace {

using testing::Argb;
using testing::IconImage;

// Checks icon decoding on files assembled in memory by WriteIco. The parameterised test gives its
// entries telling colours and sizes, then reads back from the shown picture which one was chosen.
// The other tests pit the AND mask against stored alpha, put a PNG among bitmap entries, and break
// the directory or the image data to compare the error text.
Picture Flat(int width, int height, std::uint32_t colour) {
  return Picture(width, height, colour);
}

// An entry of the given size and depth filled with one colour, so the test can
// tell which entry was shown.
IconImage Entry(int size, int bits, std::uint32_t colour) {
  // The directory stores a size in one byte, with 0 standing for 256, so 256 % 256 gives the right
  // value and smaller sizes stay as they are.
  return IconImage{size % 256, size % 256, bits,
                   testing::WriteIconDib(Flat(size, size, colour), bits)};
}

struct ChoiceCase {
  const char* name;
  std::vector<std::tuple<int, int>> entries;  // size, bits
  int chosen;                                 // index into entries
};

class IcoChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(IcoChoice, ShowsTheEntryForAStandardIcon) {
  const ChoiceCase& c = GetParam();
  std::vector<IconImage> images;
  for (std::size_t i = 0; i < c.entries.size(); ++i) {
    const auto [size, bits] = c.entries[i];
    // Each entry a different colour (index i in red); 1-bit entries only hold
    // black and white, so they are white.
    const std::uint32_t colour =
        bits == 1 ? 0xFFFFFFFFu : Argb(255, 40 * static_cast<int>(i), 7, 9);
    images.push_back(Entry(size, bits, colour));
  }
  const Picture shown = DecodePicture(testing::WriteIco(images), "ico");
  const auto [size, bits] = c.entries[c.chosen];
  ASSERT_EQ(shown.width, size);
  ASSERT_EQ(shown.height, size);
  // A 1-bit entry is known by its size alone, so a case that expects one should give no other
  // entry that size.
  if (bits != 1) {
    EXPECT_EQ(shown.At(0, 0), Argb(255, 40 * c.chosen, 7, 9));
  }
}

// An exact 32 x 32 beats greater depth at other sizes, and depth decides among several of them.
// Without one, distance from 32 decides: 16 is 16 away and 64 is 32 away, so 16 wins, while 24 and
// 40 are both 8 away and the larger is taken.
INSTANTIATE_TEST_SUITE_P(
    Directories, IcoChoice,
    ::testing::Values(ChoiceCase{"deepest32", {{16, 32}, {32, 4}, {32, 32}, {32, 8}, {48, 32}}, 2},
                      ChoiceCase{"first32OnEqualDepth", {{32, 8}, {32, 8}}, 0},
                      ChoiceCase{"largeOverFirstColourCount", {{16, 8}, {32, 1}, {256, 32}}, 1},
                      ChoiceCase{"nearestSmaller", {{16, 32}, {64, 32}}, 0},
                      ChoiceCase{"nearestLargerOnTie", {{24, 8}, {40, 8}}, 1},
                      ChoiceCase{"only256", {{256, 32}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Ico, AndMaskMakesPixelsTransparent) {
  const Picture colours = testing::BlockPicture(32, 32, 4, false, false);
  std::vector<bool> transparent(32 * 32);
  // This marks each index divisible by 5. As 32 is not, the pattern shifts between rows (x = 0
  // first in row 0, x = 3 in row 1), so a flipped or mirrored mask would show up.
  for (std::size_t i = 0; i < transparent.size(); ++i) transparent[i] = (i * 7) % 5 == 0;
  for (int bits : {24, 32}) {
    SCOPED_TRACE(bits);
    // 32-bit entries made for the mask store alpha 0 everywhere.
    Picture stored = colours;
    if (bits == 32) {
      for (std::uint32_t& p : stored.pixels) p &= 0x00FFFFFFu;
    }
    const Picture shown = DecodePicture(
        testing::WriteIco(
            {IconImage{32, 32, bits, testing::WriteIconDib(stored, bits, transparent)}}),
        "ico");
    // Starts from colours, not stored: unmasked pixels must come back with their original alpha
    // even where the 32-bit entry holds 0.
    Picture expected = colours;
    // 32-bit entries with all-zero alpha are drawn by their mask.
    for (std::size_t i = 0; i < transparent.size(); ++i) {
      if (transparent[i]) expected.pixels[i] &= 0x00FFFFFFu;
    }
    EXPECT_TRUE(testing::PicturesMatch(shown, expected, 0));
  }
}

TEST(Ico, AlphaOf32BitEntryWinsOverMask) {
  const Picture colours = testing::BlockPicture(32, 32, 4, false, true);
  // With the whole mask set, a decoder that used it would show nothing at all.
  std::vector<bool> all_transparent(32 * 32, true);
  const Picture shown = DecodePicture(
      testing::WriteIco(
          {IconImage{32, 32, 32, testing::WriteIconDib(colours, 32, all_transparent)}}),
      "ico");
  EXPECT_TRUE(testing::PicturesMatch(shown, colours, 0));
}

TEST(Ico, PngEntryGoesThroughPngDecoder) {
  const Picture png_picture = testing::BlockPicture(32, 32, 8, false, true);
  // The flat entries on both sides are decoys. The PNG gives 0 as its directory depth, so its real
  // depth must be read from the PNG itself to beat the 8-bit entry of the same size.
  const auto ico = testing::WriteIco({
      Entry(16, 32, 0xFF112233u),
      IconImage{32, 32, 0, testing::EncodePng(png_picture, testing::PngKind::kRgba8)},
      Entry(32, 8, 0xFF445566u),
  });
  EXPECT_TRUE(testing::PicturesMatch(DecodePicture(ico, "ico"), png_picture, 0));
}

TEST(Ico, DamagedDirectoriesAreRefused) {
  const auto good = testing::WriteIco({Entry(32, 24, 0xFF808080u)});
  auto error = [](const std::vector<std::uint8_t>& bytes) -> std::string {
    try {
      DecodePicture(bytes, "ico");
    } catch (const PictureError& e) {
      return e.what();
    }
    return "(loaded)";
  };
  EXPECT_EQ(error({}), "Not an ICO file (the icon directory is missing)");
  EXPECT_EQ(error({0, 0, 1, 0, 0, 0}), "Damaged ICO file: the icon holds no pictures");
  EXPECT_EQ(error({0, 0, 1, 0, 3, 0, 1, 2}), "Damaged ICO file: the directory is cut short");
  auto cut = good;
  // The 32 x 32 mask takes 128 bytes at the end, so this cut leaves the colours whole and loses
  // just mask data; that must be refused too.
  cut.resize(cut.size() - 10);
  EXPECT_EQ(error(cut), "Damaged ICO file: data ends early");
  auto huge = good;
  // The directory ends at 6 + 16 = 22 and the height field lies 8 bytes into the DIB header. The
  // stored 64 becomes 0x00FFFFF0, a positive height of 16777200.
  huge[6 + 16 + 8] = 0xF0;  // the entry's height: 0x...F0 rows
  huge[6 + 16 + 9] = 0xFF;
  huge[6 + 16 + 10] = 0xFF;
  EXPECT_NE(error(huge), "(loaded)");
}

}  // namespace
}  // namespace fw::imaging
