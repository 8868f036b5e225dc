#pragma once

// One arc of the attitude ring around the fly view's compass: a background arc of ±span degrees
// around the arc's zero (the item's top, about its centre, or arcDirection degrees clockwise from
// it), the value's arc in the value colour from zero to the value clamped to ±span (clockwise for
// a positive value; none while the value is unknown or within 1° of zero), and a tick at zero
// across the ring. The pitch arc is the same arc with its zero at the right (arcDirection 90).
//
// The arc is painted turned into a picture just the size of the arc, when what it shows changes
// (the picture itself is never turned: a turned picture is drawn through a transformed, much
// slower path of the software renderer, on every frame that draws over it). A new
// value that leaves the drawn arc as it is (beyond the span, or both within 1° of zero) repaints
// nothing, and a change repaints only the part of the picture around the arc between the old
// and the new value where the window keeps the picture between repaints (drawn by the
// processor), the whole picture otherwise; the window's box of the picture is drawn again. A change is painted in the
// frame the value arrives in (a shape lays its paths out while the frame is prepared, and the
// window then draws one more frame for it).
//
// A change that would move the end of the drawn arc by less than half a pixel is held: the arc
// stays as drawn (a streaming attitude sways by a fraction of a degree from one frame to the
// next, and each repaint is a frame's painting and drawing), until the value has moved half a
// pixel or more from it, or until the value has stayed as it is for kHeldChangeMs, when the
// held value is drawn. The arc appearing, going or passing zero is never held.
//
// The value either is set or follows a fact (`fact`, a vehicle's roll or pitch): its raw value in
// degrees, unknown beyond ±valueLimit, negated when `negated`. A followed fact is read in C++ at
// each change announced for display, so a streaming attitude runs no binding of the ring.

#include "Fact.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPolygonF>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <limits>

class QPainter;

