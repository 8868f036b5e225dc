#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

class Viewer3DInstancing;
class Viewer3DLabelGeometry;

// Lays a vehicle's mission out for the 3D view: a cone and a label for each waypoint, takeoff,
// region-of-interest and return-to-launch item, and a leg along each flown stretch, in one native
// pass over the mission list (a survey of ten thousand items walked item by item in the QML
// engine held the GUI thread for more than half a second). Positions are scene units: 10 a metre,
// east and north of the scene reference, the height raised by the altitude bias.
class Viewer3DMissionLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit Viewer3DMissionLayout(QObject *parent = nullptr);

    /// The marker's letter: "L" launch or return to launch, "T" takeoff, "W" waypoint, "R" region
    /// of interest, "null" for anything else (translated as the 3D view's texts are).
    Q_INVOKABLE static QString itemName(QObject *item);
    /// Waypoints, returns to launch, takeoffs and regions of interest get a marker.
    Q_INVOKABLE static bool isItemAcceptable(QObject *item);
    Q_INVOKABLE static QColor waypointColor(const QString &name);

    /// Clears `cones` (and its selection) and `labels` and lays out the markers of `visualItems`
    /// (the mission controller's list). A return to launch stands at `home` when it is valid, at
    /// the height of the last waypoint or launch before it. Gives "rtlActive" (the mission returns
    /// to launch) and "skipped" (items left out for a position or height that is not a number).
    Q_INVOKABLE QVariantMap layOutMarkers(QObject *visualItems, const QGeoCoordinate &gpsRef, const QGeoCoordinate &home,
                                          double altitudeBias, Viewer3DInstancing *cones, Viewer3DLabelGeometry *labels) const;
    /// Clears `path` and lays out the legs from the first takeoff on; gives the legs left out for
    /// a position or height that is not a number.
    Q_INVOKABLE int layOutPath(QObject *visualItems, const QGeoCoordinate &gpsRef, const QGeoCoordinate &home, double altitudeBias,
                               Viewer3DInstancing *path) const;
};
