/*
 * Checks DirectoryLister and FileLister against real folders on disk: the order of names, the
 * kinds of entry listed, the form of the reported directory, when a folder is read again and what
 * a failed entry leaves behind. A typical test fills a TempTree, points a lister at it with
 * SetDirectory and compares the names it lists. Entries added after that call tell a kept reading
 * from a new one, and ReadCount confirms it. Where a test changes the working directory, it
 * declares WorkingDirectory after the tree, so the old directory is restored before the tree is
 * removed.
 */
#include "content/listers.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/content/temp_tree.h"

namespace fw::content {
namespace {

using testing::LockFolder;
using testing::TempTree;
using testing::WorkingDirectory;
using Names = std::vector<std::string>;

// FileLister gives names out one index at a time, so they are gathered here into a vector that a
// test can compare whole.
Names FilesOf(const FileLister& lister) {
  Names names;
  for (int i = 0; i < lister.Count(); ++i) names.push_back(lister.Name(i));
  return names;
}

// A new lister for each call means that no earlier reading can be reused, so two calls compare two
// separate readings.
Names ListFolders(const std::string& path) {
  DirectoryLister lister;
  lister.SetDirectory(path);
  return lister.Subfolders();
}

Names ListFiles(const std::string& path) {
  FileLister lister;
  lister.SetDirectory(path);
  return FilesOf(lister);
}

TEST(ListingOrder, IgnoresLetterCase) {
  TempTree tree;
  // Plain byte order would give ALPS, Alpha, Zulu, a1, beta, gamma, so the expected lists below
  // can only come from a comparison that ignores case.
  for (const char* name : {"gamma", "beta", "Alpha", "ALPS", "a1", "Zulu"}) {
    tree.Folder(std::string("folders/") + name);
    tree.File(std::string("files/") + name + ".mod");
  }
  EXPECT_EQ(ListFolders(tree.Path("folders")),
            (Names{"a1", "Alpha", "ALPS", "beta", "gamma", "Zulu"}));
  EXPECT_EQ(ListFiles(tree.Path("files")),
            (Names{"a1.mod", "Alpha.mod", "ALPS.mod", "beta.mod", "gamma.mod", "Zulu.mod"}));
}

TEST(ListingOrder, CaseEqualFoldersListOneAndFilesListAll) {
  TempTree tree;
  // Made in an order unlike byte order, so that the kept name cannot come from creation order.
  for (const char* name : {"data", "Data", "other", "DATA"}) {
    tree.Folder(std::string("folders/") + name);
    tree.File(std::string("files/") + name);
  }
  // Of the three spellings, folders keep the first in byte order: "DATA" precedes "Data" because
  // "A" (0x41) sorts before "a" (0x61). Files keep all three, with byte order settling the tie
  // between them.
  EXPECT_EQ(ListFolders(tree.Path("folders")), (Names{"DATA", "other"}));
  EXPECT_EQ(ListFiles(tree.Path("files")), (Names{"DATA", "Data", "data", "other"}));
}

// Builds a separate locale object, so the locale of the test process itself is not changed. A
// locale that cannot be created counts as not UTF-8.
bool UserLocaleIsUtf8() {
  const locale_t user = newlocale(LC_CTYPE_MASK, "", locale_t{});
  if (!user) return false;
  // The text from nl_langinfo_l may become invalid once the locale is freed, so it is compared
  // before freelocale.
  const bool utf8 = std::string(nl_langinfo_l(CODESET, user)) == "UTF-8";
  freelocale(user);
  return utf8;
}

TEST(ListingOrder, FoldsLettersBeyondAscii) {
  if (!UserLocaleIsUtf8()) GTEST_SKIP() << "the user's locale is not UTF-8 (ctest sets C.UTF-8)";
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // "c" of "clair" would become part of the escape. The same holds for the "C" of the upper-case
  // name.
  const std::string lower =
      "\xC3\xA9"
      "clair";  // éclair
  const std::string upper =
      "\xC3\x89"
      "CLAIR";  // ÉCLAIR
  TempTree tree;
  for (const std::string& name : {lower, upper, std::string("zebra")}) {
    tree.Folder("folders/" + name);
    tree.File("files/" + name);
  }
  // Where "é" sorts against "z" depends on the locale; that the two spellings of one name
  // list once, as the first in byte order, does not.
  Names folders = ListFolders(tree.Path("folders"));
  // Sorting by bytes removes the dependence on the locale: "z" (0x7A) comes before 0xC3, so
  // "zebra" is first. The spelling kept is the upper-case one, since C3 89 precedes C3 A9.
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (Names{"zebra", upper}));
  EXPECT_EQ(ListFiles(tree.Path("files")).size(), 3u);
}

TEST(ListingOrder, UndecodableNamesAreListedEachOnce) {
  TempTree tree;
  // Latin-1 names, as an old archive unpacks them: \xE9 is é, \xC9 is É.
  for (const char* name : {"caf\xE9", "CAF\xC9", "caf\xC3\xA9", "cafe"}) {
    tree.Folder(std::string("folders/") + name);
  }
  const Names first = ListFolders(tree.Path("folders"));
  // Four folders exist, and the bound of three leaves open whether the two Latin-1 spellings count
  // as one name or two.
  EXPECT_GE(first.size(), 3u);
  // A second lister must give the same names in the same order, so bytes that do not decode may
  // not make the order vary between readings.
  EXPECT_EQ(ListFolders(tree.Path("folders")), first);
}

TEST(ListingKinds, HiddenLinksAndSpecialFiles) {
  TempTree tree;
  tree.Folder("t/folder");
  tree.Folder("t/.hiddenfolder");
  tree.File("t/file.mod");
  tree.File("t/.hidden.mod");
  tree.File("t/noextension");
  tree.Folder("elsewhere/target");
  tree.File("elsewhere/target.mod");
  tree.Link(tree.Path("elsewhere/target"), "t/linkedfolder");
  tree.Link(tree.Path("elsewhere/target.mod"), "t/linked.mod");
  tree.Link(tree.Path("elsewhere/missing"), "t/dangling");
  // A pipe is neither a folder nor a regular file, so it tests that an entry which is not a folder
  // is not simply taken for a file.
  ASSERT_EQ(mkfifo(tree.Path("t/pipe").c_str(), 0644), 0);

  // A link is listed under its own name and by the kind of its target. The hidden entries, the
  // dangling link and the pipe appear in neither list.
  EXPECT_EQ(ListFolders(tree.Path("t")), (Names{"folder", "linkedfolder"}));
  EXPECT_EQ(ListFiles(tree.Path("t")), (Names{"file.mod", "linked.mod", "noextension"}));
}

TEST(ListingKinds, EmptyFolder) {
  TempTree tree;
  tree.Folder("empty");
  EXPECT_EQ(ListFolders(tree.Path("empty")), Names{});
  EXPECT_EQ(ListFiles(tree.Path("empty")), Names{});
}

TEST(ListerDirectory, IsAbsoluteAndNormal) {
  TempTree tree;
  tree.Folder("x/y");
  // Each row pairs a path as given with the directory expected back. For example, "//x//./y/../y/"
  // after the root loses its doubled separators, its "." and the "y/.." pair, and ends as x/y
  // without the trailing "/". Only the root folder "/" keeps its separator.
  const struct {
    std::string given;
    std::string directory;
  } cases[] = {
      {tree.Path("x/y"), tree.Path("x/y")},
      {tree.Path("x/y/"), tree.Path("x/y")},
      {tree.Root() + "//x//./y/../y/", tree.Path("x/y")},
      {"x/y/", tree.Path("x/y")},
      {"./x/../x", tree.Path("x")},
      {"/", "/"},
  };
  // The relative rows are resolved against this directory, so it must be in place before the loop
  // hands them to the listers.
  WorkingDirectory cwd(tree.Root());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    DirectoryLister folders;
    folders.SetDirectory(c.given);
    EXPECT_EQ(folders.Directory(), c.directory);
    EXPECT_FALSE(folders.EnterFailed());
    FileLister files;
    files.SetDirectory(c.given);
    EXPECT_EQ(files.Directory(), c.directory);
  }
}

