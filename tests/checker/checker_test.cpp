// The checker against issue trees made for each test: one with an instance of every
// problem the viewer would hit, and a clean one.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "checker/check.h"
#include "checker/report.h"
#include "checker/verdict_cache.h"
#include "platform/audio/bass.h"
#include "platform/imaging/imaging.h"
#include "platform/imaging/testing/encoders.h"
#include "tests/content/temp_tree.h"
#include "tests/imaging/bmp_writer.h"
#include "tools/modgen/fixtures.h"
#include "tools/modgen/writer.h"

namespace fw::checker {
namespace {

using content::testing::LockFolder;
using content::testing::TempTree;

// Creates the parent folders first, since ofstream does not make them. Opening for output also
// empties a file that is already there, and the cache tests rely on this to change a file in
// place.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The pixels stay as the Picture constructor leaves them, because these tests judge only the size,
// the name and whether the file loads.
void WritePng(const TempTree& tree, const std::string& relative, int width, int height) {
  WriteBytes(tree.Path(relative), imaging::testing::EncodePng(imaging::Picture(width, height),
                                                              imaging::testing::PngKind::kRgb8));
}

// Writes a MOD file whatever the name says. The ASSERT inside leaves only this function, not the
// test that called it, so a table-driven caller has to look at HasFatalFailure itself.
void WriteModule(const TempTree& tree, const std::string& relative, const std::string& title) {
  modgen::FixtureOptions options;
  options.title_ = title;
  const modgen::WriteResult written =
      modgen::WriteModule(modgen::MakeFixtureSong(options), modgen::Format::kMod);
  ASSERT_TRUE(written.Ok()) << written.error_;
  WriteBytes(tree.Path(relative), written.bytes_);
}

// A small issue the viewer shows without a single problem.
void MakeCleanIssue(const TempTree& tree) {
  // The start page has to be 640 pixels wide: the fixture issue below uses 320 and gets a problem
  // for it. The other pictures may be any size.
  WritePng(tree, "tidewell.png", 640, 480);
  WritePng(tree, "MAG/ASCII/ART/page.png", 64, 32);
  WriteModule(tree, "MAG/MUSIC/BEATS/song.mod", "Fixture");
  WritePng(tree, "MAG/HIRES/PICS/sky.png", 32, 32);
}

// The expected text also fixes the order of the problems: the start page, then ASCII, MUSIC and
// HIRES. Within HIRES, the category passed over for its letter case comes first, then LOCKED, then
// the files of PICS.
TEST(CheckerTest, ReportsEveryProblemOfTheFixtureIssue) {
  TempTree tree;
  WritePng(tree, "tidewell.png", 320, 100);  // not 640 pixels wide
  WritePng(tree, "MAG/ASCII/ART/page.png", 64, 32);
  tree.File("MAG/ASCII/ART/notes.txt");                    // opens nothing
  WritePng(tree, "MAG/ASCII/ART/.draft.png", 64, 32);      // hidden
  // Counting from 1, P I X E L take places 1 to 5, so the dash is the character 6 named in the
  // expected problem.
  WritePng(tree, "MAG/ASCII/PIXEL-ART/logo.png", 64, 32);  // "-" is a black cell
  WriteModule(tree, "MAG/MUSIC/BEATS/song.mod", "Fixture");
  WriteBytes(tree.Path("MAG/MUSIC/BEATS/broken.mod"),  // will not load
             modgen::MakeBrokenModule(modgen::Format::kMod, modgen::Breakage::kGarbage));
  tree.Folder("MAG/MUSIC/QUIET");         // empty
  tree.File("MAG/HIRES/PICS/photo.tga");  // no loader for the type
  WritePng(tree, "MAG/HIRES/PICS/sky.png", 32, 32);
  // Needs a file system that tells letter case apart, or PICS and Pics would be one folder. Pics
  // is not counted as a category, and its sea.png appears nowhere in the report.
  WritePng(tree, "MAG/HIRES/Pics/sea.png", 32, 32);  // differs only in letter case
  WritePng(tree, "MAG/HIRES/LOCKED/x.png", 32, 32);
  // A superuser enters every folder: then the locked category is left out of the tree,
  // and the unprivileged run of this test covers it.
  const bool locked = LockFolder(tree.Path("MAG/HIRES/LOCKED"));
  // Left in place, a LOCKED folder that can be entered would be listed as an ordinary category
  // holding x.png, and would match neither form of the expected text.
  if (!locked) std::filesystem::remove_all(tree.Path("MAG/HIRES/LOCKED"));

  const Report report = CheckIssue(tree.Root());
  // The root is a temporary folder with a new name in each run, so it is spliced in. The hidden
  // .draft.png is missing from the listing, which is why ART counts two files although three were
  // written.
  std::string expected = "Issue folder: " + tree.Root() +
                         "\n"
                         "Start page: tidewell.png, 320x100\n"
                         "\n"
                         "ASCII (MAG/ASCII/): 2 categories\n"
                         "  ART (2 files)\n"
                         "    notes.txt\n"
                         "    page.png\n"
                         "  PIXEL-ART (1 file)\n"
                         "    logo.png\n"
                         "\n"
                         "MUSIC (MAG/MUSIC/): 2 categories\n"
                         "  BEATS (2 files)\n"
                         "    broken.mod\n"
                         "    song.mod\n"
                         "  QUIET (0 files)\n"
                         "\n";
  expected += locked ? "HIRES (MAG/HIRES/): 2 categories\n"
                       "  LOCKED (0 files)\n"
                     : "HIRES (MAG/HIRES/): 1 category\n";
  // A module that does not load keeps its place in the playlist with an empty title. "BEATS - "
  // ends in a space and two more come before the bracket, hence three spaces after the dash in
  // entry 1 and two after "Fixture" in entry 2.
  expected +=
      "  PICS (2 files)\n"
      "    photo.tga\n"
      "    sky.png\n"
      "\n"
      "Playlist: 2 modules\n"
      "  1. BEATS -   [MAG/MUSIC/BEATS/broken.mod, does not load]\n"
      "  2. BEATS - Fixture  [MAG/MUSIC/BEATS/song.mod]\n"
      "\n";
  // The locked folder adds exactly one problem, so the total is 9 with it and 8 without. The same
  // flag adds its line further down, and the two must be kept in step.
  expected += locked ? "Problems: 9\n" : "Problems: 8\n";
  expected +=
      "  tidewell.png: is 320 pixels wide, not 640: black shows on its right\n"
      "  MAG/ASCII/ART/notes.txt: does not end in \"png\": pressing it opens nothing, and the "
      "page view keeps what it showed\n"
      "  MAG/ASCII/ART/.draft.png: is never listed: its name starts with \".\"\n"
      "  MAG/ASCII/PIXEL-ART: the gold font has no glyph for character 6 of the name: it is "
      "drawn as a black cell\n"
      "  MAG/MUSIC/BEATS/broken.mod: will not load (" +
      std::string("BROKEN_REASON") +
      "): nothing plays, and the title line reads \"BEATS - \"\n"
      "  MAG/MUSIC/QUIET: holds no files: the file list shows one empty line, and pressing it "
      "shows an error box; error box: \"List index out of bounds (0)\"\n"
      "  MAG/HIRES/Pics: differs from \"PICS\" only in letter case: only \"PICS\" is listed\n";
  // This line goes in here and not at the end, because the problem of the category comes before
  // those of the files in PICS.
  if (locked) {
    expected +=
        "  MAG/HIRES/LOCKED: cannot be entered (Permission denied): pressing its name lists the "
        "files of the category opened before\n";
  }
  expected +=
      "  MAG/HIRES/PICS/photo.tga: does not load as a picture; error box: \"Unknown picture "
      "file extension (.tga)\"\n";

  // The module library's reason depends on its version; the rest is exact.
  std::string text = TextReport(report);
  // The playlist writes "broken.mod, does not load", so this longer piece can match only in the
  // list of problems.
  const std::string before = "broken.mod: will not load (";
  const std::size_t start = text.find(before);
  ASSERT_NE(start, std::string::npos) << text;
  // Searched from the start found above. The whole phrase is the end mark, so a reason that itself
  // holds a closing bracket is still cut at the right place.
  const std::size_t end = text.find("): nothing plays", start);
  ASSERT_NE(end, std::string::npos) << text;
  EXPECT_GT(end, start + before.size()) << "the reason is empty";
  // Swaps the library's words for the same placeholder the expected text holds, so that one
  // comparison covers the whole report. The check above must come first, since an empty reason
  // would be hidden by this replacement.
  text.replace(start + before.size(), end - start - before.size(), "BROKEN_REASON");
  EXPECT_EQ(text, expected);
}

TEST(CheckerTest, CleanIssueHasNoProblems) {
  TempTree tree;
  MakeCleanIssue(tree);
  const Report report = CheckIssue(tree.Root());
  EXPECT_TRUE(report.problems.empty()) << TextReport(report);
  // An ASSERT, because the next line reads element 0 and must not run on an empty playlist.
  ASSERT_EQ(report.playlist.size(), 1u);
  EXPECT_EQ(report.playlist[0].title, "BEATS - Fixture");
}

// Names the viewer will draw otherwise than they are written, and entries the listers
// pass over, each added to a clean issue. U+0378 is assigned to no character, so no
// installed font has it, whatever fonts the machine holds.
TEST(CheckerTest, NamesDrawnOtherwiseAndEntriesLeftOutAreReported) {
  // One problem the report must hold. A reason starting with "LINK-OUT " is not the wording itself
  // but a mark that the loop below turns into the full sentence.
  struct Expected {
    ProblemKind kind;
    std::string file;
    std::string reason;
  };
  // The second tree given to make lies outside the issue and serves as the target of links leading
  // out of it. The problems are listed in the order the report gives them, since they are compared
  // one by one.
  struct Case {
    std::string name;
    std::function<void(const TempTree& tree, const TempTree& elsewhere)> make;
    std::vector<Expected> problems;
  };
  // The two bytes carry the bits 01101 and 111000, which together make 0x378.
  const std::string odd = "\xCD\xB8";  // U+0378 in UTF-8
  const std::vector<Case> cases = {
      {"an & in a file name underlines the next character",
       [](const TempTree& tree, const TempTree&) {
         // The ampersand vanishes and the character after it is underlined. Here that is a space,
         // so the spaces on both sides of the ampersand meet and the name reads with two in a row.
         WritePng(tree, "MAG/HIRES/PICS/Tom & Jerry.png", 8, 8);
       },
       {{ProblemKind::Ampersand, "MAG/HIRES/PICS/Tom & Jerry.png",
         "the file list does not draw \"&\" as written: the name reads \"Tom  Jerry.png\", "
         "with \" \" underlined"}}},
      {"&& in a file name draws one &",
       [](const TempTree& tree, const TempTree&) { tree.File("MAG/ASCII/ART/A&&B.png.txt"); },
       {{ProblemKind::Ampersand, "MAG/ASCII/ART/A&&B.png.txt",
         "the file list does not draw \"&\" as written: the name reads \"A&B.png.txt\""},
        {ProblemKind::NotAPage, "MAG/ASCII/ART/A&&B.png.txt",
         "does not end in \"png\": pressing it opens nothing, and the page view keeps what it "
         "showed"}}},
      {"an & in a music category's name, which the title line shows",
       [](const TempTree& tree, const TempTree&) {
         // One character gives two problems, because a music category's name is drawn in two
         // places: the gold font has no glyph for it, and the title line takes it as an underline
         // mark.
         WriteModule(tree, "MAG/MUSIC/R&B/slow.mod", "Slow");
       },
       {{ProblemKind::CategoryName, "MAG/MUSIC/R&B",
         "the gold font has no glyph for character 2 of the name: it is drawn as a black cell"},
        {ProblemKind::Ampersand, "MAG/MUSIC/R&B",
         "the title line does not draw \"&\" as written: the name reads \"RB\", with \"B\" "
         "underlined"}}},
      {"an & in a module's title",
       [](const TempTree& tree, const TempTree&) {
         // The file name is plain here, so the problem can come only from the title stored inside
         // the module.
         WriteModule(tree, "MAG/MUSIC/BEATS/dnb.mod", "Drum & Bass");
       },
       {{ProblemKind::Ampersand, "MAG/MUSIC/BEATS/dnb.mod",
         "the title line does not draw \"&\" as written: its title \"Drum & Bass\" reads "
         "\"Drum  Bass\", with \" \" underlined"}}},
      {"a character no font has, in a file name",
       [&](const TempTree& tree, const TempTree&) {
         // Positions count characters, not bytes: after the three letters of "odd" this is
         // character 4, though it takes up bytes 4 and 5.
         WritePng(tree, "MAG/HIRES/PICS/odd" + odd + ".png", 8, 8);
       },
       {{ProblemKind::MissingGlyph, "MAG/HIRES/PICS/odd" + odd + ".png",
         "no installed font has character 4 (U+0378) of the name: the file list draws it as a "
         "box"}}},
      {"two characters no font has, in a music category's name",
       [&](const TempTree& tree, const TempTree&) {
         // Two characters of two bytes each after "ODD" must be reported as 4 and 5. The case also
         // covers the plural wording, and one problem naming both characters in place of one
         // problem for each.
         WriteModule(tree, "MAG/MUSIC/ODD" + odd + odd + "/odd.mod", "Odd");
       },
       {{ProblemKind::CategoryName, "MAG/MUSIC/ODD" + odd + odd,
         "the gold font has no glyph for characters 4, 5 of the name: they are drawn as black "
         "cells"},
        {ProblemKind::MissingGlyph, "MAG/MUSIC/ODD" + odd + odd,
         "no installed font has characters 4 (U+0378), 5 (U+0378) of the name: the title line "
         "draws them as boxes"}}},
      {"a link to nothing among the files",
       [](const TempTree& tree, const TempTree&) {
         tree.Link("nowhere.png", "MAG/HIRES/PICS/gone.png");
       },
       {{ProblemKind::LeftOut, "MAG/HIRES/PICS/gone.png",
         "is a link to \"nowhere.png\", which does not exist: it is never listed"}}},
      {"links in a loop, among the files and among the categories",
       [](const TempTree& tree, const TempTree&) {
         // Each link names itself as its target, so following it never ends. The one at category
         // level is reported first, because a section's own entries come before the files of its
         // categories.
         tree.Link("loop", "MAG/HIRES/PICS/loop");
         tree.Link("round", "MAG/HIRES/round");
       },
       {{ProblemKind::LeftOut, "MAG/HIRES/round",
         "is a link that leads round in a loop: it is never listed"},
        {ProblemKind::LeftOut, "MAG/HIRES/PICS/loop",
         "is a link that leads round in a loop: it is never listed"}}},
      {"a folder among the files",
       [](const TempTree& tree, const TempTree&) {
         WritePng(tree, "MAG/HIRES/PICS/more/inner.png", 8, 8);
       },
       {{ProblemKind::LeftOut, "MAG/HIRES/PICS/more",
         "is a folder: the file list holds only the files of its category, so nothing in it is "
         "shown"}}},
      {"a pipe among the files",
       [](const TempTree& tree, const TempTree&) {
         // mkfifo makes a pipe with no writer. Opening such a pipe for reading would block, so a
         // checker that tried to load it would hang this test.
         ASSERT_EQ(mkfifo(tree.Path("MAG/HIRES/PICS/pipe.png").c_str(), 0600), 0);
       },
       {{ProblemKind::LeftOut, "MAG/HIRES/PICS/pipe.png",
         "is not a regular file (a pipe, socket or device): it is never listed"}}},
      {"a file among the categories",
       [](const TempTree& tree, const TempTree&) { tree.File("MAG/HIRES/readme.txt"); },
       {{ProblemKind::LeftOut, "MAG/HIRES/readme.txt",
         "is not a folder: a section lists only folders, as its categories, so it is never "
         "shown"}}},
      {"a picture and a category linked from outside the issue",
       [](const TempTree& tree, const TempTree& elsewhere) {
         // Both targets are sound pictures, so the only thing left to report is that the links
         // lead out of the issue.
         WritePng(elsewhere, "far.png", 8, 8);
         WritePng(elsewhere, "FAR/near.png", 8, 8);
         tree.Link(elsewhere.Path("far.png"), "MAG/HIRES/PICS/far.png");
         tree.Link(elsewhere.Path("FAR"), "MAG/HIRES/FAR");
       },
       {{ProblemKind::LinkOut, "MAG/HIRES/FAR", "LINK-OUT FAR"},
        {ProblemKind::LinkOut, "MAG/HIRES/PICS/far.png", "LINK-OUT far.png"}}},
      {"links within the issue are fine",
       [](const TempTree& tree, const TempTree&) {
         // One link goes to a file beside it and one to a whole category. Both are relative and
         // resolve inside the issue, so the empty list asserts that links as such are no problem.
         tree.Link("sky.png", "MAG/HIRES/PICS/again.png");
         tree.Link("PICS", "MAG/HIRES/SAME");
       },
       {}},
  };
  // Both trees are made anew for each case, so the entries of one case cannot show up in the
  // report of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree, elsewhere;
    MakeCleanIssue(tree);
    c.make(tree, elsewhere);
    // A fatal assertion inside make ends only the lambda. Without this line the check would go on
    // with a half-built tree and fail for a misleading reason.
    if (HasFatalFailure()) return;
    const Report report = CheckIssue(tree.Root());
    // The sizes must agree before the loop below indexes both lists. The message prints the whole
    // report, which shows the extra or lacking problem.
    ASSERT_EQ(report.problems.size(), c.problems.size()) << TextReport(report);
    for (std::size_t i = 0; i < c.problems.size(); ++i) {
      const Expected& expected = c.problems[i];
      const Problem& problem = report.problems[i];
      EXPECT_EQ(problem.kind, expected.kind) << problem.reason;
      EXPECT_EQ(problem.file, expected.file);
      std::string reason = expected.reason;
      // Finding the mark at position 0 means the reason starts with it. The path of the outside
      // tree is known only once the test runs, so the table cannot hold the full sentence.
      if (reason.rfind("LINK-OUT ", 0) == 0) {
        // The mark is 9 characters long, space included, so "LINK-OUT far.png" leaves "far.png",
        // which is then resolved in the outside tree.
        reason = "is a link to \"" + elsewhere.Path(reason.substr(9)) +
                 "\", outside the issue folder: the viewer shows it here, but a copy of the "
                 "issue may not hold it";
      }
      EXPECT_EQ(problem.reason, reason);
      // Checks only that some problem of this kind stands in the JSON form, so that each kind in
      // the table is seen under its name there as well.
      EXPECT_NE(JsonReport(report).find(std::string("{\"kind\": \"") + KindName(expected.kind) +
                                        "\", \"file\": "),
                std::string::npos);
    }
  }
}

// The checker loads modules for their titles only; that must accept and refuse what the
// player's load does, with the same title or reason, for every kind of module it makes.
TEST(CheckerTest, TitleLoadGivesThePlayersVerdict) {
  BassUseNoDevice(true);
  ASSERT_NE(BASS_Init(1, 44100, 0, nullptr, nullptr), 0) << BassLastError();
  // Turns a load into one string, either the title or the reason for refusing. A single comparison
  // then covers the decision and its words, and the prefixes keep a title from passing for a
  // reason.
  const auto verdict = [](const std::vector<std::uint8_t>& data, BassDword flags) {
    const HMUSIC handle =
        BASS_MusicLoad(1, data.data(), 0, static_cast<BassDword>(data.size()), flags, 0);
    if (handle == 0) return "refused: " + std::string(BassLastError());
    const char* name = BASS_MusicGetName(handle);
    // Building a std::string from a null pointer is undefined, so a missing name gets a text of
    // its own that can be compared.
    return "title: " + std::string(name ? name : "(null)");
  };
  for (const modgen::Format format :
       {modgen::Format::kMod, modgen::Format::kS3m, modgen::Format::kXm, modgen::Format::kIt}) {
    modgen::FixtureOptions options;
    options.title_ = "Fixture";
    const std::vector<std::uint8_t> whole =
        modgen::WriteModule(modgen::MakeFixtureSong(options), format).bytes_;
    // Five modules for each of the four formats, so twenty comparisons. The module short by one
    // byte probes the very edge, where a load that skips sample data could most easily overlook
    // that something is lacking.
    const std::vector<std::vector<std::uint8_t>> modules = {
        whole,
        {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)},
        {whole.begin(), whole.end() - 1},
        modgen::MakeBrokenModule(format, modgen::Breakage::kTruncated),
        modgen::MakeBrokenModule(format, modgen::Breakage::kGarbage)};
    for (std::size_t i = 0; i < modules.size(); ++i) {
      SCOPED_TRACE("format " + std::to_string(static_cast<int>(format)) + ", module " +
                   std::to_string(i));
      // The two calls differ in the kBassMusicNoSample flag alone. Neither side is held to a fixed
      // verdict: what matters is that they agree.
      EXPECT_EQ(verdict(modules[i], kBassMusicFlags | kBassMusicNoSample),
                verdict(modules[i], kBassMusicFlags));
    }
  }
  // The device is released before the switch is set back, the reverse of the order at the top of
  // the test.
  BASS_Free();
  BassUseNoDevice(false);
}

