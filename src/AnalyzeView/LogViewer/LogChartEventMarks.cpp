/*
 * Turns the start times of one event type into at most one scatter point per pixel column of the
 * window. A change of log or event type goes through _reload(), which collects _times anew; a
 * change of window, width, mark height or series goes straight to _request(). Both paths end in
 * one queued _update(), which thins _times and hands the points to the series.
 */
#include "LogChartEventMarks.h"

#include "LogFileParser.h"

#include <QtCharts/QXYSeries>

#include <algorithm>
#include <cmath>

LogChartEventMarks::LogChartEventMarks(QObject *parent)
    : QObject(parent)
{
}

LogChartEventMarks::~LogChartEventMarks() = default;

LogFileParser *LogChartEventMarks::logParser() const
{
    return _parser.data();
}

void LogChartEventMarks::setLogParser(LogFileParser *parser)
{
    if (_parser == parser) {
        return;
    }
    // Without this a parser that is no longer shown would go on triggering reloads. On the first
    // call the handle is empty and nothing happens.
    disconnect(_parserConnection);
    _parser = parser;
    if (parser) {
        _parserConnection = connect(parser, &LogFileParser::parseCompleteChanged, this, &LogChartEventMarks::_reload);
    }
    emit logParserChanged();
    _reload();
}

void LogChartEventMarks::setSeries(QObject *series)
{
    if (_series != series) {
        _series = series;
        emit seriesChanged();
        _request();
    }
}

void LogChartEventMarks::setViewMin(double viewMin)
{
    if (_viewMin != viewMin) {
        _viewMin = viewMin;
        emit viewChanged();
        _request();
    }
}

void LogChartEventMarks::setViewMax(double viewMax)
{
    if (_viewMax != viewMax) {
        _viewMax = viewMax;
        emit viewChanged();
        _request();
    }
}

void LogChartEventMarks::setPixelWidth(int pixelWidth)
{
    if (_pixelWidth != pixelWidth) {
        _pixelWidth = pixelWidth;
        emit pixelWidthChanged();
        _request();
    }
}

void LogChartEventMarks::setEventType(const QString &eventType)
{
    if (_eventType != eventType) {
        _eventType = eventType;
        emit eventTypeChanged();
        _reload();
    }
}

void LogChartEventMarks::setMarkY(double markY)
{
    if (_markY != markY) {
        _markY = markY;
        emit markYChanged();
        _request();
    }
}

void LogChartEventMarks::_reload()
{
    _times.clear();
    if (_parser && _parser->parseComplete()) {
        const LogTimeline &events = _parser->eventTimeline();
        // A stretch refers to its key by index, so the type is looked up once and compared as a
        // number. A type the log does not have gives -1 and leaves _times empty.
        const int key = int(events.keys.indexOf(_eventType));
        if (key >= 0) {
            for (const LogTimelineStretch &event : events.stretches) {
                if (event.colour == key) {
                    _times.push_back(event.start);
                }
            }
        }
    }
    // Asked for even when no times were found, so that the marks of the former log or type are
    // taken down.
    _request();
}

// Several inputs often change together (a zoom sets both ends): one update follows them all.
void LogChartEventMarks::_request()
{
    if (!_updateQueued) {
        _updateQueued = true;
        QMetaObject::invokeMethod(this, [this]() {
            // Cleared before the update, so that an input changed during it queues another.
            _updateQueued = false;
            _update();
        }, Qt::QueuedConnection);
    }
}

void LogChartEventMarks::_update()
{
    QList<QPointF> marks;
    const double span = _viewMax - _viewMin;
    if (_pixelWidth > 0 && span > 0) {
        const double perColumn = span / _pixelWidth;
        auto it = std::lower_bound(_times.cbegin(), _times.cend(), _viewMin);
        while (it != _times.cend() && !(*it > _viewMax)) {
            marks.append(QPointF(*it, _markY));
            // The first event of the next column: the ones between would be drawn over this one.
            const double column = std::floor((*it - _viewMin) / perColumn);
            // With a window of 0 to 100 s on 50 pixels a column is 2 s: after an event at 4.5
            // (column 2) the search goes on from 6. Starting at it + 1 guarantees progress even if
            // rounding puts that bound at or before the current event.
            it = std::lower_bound(it + 1, _times.cend(), _viewMin + (column + 1) * perColumn);
        }
    }
    if (auto *xy = qobject_cast<QXYSeries *>(_series.data())) {
        if (marks.isEmpty()) {
            if (xy->count() > 0) {
                xy->clear();
            }
        } else {
            xy->replace(marks);
        }
    }
    if (_markCount != marks.size()) {
        _markCount = int(marks.size());
        emit marksChanged();
    }
}
