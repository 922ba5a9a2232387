// The inotify layer: what makes a burst, when it ends, and folders made while watching.
#include "platform/watch/folder_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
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
