/*
 * Returns the stored delay and then grows it for the following call. With the default values the
 * delays run 1000, 2000, 4000, 8000, 16000 and then stay at 30000.
 */
#include "ExponentialBackoff.h"

#include <algorithm>
#include <cmath>

ExponentialBackoff::ExponentialBackoff(qint64 initialMs, double factor, qint64 maxMs, qint64 maxRequestedMs)
    : initialDelayMs(initialMs)
    , multiplier(factor)
    , maxDelayMs(maxMs)
    , maxRequestedDelayMs(maxRequestedMs)
    , currentDelayMs(initialMs)
{
}

qint64 ExponentialBackoff::next(qint64 requestedMs)
{
    // Keeps the clamp's upper bound from falling below its lower one when the ceiling is small or
    // 0.
    const qint64 upperBound = std::max(currentDelayMs, maxRequestedDelayMs);
    const qint64 result = std::clamp(requestedMs, currentDelayMs, upperBound);

    const double product = static_cast<double>(currentDelayMs) * multiplier;
    // Tested as a double, before the cast, so a huge or NaN product ends at the cap.
    if (!std::isnan(product) && (product < static_cast<double>(maxDelayMs))) {
        currentDelayMs = static_cast<qint64>(std::trunc(product));
    } else {
        currentDelayMs = maxDelayMs;
    }

    ++attempts;
    return result;
}

void ExponentialBackoff::reset()
{
    currentDelayMs = initialDelayMs;
    attempts = 0;
}
