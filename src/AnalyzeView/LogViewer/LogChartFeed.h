#pragma once

// What feeds one series of a log chart: the parser whose log it shows, the chart's series, the
// chart's time window and the plot's width in pixels. A feed works out the series' points when
// any of them changes (once for several changes made together) and hands them over in one piece.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

class LogFileParser;

Q_MOC_INCLUDE("LogFileParser.h")

class LogChartFeed : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(LogFileParser *logParser READ logParser WRITE setLogParser NOTIFY logParserChanged)
    /// The chart's series that shows the points (a QXYSeries).
    Q_PROPERTY(QObject *series READ series WRITE setSeries NOTIFY seriesChanged)
    /// The chart's window, in seconds of log time, and its plot's width in pixels.
    Q_PROPERTY(double viewMin READ viewMin WRITE setViewMin NOTIFY viewChanged)
    Q_PROPERTY(double viewMax READ viewMax WRITE setViewMax NOTIFY viewChanged)
    Q_PROPERTY(int pixelWidth READ pixelWidth WRITE setPixelWidth NOTIFY pixelWidthChanged)

public:
    explicit LogChartFeed(QObject *parent = nullptr);
    ~LogChartFeed() override;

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

signals:
    void logParserChanged();
    void seriesChanged();
    void viewChanged();
    void pixelWidthChanged();

protected:
    /// Another log (or none) is shown; the inputs changed too.
    virtual void logChanged() { inputsChanged(); }
    /// Called on the next turn of the event loop after one or more inputs changed.
    virtual void update() = 0;
    /// An input changed: asks for update() on the next turn, once however often asked.
    virtual void inputsChanged();
    /// Replaces the series' points with these.
    void showPoints(const QList<QPointF> &points);

private:
    QPointer<LogFileParser> _parser;
    QMetaObject::Connection _parserConnection;
    QPointer<QObject> _series;
    double _viewMin = 0;
    double _viewMax = 0;
    int _pixelWidth = 0;
    bool _updateQueued = false;
};
