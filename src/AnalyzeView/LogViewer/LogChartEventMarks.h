#pragma once

// The marks of one event type along the top of a log chart: one mark per pixel column of the
// window that holds an event of that type (marks closer than a column would be drawn over one
// another), handed to the chart's scatter series in one piece. A log that changes flight mode
// thousands of times thus costs the chart at most a mark per column, not an item per event.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

class LogFileParser;

Q_MOC_INCLUDE("LogFileParser.h")

class LogChartEventMarks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LogFileParser *logParser READ logParser WRITE setLogParser NOTIFY logParserChanged)
    /// The chart's scatter series that shows the marks (a QXYSeries).
    Q_PROPERTY(QObject *series READ series WRITE setSeries NOTIFY seriesChanged)
    /// The chart's window, in seconds of log time, and its plot's width in pixels.
    Q_PROPERTY(double viewMin READ viewMin WRITE setViewMin NOTIFY viewChanged)
    Q_PROPERTY(double viewMax READ viewMax WRITE setViewMax NOTIFY viewChanged)
    Q_PROPERTY(int pixelWidth READ pixelWidth WRITE setPixelWidth NOTIFY pixelWidthChanged)
    Q_PROPERTY(QString eventType READ eventType WRITE setEventType NOTIFY eventTypeChanged)
    /// The value at which the marks stand (the top of the value axis).
    Q_PROPERTY(double markY READ markY WRITE setMarkY NOTIFY markYChanged)
    Q_PROPERTY(int markCount READ markCount NOTIFY marksChanged)

public:
    explicit LogChartEventMarks(QObject *parent = nullptr);
    ~LogChartEventMarks() override;

    LogFileParser *logParser() const;
    void setLogParser(LogFileParser *parser);
    QObject *series() const { return _series.data(); }
    void setSeries(QObject *series);
    double viewMin() const { return _viewMin; }
    void setViewMin(double viewMin);
    double viewMax() const { return _viewMax; }
    void setViewMax(double viewMax);
    int pixelWidth() const { return _pixelWidth; }
    void setPixelWidth(int pixelWidth);
    QString eventType() const { return _eventType; }
    void setEventType(const QString &eventType);
    double markY() const { return _markY; }
    void setMarkY(double markY);
    int markCount() const { return _markCount; }

signals:
    void logParserChanged();
    void seriesChanged();
    void viewChanged();
    void pixelWidthChanged();
    void eventTypeChanged();
    void markYChanged();
    void marksChanged();

private:
    void _reload();
    void _request();
    void _update();

    QPointer<LogFileParser> _parser;
    QMetaObject::Connection _parserConnection;
    QPointer<QObject> _series;
    double _viewMin = 0;
    double _viewMax = 0;
    int _pixelWidth = 0;
    bool _updateQueued = false;
    QString _eventType;
    double _markY = 0;
    int _markCount = 0;
    /// The times of this type's events, ascending.
    std::vector<double> _times;
};