// A tall PNG of noise whose last data chunk is damaged: far below any row the picture
// view shows, but a whole decode meets it.
std::vector<std::uint8_t> PngDamagedBelowShownRows() {
  imaging::Picture picture(64, 1200);
  // A fixed seed gives the same picture, and so the same damaged byte, in each run. The unsigned
  // arithmetic wraps at 32 bits, which C++ defines.
  std::uint32_t state = 12345;
  for (std::uint32_t& pixel : picture.pixels) {
    state = state * 1664525u + 1013904223u;
    // The top byte is fixed at FF and the low 24 bits come from the upper bits of the state, since
    // the lowest bits of such a generator repeat after short periods. Noise hardly compresses, so
    // the data stays large.
    pixel = 0xFF000000u | (state >> 8);
  }
  std::vector<std::uint8_t> bytes =
      imaging::testing::EncodePng(picture, imaging::testing::PngKind::kRgb8);
  const std::string text(bytes.begin(), bytes.end());
  // Searching backwards gives the type field of the last data chunk. In a PNG the chunk's data
  // follows these four letters directly.
  const std::size_t lastData = text.rfind("IDAT");
  // With a single chunk the match would lie near the start of the file, and the damage could fall
  // on rows the picture view does show.
  EXPECT_GT(lastData, bytes.size() / 2);  // the noise filled several chunks
  // Skips the 4 letters of the type and changes the byte at offset 10 of the data. XOR with a
  // value other than zero is sure to alter it, so the chunk no longer agrees with its checksum.
  bytes[lastData + 4 + 10] ^= 0x5A;
  return bytes;
}

