// The POSIX calls of compat/, on the wide Win32 and CRT functions.
#include <windows.h>

#include <direct.h>
#include <errno.h>
#include <limits.h>
#include <io.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <dirent.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <cctype>
#include <string>

#include "platform/windows/wide.h"

using fw::windows::Narrow;
using fw::windows::Wide;

namespace {

std::wstring WidePath(const char* path) {
  return fw::windows::SystemPath(path);
}
std::wstring WidePath(const std::string& path) {
  return fw::windows::SystemPath(path);
}
std::string PosixPath(const std::wstring& path) {
  return fw::windows::FolderPath(path);
}

// The folder each directory descriptor stands for. A descriptor's number is reused
// after close, and open overwrites the entry then.
std::mutex& FoldersLock() {
  static std::mutex m;
  return m;
}
std::map<int, std::string>& Folders() {
  // Allocated once and not deleted, so a descriptor call made while static objects are being
  // destroyed still finds the map.
  static auto* folders = new std::map<int, std::string>;
  return *folders;
}

// Returns a copy made under the lock, so callers can use it after another thread changes the map.
// An empty string means the descriptor is not a known folder. The mutex is not recursive: do not
// call this while holding it.
std::string FolderOf(int fd) {
  std::lock_guard lock(FoldersLock());
  const auto it = Folders().find(fd);
  return it == Folders().end() ? std::string() : it->second;
}

// name taken relative to the folder of dirfd, as the *at calls do.
bool AtPath(int dirfd, const char* name, std::string& path) {
  if (name == nullptr) {
    errno = EFAULT;
    return false;
  }
  // "/C:/x", "\x" and "C:\x" all count as absolute. The test of name[0] keeps an empty name from
  // being read past its terminator.
  const bool absolute = name[0] == '/' || name[0] == '\\' || (name[0] != 0 && name[1] == ':');
  if (dirfd == AT_FDCWD || absolute) {
    path = name;
    return true;
  }
  const std::string folder = FolderOf(dirfd);
  if (folder.empty()) {
    errno = EBADF;
    return false;
  }
  // With folder "/C:/data" and name "a.txt" this gives "/C:/data/a.txt".
  path = folder + "/" + name;
  return true;
}

int FromWin32Error(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first comparison a missing path would
  // pass as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// One open listing. It owns both the search handle and the descriptor until closedir. An invalid
// find handle in a live DIR means the folder had nothing to list.
struct FW_DIR {
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW data{};
  bool pending = false;  // data holds an entry not yet returned
  int fd = -1;
  dirent entry{};
};


namespace {
int OpenUtf8(const char* path, int flags, int mode) {
  const std::wstring wide = WidePath(path);
  if (flags & O_DIRECTORY) {
    // Tested before opening, because CreateFileW with backup semantics opens plain files as well
    // as folders.
    if (!IsFolder(wide)) {
      errno = GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES ? ENOENT : ENOTDIR;
      return -1;
    }
    // A real descriptor on the folder's handle, so close() works as everywhere; the
    // folder's path is kept beside it.
    const HANDLE handle = CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      errno = FromWin32Error(GetLastError());
      return -1;
    }
    // On success the descriptor owns the handle, and closing the descriptor closes both. On
    // failure the handle is still ours, hence the CloseHandle below.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY);
    if (fd < 0) {
      CloseHandle(handle);
      return -1;
    }
    std::lock_guard lock(FoldersLock());
    Folders()[fd] = path;
    return fd;
  }
  // Binary mode keeps the runtime from translating line ends, so the bytes read match st_size.
  // Child processes do not inherit the descriptor. A mode of 0 becomes read and write.
  const int fd = _wopen(wide.c_str(), (flags & ~O_DIRECTORY) | _O_BINARY | _O_NOINHERIT, mode ? mode : _S_IREAD | _S_IWRITE);
  if (fd >= 0) {
    std::lock_guard lock(FoldersLock());
    // The number may have belonged to a folder closed earlier, and closing leaves the map alone.
    // With a stale entry, fstat on this file would describe the old folder.
    Folders().erase(fd);
  }
  return fd;
}

timespec FromFileTime(FILETIME t) {
  // 100 ns ticks since 1601 to seconds since 1970.
  const unsigned long long ticks = (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  const unsigned long long unix = ticks - 116444736000000000ULL;
  timespec out{};
  out.tv_sec = static_cast<time_t>(unix / 10000000ULL);
  // A remainder of 5000000 ticks is half a second: times 100 it gives 500000000 ns.
  out.tv_nsec = static_cast<long>(unix % 10000000ULL * 100);
  return out;
}

// Shared by stat and fstat; the handle stays the caller's to close. Mode bits are made up from the
// file attributes, as no access list is read.
int FromHandle(HANDLE handle, struct stat* info) {
  BY_HANDLE_FILE_INFORMATION file{};
  if (!GetFileInformationByHandle(handle, &file)) {
    const DWORD type = GetFileType(handle);
    memset(info, 0, sizeof *info);
    // Consoles and pipes have no file information, so the call above fails for them; they are
    // still reported as valid, with only a type and one link.
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
      info->st_mode = type == FILE_TYPE_CHAR ? _S_IFCHR : _S_IFIFO;
      info->st_nlink = 1;
      return 0;
    }
    errno = FromWin32Error(GetLastError());
    return -1;
  }
  memset(info, 0, sizeof *info);
  const bool folder = file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  info->st_mode = folder ? (_S_IFDIR | 0755) : (_S_IFREG | 0644);
  // Clears the three write bits: 0644 becomes 0444, and 0755 becomes 0555.
  if (file.dwFileAttributes & FILE_ATTRIBUTE_READONLY) info->st_mode &= ~0222u;
  info->st_dev = file.dwVolumeSerialNumber;
  // Joins the two 32-bit halves: high 1 and low 2 give 4294967298. The index is unique only within
  // a volume, so compare it together with st_dev.
  info->st_ino = (static_cast<unsigned long long>(file.nFileIndexHigh) << 32) | file.nFileIndexLow;
  info->st_nlink = file.nNumberOfLinks;
  info->st_size = folder ? 0 : static_cast<long long>((static_cast<unsigned long long>(file.nFileSizeHigh) << 32) | file.nFileSizeLow);
  info->st_atim = FromFileTime(file.ftLastAccessTime);
  info->st_mtim = FromFileTime(file.ftLastWriteTime);
  // The last write time again, so a change of attributes alone does not show in st_ctim.
  info->st_ctim = FromFileTime(file.ftLastWriteTime);
  return 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  int mode = 0;
  // Callers pass a mode only when creating. Reading the variable argument without one would be
  // undefined behaviour.
  if (flags & _O_CREAT) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, int);
    va_end(args);
  }
  return OpenUtf8(path, flags, mode);
}

