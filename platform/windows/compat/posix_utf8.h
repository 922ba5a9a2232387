// The POSIX calls the program's folders use, for mingw-w64, forced into every file
// of the Windows build: paths are UTF-8 here and UTF-16 at the system, so every name
// opens whatever script it is written in. The runtime's narrow open, stat, mkdir …
// (ANSI code page) are declared under other names and ours take theirs. Directory
// descriptors are real descriptors (on the folder) with the folder's path beside them,
// which is all fdopendir, fstatat, faccessat and readlinkat need.
#pragma once

#define open fw_system_open
#define stat fw_system_stat
#define fstat fw_system_fstat
#define mkdir fw_system_mkdir
#define rmdir fw_system_rmdir
#define unlink fw_system_unlink
#define getcwd fw_system_getcwd
#include <io.h>
#include <direct.h>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/stat.h>
#include <stdio.h>
#include <time.h>
#include <wchar.h>
#undef open
#undef stat
#undef fstat
#undef mkdir
#undef rmdir
#undef unlink
#undef getcwd

#ifndef O_DIRECTORY
#define O_DIRECTORY 0x200000
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef AT_FDCWD
#define AT_FDCWD (-100)
#endif
#define AT_SYMLINK_NOFOLLOW 0x100
#define AT_EACCESS 0x200
#define AT_REMOVEDIR 0x200
#ifndef S_IFLNK
#define S_IFLNK 0xA000
#endif
#ifndef S_ISLNK
#define S_ISLNK(m) (((m) & S_IFMT) == S_IFLNK)
#endif
#ifndef S_ISSOCK
#define S_ISSOCK(m) 0
#endif
#ifndef X_OK
#define X_OK 1
#endif

struct stat {
  unsigned long long st_dev;  // volume serial number
  unsigned long long st_ino;  // file index on the volume
  unsigned int st_mode;
  unsigned int st_nlink;
  unsigned int st_uid, st_gid;
  unsigned long long st_rdev;
  long long st_size;
  struct timespec st_atim, st_mtim, st_ctim;
};

#ifdef __cplusplus
extern "C" {
#endif

int open(const char* path, int flags, ...);
int openat(int dirfd, const char* path, int flags, ...);
int stat(const char* path, struct stat* info);
int fstat(int fd, struct stat* info);
int fstatat(int dirfd, const char* name, struct stat* info, int flags);
int faccessat(int dirfd, const char* name, int mode, int flags);
ssize_t readlink(const char* path, char* buffer, size_t size);
ssize_t readlinkat(int dirfd, const char* name, char* buffer, size_t size);
char* realpath(const char* path, char* resolved);
int mkdir(const char* path, ...);
int mkdirat(int dirfd, const char* name, int mode);
int rmdir(const char* path);
int unlink(const char* path);
int unlinkat(int dirfd, const char* name, int flags);
int setenv(const char* name, const char* value, int overwrite);
char* getcwd(char* buffer, int size);

#ifdef __cplusplus
}
#endif

static inline struct tm* fw_localtime_r(const time_t* when, struct tm* out) {
  return localtime_s(out, when) == 0 ? out : 0;
}
#define localtime_r fw_localtime_r
