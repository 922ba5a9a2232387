// The picture generator: what it writes loads back through the program's loader
// with the exact size and, for the lossless types, the exact pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/imaging/imaging.h"
#include "tools/picgen/generators.h"
#include "tools/picgen/image_io.h"

namespace {

namespace fs = std::filesystem;
using fw::picgen::RgbImage;

// Each instance has a directory of its own, so tests running side by side cannot meet in it. It is
// deleted with its contents when the object goes out of scope, also when an assertion ends the
// test early.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string.
    std::string pattern = (fs::temp_directory_path() / "fw-picgen-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

struct RoundTrip {
  // Serves three purposes: the extension selects the writer, the whole is the name of the file,
  // and it becomes the name of the test case. It must therefore be unique.
  const char* name;
  const char* kind;
  int width, height;
  // Set only in the BMP rows; the others leave it at 0.
  int bmp_bits;
  int tolerance;  // largest channel difference allowed; 0 for lossless types
};

// Each writer path at least once: palette and true-colour PNG, 8-, 24- and
// 32-bit BMP, icons with transparency at the smallest, usual and largest sizes,
// and JPEG under both extensions.
constexpr RoundTrip kRoundTrips[] = {
    {"checker.png", "checker", 37, 21, 0, 0},
    {"coords.png", "coords", 300, 270, 0, 0},
    {"landscape.png", "landscape", 320, 200, 0, 0},
    {"coords24.bmp", "coords", 301, 259, 24, 0},
    {"coords32.bmp", "coords", 17, 9, 32, 0},
    {"landscape8.bmp", "landscape", 323, 201, 8, 0},
    {"gem1.ico", "gem", 1, 1, 0, 0},
    {"gem32.ico", "gem", 32, 32, 0, 0},
    {"gem256.ico", "gem", 256, 256, 0, 0},
    {"gem_wide.ico", "gem", 48, 20, 0, 0},
    {"plasma.jpg", "plasma", 320, 200, 0, 40},
    {"plasma.jpeg", "plasma", 641, 474, 0, 40},
};

int ChannelDifference(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  // Goes through all four bytes, alpha included, and keeps the largest difference: 0xFF102030
  // against 0xFF122830 gives 8. The casts to int come before the subtraction, which would
  // otherwise wrap round for b > a.
  for (int shift = 0; shift < 32; shift += 8) {
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 255) -
                                     static_cast<int>((b >> shift) & 255)));
  }
  return worst;
}

class PictureRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(PictureRoundTrip, LoadsBackWithItsSizeAndPixels) {
  const RoundTrip& c = GetParam();
  TempDir dir;
  const RgbImage image = fw::picgen::Generate(c.kind, c.width, c.height, 1);
  fw::picgen::WriteOptions options;
  options.bmp_bits = c.bmp_bits;
  fw::picgen::WritePicture(dir.File(c.name), image, options);
  const fw::imaging::Picture loaded = fw::imaging::LoadPicture(dir.File(c.name));
  // These are fatal because the loop below indexes the loaded pixels by the size of the original.
  ASSERT_EQ(loaded.width, c.width);
  ASSERT_EQ(loaded.height, c.height);
  // The worst pixel and the sum are kept apart, because one bad spot hardly moves an average and a
  // slight drift everywhere hardly moves the maximum.
  long long total = 0;
  int worst = 0;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint32_t want = image.pixels[i], got = loaded.pixels[i];
    // A fully transparent pixel has no colour worth comparing.
    const int diff = (want >> 24) == 0 ? ChannelDifference(want & 0xFF000000u, got & 0xFF000000u)
                                       : ChannelDifference(want, got);
    worst = std::max(worst, diff);
    total += diff;
  }
  EXPECT_LE(worst, c.tolerance) << c.name;
  if (c.tolerance > 0) {
    // For JPEG a single pixel may be off by 40, but the average of the per-pixel differences must
    // stay under 4, which a wrong picture of similar colours would exceed.
    EXPECT_LT(static_cast<double>(total) / image.pixels.size(), 4.0) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, PictureRoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<RoundTrip>& info) {
                           std::string name = info.param.name;
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "gem1.ico" becomes "gem1_ico".
                           for (char& ch : name) {
                             if (ch == '.') ch = '_';
                           }
                           return name;
                         });

TEST(PictureGenerator, EveryKindDrawsTheExactSizeTheSameWayEachTime) {
  // Takes the list from the generator, so a new kind is covered without a change here.
  for (const auto& kind : fw::picgen::Kinds()) {
    // A single pixel is the size at which a division by width - 1 would go wrong.
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{64, 47}}) {
      const RgbImage a = fw::picgen::Generate(kind.name, w, h, 3);
      const RgbImage b = fw::picgen::Generate(kind.name, w, h, 3);
      ASSERT_EQ(a.width, w) << kind.name;
      ASSERT_EQ(a.height, h) << kind.name;
      ASSERT_EQ(a.pixels.size(), static_cast<std::size_t>(w) * h) << kind.name;
      // Compared inside EXPECT_TRUE so that a failure prints the kind and not thousands of pixel
      // values.
      EXPECT_TRUE(a.pixels == b.pixels) << kind.name << " is not deterministic";
    }
  }
}

