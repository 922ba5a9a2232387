// The sample issue that ships in magazine/: every page and picture loads through
// the program's own picture loader at the size it was drawn, the folder names fit
// the category font, and the committed pages are what their text art renders to.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/imaging/imaging.h"
#include "tools/pagegen/page.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = FERNWICK_SOURCE_DIR;
const fs::path kMagazine = kRoot / "magazine";
const fs::path kArt = kRoot / "tools/pagegen/art";

struct PictureCase {
  const char* path;  // below magazine/MAG/HIRES
  int width;
  int height;
};

// Every picture of the HIRES section with the size it was drawn at; the sizes
// cover the picture view's cases: smaller than the 640x473 box, exactly its
// size, larger, the screen's size and beyond it.
constexpr PictureCase kPictures[] = {
    {"PLASMA/aurora.jpg", 1600, 1200},
    {"PLASMA/bands.bmp", 320, 200},
    {"PLASMA/deep-dive.jpeg", 1024, 768},
    {"PLASMA/dusk.png", 640, 473},
    {"PLASMA/elephants.jpg", 800, 600},
    {"PLASMA/jewel.ico", 128, 128},
    {"PLASMA/julia.jpg", 1024, 768},
    {"PLASMA/mandelbrot.jpg", 640, 473},
    {"PLASMA/pastel.jpg", 640, 473},
    {"PLASMA/ripples.png", 320, 200},
    {"PLASMA/small-plasma.jpg", 320, 200},
    {"PLASMA/spirals.jpeg", 1600, 1200},
    {"PLASMA/shapes.wmf", 640, 473},
    {"PLASMA/shapes.emf", 800, 600},
    {"PIXELS/gem.ico", 32, 32},
    {"PIXELS/lake.png", 640, 473},
    {"PIXELS/lake-small.bmp", 320, 200},
    {"PIXELS/lake-wide.png", 1024, 768},
    {"PIXELS/night.png", 1600, 1200},
    {"PIXELS/sprites.png", 800, 600},
};

void PrintTo(const PictureCase& c, std::ostream* out) {
  *out << c.path << " " << c.width << "x" << c.height;
}

bool IsMetafile(const fs::path& path) {
  return path.extension() == ".wmf" || path.extension() == ".emf";
}

