#include "IntegratedAttitudeIndicator.h"

#include "PaintedItemRepaint.h"

#include <QtGui/QPainter>
#include <QtGui/QPolygonF>
#include <QtGui/QTransform>
#include <QtCore/QtMath>
#include <QtQuick/QQuickPaintedItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>

namespace {

/// The arc's picture: a child of the indicator just over the arc's box, painted by it.
class ArcPicture : public QQuickPaintedItem
{
public:
    explicit ArcPicture(IntegratedAttitudeIndicator *indicator)
        : QQuickPaintedItem(indicator)
        , _indicator(indicator)
    {
        setAntialiasing(true);
    }

    void paint(QPainter *painter) override { _indicator->paintArc(painter, QRectF(position(), size())); }

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override
    {
        PaintedItemRepaint::wholeIfNew(this, oldNode);
        return QQuickPaintedItem::updatePaintNode(oldNode, data);
    }

private:
    IntegratedAttitudeIndicator *const _indicator;
};

/// The longest chord of the arcs' edges.
constexpr double kChordDegrees = 3.0;

/// One pixel around the shapes for antialiasing.
constexpr double kMargin = 1.0;

/// The ring's edges: outside and inside (never below the centre).
struct RingEdges
{
    double outer;
    double inner;
};

RingEdges ringEdges(double ringRadius, double ringThickness)
{
    return {ringRadius + ringThickness / 2.0, std::max(0.0, ringRadius - ringThickness / 2.0)};
}

/// Half the background arc as drawn: up to 180°, none for a span that is not a positive number.
double drawnHalfSpan(double span)
{
    return (std::isfinite(span) && (span > 0.0)) ? std::min(span, 180.0) : 0.0;
}

/// A point at `degrees` clockwise from the top, `radius` from `centre` (y down).
QPointF ringPoint(const QPointF &centre, double degrees, double radius)
{
    const double radians = qDegreesToRadians(degrees);
    return QPointF(centre.x() + radius * std::sin(radians), centre.y() - radius * std::cos(radians));
}

} // namespace

IntegratedAttitudeIndicator::IntegratedAttitudeIndicator(QQuickItem *parent)
    : QQuickItem(parent)
    , _picture(new ArcPicture(this))
{
    _heldChange.setSingleShot(true);
    _heldChange.setInterval(kHeldChangeMs);
    (void) connect(&_heldChange, &QTimer::timeout, this, [this]() { _updateSweep(true); });
    _placePicture();
}

double IntegratedAttitudeIndicator::sweepFor(double value, double span)
{
    if (!std::isfinite(value) || !std::isfinite(span) || (span <= 0.0) || (std::abs(value) <= kHiddenWithinDegrees)) {
        return 0.0;
    }
    return std::clamp(value, -span, span);
}

QRectF IntegratedAttitudeIndicator::arcBox(double span, double ringRadius, double ringThickness, double direction)
{
    if (!std::isfinite(ringRadius) || !std::isfinite(ringThickness) || (ringRadius <= 0.0) || (ringThickness <= 0.0)) {
        return {};
    }
    const auto [outer, inner] = ringEdges(ringRadius, ringThickness);
    const auto at = [](double degrees, double radius) { return ringPoint(QPointF(), degrees, radius); };
    // The tick across the ring at zero.
    double left = -kTickWidth / 2.0;
    double right = kTickWidth / 2.0;
    double top = -outer;
    double bottom = -inner;
    const auto take = [&](const QPointF &point) {
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
    };
    const double half = drawnHalfSpan(span);
    if (half > 0.0) {
        // The ends of the arc, inside and out, and where it passes the sides or the bottom.
        for (const double degrees : {-half, half}) {
            take(at(degrees, inner));
            take(at(degrees, outer));
        }
        for (const double degrees : {90.0, -90.0, 180.0}) {
            if (std::abs(degrees) <= half) {
                take(at(degrees, outer));
            }
        }
    }
    QRectF box(QPointF(left, top), QPointF(right, bottom));
    if (std::isfinite(direction) && (direction != 0.0)) {
        // Exact for quarter turns; the box around the turned box otherwise.
        box = QTransform().rotate(direction).mapRect(box);
    }
    return box.adjusted(-kMargin, -kMargin, kMargin, kMargin);
}

