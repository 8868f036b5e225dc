#pragma once

// One line of a log chart: a field's samples over the chart's window, thinned on a thread of the
// global pool to what the plot's pixel columns can show (per column the first, lowest, highest and
// last sample), and handed to the chart's line series in one piece. The GUI thread never walks the
// samples: a line of millions of samples costs it the replacement of a few thousand points. The
// values at the cursor are not the line's: they come from the parser's exact samples.

#include "LogChartFeed.h"

#include <QtCore/QString>

#include <limits>

class LogChartLine : public LogChartFeed
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString fieldName READ fieldName WRITE setFieldName NOTIFY fieldNameChanged)
    /// The series shows the window and width last set.
    Q_PROPERTY(bool current READ current NOTIFY currentChanged)
    Q_PROPERTY(int pointCount READ pointCount NOTIFY pointsChanged)
    /// The lowest and highest value drawn; NaN while nothing is.
    Q_PROPERTY(double minY READ minY NOTIFY pointsChanged)
    Q_PROPERTY(double maxY READ maxY NOTIFY pointsChanged)
    /// The lowest and highest value of the whole log; NaN until known, and for a field without one.
    Q_PROPERTY(double fullMin READ fullMin NOTIFY fullRangeChanged)
    Q_PROPERTY(double fullMax READ fullMax NOTIFY fullRangeChanged)

public:
    explicit LogChartLine(QObject *parent = nullptr);
    ~LogChartLine() override;

    QString fieldName() const { return _fieldName; }
    void setFieldName(const QString &fieldName);
    bool current() const { return _current; }
    int pointCount() const { return _pointCount; }
    double minY() const { return _minY; }
    double maxY() const { return _maxY; }
    double fullMin() const { return _fullMin; }
    double fullMax() const { return _fullMax; }

signals:
    void fieldNameChanged();
    void currentChanged();
    void pointsChanged();
    void fullRangeChanged();

protected:
    void logChanged() override;
    void inputsChanged() override;
    void update() override;

private:
    struct Result;

    void _finish(quint64 generation, Result &&result);
    void _show(const Result &result);
    void _setCurrent(bool current);

    QString _fieldName;
    quint64 _generation = 0;
    bool _running = false;
    bool _current = true;
    bool _fullKnown = false;
    int _pointCount = 0;
    double _minY = std::numeric_limits<double>::quiet_NaN();
    double _maxY = std::numeric_limits<double>::quiet_NaN();
    double _fullMin = std::numeric_limits<double>::quiet_NaN();
    double _fullMax = std::numeric_limits<double>::quiet_NaN();
};
