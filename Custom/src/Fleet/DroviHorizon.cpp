/*
 * Turns a roll and a pitch into a painted sky, ground and horizon line. The setters, called
 * directly or through a followed fact, store the wanted attitude and hand over to _drawAttitude,
 * which either holds it or makes it the drawn one and repaints. Painting reads the drawn pair
 * alone, so whatever changes that pair has to schedule a repaint as well. The static geometry
 * functions serve both paint and changedArea, which keeps the repainted area in step with the
 * shapes.
 */
#include "DroviHorizon.h"

#include "PaintedItemRepaint.h"

#include <QtCore/QtMath>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>

namespace {

/// The part of `polygon` on the side of the line through `point` that `normal` points to
/// (one step of Sutherland–Hodgman clipping).
QPolygonF clipToHalfPlane(const QPolygonF &polygon, const QPointF &point, const QPointF &normal)
{
    // Walks the closed outline edge by edge; a corner exactly on the line counts as kept, and an
    // empty polygon stays empty.
    QPolygonF clipped;
    const qsizetype count = polygon.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QPointF &from = polygon[i];
        const QPointF &to = polygon[(i + 1) % count];
        const double fromSide = QPointF::dotProduct(from - point, normal);
        const double toSide = QPointF::dotProduct(to - point, normal);
        if (fromSide >= 0) {
            clipped.append(from);
        }
        if ((fromSide >= 0) != (toSide >= 0)) {
            // The two sides differ in sign here, so the divisor is never zero. Sides of 3 and -1
            // give t = 3 / (3 + 1) = 0.75, three quarters along the edge.
            const double t = fromSide / (fromSide - toSide);
            clipped.append(from + (to - from) * t);
        }
    }
    return clipped;
}

QPolygonF dialPolygon(const QSizeF &size)
{
    // QPolygonF repeats a rectangle's first corner to close it; the clipping closes the outline
    // itself, so only the four distinct corners are taken.
    return QPolygonF(QRectF(QPointF(0, 0), size)).mid(0, 4);
}

/// Points away from the ground: the dial's up, turned by −roll (y down, so a positive roll turns
/// the horizon counter-clockwise on screen).
QPointF skyward(double roll)
{
    // Roll 0 gives (0, -1), straight up, and roll 90 gives (-1, 0), to the left. The length is 1,
    // so linePolygon can scale it to a distance in dial units.
    const double angle = qDegreesToRadians(-roll);
    return QPointF(std::sin(angle), -std::cos(angle));
}

} // namespace

DroviHorizon::DroviHorizon(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // Every pixel is painted: the window leaves out whatever lies under the dial.
    setOpaquePainting(true);
    setAntialiasing(true);
    _heldChange.setSingleShot(true);
    _heldChange.setInterval(kHeldChangeMs);
    (void) connect(&_heldChange, &QTimer::timeout, this, [this]() { _drawAttitude(true); });
}

double DroviHorizon::_finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

void DroviHorizon::setRoll(double roll)
{
    // Cleaned before the comparison: a NaN is unequal even to itself, so each repeat would count
    // as a new roll.
    roll = _finiteOrZero(roll);
    if (roll == _roll) {
        return;
    }
    _roll = roll;
    emit rollChanged();
    _drawAttitude();
}

void DroviHorizon::setPitch(double pitch)
{
    pitch = _finiteOrZero(pitch);
    if (pitch == _pitch) {
        return;
    }
    _pitch = pitch;
    emit pitchChanged();
    _drawAttitude();
}

void DroviHorizon::setRollFact(Fact *fact)
{
    _follow(_rollFact, fact, &DroviHorizon::rollFactChanged, &DroviHorizon::_takeRoll);
}

void DroviHorizon::setPitchFact(Fact *fact)
{
    _follow(_pitchFact, fact, &DroviHorizon::pitchFactChanged, &DroviHorizon::_takePitch);
}

