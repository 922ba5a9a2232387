// Windows, for now: --watch is refused with a clear message. (A ReadDirectoryChangesW
// back end was written against the earlier interface of this class and waits to be
// ported to this one.)
#include <stdexcept>

#include "platform/watch/folder_watch.h"

namespace fw::watch {

struct FolderWatch::State {
  std::string root;
};

FolderWatch::FolderWatch(const std::string&, int, WatchTimes) {
  throw std::runtime_error("this build cannot watch an issue folder yet");
}
FolderWatch::~FolderWatch() = default;
Burst FolderWatch::WaitForBurst() { return Burst{{}, {}, false, false, true, true}; }
void FolderWatch::Stop() {}
const std::string& FolderWatch::Root() const { return state_->root; }
std::size_t FolderWatch::WatchedFolders() const { return 0; }

}  // namespace fw::watch
