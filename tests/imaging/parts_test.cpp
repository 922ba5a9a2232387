// Pictures loaded only where they can be shown: every shown pixel equals the
// whole decode's, the true size is kept, less is stored, and files cut short are
// refused as a whole decode refuses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/imaging/imaging.h"
#include "platform/imaging/testing/encoders.h"
#include "tests/imaging/bmp_writer.h"
#include "tests/imaging/test_util.h"
#include "tools/metagen/metagen.h"

namespace fw::imaging {
namespace {

using testing::BlockPicture;
using testing::JpegColour;
using testing::JpegOptions;
using testing::PngKind;

// Larger than full screen both ways, with sides that are no multiple of a block.
constexpr int kWidth = 1501;
constexpr int kHeight = 1103;

// Which parts are asked for, given the true size.
struct PartsCase {
  const char* name;
  std::vector<PixelRect> (*parts)(int width, int height);
  double most_stored;  // share of the whole picture's pixels, with room for block edges
};

PixelRect Centred(int width, int height, int w, int h) {
  return {(width - w) / 2, (height - h) / 2, w, h};
}

const PartsCase kPartsCases[] = {
    {"top-left box and centred screen",
     [](int w, int h) {
       return std::vector{PixelRect{0, 0, 640, 473}, Centred(w, h, 1024, 768)};
     },
     0.75},
    {"centred box and centred screen",
     [](int w, int h) {
       return std::vector{Centred(w, h, 640, 473), Centred(w, h, 1024, 768)};
     },
     0.55},
    // Off every block boundary, and one reaching past the picture.
    {"odd rectangles",
     [](int, int) {
       return std::vector{PixelRect{333, 517, 101, 77}, PixelRect{1450, -9, 90, 40}};
     },
     0.15},
    // Starting and ending on block boundaries, where a cropped decoder has no
    // neighbouring samples of its own to upsample from.
    {"block-aligned rectangle",
     [](int, int) {
       return std::vector{PixelRect{256, 512, 64, 48}};
     },
     0.15},
};

struct TypeCase {
  const char* name;
  const char* extension;
  std::vector<std::uint8_t> (*encode)();
  bool stops_early;  // decodes only down to the last shown row, and only their columns
};

Picture Blocks(bool alpha) {
  return BlockPicture(kWidth, kHeight, 24, /*grey=*/false, alpha);
}

std::vector<std::uint8_t> Jpeg(const JpegOptions& options) {
  return testing::EncodeJpeg(Blocks(false), options);
}

const TypeCase kTypeCases[] = {
    {"png rgba", "png", [] { return testing::EncodePng(Blocks(true), PngKind::kRgba8); }, true},
    {"png rgb 16-bit", "png", [] { return testing::EncodePng(Blocks(false), PngKind::kRgb16); },
     true},
    {"png palette", "png",
     [] {
       return testing::EncodePng(BlockPicture(kWidth, kHeight, 160, false, true),
                                 PngKind::kPalette8);
     },
     true},
    {"png interlaced", "png",
     [] { return testing::EncodePng(Blocks(true), PngKind::kRgba8, /*interlaced=*/true); }, false},
    {"jpeg 4:2:0", "jpg", [] { return Jpeg({.quality = 90, .luma_h = 2, .luma_v = 2}); }, true},
    {"jpeg 4:2:2", "jpg", [] { return Jpeg({.quality = 90, .luma_h = 2, .luma_v = 1}); }, true},
    {"jpeg progressive 4:2:0", "jpg",
     [] { return Jpeg({.quality = 90, .progressive = true, .luma_h = 2, .luma_v = 2}); }, true},
    {"jpeg grey", "jpg", [] { return Jpeg({.colour = JpegColour::kGray, .quality = 90}); }, true},
    {"jpeg cmyk", "jpg", [] { return Jpeg({.colour = JpegColour::kCmykAdobe, .quality = 90}); },
     true},
    {"bmp", "bmp", [] { return testing::WriteBmp(Blocks(false), {}); }, false},
    {"wmf", "wmf",
     [] {
       return metagen::MakeWmf({kWidth, kHeight, metagen::Pattern::kQuadrants});
     },
     false},
    {"emf", "emf",
     [] {
       return metagen::MakeEmf({kWidth, kHeight, metagen::Pattern::kQuadrants});
     },
     false},
};

void PrintTo(const TypeCase& type, std::ostream* out) {
  *out << type.name;
}

class PartsTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(PartsTest, ShownPixelsEqualTheWholeDecodeAndTheTrueSizeIsKept) {
  const TypeCase& type = GetParam();
  const std::vector<std::uint8_t> bytes = type.encode();
  const Picture whole = DecodePicture(bytes, type.extension);
  ASSERT_EQ(whole.width, kWidth);
  ASSERT_EQ(whole.height, kHeight);
  for (const PartsCase& c : kPartsCases) {
    SCOPED_TRACE(c.name);
    const Picture part = DecodePictureParts(bytes, type.extension, c.parts);
    EXPECT_EQ(part.width, kWidth);
    EXPECT_EQ(part.height, kHeight);
    ASSERT_TRUE(part.Consistent());
    EXPECT_FALSE(part.Whole());
    EXPECT_LT(static_cast<double>(part.pixels.size()),
              c.most_stored * static_cast<double>(whole.pixels.size()));
    for (const PixelRect& asked : c.parts(kWidth, kHeight)) {
      for (int y = std::max(asked.top, 0); y < std::min(asked.Bottom(), kHeight); ++y) {
        for (int x = std::max(asked.left, 0); x < std::min(asked.Right(), kWidth); ++x) {
          const std::uint32_t* stored = part.Stored(x, y);
          ASSERT_NE(stored, nullptr) << x << "," << y;
          ASSERT_EQ(*stored, whole.At(x, y)) << x << "," << y;
        }
      }
    }
  }
}

// The view shows its box first and decodes other parts later from the bytes the
// box's picture kept: full screen, and what a failed step uncovers.
TEST_P(PartsTest, LaterPartsComeFromTheKeptBytesAsFromAWholeDecode) {
  const TypeCase& type = GetParam();
  std::vector<std::uint8_t> bytes = type.encode();
  const Picture whole = DecodePicture(bytes, type.extension);
  const auto box =
      std::make_shared<const Picture>(DecodePictureParts(bytes, type.extension, [](int, int) {
        return std::vector{PixelRect{0, 0, 640, 473}};
      }));
  ASSERT_FALSE(box->Whole());
  ASSERT_NE(box->source, nullptr);
  std::fill(bytes.begin(), bytes.end(), 0);  // what was decoded from is a copy
  EXPECT_EQ(PictureWithParts(box, {PixelRect{10, 20, 300, 400}}), box)
      << "a part already stored decodes nothing";
  for (const PartsCase& c : kPartsCases) {
    SCOPED_TRACE(c.name);
    const std::vector<PixelRect> asked = c.parts(kWidth, kHeight);
    const std::shared_ptr<const Picture> later = PictureWithParts(box, asked);
    ASSERT_TRUE(later->Consistent());
    EXPECT_EQ(later->width, kWidth);
    EXPECT_EQ(later->height, kHeight);
    EXPECT_EQ(later->source, box->source) << "the bytes are shared, not copied";
    for (const PixelRect& r : asked) {
      for (int y = std::max(r.top, 0); y < std::min(r.Bottom(), kHeight); ++y) {
        for (int x = std::max(r.left, 0); x < std::min(r.Right(), kWidth); ++x) {
          const std::uint32_t* stored = later->Stored(x, y);
          ASSERT_NE(stored, nullptr) << x << "," << y;
          ASSERT_EQ(*stored, whole.At(x, y)) << x << "," << y;
        }
      }
    }
  }
}

TEST_P(PartsTest, AFileCutShortIsRefusedAsAWholeDecodeRefusesIt) {
  const TypeCase& type = GetParam();
  const std::vector<std::uint8_t> bytes = type.encode();
  // Cut past every shown row, and before them.
  for (const double keep : {0.97, 0.3}) {
    SCOPED_TRACE(keep);
    const std::vector<std::uint8_t> cut(bytes.begin(),
                                        bytes.begin() + static_cast<long>(bytes.size() * keep));
    std::string whole_error, part_error;
    try {
      DecodePicture(cut, type.extension);
    } catch (const PictureError& e) {
      whole_error = e.what();
    }
    try {
      DecodePictureParts(cut, type.extension, kPartsCases[1].parts);
    } catch (const PictureError& e) {
      part_error = e.what();
    }
    EXPECT_EQ(part_error, whole_error);
    if (type.stops_early) {
      EXPECT_NE(part_error, "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Types, PartsTest, ::testing::ValuesIn(kTypeCases),
                         [](const ::testing::TestParamInfo<TypeCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(Parts, SmallPicturesAndPartsCoveringAllAreStoredWhole) {
  const std::vector<std::uint8_t> bytes =
      testing::EncodePng(BlockPicture(300, 200, 10, false, false), PngKind::kRgb8);
  const Picture small = DecodePictureParts(bytes, "png", kPartsCases[0].parts);
  EXPECT_TRUE(small.Whole());
  EXPECT_EQ(small.pixels.size(), 300u * 200u);
  const Picture none_shown = DecodePictureParts(bytes, "png", [](int, int) {
    return std::vector{PixelRect{400, 400, 10, 10}};
  });
  EXPECT_TRUE(none_shown.Whole()) << "nothing would show: kept whole rather than empty";
  EXPECT_EQ(small.source, nullptr) << "a whole picture keeps no bytes";
  const auto shared = std::make_shared<const Picture>(small);
  EXPECT_EQ(PictureWithParts(shared, {PixelRect{0, 0, 1024, 768}}), shared);
}

}  // namespace
}  // namespace fw::imaging