void DroviHorizon::_follow(QPointer<Fact> &member, Fact *fact, void (DroviHorizon::*changed)(), void (DroviHorizon::*take)())
{
    if (fact == member) {
        return;
    }
    if (member) {
        // The other angle may follow the same fact: only this angle's connection goes.
        (void) disconnect(member, &Fact::displayedRawValueChanged, this, take);
    }
    // Stored before `take` runs, because _takeRoll and _takePitch read the fact through this
    // member. With a null fact the angle keeps its last value.
    member = fact;
    if (fact) {
        (void) connect(fact, &Fact::displayedRawValueChanged, this, take);
        (this->*take)();
    }
    emit (this->*changed)();
}

void DroviHorizon::_takeRoll()
{
    if (_rollFact) {
        setRoll(_rollFact->rawValue().toDouble());
    }
}

void DroviHorizon::_takePitch()
{
    if (_pitchFact) {
        setPitch(_pitchFact->rawValue().toDouble());
    }
}

void DroviHorizon::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        _drawWhole();
    }
}

QSGNode *DroviHorizon::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    PaintedItemRepaint::wholeIfNew(this, oldNode);
    return QQuickPaintedItem::updatePaintNode(oldNode, data);
}

void DroviHorizon::_drawAttitude(bool exact)
{
    // The attitude came back to the drawn one, so a held change has nothing left to draw.
    if ((_drawnRoll == _roll) && (_drawnPitch == _pitch)) {
        _heldChange.stop();
        return;
    }
    const QSizeF dial = size();
    if (!exact && !dial.isEmpty()) {
        const QQuickWindow *shownIn = window();
        const double ratio = shownIn ? shownIn->effectiveDevicePixelRatio() : 1.0;
        if (lineMove(dial, _drawnRoll, _drawnPitch, _roll, _pitch) * ratio < 0.5) {
            // Restarted by each held attitude: drawn once the attitude stays.
            _heldChange.start();
            return;
        }
    }
    _heldChange.stop();
    const double fromRoll = _drawnRoll;
    const double fromPitch = _drawnPitch;
    _drawnRoll = _roll;
    _drawnPitch = _pitch;
    PaintedItemRepaint::repaint(this, changedArea(dial, fromRoll, fromPitch, _roll, _pitch));
}

void DroviHorizon::_drawWhole()
{
    // A whole repaint shows a held attitude too, which leaves the timer nothing to do.
    _heldChange.stop();
    _drawnRoll = _roll;
    _drawnPitch = _pitch;
    update();
}

double DroviHorizon::lineMove(const QSizeF &size, double fromRoll, double fromPitch, double toRoll, double toPitch)
{
    // The line turns about its centre and the centre moves: no point of it within the dial moves
    // farther than the centre's move and the turn's arc at the dial's corner farthest from it.
    const QPointF fromCentre = lineCentre(size, fromPitch);
    const QPointF toCentre = lineCentre(size, toPitch);
    const auto farthest = [&size](const QPointF &centre) { return std::hypot(size.width() / 2, std::max(centre.y(), size.height() - centre.y())); };
    // The angles are not wrapped: 179 to -179 counts as 358 degrees. Overstating a turn can cause
    // a repaint but hides no move.
    const double turn = qDegreesToRadians(std::abs(_finiteOrZero(toRoll) - _finiteOrZero(fromRoll)));
    return std::abs(toCentre.y() - fromCentre.y()) + turn * std::max(farthest(fromCentre), farthest(toCentre));
}

void DroviHorizon::_setColor(QColor &member, const QColor &color, void (DroviHorizon::*changed)())
{
    if (color == member) {
        return;
    }
    member = color;
    emit(this->*changed)();
    _drawWhole();
}

void DroviHorizon::setSkyColor(const QColor &color)
{
    _setColor(_skyColor, color, &DroviHorizon::skyColorChanged);
}

void DroviHorizon::setGroundColor(const QColor &color)
{
    _setColor(_groundColor, color, &DroviHorizon::groundColorChanged);
}