int openat(int dirfd, const char* name, int flags, ...) {
  int mode = 0;
  if (flags & _O_CREAT) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, int);
    va_end(args);
  }
  std::string path;
  if (!AtPath(dirfd, name, path)) return -1;
  return OpenUtf8(path.c_str(), flags, mode);
}

int stat(const char* path, struct stat* info) {
  // Opened for no access, which folders and files in use allow.
  const HANDLE handle = CreateFileW(WidePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = FromWin32Error(GetLastError());
    return -1;
  }
  const int result = FromHandle(handle, info);
  CloseHandle(handle);
  return result;
}

int fstat(int fd, struct stat* info) {
  const std::string folder = FolderOf(fd);
  // A folder descriptor is answered through its stored path, any other through the system handle
  // beneath it.
  if (!folder.empty()) return stat(folder.c_str(), info);
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  return FromHandle(handle, info);
}

int fstatat(int dirfd, const char* name, struct stat* info, int) {
  std::string path;
  if (!AtPath(dirfd, name, path)) return -1;
  // Uses the folder's own path instead of one ending in "/.". For AT_FDCWD, FolderOf is empty and
  // "." stays relative to the current directory.
  if (strcmp(name, ".") == 0 && !FolderOf(dirfd).empty()) path = FolderOf(dirfd);
  return stat(path.c_str(), info);
}

