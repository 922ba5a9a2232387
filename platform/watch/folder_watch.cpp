// The inotify back end of FolderWatch.
#include "platform/watch/folder_watch.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

namespace fw::watch {
namespace {

using Clock = std::chrono::steady_clock;

// What an issue maker's edits make: files written, created, removed, renamed, folders
// made or moved. IN_MODIFY keeps a long copy in one burst until its last write, and with
// IN_CLOSE_WRITE tells which files are still being written.
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_ONLYDIR;
// The root's own name coming and going in the folder that holds it.
constexpr std::uint32_t kParentMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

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

std::string AbsoluteNormal(const std::string& path) {
  std::string normal = std::filesystem::absolute(path).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

}  // namespace

struct FolderWatch::State {
  std::string root;
  std::string parent, name;  // the folder holding the root, and the root's name in it
  int depth = 3;
  WatchTimes times;
  int inotify = -1;
  int stop = -1;  // an eventfd
  int parentWatch = -1;
  int rootWatch = -1;  // lost when the folder it watched is removed or moved away
  bool rootPresent = true;
  dev_t rootDevice = 0;
  ino_t rootInode = 0;
  struct Folder {
    std::string path;
    int level = 0;
  };
  std::map<int, Folder> folders;                    // by watch descriptor
  std::set<std::string> seen;                       // paths already in the burst
  std::set<std::string> writing;                    // files written to and not yet closed
  std::map<std::uint32_t, std::string> movedFrom;   // by rename cookie

  void WatchTree(const std::string& folder, int level);
  void Forget();
  bool Arm();
  void CheckRoot(Burst& burst);
  bool ReadEvents(Burst& burst);
  void Note(Burst& burst, std::string path) {
    if (seen.insert(path).second) burst.paths.push_back(std::move(path));
  }
};

void FolderWatch::State::WatchTree(const std::string& folder, int level) {
  const int wd = inotify_add_watch(inotify, folder.c_str(), kMask);
  // A folder gone again before it could be watched, or one not readable, is left out;
  // its parent's events still tell when it changes.
  if (wd < 0) return;
  folders[wd] = Folder{folder, level};
  if (level >= depth) return;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return;
  std::vector<std::string> subfolders;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    if (IsFolder(dirfd(dir.get()), *entry)) subfolders.push_back(folder + "/" + entryName);
  }
  dir.reset();
  for (const std::string& sub : subfolders) WatchTree(sub, level + 1);
}

// Stops watching the tree, which may no longer be at the root's path.
void FolderWatch::State::Forget() {
  for (const auto& [wd, folder] : folders) inotify_rm_watch(inotify, wd);
  folders.clear();
  rootWatch = -1;
  writing.clear();
  movedFrom.clear();
}

// Watches the folder now at the root's path; false when there is none.
bool FolderWatch::State::Arm() {
  Forget();
  struct stat info {};
  rootPresent = stat(root.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  if (!rootPresent) return false;
  rootDevice = info.st_dev;
  rootInode = info.st_ino;
  WatchTree(root, 0);
  for (const auto& [wd, folder] : folders)
    if (folder.level == 0) rootWatch = wd;
  return true;
}

void FolderWatch::State::CheckRoot(Burst& burst) {
  struct stat info {};
  const bool there = stat(root.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  // A new folder can have the old one's inode number: the lost watch tells them apart.
  if (there && rootPresent && rootWatch >= 0 && info.st_dev == rootDevice &&
      info.st_ino == rootInode)
    return;
  Note(burst, root);
  if (there) {
    if (Arm()) burst.replaced = true;
  } else if (rootPresent) {
    Forget();
    rootPresent = false;
  }
}

bool FolderWatch::State::ReadEvents(Burst& burst) {
  bool any = false;
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = read(inotify, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        // Events were lost, folders made meanwhile among them: watch the tree afresh.
        any = true;
        burst.overflow = true;
        CheckRoot(burst);
        if (rootPresent) Arm();
        continue;
      }
      if (event->wd == parentWatch && parentWatch >= 0) {
        if (event->mask & IN_IGNORED) parentWatch = -1;
        if (event->len > 0 && name == event->name) {
          any = true;
          CheckRoot(burst);
        }
        continue;
      }
      const auto folder = folders.find(event->wd);
      if (event->mask & IN_IGNORED) {
        if (folder != folders.end()) folders.erase(folder);
        if (event->wd == rootWatch) {
          rootWatch = -1;
          any = true;
          CheckRoot(burst);
        }
        continue;
      }
      if (folder == folders.end()) continue;
      any = true;
      const std::string parentPath = folder->second.path;
      const int level = folder->second.level;
      if (event->len == 0) {
        if (level == 0 && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF))) {
          rootWatch = -1;
          CheckRoot(burst);
        } else {
          Note(burst, parentPath);
        }
        continue;
      }
      const std::string path = parentPath + "/" + event->name;
      Note(burst, path);
      const bool isFolder = event->mask & IN_ISDIR;
      if (!isFolder) {
        if (event->mask & IN_MODIFY) writing.insert(path);
        if (event->mask & IN_CREATE) {
          // Made by open(): written until closed. Links and special files are not.
          struct stat info {};
          if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1)
            writing.insert(path);
        }
        if (event->mask & (IN_CLOSE_WRITE | IN_DELETE)) writing.erase(path);
      }
      if (event->mask & IN_MOVED_FROM) {
        movedFrom[event->cookie] = path;
      }
      if (event->mask & IN_MOVED_TO) {
        const auto from = movedFrom.find(event->cookie);
        if (from != movedFrom.end()) {
          burst.renamed.emplace_back(from->second, path);
          // A file renamed while open is closed under its new name.
          if (writing.erase(from->second)) writing.insert(path);
          movedFrom.erase(from);
        }
      }
      if (isFolder && (event->mask & (IN_CREATE | IN_MOVED_TO)) && level < depth) {
        // Files may already lie in it (mkdir -p, cp -r): they are in the tree re-read
        // after this burst, and what comes later is seen from here on.
        WatchTree(path, level + 1);
      }
    }
  }
  // A rename whose other half lies outside the tree is a removal.
  for (const auto& [cookie, path] : movedFrom) writing.erase(path);
  movedFrom.clear();
  return any;
}