// Pictures are loaded as the picture view loads them, in part; pages are decoded whole.
TEST(CheckerTest, PictureDamagedBelowItsShownRowsIsShown) {
  TempTree tree;
  MakeCleanIssue(tree);
  const std::vector<std::uint8_t> damaged = PngDamagedBelowShownRows();
  // The same bytes go in as a picture and as a page, so a different result can come only from how
  // each is loaded.
  WriteBytes(tree.Path("MAG/HIRES/PICS/tall.png"), damaged);
  WriteBytes(tree.Path("MAG/ASCII/ART/tall.png"), damaged);
  // Shows first that the damage is real for a whole decode. Without this, an intact file would
  // explain the missing problem for the picture just as well.
  ASSERT_THROW(imaging::LoadPicture(tree.Path("MAG/HIRES/PICS/tall.png")), std::exception);

  const Report report = CheckIssue(tree.Root());
  // Exactly one problem, the page. The picture in HIRES with the same damage gives none, because
  // the rows the viewer shows come before the damaged part.
  ASSERT_EQ(report.problems.size(), 1u) << TextReport(report);
  EXPECT_EQ(report.problems[0].kind, ProblemKind::Picture);
  EXPECT_EQ(report.problems[0].file, "MAG/ASCII/ART/tall.png");
}

