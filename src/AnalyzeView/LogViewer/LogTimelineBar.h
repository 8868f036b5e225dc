#pragma once

// One row of the log chart's timeline over the chart's visible time window: the flight modes, the
// logging dropouts or the event marks of the log a LogFileParser holds, drawn by one item however
// many the log has (an hour of flight can change modes thousands of times).
//
// The window is cut into pixel columns. Each stretch covers the columns from the one it starts in
// to the one it ends in, at least `minimumWidth` of them. A later stretch takes the columns of an
// earlier one except the column that one started in, so a mode held for a moment keeps a column
// of its own; where more stretches start in one column than it can show, the first shows. Runs of
// columns of one colour are painted as one rectangle.

#include "LogTimeline.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include <vector>

class LogFileParser;

Q_MOC_INCLUDE("LogFileParser.h")

/// `count` columns from `first` on, drawn in the colour of that index.
struct LogTimelineRun
{
    int first = 0;
    int count = 0;
    int colour = 0;
    bool operator==(const LogTimelineRun &other) const = default;
};

namespace LogTimelineLayout {

/// The runs of coloured columns that `stretches` (in time order) give in `columns` columns over
/// [viewMin, viewMax]; columns no stretch covers are left out.
QList<LogTimelineRun> layOut(const std::vector<LogTimelineStretch> &stretches, double viewMin, double viewMax, int columns,
                             int minimumColumns);

} // namespace LogTimelineLayout

class LogTimelineBar : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum Kind { Modes, Dropouts, Events };
    Q_ENUM(Kind)

private:
    Q_PROPERTY(LogFileParser *logParser READ logParser WRITE setLogParser NOTIFY logParserChanged)
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
    /// The chart's visible time window, in seconds of log time.
    Q_PROPERTY(double viewMin READ viewMin WRITE setViewMin NOTIFY viewChanged)
    Q_PROPERTY(double viewMax READ viewMax WRITE setViewMax NOTIFY viewChanged)
    /// The fewest columns a stretch or mark covers.
    Q_PROPERTY(int minimumWidth READ minimumWidth WRITE setMinimumWidth NOTIFY minimumWidthChanged)
    /// Dropouts are drawn in this colour, and events of a type `typeColors` does not name.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    /// Event type ("mode", "event", "error", "warning") -> colour.
    Q_PROPERTY(QVariantMap typeColors READ typeColors WRITE setTypeColors NOTIFY typeColorsChanged)
    /// How many modes stretches, dropouts or events the log holds.
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit LogTimelineBar(QQuickItem *parent = nullptr);
    ~LogTimelineBar() override;

    LogFileParser *logParser() const;
    void setLogParser(LogFileParser *parser);
    Kind kind() const { return _kind; }
    void setKind(Kind kind);
    double viewMin() const { return _viewMin; }
    void setViewMin(double viewMin);
    double viewMax() const { return _viewMax; }
    void setViewMax(double viewMax);
    int minimumWidth() const { return _minimumWidth; }
    void setMinimumWidth(int columns);
    QColor color() const { return _color; }
    void setColor(const QColor &color);
    QVariantMap typeColors() const { return _typeColors; }
    void setTypeColors(const QVariantMap &colors);
    int count() const { return int(_stretches.size()); }

    /// The colour drawn at `x` in this item (transparent where nothing is drawn).
    Q_INVOKABLE QColor colorAt(qreal x) const;
    /// How many rectangles the bar paints for the current window.
    Q_INVOKABLE int paintedRunCount() const;

    void paint(QPainter *painter) override;

signals:
    void logParserChanged();
    void kindChanged();
    void viewChanged();
    void minimumWidthChanged();
    void colorChanged();
    void typeColorsChanged();
    void countChanged();

protected:
    void updatePolish() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void _reload();
    void _resolveColours();
    void _invalidate();
    void _layOut() const;
    int _columns() const;

    QPointer<LogFileParser> _parser;
    QList<QMetaObject::Connection> _parserConnections;
    Kind _kind = Modes;
    double _viewMin = 0;
    double _viewMax = 0;
    int _minimumWidth = 1;
    QColor _color = Qt::red;
    QVariantMap _typeColors;

    std::vector<LogTimelineStretch> _stretches;
    /// The stretches' colours by index, and the mode names or event types they stand for.
    QStringList _paletteKeys;
    QList<QColor> _palette;

    mutable bool _layoutDirty = true;
    mutable QList<LogTimelineRun> _runs;
};
