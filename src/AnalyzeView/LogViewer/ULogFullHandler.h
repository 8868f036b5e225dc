#pragma once
#include "LogParseResult.h"