// The start page and the section folders are found as the viewer finds them, letter case
// ignored, and the names the viewer passes over are named.
TEST(CheckerTest, NamesDifferingInCaseAtTheTopAreReported) {
  TempTree tree;
  MakeCleanIssue(tree);
  // Lies beside tidewell.png, so two names compete for the start page. The test settles which one
  // wins: the lower-case name is used and this one is reported.
  WritePng(tree, "TIDEWELL.PNG", 640, 480);
  // Adds a second section folder, MAG/Hires, beside MAG/HIRES. Only the folder itself is reported,
  // and the picture inside it causes no problem of its own.
  WritePng(tree, "MAG/Hires/PICS/sea.png", 32, 32);
  const Report report = CheckIssue(tree.Root());
  ASSERT_EQ(report.problems.size(), 2u) << TextReport(report);
  EXPECT_EQ(report.problems[0].file, "TIDEWELL.PNG");
  EXPECT_EQ(report.problems[0].kind, ProblemKind::LetterCase);
  EXPECT_EQ(report.problems[1].file, "MAG/Hires");
  EXPECT_EQ(report.problems[1].reason,
            "differs from \"HIRES\" only in letter case: only \"HIRES\" is read");
}

TEST(CheckerTest, MissingStartPageAndSectionsInTheViewersWords) {
  TempTree tree;
  tree.Folder("MAG");
  // The slash at the end is deliberate: the message expected below has a single slash between root
  // and file name, so the checker must not simply add another.
  const Report report = CheckIssue(tree.Root() + "/");
  // Four problems: the start page and one for each of the three sections. An ASSERT guards the
  // indexing below.
  ASSERT_EQ(report.problems.size(), 4u) << TextReport(report);
  EXPECT_EQ(report.problems[0].kind, ProblemKind::StartPage);
  EXPECT_EQ(report.problems[0].box, "Cannot open file " + tree.Root() + "/tidewell.png.");
  for (int i = 1; i < 4; ++i) EXPECT_EQ(report.problems[i].kind, ProblemKind::CannotEnter);
  // Index 0 is the start page and the sections follow in the order ASCII, MUSIC, HIRES, which puts
  // music at index 2.
  EXPECT_EQ(report.problems[2].file, "MAG/MUSIC/");
  // The viewer would take the subfolders of its working folder as music; none is shown.
  EXPECT_TRUE(report.playlist.empty());
}

