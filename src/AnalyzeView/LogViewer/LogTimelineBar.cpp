/*
 * Draws one row of a log's timeline by reducing its stretches to runs of equally coloured pixel
 * columns. A parser signal or a new kind copies the matching timeline into the item and resolves a
 * palette for its keys; changes to the window, width or colours only mark the layout stale. The
 * layout is redone at the next polish, or earlier if colorAt or paintedRunCount asks, and paint
 * then just fills the stored runs. Runs hold colour indexes, so the palette must stay parallel to
 * the timeline's keys.
 */
#include "LogTimelineBar.h"

#include "LogFileParser.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace LogTimelineLayout {

QList<LogTimelineRun> layOut(const std::vector<LogTimelineStretch> &stretches, double viewMin, double viewMax, int columns,
                             int minimumColumns)
{
    QList<LogTimelineRun> runs;
    const double span = viewMax - viewMin;
    // Written as a negation so that a NaN span is turned away along with an empty or reversed
    // window.
    if (!(span > 0) || columns <= 0) {
        return runs;
    }
    const int minimum = std::clamp(minimumColumns, 1, columns);
    const double perSecond = double(columns) / span;
    const auto columnOf = [&](double t) {
        // A time equal to viewMax would fall in column `columns`, one past the last, hence the
        // clamp.
        const double x = std::floor((t - viewMin) * perSecond);
        return int(std::clamp(x, 0.0, double(columns - 1)));
    };
    // The colour of each column, -1 where nothing lies, and whether the stretch that coloured it
    // started there. A later stretch overwrites an earlier one, but not in the column where that
    // one started: there the first stays, so a mode held for a moment keeps its column.
    std::vector<int> colours(size_t(columns), -1);
    std::vector<bool> startedHere(size_t(columns), false);
    // The stretches come in the order of their ends: the first that reaches the window is found.
    auto it = std::lower_bound(stretches.cbegin(), stretches.cend(), viewMin,
                               [](const LogTimelineStretch &stretch, double t) { return stretch.end < t; });
    for (; it != stretches.cend(); ++it) {
        if (it->start > viewMax || it->end < viewMin) {
            // Dropouts come by their ends, so one that starts later may still lie in the window.
            continue;
        }
        int first = columnOf(std::max(it->start, viewMin));
        // The end is exclusive at a column border: with 100 columns over 0 to 10 s, a stretch from
        // 2 to 3 covers 20 to 29. A mark at 2 gives 19 here, before its own first column, and the
        // minimum width below makes up for it.
        const int endColumn = int(std::ceil((std::min(it->end, viewMax) - viewMin) * perSecond)) - 1;
        int last = 0;
        if (startedHere[size_t(first)]) {
            // Only what reaches past the column taken is drawn, without widening.
            ++first;
            // If the next column is already past the stretch's end or the bar's edge, last falls
            // below first and the stretch is dropped, which also keeps the fills below within the
            // vectors.
            last = std::min(endColumn, columns - 1);
            if (last < first) {
                continue;
            }
        } else {
            last = std::max(first + minimum - 1, endColumn);
            // At the right edge the stretch is moved left to keep its minimum width: with 100
            // columns and a minimum of 4, a mark in column 98 takes 96 to 99.
            if (last >= columns) {
                last = columns - 1;
                first = std::min(first, columns - minimum);
            }
        }
        std::fill(colours.begin() + first, colours.begin() + last + 1, it->colour);
        // Old start marks under this stretch go, since its colour now fills those columns; only
        // its own first column is protected from the next one.
        std::fill(startedHere.begin() + first, startedHere.begin() + last + 1, false);
        startedHere[size_t(first)] = true;
    }
    for (int column = 0; column < columns;) {
        const int colour = colours[size_t(column)];
        int end = column + 1;
        // Neighbouring stretches of one colour merge here, so colours -1, 0, 0, 1 give two runs:
        // two columns from 1 and one column from 3.
        while (end < columns && colours[size_t(end)] == colour) {
            ++end;
        }
        if (colour >= 0) {
            runs.append(LogTimelineRun{column, end - column, colour});
        }
        column = end;
    }
    return runs;
}

} // namespace LogTimelineLayout

