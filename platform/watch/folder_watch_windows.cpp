// FolderWatch on ReadDirectoryChangesW: one handle on the root watches the whole
// tree, so folders made later need nothing more. The directory handle and the stop
// event live in the descriptor fields (a handle's value fits in 32 bits).
#include <windows.h>

#include <cstdint>
#include <system_error>
#include <vector>

#include "platform/watch/folder_watch.h"
#include "platform/windows/wide.h"

namespace fw::watch {
namespace {

using Clock = std::chrono::steady_clock;

HANDLE AsHandle(int value) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(value));
}
int AsInt(HANDLE handle) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

[[noreturn]] void ThrowLastError(const std::string& what) {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                          FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                          FILE_NOTIFY_CHANGE_ATTRIBUTES;

}  // namespace

FolderWatch::FolderWatch(const std::string& root, int depth, WatchTimes times)
    : root_(root), depth_(depth), times_(times) {
  while (root_.size() > 1 && (root_.back() == '/' || root_.back() == '\\')) root_.pop_back();
  // "/C:/dir" above the platform layer is "C:/dir" to the system.
  const bool drive = root_.size() >= 3 && root_[0] == '/' && root_[2] == ':';
  const HANDLE folder = CreateFileW(fw::windows::Wide(drive ? root_.substr(1) : root_).c_str(), FILE_LIST_DIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED,
                                    nullptr);
  if (folder == INVALID_HANDLE_VALUE) ThrowLastError("cannot watch " + root_);
  const HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (stop == nullptr) {
    CloseHandle(folder);
    ThrowLastError("cannot watch " + root_);
  }
  inotify_ = AsInt(folder);
  stop_ = AsInt(stop);
  folders_[0] = Folder{root_, 0};
}

FolderWatch::~FolderWatch() {
  CloseHandle(AsHandle(inotify_));
  CloseHandle(AsHandle(stop_));
}

void FolderWatch::Stop() {
  SetEvent(AsHandle(stop_));
}

void FolderWatch::WatchTree(const std::string&, int) {}

bool FolderWatch::ReadEvents(Burst&) {
  return false;
}

void FolderWatch::Note(Burst& burst, std::string path) {
  if (seen_.insert(path).second) burst.paths.push_back(std::move(path));
}

Burst FolderWatch::WaitForBurst() {
  Burst burst;
  seen_.clear();
  Clock::time_point first{}, last{};
  bool gathering = false;
  alignas(DWORD) static thread_local std::uint8_t buffer[64 * 1024];
  const HANDLE folder = AsHandle(inotify_);
  const HANDLE stop = AsHandle(stop_);
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (overlapped.hEvent == nullptr) ThrowLastError("cannot wait for changes");
  struct Close {
    HANDLE h;
    ~Close() { CloseHandle(h); }
  } closeEvent{overlapped.hEvent};
  for (;;) {
    ResetEvent(overlapped.hEvent);
    if (!ReadDirectoryChangesW(folder, buffer, sizeof buffer, TRUE, kFilter, nullptr, &overlapped,
                               nullptr)) {
      ThrowLastError("cannot wait for changes");
    }
    DWORD timeout = INFINITE;
    if (gathering) {
      const Clock::time_point end = std::min(last + times_.settle, first + times_.longest);
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
      timeout = left <= 0 ? 0 : static_cast<DWORD>(left);
    }
    const HANDLE waits[2] = {overlapped.hEvent, stop};
    const DWORD ready = WaitForMultipleObjects(2, waits, FALSE, timeout);
    DWORD bytes = 0;
    if (ready != WAIT_OBJECT_0) {
      CancelIoEx(folder, &overlapped);
      GetOverlappedResult(folder, &overlapped, &bytes, TRUE);
      if (ready == WAIT_OBJECT_0 + 1) {
        burst.stopped = true;
        return burst;
      }
      if (ready == WAIT_TIMEOUT) return burst;
      ThrowLastError("cannot wait for changes");
    }
    if (!GetOverlappedResult(folder, &overlapped, &bytes, FALSE)) {
      if (GetLastError() != ERROR_NOTIFY_ENUM_DIR) ThrowLastError("cannot wait for changes");
      bytes = 0;
    }
    if (bytes == 0) {
      // The system's buffer overflowed: anything may have changed.
      burst.overflow = true;
    } else {
      for (DWORD at = 0;;) {
        const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + at);
        std::string name = fw::windows::Narrow(
            std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t)));
        for (char& c : name) {
          if (c == '\\') c = '/';
        }
        // Deeper than the listers look, a change is still one of its folder at that depth.
        int level = 0;
        std::size_t cut = std::string::npos;
        for (std::size_t i = 0; i < name.size(); ++i) {
          if (name[i] == '/' && ++level > depth_) {
            cut = i;
            break;
          }
        }
        Note(burst, root_ + "/" + (cut == std::string::npos ? name : name.substr(0, cut)));
        if (info->NextEntryOffset == 0) break;
        at += info->NextEntryOffset;
      }
    }
    last = Clock::now();
    if (!gathering) first = last;
    gathering = true;
  }
}

}  // namespace fw::watch
