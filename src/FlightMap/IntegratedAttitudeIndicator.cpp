#include "IntegratedAttitudeIndicator.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

IntegratedAttitudeIndicator::IntegratedAttitudeIndicator(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

double IntegratedAttitudeIndicator::sweepFor(double value, double span)
{
    if (!std::isfinite(value) || !std::isfinite(span) || (span <= 0.0) || (std::abs(value) <= kHiddenWithinDegrees)) {
        return 0.0;
    }
    return std::clamp(value, -span, span);
}

void IntegratedAttitudeIndicator::setValue(double value)
{
    // NaN never equals itself: an unknown value stays unknown without a change.
    if ((value == _value) || (std::isnan(value) && std::isnan(_value))) {
        return;
    }
    _value = value;
    emit valueChanged();
    _updateSweep();
}

void IntegratedAttitudeIndicator::setSpan(double span)
{
    if (span == _span) {
        return;
    }
    _span = span;
    emit spanChanged();
    _updateSweep();
    update();
}

void IntegratedAttitudeIndicator::_updateSweep()
{
    const double sweep = sweepFor(_value, _span);
    if (sweep == _sweep) {
        return;
    }
    _sweep = sweep;
    emit sweepChanged();
    update();
}

void IntegratedAttitudeIndicator::_setLength(double &member, double length, void (IntegratedAttitudeIndicator::*changed)())
{
    if (length == member) {
        return;
    }
    member = length;
    emit (this->*changed)();
    update();
}

void IntegratedAttitudeIndicator::_setLook(QColor &member, const QColor &color, void (IntegratedAttitudeIndicator::*changed)())
{
    if (color == member) {
        return;
    }
    member = color;
    emit (this->*changed)();
    update();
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

void IntegratedAttitudeIndicator::paint(QPainter *painter)
{
    if ((_ringRadius <= 0.0) || (_ringThickness <= 0.0) || !std::isfinite(_ringRadius) || !std::isfinite(_ringThickness)) {
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QRectF ring(centre.x() - _ringRadius, centre.y() - _ringRadius, 2.0 * _ringRadius, 2.0 * _ringRadius);
    // The painter counts angles from 3 o'clock, counter-clockwise; the arcs start at the top.
    const auto arc = [&](double clockwiseFromTop, double clockwiseSweep) {
        QPainterPath path;
        path.arcMoveTo(ring, 90.0 - clockwiseFromTop);
        path.arcTo(ring, 90.0 - clockwiseFromTop, -clockwiseSweep);
        return path;
    };
    const double span = (std::isfinite(_span) && (_span > 0.0)) ? _span : 0.0;

    painter->setBrush(Qt::NoBrush);
    if (span > 0.0) {
        painter->setPen(QPen(_backgroundColor, _ringThickness, Qt::SolidLine, Qt::FlatCap));
        painter->drawPath(arc(-span, 2.0 * span));
    }
    if (_sweep != 0.0) {
        painter->setPen(QPen(_valueColor, _ringThickness, Qt::SolidLine, Qt::FlatCap));
        painter->drawPath(arc(0.0, _sweep));
    }
    painter->setPen(QPen(_tickColor, kTickWidth, Qt::SolidLine, Qt::FlatCap));
    painter->drawLine(QPointF(centre.x(), centre.y() - _ringRadius + _ringThickness / 2.0),
                      QPointF(centre.x(), centre.y() - _ringRadius - _ringThickness / 2.0));
}
