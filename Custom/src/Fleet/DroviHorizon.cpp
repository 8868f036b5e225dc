#include "DroviHorizon.h"

#include <QtCore/QtMath>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace {

/// The part of `polygon` on the side of the line through `point` that `normal` points to
/// (one step of Sutherland–Hodgman clipping).
QPolygonF clipToHalfPlane(const QPolygonF &polygon, const QPointF &point, const QPointF &normal)
{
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
            const double t = fromSide / (fromSide - toSide);
            clipped.append(from + (to - from) * t);
        }
    }
    return clipped;
}

QPolygonF dialPolygon(const QSizeF &size)
{
    return QPolygonF(QRectF(QPointF(0, 0), size)).mid(0, 4);
}

/// Points away from the ground: the dial's up, turned by −roll (y down, so a positive roll turns
/// the horizon counter-clockwise on screen).
QPointF skyward(double roll)
{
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
}

double DroviHorizon::_finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

void DroviHorizon::setRoll(double roll)
{
    roll = _finiteOrZero(roll);
    if (roll == _roll) {
        return;
    }
    _roll = roll;
    emit rollChanged();
    update();
}

void DroviHorizon::setPitch(double pitch)
{
    pitch = _finiteOrZero(pitch);
    if (pitch == _pitch) {
        return;
    }
    _pitch = pitch;
    emit pitchChanged();
    update();
}

void DroviHorizon::_setColor(QColor &member, const QColor &color, void (DroviHorizon::*changed)())
{
    if (color == member) {
        return;
    }
    member = color;
    emit(this->*changed)();
    update();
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
    const QPolygonF above = clipToHalfPlane(dialPolygon(size), centre - halfWidth, up);
    return clipToHalfPlane(above, centre + halfWidth, -up);
}

void DroviHorizon::paint(QPainter *painter)
{
    const QSizeF dial = size();
    if (dial.isEmpty()) {
        return;
    }
    painter->fillRect(QRectF(QPointF(0, 0), dial), _groundColor);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(_skyColor);
    painter->drawPolygon(skyPolygon(dial, _roll, _pitch));
    painter->setBrush(_lineColor);
    painter->drawPolygon(linePolygon(dial, _roll, _pitch));
}