TEST(ListerDirectory, NameIsTheLastComponent) {
  TempTree tree;
  tree.Folder("MAG/MUSIC/Chip Tunes");
  DirectoryLister lister;
  // With the trailing "/" the text after the last separator is empty, yet the name must still be
  // the folder's, blank included.
  lister.SetDirectory(tree.Path("MAG/MUSIC/Chip Tunes/"));
  EXPECT_EQ(lister.Name(), "Chip Tunes");
}

TEST(ListerDirectory, StartsOnTheWorkingDirectoryAndReadsItWhenAsked) {
  TempTree tree;
  tree.Folder("one");
  tree.File("song.mod");
  WorkingDirectory cwd(tree.Root());
  DirectoryLister folders;
  FileLister files;
  EXPECT_EQ(folders.Directory(), tree.Root());
  EXPECT_EQ(files.Directory(), tree.Root());
  // Asking for the directory alone reads nothing; the first request for names does.
  EXPECT_EQ(folders.ReadCount(), 0);
  EXPECT_EQ(folders.Subfolders(), Names{"one"});
  EXPECT_EQ(FilesOf(files), Names{"song.mod"});
  EXPECT_EQ(folders.ReadCount(), 1);
  // FilesOf calls Count twice and Name once for the single file, and all three calls share one
  // reading.
  EXPECT_EQ(files.ReadCount(), 1);
}