FolderWatch::FolderWatch(const std::string& root, int depth, WatchTimes times)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.root = AbsoluteNormal(root);
  s.depth = depth;
  s.times = times;
  const std::filesystem::path rootPath(s.root);
  s.parent = rootPath.parent_path().string();
  s.name = rootPath.filename().string();
  s.inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (s.inotify < 0) throw SystemError("cannot start watching files (inotify)");
  s.stop = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (s.stop < 0) {
    const std::system_error error = SystemError("cannot make an event descriptor");
    close(s.inotify);
    throw error;
  }
  errno = 0;
  if (!s.Arm() || s.folders.empty()) {
    if (errno == 0) errno = ENOTDIR;
    const std::system_error error = SystemError("cannot watch '" + root + "'");
    close(s.stop);
    close(s.inotify);
    throw error;
  }
  // Without it (the root is "/", or its parent is not readable) the tree is still
  // watched; only a folder replaced at the root's path is not followed.
  if (!s.name.empty()) s.parentWatch = inotify_add_watch(s.inotify, s.parent.c_str(), kParentMask);
}

FolderWatch::~FolderWatch() {
  close(state_->stop);
  close(state_->inotify);
}

const std::string& FolderWatch::Root() const { return state_->root; }
std::size_t FolderWatch::WatchedFolders() const { return state_->folders.size(); }

void FolderWatch::Stop() {
  const std::uint64_t one = 1;
  // The descriptor's count only grows; a failed write means it is already set.
  [[maybe_unused]] const ssize_t n = write(state_->stop, &one, sizeof one);
}

Burst FolderWatch::WaitForBurst() {
  State& s = *state_;
  Burst burst;
  s.seen.clear();
  Clock::time_point first{}, last{}, closed{};
  bool gathering = false;
  for (;;) {
    int timeout = -1;
    if (gathering) {
      // While a file is being written the burst waits for its close, up to a bound.
      // After the last close it is quiet for the settle time even past `longest`: a
      // slow save's rename of its temporary file comes in the same burst.
      const Clock::time_point end =
          s.writing.empty()
              ? std::min(last + s.times.settle, std::max(first + s.times.longest, closed + s.times.settle))
              : first + s.times.writing;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) {
        // Files still open after the bound count as written; a writer that never
        // closes must not hold every later burst back.
        s.writing.clear();
        burst.rootPresent = s.rootPresent;
        return burst;
      }
      timeout = static_cast<int>(left);
    }
    pollfd fds[2] = {{s.inotify, POLLIN, 0}, {s.stop, POLLIN, 0}};
    const int ready = poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw SystemError("cannot wait for changes");
    }
    if (fds[1].revents) {
      burst.stopped = true;
      burst.rootPresent = s.rootPresent;
      return burst;
    }
    if (ready == 0) continue;
    const bool wasWriting = !s.writing.empty();
    if (s.ReadEvents(burst)) {
      last = Clock::now();
      if (!gathering) first = last;
      gathering = true;
      if (wasWriting && s.writing.empty()) closed = last;
    }
  }
}

}  // namespace fw::watch
