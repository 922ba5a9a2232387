// FolderWatch: bursts of changes under an issue folder, through inotify.
//
// The root and the folders below it down to `depth` levels (the MAG, its three
// sections and their categories at the default 3) are watched; folders created or moved in
// later are watched as they appear. WaitForBurst blocks, using no CPU, until something
// changes, then until no event has come for the settle time: an editor's save, or a copy
// of many files, is one burst. A steady stream of events still ends a burst every
// `longest`, so the caller sees the tree now and then. When the kernel's queue
// overflows, events were lost: the burst says so, and the whole tree is watched afresh.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fw::watch {

struct Burst {
  std::vector<std::string> paths;  // what changed, each once, in the order first seen
  bool overflow = false;           // events were lost: anything may have changed
  bool stopped = false;            // Stop() was called; paths may be partial
};

struct WatchTimes {
  std::chrono::milliseconds settle{250};
  std::chrono::milliseconds longest{2000};
};

class FolderWatch {
 public:
  // Throws std::system_error when inotify cannot be had, or the root cannot be watched.
  explicit FolderWatch(const std::string& root, int depth = 3, WatchTimes times = {});
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Blocks until a burst of changes has settled, or Stop() is called.
  Burst WaitForBurst();
  // Makes WaitForBurst return at once, now and on every later call. Safe from any thread.
  void Stop();

  // How many folders are watched now.
  std::size_t WatchedFolders() const { return folders_.size(); }

 private:
  void WatchTree(const std::string& folder, int level);
  // Reads the queued events into burst; returns whether there were any.
  bool ReadEvents(Burst& burst);
  void Note(Burst& burst, std::string path);

  std::string root_;
  int depth_;
  WatchTimes times_;
  int inotify_ = -1;
  int stop_ = -1;  // an eventfd
  struct Folder {
    std::string path;
    int level = 0;
  };
  std::map<int, Folder> folders_;  // by watch descriptor
  std::set<std::string> seen_;     // paths already in the burst being gathered
};

}  // namespace fw::watch
