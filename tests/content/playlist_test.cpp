/*
 * Checks BuildPlaylist, which walks the category folders under MAG/MUSIC and collects their files
 * in PlaylistState, and then the state's own index arithmetic and path lookup. The build tests lay
 * out a music folder, run the build and compare paths, categories and where the three listers end
 * up. The listers belong to the caller and keep their directories after the build, so a folder
 * that cannot be entered affects what they hold next. The index tests need no files and fill the
 * state by hand.
 */
#include "content/playlist.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/content/temp_tree.h"

namespace fw::content {
namespace {

using testing::LockFolder;
using testing::TempTree;
using testing::WorkingDirectory;

// A program folder in a temporary tree, the three listers and the playlist, as start-up
// has them.
class PlaylistBuild : public ::testing::Test {
 protected:
  // BuildPlaylist is given the program folder with its trailing "/", which TempTree::Root leaves
  // off.
  std::string Program() const { return tree_.Root() + "/"; }
  std::string Music(const std::string& relative) const {
    return tree_.Path("MAG/MUSIC/" + relative);
  }
  // Uses the fixture's own state and listers, so a second call in one test starts from what the
  // first left behind.
  void Build() { BuildPlaylist(state_, Program(), section_, category_, files_); }

  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const TMusicItem& item : state_.Playlist) paths.push_back(item.Path);
    return paths;
  }
  std::vector<std::string> Categories() const {
    std::vector<std::string> names;
    for (const TMusicItem& item : state_.Playlist) names.push_back(item.Category);
    return names;
  }

  TempTree tree_;
  PlaylistState state_;
  // Stands on the music folder, while category_ moves through its subfolders and files_ lists the
  // files of each.
  DirectoryLister section_;
  DirectoryLister category_;
  FileLister files_;
};

TEST_F(PlaylistBuild, CategoryOrderThenFileOrder) {
  // The files are made in neither category nor name order, so the expected order has to come from
  // the listers. "readme" has no module extension and is listed all the same.
  for (const char* file : {"gamma/b.xm", "gamma/A.it", "beta/z.mod", "Alpha/two.s3m",
                           "Alpha/One.mod", "Alpha/readme"}) {
    tree_.File(std::string("MAG/MUSIC/") + file);
  }
  // A value other than zero, so that the check below shows the build resetting it.
  state_.CurrentTrack = 4;
  Build();
  EXPECT_EQ(state_.PlaylistCount, 6);
  EXPECT_EQ(state_.CurrentTrack, 0);
  EXPECT_EQ(Paths(), (std::vector<std::string>{Music("Alpha/One.mod"), Music("Alpha/readme"),
                                               Music("Alpha/two.s3m"), Music("beta/z.mod"),
                                               Music("gamma/A.it"), Music("gamma/b.xm")}));
  EXPECT_EQ(Categories(),
            (std::vector<std::string>{"Alpha", "Alpha", "Alpha", "beta", "gamma", "gamma"}));
  EXPECT_EQ(section_.Directory(), tree_.Path("MAG/MUSIC"));
  // After the build both inner listers remain on the last category visited.
  EXPECT_EQ(category_.Directory(), Music("gamma"));
  EXPECT_EQ(files_.Directory(), Music("gamma"));
}

TEST_F(PlaylistBuild, ThreeFilesAndAnEmptyCategory) {
  for (const char* file : {"First/a.mod", "First/b.mod", "First/c.mod"}) {
    tree_.File(std::string("MAG/MUSIC/") + file);
  }
  tree_.Folder("MAG/MUSIC/Second");
  Build();
  EXPECT_EQ(state_.PlaylistCount, 3);
  EXPECT_EQ(Categories(), (std::vector<std::string>{"First", "First", "First"}));
  // The listers stay on the last category, even an empty one.
  EXPECT_EQ(category_.Name(), "Second");
  EXPECT_EQ(files_.Directory(), Music("Second"));
  EXPECT_EQ(files_.Count(), 0);
}

TEST_F(PlaylistBuild, LeavesOutHiddenFilesAndCategories) {
  tree_.File("MAG/MUSIC/Tunes/song.mod");
  tree_.File("MAG/MUSIC/Tunes/.song.mod.swp");
  // A visible file in a hidden folder: it is left out because its category is never listed.
  tree_.File("MAG/MUSIC/.trash/deleted.mod");
  Build();
  EXPECT_EQ(Paths(), std::vector<std::string>{Music("Tunes/song.mod")});
}

TEST_F(PlaylistBuild, FindsAMusicFolderInAnotherLetterCase) {
  tree_.File("Mag/Music/Tunes/song.mod");
  Build();
  // The stored paths carry the spelling found on disk, not the one the program asks for.
  EXPECT_EQ(Paths(), std::vector<std::string>{tree_.Path("Mag/Music/Tunes/song.mod")});
  EXPECT_EQ(section_.Directory(), tree_.Path("Mag/Music"));
}

TEST_F(PlaylistBuild, MissingMusicFolderFromTheProgramFolderGivesAnEmptyList) {
  tree_.File("tidewell.png");
  tree_.File("MAG/ASCII/Art/page.png");
  WorkingDirectory cwd(tree_.Root());
  DirectoryLister section;  // made here so that it starts on the working directory
  BuildPlaylist(state_, Program(), section, category_, files_);
  // Unable to enter the music folder, section stays on the tree's root and its subfolders serve as
  // categories. The only one is MAG, which holds a folder but no files of its own, and
  // tidewell.png lies outside any category, so nothing is added.
  EXPECT_EQ(state_.PlaylistCount, 0);
  EXPECT_TRUE(state_.Playlist.empty());
  EXPECT_EQ(section.Directory(), tree_.Root());
  EXPECT_TRUE(section.EnterFailed());
}

