#include "platform/watch/folder_watch.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace fw::watch {
namespace {

using Clock = std::chrono::steady_clock;

// What an issue maker's edits make: files written, created, removed, renamed, folders
// made or moved. IN_MODIFY keeps a long copy in one burst until its last write.
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_ONLYDIR;

std::system_error SystemError(const std::string& what) {
  return std::system_error(errno, std::generic_category(), what);
}

bool IsFolder(int dirFd, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  // Links count as what they point to, as the listers count them.
  struct stat info {};
  return fstatat(dirFd, entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

FolderWatch::FolderWatch(const std::string& root, int depth, WatchTimes times)
    : root_(root), depth_(depth), times_(times) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) throw SystemError("cannot start watching files (inotify)");
  stop_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (stop_ < 0) {
    const std::system_error error = SystemError("cannot make an event descriptor");
    close(inotify_);
    throw error;
  }
  if (inotify_add_watch(inotify_, root_.c_str(), kMask) < 0) {
    const std::system_error error = SystemError("cannot watch '" + root_ + "'");
    close(stop_);
    close(inotify_);
    throw error;
  }
  WatchTree(root_, 0);
}

FolderWatch::~FolderWatch() {
  close(stop_);
  close(inotify_);
}

void FolderWatch::Stop() {
  const std::uint64_t one = 1;
  // The descriptor's count only grows; a failed write means it is already set.
  [[maybe_unused]] const ssize_t n = write(stop_, &one, sizeof one);
}

void FolderWatch::WatchTree(const std::string& folder, int level) {
  const int wd = inotify_add_watch(inotify_, folder.c_str(), kMask);
  // A folder gone again before it could be watched, or one not readable, is left out;
  // its parent's events still tell when it changes.
  if (wd < 0) return;
  folders_[wd] = Folder{folder, level};
  if (level >= depth_) return;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return;
  std::vector<std::string> subfolders;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (IsFolder(dirfd(dir.get()), *entry)) subfolders.push_back(folder + "/" + name);
  }
  dir.reset();
  for (const std::string& sub : subfolders) WatchTree(sub, level + 1);
}

void FolderWatch::Note(Burst& burst, std::string path) {
  if (seen_.insert(path).second) burst.paths.push_back(std::move(path));
}

bool FolderWatch::ReadEvents(Burst& burst) {
  bool any = false;
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = read(inotify_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      any = true;
      if (event->mask & IN_Q_OVERFLOW) {
        // Events were lost, folders made meanwhile among them: watch the tree afresh.
        burst.overflow = true;
        WatchTree(root_, 0);
        continue;
      }
      const auto folder = folders_.find(event->wd);
      if (event->mask & IN_IGNORED) {
        if (folder != folders_.end()) folders_.erase(folder);
        continue;
      }
      if (folder == folders_.end()) continue;
      const std::string parent = folder->second.path;
      const int level = folder->second.level;
      if (event->len == 0) {
        Note(burst, parent);
        continue;
      }
      const std::string path = parent + "/" + event->name;
      Note(burst, path);
      if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && level < depth_) {
        // Files may already lie in it (mkdir -p, cp -r): they are in the tree re-read
        // after this burst, and what comes later is seen from here on.
        WatchTree(path, level + 1);
      }
    }
  }
  return any;
}

Burst FolderWatch::WaitForBurst() {
  Burst burst;
  seen_.clear();
  Clock::time_point first{}, last{};
  bool gathering = false;
  for (;;) {
    int timeout = -1;
    if (gathering) {
      const Clock::time_point end = std::min(last + times_.settle, first + times_.longest);
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return burst;
      timeout = static_cast<int>(left);
    }
    pollfd fds[2] = {{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
    const int ready = poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw SystemError("cannot wait for changes");
    }
    if (fds[1].revents) {
      burst.stopped = true;
      return burst;
    }
    if (ready == 0) {
      if (gathering) return burst;
      continue;
    }
    if (ReadEvents(burst)) {
      last = Clock::now();
      if (!gathering) first = last;
      gathering = true;
    }
  }
}

}  // namespace fw::watch
