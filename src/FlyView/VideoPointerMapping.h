#pragma once

// Turns pointer positions on the fly view's video into what the on-screen gimbal control and the
// camera tracking selection hand to the gimbal controller and the camera:
// - gimbal points: -1..1 from the centre of the view, right and up positive;
// - tracking points and rectangles: 0..1 of the displayed video (letterbox margins removed,
//   clamped to the picture), with the point's radius as a share of the video width;
// - the camera's reported tracking image back to view pixels for the outline.

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

class VideoPointerMapping : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr double kTrackingPointRadiusPixels = 20.0;
    static constexpr double kMinTrackingRectSize = 0.01;

    explicit VideoPointerMapping(QObject *parent = nullptr);

    /// (2x/w - 1, -2y/h + 1); (0, 0) for an empty view.
    Q_INVOKABLE static QPointF gimbalPoint(double x, double y, double width, double height);
    /// { valid, x, y, radius }; invalid while the video has no size.
    Q_INVOKABLE static QVariantMap trackingPoint(double x, double y, const QRectF &videoRect);
    /// The normalised rectangle of a drag from one corner to the other; an invalid (empty)
    /// rectangle when the video has no size or the drag is thinner or lower than 0.01.
    Q_INVOKABLE static QRectF trackingRect(const QPointF &from, const QPointF &to, const QRectF &videoRect);
    /// A normalised rectangle (0..1) in view pixels.
    Q_INVOKABLE static QRectF viewRectForTrackingRect(const QRectF &normalised, const QRectF &videoRect);
    /// A normalised point in view pixels.
    Q_INVOKABLE static QPointF viewPointForTrackingPoint(const QPointF &normalised, const QRectF &videoRect);
};