TEST(PictureGenerator, SeedChangesThePicture) {
  // The coords and testcard kinds are left out: the next test fixes their pixels by position,
  // without regard to a seed.
  for (const char* kind : {"plasma", "mandelbrot", "julia", "landscape", "gem", "gradient"}) {
    const RgbImage a = fw::picgen::Generate(kind, 64, 48, 1);
    const RgbImage b = fw::picgen::Generate(kind, 64, 48, 2);
    EXPECT_FALSE(a.pixels == b.pixels) << kind;
  }
}

TEST(PictureGenerator, FixturesHaveTheirDocumentedPixels) {
  // Both sides are longer than 256, so red and green wrap and blue has to carry the high bits. At
  // (599, 299) red is 87, green is 43 and blue is (2 << 4) | 1 = 33.
  const RgbImage coords = fw::picgen::Generate("coords", 600, 300, 1);
  EXPECT_EQ(coords.At(0, 0), 0xFF000000u);
  EXPECT_EQ(coords.At(599, 299), fw::picgen::Argb(599 & 255, 299 & 255, (2 << 4) | 1));
  // Just past the wrap: 257 gives red 1 and a high part of 1, which keeps this pixel apart from
  // the one at (1, 3).
  EXPECT_EQ(coords.At(257, 3), fw::picgen::Argb(1, 3, 1 << 4));

  const RgbImage card = fw::picgen::Generate("testcard", 320, 200, 1);
  EXPECT_EQ(card.At(0, 0), fw::picgen::kTestcardTopLeft);
  EXPECT_EQ(card.At(319, 0), fw::picgen::kTestcardTopRight);
  EXPECT_EQ(card.At(0, 199), fw::picgen::kTestcardBottomLeft);
  EXPECT_EQ(card.At(319, 199), fw::picgen::kTestcardBottomRight);
  EXPECT_EQ(card.At(160, 0), 0xFFFFFFFFu);
  EXPECT_EQ(card.At(160, 100), 0xFF000000u);
}

TEST(PictureGenerator, BadArgumentsAreRefusedWithAClearMessage) {
  EXPECT_THROW(fw::picgen::Generate("nonsense", 10, 10), std::invalid_argument);
  EXPECT_THROW(fw::picgen::Generate("plasma", 0, 10), std::invalid_argument);
  EXPECT_THROW(fw::picgen::Generate("plasma", 10, 20000), std::invalid_argument);

  TempDir dir;
  // One picture serves all the cases: at 300 pixels a side it is too large for an icon, and it has
  // too many colours for an 8-bit BMP.
  const RgbImage plasma = fw::picgen::Generate("plasma", 300, 300, 1);
  const struct {
    std::string path;
    const RgbImage* image;
    int bmp_bits;
    const char* message;
  } cases[] = {
      {dir.File("x.gif"), &plasma, 0, "unknown picture type"},
      {dir.File("noext"), &plasma, 0, "unknown picture type"},
      {dir.File("big.ico"), &plasma, 0, "outside 1..256"},
      {dir.File("many.bmp"), &plasma, 8, "more than 256 colours"},
      {dir.File("odd.bmp"), &plasma, 16, "8, 24 or 32"},
      {dir.File("missing/x.png"), &plasma, 0, "Cannot create file"},
  };
  for (const auto& c : cases) {
    fw::picgen::WriteOptions options;
    options.bmp_bits = c.bmp_bits;
    try {
      fw::picgen::WritePicture(c.path, *c.image, options);
      // Only WriteError is caught below, so an exception of another type fails the test as well.
      ADD_FAILURE() << c.path << " was written";
    } catch (const fw::picgen::WriteError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // A refused write must leave no file behind, not even an empty or partial one.
    EXPECT_FALSE(fs::exists(c.path)) << c.path;
  }
}

TEST(PictureGenerator, PngUsesAPaletteOnlyWhenTheColoursFit) {
  TempDir dir;
  fw::picgen::WritePicture(dir.File("few.png"), fw::picgen::Generate("landscape", 320, 200, 1));
  // Every pixel of a coords picture has its own colour, 64000 at this size, so no palette of 256
  // can hold it.
  fw::picgen::WritePicture(dir.File("many.png"), fw::picgen::Generate("coords", 320, 200, 1));
  // Byte 25 of a PNG file is the colour type of its header: 3 palette, 2 RGB.
  auto colour_type = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The colour type follows the 8-byte signature, 8 bytes of chunk length and type, 8 of width
    // and height and 1 of bit depth. The zeroed buffer makes a missing or short file read as 0,
    // which matches neither expected value.
    char header[26] = {};
    in.read(header, sizeof header);
    return static_cast<int>(header[25]);
  };
  EXPECT_EQ(colour_type(dir.File("few.png")), 3);
  EXPECT_EQ(colour_type(dir.File("many.png")), 2);
}

}  // namespace
