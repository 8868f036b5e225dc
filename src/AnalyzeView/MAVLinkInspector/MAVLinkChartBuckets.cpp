/*
 * Thins a stream of samples to two points per time bucket, its lowest and highest value, so short
 * peaks stay visible. addSample() widens the open bucket or, once its time is over, flushes it
 * into a ring of finished points and opens the next. Two queues follow the ring's minimum and
 * maximum without scanning it, and the return value tells whether the vertical extent moved.
 * reset() has to set a bucket count first; until then, and after clear(), samples are ignored.
 */
#include "MAVLinkChartBuckets.h"

#include <QtCore/QtMath>

void MAVLinkChartBuckets::reset(int bucketCount, double bucketDurationMs)
{
    _bucketCount = qMax(1, bucketCount);
    _bucketDurationMs = bucketDurationMs;
    // A negative start marks that no bucket is open, so sample times must not be negative.
    _bucketStartMs = -1.0;
    _bucketMin = 0.0;
    _bucketMax = 0.0;
    _ringPosition = 0;
    _points.clear();
    _points.reserve(2 * _bucketCount);
    _pointSequence = 0;
    _minQueue.clear();
    _maxQueue.clear();
    _resetExtent();
}

void MAVLinkChartBuckets::clear()
{
    _bucketCount = 0;
    _bucketDurationMs = 0.0;
    _bucketStartMs = -1.0;
    _bucketMin = 0.0;
    _bucketMax = 0.0;
    _ringPosition = 0;
    _points.clear();
    _points.squeeze();
    _pointSequence = 0;
    _minQueue.clear();
    _maxQueue.clear();
    _resetExtent();
}

void MAVLinkChartBuckets::_resetExtent()
{
    // The inverted limits differ from any ordinary value, so the first tracked sample sets both.
    _yMin = DBL_MAX;
    _yMax = std::numeric_limits<double>::lowest();
}

bool MAVLinkChartBuckets::addSample(double nowMs, double value, bool trackExtent)
{
    if (_bucketCount <= 0) {
        return false;
    }

    if (_bucketStartMs < 0.0) {
        _bucketStartMs = nowMs;
        _bucketMin = value;
        _bucketMax = value;
        if (!trackExtent) {
            return false;
        }
        bool changed = false;
        if (qAbs(_yMin - value) > tolerance) {
            _yMin = value;
            changed = true;
        }
        if (qAbs(_yMax - value) > tolerance) {
            _yMax = value;
            changed = true;
        }
        return changed;
    }

    // With a start of 1000 and a duration of 100, a sample at 1099 still joins the bucket and one
    // at 1100 closes it. Inside a bucket the extent can only widen, as no point leaves the ring.
    if (nowMs < _bucketStartMs + _bucketDurationMs) {
        _bucketMin = qMin(_bucketMin, value);
        _bucketMax = qMax(_bucketMax, value);
        if (!trackExtent) {
            return false;
        }
        bool changed = false;
        if (value < _yMin - tolerance) {
            _yMin = value;
            changed = true;
        }
        if (value > _yMax + tolerance) {
            _yMax = value;
            changed = true;
        }
        return changed;
    }

    _flush();
    // Buckets start at the sample that opens them, not on a fixed grid, so a pause in the data
    // leaves no empty buckets.
    _bucketStartMs = nowMs;
    _bucketMin = value;
    _bucketMax = value;
    if (!trackExtent) {
        return false;
    }
    // The extent of what is still on the chart: points that left the ring no longer count.
    double lo = value;
    double hi = value;
    if (!_minQueue.empty()) {
        lo = qMin(lo, _minQueue.front().second);
        hi = qMax(hi, _maxQueue.front().second);
    }
    bool changed = false;
    // Unlike the widening above, this can also shrink the extent, once an old peak has left the
    // ring.
    if (qAbs(_yMin - lo) > tolerance) {
        _yMin = lo;
        changed = true;
    }
    if (qAbs(_yMax - hi) > tolerance) {
        _yMax = hi;
        changed = true;
    }
    return changed;
}

void MAVLinkChartBuckets::_flush()
{
    const int capacity = 2 * _bucketCount;
    // Both points sit at the middle of the bucket's time span, which draws its range as a vertical
    // stroke.
    const double t = _bucketStartMs + 0.5 * _bucketDurationMs;
    _notePoint(_bucketMin);
    _notePoint(_bucketMax);
    // While the ring is filling, the position stays 0 and the oldest point is the first one.
    if (_points.size() < capacity) {
        _points.append(QPointF(t, _bucketMin));
        _points.append(QPointF(t, _bucketMax));
        return;
    }
    // With 3 buckets the capacity is 6: the third overwrite leaves the position at 6, and the next
    // one starts again at 0.
    if (_ringPosition >= capacity) {
        _ringPosition = 0;
    }
    _points[_ringPosition] = QPointF(t, _bucketMin);
    _ringPosition = (_ringPosition + 1) % capacity;
    _points[_ringPosition] = QPointF(t, _bucketMax);
    ++_ringPosition;
}

void MAVLinkChartBuckets::_notePoint(double value)
{
    const qint64 sequence = _pointSequence++;
    // An older value that is not smaller can never be the minimum again, since the new one
    // outlives it. With 3 and 5 queued, a 4 removes the 5, and the front stays the minimum.
    while (!_minQueue.empty() && (_minQueue.back().second >= value)) {
        _minQueue.pop_back();
    }
    _minQueue.emplace_back(sequence, value);
    while (!_maxQueue.empty() && (_maxQueue.back().second <= value)) {
        _maxQueue.pop_back();
    }
    _maxQueue.emplace_back(sequence, value);
    // The ring holds the last 2 x bucket count points.
    const qint64 oldestKept = _pointSequence - 2 * static_cast<qint64>(_bucketCount);
    // With 3 buckets and 8 points noted, numbers 0 and 1 are dropped. The entry just added is
    // always recent enough to stay, so the queue cannot run empty here.
    while (_minQueue.front().first < oldestKept) {
        _minQueue.pop_front();
    }
    while (_maxQueue.front().first < oldestKept) {
        _maxQueue.pop_front();
    }
}

QList<QPointF> MAVLinkChartBuckets::points(double nowMs) const
{
    QList<QPointF> result;
    result.reserve(_points.size() + 2);
    const qsizetype count = _points.size();
    // Once the ring is full, the next slot to overwrite holds the oldest point, so reading from
    // there gives time order. A position equal to the count means the same as 0.
    const qsizetype start = (_ringPosition < count) ? _ringPosition : 0;
    for (qsizetype i = 0; i < count; ++i) {
        result.append(_points.at((start + i) % count));
    }
    // The open bucket is drawn at the current time so that the curve reaches it; a flat bucket
    // needs just one point.
    if (_bucketStartMs >= 0.0) {
        result.append(QPointF(nowMs, _bucketMin));
        if (qAbs(_bucketMax - _bucketMin) > tolerance) {
            result.append(QPointF(nowMs, _bucketMax));
        }
    }
    return result;
}
