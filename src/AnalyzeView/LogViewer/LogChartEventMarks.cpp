#include "LogChartEventMarks.h"

#include "LogFileParser.h"

#include <algorithm>
#include <cmath>

LogChartEventMarks::LogChartEventMarks(QObject *parent)
    : LogChartFeed(parent)
{
}

LogChartEventMarks::~LogChartEventMarks() = default;

void LogChartEventMarks::setEventType(const QString &eventType)
{
    if (_eventType != eventType) {
        _eventType = eventType;
        emit eventTypeChanged();
        logChanged();
    }
}

void LogChartEventMarks::setMarkY(double markY)
{
    if (_markY != markY) {
        _markY = markY;
        emit markYChanged();
        inputsChanged();
    }
}

void LogChartEventMarks::logChanged()
{
    _times.clear();
    if (LogFileParser *parser = logParser(); parser && parser->parseComplete()) {
        const LogTimeline &events = parser->eventTimeline();
        const int key = int(events.keys.indexOf(_eventType));
        if (key >= 0) {
            for (const LogTimelineStretch &event : events.stretches) {
                if (event.colour == key) {
                    _times.push_back(event.start);
                }
            }
        }
    }
    inputsChanged();
}

void LogChartEventMarks::update()
{
    QList<QPointF> marks;
    const double span = viewMax() - viewMin();
    if (pixelWidth() > 0 && span > 0) {
        const double perColumn = span / pixelWidth();
        auto it = std::lower_bound(_times.cbegin(), _times.cend(), viewMin());
        while (it != _times.cend() && !(*it > viewMax())) {
            marks.append(QPointF(*it, _markY));
            // The first event of the next column: the ones between would be drawn over this one.
            const double column = std::floor((*it - viewMin()) / perColumn);
            it = std::lower_bound(it + 1, _times.cend(), viewMin() + (column + 1) * perColumn);
        }
    }
    showPoints(marks);
    if (_markCount != marks.size()) {
        _markCount = int(marks.size());
        emit marksChanged();
    }
}
