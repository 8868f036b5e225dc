/*
 * Reduces a series to the few points a chart of a given pixel width can show, keeping each pixel
 * column's first, lowest, highest and last point. An extrema index, built once per series, holds
 * the positions of the lowest and highest values of blocks that double in size, so a long run is
 * answered from a few blocks instead of point by point. The cache keeps one index per field name
 * behind a mutex. An index holds positions, not values, so it is only valid with the series it was
 * built from.
 */
#include "LogSeriesThinning.h"

#include <QtCore/QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {

// An index of -1 means no usable value yet. The strict comparisons keep the earlier point when
// values tie.
void take(const LogSeries &data, qsizetype low, qsizetype high, qsizetype &bestLow, qsizetype &bestHigh)
{
    if (low >= 0 && (bestLow < 0 || data.y(low) < data.y(bestLow))) bestLow = low;
    if (high >= 0 && (bestHigh < 0 || data.y(high) > data.y(bestHigh))) bestHigh = high;
}

// NaN is kept out here because a NaN held as best would lose no later comparison and so would
// never be replaced.
void takePoint(const LogSeries &data, qsizetype i, qsizetype &bestLow, qsizetype &bestHigh)
{
    if (!std::isnan(data.y(i))) take(data, i, i, bestLow, bestHigh);
}

// Index of the first point with x >= t.
qsizetype lowerBoundX(const LogSeries &series, double t)
{
    return std::lower_bound(series.cbegin(), series.cend(), t,
                            [](const QPointF &p, double value) { return p.x() < value; }) - series.cbegin();
}

// Index of the first point with x > t.
qsizetype upperBoundX(const LogSeries &series, double t)
{
    return std::upper_bound(series.cbegin(), series.cend(), t,
                            [](double value, const QPointF &p) { return value < p.x(); }) - series.cbegin();
}

} // namespace

// Level 0 covers complete base blocks only; points left over at the end are in no block. Each
// further level joins pairs and drops an odd last block, so 5 blocks give levels of 5, 2 and 1. A
// block holding nothing but NaN stores -1. Equal times still count as ascending.
LogSeriesExtremaIndex::LogSeriesExtremaIndex(const LogSeries &series)
{
    const LogSeries &data = series;
    const qsizetype count = series.size();
    for (qsizetype i = 1; i < count && ascending; ++i) {
        ascending = !(data.x(i) < data.x(i - 1));
    }
    const qsizetype baseBlock = qsizetype(1) << kBaseShift;
    QList<qsizetype> levelLow(count >> kBaseShift);
    QList<qsizetype> levelHigh(count >> kBaseShift);
    for (qsizetype b = 0; b < levelLow.size(); ++b) {
        qsizetype low = -1, high = -1;
        for (qsizetype i = b * baseBlock; i < (b + 1) * baseBlock; ++i) {
            takePoint(data, i, low, high);
        }
        levelLow[b] = low;
        levelHigh[b] = high;
    }
    while (!levelLow.isEmpty()) {
        const qsizetype parents = levelLow.size() / 2;
        QList<qsizetype> nextLow(parents);
        QList<qsizetype> nextHigh(parents);
        for (qsizetype b = 0; b < parents; ++b) {
            qsizetype low = levelLow[2 * b], high = levelHigh[2 * b];
            take(data, levelLow[2 * b + 1], levelHigh[2 * b + 1], low, high);
            nextLow[b] = low;
            nextHigh[b] = high;
        }
        lowest.append(std::move(levelLow));
        highest.append(std::move(levelHigh));
        levelLow = std::move(nextLow);
        levelHigh = std::move(nextHigh);
    }
}

// Walks [begin, end) from the left, taking single points until a base block starts at i and fits,
// then the largest block that does both. Seven base blocks from 0 are read as blocks of 4, 2 and
// 1. The end must not pass the size the index was built for, since every block that fits is
// assumed to exist. Both results stay -1 for an empty or all-NaN range.
void LogSeriesExtremaIndex::extremes(const LogSeries &data, qsizetype begin, qsizetype end, qsizetype &low, qsizetype &high) const
{
    low = high = -1;
    const qsizetype baseMask = (qsizetype(1) << kBaseShift) - 1;
    qsizetype i = begin;
    while (i < end) {
        if ((i & baseMask) != 0 || i + baseMask + 1 > end) {
            takePoint(data, i, low, high);
            ++i;
            continue;
        }
        int level = 0;
        while (level + 1 < lowest.size()) {
            const qsizetype size = qsizetype(1) << (kBaseShift + level + 1);
            if ((i & (size - 1)) != 0 || i + size > end) break;
            ++level;
        }
        const qsizetype block = i >> (kBaseShift + level);
        take(data, lowest[level][block], highest[level][block], low, high);
        i += qsizetype(1) << (kBaseShift + level);
    }
}

