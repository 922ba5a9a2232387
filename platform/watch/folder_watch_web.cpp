// The browser build: the page's files come over HTTP and do not change under it,
// so there is nothing to watch.
#include <stdexcept>

#include "platform/watch/folder_watch.h"

namespace fw::watch {

struct FolderWatch::State {
  std::string root;
};

FolderWatch::FolderWatch(const std::string&, int, WatchTimes) {
  throw std::runtime_error("an issue in the browser cannot be watched");
}
FolderWatch::~FolderWatch() = default;
Burst FolderWatch::WaitForBurst() { return Burst{{}, {}, false, false, true, true}; }
void FolderWatch::Stop() {}
const std::string& FolderWatch::Root() const { return state_->root; }
std::size_t FolderWatch::WatchedFolders() const { return 0; }

}  // namespace fw::watch
