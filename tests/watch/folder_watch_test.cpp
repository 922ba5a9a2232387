// The inotify layer: what makes a burst, when it ends, and folders made while watching.
#include "platform/watch/folder_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "tests/content/temp_tree.h"

namespace fw::watch {
namespace {

namespace fs = std::filesystem;
using content::testing::TempTree;
using std::chrono::milliseconds;

bool Has(const Burst& burst, const std::string& path) {
  return std::find(burst.paths.begin(), burst.paths.end(), path) != burst.paths.end();
}

// The next burst, or a failure when none comes within a generous deadline.
Burst Next(FolderWatch& watch) {
  auto burst = std::async(std::launch::async, [&] { return watch.WaitForBurst(); });
  if (burst.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    watch.Stop();
    ADD_FAILURE() << "no burst came";
  }
  return burst.get();
}

TEST(FolderWatchTest, EditsAtEveryDepthOfTheIssueAreReportedWithTheirPaths) {
  TempTree tree;
  tree.File("tidewell.png");
  tree.Folder("MAG/HIRES/CAT/deeper");
  FolderWatch watch(tree.Root());
  EXPECT_EQ(watch.WatchedFolders(), 4u) << "the root, MAG, HIRES and CAT; not below";

  struct Case {
    const char* name;
    std::function<void()> edit;
    std::string path;  // one path the burst must name
  };
  const Case cases[] = {
      {"start page written", [&] { tree.File("tidewell.png", "new"); }, tree.Path("tidewell.png")},
      {"picture added to a category", [&] { tree.File("MAG/HIRES/CAT/a.png"); },
       tree.Path("MAG/HIRES/CAT/a.png")},
      {"file renamed over another",
       [&] {
         tree.File("MAG/HIRES/CAT/b.tmp");
         fs::rename(tree.Path("MAG/HIRES/CAT/b.tmp"), tree.Path("MAG/HIRES/CAT/a.png"));
       },
       tree.Path("MAG/HIRES/CAT/a.png")},
      {"category made", [&] { tree.Folder("MAG/ASCII/NEW"); }, tree.Path("MAG/ASCII")},
      {"file in the category made since", [&] { tree.File("MAG/ASCII/NEW/p.png"); },
       tree.Path("MAG/ASCII/NEW/p.png")},
      {"category renamed",
       [&] { fs::rename(tree.Path("MAG/HIRES/CAT"), tree.Path("MAG/HIRES/PIC")); },
       tree.Path("MAG/HIRES/PIC")},
      {"file removed", [&] { fs::remove(tree.Path("tidewell.png")); }, tree.Path("tidewell.png")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.edit();
    const Burst burst = Next(watch);
    EXPECT_FALSE(burst.overflow);
    EXPECT_TRUE(Has(burst, c.path)) << "missing " << c.path;
  }
}

TEST(FolderWatchTest, ManyQuickChangesAreOneBurstThatEndsAfterTheSettleTime) {
  TempTree tree;
  tree.Folder("MAG/HIRES/CAT");
  FolderWatch watch(tree.Root(), 3, WatchTimes{milliseconds(250), milliseconds(60000)});
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastWrite;
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) {
      tree.File("MAG/HIRES/CAT/f" + std::to_string(i) + ".png");
      if (i % 50 == 0) std::this_thread::sleep_for(milliseconds(100));
    }
    lastWrite = std::chrono::steady_clock::now();
  });
  const Burst burst = Next(watch);
  const auto end = std::chrono::steady_clock::now();
  writer.join();
  EXPECT_EQ(burst.paths.size(), 200u) << "pauses shorter than the settle time split nothing";
  EXPECT_GE(end - lastWrite, milliseconds(240)) << "the burst ended before it settled";
  EXPECT_GT(end - start, milliseconds(300));
}

