// Choosing the decoder by extension, and the messages the error box shows.
#include <gtest/gtest.h>

#include <string>

#include "platform/imaging/imaging.h"
#include "platform/imaging/testing/encoders.h"
#include "tests/imaging/test_util.h"

namespace fw::imaging {
namespace {

using testing::TempDir;

std::string ErrorOf(const std::string& path) {
  try {
    LoadPicture(path);
  } catch (const PictureError& e) {
    return e.what();
  }
  return "(loaded)";
}

TEST(LoadPicture, ExtensionIsComparedCaseInsensitively) {
  TempDir dir;
  const Picture source = testing::BlockPicture(5, 3, 1, false, true);
  const auto png = testing::EncodePng(source, testing::PngKind::kRgba8);
  for (const char* name : {"a.png", "b.PNG", "c.Png", "d.tar.pNg"}) {
    SCOPED_TRACE(name);
    const Picture loaded = LoadPicture(dir.Write(name, png));
    EXPECT_TRUE(testing::PicturesMatch(loaded, source, 0));
  }
}

TEST(LoadPicture, ExtensionWithoutLoaderNamesIt) {
  TempDir dir;
  const auto png = testing::EncodePng(Picture(1, 1), testing::PngKind::kRgb8);
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"picture.gif", "Unknown picture file extension (.gif)"},
      {"picture.TIFF", "Unknown picture file extension (.TIFF)"},
      {"no_dot", "Unknown picture file extension (.)"},
      {"trailing.", "Unknown picture file extension (.)"},
      {"png", "Unknown picture file extension (.)"},
      {"picture.png.bak", "Unknown picture file extension (.bak)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(dir.Write(c.name, png)), c.message) << c.name;
  }
  // A dot in a folder name is not the file's extension; the type is checked
  // before the file is opened, so this does not say "Cannot open".
  EXPECT_EQ(ErrorOf((dir.path() / "dir.png" / "plain").string()),
            "Unknown picture file extension (.)");
}

TEST(LoadPicture, MissingOrUnreadableFileNamesFullPath) {
  TempDir dir;
  const std::string missing = (dir.path() / "missing.png").string();
  EXPECT_EQ(ErrorOf(missing), "Cannot open file " + missing);
  // A folder that carries a picture's extension cannot be read as one.
  std::filesystem::create_directory(dir.path() / "folder.jpg");
  EXPECT_EQ(ErrorOf((dir.path() / "folder.jpg").string()),
            "Cannot open file " + (dir.path() / "folder.jpg").string());
}

// Empty files and text under each picture extension: a clear message, no crash.
TEST(LoadPicture, NonPictureContentGivesMessage) {
  TempDir dir;
  const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o', '\n'};
  for (const char* ext : {"png", "jpg", "jpeg", "bmp", "ico", "wmf", "emf"}) {
    for (const auto& bytes : {std::vector<std::uint8_t>{}, text}) {
      SCOPED_TRACE(std::string(ext) + " of " + std::to_string(bytes.size()) + " bytes");
      const std::string message = ErrorOf(dir.Write(std::string("x.") + ext, bytes));
      EXPECT_NE(message, "(loaded)");
      EXPECT_FALSE(message.empty());
    }
  }
}

TEST(DecodePicture, ChoosesByGivenExtension) {
  const Picture source = testing::BlockPicture(4, 4, 2, false, false);
  const auto png = testing::EncodePng(source, testing::PngKind::kRgb8);
  EXPECT_TRUE(testing::PicturesMatch(DecodePicture(png, "PNG"), source, 0));
  EXPECT_THROW(DecodePicture(png, "jpg"), PictureError);
  try {
    DecodePicture(png, "xcf");
    FAIL() << "decoded an unknown type";
  } catch (const PictureError& e) {
    EXPECT_STREQ(e.what(), "Unknown picture file extension (.xcf)");
  }
}

}  // namespace
}  // namespace fw::imaging
