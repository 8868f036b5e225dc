#include "LogChartLine.h"

#include "LogFileParser.h"
#include "LogSeriesThinning.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFutureWatcher>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <cmath>
#include <limits>

struct LogChartLine::Result
{
    QList<QPointF> points;
    double minY = std::numeric_limits<double>::quiet_NaN();
    double maxY = std::numeric_limits<double>::quiet_NaN();
    bool fullKnown = false;
    double fullMin = std::numeric_limits<double>::quiet_NaN();
    double fullMax = std::numeric_limits<double>::quiet_NaN();
};

LogChartLine::LogChartLine(QObject *parent)
    : LogChartFeed(parent)
{
}

LogChartLine::~LogChartLine() = default;

void LogChartLine::setFieldName(const QString &fieldName)
{
    if (_fieldName != fieldName) {
        _fieldName = fieldName;
        emit fieldNameChanged();
        logChanged();
    }
}

// Another log, or another field: what was known of the old one's range no longer holds.
void LogChartLine::logChanged()
{
    _fullKnown = false;
    if (!std::isnan(_fullMin) || !std::isnan(_fullMax)) {
        _fullMin = _fullMax = std::numeric_limits<double>::quiet_NaN();
        emit fullRangeChanged();
    }
    inputsChanged();
}

void LogChartLine::inputsChanged()
{
    ++_generation;
    _setCurrent(false);
    LogChartFeed::inputsChanged();
}

void LogChartLine::update()
{
    if (_running) {
        return; // the task's end starts the next one
    }
    LogFileParser *parser = logParser();
    const bool usable = parser && parser->parseComplete() && !_fieldName.isEmpty() && pixelWidth() > 0 && viewMin() < viewMax();
    if (!usable) {
        _show(Result());
        _setCurrent(true);
        return;
    }
    _running = true;
    const quint64 generation = _generation;
    const LogSeries series = parser->seriesCopy(_fieldName);
    const std::shared_ptr<LogSeriesIndexCache> cache = parser->indexCache();
    const QString fieldName = _fieldName;
    const double windowMin = viewMin();
    const double windowMax = viewMax();
    const int columns = pixelWidth();
    const bool wantFull = !_fullKnown;
    // A watcher of this line's own: should the line go first, the result goes with it.
    auto *watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation]() {
        Result result = watcher->future().takeResult();
        watcher->deleteLater();
        _finish(generation, std::move(result));
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [=]() {
        Result result;
        result.fullKnown = wantFull;
        if (series.isEmpty()) {
            return result;
        }
        const std::shared_ptr<const LogSeriesExtremaIndex> index = cache->indexFor(fieldName, series);
        result.points = LogSeriesThinning::thin(series, *index, windowMin, windowMax, columns);
        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
        for (const QPointF &point : std::as_const(result.points)) {
            low = std::min(low, point.y());
            high = std::max(high, point.y());
        }
        if (low <= high) {
            result.minY = low;
            result.maxY = high;
        }
        double min = 0;
        double max = 0;
        if (wantFull && LogSeriesThinning::range(series, *index, min, max)) {
            result.fullMin = min;
            result.fullMax = max;
        }
        return result;
    }));
}

void LogChartLine::_finish(quint64 generation, Result &&result)
{
    _running = false;
    if (generation != _generation) {
        update(); // the inputs moved on while it ran
        return;
    }
    _show(result);
    if (result.fullKnown) {
        _fullKnown = true;
        const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        if (!same(result.fullMin, _fullMin) || !same(result.fullMax, _fullMax)) {
            _fullMin = result.fullMin;
            _fullMax = result.fullMax;
            emit fullRangeChanged();
        }
    }
    _setCurrent(true);
}

void LogChartLine::_show(const Result &result)
{
    showPoints(result.points);
    _pointCount = int(result.points.size());
    _minY = result.minY;
    _maxY = result.maxY;
    emit pointsChanged();
}

void LogChartLine::_setCurrent(bool current)
{
    if (_current != current) {
        _current = current;
        emit currentChanged();
    }
}
