/*
 * Builds two fixed meshes, a ball and an open tube, once in their constructors. Each fills a list
 * of interleaved positions and normals, then a list of 16-bit indices into it, and passes both to
 * a shared helper that uploads them and describes their layout. The vertex order written by the
 * first step is what the index arithmetic of the second relies on.
 */
#include "MarkerSphereGeometry.h"

#include <QtCore/QList>
#include <QtGui/QVector3D>

#include <cmath>
#include <numbers>

namespace {

void appendVertex(QList<float> &vertices, const QVector3D &position, const QVector3D &normal)
{
    // Six floats make 24 bytes, which must stay equal to the kStride of both classes.
    vertices << position.x() << position.y() << position.z() << normal.x() << normal.y() << normal.z();
}

QByteArray bytesOf(const QList<float> &values)
{
    // The constructor copies the bytes, so the result outlives the list.
    return QByteArray(reinterpret_cast<const char *>(values.constData()), values.size() * qsizetype(sizeof(float)));
}

QByteArray bytesOf(const QList<quint16> &values)
{
    return QByteArray(reinterpret_cast<const char *>(values.constData()), values.size() * qsizetype(sizeof(quint16)));
}

// Hands an indexed triangle mesh of interleaved positions and normals to the geometry.
void setTriangleMesh(QQuick3DGeometry &geometry, int stride, const QList<float> &vertices, const QList<quint16> &indices,
                     const QVector3D &minimum, const QVector3D &maximum)
{
    geometry.setStride(stride);
    geometry.setVertexData(bytesOf(vertices));
    geometry.setIndexData(bytesOf(indices));
    geometry.setPrimitiveType(QQuick3DGeometry::PrimitiveType::Triangles);
    geometry.addAttribute(QQuick3DGeometry::Attribute::PositionSemantic, 0, QQuick3DGeometry::Attribute::F32Type);
    // The normal follows the three position floats, 12 bytes in.
    geometry.addAttribute(QQuick3DGeometry::Attribute::NormalSemantic, 12, QQuick3DGeometry::Attribute::F32Type);
    geometry.addAttribute(QQuick3DGeometry::Attribute::IndexSemantic, 0, QQuick3DGeometry::Attribute::U16Type);
    geometry.setBounds(minimum, maximum);
}

} // namespace

MarkerSphereGeometry::MarkerSphereGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
    // A grid of rings × segments quads on (rings + 1) × (segments + 1) vertices; the quads at the
    // poles lose their degenerate half.
    QList<float> vertices;
    // With 5 rings and 10 segments this is 6 * 11 = 66 vertices. The last one of each ring repeats
    // the first position, so the quads close without wrapping the index.
    vertices.reserve((kRings + 1) * (kSegments + 1) * 6);
    for (int ring = 0; ring <= kRings; ++ring) {
        const double polar = std::numbers::pi * ring / kRings; // 0 at +z
        for (int segment = 0; segment <= kSegments; ++segment) {
            const double azimuth = 2.0 * std::numbers::pi * segment / kSegments;
            const QVector3D normal(float(std::sin(polar) * std::cos(azimuth)), float(std::sin(polar) * std::sin(azimuth)),
                                   float(std::cos(polar)));
            // On a sphere about the origin the unit normal is also the direction of the vertex, so
            // scaling it gives the position.
            appendVertex(vertices, normal * kRadius, normal);
        }
    }
    QList<quint16> indices;
    indices.reserve(triangleCount() * 3);
    // Vertices lie ring after ring, 11 to a ring: ring 2, segment 3 is index 25. The highest
    // index, 65, fits 16 bits.
    const auto at = [](int ring, int segment) { return quint16(ring * (kSegments + 1) + segment); };
    for (int ring = 0; ring < kRings; ++ring) {
        for (int segment = 0; segment < kSegments; ++segment) {
            const quint16 upperLeft = at(ring, segment);
            const quint16 upperRight = at(ring, segment + 1);
            const quint16 lowerLeft = at(ring + 1, segment);
            const quint16 lowerRight = at(ring + 1, segment + 1);
            // Counter-clockwise seen from outside.
            if (ring > 0) {
                indices << upperLeft << lowerLeft << upperRight;
            }
            // In the last ring both lower corners meet at the pole, so this triangle would have no
            // area; in ring 0 the same holds for the upper corners and the triangle above. That
            // leaves 2 * 10 * 4 = 80 triangles.
            if (ring < kRings - 1) {
                indices << upperRight << lowerLeft << lowerRight;
            }
        }
    }
    setTriangleMesh(*this, kStride, vertices, indices, QVector3D(-kRadius, -kRadius, -kRadius),
                    QVector3D(kRadius, kRadius, kRadius));
}

DropLineGeometry::DropLineGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
    QList<float> vertices;
    // Seven pairs for six sides: the last pair repeats the first position to close the tube.
    vertices.reserve((kSides + 1) * 2 * 6);
    for (int side = 0; side <= kSides; ++side) {
        const double azimuth = 2.0 * std::numbers::pi * side / kSides;
        // The minus sign puts the next side to the right when seen from outside with y up; without
        // it the triangles below would face inward.
        const QVector3D normal(float(std::cos(azimuth)), 0.0f, float(-std::sin(azimuth)));
        const QVector3D rim = normal * kRadius;
        appendVertex(vertices, rim + QVector3D(0.0f, kHalfLength, 0.0f), normal);
        appendVertex(vertices, rim - QVector3D(0.0f, kHalfLength, 0.0f), normal);
    }
    QList<quint16> indices;
    indices.reserve(triangleCount() * 3);
    for (int side = 0; side < kSides; ++side) {
        // Each side adds a top and then a bottom vertex, so tops are even and bottoms odd: side 1
        // joins vertices 2 and 3 to 4 and 5.
        const quint16 top = quint16(2 * side);
        const quint16 bottom = top + 1;
        const quint16 nextTop = top + 2;
        const quint16 nextBottom = top + 3;
        // Counter-clockwise seen from outside.
        indices << top << bottom << nextTop << nextTop << bottom << nextBottom;
    }
    setTriangleMesh(*this, kStride, vertices, indices, QVector3D(-kRadius, -kHalfLength, -kRadius),
                    QVector3D(kRadius, kHalfLength, kRadius));
}