// More events than the kernel queues: the burst says events were lost, and a folder made
// among them is watched after the rescan.
TEST(FolderWatchTest, QueueOverflowIsOneBurstAndTheTreeIsWatchedAfresh) {
  TempTree tree;
  tree.Folder("MAG/HIRES/CAT");
  FolderWatch watch(tree.Root());
  std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
  int limit = 16384;
  limitFile >> limit;
  if (limit > 200000) GTEST_SKIP() << "the kernel queues " << limit << " events";
  // Each empty file makes two events (created, closed after writing).
  for (int i = 0; i < limit / 2 + 100; ++i) tree.File("MAG/HIRES/CAT/f" + std::to_string(i), "");
  tree.Folder("MAG/HIRES/NEW");
  const Burst burst = Next(watch);
  EXPECT_TRUE(burst.overflow);
  tree.File("MAG/HIRES/NEW/a.png");
  const Burst after = Next(watch);
  EXPECT_FALSE(after.overflow);
  EXPECT_TRUE(Has(after, tree.Path("MAG/HIRES/NEW/a.png")));
}

// The issue folder is followed by its path, however it is replaced: a burst says when
// nothing is there and when a new folder is, and edits in the new folder are seen, edits
// in the old one (moved aside) are not.
TEST(FolderWatchTest, TheRootIsFollowedByItsPath) {
  TempTree tree;
  tree.Folder("ISSUE/MAG/HIRES/CAT");
  tree.Folder("COPY/MAG/HIRES/CAT");
  FolderWatch watch(tree.Path("ISSUE"));
  auto copyIn = [&] {
    fs::copy(tree.Path("COPY"), tree.Path("ISSUE"), fs::copy_options::recursive);
  };
  struct Case {
    const char* name;
    std::function<void()> away;  // empty when the folder is replaced in one step
    std::function<void()> back;
  };
  const Case cases[] = {
      {"replaced by mv, mv",
       {},
       [&] {
         fs::rename(tree.Path("ISSUE"), tree.Path("OLD"));
         copyIn();
         fs::rename(tree.Path("ISSUE"), tree.Path("NEW"));
         fs::rename(tree.Path("NEW"), tree.Path("ISSUE"));
       }},
      {"removed, then copied again", [&] { fs::remove_all(tree.Path("ISSUE")); }, copyIn},
      {"moved away and back", [&] { fs::rename(tree.Path("ISSUE"), tree.Path("AWAY")); },
       [&] { fs::rename(tree.Path("AWAY"), tree.Path("ISSUE")); }},
      {"removed and made again in one go",
       {},
       [&] {
         fs::remove_all(tree.Path("ISSUE"));
         copyIn();
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.away) {
      c.away();
      const Burst gone = Next(watch);
      EXPECT_FALSE(gone.rootPresent);
      EXPECT_EQ(watch.WatchedFolders(), 0u);
    }
    c.back();
    const Burst back = Next(watch);
    EXPECT_TRUE(back.rootPresent);
    EXPECT_TRUE(back.replaced);
    EXPECT_EQ(watch.WatchedFolders(), 4u);
    // Only the folder now at the path counts.
    if (fs::exists(tree.Path("OLD"))) tree.File("OLD/MAG/HIRES/CAT/old" + std::to_string(n) + ".png");
    const std::string edit = "ISSUE/MAG/HIRES/CAT/p" + std::to_string(n++) + ".png";
    tree.File(edit);
    const Burst after = Next(watch);
    EXPECT_TRUE(Has(after, tree.Path(edit)));
    EXPECT_EQ(after.paths.size(), 1u) << "nothing from the old folder";
    EXPECT_FALSE(after.replaced);
    fs::remove_all(tree.Path("OLD"));
  }
}

// A save that pauses mid-write is one burst that ends only after the file is closed; a
// file held open for longer than the bound lets the burst go ahead.
TEST(FolderWatchTest, FilesOpenForWritingHoldTheBurstBack) {
  TempTree tree;
  tree.Folder("MAG/HIRES/CAT");
  const WatchTimes times{milliseconds(100), milliseconds(2000), milliseconds(1500)};
  FolderWatch watch(tree.Root(), 3, times);
  struct Case {
    const char* name;
    milliseconds pause;
    bool closes;
  };
  const Case cases[] = {{"a pause of 0.6 s", milliseconds(600), true},
                        {"a writer that keeps the file open", milliseconds(0), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tree.Path("MAG/HIRES/CAT/slow.png");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point closed;
    std::thread writer([&] {
      std::fputs("first half", file);
      std::fflush(file);
      std::this_thread::sleep_for(c.pause);
      std::fputs("second half", file);
      std::fflush(file);
      if (c.closes) {
        closed = std::chrono::steady_clock::now();
        std::fclose(file);
      }
    });
    const Burst burst = Next(watch);
    const auto end = std::chrono::steady_clock::now();
    writer.join();
    EXPECT_TRUE(Has(burst, path));
    if (c.closes) {
      EXPECT_GE(end, closed) << "the burst ended while the file was open";
      EXPECT_LT(end - closed, milliseconds(1000));
    } else {
      EXPECT_GE(end - start, times.writing - milliseconds(50)) << "held back to the bound";
      std::fclose(file);
      Next(watch);  // the close
    }
    fs::remove(path);
    Next(watch);
  }
}

// An editor's slow save to a temporary file, renamed over the page once closed: the
// rename comes in the same burst, so the temporary file never shows in a list.
TEST(FolderWatchTest, ASlowSaveAndItsRenameAreOneBurstEvenPastTheLongest) {
  TempTree tree;
  tree.Folder("MAG/HIRES/CAT");
  tree.File("MAG/HIRES/CAT/page.png");
  const WatchTimes times{milliseconds(100), milliseconds(300), milliseconds(3000)};
  FolderWatch watch(tree.Root(), 3, times);
  const std::string temp = tree.Path("MAG/HIRES/CAT/.page.png.tmp");
  const std::string page = tree.Path("MAG/HIRES/CAT/page.png");
  std::thread writer([&] {
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("first half", file);
    std::fflush(file);
    std::this_thread::sleep_for(milliseconds(600));
    std::fputs("second half", file);
    std::fclose(file);
    std::this_thread::sleep_for(milliseconds(20));  // the editor syncs, then renames
    fs::rename(temp, page);
  });
  const Burst burst = Next(watch);
  writer.join();
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(burst.renamed, (std::vector<Pair>{{temp, page}}));
}

// Renames within the tree come as pairs of their old and new paths.
TEST(FolderWatchTest, RenamesArePaired) {
  TempTree tree;
  tree.Folder("MAG/HIRES/CAT");
  FolderWatch watch(tree.Root());
  fs::rename(tree.Path("MAG/HIRES/CAT"), tree.Path("MAG/HIRES/PIC"));
  tree.File("MAG/HIRES/PIC/a.png");
  fs::rename(tree.Path("MAG/HIRES/PIC/a.png"), tree.Path("MAG/HIRES/PIC/b.png"));
  const Burst burst = Next(watch);
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(burst.renamed,
            (std::vector<Pair>{{tree.Path("MAG/HIRES/CAT"), tree.Path("MAG/HIRES/PIC")},
                               {tree.Path("MAG/HIRES/PIC/a.png"), tree.Path("MAG/HIRES/PIC/b.png")}}));
}

TEST(FolderWatchTest, StopEndsAWaitFromAnotherThread) {
  TempTree tree;
  FolderWatch watch(tree.Root());
  auto burst = std::async(std::launch::async, [&] { return watch.WaitForBurst(); });
  std::this_thread::sleep_for(milliseconds(50));
  watch.Stop();
  ASSERT_EQ(burst.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(burst.get().stopped);
}

TEST(FolderWatchTest, AFolderThatCannotBeWatchedIsAnError) {
  TempTree tree;
  EXPECT_THROW(FolderWatch(tree.Path("missing")), std::system_error);
}

}  // namespace
}  // namespace fw::watch
