#pragma once

// Counts the heap allocations of the whole benchmark program: a benchmark that lists
// BenchAllocationCounter.cpp among its sources gets the global operator new replaced by one
// that counts, and reads the count before and after the work it measures.

#include <QtCore/QtGlobal>

namespace BenchAllocations {

/// Allocations through operator new since the program started.
quint64 count();

} // namespace BenchAllocations
