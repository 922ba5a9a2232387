// The ReadDirectoryChangesW back end of FolderWatch.
//
// One handle on the root watches the whole tree (bWatchSubtree), so folders made or moved
// in later need nothing more; changes deeper than `depth` are dropped here, as the
// inotify back end never watches those folders. A second handle, on the folder that holds
// the root, sees the root's own name come and go, so the root is followed by its path.
// Wine watches a folder of the subtree only once something has opened it, so each folder
// within `depth` is listed as the tree is armed and as it comes; that costs Windows little.
//
// Windows says nothing when a writer closes a file. In its place, once a burst has
// settled, each file it created or changed is opened for reading with a share mode that
// denies writers only: a sharing violation means someone still holds it open for writing,
// and the burst waits another settle time, up to `writing`. Renames and removals are
// shared, so an editor's save that renames over the file is never refused; the probe's
// handle is closed at once, so a writer opening the file in that instant is the only one
// who could notice it.
#include "platform/watch/folder_watch.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <set>
#include <system_error>
#include <vector>

#include "platform/windows/wide.h"

namespace fw::watch {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What an issue maker's edits make: files written, created, removed, renamed, folders
// made or moved, attributes changed.
constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                          FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                          FILE_NOTIFY_CHANGE_ATTRIBUTES;
// The root's own name coming and going in the folder that holds it.
constexpr DWORD kParentFilter = FILE_NOTIFY_CHANGE_DIR_NAME;
// Without a watch on the root's parent (a drive's root, a share), how often the root's
// path is looked at.
constexpr milliseconds kRootCheck{2000};

// The errors the callers' messages name, as their POSIX counterparts; others as they are.
std::system_error SystemError(DWORD error, const std::string& what) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return std::system_error(ENOENT, std::generic_category(), what);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return std::system_error(EACCES, std::generic_category(), what);
    case ERROR_DIRECTORY:
      return std::system_error(ENOTDIR, std::generic_category(), what);
    default:
      return std::system_error(static_cast<int>(error), std::system_category(), what);
  }
}

std::wstring JoinWide(const std::wstring& folder, const std::wstring& name) {
  return folder.back() == L'\\' ? folder + name : folder + L'\\' + name;
}
std::string Join(const std::string& folder, const std::string& name) {
  return folder.back() == '/' ? folder + name : folder + '/' + name;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Which folder a handle or path stands for: a folder replaced at the same path is
// another one.
struct FolderId {
  DWORD volume = 0, high = 0, low = 0;
  bool operator==(const FolderId& o) const {
    return volume == o.volume && high == o.high && low == o.low;
  }
};

bool IdOfHandle(HANDLE handle, FolderId& id) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return false;
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  id = FolderId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

// A folder removed while a handle is open on it lingers, delete pending, until the last
// handle is closed; on older Windows its name stays taken until then.
bool DeletePending(HANDLE handle) {
  FILE_STANDARD_INFO info{};
  return GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) && info.DeletePending;
}

bool IdOfPath(const std::wstring& path, FolderId& id) {
  const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool folder = IdOfHandle(handle, id);
  CloseHandle(handle);
  return folder;
}

// The root as the system names it: absolute, without "." or "..", no trailing separator
// but a drive's own ("C:\").
std::wstring FullPath(const std::string& root) {
  const std::wstring given = fw::windows::SystemPath(root.empty() ? "." : root);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return given;
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n);
  }
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return full;
}

// One folder handle with a read of its changes always pending, so nothing that happens
// between two reads is lost: the system keeps it for the next one.
struct Watcher {
  HANDLE folder = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped{};
  std::vector<DWORD> buffer = std::vector<DWORD>(64 * 1024 / sizeof(DWORD));
  BOOL subtree = FALSE;
  DWORD filter = 0;
  bool pending = false;

