// The archive door's writes on POSIX: openat, mkdirat and pwrite relative to the private
// folder's descriptor, O_NOFOLLOW and O_EXCL on every step, statvfs for the free room.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/archive/unpack_target.h"

namespace fw::archive {
namespace {

bool SafeComponent(const std::string& component) {
  return !component.empty() && component != "." && component != ".." &&
         component.find('/') == std::string::npos;
}

// Errors that belong to the entry (its name, or what is already there) rather than to the
// disk: the entry is left out and the rest goes on. Anything else ends the unpack.
bool EntryError(int error) {
  return error == EEXIST || error == ENOTDIR || error == EISDIR || error == ELOOP ||
         error == ENAMETOOLONG || error == EILSEQ || error == EINVAL;
}

WriteResult Failed(int error, const char* inTheWay) {
  if (!EntryError(error)) return {WriteResult::Kind::Full, std::strerror(error)};
  if (error == ENOTDIR || error == ELOOP) return {WriteResult::Kind::InTheWay, inTheWay};
  if (error == EEXIST || error == EISDIR) {
    return {WriteResult::Kind::InTheWay, "an entry of the same name came before it"};
  }
  return {WriteResult::Kind::InTheWay,
          std::string("a name this file system refuses: ") + std::strerror(error)};
}

std::string Join(const std::vector<std::string>& components, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) path += components[i] + "/";
  return path;
}

}  // namespace

struct UnpackTarget::Handles {
  int root = -1;
  int cachedFolder = -1;  // the folder the last file went into, kept open for the next one
  std::string cachedKey;
  int file = -1;
  int fileParent = -1;
  std::string fileName;

  void CloseCached() {
    if (cachedFolder >= 0) close(cachedFolder);
    cachedFolder = -1;
    cachedKey.clear();
  }
};

UnpackTarget::UnpackTarget(PrivateFolder& folder) : handles_(std::make_unique<Handles>()) {
  handles_->root = folder.fd();
  struct statvfs space {};
  if (fstatvfs(folder.fd(), &space) == 0) {
    freeBytes_ = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
    // File systems without a count of files (btrfs) report 0 of 0.
    if (space.f_files > 0) freeFiles_ = space.f_favail;
  }
}

UnpackTarget::~UnpackTarget() {
  Close();
  handles_->CloseCached();
}

WriteResult UnpackTarget::MakeFolder(const std::vector<std::string>& components, std::size_t count,
                                     const MadeFolder& made) {
  Handles& h = *handles_;
  if (count == 0) return {};
  const std::string key = Join(components, count);
  if (h.cachedFolder >= 0 && key == h.cachedKey) return {};
  h.CloseCached();
  // The door has checked the names; a second guard costs nothing where a slip would cost
  // a write outside the folder.
  for (std::size_t i = 0; i < count; ++i) {
    if (!SafeComponent(components[i])) return {WriteResult::Kind::InTheWay, "an unsafe name"};
  }
  int current = h.root;
  for (std::size_t i = 0; i < count; ++i) {
    const char* name = components[i].c_str();
    const bool madeHere = mkdirat(current, name, 0700) == 0;
    if (!madeHere && errno != EEXIST) {
      const int error = errno;
      if (current != h.root) close(current);
      return Failed(error, "a file of the same name is in the way of its folder");
    }
    const int next = openat(current, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    if (current != h.root) close(current);
    if (next < 0) return Failed(error, "a file of the same name is in the way of its folder");
    current = next;
    if (madeHere) {
      try {
        made(i + 1);
      } catch (...) {
        close(current);
        throw;
      }
    }
  }
  h.cachedFolder = current;
  h.cachedKey = key;
  return {};
}

WriteResult UnpackTarget::CreateFile(const std::vector<std::string>& components,
                                     const MadeFolder& made) {
  Handles& h = *handles_;
  Close();
  if (components.empty() || !SafeComponent(components.back())) {
    return {WriteResult::Kind::InTheWay, "an unsafe name"};
  }
  const std::size_t parents = components.size() - 1;
  if (WriteResult result = MakeFolder(components, parents, made); !result) return result;
  const int parent = parents == 0 ? h.root : h.cachedFolder;
  const char* name = components.back().c_str();
  const int fd = openat(parent, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Failed(errno, "a folder of the same name is in the way");
  h.file = fd;
  h.fileParent = parent;
  h.fileName = components.back();
  return {};
}

WriteResult UnpackTarget::Write(const void* data, std::size_t size, std::uint64_t offset) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = pwrite(handles_->file, bytes, size, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return {WriteResult::Kind::Full, std::strerror(written < 0 ? errno : ENOSPC)};
    bytes += written;
    size -= static_cast<std::size_t>(written);
    offset += static_cast<std::uint64_t>(written);
  }
  return {};
}

void UnpackTarget::Close() {
  Handles& h = *handles_;
  if (h.file >= 0) close(h.file);
  h.file = -1;
}

void UnpackTarget::Discard() {
  Handles& h = *handles_;
  if (h.file < 0) return;
  Close();
  unlinkat(h.fileParent, h.fileName.c_str(), 0);
}

}  // namespace fw::archive