// Success means only that the name exists; mode and flags have no effect on the result.
int faccessat(int dirfd, const char* name, int mode, int) {
  std::string path;
  if (!AtPath(dirfd, name, path)) return -1;
  const std::wstring wide = WidePath(path);
  if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) {
    errno = FromWin32Error(GetLastError());
    return -1;
  }
  // Folders are always searchable; reading is checked by opening.
  (void)mode;
  return 0;
}

ssize_t readlink(const char* path, char* buffer, size_t size) {
  // The program's own file, as Linux names it.
  if (strcmp(path, "/proc/self/exe") == 0) {
    // The system's longest extended path is 32767 units, plus the terminator.
    std::wstring exe(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (length == 0) {
      errno = ENOENT;
      return -1;
    }
    exe.resize(length);
    const std::string text = PosixPath(exe);
    // As with POSIX readlink, a long result is cut and no terminator is written: a 20-byte path in
    // an 8-byte buffer returns 8. Callers must go by the returned length.
    const size_t n = text.size() < size ? text.size() : size;
    memcpy(buffer, text.data(), n);
    return static_cast<ssize_t>(n);
  }
  // Links are not followed here; an entry is what it is.
  errno = EINVAL;
  return -1;
}

ssize_t readlinkat(int dirfd, const char* name, char* buffer, size_t size) {
  std::string path;
  // "/proc/self/exe" starts with a slash, so it passes through unchanged and works with any dirfd.
  if (!AtPath(dirfd, name, path)) return -1;
  return readlink(path.c_str(), buffer, size);
}

char* realpath(const char* path, char* resolved) {
  const std::wstring wide = WidePath(path);
  // GetFullPathNameW only works on the text and does not look at the disk, so existence has to be
  // checked first.
  if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) {
    errno = FromWin32Error(GetLastError());
    return nullptr;
  }
  std::wstring full(32768, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  full.resize(length);
  const std::string text = PosixPath(full);
  if (resolved != nullptr) {
    // The caller's buffer must hold PATH_MAX bytes. strncpy adds no terminator when the text fills
    // its limit, so the last byte is set by hand.
    strncpy(resolved, text.c_str(), PATH_MAX - 1);
    resolved[PATH_MAX - 1] = 0;
    return resolved;
  }
  // With no buffer given, the result is allocated and the caller must free it.
  return _strdup(text.c_str());
}

// Variadic so that calls with and without a mode both compile; the mode is not read.
int mkdir(const char* path, ...) {
  return _wmkdir(WidePath(path).c_str());
}

int mkdirat(int dirfd, const char* name, int mode) {
  std::string path;
  if (!AtPath(dirfd, name, path)) return -1;
  (void)mode;
  return mkdir(path.c_str());
}

int rmdir(const char* path) {
  return _wrmdir(WidePath(path).c_str());
}

int unlink(const char* path) {
  const std::wstring wide = WidePath(path);
  // A read-only file cannot be deleted until it is made writable.
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  // The attribute call's result is not checked; for a missing file it is this call that sets
  // errno.
  return _wunlink(wide.c_str());
}

int unlinkat(int dirfd, const char* name, int flags) {
  std::string path;
  if (!AtPath(dirfd, name, path)) return -1;
  return (flags & AT_REMOVEDIR) ? rmdir(path.c_str()) : unlink(path.c_str());
}

char* getcwd(char* buffer, int size) {
  std::wstring cwd(32768, L'\0');
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(cwd.size()), cwd.data());
  if (length == 0 || length >= cwd.size()) {
    errno = ENOENT;
    return nullptr;
  }
  cwd.resize(length);
  const std::string text = PosixPath(cwd);
  // The size is ignored here, and the caller must free the copy.
  if (buffer == nullptr) return _strdup(text.c_str());
  // Equal is too small as well, because of the terminator: a 10-byte path needs a size of at least
  // 11.
  if (static_cast<std::size_t>(size) <= text.size()) {
    errno = ERANGE;
    return nullptr;
  }
  memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name) != nullptr) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

