// Folder listing with UTF-8 names and entry types, on FindFirstFileW.
#pragma once
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { DT_UNKNOWN = 0, DT_FIFO = 1, DT_CHR = 2, DT_DIR = 4, DT_BLK = 6, DT_REG = 8, DT_LNK = 10, DT_SOCK = 12 };

struct dirent {
  unsigned long long d_ino;
  unsigned char d_type;
  char d_name[1024];  // a UTF-16 name of up to 255 units is at most 765 UTF-8 bytes
};
typedef struct FW_DIR DIR;

DIR* opendir(const char* path);
DIR* fdopendir(int fd);
struct dirent* readdir(DIR* dir);
int closedir(DIR* dir);
int dirfd(DIR* dir);

#ifdef __cplusplus
}
#endif