double IntegratedAttitudeIndicator::_drawnSpan() const
{
    return drawnHalfSpan(_span);
}

QPointF IntegratedAttitudeIndicator::_centre() const
{
    return QPointF(width() / 2.0, height() / 2.0);
}

QRectF IntegratedAttitudeIndicator::pictureRect() const
{
    const QRectF box = arcBox(_drawnSpan(), _ringRadius, _ringThickness, _arcDirection);
    if (box.isEmpty()) {
        return {};
    }
    // Whole units of the item: at a pixel ratio of 1 the picture's pixels are not stretched.
    const QRectF placed = box.translated(_centre());
    const QPointF topLeft(std::floor(placed.left()), std::floor(placed.top()));
    const QPointF bottomRight(std::ceil(placed.right()), std::ceil(placed.bottom()));
    return QRectF(topLeft, bottomRight);
}

void IntegratedAttitudeIndicator::_placePicture()
{
    _underlay = QImage();
    const QRectF rect = pictureRect();
    _picture->setVisible(!rect.isEmpty());
    _picture->setPosition(rect.topLeft());
    _picture->setSize(rect.size());
    _picture->update();
}

void IntegratedAttitudeIndicator::_repaint()
{
    _picture->update();
}

void IntegratedAttitudeIndicator::_repaintPart(const QRect &area)
{
    PaintedItemRepaint::repaint(static_cast<QQuickPaintedItem *>(_picture), area);
}

QRect IntegratedAttitudeIndicator::changedArea(double from, double to) const
{
    const QRectF picture = pictureRect();
    if (picture.isEmpty() || (from == to)) {
        return {};
    }
    // The band between the two ends (through zero when they lie on either side) and the chords
    // the ends lie on, turned as it is painted, in the picture's units.
    QTransform turn;
    if (_arcDirection != 0.0) {
        const QPointF centre = _centre();
        turn.translate(centre.x(), centre.y());
        turn.rotate(_arcDirection);
        turn.translate(-centre.x(), -centre.y());
    }
    const double low = std::floor(std::min(from, to) / kChordDegrees) * kChordDegrees;
    const double high = std::ceil(std::max(from, to) / kChordDegrees) * kChordDegrees;
    return PaintedItemRepaint::changedPixels(turn.map(_band(low, high)).boundingRect().translated(-picture.topLeft()), picture.size());
}

void IntegratedAttitudeIndicator::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        _placePicture();
    }
}

void IntegratedAttitudeIndicator::setValue(double value)
{
    // NaN never equals itself: an unknown value stays unknown without a change.
    if ((value == _value) || (std::isnan(value) && std::isnan(_value))) {
        return;
    }
    const QColor tickBefore = shownTickColor();
    _value = value;
    emit valueChanged();
    if (shownTickColor() != tickBefore) {
        // Known or unknown: the tick's colour too, over the whole picture.
        _heldChange.stop();
        const double sweep = sweepFor(_value, _drawnSpan());
        if (sweep != _sweep) {
            _sweep = sweep;
            emit sweepChanged();
        }
        _repaint();
        return;
    }
    _updateSweep();
}

double IntegratedAttitudeIndicator::readingOf(const QVariant &rawValue, double limit)
{
    bool number = false;
    const double degrees = rawValue.toDouble(&number);
    return (number && std::isfinite(degrees) && (std::abs(degrees) <= limit)) ? degrees : std::numeric_limits<double>::quiet_NaN();
}

void IntegratedAttitudeIndicator::setFact(Fact *fact)
{
    if (fact == _fact) {
        return;
    }
    if (_fact) {
        (void) disconnect(_fact, nullptr, this, nullptr);
    }
    _fact = fact;
    if (_fact) {
        (void) connect(_fact, &Fact::displayedRawValueChanged, this, &IntegratedAttitudeIndicator::_takeReading);
        (void) connect(_fact, &QObject::destroyed, this, &IntegratedAttitudeIndicator::_takeReading);
    }
    emit factChanged();
    _takeReading();
}