LogTimelineBar::LogTimelineBar(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

LogTimelineBar::~LogTimelineBar() = default;

LogFileParser *LogTimelineBar::logParser() const
{
    return _parser.data();
}

void LogTimelineBar::setLogParser(LogFileParser *parser)
{
    if (_parser == parser) {
        return;
    }
    // Only the connections this bar made are cut. Without this, the former parser's signals would
    // go on reloading the bar.
    for (const QMetaObject::Connection &connection : std::as_const(_parserConnections)) {
        disconnect(connection);
    }
    _parserConnections.clear();
    _parser = parser;
    if (parser) {
        // New mode names need only fresh colours, while the other three signals replace the
        // stretches. Each of those reloads whichever kind is shown.
        _parserConnections << connect(parser, &LogFileParser::modeSegmentsChanged, this, &LogTimelineBar::_reload)
                           << connect(parser, &LogFileParser::modeNamesChanged, this, &LogTimelineBar::_resolveColours)
                           << connect(parser, &LogFileParser::dropoutsChanged, this, &LogTimelineBar::_reload)
                           << connect(parser, &LogFileParser::eventsChanged, this, &LogTimelineBar::_reload);
    }
    _reload();
    emit logParserChanged();
}

void LogTimelineBar::setKind(Kind kind)
{
    if (_kind != kind) {
        _kind = kind;
        _reload();
        emit kindChanged();
    }
}

void LogTimelineBar::setViewMin(double viewMin)
{
    if (_viewMin != viewMin) {
        _viewMin = viewMin;
        // Only marks the layout stale, so moving both ends of the window costs one layout at the
        // next polish, unless a query comes in between.
        _invalidate();
        emit viewChanged();
    }
}

void LogTimelineBar::setViewMax(double viewMax)
{
    if (_viewMax != viewMax) {
        _viewMax = viewMax;
        _invalidate();
        emit viewChanged();
    }
}

void LogTimelineBar::setMinimumWidth(int columns)
{
    if (_minimumWidth != columns) {
        _minimumWidth = columns;
        _invalidate();
        emit minimumWidthChanged();
    }
}

void LogTimelineBar::setColor(const QColor &color)
{
    if (_color != color) {
        _color = color;
        _resolveColours();
        emit colorChanged();
    }
}

void LogTimelineBar::setTypeColors(const QVariantMap &colors)
{
    if (_typeColors != colors) {
        _typeColors = colors;
        _resolveColours();
        emit typeColorsChanged();
    }
}

// The stretches come from the parser's compact form of its lists, made when the log was read.
void LogTimelineBar::_reload()
{
    // Taken before the stretches are cleared, so that countChanged is sent only when the number
    // really differs.
    const int before = count();
    _stretches.clear();
    _paletteKeys.clear();
    if (_parser) {
        const LogTimeline &timeline = _kind == Modes      ? _parser->modeTimeline()
                                      : _kind == Dropouts ? _parser->dropoutTimeline()
                                                          : _parser->eventTimeline();
        _stretches = timeline.stretches;
        _paletteKeys = timeline.keys;
    }
    _resolveColours();
    if (count() != before) {
        emit countChanged();
    }
}

void LogTimelineBar::_resolveColours()
{
    _palette.clear();
    // One colour is appended per key, in key order, because a stretch's colour index is used
    // directly as an index into the palette.
    for (const QString &key : std::as_const(_paletteKeys)) {
        QColor colour = _color;
        if (_kind == Modes && _parser) {
            colour = QColor(_parser->modeColor(key));
        } else if (_kind == Events) {
            const QVariant named = _typeColors.value(key);
            if (named.isValid()) {
                colour = named.value<QColor>();
            }
        }
        _palette.append(colour);
    }
    _invalidate();
}

void LogTimelineBar::_invalidate()
{
    // The flag makes the next layout run, polish() schedules it before the frame, and update()
    // asks for the repaint.
    _layoutDirty = true;
    polish();
    update();
}

int LogTimelineBar::_columns() const
{
    // A fractional width is rounded up so that its last part is covered too: 100.2 gives 101
    // columns.
    return std::max(0, int(std::ceil(width())));
}

void LogTimelineBar::_layOut() const
{
    if (!_layoutDirty) {
        return;
    }
    _layoutDirty = false;
    _runs = LogTimelineLayout::layOut(_stretches, _viewMin, _viewMax, _columns(), _minimumWidth);
}

void LogTimelineBar::updatePolish()
{
    _layOut();
}

void LogTimelineBar::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // The height plays no part in the layout; paint reads it afresh.
    if (newGeometry.width() != oldGeometry.width()) {
        _invalidate();
    }
}

QColor LogTimelineBar::colorAt(qreal x) const
{
    _layOut();
    // Floor rather than truncation: x = -0.5 becomes column -1, which no run holds, instead of
    // column 0.
    const int column = int(std::floor(x));
    for (const LogTimelineRun &run : std::as_const(_runs)) {
        if (column >= run.first && column < run.first + run.count) {
            return _palette.value(run.colour);
        }
    }
    return QColor(Qt::transparent);
}

int LogTimelineBar::paintedRunCount() const
{
    _layOut();
    return int(_runs.size());
}

void LogTimelineBar::paint(QPainter *painter)
{
    // Laid out on the GUI thread before the frame (updatePolish); painted while it waits.
    const qreal h = height();
    for (const LogTimelineRun &run : std::as_const(_runs)) {
        painter->fillRect(QRectF(run.first, 0, run.count, h), _palette.value(run.colour));
    }
}
