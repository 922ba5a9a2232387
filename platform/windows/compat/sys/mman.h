// Anonymous mappings only, on VirtualAlloc.
#pragma once
#include <sys/types.h>
#define PROT_NONE 0
#define PROT_READ 1
#define PROT_WRITE 2
#define MAP_PRIVATE 2
#define MAP_ANONYMOUS 0x20
#define MAP_ANON MAP_ANONYMOUS
// Zero, so or-ing it into the flags changes nothing: mmap reserves and commits the whole length in
// one step either way.
#define MAP_NORESERVE 0
#define MAP_FAILED ((void*)-1)
#ifdef __cplusplus
extern "C" {
#endif
void* mmap(void* address, size_t length, int prot, int flags, int fd, long long offset);
int munmap(void* address, size_t length);
#ifdef __cplusplus
}
#endif