// The metafiles come from the metafile generator; an issue drawn without it
// has none, and then only they may be missing.
bool Expected(const fs::path& path) {
  return !IsMetafile(path) || fs::exists(path);
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::vector<fs::path> FilesBelow(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class HiresPicture : public testing::TestWithParam<PictureCase> {};

TEST_P(HiresPicture, LoadsAtItsDrawnSize) {
  const fs::path path = kMagazine / "MAG/HIRES" / GetParam().path;
  if (!Expected(path)) GTEST_SKIP() << path << " was not drawn: no metafile generator";
  const fw::imaging::Picture picture = fw::imaging::LoadPicture(path.string());
  EXPECT_EQ(picture.width, GetParam().width) << path;
  EXPECT_EQ(picture.height, GetParam().height) << path;
  ASSERT_EQ(picture.pixels.size(), static_cast<std::size_t>(picture.width) * picture.height);
  // A picture that decodes to one flat colour has lost its content.
  const auto [low, high] = std::minmax_element(picture.pixels.begin(), picture.pixels.end());
  EXPECT_NE(*low, *high) << path << " decodes to a single colour";
}

std::string PictureName(const testing::TestParamInfo<PictureCase>& info) {
  std::string name = info.param.path;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(SampleIssue, HiresPicture, testing::ValuesIn(kPictures), PictureName);

TEST(SampleIssue, EveryHiresFileIsInTheTableAndEveryTableEntryExists) {
  std::set<std::string> listed;
  for (const PictureCase& c : kPictures) {
    if (Expected(kMagazine / "MAG/HIRES" / c.path)) listed.insert(c.path);
  }
  std::set<std::string> found;
  for (const fs::path& file : FilesBelow(kMagazine / "MAG/HIRES")) {
    found.insert(fs::relative(file, kMagazine / "MAG/HIRES").generic_string());
  }
  EXPECT_EQ(found, listed);
}

TEST(SampleIssue, HiresShowsEveryPictureTypeAndALongList) {
  std::set<std::string> extensions;
  std::map<std::string, int> files_per_category;
  for (const PictureCase& c : kPictures) {
    const fs::path path(c.path);
    extensions.insert(Lower(path.extension().string()));
    ++files_per_category[path.begin()->string()];
  }
  for (const char* ext : {".bmp", ".ico", ".jpg", ".jpeg", ".png", ".wmf", ".emf"}) {
    EXPECT_TRUE(extensions.count(ext)) << "no " << ext << " picture";
  }
  EXPECT_EQ(files_per_category.size(), 2u);
  // More than ten files make the file list scroll and show its indicator.
  EXPECT_GT(std::max_element(files_per_category.begin(), files_per_category.end(),
                             [](auto& a, auto& b) { return a.second < b.second; })
                ->second,
            10);
}

TEST(SampleIssue, CategoryNamesUseOnlyTheLettersOfTheCategoryFont) {
  int categories = 0;
  for (const char* section : {"ASCII", "HIRES", "MUSIC"}) {
    const fs::path folder = kMagazine / "MAG" / section;
    if (!fs::exists(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (!entry.is_directory()) continue;
      ++categories;
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(!name.empty() && std::all_of(name.begin(), name.end(),
                                               [](char c) { return c >= 'A' && c <= 'Z'; }))
          << section << "/" << name;
    }
  }
  EXPECT_GE(categories, 4);
}

TEST(SampleIssue, FrontPageIsAPageWideAndScrolls) {
  const fw::imaging::Picture page = fw::imaging::LoadPicture((kMagazine / "tidewell.png").string());
  EXPECT_EQ(page.width, 640);
  EXPECT_GT(page.height, 473);
}

TEST(SampleIssue, AsciiCategoriesHoldPagesAndOneFileThatIsNotAPage) {
  int categories = 0, others = 0;
  for (const auto& entry : fs::directory_iterator(kMagazine / "MAG/ASCII")) {
    ASSERT_TRUE(entry.is_directory()) << entry.path();
    ++categories;
    int pages = 0;
    for (const fs::path& file : FilesBelow(entry.path())) {
      if (Lower(file.extension().string()) != ".png") {
        ++others;
        EXPECT_EQ(file.filename(), "readme.txt");
        EXPECT_EQ(ReadText(file), ReadText(kArt / "readme.txt"));
        continue;
      }
      ++pages;
      const fw::imaging::Picture page = fw::imaging::LoadPicture(file.string());
      EXPECT_EQ(page.width, 640) << file;
      EXPECT_GE(page.height, 300) << file;
      EXPECT_LE(page.height, 4000) << file;
    }
    EXPECT_GE(pages, 2) << entry.path();
  }
  EXPECT_GE(categories, 2);
  EXPECT_LE(categories, 3);
  EXPECT_EQ(others, 1);
}

// The committed pages must be exactly what their sources render to, so an edit
// of the art or the font without running make-sample.sh shows up here.
TEST(SampleIssue, PagesMatchTheirTextArt) {
  std::vector<std::pair<fs::path, fs::path>> pairs = {
      {kArt / "tidewell.txt", kMagazine / "tidewell.png"}};
  for (const fs::path& source : FilesBelow(kArt / "ASCII")) {
    const fs::path category = source.parent_path().filename();
    pairs.push_back(
        {source, kMagazine / "MAG/ASCII" / category / source.filename().replace_extension(".png")});
  }
  ASSERT_GE(pairs.size(), 7u);
  for (const auto& [source, png] : pairs) {
    const fw::picgen::IndexedImage expected = fw::pagegen::RenderPage(ReadText(source));
    const fw::imaging::Picture actual = fw::imaging::LoadPicture(png.string());
    ASSERT_EQ(actual.width, expected.width) << png;
    ASSERT_EQ(actual.height, expected.height) << png;
    const fw::picgen::RgbImage colours = fw::picgen::Expand(expected);
    EXPECT_TRUE(std::equal(actual.pixels.begin(), actual.pixels.end(), colours.pixels.begin(),
                           colours.pixels.end()))
        << png << " differs from " << source;
  }
}

}  // namespace
