/*
 * Draws one field of a log as a picture, in two background stages. Thinning reduces the series to
 * points for the window's pixel columns; painting turns those points into an image, which
 * updatePaintNode() hands to the scene graph. A change of log, field, window or whole-pixel width
 * starts at thinning, while value range, colour, line width and height only need painting. Each
 * stage runs one task at a time and has a generation counter, by which a result whose inputs have
 * since changed is dropped and the stage started again.
 */
#include "LogChartLine.h"

#include "LogFileParser.h"
#include "LogSeriesThinning.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFutureWatcher>
#include <QtCore/QThreadPool>
#include <QtGui/QPainter>
#include <QtGui/QPolygonF>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>

#include <algorithm>
#include <cmath>

// What a thinning task brings back. NaN stands for "no value": minY and maxY cover the thinned
// points, fullMin and fullMax the whole series. fullKnown says that the task dealt with the full
// range, even if the series turned out to have none.
struct LogChartLine::Thinned
{
    QList<QPointF> points;
    double minY = std::numeric_limits<double>::quiet_NaN();
    double maxY = std::numeric_limits<double>::quiet_NaN();
    bool fullKnown = false;
    double fullMin = std::numeric_limits<double>::quiet_NaN();
    double fullMax = std::numeric_limits<double>::quiet_NaN();
};

namespace {

// NaN is unequal to itself, so a plain comparison would report a changed range every time an empty
// one is found again.
bool sameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

LogChartLine::LogChartLine(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode().
    setFlag(ItemHasContents, true);
}

LogChartLine::~LogChartLine() = default;

LogFileParser *LogChartLine::logParser() const
{
    return _parser.data();
}

void LogChartLine::setLogParser(LogFileParser *parser)
{
    if (_parser == parser) {
        return;
    }
    disconnect(_parserConnection);
    _parser = parser;
    if (parser) {
        _parserConnection = connect(parser, &LogFileParser::parseCompleteChanged, this, &LogChartLine::_logChanged);
    }
    emit logParserChanged();
    _logChanged();
}

void LogChartLine::setFieldName(const QString &fieldName)
{
    if (_fieldName != fieldName) {
        _fieldName = fieldName;
        emit fieldNameChanged();
        _logChanged();
    }
}

void LogChartLine::setViewMin(double viewMin)
{
    if (_viewMin != viewMin) {
        _viewMin = viewMin;
        emit viewChanged();
        _thinningInputsChanged();
    }
}

void LogChartLine::setViewMax(double viewMax)
{
    if (_viewMax != viewMax) {
        _viewMax = viewMax;
        emit viewChanged();
        _thinningInputsChanged();
    }
}

void LogChartLine::setValueMin(double valueMin)
{
    if (_valueMin != valueMin) {
        _valueMin = valueMin;
        emit valueRangeChanged();
        _paintingInputsChanged();
    }
}

void LogChartLine::setValueMax(double valueMax)
{
    if (_valueMax != valueMax) {
        _valueMax = valueMax;
        emit valueRangeChanged();
        _paintingInputsChanged();
    }
}

void LogChartLine::setColor(const QColor &color)
{
    if (_color != color) {
        _color = color;
        emit colorChanged();
        _paintingInputsChanged();
    }
}

void LogChartLine::setLineWidth(qreal lineWidth)
{
    if (_lineWidth != lineWidth) {
        _lineWidth = lineWidth;
        emit lineWidthChanged();
        _paintingInputsChanged();
    }
}

void LogChartLine::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Going from 640.2 to 640.8 pixels keeps 640 columns and only repaints; going on to 641.1
    // thins anew.
    if (std::floor(newGeometry.width()) != std::floor(oldGeometry.width())) {
        _thinningInputsChanged(); // as many columns as the plot is wide
    } else if (newGeometry.size() != oldGeometry.size()) {
        _paintingInputsChanged();
    }
}

// Another log, or another field: what was known of the old one's range no longer holds.
void LogChartLine::_logChanged()
{
    // Makes the next thinning task work out the full range again.
    _fullKnown = false;
    if (!std::isnan(_fullMin) || !std::isnan(_fullMax)) {
        _fullMin = _fullMax = std::numeric_limits<double>::quiet_NaN();
        emit fullRangeChanged();
    }
    _thinningInputsChanged();
}

void LogChartLine::_thinningInputsChanged()
{
    // Marks the result of a task already running as outdated; _thinned() compares this number with
    // the one the task started with.
    ++_thinGeneration;
    _thinDone = false;
    _updateCurrent();
    _schedule(_thinQueued, &LogChartLine::_startThinning);
}

void LogChartLine::_paintingInputsChanged()
{
    ++_paintGeneration;
    _paintDone = false;
    _updateCurrent();
    _schedule(_paintQueued, &LogChartLine::_startPainting);
}