// A folder added after a reading shows whether the lister read its folder again.
TEST(SamePath, DirectoryListerComparesTheTextExactly) {
  TempTree tree;
  tree.Folder("s/first");
  DirectoryLister lister;
  lister.SetDirectory(tree.Path("s"));
  // SetDirectory reads a new folder at once, without waiting for the names to be asked for. The
  // folder added next is therefore missing from this reading.
  ASSERT_EQ(lister.ReadCount(), 1);
  tree.Folder("s/second");

  lister.SetDirectory(tree.Path("s"));
  EXPECT_EQ(lister.ReadCount(), 1);
  EXPECT_EQ(lister.Subfolders(), Names{"first"});

  // Linux names differ by letter case, so another case is another path.
  tree.Folder("S");
  lister.SetDirectory(tree.Path("S"));
  EXPECT_EQ(lister.Directory(), tree.Path("S"));
  lister.SetDirectory(tree.Path("s"));
  // Going to "S" and back to "s" makes two more readings after the first, since only the current
  // directory is compared, not earlier ones.
  EXPECT_EQ(lister.ReadCount(), 3);

  // A trailing separator never equals a directory: the folder is read again.
  tree.Folder("s/third");
  lister.SetDirectory(tree.Path("s/"));
  EXPECT_EQ(lister.ReadCount(), 4);
  EXPECT_EQ(lister.Subfolders(), (Names{"first", "second", "third"}));
}

TEST(SamePath, FileListerComparesTheNormalForm) {
  TempTree tree;
  tree.File("c/a.mod");
  FileLister lister;
  lister.SetDirectory(tree.Path("c"));
  ASSERT_EQ(lister.ReadCount(), 1);
  tree.File("c/b.mod");
  // All these spellings reduce to the folder already held, so none may cause a reading and b.mod
  // stays unlisted. DirectoryLister differs here: it reads again for a mere trailing "/".
  for (const std::string& same : {tree.Path("c"), tree.Path("c/"), tree.Path("c/."),
                                  tree.Root() + "//c//", tree.Path("c/../c")}) {
    SCOPED_TRACE(same);
    lister.SetDirectory(same);
    EXPECT_EQ(lister.ReadCount(), 1);
    EXPECT_EQ(FilesOf(lister), Names{"a.mod"});
  }
}

enum class Blocked { Missing, NotAFolder, NoPermission, EmptyPath };

// GoogleTest finds this function by argument-dependent lookup and uses it to print the parameter.
// The table must follow the order of the enumerators, and its texts must stay plain letters and
// digits because they also become test names.
void PrintTo(Blocked way, std::ostream* out) {
  static const char* const kNames[] = {"Missing", "NotAFolder", "NoPermission", "EmptyPath"};
  *out << kNames[static_cast<int>(way)];
}

// Every TEST_P of this fixture runs once for each Blocked value given at the instantiation below.
class Unenterable : public ::testing::TestWithParam<Blocked> {
 protected:
  // Makes a folder that cannot be entered in the chosen way; skips the test where the way
  // does not block this process.
  std::string MakeBlocked() {
    switch (GetParam()) {
      case Blocked::Missing:
        return tree_.Path("missing");
      case Blocked::NotAFolder:
        return tree_.File("plain.mod");
      case Blocked::NoPermission: {
        const std::string locked = tree_.Folder("locked");
        // The file has to be made before the lock, which would stop an ordinary user from creating
        // anything inside.
        tree_.File("locked/inside.mod");
        // GTEST_SKIP returns only from the function it stands in, so this helper records the fact
        // and each test checks the flag straight after the call.
        if (!LockFolder(locked)) permissions_ignored_ = true;
        return locked;
      }
      case Blocked::EmptyPath:
        return "";
    }
    return {};
  }

  TempTree tree_;
  bool permissions_ignored_ = false;
};