  Watcher(BOOL subtreeToo, DWORD changes) : subtree(subtreeToo), filter(changes) {
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (overlapped.hEvent == nullptr) throw SystemError(GetLastError(), "cannot make an event");
  }
  ~Watcher() {
    Close();
    CloseHandle(overlapped.hEvent);
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  bool Open(const std::wstring& path) {
    Close();
    // Others may still rename and remove the folder; the root's parent tells when they do.
    folder = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    if (Read()) return true;
    const DWORD error = GetLastError();
    Close();
    SetLastError(error);
    return false;
  }
  bool Read() {
    ResetEvent(overlapped.hEvent);
    pending = ReadDirectoryChangesW(folder, buffer.data(), static_cast<DWORD>(buffer.size() * sizeof(DWORD)),
                                    subtree, filter, nullptr, &overlapped, nullptr);
    return pending;
  }
  bool IsOpen() const { return folder != INVALID_HANDLE_VALUE; }
  void Close() {
    if (folder == INVALID_HANDLE_VALUE) return;
    if (pending) {
      // The buffer and the OVERLAPPED are the system's until the read has ended.
      DWORD bytes = 0;
      CancelIoEx(folder, &overlapped);
      GetOverlappedResult(folder, &overlapped, &bytes, TRUE);
      pending = false;
    }
    CloseHandle(folder);
    folder = INVALID_HANDLE_VALUE;
  }
  // Each record of a finished read: its action and its name relative to the folder.
  template <typename F>
  void Records(DWORD bytes, F each) const {
    const auto* base = reinterpret_cast<const std::uint8_t*>(buffer.data());
    for (DWORD at = 0; at + sizeof(FILE_NOTIFY_INFORMATION) <= bytes;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + at);
      each(info->Action, std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t)));
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
  }
};

}  // namespace

struct FolderWatch::State {
  std::string root;            // as bursts name it: "/C:/dir"
  std::wstring systemRoot;     // as the system does: "C:\dir"
  std::wstring parent, name;   // the folder holding the root, and the root's name in it
  int depth = 3;
  WatchTimes times;
  HANDLE stop = nullptr;       // an event, set by Stop() and never reset
  Watcher tree{TRUE, kFilter};
  Watcher above{FALSE, kParentFilter};
  bool rootPresent = true;
  FolderId rootId;
  std::set<std::string> seen;        // paths already in the burst
  std::set<std::wstring> written;    // files created or changed in this burst, until seen closed
  std::string renamedFrom;           // the old half of a rename, until its new half comes
  bool renameOpen = false;

  ~State() {
    if (stop != nullptr) CloseHandle(stop);
  }
  void Note(Burst& burst, std::string path) {
    if (seen.insert(path).second) burst.paths.push_back(std::move(path));
  }
  bool Arm();
  void Forget();
  bool CheckRoot(Burst& burst);
  bool ReadTree(Burst& burst);
  bool ReadAbove(Burst& burst);
  bool TreeRecord(Burst& burst, DWORD action, std::wstring relative);
  bool StillWritten();
  std::size_t Visit(const std::wstring& folder, int level) const;
};

// Watches the folder now at the root's path; false when there is none. The parent's
// watch is made again too: Wine, while the parent is watched, keeps the subfolders of a
// tree watched before as they were, and watches none of them for a new handle.
bool FolderWatch::State::Arm() {
  above.Close();
  Forget();
  rootPresent = tree.Open(systemRoot);
  if (rootPresent && !IdOfHandle(tree.folder, rootId)) {
    tree.Close();
    SetLastError(ERROR_DIRECTORY);
    rootPresent = false;
  }
  const DWORD error = GetLastError();
  if (rootPresent) Visit(systemRoot, 0);
  if (!name.empty()) above.Open(parent);
  SetLastError(error);
  return rootPresent;
}

// Stops watching the tree, which may no longer be at the root's path.
void FolderWatch::State::Forget() {
  tree.Close();
  written.clear();
  renameOpen = false;
}

// Looks at what is at the root's path now; true when it is not the folder watched.
bool FolderWatch::State::CheckRoot(Burst& burst) {
  FolderId now;
  const bool there = IdOfPath(systemRoot, now);
  if (there && rootPresent && tree.IsOpen() && now == rootId) return false;
  if (!there && !rootPresent) return false;
  Note(burst, root);
  if (there) {
    if (Arm()) burst.replaced = true;
  } else if (rootPresent) {
    Forget();
    rootPresent = false;
  }
  return true;
}

