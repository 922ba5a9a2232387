/*
 * Checks how the program finds its content: the folder of the running executable, the joining of
 * two path parts, and the matching of a relative path to names on disk whatever their letter case.
 * The matching tests build a TempTree as the program folder and compare whole result strings, so
 * both the spelling on disk and any trailing "/" count.
 */
#include "content/paths.h"

#include <errno.h>
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/content/temp_tree.h"

namespace fw::content {
namespace {

using testing::TempTree;

TEST(ProgramFolder, IsTheFolderOfThisExecutable) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(folder.back(), '/');
  struct stat info {};
  // The short name is the last part of the command that started the process, so finding it in the
  // folder shows that the folder is the right one.
  EXPECT_EQ(stat((folder + program_invocation_short_name).c_str(), &info), 0)
      << folder << program_invocation_short_name;
}

TEST(JoinPath, PutsOneSeparatorBetween) {
  EXPECT_EQ(JoinPath("/a/MAG/MUSIC", "Chip"), "/a/MAG/MUSIC/Chip");
  // The separator is added without looking at the first part, so an existing one is doubled, not
  // merged.
  EXPECT_EQ(JoinPath("/a/", "b"), "/a//b");
}

TEST(ResolveContentPath, FindsPathsThatDifferInLetterCase) {
  TempTree tree;
  tree.Folder("Mag/Music/Chip");
  tree.Folder("Mag/ascii");
  tree.File("TIDEWELL.PNG");
  tree.File("Mag/Music/Chip/Song.MOD");
  const std::string program = tree.Root() + "/";
  const struct {
    const char* relative;
    std::string resolved;
  } cases[] = {
      {"MAG/MUSIC/", program + "Mag/Music/"},
      {"MAG/ASCII/", program + "Mag/ascii/"},
      {"tidewell.png", program + "TIDEWELL.PNG"},
      {"Mag/Music/", program + "Mag/Music/"},
      {"mag/music/chip/song.mod", program + "Mag/Music/Chip/Song.MOD"},
      // Nothing matches: the exact text comes back for the caller to report.
      {"MAG/HIRES/", program + "MAG/HIRES/"},
      {"MAG/MUSIC/Missing/song.mod", program + "MAG/MUSIC/Missing/song.mod"},
      // A trailing "/" asks for a folder, and a file of that name is no answer.
      {"tidewell.png/", program + "tidewell.png/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relative);
    EXPECT_EQ(ResolveContentPath(program, c.relative), c.resolved);
  }
  // A program folder given without its trailing "/" must lead to the same result.
  EXPECT_EQ(ResolveContentPath(tree.Root(), "MAG/MUSIC/"), program + "Mag/Music/");
}

TEST(ResolveContentPath, PrefersTheExactNameThenByteOrder) {
  TempTree tree;
  tree.File("tidewell.png");
  tree.File("TIDEWELL.PNG");
  tree.File("Tidewell.png");
  tree.Folder("mag/music");
  tree.Folder("MAG/Music");
  tree.File("MAG/MUSIC");  // a file, where a folder is asked for
  const std::string program = tree.Root() + "/";
  EXPECT_EQ(ResolveContentPath(program, "tidewell.png"), program + "tidewell.png");
  // No name matches exactly, so the first in byte order wins: "TIDEWELL.PNG" before "Tidewell.png"
  // before "tidewell.png".
  EXPECT_EQ(ResolveContentPath(program, "TideWell.PNG"), program + "TIDEWELL.PNG");
  // "Mag" has no exact match and "MAG" precedes "mag". Inside it "MUSIC" matches exactly but is a
  // file, so the folder "Music" is taken.
  EXPECT_EQ(ResolveContentPath(program, "Mag/MUSIC/"), program + "MAG/Music/");
}

}  // namespace
}  // namespace fw::content