// Inputs often change together (a zoom sets both ends): one task follows them all.
void LogChartLine::_schedule(bool &queued, void (LogChartLine::*start)())
{
    if (!queued) {
        queued = true;
        // The captured reference is to a flag that is a member of this item. It cannot dangle,
        // because Qt drops the queued call when its context object is destroyed.
        QMetaObject::invokeMethod(this, [this, &queued, start]() {
            queued = false;
            (this->*start)();
        }, Qt::QueuedConnection);
    }
}

void LogChartLine::_startThinning()
{
    if (_thinning) {
        return; // the running task's end starts the next one
    }
    const int columns = std::max(1, int(std::floor(width())));
    const bool usable = _parser && _parser->parseComplete() && !_fieldName.isEmpty() && _viewMin < _viewMax;
    if (!usable) {
        // Nothing can be shown, so an empty result goes the usual way at once, without a task, and
        // clears the old points and picture.
        _thinned(_thinGeneration, Thinned());
        return;
    }
    _thinning = true;
    const quint64 generation = _thinGeneration;
    // The task works on these local copies, so the item's properties may change while it runs.
    const LogSeries series = _parser->seriesCopy(_fieldName);
    const std::shared_ptr<LogSeriesIndexCache> cache = _parser->indexCache();
    const QString fieldName = _fieldName;
    const double viewMin = _viewMin;
    const double viewMax = _viewMax;
    // The full range does not depend on the window, so zooming and panning do not work it out
    // again.
    const bool wantFull = !_fullKnown;
    // A watcher of this line's own: should the line go first, the result goes with it.
    auto *watcher = new QFutureWatcher<Thinned>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation]() {
        Thinned result = watcher->future().takeResult();
        watcher->deleteLater();
        // Must come before _thinned(), which may call _startThinning(); that would return at once
        // if the flag were still set.
        _thinning = false;
        _thinned(generation, std::move(result));
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [=]() {
        Thinned result;
        // Set before the check for an empty series, so that such a series counts as known to have
        // no range.
        result.fullKnown = wantFull;
        if (series.isEmpty()) {
            return result;
        }
        const std::shared_ptr<const LogSeriesExtremaIndex> index = cache->indexFor(fieldName, series);
        result.points = LogSeriesThinning::thin(series, *index, viewMin, viewMax, columns);
        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
        for (const QPointF &point : std::as_const(result.points)) {
            low = std::min(low, point.y()); // a NaN is passed over
            high = std::max(high, point.y());
        }
        // With no point, or only NaN values, low is still +infinity and high -infinity, and the
        // range stays NaN.
        if (low <= high) {
            result.minY = low;
            result.maxY = high;
        }
        double min = 0;
        double max = 0;
        if (wantFull && LogSeriesThinning::range(series, *index, min, max)) {
            result.fullMin = min;
            result.fullMax = max;
        }
        return result;
    }));
}

void LogChartLine::_thinned(quint64 generation, Thinned &&result)
{
    // If a task started at generation 5 and two zoom steps made it 7, its result is dropped and
    // one new task takes the latest inputs.
    if (generation != _thinGeneration) {
        _startThinning(); // the inputs moved on while it ran
        return;
    }
    _points = std::move(result.points);
    // As the generations match, this is the window the task was given. Painting uses this copy, so
    // points and scale fit together even when the window has already moved on.
    _pointsViewMin = _viewMin;
    _pointsViewMax = _viewMax;
    _minY = result.minY;
    _maxY = result.maxY;
    _thinDone = true;
    emit pointsChanged();
    if (result.fullKnown) {
        _fullKnown = true;
        if (!sameValue(result.fullMin, _fullMin) || !sameValue(result.fullMax, _fullMax)) {
            _fullMin = result.fullMin;
            _fullMax = result.fullMax;
            emit fullRangeChanged();
        }
    }
    _paintingInputsChanged();
}

void LogChartLine::_startPainting()
{
    // As with thinning, the running task's end finds the newer generation and starts again.
    if (_painting) {
        return;
    }
    // A null image makes updatePaintNode() remove the node. The negated comparison also catches a
    // NaN limit.
    if (_points.isEmpty() || width() < 1 || height() < 1 || !(_valueMin < _valueMax)) {
        _painted(_paintGeneration, QImage());
        return;
    }
    _painting = true;
    const quint64 generation = _paintGeneration;
    const QList<QPointF> points = _points;
    const double viewMin = _pointsViewMin;
    const double viewMax = _pointsViewMax;
    const double valueMin = _valueMin;
    const double valueMax = _valueMax;
    const QSizeF size = this->size();
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QColor color = _color;
    const qreal lineWidth = _lineWidth;
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation]() {
        QImage image = watcher->future().takeResult();
        watcher->deleteLater();
        _painting = false;
        _painted(generation, std::move(image));
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [=]() {
        return paint(points, viewMin, viewMax, valueMin, valueMax, size, ratio, color, lineWidth);
    }));
}