void IntegratedAttitudeIndicator::setValueLimit(double degrees)
{
    if ((degrees == _valueLimit) || std::isnan(degrees)) {
        return;
    }
    _valueLimit = degrees;
    emit valueLimitChanged();
    _takeReading();
}

void IntegratedAttitudeIndicator::setNegated(bool negated)
{
    if (negated == _negated) {
        return;
    }
    _negated = negated;
    emit negatedChanged();
    _takeReading();
}

void IntegratedAttitudeIndicator::_takeReading()
{
    if (!_fact) {
        // Without a fact the value is set by itself; a fact that went leaves its value unknown.
        if (!std::isnan(_reading)) {
            _reading = std::numeric_limits<double>::quiet_NaN();
            emit readingChanged();
            setValue(_reading);
        }
        return;
    }
    const double reading = readingOf(_fact->rawValue(), _valueLimit);
    if ((reading != _reading) && !(std::isnan(reading) && std::isnan(_reading))) {
        _reading = reading;
        emit readingChanged();
    }
    setValue(_negated ? -_reading : _reading);
}

void IntegratedAttitudeIndicator::setSpan(double span)
{
    if ((span == _span) || (std::isnan(span) && std::isnan(_span))) {
        return;
    }
    _span = span;
    emit spanChanged();
    _updateSweep(true);
    _placePicture();
}

void IntegratedAttitudeIndicator::setArcDirection(double degrees)
{
    if (!std::isfinite(degrees) || (degrees == _arcDirection)) {
        return;
    }
    _arcDirection = degrees;
    emit arcDirectionChanged();
    _placePicture();
}

void IntegratedAttitudeIndicator::_turnToArc(QPainter &painter) const
{
    if (_arcDirection == 0.0) {
        return;
    }
    const QPointF centre = _centre();
    painter.translate(centre);
    painter.rotate(_arcDirection);
    painter.translate(-centre);
}

bool IntegratedAttitudeIndicator::drawsAlike(double from, double to) const
{
    if (from == to) {
        return true;
    }
    if ((from == 0.0) || (to == 0.0) || ((from < 0.0) != (to < 0.0))) {
        return false;
    }
    const double outer = ringEdges(_ringRadius, _ringThickness).outer;
    const QQuickWindow *shownIn = window();
    const double ratio = shownIn ? shownIn->effectiveDevicePixelRatio() : 1.0;
    const double moved = qDegreesToRadians(std::abs(to - from)) * outer * ratio;
    return std::isfinite(outer) && (outer > 0.0) && (moved < 0.5);
}

void IntegratedAttitudeIndicator::_updateSweep(bool exact)
{
    const double sweep = sweepFor(_value, _drawnSpan());
    if (sweep == _sweep) {
        _heldChange.stop();
        return;
    }
    if (!exact && drawsAlike(_sweep, sweep)) {
        // Restarted by each held value: drawn once the value stays.
        _heldChange.start();
        return;
    }
    _heldChange.stop();
    const double from = _sweep;
    _sweep = sweep;
    emit sweepChanged();
    _repaintPart(changedArea(from, sweep));
}

void IntegratedAttitudeIndicator::_setLength(double &member, double length, void (IntegratedAttitudeIndicator::*changed)())
{
    if (length == member) {
        return;
    }
    member = length;
    emit (this->*changed)();
    _placePicture();
}

void IntegratedAttitudeIndicator::_setLook(QColor &member, const QColor &color, void (IntegratedAttitudeIndicator::*changed)())
{
    if (color == member) {
        return;
    }
    member = color;
    emit (this->*changed)();
    if (&member == &_backgroundColor) {
        _underlay = QImage();
    }
    _repaint();
}

void IntegratedAttitudeIndicator::setRingRadius(double radius)
{
    _setLength(_ringRadius, radius, &IntegratedAttitudeIndicator::ringRadiusChanged);
}

