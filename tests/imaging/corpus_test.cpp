// Pictures made by others (Debian packages, fetched by scripts/get-images.sh into
// $FERNWICK_CORPUS/images): every picture loads, every damaged file is refused
// without a crash, and pixels agree with a second decoder (ImageMagick, whose
// readings the script stores as PAM files) and with the reference PNGs shipped
// beside some of the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/imaging/imaging.h"
#include "tests/imaging/test_util.h"

namespace fw::imaging {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> CorpusImages() {
  const char* root = std::getenv("FERNWICK_CORPUS");
  if (root == nullptr || *root == '\0') return std::nullopt;
  const fs::path images = fs::path(root) / "images";
  if (!fs::is_directory(images / "png")) return std::nullopt;
  return images;
}

#define REQUIRE_CORPUS(images)                                               \
  const std::optional<fs::path> images = CorpusImages();                     \
  if (!images) {                                                             \
    GTEST_SKIP() << "picture corpus not found: set FERNWICK_CORPUS and run " \
                    "scripts/get-images.sh \"$FERNWICK_CORPUS/images\"";     \
  }

bool IsPictureFile(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext == ".bmp" || ext == ".ico" || ext == ".wmf" || ext == ".emf" || ext == ".jpg" ||
         ext == ".jpeg" || ext == ".png";
}

// Picture files directly in each folder, sorted.
std::vector<fs::path> FilesIn(const std::vector<fs::path>& folders) {
  std::vector<fs::path> files;
  for (const fs::path& folder : folders) {
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file() && IsPictureFile(entry.path())) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<fs::path> PngSuiteFolders(const fs::path& images, bool corrupted) {
  std::vector<fs::path> folders;
  const fs::path suite = images / "png" / "pngsuite";
  if (!fs::is_directory(suite)) return folders;
  for (const auto& entry : fs::directory_iterator(suite)) {
    if (entry.is_directory() && (entry.path().filename() == "corrupted") == corrupted) {
      folders.push_back(entry.path());
    }
  }
  return folders;
}

std::string Name(const fs::path& images, const fs::path& file) {
  return fs::relative(file, images).string();
}

// Pictures of the corpus that are over our size bound and refused as too large.
const char* ExpectedRefusal(const std::string& name) {
  if (name == "jpg/gdk-pixbuf-tests__large.jpg") return "Picture too large (22500x33300)";
  if (name == "png/gdk-pixbuf-tests__large.png") return "Picture too large (25200x33300)";
  return nullptr;
}

class CorpusType : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusType, EveryPictureLoads) {
  REQUIRE_CORPUS(images);
  const std::string type = GetParam();
  std::vector<fs::path> folders = {*images / type, *images / type / "derived"};
  if (type == "png") {
    for (const fs::path& f : PngSuiteFolders(*images, false)) folders.push_back(f);
  }
  const std::vector<fs::path> files = FilesIn(folders);
  if (files.empty()) GTEST_SKIP() << "no " << type << " pictures in the corpus";
  for (const fs::path& file : files) {
    const std::string name = Name(*images, file);
    const char* refusal = ExpectedRefusal(name);
    try {
      const Picture picture = LoadPicture(file.string());
      EXPECT_EQ(refusal, nullptr) << name << " loaded, expected: " << refusal;
      EXPECT_FALSE(picture.Empty()) << name;
      EXPECT_EQ(picture.pixels.size(), static_cast<std::size_t>(picture.width) * picture.height);
    } catch (const PictureError& e) {
      if (refusal == nullptr) {
        ADD_FAILURE() << name << ": " << e.what();
      } else {
        EXPECT_STREQ(e.what(), refusal) << name;
      }
    }
  }
}

TEST_P(CorpusType, DamagedFilesAreRefused) {
  REQUIRE_CORPUS(images);
  const std::string type = GetParam();
  std::vector<fs::path> folders = {*images / type / "bad"};
  if (type == "png")
    folders = PngSuiteFolders(*images, true), folders.push_back(*images / "png" / "bad");
  const std::vector<fs::path> files = FilesIn(folders);
  if (files.empty()) GTEST_SKIP() << "no damaged " << type << " files in the corpus";
  for (const fs::path& file : files) {
    EXPECT_THROW(LoadPicture(file.string()), PictureError) << Name(*images, file);
  }
}

TEST_P(CorpusType, FuzzedFilesLoadOrFailCleanly) {
  REQUIRE_CORPUS(images);
  const std::string type = GetParam();
  const std::vector<fs::path> files = FilesIn({*images / type / "fuzzed"});
  if (files.empty()) GTEST_SKIP() << "no fuzzed " << type << " files in the corpus";
  for (const fs::path& file : files) {
    try {
      LoadPicture(file.string());
    } catch (const PictureError& e) {
      EXPECT_STRNE(e.what(), "") << Name(*images, file);
    }
  }
}

// What the picture view asks for (its box from the top-left corner, the centred
// full screen), and a small rectangle off every block boundary, so that small
// pictures are decoded in part too.
std::vector<PixelRect> ShownInView(int width, int height) {
  return {{0, 0, 640, 473}, {(width - 1024) / 2, (height - 768) / 2, 1024, 768}};
}
std::vector<PixelRect> OddRectangle(int width, int height) {
  return {{width / 3 + 1, height / 3 + 1, width / 4 + 1, height / 5 + 1}};
}

// Decoding in part must agree with the whole decode on every shown pixel, and
// refuse exactly what the whole decode refuses.
TEST_P(CorpusType, ShownPartsEqualTheWholeDecode) {
  REQUIRE_CORPUS(images);
  const std::string type = GetParam();
  std::vector<fs::path> folders = {*images / type, *images / type / "derived",
                                   *images / type / "bad"};
  const std::vector<fs::path> files = FilesIn(folders);
  if (files.empty()) GTEST_SKIP() << "no " << type << " pictures in the corpus";
  for (const fs::path& file : files) {
    const std::string name = Name(*images, file);
    std::string whole_error;
    Picture whole;
    try {
      whole = LoadPicture(file.string());
    } catch (const PictureError& e) {
      whole_error = e.what();
    }
    for (const ShownParts& parts : {ShownParts(ShownInView), ShownParts(OddRectangle)}) {
      try {
        const Picture part = LoadPictureParts(file.string(), parts);
        ASSERT_EQ(whole_error, "") << name << " loads in part";
        ASSERT_EQ(part.width, whole.width) << name;
        ASSERT_EQ(part.height, whole.height) << name;
        ASSERT_TRUE(part.Consistent()) << name;
        for (const PixelRect& r : parts(whole.width, whole.height)) {
          for (int y = std::max(r.top, 0); y < std::min(r.Bottom(), whole.height); ++y) {
            for (int x = std::max(r.left, 0); x < std::min(r.Right(), whole.width); ++x) {
              const std::uint32_t* p = part.Stored(x, y);
              ASSERT_TRUE(p != nullptr && *p == whole.At(x, y)) << name << " at " << x << "," << y;
            }
          }
        }
      } catch (const PictureError& e) {
        EXPECT_EQ(e.what(), whole_error) << name;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Types, CorpusType, ::testing::Values("bmp", "ico", "jpg", "png", "emf"),
                         [](const auto& info) { return std::string(info.param); });

// An 8-bit PAM file as ImageMagick writes it: grey or RGB, with or without alpha.
std::optional<Picture> ReadPam(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  int width = 0, height = 0, depth = 0, maxval = 0;
  while (std::getline(in, line) && line != "ENDHDR") {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "WIDTH") fields >> width;
    if (key == "HEIGHT") fields >> height;
    if (key == "DEPTH") fields >> depth;
    if (key == "MAXVAL") fields >> maxval;
  }
  if (width <= 0 || height <= 0 || depth < 1 || depth > 4 || maxval != 255) return std::nullopt;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * height * depth);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    return std::nullopt;
  }
  Picture picture(width, height);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const unsigned char* s = &bytes[i * depth];
    const bool grey = depth <= 2, alpha = depth == 2 || depth == 4;
    picture.pixels[i] =
        testing::Argb(alpha ? s[depth - 1] : 255, s[0], grey ? s[0] : s[1], grey ? s[0] : s[2]);
  }
  return picture;
}