bool FolderWatch::State::TreeRecord(Burst& burst, DWORD action, std::wstring relative) {
  // Wine tells the root's own moves as a record without a name; the parent's watch
  // tells them.
  if (relative.empty()) return false;
  // Deeper than the watched folders reach, nothing is seen, as with the other back ends.
  int level = 0;
  for (wchar_t& c : relative) {
    if (c == L'/') c = L'\\';
    if (c == L'\\') ++level;
  }
  if (level > depth) {
    // A rename with one half out of reach is no pair.
    renameOpen = false;
    return false;
  }
  const std::wstring full = JoinWide(systemRoot, relative);
  std::string name = fw::windows::Narrow(relative);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  const std::string path = Join(root, name);
  switch (action) {
    case FILE_ACTION_MODIFIED:
      // A folder's own time changes with what is in it, which is told on its own.
      if (IsFolder(full)) return false;
      written.insert(full);
      break;
    case FILE_ACTION_ADDED:
      written.insert(full);
      if (IsFolder(full)) Visit(full, level + 1);
      break;
    case FILE_ACTION_REMOVED:
      written.erase(full);
      break;
    case FILE_ACTION_RENAMED_OLD_NAME:
      renamedFrom = path;
      renameOpen = true;
      written.erase(full);
      break;
    case FILE_ACTION_RENAMED_NEW_NAME:
      if (renameOpen) burst.renamed.emplace_back(renamedFrom, path);
      renameOpen = false;
      written.insert(full);
      if (IsFolder(full)) Visit(full, level + 1);
      break;
    default:
      break;
  }
  if (action != FILE_ACTION_RENAMED_OLD_NAME && action != FILE_ACTION_RENAMED_NEW_NAME) {
    renameOpen = false;
  }
  Note(burst, path);
  return true;
}

bool FolderWatch::State::ReadTree(Burst& burst) {
  DWORD bytes = 0;
  tree.pending = false;
  const bool done = GetOverlappedResult(tree.folder, &tree.overlapped, &bytes, FALSE);
  const DWORD error = done ? ERROR_SUCCESS : GetLastError();
  if (error == ERROR_OPERATION_ABORTED && tree.Read()) {
    // The thread that asked has ended, which cancels its reads; the handle kept the changes.
    return false;
  }
  if (!done && error != ERROR_NOTIFY_ENUM_DIR) {
    // The folder went (removed: its handle is refused from then on) or cannot be read.
    tree.Close();
    CheckRoot(burst);
    return true;
  }
  bool any = false, lost = false;
  if (!done || bytes == 0) {
    lost = true;
    // More changed than the system kept: anything may have. The one handle already
    // watches every folder there is now.
    burst.overflow = true;
    renameOpen = false;
    any = true;
  } else {
    tree.Records(bytes, [&](DWORD action, std::wstring relative) {
      if (TreeRecord(burst, action, std::move(relative))) any = true;
    });
  }
  if (!tree.Read()) {
    tree.Close();
    any = true;
  }
  // Removed: let go of it, so the removal completes and its path is free again.
  if (tree.IsOpen() && DeletePending(tree.folder)) Forget();
  if ((lost || !tree.IsOpen()) && CheckRoot(burst)) any = true;
  // Folders made among the changes lost are listed, so Wine watches them too.
  if (lost && rootPresent && tree.IsOpen()) Visit(systemRoot, 0);
  return any;
}

bool FolderWatch::State::ReadAbove(Burst& burst) {
  DWORD bytes = 0;
  above.pending = false;
  const bool done = GetOverlappedResult(above.folder, &above.overlapped, &bytes, FALSE);
  const DWORD error = done ? ERROR_SUCCESS : GetLastError();
  if (error == ERROR_OPERATION_ABORTED && above.Read()) return false;
  if (!done && error != ERROR_NOTIFY_ENUM_DIR) {
    // The root's parent went: what is left is the tree's own handle.
    above.Close();
    CheckRoot(burst);
    return true;
  }
  bool any = false;
  if (!done || bytes == 0) {
    any = true;
    CheckRoot(burst);
  } else {
    // Taken out first: following the root makes this watch again, into the same buffer.
    std::vector<DWORD> actions;
    above.Records(bytes, [&](DWORD action, const std::wstring& entry) {
      if (SameName(entry, name)) actions.push_back(action);
    });
    for (const DWORD action : actions) {
      any = true;
      // The folder that was at the path is not there now, whatever comes in its place:
      // a new one may even have the old one's file index.
      if (action == FILE_ACTION_REMOVED || action == FILE_ACTION_RENAMED_OLD_NAME) Forget();
      CheckRoot(burst);
    }
  }
  if (above.IsOpen() && !above.pending && !above.Read()) above.Close();
  return any;
}

