// The browser build: the page's files come over HTTP and do not change under it,
// so there is nothing to watch.
#include <stdexcept>

#include "platform/watch/folder_watch.h"

namespace fw::watch {

FolderWatch::FolderWatch(const std::string& root, int depth, WatchTimes times)
    : root_(root), depth_(depth), times_(times) {
  throw std::runtime_error("an issue in the browser cannot be watched");
}
FolderWatch::~FolderWatch() = default;
Burst FolderWatch::WaitForBurst() { return Burst{{}, false, true}; }
void FolderWatch::Stop() {}

}  // namespace fw::watch