class IntegratedAttitudeIndicator : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    /// Degrees; NaN while unknown.
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    /// The fact the value follows (null: the value is set by itself).
    Q_PROPERTY(Fact *fact READ fact WRITE setFact NOTIFY factChanged)
    /// The largest reading of the fact taken as known, in degrees either way.
    Q_PROPERTY(double valueLimit READ valueLimit WRITE setValueLimit NOTIFY valueLimitChanged)
    /// The value is the fact's reading negated.
    Q_PROPERTY(bool negated READ negated WRITE setNegated NOTIFY negatedChanged)
    /// The followed fact's reading in degrees (before `negated`); NaN while unknown or without a fact.
    Q_PROPERTY(double reading READ reading NOTIFY readingChanged)
    /// Half the background arc, in degrees (up to 180).
    Q_PROPERTY(double span READ span WRITE setSpan NOTIFY spanChanged)
    /// Where the arc's zero sits: degrees clockwise from the item's top.
    Q_PROPERTY(double arcDirection READ arcDirection WRITE setArcDirection NOTIFY arcDirectionChanged)
    /// From the item's centre to the middle of the ring.
    Q_PROPERTY(double ringRadius READ ringRadius WRITE setRingRadius NOTIFY ringRadiusChanged)
    Q_PROPERTY(double ringThickness READ ringThickness WRITE setRingThickness NOTIFY ringThicknessChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(QColor valueColor READ valueColor WRITE setValueColor NOTIFY valueColorChanged)
    Q_PROPERTY(QColor tickColor READ tickColor WRITE setTickColor NOTIFY tickColorChanged)
    /// The tick's colour while the value is unknown (not set: tickColor).
    Q_PROPERTY(QColor unknownTickColor READ unknownTickColor WRITE setUnknownTickColor NOTIFY unknownTickColorChanged)
    /// The value's arc drawn, in degrees clockwise from the arc's zero: 0 when none is drawn (a
    /// held value leaves it as it is).
    Q_PROPERTY(double sweep READ sweep NOTIFY sweepChanged)

public:
    static constexpr double kTickWidth = 2.0;
    static constexpr double kHiddenWithinDegrees = 1.0;
    /// A value held as not moving the drawn arc is drawn once it has stayed this long: longer than
    /// the time between two attitudes of a slow stream (a link at 1–4 Hz), whose held values would
    /// otherwise each be drawn in a frame of their own between the messages.
    static constexpr int kHeldChangeMs = 2000;

    explicit IntegratedAttitudeIndicator(QQuickItem *parent = nullptr);

    double value() const { return _value; }
    void setValue(double value);
    Fact *fact() const { return _fact; }
    void setFact(Fact *fact);
    double valueLimit() const { return _valueLimit; }
    void setValueLimit(double degrees);
    bool negated() const { return _negated; }
    void setNegated(bool negated);
    double reading() const { return _reading; }
    double span() const { return _span; }
    void setSpan(double span);
    double arcDirection() const { return _arcDirection; }
    void setArcDirection(double degrees);
    double ringRadius() const { return _ringRadius; }
    void setRingRadius(double radius);
    double ringThickness() const { return _ringThickness; }
    void setRingThickness(double thickness);
    QColor backgroundColor() const { return _backgroundColor; }
    void setBackgroundColor(const QColor &color);
    QColor valueColor() const { return _valueColor; }
    void setValueColor(const QColor &color);
    QColor tickColor() const { return _tickColor; }
    void setTickColor(const QColor &color);
    QColor unknownTickColor() const { return _unknownTickColor; }
    void setUnknownTickColor(const QColor &color);
    /// The tick's colour as drawn now.
    QColor shownTickColor() const;
    double sweep() const { return _sweep; }

    /// The arc drawn for `value` with this half span: clamped to ±span, 0 while unknown or
    /// within 1° of zero.
    static double sweepFor(double value, double span);
    /// A fact's raw value as a reading in degrees: NaN when it is not a finite number within
    /// ±limit.
    static double readingOf(const QVariant &rawValue, double limit);
    /// What the arc and its tick cover, about the ring's centre (y down), antialiasing included,
    /// with the arc's zero `direction` degrees clockwise from the top; empty when nothing is drawn.
    static QRectF arcBox(double span, double ringRadius, double ringThickness, double direction = 0.0);

    /// The picture's place in this item.
    QRectF pictureRect() const;
    /// Paints the arc into the picture placed at `picture` (its place in this item).
    void paintArc(QPainter *painter, const QRectF &picture) const;
    /// What a change of the drawn arc from sweep `from` to `to` may change in the picture, in its
    /// pixels (within the picture; empty when the sweeps are the same).
    QRect changedArea(double from, double to) const;
    /// Whether the arc drawn with sweep `from` looks the same, within half a pixel of the window,
    /// as with sweep `to`: the same side of zero, and its end moved by less than half a pixel.
    bool drawsAlike(double from, double to) const;

signals:
    void valueChanged();
    void factChanged();
    void valueLimitChanged();
    void negatedChanged();
    void readingChanged();
    void spanChanged();
    void arcDirectionChanged();
    void ringRadiusChanged();
    void ringThicknessChanged();
    void backgroundColorChanged();
    void valueColorChanged();
    void tickColorChanged();
    void unknownTickColorChanged();
    void sweepChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    double _drawnSpan() const;
    /// The ring's centre in the item.
    QPointF _centre() const;
    /// The part of the ring from `from` to `to` degrees clockwise from the arc's zero, as a
    /// polygon in the item.
    QPolygonF _band(double from, double to) const;
    /// Turns the painter (in item units) so that the arc's zero is at the item's top.
    void _turnToArc(QPainter &painter) const;
    /// Draws the value's sweep, unless it draws alike the drawn one (`exact`: draws it anyway).
    void _updateSweep(bool exact = false);
    /// Takes the followed fact's reading (NaN without a fact) and the value from it.
    void _takeReading();
    void _placePicture();
    void _repaint();
    void _repaintPart(const QRect &area);
    void _setLook(QColor &member, const QColor &color, void (IntegratedAttitudeIndicator::*changed)());
    void _setLength(double &member, double length, void (IntegratedAttitudeIndicator::*changed)());

    double _value = std::numeric_limits<double>::quiet_NaN();
    QPointer<Fact> _fact;
    double _valueLimit = 180.0;
    bool _negated = false;
    double _reading = std::numeric_limits<double>::quiet_NaN();
    double _span = 30.0;
    double _arcDirection = 0.0;
    double _ringRadius = 0.0;
    double _ringThickness = 0.0;
    QColor _backgroundColor;
    QColor _valueColor;
    QColor _tickColor;
    QColor _unknownTickColor;
    double _sweep = 0.0;
    /// Runs while a value is held: draws it once the value stays.
    QTimer _heldChange;
    QQuickItem *_picture = nullptr;
    /// The background arc's picture, made on the first paint after a change of the look.
    mutable QImage _underlay;
};
