// A folder only this process can use, removed whatever way the process ends.
//
// The folder is made with mode 0700 as "fernwick-archive-<pid>-XXXXXX" under $XDG_RUNTIME_DIR, else
// $TMPDIR, else /tmp. Three things remove it:
// - Remove() or the destructor, on every ordinary exit;
// - a small guardian process, forked when the folder is made, that waits on a pipe whose
//   writing end only this process holds: when this process ends by any path (std::exit,
//   SIGHUP, SIGKILL, a crash) the pipe reads end-of-file and the guardian removes the folder;
// - RemoveStaleFolders at the next start, for a folder whose process and guardian are both
//   gone (a power cut, or both killed at once).
// Removal never follows a symbolic link: it works through directory descriptors.
//
// On Windows (private_folder_windows.cpp) the folder is made under the user's temporary
// folder (GetTempPathW), readable by this user only; its path reads "/C:/…/" as every
// path above this layer does. The guardian is a copy of the program started in a mode of
// its own, which waits on this process's handle; removal never enters a reparse point.
#pragma once

#include <sys/types.h>

#include <string>

namespace fw::archive {

// The folder private folders are made in: $XDG_RUNTIME_DIR, $TMPDIR or /tmp, the first that
// is set, absolute and a folder. No trailing "/".
std::string PrivateBase();

// Removes every "fernwick-archive-<pid>-XXXXXX" folder of mode 0700 under base that belongs
// to this user and whose process no longer runs.
void RemoveStaleFolders(const std::string& base);

#ifndef _WIN32
// Removes name (a file or a whole tree) under the folder open as parentFd, without following
// symbolic links. Uses only system calls, so a forked child may call it.
void RemoveTreeAt(int parentFd, const char* name);
#endif

class PrivateFolder {
 public:
  enum class Guardian { Fork, None };

  // Throws std::runtime_error when the folder cannot be made.
  PrivateFolder(const std::string& base, Guardian guardian);
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Absolute, with a trailing "/".
  const std::string& path() const { return path_; }
#ifndef _WIN32
  // An O_DIRECTORY descriptor of the folder; everything is written relative to it.
  int fd() const { return fd_; }
#endif

  // Removes the folder now and stops the guardian. Safe to call twice.
  void Remove();

 private:
  std::string base_;
  std::string name_;
  std::string path_;
#ifdef _WIN32
  bool made_ = false;
  void* guardian_ = nullptr;  // the guardian's process handle
#elif defined(__EMSCRIPTEN__)
  int fd_ = -1;  // the browser opens no archive: nothing is made or guarded
#else
  int baseFd_ = -1;
  int fd_ = -1;
  int guardianPipe_ = -1;
  pid_t guardianPid_ = -1;
#endif
};

}  // namespace fw::archive