TEST_F(PlaylistBuild, MissingMusicFolderTakesTheWorkingDirectorysSubfolders) {
  tree_.Folder("program");
  tree_.File("elsewhere/Stray/loose.mod");
  WorkingDirectory cwd(tree_.Path("elsewhere"));
  DirectoryLister section;
  // The program folder is empty, so section stays on elsewhere, and Stray is taken as a category
  // although it lies outside the program folder.
  BuildPlaylist(state_, tree_.Path("program/"), section, category_, files_);
  EXPECT_EQ(Paths(), std::vector<std::string>{tree_.Path("elsewhere/Stray/loose.mod")});
  EXPECT_EQ(Categories(), std::vector<std::string>{"Stray"});
}

TEST_F(PlaylistBuild, UnenterableCategoryContributesNothing) {
  tree_.File("MAG/MUSIC/Alpha/a.mod");
  tree_.File("MAG/MUSIC/Alpha/b.mod");
  tree_.File("MAG/MUSIC/Beta/hidden away.mod");
  tree_.File("MAG/MUSIC/Gamma/g.mod");
  // Locked only after its file is made, since nothing could be created inside afterwards.
  if (!LockFolder(Music("Beta"))) GTEST_SKIP() << "permissions do not block this user (root?)";
  Build();
  // Listers that cannot enter Beta stay on Alpha, so without a check for the failure Alpha's two
  // files would be added a second time.
  EXPECT_EQ(Paths(), (std::vector<std::string>{Music("Alpha/a.mod"), Music("Alpha/b.mod"),
                                               Music("Gamma/g.mod")}));
  EXPECT_EQ(Categories(), (std::vector<std::string>{"Alpha", "Alpha", "Gamma"}));
}

TEST_F(PlaylistBuild, UnenterableLastCategoryLeavesListersOnThePreviousOne) {
  tree_.File("MAG/MUSIC/Alpha/a.mod");
  tree_.File("MAG/MUSIC/Beta/b.mod");
  if (!LockFolder(Music("Beta"))) GTEST_SKIP() << "permissions do not block this user (root?)";
  Build();
  EXPECT_EQ(Paths(), std::vector<std::string>{Music("Alpha/a.mod")});
  // Beta comes last and cannot be entered, so there is no later category to move the listers off
  // Alpha.
  EXPECT_EQ(category_.Directory(), Music("Alpha"));
  EXPECT_EQ(files_.Directory(), Music("Alpha"));
}

TEST_F(PlaylistBuild, RebuildStartsAfresh) {
  tree_.File("MAG/MUSIC/Tunes/song.mod");
  Build();
  // The second build must replace the entries and the count, not add to them.
  Build();
  EXPECT_EQ(state_.PlaylistCount, 1);
  EXPECT_EQ(state_.Playlist.size(), 1u);
}

// The count is a field apart from the vector, so both have to be set for the state to be
// consistent.
PlaylistState WithEntries(const std::vector<std::string>& paths) {
  PlaylistState state;
  for (const std::string& path : paths) state.Playlist.push_back({"Cat", path});
  state.PlaylistCount = static_cast<std::int32_t>(paths.size());
  return state;
}

TEST(PlaylistIndex, NextAndPreviousWrap) {
  // With three entries, the one after index 2 is 0 and the one before 0 is 2. A single entry is
  // its own neighbour on both sides.
  const struct {
    std::int32_t count, i, next, previous;
  } cases[] = {
      {3, 0, 1, 2},
      {3, 1, 2, 0},
      {3, 2, 0, 1},
      {1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "count " << c.count << ", i " << c.i);
    PlaylistState state = WithEntries(std::vector<std::string>(c.count, "x"));
    EXPECT_EQ(state.NextIndex(c.i), c.next);
    EXPECT_EQ(state.PreviousIndex(c.i), c.previous);
  }
}

TEST(PlaylistIndex, NextAtTheLargestIndexDoesNotOverflow) {
  // The playlist itself stays empty: the index functions work from the count alone, so no huge
  // list is needed.
  PlaylistState state;
  state.PlaylistCount = INT32_MAX;
  // The last valid index wraps to 0. An index far below zero gives the last entry, where
  // subtracting one first would overflow.
  EXPECT_EQ(state.NextIndex(INT32_MAX - 1), 0);
  EXPECT_EQ(state.PreviousIndex(INT32_MIN), INT32_MAX - 1);
}

TEST(PlaylistIndex, LookupByPathIsExactAndFindsTheLast) {
  const PlaylistState state =
      WithEntries({"/m/A/one.mod", "/m/B/two.mod", "/m/A/one.mod", "/m/C/three.mod"});
  // The path stands at 0 and 2, and the later one is returned. Another letter case, an added "/"
  // or an empty playlist gives -1.
  EXPECT_EQ(state.IndexOfPath("/m/A/one.mod"), 2);
  EXPECT_EQ(state.IndexOfPath("/m/B/two.mod"), 1);
  EXPECT_EQ(state.IndexOfPath("/m/a/one.mod"), -1);
  EXPECT_EQ(state.IndexOfPath("/m/A/one.mod/"), -1);
  EXPECT_EQ(state.IndexOfPath(""), -1);
  EXPECT_EQ(PlaylistState{}.IndexOfPath("/m/A/one.mod"), -1);
}

}  // namespace
}  // namespace fw::content
