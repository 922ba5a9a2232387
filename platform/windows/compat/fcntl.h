#pragma once
#include_next <fcntl.h>
#include "posix_utf8.h"
