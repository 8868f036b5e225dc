#pragma once

// The sky and ground of an attitude card's artificial horizon, painted upright into a picture
// the size of the dial: the horizon line runs through the dial's centre shifted down by the
// pitch (clamped to ±45°, half the dial's height at 45°) and is turned by −roll about that
// point; above it the sky, below it the ground, and a 2-pixel line along it.
//
// The dial is painted whole (every pixel), so the window draws nothing that lies under it, and
// the picture is never turned: sky and ground as turned rectangles, three times the dial's size
// so as to cover it at any attitude, go through the software renderer's slow transformed path
// on every frame, together with everything under them (the card's own background).
//
// A new attitude repaints only the part of the picture it changes (where the window keeps the
// picture between repaints: drawn by the processor): the strip the horizon line swept over, with
// the line itself and a margin for antialiasing, so the pixels painted per change are a few rows
// or a wedge, not the whole dial.
//
// A new attitude that would move the horizon line by less than half a pixel anywhere on the dial
// is held: the dial stays as drawn (a streaming attitude sways by a fraction of a degree from one
// frame to the next, and each repaint is a frame's painting and drawing), until the attitude has
// moved the line half a pixel or more from the drawn one, or until it has stayed as it is for
// kHeldChangeMs, when the held attitude is drawn.
//
// Roll and pitch are either set or follow a vehicle's facts (`rollFact`, `pitchFact`), read in
// C++ at each change announced for display: a streaming attitude runs no binding of the card.

#include "Fact.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QColor>
#include <QtGui/QPolygonF>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

class DroviHorizon : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    /// Degrees, positive right wing down; a non-finite value counts as 0.
    Q_PROPERTY(double roll READ roll WRITE setRoll NOTIFY rollChanged)
    /// Degrees, positive nose up; a non-finite value counts as 0.
    Q_PROPERTY(double pitch READ pitch WRITE setPitch NOTIFY pitchChanged)
    /// The fact the roll follows (null: the roll is set by itself).
    Q_PROPERTY(Fact *rollFact READ rollFact WRITE setRollFact NOTIFY rollFactChanged)
    /// The fact the pitch follows (null: the pitch is set by itself).
    Q_PROPERTY(Fact *pitchFact READ pitchFact WRITE setPitchFact NOTIFY pitchFactChanged)
    Q_PROPERTY(QColor skyColor READ skyColor WRITE setSkyColor NOTIFY skyColorChanged)
    Q_PROPERTY(QColor groundColor READ groundColor WRITE setGroundColor NOTIFY groundColorChanged)
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor NOTIFY lineColorChanged)

public:
    static constexpr double kMaxPitch = 45.0;
    static constexpr double kLineWidth = 2.0;
    /// An attitude held as not moving the drawn line is drawn once it has stayed this long: longer
    /// than the time between two attitudes of a slow stream (a link at 1–4 Hz), whose held values
    /// would otherwise each be drawn in a frame of their own between the messages.
    static constexpr int kHeldChangeMs = 2000;

    explicit DroviHorizon(QQuickItem *parent = nullptr);

    double roll() const { return _roll; }
    void setRoll(double roll);
    double pitch() const { return _pitch; }
    void setPitch(double pitch);
    Fact *rollFact() const { return _rollFact; }
    void setRollFact(Fact *fact);
    Fact *pitchFact() const { return _pitchFact; }
    void setPitchFact(Fact *fact);
    QColor skyColor() const { return _skyColor; }
    void setSkyColor(const QColor &color);
    QColor groundColor() const { return _groundColor; }
    void setGroundColor(const QColor &color);
    QColor lineColor() const { return _lineColor; }
    void setLineColor(const QColor &color);

    /// Where the horizon line crosses the dial's vertical centre line, and the sky's part of a
    /// dial of this size, for this attitude (degrees).
    static QPointF lineCentre(const QSizeF &size, double pitch);
    static QPolygonF skyPolygon(const QSizeF &size, double roll, double pitch);
    /// The line along the horizon, kLineWidth wide, within the dial.
    static QPolygonF linePolygon(const QSizeF &size, double roll, double pitch);
    /// What may look different after a change of attitude, in the dial's pixels (whole pixels,
    /// within the dial; empty when nothing drawn moves).
    static QRect changedArea(const QSizeF &size, double fromRoll, double fromPitch, double toRoll, double toPitch);
    /// The farthest any point of the horizon line within the dial may move for a change of
    /// attitude, in the dial's units.
    static double lineMove(const QSizeF &size, double fromRoll, double fromPitch, double toRoll, double toPitch);

    /// The attitude drawn now (a held attitude leaves it as it was).
    double drawnRoll() const { return _drawnRoll; }
    double drawnPitch() const { return _drawnPitch; }

    void paint(QPainter *painter) override;

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

signals:
    void rollChanged();
    void pitchChanged();
    void rollFactChanged();
    void pitchFactChanged();
    void skyColorChanged();
    void groundColorChanged();
    void lineColorChanged();

private:
    static double _finiteOrZero(double value);
    /// Follows `fact` in `member` instead of the fact held before; takes its value at once.
    void _follow(QPointer<Fact> &member, Fact *fact, void (DroviHorizon::*changed)(), void (DroviHorizon::*take)());
    void _takeRoll();
    void _takePitch();
    void _setColor(QColor &member, const QColor &color, void (DroviHorizon::*changed)());
    /// Draws the attitude set, repainting what it moves, unless it moves the line by less than
    /// half a pixel (`exact`: draws it anyway).
    void _drawAttitude(bool exact = false);
    /// The attitude set is drawn by a whole repaint.
    void _drawWhole();

    double _roll = 0.0;
    double _pitch = 0.0;
    double _drawnRoll = 0.0;
    double _drawnPitch = 0.0;
    /// Runs while an attitude is held: draws it once the attitude stays.
    QTimer _heldChange;
    QPointer<Fact> _rollFact;
    QPointer<Fact> _pitchFact;
    QColor _skyColor{0x3b, 0x7b, 0xbf};
    QColor _groundColor{0x7a, 0x5a, 0x34};
    QColor _lineColor{Qt::white};
};
