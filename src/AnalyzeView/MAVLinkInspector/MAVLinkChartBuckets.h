#pragma once

// The chart samples of one field: every sample is folded into a minimum/maximum bucket of one
// plot pixel's time, and each closed bucket leaves two points in a ring of at most two points per
// pixel, so a field costs the same whatever its message rate. Also tracks the value extent seen
// (for the automatic value axis).

#include <QtCore/QList>
#include <QtCore/QPointF>

#include <cfloat>
#include <deque>
#include <limits>
#include <utility>

class MAVLinkChartBuckets
{
public:
    static constexpr double tolerance = 1e-6;

    /// Starts afresh with `bucketCount` buckets (at least 1) of `bucketDurationMs` each.
    void reset(int bucketCount, double bucketDurationMs);
    /// Empties everything and forgets the bucket layout (the field left its chart).
    void clear();

    /// Takes one sample at `nowMs`. With `trackExtent` the value extent is updated; returns true
    /// when it changed.
    bool addSample(double nowMs, double value, bool trackExtent);

    /// The stored points oldest first, then the open bucket at `nowMs`.
    QList<QPointF> points(double nowMs) const;

    int bucketCount() const { return _bucketCount; }
    double bucketDurationMs() const { return _bucketDurationMs; }
    qsizetype storedPointCount() const { return _points.size(); }
    double yMinimum() const { return _yMin; }
    double yMaximum() const { return _yMax; }
    bool hasExtent() const { return _yMin <= _yMax; }

private:
    void _flush();
    void _resetExtent();
    /// Keeps the running minimum and maximum of the stored points as one is appended (the ring
    /// drops the oldest points in the order they came, so a monotonic queue per side suffices).
    void _notePoint(double value);

    int _ringPosition = 0;
    int _bucketCount = 0;
    double _bucketDurationMs = 0.0;
    double _bucketStartMs = -1.0;
    double _bucketMin = 0.0;
    double _bucketMax = 0.0;
    double _yMin = DBL_MAX;
    double _yMax = std::numeric_limits<double>::lowest();
    QList<QPointF> _points;
    qint64 _pointSequence = 0;                         ///< points stored since the last reset
    std::deque<std::pair<qint64, double>> _minQueue;   ///< increasing values, oldest first
    std::deque<std::pair<qint64, double>> _maxQueue;   ///< decreasing values, oldest first
};