void IntegratedAttitudeIndicator::setRingThickness(double thickness)
{
    _setLength(_ringThickness, thickness, &IntegratedAttitudeIndicator::ringThicknessChanged);
}

void IntegratedAttitudeIndicator::setBackgroundColor(const QColor &color)
{
    _setLook(_backgroundColor, color, &IntegratedAttitudeIndicator::backgroundColorChanged);
}

void IntegratedAttitudeIndicator::setValueColor(const QColor &color)
{
    _setLook(_valueColor, color, &IntegratedAttitudeIndicator::valueColorChanged);
}

void IntegratedAttitudeIndicator::setTickColor(const QColor &color)
{
    _setLook(_tickColor, color, &IntegratedAttitudeIndicator::tickColorChanged);
}

void IntegratedAttitudeIndicator::setUnknownTickColor(const QColor &color)
{
    _setLook(_unknownTickColor, color, &IntegratedAttitudeIndicator::unknownTickColorChanged);
}

QColor IntegratedAttitudeIndicator::shownTickColor() const
{
    return (std::isnan(_value) && _unknownTickColor.isValid()) ? _unknownTickColor : _tickColor;
}

QPolygonF IntegratedAttitudeIndicator::_band(double from, double to) const
{
    const QPointF centre = _centre();
    const auto [outer, inner] = ringEdges(_ringRadius, _ringThickness);
    // Chords of at most 3° (a twentieth of a pixel from the arc at a radius of 100 pixels),
    // between whole multiples of 3° and the band's ends: the same degrees draw the same edge in
    // every band, so a band that grows changes nothing before its old end's chord.
    QList<double> angles;
    const double low = std::min(from, to);
    const double high = std::max(from, to);
    angles << low;
    for (double grid = (std::floor(low / kChordDegrees) + 1.0) * kChordDegrees; grid < high; grid += kChordDegrees) {
        angles << grid;
    }
    angles << high;
    const auto at = [&](double degrees, double radius) { return ringPoint(centre, degrees, radius); };
    QPolygonF polygon;
    polygon.reserve(2 * angles.size());
    for (const double degrees : std::as_const(angles)) {
        polygon << at(degrees, outer);
    }
    for (qsizetype i = angles.size() - 1; i >= 0; --i) {
        polygon << at(angles.at(i), inner);
    }
    return polygon;
}

void IntegratedAttitudeIndicator::paintArc(QPainter *painter, const QRectF &picture) const
{
    if (picture.isEmpty()) {
        return;
    }
    // The background arc changes only with the look: painted once into a picture of its own,
    // copied under each value and its tick.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize pixels(qMax(1, qCeil(picture.width() * ratio)), qMax(1, qCeil(picture.height() * ratio)));
    if ((_underlay.size() != pixels) || (_underlay.devicePixelRatio() != ratio)) {
        _underlay = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        _underlay.setDevicePixelRatio(ratio);
        _underlay.fill(Qt::transparent);
        QPainter under(&_underlay);
        under.setRenderHint(QPainter::Antialiasing, true);
        under.setPen(Qt::NoPen);
        under.translate(-picture.topLeft());
        _turnToArc(under);
        const double span = _drawnSpan();
        if (span > 0.0) {
            under.setBrush(_backgroundColor);
            under.drawPolygon(_band(-span, span));
        }
    }
    painter->drawImage(QPointF(0.0, 0.0), _underlay);

    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->translate(-picture.topLeft());
    _turnToArc(*painter);
    painter->setPen(Qt::NoPen);
    if (_sweep != 0.0) {
        painter->setBrush(_valueColor);
        painter->drawPolygon(_band(0.0, _sweep));
    }
    // The tick over the value's arc.
    const QPointF centre = _centre();
    const auto [outer, inner] = ringEdges(_ringRadius, _ringThickness);
    painter->setBrush(shownTickColor());
    painter->drawRect(QRectF(centre.x() - kTickWidth / 2.0, centre.y() - outer, kTickWidth, outer - inner));
}