TEST(CheckerTest, JsonHoldsTheSameReport) {
  TempTree tree;
  MakeCleanIssue(tree);
  // A quotation mark in a file name would end a JSON string early, so the report must put a
  // backslash before it wherever the name appears.
  tree.File("MAG/HIRES/PICS/a\"b.tga");
  // Byte E9 is an accented e in Windows-1252, that is U+00E9, and the JSON must hold it as the two
  // UTF-8 bytes C3 A9. Copied as it is, the lone byte would make the output invalid UTF-8.
  tree.File(std::string("MAG/HIRES/PICS/caf\xE9.tga"));  // Windows-1252, not UTF-8
  const std::string json = JsonReport(CheckIssue(tree.Root()));
  EXPECT_NE(json.find("{\"name\": \"PICS\", \"files\": [\"a\\\"b.tga\", \"caf\xC3\xA9.tga\", "
                      "\"sky.png\"]}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"kind\": \"picture\", \"file\": \"MAG/HIRES/PICS/a\\\"b.tga\", "
                      "\"reason\": \"does not load as a picture\", \"box\": \"Unknown picture "
                      "file extension (.tga)\"}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"file\": \"MAG/MUSIC/BEATS/song.mod\", \"title\": \"BEATS - Fixture\", "
                      "\"loads\": true}"),
            std::string::npos)
      << json;
}

// Counts the files opened below a folder while it lives.
class OpenCounter {
 public:
  // The folders are listed once, here, so the tree must be complete before the counter is made: a
  // folder added later is not watched. The descriptor is non-blocking so that Opens() can drain it
  // and return.
  explicit OpenCounter(const std::string& root) : inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(inotify_, 0);
    // The iterator yields what lies below the root but not the root itself, and an inotify watch
    // covers only the direct entries of one folder. Hence the root is put in first and each
    // subfolder gets its own watch.
    std::vector<std::string> watched = {root};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (entry.is_directory()) watched.push_back(entry.path().string());
    }
    for (const std::string& folder : watched) {
      const int watch = inotify_add_watch(inotify_, folder.c_str(), IN_OPEN);
      EXPECT_GE(watch, 0);
      // An event carries only the number of its watch and a bare file name, so this map is needed
      // to get back to a full path.
      folders_[watch] = folder;
    }
  }
  // Closing the descriptor also removes the watches that belong to it.
  ~OpenCounter() { close(inotify_); }
  OpenCounter(const OpenCounter&) = delete;
  OpenCounter& operator=(const OpenCounter&) = delete;

  // Opens of each file since the last call.
  std::map<std::string, int> Opens() {
    std::map<std::string, int> opens;
    // The kernel fills the buffer with inotify_event records that are read in place through a
    // cast, so it must have their alignment.
    alignas(inotify_event) char buffer[65536];
    // Reads until nothing is left, when the non-blocking read fails and ends the loop. This
    // empties the queue, so a call whose result is dropped serves to forget earlier opens.
    for (ssize_t n; (n = read(inotify_, buffer, sizeof buffer)) > 0;) {
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        // Passes over opens of folders, which listing the tree causes, and events without a name,
        // which concern the watched folder itself.
        if (!(event->mask & IN_ISDIR) && event->len > 0) {
          ++opens[folders_[event->wd] + "/" + event->name];
        }
        // The records vary in size: len counts the name with its padding and is not part of
        // sizeof. Stepping by the fixed size alone would land inside the name.
        p += sizeof(inotify_event) + event->len;
      }
    }
    return opens;
  }

 private:
  int inotify_;
  std::map<int, std::string> folders_;
};

// Every file is opened at most once, modules included: the playlist and the music
// section's listing share one load.
TEST(CheckerTest, OpensEveryFileAtMostOnce) {
  TempTree tree;
  MakeCleanIssue(tree);
  WriteModule(tree, "MAG/MUSIC/BEATS/other.mod", "Other");
  WriteModule(tree, "MAG/MUSIC/DRUMS/third.mod", "Third");
  tree.File("MAG/ASCII/ART/notes.txt");
  // Made after the last file is written, because writing a file opens it too and would be counted.
  OpenCounter counter(tree.Root());

  const Report report = CheckIssue(tree.Root());
  EXPECT_EQ(report.playlist.size(), 3u);

  // Taken before the tree is walked again. The keys are built as folder, slash and name, the same
  // form as the paths the iterator below gives.
  std::map<std::string, int> opens = counter.Opens();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.Root())) {
    if (!entry.is_regular_file()) continue;
    // Every file but the text file, which opens nothing, is read once.
    const int expected = entry.path().filename() == "notes.txt" ? 0 : 1;
    // Indexing the map gives 0 for a file that was never opened, which is just what the text file
    // needs.
    EXPECT_EQ(opens[entry.path().string()], expected) << entry.path();
  }
}

