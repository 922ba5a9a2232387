// The browser build's malloc.h: the C library's own, plus the tuning call that
// main() makes for glibc. The browser's allocator has no such knob.
#pragma once
#include_next <malloc.h>

#ifndef M_MMAP_THRESHOLD
#define M_MMAP_THRESHOLD (-3)
static inline int mallopt(int, int) { return 1; }
#endif
