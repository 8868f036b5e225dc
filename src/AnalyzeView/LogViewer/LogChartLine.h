#pragma once

// One line of a log chart, drawn over the chart's plot area: a field's samples over the chart's
// window, thinned on a thread of the global pool to what the plot's pixel columns can show (per
// column the first, lowest, highest and last sample), then painted there, antialiased, into an
// image that the scene graph shows. The GUI thread neither walks the samples nor paints: a line of
// millions of samples costs it the hand-over of one image. The values at the cursor are not the
// line's: they come from the parser's exact samples.

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <limits>

class LogFileParser;

Q_MOC_INCLUDE("LogFileParser.h")

class LogChartLine : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LogFileParser *logParser READ logParser WRITE setLogParser NOTIFY logParserChanged)
    Q_PROPERTY(QString fieldName READ fieldName WRITE setFieldName NOTIFY fieldNameChanged)
    /// The chart's window in seconds of log time (the item's left and right edges), and the values
    /// at its bottom and top edges.
    Q_PROPERTY(double viewMin READ viewMin WRITE setViewMin NOTIFY viewChanged)
    Q_PROPERTY(double viewMax READ viewMax WRITE setViewMax NOTIFY viewChanged)
    Q_PROPERTY(double valueMin READ valueMin WRITE setValueMin NOTIFY valueRangeChanged)
    Q_PROPERTY(double valueMax READ valueMax WRITE setValueMax NOTIFY valueRangeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)
    /// What is drawn is the window, size, values and colour last set.
    Q_PROPERTY(bool current READ current NOTIFY currentChanged)
    Q_PROPERTY(int pointCount READ pointCount NOTIFY pointsChanged)
    /// The lowest and highest value in the window; NaN while there is none.
    Q_PROPERTY(double minY READ minY NOTIFY pointsChanged)
    Q_PROPERTY(double maxY READ maxY NOTIFY pointsChanged)
    /// The lowest and highest value of the whole log; NaN until known, and for a field without one.
    Q_PROPERTY(double fullMin READ fullMin NOTIFY fullRangeChanged)
    Q_PROPERTY(double fullMax READ fullMax NOTIFY fullRangeChanged)

public:
    explicit LogChartLine(QQuickItem *parent = nullptr);
    ~LogChartLine() override;

    LogFileParser *logParser() const;
    void setLogParser(LogFileParser *parser);
    QString fieldName() const { return _fieldName; }
    void setFieldName(const QString &fieldName);
    double viewMin() const { return _viewMin; }
    void setViewMin(double viewMin);
    double viewMax() const { return _viewMax; }
    void setViewMax(double viewMax);
    double valueMin() const { return _valueMin; }
    void setValueMin(double valueMin);
    double valueMax() const { return _valueMax; }
    void setValueMax(double valueMax);
    QColor color() const { return _color; }
    void setColor(const QColor &color);
    qreal lineWidth() const { return _lineWidth; }
    void setLineWidth(qreal lineWidth);

    bool current() const { return _current; }
    int pointCount() const { return int(_points.size()); }
    double minY() const { return _minY; }
    double maxY() const { return _maxY; }
    double fullMin() const { return _fullMin; }
    double fullMax() const { return _fullMax; }

    /// The thinned points of the window (log time, value), and the picture drawn of them.
    QList<QPointF> points() const { return _points; }
    QImage image() const { return _image; }

    /// The picture of a line through `points` (log time, value) over [viewMin, viewMax] x
    /// [valueMin, valueMax] in an image of `size` device-independent pixels; a NaN value breaks it.
    static QImage paint(const QList<QPointF> &points, double viewMin, double viewMax, double valueMin, double valueMax, QSizeF size,
                        qreal devicePixelRatio, const QColor &color, qreal lineWidth);

signals:
    void logParserChanged();
    void fieldNameChanged();
    void viewChanged();
    void valueRangeChanged();
    void colorChanged();
    void lineWidthChanged();
    void currentChanged();
    void pointsChanged();
    void fullRangeChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    struct Thinned;

    void _logChanged();
    void _thinningInputsChanged();
    void _paintingInputsChanged();
    void _schedule(bool &queued, void (LogChartLine::*start)());
    void _startThinning();
    void _thinned(quint64 generation, Thinned &&result);
    void _startPainting();
    void _painted(quint64 generation, QImage &&image);
    void _updateCurrent();

    QPointer<LogFileParser> _parser;
    QMetaObject::Connection _parserConnection;
    QString _fieldName;
    double _viewMin = 0;
    double _viewMax = 0;
    double _valueMin = 0;
    double _valueMax = 1;
    QColor _color = Qt::white;
    qreal _lineWidth = 2;

    // Each stage runs one task at a time; a result whose generation is not the latest is dropped
    // and the stage runs again.
    quint64 _thinGeneration = 0;
    quint64 _paintGeneration = 0;
    bool _thinQueued = false;
    bool _paintQueued = false;
    bool _thinning = false;
    bool _painting = false;
    bool _thinDone = true;
    bool _paintDone = true;
    bool _current = true;
    bool _fullKnown = false;

    QList<QPointF> _points;
    double _pointsViewMin = 0;
    double _pointsViewMax = 0;
    double _minY = std::numeric_limits<double>::quiet_NaN();
    double _maxY = std::numeric_limits<double>::quiet_NaN();
    double _fullMin = std::numeric_limits<double>::quiet_NaN();
    double _fullMax = std::numeric_limits<double>::quiet_NaN();
    QImage _image;
    bool _imageChanged = false;
};