// A check run again with kept verdicts gives the same report and reads only the
// start page and the files changed since; a changed file is judged afresh.
TEST(CheckerCacheTest, UnchangedFilesAreNotReadAgainAndChangedOnesAreJudgedAfresh) {
  // The kept verdicts lie in a tree of their own. Inside the issue, the file would be an entry of
  // the folder under check and its opens would be counted.
  TempTree tree, cache;
  MakeCleanIssue(tree);
  WriteModule(tree, "MAG/MUSIC/BEATS/other.mod", "Other");
  WriteBytes(tree.Path("MAG/MUSIC/BEATS/broken.mod"),
             modgen::MakeBrokenModule(modgen::Format::kMod, modgen::Breakage::kGarbage));
  WritePng(tree, "MAG/HIRES/PICS/sea.png", 32, 32);
  const CheckOptions options{.cache = true, .cacheFile = cache.Path("verdicts")};

  const Report first = CheckIssue(tree.Root(), options);
  // No cache file exists yet, so nothing can be taken from it. This run writes the verdicts that
  // the second one uses.
  EXPECT_EQ(first.unchangedFiles, 0u);
  OpenCounter counter(tree.Root());
  const Report second = CheckIssue(tree.Root(), options);
  EXPECT_EQ(TextReport(second), TextReport(first));
  EXPECT_EQ(JsonReport(second), JsonReport(first));
  // The broken module is among the three: a refusal is kept like a success, and its reason must
  // come back word for word for the reports to be equal.
  EXPECT_EQ(second.unchangedFiles, 6u);  // 3 modules, a page, 2 pictures
  std::map<std::string, int> opens = counter.Opens();
  // The map holds one entry per file opened, so a size of 1 rules out any other read. The start
  // page is read each time and is not in the count of unchanged files.
  EXPECT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[tree.Path("tidewell.png")], 1);

  // A good picture goes bad, the broken module is mended, and a title changes.
  WriteBytes(tree.Path("MAG/HIRES/PICS/sea.png"), std::vector<std::uint8_t>(100, 0x42));
  WriteModule(tree, "MAG/MUSIC/BEATS/broken.mod", "Mended");
  WriteModule(tree, "MAG/MUSIC/BEATS/other.mod", "Renamed");
  counter.Opens();  // the writes above
  const Report third = CheckIssue(tree.Root(), options);
  // Six files less the three just rewritten leaves song.mod, page.png and sky.png.
  EXPECT_EQ(third.unchangedFiles, 3u);
  opens = counter.Opens();
  for (const char* changed : {"MAG/HIRES/PICS/sea.png", "MAG/MUSIC/BEATS/broken.mod",
                              "MAG/MUSIC/BEATS/other.mod"}) {
    EXPECT_EQ(opens[tree.Path(changed)], 1) << changed;
  }
  EXPECT_EQ(opens[tree.Path("MAG/HIRES/PICS/sky.png")], 0);
  // Compares with a run under default options on the same tree, so a stale verdict would show up
  // as a difference in the text.
  EXPECT_EQ(TextReport(third), TextReport(CheckIssue(tree.Root())));
}

// The cache is a convenience: one that is damaged, from another checker, or cannot be
// written changes nothing in the report.
TEST(CheckerCacheTest, AnUnusableCacheIsIgnored) {
  TempTree tree, cache;
  MakeCleanIssue(tree);
  WriteBytes(tree.Path("MAG/MUSIC/BEATS/broken.mod"),
             modgen::MakeBrokenModule(modgen::Format::kMod, modgen::Breakage::kGarbage));
  // Taken before the first run with a cache, so that it is the measure for every case below.
  const std::string expected = TextReport(CheckIssue(tree.Root()));
  const std::string file = cache.Path("verdicts");
  CheckIssue(tree.Root(), {.cache = true, .cacheFile = file});
  std::ifstream in(file, std::ios::binary);
  const std::string good{std::istreambuf_iterator<char>(in), {}};
  // The cases below are cut from this text. From an empty file they would all be much the same and
  // would prove little.
  ASSERT_FALSE(good.empty());

  struct Case {
    const char* name;
    std::string contents;
  };
  // Despite its name this holds the first two lines. The inner find gives the end of line one, the
  // outer one the end of line two, and the last + 1 takes in that newline. The entries begin right
  // after it.
  const std::string identity_line = good.substr(0, good.find('\n', good.find('\n') + 1) + 1);
  // The cut file loses its last 9 bytes and so ends inside the last entry. The bad field is the 7
  // after the five numbers, in an entry whose first two lines are sound. The last case keeps the
  // entries and swaps only those two lines.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"garbage", std::string(500, '\x07')},
      {"cut inside an entry", good.substr(0, good.size() - 9)},
      {"a verdict flipped with a bad field", identity_line + "m\tx\t1\t2\t3\t4\t5\t7\t\t\n"},
      {"another checker", "fernwick-check verdicts 1\nsomething else\n" +
                              good.substr(identity_line.size())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, because a checked run may save a good cache over the bad one.
    WriteBytes(file, std::vector<std::uint8_t>(c.contents.begin(), c.contents.end()));
    const Report report = CheckIssue(tree.Root(), {.cache = true, .cacheFile = file});
    EXPECT_EQ(TextReport(report), expected);
    // Even the cut file, whose earlier entries are whole, must yield nothing: damage anywhere
    // makes the cache count as empty, not as partly usable.
    EXPECT_EQ(report.unchangedFiles, 0u);
  }
  // A cache that cannot be written: its folder is a file.
  const Report report =
      CheckIssue(tree.Root(), {.cache = true, .cacheFile = tree.Path("tidewell.png/verdicts")});
  EXPECT_EQ(TextReport(report), expected);
}

// Titles and names may hold any byte; the ones the file format uses come back whole.
TEST(CheckerCacheTest, VerdictsKeepEveryByte) {
  TempTree cache;
  const std::string file = cache.Path("verdicts");
  const Fingerprint print{1, 2, 3, 4, 5};
  // Holds a tab and a newline, which separate fields and entries in the file, a backslash, a
  // carriage return, and two bytes that are not text, of which FF can never occur in UTF-8.
  const std::string odd = "tab\there\nnew line\\back\rslash \xff\x01";
  {
    // The writer lives in its own block, so the reader further down can get the verdicts only from
    // the file. The odd bytes go into the path, the title and the reason, to try each field.
    VerdictCache writer(file, "me");
    writer.Put('m', "/issue/" + odd, print, {true, odd, ""});
    writer.Put('s', "/issue/b.png", print, {false, "", "Damaged PNG file: " + odd});
    ASSERT_TRUE(writer.Save());
  }
  VerdictCache reader(file, "me");
  reader.Load();
  const std::optional<Verdict> module = reader.Find('m', "/issue/" + odd, print);
  ASSERT_TRUE(module.has_value());
  EXPECT_TRUE(module->ok);
  EXPECT_EQ(module->text, odd);
  const std::optional<Verdict> picture = reader.Find('s', "/issue/b.png", print);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->reason, "Damaged PNG file: " + odd);
  // The kind is part of the key. A picture is loaded in part and a page whole, so a verdict for
  // one must not answer for the other.
  EXPECT_FALSE(reader.Find('p', "/issue/b.png", print)) << "a page is another check";
  Fingerprint touched = print;
  // A difference of one nanosecond in a single field is enough for the entry not to be found. The
  // whole fingerprint has to match.
  touched.changed_ns += 1;
  EXPECT_FALSE(reader.Find('s', "/issue/b.png", touched));

  // The second argument says who wrote the cache. Verdicts kept under another identity are not
  // found, even though path and fingerprint agree.
  VerdictCache stranger(file, "someone else");
  stranger.Load();
  EXPECT_FALSE(stranger.Find('m', "/issue/" + odd, print));
}