TEST_P(Unenterable, DirectoryListerStaysAndListsAgain) {
  tree_.Folder("home/first");
  const std::string blocked = MakeBlocked();
  if (permissions_ignored_) GTEST_SKIP() << "permissions do not block this user (root?)";
  DirectoryLister lister;
  lister.SetDirectory(tree_.Path("home"));
  tree_.Folder("home/second");

  // The failed entry leaves the lister on home but makes it read home again. That is the second
  // reading, and it brings in the folder added since the first.
  lister.SetDirectory(blocked);
  EXPECT_TRUE(lister.EnterFailed());
  EXPECT_EQ(lister.Directory(), tree_.Path("home"));
  EXPECT_EQ(lister.ReadCount(), 2);
  EXPECT_EQ(lister.Subfolders(), (Names{"first", "second"}));

  // The failure flag describes the latest attempt: a successful entry clears it.
  lister.SetDirectory(tree_.Path("home/first"));
  EXPECT_FALSE(lister.EnterFailed());
}

TEST_P(Unenterable, FileListerStaysAndListsAgain) {
  tree_.File("home/a.mod");
  const std::string blocked = MakeBlocked();
  if (permissions_ignored_) GTEST_SKIP() << "permissions do not block this user (root?)";
  FileLister lister;
  lister.SetDirectory(tree_.Path("home"));
  tree_.File("home/b.mod");

  lister.SetDirectory(blocked);
  EXPECT_TRUE(lister.EnterFailed());
  EXPECT_EQ(lister.Directory(), tree_.Path("home"));
  // One reading for entering home and one after the failure. Staying on the same folder does not
  // count as the same path here, or b.mod would be missed.
  EXPECT_EQ(lister.ReadCount(), 2);
  EXPECT_EQ(FilesOf(lister), (Names{"a.mod", "b.mod"}));
}

// The last argument turns each value into the end of the test's name, as in
// Ways/Unenterable.FileListerStaysAndListsAgain/Missing.
INSTANTIATE_TEST_SUITE_P(Ways, Unenterable,
                         ::testing::Values(Blocked::Missing, Blocked::NotAFolder,
                                           Blocked::NoPermission, Blocked::EmptyPath),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

TEST(UnenterableAfterAll, PreviousFolderGoneListsNothing) {
  TempTree tree;
  tree.Folder("gone/sub");
  tree.File("gone/a.mod");
  DirectoryLister folders;
  FileLister files;
  folders.SetDirectory(tree.Path("gone"));
  files.SetDirectory(tree.Path("gone"));
  // Both listers have read the folder by now, so names left over from that reading would show up
  // in the checks below.
  std::filesystem::remove_all(tree.Path("gone"));

  // Neither the new folder nor the old one can be read now. The listers must keep reporting the
  // old directory, drop its names and throw nothing.
  folders.SetDirectory(tree.Path("missing"));
  files.SetDirectory(tree.Path("missing"));
  EXPECT_EQ(folders.Directory(), tree.Path("gone"));
  EXPECT_EQ(folders.Subfolders(), Names{});
  EXPECT_EQ(files.Count(), 0);
}

TEST(FileListerName, OutOfRangeIsAClearError) {
  TempTree tree;
  tree.File("c/only.mod");
  FileLister lister;
  lister.SetDirectory(tree.Path("c"));
  // With one file only index 0 is valid: -1 lies just below the range and 1, equal to Count, just
  // above it.
  for (int index : {-1, 1, 1000}) {
    SCOPED_TRACE(index);
    // The exception is caught by hand because its text is checked as well as its type. ADD_FAILURE
    // does not throw, so it cannot be mistaken for the expected error.
    try {
      lister.Name(index);
      ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& error) {
      EXPECT_EQ(std::string(error.what()),
                "List index out of bounds (" + std::to_string(index) + ")");
    }
  }
}

TEST(FileListerBusy, ReportedAroundFoldersOfMoreThanOneHundredFiles) {
  // The limit lies between 100 and 101 files: at 100 nothing is reported, and above it exactly one
  // true and then one false, however many files there are.
  const struct {
    int files;
    std::vector<bool> calls;
  } cases[] = {{100, {}}, {101, {true, false}}, {250, {true, false}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files);
    TempTree tree;
    for (int i = 0; i < c.files; ++i) tree.File("c/" + std::to_string(i) + ".mod");
    // Folders do not count as files.
    for (int i = 0; i < 5; ++i) tree.Folder("c/sub" + std::to_string(i));
    FileLister lister;
    std::vector<bool> calls;
    // The callback is set before SetDirectory because that call does the reading it reports on.
    lister.onBusy = [&](bool busy) { calls.push_back(busy); };
    lister.SetDirectory(tree.Path("c"));
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(lister.Count(), c.files);
  }
}

}  // namespace
}  // namespace fw::content