// True when a file changed in this burst is still open for writing; the probe is the
// substitute for the close event Windows does not give (see the top of the file).
bool FolderWatch::State::StillWritten() {
  bool any = false;
  for (auto it = written.begin(); it != written.end();) {
    const HANDLE file = CreateFileW(it->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
      any = true;
      ++it;
      continue;
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    // Closed, gone, or a folder: done with.
    it = written.erase(it);
  }
  return any;
}

// Lists the folder and those below it within the depth (which is what makes Wine watch
// them); how many there are.
std::size_t FolderWatch::State::Visit(const std::wstring& folder, int level) const {
  std::size_t count = 1;
  if (level > depth) return 0;
  WIN32_FIND_DATAW entry{};
  const HANDLE find = FindFirstFileExW(JoinWide(folder, L"*").c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return count;
  std::vector<std::wstring> subfolders;
  do {
    const std::wstring entryName = entry.cFileName;
    if (entryName == L"." || entryName == L"..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) subfolders.push_back(JoinWide(folder, entryName));
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  if (level == depth) return count;
  for (const std::wstring& sub : subfolders) count += Visit(sub, level + 1);
  return count;
}

FolderWatch::FolderWatch(const std::string& root, int depth, WatchTimes times)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.systemRoot = FullPath(root);
  s.root = fw::windows::FolderPath(s.systemRoot);
  s.depth = depth;
  s.times = times;
  s.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (s.stop == nullptr) throw SystemError(GetLastError(), "cannot make an event");
  const std::size_t slash = s.systemRoot.find_last_of(L'\\');
  // A drive's root has no parent to watch; nor has a share's. The root's path is then
  // looked at now and again instead.
  if (s.systemRoot.size() > 3 && slash != std::wstring::npos && slash > 0) {
    s.parent = s.systemRoot.substr(0, slash);
    if (s.parent.size() == 2 && s.parent[1] == L':') s.parent += L'\\';
    s.name = s.systemRoot.substr(slash + 1);
  }
  if (!s.Arm()) throw SystemError(GetLastError(), "cannot watch '" + root + "'");
}

FolderWatch::~FolderWatch() = default;

const std::string& FolderWatch::Root() const { return state_->root; }

std::size_t FolderWatch::WatchedFolders() const {
  const State& s = *state_;
  if (!s.rootPresent || !s.tree.IsOpen()) return 0;
  return s.Visit(s.systemRoot, 0);
}

void FolderWatch::Stop() { SetEvent(state_->stop); }

Burst FolderWatch::WaitForBurst() {
  State& s = *state_;
  Burst burst;
  s.seen.clear();
  s.written.clear();
  Clock::time_point first{}, last{};
  bool gathering = false, held = false;
  for (;;) {
    DWORD timeout = s.above.IsOpen() ? INFINITE : static_cast<DWORD>(kRootCheck.count());
    if (gathering) {
      const Clock::time_point now = Clock::now();
      Clock::time_point end = std::min(last + s.times.settle, first + s.times.longest);
      if (now >= end) {
        // Files still open for writing hold the burst back, up to the bound; they are
        // asked again after each settle time.
        if (now < first + s.times.writing && s.StillWritten()) {
          held = true;
          end = std::min(now + std::max(s.times.settle, milliseconds(10)), first + s.times.writing);
        } else if (held) {
          // The writer has just closed: a slow save's rename of its temporary file
          // comes in the same burst.
          held = false;
          end = now + s.times.settle;
        } else {
          s.written.clear();
          burst.rootPresent = s.rootPresent;
          return burst;
        }
      }
      timeout = static_cast<DWORD>(std::chrono::ceil<milliseconds>(end - now).count());
    }
    HANDLE waits[3] = {s.stop};
    DWORD count = 1, treeAt = MAXDWORD, aboveAt = MAXDWORD;
    if (s.tree.pending) {
      treeAt = count;
      waits[count++] = s.tree.overlapped.hEvent;
    }
    if (s.above.pending) {
      aboveAt = count;
      waits[count++] = s.above.overlapped.hEvent;
    }
    const DWORD ready = WaitForMultipleObjects(count, waits, FALSE, timeout);
    if (ready == WAIT_OBJECT_0) {
      burst.stopped = true;
      burst.rootPresent = s.rootPresent;
      return burst;
    }
    if (ready == WAIT_FAILED) throw SystemError(GetLastError(), "cannot wait for changes");
    bool any = false;
    if (ready == WAIT_TIMEOUT) {
      if (!s.above.IsOpen()) any = s.CheckRoot(burst);
    } else if (ready - WAIT_OBJECT_0 == treeAt) {
      any = s.ReadTree(burst);
    } else if (ready - WAIT_OBJECT_0 == aboveAt) {
      any = s.ReadAbove(burst);
    }
    if (any) {
      last = Clock::now();
      if (!gathering) first = last;
      gathering = true;
    }
  }
}

}  // namespace fw::watch