TEST(CheckerTest, UnreadableFolderIsAnError) {
  TempTree tree;
  tree.File("file");
  // A regular file, a missing path and an empty one all end in the same exception and not in a
  // report full of problems. The command line tells a file apart earlier and tries it as an
  // archive.
  EXPECT_THROW(CheckIssue(tree.Path("file")), FolderError);
  EXPECT_THROW(CheckIssue(tree.Path("missing")), FolderError);
  EXPECT_THROW(CheckIssue(""), FolderError);
}

// ---- The command line, through the real program.

struct Outcome {
  // Stays -1 when the program could not be started, and is set to -1 when it did not end by
  // itself. No exit status has that value, so neither can pass for an expected result.
  int status = -1;
  std::string out, err;
};

// The arguments go through the shell as they are, so one string can hold several, split at spaces.
Outcome RunChecker(const std::string& args) {
  // popen hands back standard output only, so standard error goes by way of a file. The process id
  // keeps tests running side by side from sharing it.
  const std::string errFile =
      std::filesystem::temp_directory_path() / ("fernwick-check-err-" + std::to_string(getpid()));
  // Verdicts are kept in a folder of the test's own.
  static const TempTree cache;
  // The cache folder is static and so shared by all calls in this process. That lets a later run
  // of the same command answer from the verdicts kept by an earlier one.
  const std::string command = "XDG_CACHE_HOME=" + cache.Root() + " " +
                              std::string(FERNWICK_CHECK) + " " + args + " 2>" + errFile;
  Outcome run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  // Reads to the end before pclose waits. A program with more output than the pipe holds could
  // otherwise never finish.
  for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    run.out.append(buffer.data(), n);
  }
  const int status = pclose(pipe);
  // pclose gives a wait status, not the exit code. The code is meaningful only if the program
  // exited normally, not if a signal ended it.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  run.err.assign(std::istreambuf_iterator<char>(err), {});
  std::filesystem::remove(errFile);
  return run;
}

TEST(CheckerCommandLineTest, ExitStatusAndMessages) {
  TempTree tree;
  MakeCleanIssue(tree);
  TempTree broken;
  MakeCleanIssue(broken);
  broken.File("MAG/HIRES/PICS/photo.tga");
  // The BMP reader leaves per-thread state in the decoding threads, which must be
  // freed as they end (a sanitizer build reports it on stderr otherwise).
  TempTree bitmaps;
  MakeCleanIssue(bitmaps);
  // Several files, so that more than one decoding thread can come to read a BMP.
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) {
    WriteBytes(bitmaps.Path(std::string("MAG/HIRES/PICS/") + name),
               imaging::testing::WriteBmp(imaging::Picture(40, 30), {}));
  }
  const std::string file = tree.File("plain.txt");

  struct Case {
    std::string args;
    int status;
    std::string out;  // a piece of standard output
    std::string err;  // the whole of standard error
  };
  // The expected statuses are 0 for an issue without problems, 1 for one with problems and 2 when
  // the arguments or the input cannot be used. Order matters for the repeated line, which needs
  // the run before it to have kept its verdicts.
  const std::vector<Case> cases = {
      {"", 2, "", "fernwick-check: no issue folder given (try --help)\n"},
      {"--frobnicate " + tree.Root(), 2, "",
       "fernwick-check: unknown option '--frobnicate' (try --help)\n"},
      {tree.Root() + " " + tree.Root(), 2, "",
       "fernwick-check: more than one issue folder given: '" + tree.Root() + "' and '" +
           tree.Root() + "'\n"},
      {tree.Path("missing"), 2, "",
       "fernwick-check: cannot read issue folder '" + tree.Path("missing") +
           "': No such file or directory\n"},
      // A file is read as an archive.
      {file, 2, "", "fernwick-check: cannot read '" + file + "': Unrecognized archive format\n"},
      {"--help", 0,
       "Usage: fernwick-check [--json] [--no-cache] [--watch [--full]] ISSUE-FOLDER | ISSUE-ARCHIVE\n",
       ""},
      {"--full " + tree.Root(), 2, "", "fernwick-check: --full goes with --watch\n"},
      {"--watch " + file, 2, "",
       "fernwick-check: --watch follows an issue folder as it is edited; '" + file +
           "' is not a folder, so there is nothing to edit\n"},
      {"--watch --json " + tree.Root(), 2, "",
       "fernwick-check: --watch gives text reports; it does not go with --json\n"},
      {"--version", 0, "fernwick-check 1.", ""},
      {tree.Root(), 0, "Problems: 0\n", ""},
      {"--json " + tree.Root(), 0, "\"problems\": [\n  ]\n}\n", ""},
      {broken.Root(), 1, "Problems: 1\n", ""},
      {broken.Root(), 1, "Problems: 1\n", ""},  // again, from the kept verdicts
      {"--no-cache " + bitmaps.Root(), 0, "Problems: 0\n", ""},
      {"--no-cache " + broken.Root(), 1, "Problems: 1\n", ""},
      {"-- " + broken.Root() + " --json", 2, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("fernwick-check " + c.args);
    const Outcome run = RunChecker(c.args);
    EXPECT_EQ(run.status, c.status);
    // An empty piece is found in any text, so cases that leave it empty do not check standard
    // output.
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    // For status 2 an empty text means that some message must come but its words are left open.
    // For the other statuses it means that standard error must stay empty.
    if (c.status == 2 && c.err.empty()) {
      EXPECT_NE(run.err, "");
    } else {
      EXPECT_EQ(run.err, c.err);
    }
  }
}

// fernwick-check --watch running in the background, its standard output read as it comes.
class Watching {
 public:
  explicit Watching(const std::vector<std::string>& args) {
    static const TempTree cache;
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    // Starts the program without a shell in between, so child_ is the checker itself and the
    // signal in the destructor reaches it.
    child_ = fork();
    if (child_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      setenv("XDG_CACHE_HOME", cache.Root().c_str(), 1);
      // execv wants pointers to non-const char but does not write through them, so the casts do no
      // harm. The list must end in a null pointer.
      std::vector<char*> argv{const_cast<char*>(FERNWICK_CHECK), const_cast<char*>("--watch")};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(FERNWICK_CHECK, argv.data());
      // Reached only if execv fails. _exit skips the exit handlers and buffers copied from the
      // test process, which exit would run and flush a second time.
      _exit(127);
    }
    // The parent must let go of the writing end. While it held one, reading would not report the
    // end of output after the child stops, and Until would wait out its full time.
    close(out[1]);
    fd_ = out[0];
  }
  ~Watching() {
    // Stops the child, then waits so that it leaves no zombie. In the tests the trees are declared
    // before this object and so are destroyed after it, which means the checker is gone before its
    // folder is removed.
    kill(child_, SIGTERM);
    int status = 0;
    waitpid(child_, &status, 0);
    close(fd_);
  }
  Watching(const Watching&) = delete;
  Watching& operator=(const Watching&) = delete;

