#include "platform/archive/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace fw::archive {
namespace {

// Distinct enough that no folder of the user's is taken for one of ours.
constexpr const char* kPrefix = "fernwick-archive-";
constexpr std::size_t kSuffixLength = 6;  // mkdtemp's XXXXXX

bool IsFolder(const char* path) {
  struct stat info {};
  return path && path[0] == '/' && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Empties the folder open as fd. Passes are repeated until one finds nothing, because
// entries removed while a folder is being read may shift the ones not yet read.
void EmptyFolder(int fd) {
  alignas(LinuxDirent64) char buffer[2048];
  for (;;) {
    bool removedAny = false;
    lseek(fd, 0, SEEK_SET);
    for (;;) {
      const long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
        at += entry->d_reclen;
        if (IsDotOrDotDot(entry->d_name)) continue;
        RemoveTreeAt(fd, entry->d_name);
        removedAny = true;
      }
    }
    if (!removedAny) return;
  }
}

}  // namespace

void RemoveTreeAt(int parentFd, const char* name) {
  if (unlinkat(parentFd, name, 0) == 0 || errno == ENOENT) return;
  const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  EmptyFolder(fd);
  close(fd);
  unlinkat(parentFd, name, AT_REMOVEDIR);
}

std::string PrivateBase() {
  for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* value = std::getenv(variable);
    if (IsFolder(value)) {
      std::string base = value;
      while (base.size() > 1 && base.back() == '/') base.pop_back();
      return base;
    }
  }
  return "/tmp";
}

void RemoveStaleFolders(const std::string& base) {
  const int baseFd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (baseFd < 0) return;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(dup(baseFd)), closedir);
  std::vector<std::string> stale;
  if (dir) {
    while (const dirent* entry = readdir(dir.get())) {
      const std::string name = entry->d_name;
      if (name.rfind(kPrefix, 0) != 0) continue;
      char* end = nullptr;
      const long pid = std::strtol(name.c_str() + std::strlen(kPrefix), &end, 10);
      if (pid <= 0 || end == name.c_str() + std::strlen(kPrefix) || *end != '-') continue;
      if (std::strlen(end + 1) != kSuffixLength) continue;
      if (pid == getpid()) continue;
      // EPERM means a process of another user runs under that number: not stale.
      if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
      struct stat info {};
      if (fstatat(baseFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 07777) != 0700) {
        continue;
      }
      stale.push_back(name);
    }
  }
  for (const std::string& name : stale) RemoveTreeAt(baseFd, name.c_str());
  close(baseFd);
}

PrivateFolder::PrivateFolder(const std::string& base, Guardian guardian) : base_(base) {
  RemoveStaleFolders(base_);
  std::string pattern = base_ + "/" + kPrefix + std::to_string(getpid()) + "-XXXXXX";
  // mkdtemp makes the folder with mode 0700.
  if (!mkdtemp(pattern.data())) {
    throw std::runtime_error("cannot make a private folder in " + base_ + ": " +
                             std::strerror(errno));
  }
  name_ = pattern.substr(base_.size() + 1);
  path_ = pattern + "/";
  baseFd_ = open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fd_ = baseFd_ < 0
            ? -1
            : openat(baseFd_, name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    rmdir(pattern.c_str());
    if (baseFd_ >= 0) close(baseFd_);
    throw std::runtime_error("cannot open the private folder " + pattern + ": " +
                             std::strerror(error));
  }
  if (guardian == Guardian::None) return;

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;  // no guardian: the other two ways remain
  const pid_t pid = fork();
  if (pid == 0) {
    // The guardian: system calls only from here on.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE, SIGTSTP}) {
      sigaction(signal, &ignore, nullptr);
    }
    close(ends[1]);
    // Both descriptors are moved clear of 3 and 4 first: either may be 3 or 4 already, and
    // dup2 onto it would close the other before it is copied.
    const int pipeEnd = fcntl(ends[0], F_DUPFD, 5);
    const int base = fcntl(baseFd_, F_DUPFD, 5);
    if (pipeEnd < 0 || base < 0 || dup2(pipeEnd, 3) != 3 || dup2(base, 4) != 4) _exit(1);
    // A session of its own: a signal to the program's process group (Ctrl-C, a shell's
    // "kill -9 %1") or the terminal's hang-up does not reach the guardian.
    setsid();
    // Hold none of the parent's files open, its output pipes above all, so a reader of
    // the parent's output sees end-of-file when the parent ends.
    const int null = open("/dev/null", O_RDWR);
    for (int target = 0; target < 3; ++target) dup2(null, target);
    syscall(SYS_close_range, 5u, ~0u, 0u);
    prctl(PR_SET_NAME, "fernwick-clean");
    char byte;
    for (;;) {
      const ssize_t got = read(3, &byte, 1);
      if (got == 0 || (got < 0 && errno != EINTR)) break;
    }
    RemoveTreeAt(4, name_.c_str());
    _exit(0);
  }
  close(ends[0]);
  if (pid < 0) {
    close(ends[1]);
    return;
  }
  guardianPipe_ = ends[1];
  guardianPid_ = pid;
}

PrivateFolder::~PrivateFolder() {
  Remove();
}

void PrivateFolder::Remove() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
    RemoveTreeAt(baseFd_, name_.c_str());
    close(baseFd_);
    baseFd_ = -1;
  }
  if (guardianPipe_ >= 0) {
    close(guardianPipe_);
    guardianPipe_ = -1;
    while (waitpid(guardianPid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    guardianPid_ = -1;
  }
}

}  // namespace fw::archive
