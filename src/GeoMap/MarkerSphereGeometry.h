#pragma once

#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/QQuick3DGeometry>

// The ball of a mission marker in the GeoMap's 3D mode: a sphere of radius 50 about the origin
// (the size of Qt Quick 3D's built-in sphere, so the markers' scales stay), with smooth normals
// and few enough triangles for a marker a few dozen pixels wide. The built-in one has 4,900
// triangles; with twenty vehicles' missions shown that was most of a software rasteriser's frame.
class MarkerSphereGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr float kRadius = 50.0f;
    static constexpr int kSegments = 10; ///< around the vertical (z) axis
    static constexpr int kRings = 5;      ///< from pole to pole
    static constexpr int kStride = 24;   ///< position and normal, floats

    explicit MarkerSphereGeometry(QQuick3DObject *parent = nullptr);

    static int triangleCount() { return 2 * kSegments * (kRings - 1); }
};

// The drop line of a floating marker in the GeoMap's 3D mode: an open six-sided tube of radius 50
// from y = -50 to y = 50 (the measures of Qt Quick 3D's built-in cylinder, so the line's scale
// stays), without caps: it is drawn a pixel or two wide.
class DropLineGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr float kRadius = 50.0f;
    static constexpr float kHalfLength = 50.0f;
    static constexpr int kSides = 6;
    static constexpr int kStride = 24; ///< position and normal, floats

    explicit DropLineGeometry(QQuick3DObject *parent = nullptr);

    static int triangleCount() { return 2 * kSides; }
};
