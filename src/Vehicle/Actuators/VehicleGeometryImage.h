#pragma once

// The top view of a multirotor for the actuator setup page: body, arms, each motor as a disc in
// the colour of its spin direction with its number and spin arrows, the heading arrow and the
// axis cross. Each vehicle's actuator model has its own picture; the image provider "actuators"
// hands out the one of the vehicle the image address names ("image://actuators/<id>/geometry").

#include "ActuatorGeometry.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QSize>
#include <QtGui/QImage>
#include <QtQuick/QQuickImageProvider>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(VehicleGeometryImageLog)

class QQmlEngine;

namespace GeometryImage {

/// The actuators of one vehicle, their drawing and the hit test of the drawn motors.
class VehicleGeometryImage
{
public:
    QList<ActuatorGeometry> &actuators() { return _actuators; }
    const QList<ActuatorGeometry> &actuators() const { return _actuators; }

    /// Draws the picture at `size` pixels; the size and the highlighted motors' places are kept
    /// for the hit test.
    QImage draw(const QSize &size);
    /// The `index` of the highlighted motor under `position` of the picture shown at
    /// `displaySize`; -1 for none, or for more than one.
    int getHighlightedMotorIndexAtPos(const QSizeF &displaySize, const QPointF &position) const;

    QSize imageSize() const { return _imageSize; }

private:
    struct ImagePosition
    {
        ActuatorGeometry::Type type;
        int index;
        QPointF centre;
        float radius;
    };

    QList<ActuatorGeometry> _actuators;
    QSize _imageSize;
    QList<ImagePosition> _positions;
};

/// The image provider "actuators": "<vehicle id>/geometry..." is the picture of that vehicle.
class VehicleGeometryImageProvider : public QQuickImageProvider
{
public:
    static QString providerId() { return QStringLiteral("actuators"); }

    VehicleGeometryImageProvider();

    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;

    /// Adds a provider to `engine` unless it has one (the engine owns it).
    static void registerWith(QQmlEngine *engine);
    /// The vehicle id an image id names, -1 when it names none.
    static int vehicleIdOf(const QString &id);
};

} // namespace GeometryImage
