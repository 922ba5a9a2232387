// WMF and EMF: sizes from the headers at 96 dots per inch, drawn content where
// the metafile draws and transparency where it does not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/imaging/imaging.h"
#include "tests/imaging/test_util.h"
#include "tools/metagen/metagen.h"

namespace fw::imaging {
namespace {

using metagen::Drawing;
using metagen::Pattern;

std::string DecodeError(const std::vector<std::uint8_t>& bytes, const char* type) {
  try {
    DecodePicture(bytes, type);
  } catch (const PictureError& e) {
    return e.what();
  }
  return "(loaded)";
}

struct MetafileCase {
  const char* type;
  Pattern pattern;
  int width;
  int height;
};

class Metafiles : public ::testing::TestWithParam<MetafileCase> {};

// Away from the shapes' edges (where renderers may differ by a pixel) every pixel is
// exactly the pattern's colour, or fully transparent where nothing is drawn.
TEST_P(Metafiles, DrawnWhereDrawnTransparentElsewhere) {
  const MetafileCase& c = GetParam();
  const Drawing drawing{c.width, c.height, c.pattern};
  const auto bytes =
      std::string(c.type) == "wmf" ? metagen::MakeWmf(drawing) : metagen::MakeEmf(drawing);
  const Picture picture = DecodePicture(bytes, c.type);
  ASSERT_EQ(picture.width, c.width);
  ASSERT_EQ(picture.height, c.height);
  int checked = 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      if (metagen::NearEdge(drawing, x, y)) continue;
      const std::uint32_t expected = *metagen::ExpectedPixel(drawing, x, y);
      const std::uint32_t actual = picture.At(x, y);
      if (expected == 0) {
        ASSERT_EQ(actual >> 24, 0u)
            << "undrawn pixel (" << x << "," << y << ") is " << std::hex << actual;
      } else {
        ASSERT_EQ(actual, expected) << "pixel (" << x << "," << y << ")";
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, c.width * c.height / 2);
}

INSTANTIATE_TEST_SUITE_P(Patterns, Metafiles,
                         ::testing::Values(MetafileCase{"wmf", Pattern::kQuadrants, 320, 200},
                                           MetafileCase{"wmf", Pattern::kFrame, 97, 61},
                                           MetafileCase{"wmf", Pattern::kSolid, 640, 473},
                                           MetafileCase{"wmf", Pattern::kQuadrants, 3000, 40},
                                           MetafileCase{"emf", Pattern::kQuadrants, 320, 200},
                                           MetafileCase{"emf", Pattern::kFrame, 97, 61},
                                           MetafileCase{"emf", Pattern::kSolid, 640, 473},
                                           MetafileCase{"emf", Pattern::kQuadrants, 3000, 40}),
                         [](const auto& info) {
                           return std::string(info.param.type) + "_" +
                                  std::to_string(static_cast<int>(info.param.pattern)) + "_" +
                                  std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

TEST(Metafile, ShapesSceneDrawsAndLeavesGaps) {
  for (const char* type : {"wmf", "emf"}) {
    SCOPED_TRACE(type);
    const Drawing drawing{320, 200, Pattern::kShapes};
    const Picture picture = DecodePicture(
        std::string(type) == "wmf" ? metagen::MakeWmf(drawing) : metagen::MakeEmf(drawing), type);
    // Top band, the yellow sun's centre, the green hill, and an undrawn corner.
    EXPECT_EQ(picture.At(5, 5) >> 24, 0xFFu);
    EXPECT_EQ(picture.At(223, 45), 0xFFF0C040u);
    EXPECT_EQ(picture.At(60, 190), 0xFF2E8B57u);
    EXPECT_EQ(picture.At(315, 195) >> 24, 0u);
  }
}

// Little-endian 16/32-bit writes into a generated file's header.
void Put16(std::vector<std::uint8_t>* b, std::size_t at, int v) {
  (*b)[at] = static_cast<std::uint8_t>(v);
  (*b)[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>* b, std::size_t at, std::int32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, (v >> 16) & 0xFFFF);
}

TEST(Metafile, WmfSizeIsBoundingBoxAt96DotsPerInchRounded) {
  struct Case {
    int left, top, right, bottom, inch;
    int width, height;
  };
  const Case cases[] = {
      {0, 0, 1000, 500, 1000, 96, 48},       // one inch by half an inch
      {0, 0, 1005, 1006, 1000, 96, 97},      // 96.48 rounds down, 96.58 up
      {-300, 200, 700, 1200, 1000, 96, 96},  // offset boxes keep their extent
      {1000, 1000, 0, 0, 1000, 96, 96},      // and so do reversed ones
      {0, 0, 4800, 3000, 1440, 320, 200},    // twips
  };
  for (const Case& c : cases) {
    auto bytes = metagen::MakeWmf({64, 64, Pattern::kSolid});
    Put16(&bytes, 6, c.left), Put16(&bytes, 8, c.top), Put16(&bytes, 10, c.right),
        Put16(&bytes, 12, c.bottom), Put16(&bytes, 14, c.inch);
    const Picture picture = DecodePicture(bytes, "wmf");
    EXPECT_EQ(picture.width, c.width) << c.right << "/" << c.inch;
    EXPECT_EQ(picture.height, c.height) << c.bottom << "/" << c.inch;
  }
}

TEST(Metafile, EmfSizeIsFrameAt96DotsPerInchRounded) {
  struct Case {
    int left, top, right, bottom;
    int width, height;
  };
  const Case cases[] = {
      {0, 0, 2540, 1270, 96, 48},      // one inch by half an inch, in 0.01 mm
      {0, 0, 2553, 2554, 96, 97},      // 96.49 rounds down, 96.53 up
      {500, 700, 3040, 3240, 96, 96},  // offset frames keep their extent
  };
  for (const Case& c : cases) {
    auto bytes = metagen::MakeEmf({64, 64, Pattern::kSolid});
    Put32(&bytes, 24, c.left), Put32(&bytes, 28, c.top), Put32(&bytes, 32, c.right),
        Put32(&bytes, 36, c.bottom);
    const Picture picture = DecodePicture(bytes, "emf");
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
  }
}

TEST(Metafile, DamagedFilesAreRefused) {
  const auto wmf = metagen::MakeWmf({100, 80, Pattern::kQuadrants});
  const auto emf = metagen::MakeEmf({100, 80, Pattern::kQuadrants});

  // Windows' own metafile picture reads only placeable WMFs.
  const std::vector<std::uint8_t> no_placeable(wmf.begin() + 22, wmf.end());
  EXPECT_EQ(DecodeError(no_placeable, "wmf"),
            "Not a placeable WMF file (the placeable header is missing)");
  auto zero_inch = wmf;
  Put16(&zero_inch, 14, 0);
  EXPECT_EQ(DecodeError(zero_inch, "wmf"), "Damaged WMF file: zero units per inch");
  auto huge = wmf;
  Put16(&huge, 10, 32000), Put16(&huge, 12, 32000), Put16(&huge, 14, 1);
  EXPECT_EQ(DecodeError(huge, "wmf"), "Picture too large (3072000x3072000)");
  auto empty_box = wmf;
  Put16(&empty_box, 10, 0);
  EXPECT_EQ(DecodeError(empty_box, "wmf"), "Damaged WMF file: invalid size 0x80");

  EXPECT_EQ(DecodeError({}, "emf"), "Not an EMF file (the header record is missing)");
  EXPECT_EQ(DecodeError(wmf, "emf"), "Not an EMF file (the header record is missing)");
  auto cut = emf;
  cut.resize(cut.size() - 30);
  EXPECT_EQ(DecodeError(cut, "emf"), "Damaged EMF file: data ends early");
  auto bad_record = emf;
  Put32(&bad_record, 108 + 4, 6);  // the record after the header claims 6 bytes
  EXPECT_EQ(DecodeError(bad_record, "emf"), "Damaged EMF file: a record has an invalid size");
}

// A pen tens of thousands of pixels wide (found by fuzzing) once kept libwmf busy
// for minutes; it is drawn at a capped width instead.
TEST(Metafile, HugeWmfPenIsDrawnCapped) {
  auto bytes = metagen::MakeWmf({320, 200, Pattern::kQuadrants});
  // The null pen record follows the placeable header, the standard header and
  // three 4- or 5-word records; make it a solid pen 30000 units wide.
  const std::size_t pen = 22 + 18 + 10 + 10 + 8;
  ASSERT_EQ(bytes[pen + 4], 0xFA);
  Put16(&bytes, pen + 6, 0);      // solid
  Put16(&bytes, pen + 8, 30000);  // width
  const Picture picture = DecodePicture(bytes, "wmf");
  ASSERT_EQ(picture.width, 320);
  // Outlines at most 64 pixels wide leave the quadrants' middles as they were.
  EXPECT_EQ(picture.At(80, 50), 0xFFC02020u);
  EXPECT_EQ(picture.At(240, 150), 0xFF2040C0u);
}

// Records damaged inside a valid frame: any result but a crash.
TEST(Metafile, ScrambledRecordsDoNotCrash) {
  for (const char* type : {"wmf", "emf"}) {
    const Drawing drawing{120, 90, Pattern::kShapes};
    const auto good =
        std::string(type) == "wmf" ? metagen::MakeWmf(drawing) : metagen::MakeEmf(drawing);
    const std::size_t header = std::string(type) == "wmf" ? 40 : 108;
    std::uint32_t seed = 12345;
    for (int round = 0; round < 40; ++round) {
      auto bytes = good;
      for (int k = 0; k < 6; ++k) {
        seed = seed * 1103515245u + 12345u;
        bytes[header + (seed >> 8) % (bytes.size() - header)] =
            static_cast<std::uint8_t>(seed >> 24);
      }
      SCOPED_TRACE(std::string(type) + " seed round " + std::to_string(round));
      try {
        DecodePicture(bytes, type);
      } catch (const PictureError&) {
      }
    }
  }
}

TEST(Metagen, CommandWritesLoadableFilesAndRejectsBadArguments) {
  testing::TempDir dir;
  const std::string tool = FERNWICK_METAGEN;
  for (const char* type : {"wmf", "emf"}) {
    const std::string out = (dir.path() / (std::string("sample.") + type)).string();
    ASSERT_EQ(std::system((tool + " " + type + " " + out + " 211x97 frame").c_str()), 0);
    const Picture picture = LoadPicture(out);
    EXPECT_EQ(picture.width, 211);
    EXPECT_EQ(picture.height, 97);
  }
  for (const char* args : {"", "gif x.gif 10x10", "wmf x.wmf 10", "wmf x.wmf 0x5",
                           "wmf x.wmf 40000x5", "emf x.emf 10x10 stripes"}) {
    const int status = std::system((tool + " " + args + " 2>/dev/null").c_str());
    EXPECT_NE(status, 0) << args;
  }
}

}  // namespace
}  // namespace fw::imaging
