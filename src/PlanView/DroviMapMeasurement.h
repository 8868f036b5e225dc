#pragma once

// The plan view's measuring tool: two points picked on the map, A then B, with the surface
// distance and the initial bearing between them. Picking a third point starts a new
// measurement at that point. The drawn path follows the great circle from A in segments of at
// most 50 km, so long measurements bend as they do on the ground.

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

class DroviMapMeasurement : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QGeoCoordinate pointA READ pointA NOTIFY pointsChanged)
    Q_PROPERTY(QGeoCoordinate pointB READ pointB NOTIFY pointsChanged)
    Q_PROPERTY(bool complete READ complete NOTIFY pointsChanged)
    Q_PROPERTY(double distance READ distance NOTIFY pointsChanged)
    Q_PROPERTY(double bearing READ bearing NOTIFY pointsChanged)
    Q_PROPERTY(QVariantList path READ path NOTIFY pointsChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY pointsChanged)
    // The names the fly view's measuring tool uses for the same values.
    Q_PROPERTY(bool hasStart READ hasStart NOTIFY pointsChanged)
    Q_PROPERTY(double distanceMeters READ distance NOTIFY pointsChanged)
    Q_PROPERTY(double bearingDegrees READ bearing NOTIFY pointsChanged)
    Q_PROPERTY(QVariantList points READ points NOTIFY pointsChanged)

public:
    /// The longest stretch of the drawn path between two of its points.
    static constexpr double segmentLengthMeters = 50000.0;

    explicit DroviMapMeasurement(QObject *parent = nullptr);

    bool active() const { return _active; }
    QGeoCoordinate pointA() const { return _pointA; }
    QGeoCoordinate pointB() const { return _pointB; }
    bool complete() const { return _pointA.isValid() && _pointB.isValid(); }
    /// Surface distance from A to B in metres; NaN until complete.
    double distance() const;
    /// Initial bearing from A to B in degrees clockwise from true north, 0 up to 360; NaN until
    /// complete and for two equal points.
    double bearing() const;
    /// A, the intermediate points, B (horizontal coordinates); empty until complete.
    QVariantList path() const;
    /// True once A is picked.
    bool hasStart() const { return _pointA.isValid(); }
    /// The picked points: none, A, or A and B.
    QVariantList points() const;
    /// The panel's line: the result, or which point to pick next.
    QString statusText() const;

    /// Clears both points and starts measuring.
    Q_INVOKABLE void start();
    /// Stops measuring and clears both points.
    Q_INVOKABLE void stop();
    /// Clears both points; measuring goes on.
    Q_INVOKABLE void clear();
    /// A point picked on the map; ignored while not measuring or for an invalid coordinate.
    Q_INVOKABLE void pick(const QGeoCoordinate &coordinate);

    /// The path between two points, as path() draws it.
    static QList<QGeoCoordinate> measurementPath(const QGeoCoordinate &from, const QGeoCoordinate &to);

signals:
    void activeChanged();
    void pointsChanged();

private:
    void _setPoints(const QGeoCoordinate &a, const QGeoCoordinate &b);

    bool _active = false;
    QGeoCoordinate _pointA;
    QGeoCoordinate _pointB;
};