struct Difference {
  int worst = 0;      // largest channel difference of any pixel
  double mean = 0;    // mean channel difference
  std::string where;  // the worst pixel
};

// Fully transparent pixels compare by alpha alone: their colour is not shown.
Difference Compare(const Picture& a, const Picture& b) {
  Difference d;
  double total = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      std::uint32_t p = a.At(x, y), q = b.At(x, y);
      if ((p >> 24) == 0 && (q >> 24) == 0) p = q = 0;
      int sum = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const int delta =
            std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
        sum += delta;
        if (delta > d.worst) {
          d.worst = delta;
          std::ostringstream where;
          where << "(" << x << "," << y << ") " << std::hex << p << " vs " << q;
          d.where = where.str();
        }
      }
      total += sum / 4.0;
    }
  }
  d.mean = total / (static_cast<double>(a.width) * a.height);
  return d;
}

// Largest channel difference accepted against ImageMagick's reading: 1, for
// rounding only. 16-bit PNG samples are cut to 8 bits (ImageMagick rounds), 5- and
// 6-bit BMP channels are widened, CMYK is converted; everything else is identical.
constexpr int kImageMagickTolerance = 1;

// 32-bit plain-RGB bitmaps whose fourth bytes ImageMagick takes for alpha; Windows,
// and we, draw them opaque.
bool ReferenceAlphaIgnored(const std::string& name) {
  return name == "bmp/golang-golang-x-image-dev__yellow_rose-small.bmp";
}

