/*
 * Gathers the inputs of a chart series and leaves the working out of its points to a subclass.
 * Each changed input leads to inputsChanged(), which queues a single update(); the subclass
 * answers there and passes its points to showPoints(). A change of parser, or of its parse state,
 * takes the way through logChanged() first.
 */
#include "LogChartFeed.h"

#include "LogFileParser.h"

#include <QtCharts/QXYSeries>

LogChartFeed::LogChartFeed(QObject *parent)
    : QObject(parent)
{
}

LogChartFeed::~LogChartFeed() = default;

LogFileParser *LogChartFeed::logParser() const
{
    return _parser.data();
}

void LogChartFeed::setLogParser(LogFileParser *parser)
{
    if (_parser == parser) {
        return;
    }
    disconnect(_parserConnection);
    _parser = parser;
    if (parser) {
        // logChanged() is virtual, so a subclass's override sees the parser's later changes as
        // well as its replacement.
        _parserConnection = connect(parser, &LogFileParser::parseCompleteChanged, this, [this]() { logChanged(); });
    }
    emit logParserChanged();
    logChanged();
}

void LogChartFeed::setSeries(QObject *series)
{
    if (_series != series) {
        _series = series;
        emit seriesChanged();
        inputsChanged();
    }
}

void LogChartFeed::setViewMin(double viewMin)
{
    if (_viewMin != viewMin) {
        _viewMin = viewMin;
        emit viewChanged();
        inputsChanged();
    }
}

void LogChartFeed::setViewMax(double viewMax)
{
    if (_viewMax != viewMax) {
        _viewMax = viewMax;
        emit viewChanged();
        inputsChanged();
    }
}

void LogChartFeed::setPixelWidth(int pixelWidth)
{
    if (_pixelWidth != pixelWidth) {
        _pixelWidth = pixelWidth;
        emit pixelWidthChanged();
        inputsChanged();
    }
}

void LogChartFeed::inputsChanged()
{
    if (!_updateQueued) {
        _updateQueued = true;
        QMetaObject::invokeMethod(this, [this]() {
            // Reset first, so that a change made within update() is not lost but queues another.
            _updateQueued = false;
            update();
        }, Qt::QueuedConnection);
    }
}

void LogChartFeed::showPoints(const QList<QPointF> &points)
{
    auto *xy = qobject_cast<QXYSeries *>(_series.data());
    // The series may have been destroyed, which empties the QPointer, or be of another type; the
    // points are then dropped.
    if (!xy) {
        return;
    }
    if (points.isEmpty()) {
        if (xy->count() > 0) {
            xy->clear();
        }
    } else {
        xy->replace(points);
    }
}
