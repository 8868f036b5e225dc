#pragma once

// What a chart of a log series can show in its pixels: per pixel column of a time window the
// first, lowest, highest and last sample, found without walking the window, so that a series of
// millions of samples is thinned in well under a millisecond on any thread.

#include "LogSeries.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QPointF>
#include <QtCore/QString>

#include <memory>

// Lowest and highest y of every aligned block of 2^(kBaseShift + level) points, as indices of the
// first point holding them (points whose y is NaN never win), so that the extremes of any index
// range are found from O(log n) blocks plus at most two short runs of single points. Built once per
// series in one pass; read-only afterwards, so it may be shared between threads.
struct LogSeriesExtremaIndex
{
    static constexpr int kBaseShift = 4;

    bool ascending = true; // x never runs backwards
    QList<QList<qsizetype>> lowest;
    QList<QList<qsizetype>> highest;

    explicit LogSeriesExtremaIndex(const LogSeries &series);

    // The first lowest and first highest non-NaN y in [begin, end); -1 for none.
    void extremes(const LogSeries &data, qsizetype begin, qsizetype end, qsizetype &low, qsizetype &high) const;
};

namespace LogSeriesThinning {

/// The points of `series` with minX <= x <= maxX; when there are more than four per pixel column,
/// per column (bucket) its first, lowest, highest and last point in time order, each point once.
QList<QPointF> thin(const LogSeries &series, const LogSeriesExtremaIndex &index, double minX, double maxX, int pixelWidth);

/// The lowest and highest y of the whole series (NaN values skipped); false when it has none.
bool range(const LogSeries &series, const LogSeriesExtremaIndex &index, double &min, double &max);

} // namespace LogSeriesThinning

/// The extrema indexes of one log's series, built on first use by whichever thread asks first and
/// shared from then on. Owned jointly by the parser and the chart tasks still running for it.
class LogSeriesIndexCache
{
public:
    std::shared_ptr<const LogSeriesExtremaIndex> find(const QString &fieldName) const;
    /// The index of the field, built from `series` when it is not known yet.
    std::shared_ptr<const LogSeriesExtremaIndex> indexFor(const QString &fieldName, const LogSeries &series);
    void insert(const QString &fieldName, std::shared_ptr<const LogSeriesExtremaIndex> index);

private:
    mutable QMutex _mutex;
    QHash<QString, std::shared_ptr<const LogSeriesExtremaIndex>> _indexes;
};
