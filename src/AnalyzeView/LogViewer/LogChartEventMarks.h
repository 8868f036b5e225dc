#pragma once

// The marks of one event type along the top of a log chart: one mark per pixel column of the
// window that holds an event of that type (marks closer than a column would be drawn over one
// another), handed to the chart's scatter series in one piece. A log that changes flight mode
// thousands of times thus costs the chart at most a mark per column, not an item per event.

#include "LogChartFeed.h"

#include <QtCore/QString>

#include <vector>

class LogChartEventMarks : public LogChartFeed
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString eventType READ eventType WRITE setEventType NOTIFY eventTypeChanged)
    /// The value at which the marks stand (the top of the value axis).
    Q_PROPERTY(double markY READ markY WRITE setMarkY NOTIFY markYChanged)
    Q_PROPERTY(int markCount READ markCount NOTIFY marksChanged)

public:
    explicit LogChartEventMarks(QObject *parent = nullptr);
    ~LogChartEventMarks() override;

    QString eventType() const { return _eventType; }
    void setEventType(const QString &eventType);
    double markY() const { return _markY; }
    void setMarkY(double markY);
    int markCount() const { return _markCount; }

signals:
    void eventTypeChanged();
    void markYChanged();
    void marksChanged();

protected:
    void logChanged() override;
    void update() override;

private:
    QString _eventType;
    double _markY = 0;
    int _markCount = 0;
    /// The times of this type's events, ascending.
    std::vector<double> _times;
};