TEST(Corpus, PixelsAgreeWithImageMagick) {
  REQUIRE_CORPUS(images);
  int compared = 0;
  for (const char* type : {"png", "bmp", "jpg"}) {
    const fs::path refs = *images / type / "im-ref";
    if (!fs::is_directory(refs)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(refs)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".pam") continue;
      const fs::path relative = fs::relative(entry.path(), refs);
      const fs::path picture_file = *images / type / relative.parent_path() / relative.stem();
      const std::string name = Name(*images, picture_file);
      std::optional<Picture> reference = ReadPam(entry.path());
      ASSERT_TRUE(reference) << "unreadable reference " << entry.path() << " (fetch it again)";
      if (ReferenceAlphaIgnored(name)) {
        for (std::uint32_t& p : reference->pixels) p |= 0xFF000000u;
      }
      const Picture picture = LoadPicture(picture_file.string());
      ASSERT_EQ(picture.width, reference->width) << name;
      ASSERT_EQ(picture.height, reference->height) << name;
      const Difference d = Compare(picture, *reference);
      EXPECT_LE(d.worst, kImageMagickTolerance) << name << " worst at " << d.where;
      ++compared;
    }
  }
  if (compared == 0) GTEST_SKIP() << "no ImageMagick references (convert missing when fetching?)";
  RecordProperty("compared", compared);
}

struct ReferenceCase {
  const char* picture;
  const char* reference;
  int worst;    // largest channel difference accepted
  double mean;  // mean channel difference accepted
};

// Reference PNGs shipped with the pictures: the JPEG references are the pictures
// before compression, so the lossy files agree on average. (Go's CMYK and RGB
// variants of the same picture are not compared with it: the CMYK one was made
// through a colour profile it does not carry, and the RGB one stores red at twice
// the resolution of green and blue; ImageMagick's readings check those.)
TEST(Corpus, PixelsAgreeWithShippedReferences) {
  REQUIRE_CORPUS(images);
  const ReferenceCase cases[] = {
      {"bmp/gdk-pixbuf-tests__mandatory-bitmasks.bmp",
       "bmp/ref/gdk-pixbuf-tests__mandatory-bitmasks.bmp.ref.png", 0, 0},
      {"ico/gdk-pixbuf-tests__squares.ico", "ico/ref/gdk-pixbuf-tests__squares.ico.ref.png", 0, 0},
      {"jpg/gdk-pixbuf-tests__cat.jpg", "jpg/ref/gdk-pixbuf-tests__cat.jpg.ref.png", 12, 1.0},
      {"jpg/golang-1.19-src__video-001.jpeg", "jpg/ref/golang-1.19-src__video-001.png", 96, 3.5},
      {"jpg/golang-1.19-src__video-001.progressive.jpeg", "jpg/ref/golang-1.19-src__video-001.png",
       96, 3.5},
      {"jpg/golang-1.19-src__video-001.q50.410.jpeg", "jpg/ref/golang-1.19-src__video-001.png", 160,
       6.0},
  };
  for (const ReferenceCase& c : cases) {
    const fs::path picture_file = *images / c.picture, reference_file = *images / c.reference;
    if (!fs::exists(picture_file) || !fs::exists(reference_file)) {
      ADD_FAILURE() << "missing from the corpus: " << c.picture;
      continue;
    }
    const Picture picture = LoadPicture(picture_file.string());
    const Picture reference = LoadPicture(reference_file.string());
    ASSERT_EQ(picture.width, reference.width) << c.picture;
    ASSERT_EQ(picture.height, reference.height) << c.picture;
    const Difference d = Compare(picture, reference);
    EXPECT_LE(d.worst, c.worst) << c.picture << " worst at " << d.where;
    EXPECT_LE(d.mean, c.mean) << c.picture;
  }
}

// The entry shown for real icons with many entries (read from their directories).
TEST(Corpus, IconsShowTheStandardEntry) {
  REQUIRE_CORPUS(images);
  struct Case {
    const char* file;
    int width, height;
    bool transparent;  // some pixels fully transparent
  };
  const Case cases[] = {
      {"ico/gdk-pixbuf-tests__bug785447.ico", 32, 32, true},  // 18 entries, 32x32 4/8/32-bit
      {"ico/nsis-common__nsis-menu.ico", 32, 32, true},       // the only 32x32 (8-bit, masked)
      {"ico/nsis-common__orange-uninstall.ico", 32, 32, true},
      {"ico/tortoisehg__hgB.ico", 16, 16, true},  // 16x16 and 12x12: nearest
      {"ico/vmg__icon3.ico", 22, 22, true},
      {"ico/libsdl2-image-tests__sample.ico", 23, 42, false},
      {"ico/afl++-doc__not_kitty.ico", 32, 32, false},  // a PNG entry, at its own size
  };
  for (const Case& c : cases) {
    const Picture picture = LoadPicture((*images / c.file).string());
    EXPECT_EQ(picture.width, c.width) << c.file;
    EXPECT_EQ(picture.height, c.height) << c.file;
    const bool transparent = std::any_of(picture.pixels.begin(), picture.pixels.end(),
                                         [](std::uint32_t p) { return (p >> 24) == 0; });
    EXPECT_EQ(transparent, c.transparent) << c.file;
  }
}

}  // namespace
}  // namespace fw::imaging
