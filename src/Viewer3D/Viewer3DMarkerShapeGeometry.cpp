/*
 * Builds a cone or an open cylinder as a plain triangle list without indices and hands it to Qt
 * Quick 3D. Each setter ignores a value that changes nothing; otherwise it stores it, notifies and
 * rebuilds the whole mesh at once. The rebuild goes round the y axis side by side, two triangles a
 * side, then gives the base class the vertex layout, data and bounds.
 */
#include "Viewer3DMarkerShapeGeometry.h"

#include <QtCore/QtMath>
#include <QtGui/QVector3D>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kRadius = 50.0f;
constexpr float kConeHeight = 100.0f;
constexpr float kCylinderHalfHeight = 50.0f;
constexpr int kMinimumSides = 3;
constexpr int kMaximumSides = 64;

void appendVertex(QByteArray &vertices, const QVector3D &position, const QVector3D &normal)
{
    // Position first, then normal, 24 bytes in all: the stride and the attribute offsets set in
    // _rebuild() must match this order.
    const float vertex[6] = {position.x(), position.y(), position.z(), normal.x(), normal.y(), normal.z()};
    vertices.append(reinterpret_cast<const char *>(vertex), sizeof(vertex));
}

// The point of the rim at side boundary `i` of `sides`, at height y.
QVector3D rim(int i, int sides, float y)
{
    // With 12 sides, boundary 3 is a quarter turn, the point (0, y, 50). Boundary `sides` is a
    // full turn, which closes the shape.
    const double angle = 2.0 * M_PI * i / sides;
    return QVector3D(kRadius * float(std::cos(angle)), y, kRadius * float(std::sin(angle)));
}

} // namespace

Viewer3DMarkerShapeGeometry::Viewer3DMarkerShapeGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
    _rebuild();
}

void Viewer3DMarkerShapeGeometry::setShape(Shape shape)
{
    if (shape == _shape) {
        return;
    }
    _shape = shape;
    emit shapeChanged();
    _rebuild();
}

void Viewer3DMarkerShapeGeometry::setSides(int sides)
{
    // Clamped before the comparison: 100 becomes 64, and asking for 100 again changes nothing.
    sides = std::clamp(sides, kMinimumSides, kMaximumSides);
    if (sides == _sides) {
        return;
    }
    _sides = sides;
    emit sidesChanged();
    _rebuild();
}

void Viewer3DMarkerShapeGeometry::_rebuild()
{
    // Triangles wound counter-clockwise seen from outside, each with its own vertices.
    QByteArray vertices;
    int triangles = 0;
    if (_shape == Cone) {
        const QVector3D apex(0.0f, kConeHeight, 0.0f);
        const QVector3D down(0.0f, -1.0f, 0.0f);
        // The side's normal leans up by the cone's slope: (r, h) turned a quarter.
        const float slope = kRadius / kConeHeight;
        for (int i = 0; i < _sides; ++i) {
            const QVector3D a = rim(i, _sides, 0.0f);
            const QVector3D b = rim(i + 1, _sides, 0.0f);
            // The slope is 50 / 100 = 0.5, so at angle 0 the normal is (1, 0.5, 0) normalized,
            // about (0.89, 0.45, 0), at right angles to the side.
            const QVector3D normalA = (QVector3D(a.x(), 0.0f, a.z()).normalized() + QVector3D(0.0f, slope, 0.0f)).normalized();
            const QVector3D normalB = (QVector3D(b.x(), 0.0f, b.z()).normalized() + QVector3D(0.0f, slope, 0.0f)).normalized();
            appendVertex(vertices, a, normalA);
            // The apex has no single normal, so each side uses the mean of its two edges.
            appendVertex(vertices, apex, (normalA + normalB).normalized());
            appendVertex(vertices, b, normalB);
            appendVertex(vertices, QVector3D(), down);
            appendVertex(vertices, a, down);
            appendVertex(vertices, b, down);
            triangles += 2;
        }
    } else {
        for (int i = 0; i < _sides; ++i) {
            const QVector3D a0 = rim(i, _sides, -kCylinderHalfHeight);
            const QVector3D b0 = rim(i + 1, _sides, -kCylinderHalfHeight);
            const QVector3D a1 = rim(i, _sides, kCylinderHalfHeight);
            const QVector3D b1 = rim(i + 1, _sides, kCylinderHalfHeight);
            const QVector3D normalA = QVector3D(a0.x(), 0.0f, a0.z()).normalized();
            const QVector3D normalB = QVector3D(b0.x(), 0.0f, b0.z()).normalized();
            appendVertex(vertices, a0, normalA);
            appendVertex(vertices, a1, normalA);
            appendVertex(vertices, b1, normalB);
            appendVertex(vertices, a0, normalA);
            appendVertex(vertices, b1, normalB);
            appendVertex(vertices, b0, normalB);
            triangles += 2;
        }
    }
    // Drops the attributes of the previous build, which addAttribute() would otherwise add to.
    clear();
    setStride(6 * sizeof(float));
    setPrimitiveType(QQuick3DGeometry::PrimitiveType::Triangles);
    addAttribute(QQuick3DGeometry::Attribute::PositionSemantic, 0, QQuick3DGeometry::Attribute::F32Type);
    addAttribute(QQuick3DGeometry::Attribute::NormalSemantic, 3 * sizeof(float), QQuick3DGeometry::Attribute::F32Type);
    setVertexData(vertices);
    const float bottom = (_shape == Cone) ? 0.0f : -kCylinderHalfHeight;
    const float top = (_shape == Cone) ? kConeHeight : kCylinderHalfHeight;
    setBounds(QVector3D(-kRadius, bottom, -kRadius), QVector3D(kRadius, top, kRadius));
    // Stored before meshChanged, which is also the notifier of triangleCount.
    _triangleCount = triangles;
    update();
    emit meshChanged();
}
