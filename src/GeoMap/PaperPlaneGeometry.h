#pragma once

#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/QQuick3DGeometry>

// The vehicle model of the GeoMap's 3D mode: a fixed three-triangle dart (two wings and a keel)
// with per-vertex linear colours, nose along +y and up along +z, in model units.
class PaperPlaneGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr int kStride = 40;
    static constexpr int kVertexCount = 9;

    explicit PaperPlaneGeometry(QQuick3DObject *parent = nullptr);

    /// An sRGB channel fraction turned into linear light.
    static float srgbToLinear(float channel);
};
