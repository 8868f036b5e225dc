#pragma once

#include "MOXLoggingCategory.h"

// "Main": the program entry's category; its info output is on by default.
MOX_DECLARE_LOGGING_CATEGORY(MainLog)