void LogChartLine::_painted(quint64 generation, QImage &&image)
{
    if (generation != _paintGeneration) {
        _startPainting();
        return;
    }
    _image = std::move(image);
    _imageChanged = true;
    _paintDone = true;
    update();
    _updateCurrent();
}

void LogChartLine::_updateCurrent()
{
    // Finished thinning alone is not enough: _thinned() asks for painting, which resets _paintDone
    // until the new picture is there.
    const bool current = _thinDone && _paintDone && !_thinQueued && !_paintQueued;
    if (_current != current) {
        _current = current;
        emit currentChanged();
    }
}

// Where the 1-pixel line is drawn over again so that it is `lineWidth` wide: around its own place,
// at a distance of half the width beyond the first pixel, on the axes and (for a wide line) the
// diagonals. A pen wider than a pixel would be faster to describe but is not to draw: its outline
// is the stroke of the whole polyline, filled at once, and a dense field's thousands of
// full-height strokes took the rasteriser seconds where the 1-pixel stroker takes milliseconds.
static QList<QPointF> strokeOffsets(qreal lineWidth, qreal devicePixelRatio)
{
    // At a ratio of 1, a width of 1 gives reach 0 and one pass, a width of 2 gives 0.5 and four
    // passes, and a width of 3 gives 1 and nine passes, with diagonals at about 0.71 and the
    // centre.
    const qreal reach = std::max<qreal>(0, lineWidth - 1 / devicePixelRatio) / 2;
    if (reach < 0.125) {
        return {QPointF(0, 0)};
    }
    QList<QPointF> offsets{QPointF(-reach, 0), QPointF(reach, 0), QPointF(0, -reach), QPointF(0, reach)};
    if (reach > 0.75) {
        const qreal diagonal = reach / std::sqrt(2.0);
        offsets += {QPointF(-diagonal, -diagonal), QPointF(diagonal, -diagonal), QPointF(-diagonal, diagonal), QPointF(diagonal, diagonal)};
    }
    // Beyond this the opposite passes lie more than a pixel apart and would leave the middle open.
    if (reach > 0.5) {
        offsets.append(QPointF(0, 0));
    }
    return offsets;
}

QImage LogChartLine::paint(const QList<QPointF> &points, double viewMin, double viewMax, double valueMin, double valueMax, QSizeF size,
                           qreal devicePixelRatio, const QColor &color, qreal lineWidth)
{
    const QSize pixels = (size * devicePixelRatio).toSize();
    // Keeps the divisions below from a zero, negative or NaN span.
    if (points.isEmpty() || pixels.isEmpty() || !(viewMin < viewMax) || !(valueMin < valueMax)) {
        return QImage();
    }
    const double xScale = size.width() / (viewMax - viewMin);
    const double yScale = size.height() / (valueMax - valueMin);
    // The runs of the line between the gaps where the log has no value.
    QList<QPolygonF> runs(1);
    for (const QPointF &point : points) {
        if (!std::isfinite(point.y())) {
            // A gap at the start, or several missing values in a row, reuse the empty run instead
            // of adding more.
            if (!runs.last().isEmpty()) {
                runs.append(QPolygonF());
            }
            continue;
        }
        // Values grow upwards but y grows downwards. For a 200 x 100 plot showing 10 to 20 s and
        // values 0 to 50, the point (12, 40) lands at (40, 20).
        runs.last().append(QPointF((point.x() - viewMin) * xScale, (valueMax - point.y()) * yScale));
    }

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that drawing is in logical coordinates on a picture of
    // device pixels.
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // A cosmetic pen of width 0 stays one device pixel wide whatever the ratio.
    pen.setCosmetic(true);
    painter.setPen(pen);
    for (const QPointF &offset : strokeOffsets(lineWidth, devicePixelRatio)) {
        painter.save();
        painter.translate(offset);
        for (const QPolygonF &run : std::as_const(runs)) {
            // A lone value between two gaps has no segment to draw and shows as a dot.
            if (run.size() == 1) {
                painter.drawPoint(run.first());
            } else if (run.size() > 1) {
                painter.drawPolyline(run);
            }
        }
        painter.restore();
    }
    return image;
}

// Qt calls this on the render thread while the GUI thread is blocked, which is why _image and
// _imageChanged can be used here without a lock.
QSGNode *LogChartLine::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (_image.isNull() || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node deletes its texture when it gets another or is destroyed.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture yet, even if the picture is the one shown before.
        _imageChanged = true;
    }
    if (_imageChanged) {
        node->setTexture(window()->createTextureFromImage(_image));
        _imageChanged = false;
    }
    // Uses the picture's own size, not the item's, so after a resize the old picture is not
    // stretched while the new one is being painted.
    node->setRect(QRectF(QPointF(0, 0), _image.deviceIndependentSize()));
    return node;
}