namespace LogSeriesThinning {

QList<QPointF> thin(const LogSeries &data, const LogSeriesExtremaIndex &index, double minX, double maxX, int pixelWidth)
{
    QList<QPointF> points;
    // Written as a negation so that a NaN bound is turned away too.
    if (pixelWidth <= 0 || !(minX < maxX)) {
        return points;
    }
    const qsizetype first = lowerBoundX(data, minX);
    const qsizetype last = upperBoundX(data, maxX); // one past the window
    if (first >= last) {
        return points;
    }
    const qsizetype window = last - first;
    // Four points per pixel column: at a width of 1000, a window of up to 4000 points is returned
    // whole.
    const qsizetype budget = qsizetype(4) * pixelWidth;
    if (window <= budget) {
        points.reserve(window);
        for (qsizetype i = first; i < last; ++i) {
            points.append(data.at(i));
        }
        return points;
    }

    points.reserve(budget);
    const double span = maxX - minX;
    // Over 0 to 10 at width 100, x = 2.57 falls in bucket 25; x = 10 would give 100 and is clamped
    // to 99.
    const auto bucketOf = [minX, span, pixelWidth](double x) {
        return std::clamp<qsizetype>(qsizetype((x - minX) / span * pixelWidth), 0, pixelWidth - 1);
    };
    const auto emitBucket = [&points, &data](qsizetype a, qsizetype b, qsizetype c, qsizetype d) {
        // Sorting restores log order and puts repeats side by side: 7, 9, 7, 12 is emitted as 7,
        // 9, 12.
        qsizetype indices[4] = {a, b, c, d};
        std::sort(indices, indices + 4);
        for (int k = 0; k < 4; ++k) {
            if (k == 0 || indices[k] != indices[k - 1]) {
                points.append(data.at(indices[k]));
            }
        }
    };
    if (index.ascending) {
        // The bucket grows with x, so each bucket's points are one run of the window: find where
        // the run ends by binary search and take its extremes from the index. A first point whose
        // y is NaN stands for the bucket's lowest and highest, as a plain walk would keep it.
        for (qsizetype runStart = first; runStart < last;) {
            const qsizetype bucket = bucketOf(data.x(runStart));
            // The lower limit of runStart + 1 makes each pass advance by at least one point.
            const qsizetype runEnd = std::max<qsizetype>(runStart + 1, std::partition_point(data.begin() + runStart, data.begin() + last,
                                                          [&](const QPointF &p) { return bucketOf(p.x()) <= bucket; }) - data.begin());
            qsizetype low = runStart;
            qsizetype high = runStart;
            if (!std::isnan(data.y(runStart))) {
                index.extremes(data, runStart, runEnd, low, high);
            }
            emitBucket(runStart, low, high, runEnd - 1);
            runStart = runEnd;
        }
        return points;
    }
    // A log whose clock went backwards: one walk, a bucket emitted whenever it changes.
    qsizetype bucket = -1;
    qsizetype firstIdx = 0, lowIdx = 0, highIdx = 0, lastIdx = 0;
    // A bucket entered again after a step back in time is emitted again, so the result may outgrow
    // the reserved budget.
    for (qsizetype i = first; i < last; ++i) {
        const qsizetype b = bucketOf(data.x(i));
        if (b != bucket) {
            if (bucket >= 0) {
                emitBucket(firstIdx, lowIdx, highIdx, lastIdx);
            }
            bucket = b;
            firstIdx = lowIdx = highIdx = lastIdx = i;
            continue;
        }
        if (data.y(i) < data.y(lowIdx)) lowIdx = i;
        if (data.y(i) > data.y(highIdx)) highIdx = i;
        lastIdx = i;
    }
    // Buckets are emitted on a change, which the last one never sees.
    if (bucket >= 0) {
        emitBucket(firstIdx, lowIdx, highIdx, lastIdx);
    }
    return points;
}

// False for a series that is empty or all NaN, with min and max left untouched.
bool range(const LogSeries &series, const LogSeriesExtremaIndex &index, double &min, double &max)
{
    qsizetype low = -1;
    qsizetype high = -1;
    index.extremes(series, 0, series.size(), low, high);
    if (low < 0 || high < 0) {
        return false;
    }
    min = series.y(low);
    max = series.y(high);
    return true;
}

} // namespace LogSeriesThinning

// Null when the field has no index yet.
std::shared_ptr<const LogSeriesExtremaIndex> LogSeriesIndexCache::find(const QString &fieldName) const
{
    const QMutexLocker lock(&_mutex);
    return _indexes.value(fieldName);
}

std::shared_ptr<const LogSeriesExtremaIndex> LogSeriesIndexCache::indexFor(const QString &fieldName, const LogSeries &series)
{
    if (std::shared_ptr<const LogSeriesExtremaIndex> known = find(fieldName)) {
        return known;
    }
    // Built outside the lock: another field's chart need not wait for this one.
    auto built = std::make_shared<const LogSeriesExtremaIndex>(series);
    // Another thread may have stored an index for this field during the build; the stored one
    // wins, so callers share it and this one is dropped.
    const QMutexLocker lock(&_mutex);
    auto it = _indexes.constFind(fieldName);
    if (it != _indexes.cend()) {
        return it.value();
    }
    _indexes.insert(fieldName, built);
    return built;
}

// Replaces an index already held for the field; callers still holding the old one keep it alive.
void LogSeriesIndexCache::insert(const QString &fieldName, std::shared_ptr<const LogSeriesExtremaIndex> index)
{
    const QMutexLocker lock(&_mutex);
    _indexes.insert(fieldName, std::move(index));
}