void DroviHorizon::setLineColor(const QColor &color)
{
    _setColor(_lineColor, color, &DroviHorizon::lineColorChanged);
}

QPointF DroviHorizon::lineCentre(const QSizeF &size, double pitch)
{
    // A positive pitch lowers the line: at height 180, pitch 30 puts it at 90 + 30 * 180 / 90 =
    // 150.
    const double clamped = std::clamp(_finiteOrZero(pitch), -kMaxPitch, kMaxPitch);
    // At ±45° the line reaches the dial's edge.
    return QPointF(size.width() / 2, size.height() / 2 + clamped * size.height() / 90.0);
}

QPolygonF DroviHorizon::skyPolygon(const QSizeF &size, double roll, double pitch)
{
    return clipToHalfPlane(dialPolygon(size), lineCentre(size, pitch), skyward(_finiteOrZero(roll)));
}

QPolygonF DroviHorizon::linePolygon(const QSizeF &size, double roll, double pitch)
{
    const QPointF up = skyward(_finiteOrZero(roll));
    const QPointF centre = lineCentre(size, pitch);
    const QPointF halfWidth = up * (kLineWidth / 2);
    // Two opposite cuts leave the band between the line's edges: for a level line at y = 50, first
    // y up to 51, then y from 49.
    const QPolygonF above = clipToHalfPlane(dialPolygon(size), centre - halfWidth, up);
    return clipToHalfPlane(above, centre + halfWidth, -up);
}

QRect DroviHorizon::changedArea(const QSizeF &size, double fromRoll, double fromPitch, double toRoll, double toPitch)
{
    if (size.isEmpty()) {
        return {};
    }
    fromRoll = _finiteOrZero(fromRoll);
    toRoll = _finiteOrZero(toRoll);
    // Clamped as in lineCentre, so a change beyond the limit, such as 50 to 60, compares equal and
    // gives no area.
    fromPitch = std::clamp(_finiteOrZero(fromPitch), -kMaxPitch, kMaxPitch);
    toPitch = std::clamp(_finiteOrZero(toPitch), -kMaxPitch, kMaxPitch);
    if ((fromRoll == toRoll) && (fromPitch == toPitch)) {
        return {};
    }
    // Sky that became ground and ground that became sky, and both lines.
    const QPolygonF fromSky = skyPolygon(size, fromRoll, fromPitch);
    const QPolygonF toSky = skyPolygon(size, toRoll, toPitch);
    const QPointF fromCentre = lineCentre(size, fromPitch);
    const QPointF toCentre = lineCentre(size, toPitch);
    // Example: level, 90 units high, pitch 0 to 10 moves the line from y 45 to 55. This piece is
    // empty and adds nothing to the union, the new sky spans 45 to 55, and the two lines widen
    // that to 44 to 56.
    QRectF changed = clipToHalfPlane(fromSky, toCentre, -skyward(toRoll)).boundingRect();
    changed |= clipToHalfPlane(toSky, fromCentre, -skyward(fromRoll)).boundingRect();
    changed |= linePolygon(size, fromRoll, fromPitch).boundingRect();
    changed |= linePolygon(size, toRoll, toPitch).boundingRect();
    return PaintedItemRepaint::changedPixels(changed, size);
}

void DroviHorizon::paint(QPainter *painter)
{
    const QSizeF dial = size();
    if (dial.isEmpty()) {
        return;
    }
    // The ground fills the whole dial first, as opaque painting requires; the line goes last, over
    // the seam between sky and ground.
    painter->fillRect(QRectF(QPointF(0, 0), dial), _groundColor);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(_skyColor);
    // Uses the drawn attitude, not the wanted one, because changedArea takes the drawn one as the
    // picture's present state.
    painter->drawPolygon(skyPolygon(dial, _drawnRoll, _drawnPitch));
    painter->setBrush(_lineColor);
    painter->drawPolygon(linePolygon(dial, _drawnRoll, _drawnPitch));
}