  // Reads until `piece` comes after the last piece found, or a deadline passes.
  bool Until(const std::string& piece) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      // Searches all the text from the last match on, not only the newest read, so a piece that
      // arrives in two halves is still found.
      const std::size_t at = text.find(piece, seen_);
      if (at != std::string::npos) {
        // Moves past the match, so the same words must appear again to count again. After
        // "Problems: 1" is found once, a later step needs a fresh one.
        seen_ = at + piece.size();
        return true;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{fd_, POLLIN, 0};
      // Waits at most 200 milliseconds, then goes round again, so the deadline is checked even
      // when the checker prints nothing.
      if (poll(&p, 1, 200) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      // Zero bytes means the checker has ended. Giving up at once saves waiting for output that
      // can no longer come.
      if (n <= 0) return false;
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  std::string text;

 private:
  pid_t child_ = -1;
  int fd_ = -1;
  std::size_t seen_ = 0;  // where the last piece found ends
};

// One edit to the watched folder and what must follow from it. The edit runs only after the output
// of the step before has been looked for, which keeps the bursts apart.
struct WatchStep {
  std::function<void()> edit;
  std::vector<std::string> pieces;  // what the output must show next, in order
};

// --watch: a whole report at once, then after each burst only what changed: each problem
// that came or went on its own line and the total. The folder is followed by its path.
TEST(CheckerCommandLineTest, WatchPrintsWhatChangedAfterEachBurst) {
  TempTree tree;
  MakeCleanIssue(tree);
  TempTree copy;
  MakeCleanIssue(copy);
  copy.File("MAG/ASCII/ART/notes.txt", "new");
  // A name beside the root, so the move is a plain rename within one folder and the tree vanishes
  // and returns whole.
  const std::string away = tree.Root() + "-away";
  Watching watching({tree.Root()});
  // The totals run 0, 2, 1, then 1 again after the folder's return, 1 after its replacement, 2 and
  // 4. Each step builds on the files left by those before it, so they cannot be reordered or
  // dropped singly.
  const WatchStep steps[] = {
      {[] {}, {": first check, 0 problems\n", "Problems: 0\n"}},
      {[&] {
         // Two files in one edit must come out as a single change of two problems. The first piece
         // stops at the folder, so either file may be named first.
         tree.File("MAG/HIRES/PICS/photo.tga");
         tree.File("MAG/HIRES/PICS/other.tga");
       },
       {"+ MAG/HIRES/PICS/", "\nProblems: 2 (+2 problems)\n"}},
      {[&] { std::filesystem::remove(tree.Path("MAG/HIRES/PICS/photo.tga")); },
       {"\n- MAG/HIRES/PICS/photo.tga: ", "\nProblems: 1 (-1 problem)\n"}},
      {[&] { std::filesystem::rename(tree.Root(), away); }, {": the folder is gone; waiting for it\n"}},
      {[&] { std::filesystem::rename(away, tree.Root()); },
       {": the folder is back\n", "Problems: 1 (no change in the problems)\n"}},
      {[&] {
         // Puts another folder at the same path. The copy has notes.txt but not other.tga, so one
         // problem comes and one goes and the total stays at 1. A watch tied to the old folder
         // itself would miss this.
         std::filesystem::remove_all(tree.Root());
         std::filesystem::copy(copy.Root(), tree.Root(), std::filesystem::copy_options::recursive);
       },
       {"\n+ MAG/ASCII/ART/notes.txt: ", "\n- MAG/HIRES/PICS/other.tga: ",
        "\nProblems: 1 (+1 problem, -1 problem)\n"}},
      {[&] { tree.File("MAG/HIRES/PICS/late.tga"); },
       {"\n+ MAG/HIRES/PICS/late.tga: ", "\nProblems: 2 (+1 problem)\n"}},
      // A name that would clear the terminal and forge a line is printed escaped (its
      // ESC is also a character no font draws: two problems).
      {[&] { tree.File("MAG/HIRES/PICS/\x1b[2J\nforged.tga"); },
       {"\n+ MAG/HIRES/PICS/\\e[2J\\nforged.tga: ", "\nProblems: 4 (+2 problems)\n"}},
  };
  for (const WatchStep& step : steps) {
    SCOPED_TRACE(step.pieces.front());
    step.edit();
    // Each piece is searched for after the one before it, so the list also checks the order of the
    // output. A failure prints everything read so far.
    for (const std::string& piece : step.pieces) EXPECT_TRUE(watching.Until(piece)) << watching.text;
  }
  EXPECT_EQ(watching.text.find('\x1b'), std::string::npos) << "a raw escape reached the output";
  EXPECT_EQ(watching.text.rfind("==== ", 0), 0u) << "the first report starts with its heading";
  // Looks for a second whole report after the end of the first. Later bursts print only changed
  // lines, so the heading of a report must not occur again.
  EXPECT_EQ(watching.text.find("Issue folder: ", watching.text.find("Problems: 0\n")),
            std::string::npos)
      << "one whole report";
}

// --watch --full: the whole report after each burst, headed by the change.
TEST(CheckerCommandLineTest, WatchFullReportsAgainAfterEachBurst) {
  TempTree tree;
  MakeCleanIssue(tree);
  Watching watching({"--full", tree.Root()});
  // Here the change and the start of the report form one piece, which proves that a whole report
  // follows its heading directly. With --full the two problems are not printed as separate lines
  // first.
  const WatchStep steps[] = {
      {[] {}, {": first check, 0 problems\n", "Problems: 0\n"}},
      {[&] {
         tree.File("MAG/HIRES/PICS/photo.tga");
         tree.File("MAG/HIRES/PICS/other.tga");
       },
       {": +2 problems\nIssue folder: ", "Problems: 2\n"}},
      {[&] { std::filesystem::remove(tree.Path("MAG/HIRES/PICS/photo.tga")); },
       {": -1 problem\nIssue folder: ", "Problems: 1\n"}},
  };
  for (const WatchStep& step : steps) {
    SCOPED_TRACE(step.pieces.front());
    step.edit();
    for (const std::string& piece : step.pieces) EXPECT_TRUE(watching.Until(piece)) << watching.text;
  }
}

}  // namespace
}  // namespace fw::checker
