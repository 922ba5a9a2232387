#pragma once
#include_next <malloc.h>
// The system allocator hands large blocks back by itself; there is nothing to tune.
#define M_MMAP_THRESHOLD (-3)
static inline int mallopt(int, int) { return 1; }
