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

// The ground shadow of a floating marker in the GeoMap's 3D mode: a flat disc of radius 50 about
// the origin in the z = 0 plane, facing up (+z).
class GroundDiscGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr float kRadius = 50.0f;
    static constexpr int kSegments = 24;
    static constexpr int kStride = 24; ///< position and normal, floats

    explicit GroundDiscGeometry(QQuick3DObject *parent = nullptr);

    static int triangleCount() { return kSegments; }
};

// The card that the instanced marker forms of the GeoMap's 3D mode are drawn on: a 100-unit
// square about the origin in the z = 0 plane, facing up (+z), two triangles. Its shaders turn it:
// a ball's card faces the eye and draws the lit ball inside its circle; a drop line's card turns
// about the line's length to face the eye; a shadow's card lies flat and draws its disc. A form
// drawn this way costs a software rasteriser two triangles a marker instead of a mesh's dozens.
// Its bounds are the cube the card may turn in.
class MarkerCardGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr float kHalfSide = 50.0f;
    static constexpr int kStride = 24; ///< position and normal, floats

    explicit MarkerCardGeometry(QQuick3DObject *parent = nullptr);

    static int triangleCount() { return 2; }
};
