#pragma once

#include <QtCore/QtGlobal>

/// The transfer rate shown beside a log being downloaded: the rate of each window of the
/// download (half a second or more) folded into a running average, so that the figure reads
/// steadily. While no rate is known yet (none measured, or only stalls), a window's rate is taken
/// as it is: folded into nothing, the first windows would show a twentieth of the real rate and
/// need some ten seconds to come near it, longer than most logs take on a fast link.
namespace OnboardLogTransferRate {

/// The average after a window that brought `windowBytes` in `windowMs` (more than 0), from the
/// average `bytesPerSecond`.
inline double folded(double bytesPerSecond, double windowBytes, qint64 windowMs)
{
    const double windowBytesPerSecond = windowBytes / (double(windowMs) / 1000.0);
    if (bytesPerSecond <= 0.0) {
        return windowBytesPerSecond;
    }
    return (windowBytesPerSecond * 0.05) + (bytesPerSecond * 0.95);
}

} // namespace OnboardLogTransferRate