DIR* opendir(const char* path) {
  const int fd = OpenUtf8(path, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return nullptr;
  DIR* dir = fdopendir(fd);
  // fdopendir takes over the descriptor only when it succeeds, so after a failure it is closed
  // here.
  if (dir == nullptr) _close(fd);
  return dir;
}

DIR* fdopendir(int fd) {
  const std::string folder = FolderOf(fd);
  if (folder.empty()) {
    errno = EBADF;
    return nullptr;
  }
  auto* dir = new FW_DIR;
  dir->fd = fd;
  // Starting the search already fetches the first entry. It is kept in data and marked pending, so
  // that readdir returns it before asking for the next.
  dir->find = FindFirstFileExW(WidePath(folder + "/*").c_str(), FindExInfoBasic, &dir->data,
                               FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (dir->find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Finding no match is not an error: the DIR is returned with an invalid find handle, and
    // readdir ends at once.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) {
      errno = FromWin32Error(error);
      delete dir;
      return nullptr;
    }
  } else {
    dir->pending = true;
  }
  return dir;
}

struct dirent* readdir(DIR* dir) {
  for (;;) {
    if (!dir->pending) {
      if (dir->find == INVALID_HANDLE_VALUE || !FindNextFileW(dir->find, &dir->data)) return nullptr;
    }
    dir->pending = false;
    const std::string name = Narrow(dir->data.cFileName);
    // A name that does not fit is skipped whole rather than cut, since a cut name would not open.
    if (name.size() >= sizeof dir->entry.d_name) continue;
    memcpy(dir->entry.d_name, name.c_str(), name.size() + 1);
    const DWORD attributes = dir->data.dwFileAttributes;
    // Must come before the folder test, because a link to a folder carries the directory attribute
    // too.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      dir->entry.d_type = DT_UNKNOWN;  // a link: stat says what it leads to
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      dir->entry.d_type = DT_DIR;
    } else if (attributes & FILE_ATTRIBUTE_DEVICE) {
      dir->entry.d_type = DT_CHR;
    } else {
      dir->entry.d_type = DT_REG;
    }
    // Points into the DIR itself: the next readdir overwrites it and closedir frees it, so callers
    // must copy what they keep.
    return &dir->entry;
  }
}

int closedir(DIR* dir) {
  if (dir == nullptr) return -1;
  if (dir->find != INVALID_HANDLE_VALUE) FindClose(dir->find);
  // Also closes a descriptor that was handed to fdopendir, so its former owner must not close it
  // again.
  if (dir->fd >= 0) _close(dir->fd);
  delete dir;
  return 0;
}

int dirfd(DIR* dir) {
  // Still owned by the DIR; it works as the folder for the *at calls until closedir.
  return dir->fd;
}

// Only the length counts: the system picks the address, and the pages are zeroed, readable and
// writable.
void* mmap(void*, size_t length, int, int, int, long long) {
  void* p = VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (p == nullptr) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  return p;
}

// Windows frees only whole reservations: parts are decommitted, and the reservation
// goes when nothing in it is committed any more.
int munmap(void* address, size_t length) {
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(address, &info, sizeof info) == 0) {
    errno = EINVAL;
    return -1;
  }
  void* base = info.AllocationBase;
  // Decommits every page the range touches, so address and length should fall on page boundaries.
  // This comes before the walk, which must see the new state.
  VirtualFree(address, length, MEM_DECOMMIT);
  auto* at = static_cast<char*>(base);
  // Walks the reservation region by region until the base changes. After unmapping the middle of
  // three equal parts, the first is still committed, so the walk returns there. Once all three are
  // gone, it runs off the end and the reservation is released.
  for (;;) {
    if (VirtualQuery(at, &info, sizeof info) == 0 || info.AllocationBase != base) break;
    if (info.State == MEM_COMMIT) return 0;
    at += info.RegionSize;
  }
  // MEM_RELEASE requires the reservation's own base address and a size of 0.
  VirtualFree(base, 0, MEM_RELEASE);
  return 0;
}

}  // extern "C"
