#pragma once
#include_next <unistd.h>
#include <stdlib.h>
#include "posix_utf8.h"
