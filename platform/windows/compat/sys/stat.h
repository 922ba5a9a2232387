#pragma once
#include_next <sys/stat.h>
#include "../posix_utf8.h"
