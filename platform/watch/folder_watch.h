// FolderWatch: bursts of changes under an issue folder.
//
// The interface every back end gives (inotify on Linux; one file per platform):
// - The root and the folders below it down to `depth` levels (the MAG, its three
//   sections and their categories at the default 3) are watched; folders created or moved
//   in later are watched as they appear.
// - WaitForBurst blocks, using no CPU, until something changes, then until no event has
//   come for the settle time and no file in the tree is still open for writing: an
//   editor's save, even one that pauses mid-write, or a copy of many files, is one burst.
//   A steady stream of events still ends a burst every `longest`, and a file held open
//   for writing holds a burst back for `writing` at most.
// - The root is followed by its path: when the folder there is removed, moved away or
//   replaced, the watch waits for a folder at that path and watches it afresh.
// - Every path a burst gives is absolute, without "." or ".." components or a trailing
//   separator, under the root's path as given.
// - When the system's queue overflows, events were lost: the burst says so, and the whole
//   tree is watched afresh.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fw::watch {

struct Burst {
  std::vector<std::string> paths;  // what changed, each once, in the order first seen
  // Files and folders renamed within the tree, (old path, new path), in order.
  std::vector<std::pair<std::string, std::string>> renamed;
  bool overflow = false;     // events were lost: anything may have changed
  bool replaced = false;     // a new folder at the root's path is watched: anything changed
  bool rootPresent = true;   // a folder is at the root's path as the burst ends
  bool stopped = false;      // Stop() was called; paths may be partial
};

struct WatchTimes {
  std::chrono::milliseconds settle{100};
  std::chrono::milliseconds longest{2000};
  std::chrono::milliseconds writing{5000};
};

class FolderWatch {
 public:
  // Throws std::system_error when watching cannot be had, or the root cannot be watched.
  explicit FolderWatch(const std::string& root, int depth = 3, WatchTimes times = {});
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Blocks until a burst of changes has settled, or Stop() is called.
  Burst WaitForBurst();
  // Makes WaitForBurst return at once, now and on every later call. Safe from any thread.
  void Stop();

  // The root as every burst names it.
  const std::string& Root() const;
  // How many folders of the tree are watched now.
  std::size_t WatchedFolders() const;

 private:
  // Each back end's own state, in its own file.
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace fw::watch
