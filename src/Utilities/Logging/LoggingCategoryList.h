#pragma once

// The fixed list of category names registered before main (LoggingCategoryList.cpp).
namespace MOXLoggingCategoryList {
extern const char *const names[];
extern const int count;
} // namespace MOXLoggingCategoryList
