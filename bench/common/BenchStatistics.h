#pragma once

// Figures over the windows or runs of a benchmark.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

namespace BenchStatistics {

/// The middle value (of an odd count; the upper middle of an even one); 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0.0;
    }
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

/// The mean; 0 for none.
inline double mean(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

} // namespace BenchStatistics
