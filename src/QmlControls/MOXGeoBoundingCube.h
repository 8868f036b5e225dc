#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>



/// The box that encloses a set of coordinates with their altitudes: the north-west corner holds
/// the lowest altitude, the south-east corner the highest. The reset box has inverted extremes,
/// so that an owner growing it by minimum and maximum takes the first coordinate's values.
class MOXGeoBoundingCube : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QGeoCoordinate pointNW MEMBER pointNW CONSTANT)
    Q_PROPERTY(QGeoCoordinate pointSE MEMBER pointSE CONSTANT)

public:
    static constexpr double kMaxAlt = 1000000.0;
    static constexpr double kMinAlt = -1000000.0;
    static constexpr double kMaxLat = 90.0;
    static constexpr double kMinLat = -90.0;
    static constexpr double kMaxLon = 180.0;
    static constexpr double kMinLon = -180.0;

    explicit MOXGeoBoundingCube(QObject *parent = nullptr);
    MOXGeoBoundingCube(const QGeoCoordinate &nw, const QGeoCoordinate &se, QObject *parent = nullptr);
    MOXGeoBoundingCube(const MOXGeoBoundingCube &other, QObject *parent = nullptr);

    MOXGeoBoundingCube &operator=(const MOXGeoBoundingCube &other);
    bool operator==(const MOXGeoBoundingCube &other) const { return pointNW == other.pointNW && pointSE == other.pointSE; }
    bool operator!=(const MOXGeoBoundingCube &other) const { return !(*this == other); }

    Q_INVOKABLE void reset();
    Q_INVOKABLE bool isValid() const;
    Q_INVOKABLE QGeoCoordinate center() const;
    /// The box's ring (closed, five points), or a square of `clipTo` km² around the centre when
    /// that is smaller than the box. Empty for an invalid box.
    Q_INVOKABLE QList<QGeoCoordinate> polygon2D(double clipTo) const;
    Q_INVOKABLE QList<QGeoCoordinate> polygon2D() const { return polygon2D(0.0); }
    /// Metres along the north edge.
    Q_INVOKABLE double width() const;
    /// Metres along the west edge.
    Q_INVOKABLE double height() const;
    /// Square kilometres.
    Q_INVOKABLE double area() const;
    /// Half the diagonal, metres.
    Q_INVOKABLE double radius() const;

    QGeoCoordinate pointNW;
    QGeoCoordinate pointSE;
};
