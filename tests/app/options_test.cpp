/*
 * Checks how command lines become Options, and what the usage, version and error texts contain.
 * The CommandLine fixture puts a folder named issue and a file named plain.txt in a temporary
 * directory, while the name missing is never created. Table runs complete command lines through
 * ParseCommandLine, and the smaller tests look at error wording and the archive path.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fw::app {
namespace {

namespace fs = std::filesystem;

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart; otherwise one's TearDown
    // could delete the other's files.
    root_ = fs::temp_directory_path() / ("fernwick-options-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "issue");
    std::ofstream(root_ / "plain.txt") << "x";
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string Path(const std::string& name) const { return (root_ / name).string(); }
  fs::path root_;
};

TEST_F(CommandLine, Table) {
  using A = Options::Action;
  const std::string issue = Path("issue");
  // The presentation and folder columns are compared only in rows whose action is Run; in the
  // others they are just filler.
  struct Case {
    std::vector<std::string> args;
    A action;
    Presentation presentation;
    std::string folder;
  };
  // An issue folder comes out with exactly one closing slash, whether or not it was typed with
  // one. Order matters among wrong words: --bogus before --help gives Error, while --version
  // before a folder that is not there still gives Version.
  const Case cases[] = {
      {{"fernwick"}, A::Run, Presentation::Automatic, ""},
      {{"fernwick", "--window"}, A::Run, Presentation::Window, ""},
      {{"fernwick", "--scale", issue}, A::Run, Presentation::Scale, issue + "/"},
      {{"fernwick", issue + "/"}, A::Run, Presentation::Automatic, issue + "/"},
      {{"fernwick", "--", issue}, A::Run, Presentation::Automatic, issue + "/"},
      // Help and version win wherever they stand, even after a wrong word.
      {{"fernwick", "--bogus", "--help"}, A::Error, Presentation::Automatic, ""},
      {{"fernwick", "--window", "--help"}, A::Help, Presentation::Automatic, ""},
      {{"fernwick", "-h"}, A::Help, Presentation::Automatic, ""},
      {{"fernwick", "--version", "nowhere"}, A::Version, Presentation::Automatic, ""},
      {{"fernwick", "--fullscreen"}, A::Error, Presentation::Automatic, ""},
      {{"fernwick", Path("missing")}, A::Error, Presentation::Automatic, ""},
      // A file is taken as an archive; whether it is one is found out when it is read.
      {{"fernwick", Path("plain.txt")}, A::Run, Presentation::Automatic, ""},
      {{"fernwick", issue, issue}, A::Error, Presentation::Automatic, ""},
      {{"fernwick", ""}, A::Error, Presentation::Automatic, ""},
      {{"fernwick", "--watch", issue}, A::Run, Presentation::Automatic, issue + "/"},
      {{"fernwick", "--watch"}, A::Run, Presentation::Automatic, ""},
      {{"fernwick", Path("plain.txt"), "--watch"}, A::Error, Presentation::Automatic, ""},
  };
  for (const Case& c : cases) {
    std::string line;
    // The brackets keep an empty argument visible in a failure message, as in "[fernwick] [] ".
    for (const auto& a : c.args) line += "[" + a + "] ";
    SCOPED_TRACE(line);
    const Options o = ParseCommandLine(c.args);
    EXPECT_EQ(o.action, c.action);
    if (o.action == A::Run) {
      // The expected watch flag is taken from the arguments themselves, so the table needs no
      // column for it.
      EXPECT_EQ(o.watch, std::find(c.args.begin(), c.args.end(), "--watch") != c.args.end());
      EXPECT_EQ(o.presentation, c.presentation);
      EXPECT_EQ(o.issueFolder, c.folder);
    }
    // An error text must be present exactly when the action is Error; Run, Help and Version leave
    // it empty.
    EXPECT_EQ(o.action == A::Error, !o.error.empty());
    EXPECT_EQ(o.error.find('\n'), std::string::npos) << "one line only";
  }
}

TEST_F(CommandLine, ErrorsNameWhatIsWrong) {
  // The message has to repeat the offending word, so that the user can see which argument was
  // refused.
  EXPECT_NE(ParseCommandLine({"fernwick", "--fullscreen"}).error.find("--fullscreen"),
            std::string::npos);
  const std::string missing = Path("missing");
  EXPECT_NE(ParseCommandLine({"fernwick", missing}).error.find(missing), std::string::npos);
  // An archive, or any other file, holds nothing an issue maker edits in place.
  EXPECT_NE(ParseCommandLine({"fernwick", "--watch", Path("plain.txt")})
                .error.find("there is nothing to edit"),
            std::string::npos);
}

TEST_F(CommandLine, AFileIsTakenAsAnArchive) {
  const Options archive = ParseCommandLine({"fernwick", "--window", Path("plain.txt")});
  EXPECT_EQ(archive.action, Options::Action::Run);
  EXPECT_EQ(archive.presentation, Presentation::Window);
  // The file's path goes to issueArchive as typed, without the slash added to folders, and
  // issueFolder stays empty.
  EXPECT_EQ(archive.issueArchive, Path("plain.txt"));
  EXPECT_EQ(archive.issueFolder, "");
}

TEST(CommandLineText, HelpListsEveryOptionAndVersionHasThreeParts) {
  const std::string usage = UsageText();
  for (const char* option :
       {"--window", "--scale", "--watch", "--help", "--version", "ISSUE-FOLDER"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  const std::string version = VersionText();
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  ASSERT_EQ(version.rfind("fernwick 1.", 0), 0u) << version;
  // Two dots separate three parts, as in "fernwick 1.2.3".
  EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
}

}  // namespace
}  // namespace fw::app
