#pragma once

#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/QQuick3DGeometry>

// The shapes a mission's markers and legs are drawn with, in the frame and size of the platform's
// built-in cone and cylinder (a cone 100 tall from its base of radius 50 at y = 0; a cylinder of
// radius 50 from y = -50 to 50, open at both ends) but with as few sides as a marker needs: a
// mission draws hundreds of them in every frame, and the built-in ones (78 and 316 triangles) cost
// a software rasteriser most of each frame. Each vertex is a position and a normal.
class Viewer3DMarkerShapeGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Shape shape READ shape WRITE setShape NOTIFY shapeChanged)
    Q_PROPERTY(int sides READ sides WRITE setSides NOTIFY sidesChanged)
    Q_PROPERTY(int triangleCount READ triangleCount NOTIFY meshChanged)

public:
    enum Shape { Cone, Cylinder };
    Q_ENUM(Shape)

    explicit Viewer3DMarkerShapeGeometry(QQuick3DObject *parent = nullptr);

    Shape shape() const { return _shape; }
    void setShape(Shape shape);
    int sides() const { return _sides; }
    void setSides(int sides);
    int triangleCount() const { return _triangleCount; }

signals:
    void shapeChanged();
    void sidesChanged();
    void meshChanged();

private:
    void _rebuild();

    Shape _shape = Cone;
    int _sides = 12;
    int _triangleCount = 0;
};
