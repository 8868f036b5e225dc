/*
 * Builds a small fixed model from a table of coloured triangles. The constructor gives each face
 * its own three vertices with a shared face normal and a linear colour, so the faces shade flat
 * with hard edges and no index data is needed.
 */
#include "PaperPlaneGeometry.h"

#include <QtGui/QVector3D>
#include <QtGui/QVector4D>

#include <cmath>

namespace {

struct PlaneVertex
{
    float position[3];
    float normal[3];
    float colour[4];
};
// Ten floats make 40 bytes; the constructor writes the buffer through this struct, so padding or a
// new field must not shift the layout.
static_assert(sizeof(PlaneVertex) == PaperPlaneGeometry::kStride);

struct PlaneFace
{
    QVector3D corners[3];
    float srgb[3];
};

// sRGB fractions of 199/43/39, 238/52/36 and 245/245/245.
constexpr PlaneFace kFaces[] = {
    {{QVector3D(0, 50, 0), QVector3D(-36, -50, 14), QVector3D(0, -25, 0)}, {0.78039217f, 0.16862746f, 0.15294118f}},
    {{QVector3D(0, 50, 0), QVector3D(0, -25, 0), QVector3D(36, -50, 14)}, {0.93333334f, 0.20392157f, 0.14117648f}},
    {{QVector3D(0, 50, 0), QVector3D(0, -25, 0), QVector3D(0, -48, -16)}, {0.9607843f, 0.9607843f, 0.9607843f}},
};

} // namespace

float PaperPlaneGeometry::srgbToLinear(float channel)
{
    // The curve is linear near black and a power above: 0.9607843 becomes about 0.913.
    return channel <= 0.04045f ? channel / 12.92f : std::pow((channel + 0.055f) / 1.055f, 2.4f);
}

PaperPlaneGeometry::PaperPlaneGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
    // Left unfilled because the loop writes all nine vertices. kVertexCount must stay three times
    // the number of faces in kFaces.
    QByteArray vertices(kVertexCount * kStride, Qt::Uninitialized);
    auto *out = reinterpret_cast<PlaneVertex *>(vertices.data());
    for (const PlaneFace &face : kFaces) {
        // The corner order decides the side the normal points to: the first wing gives (1050, 0,
        // 2700), about (0.36, 0, 0.93) after scaling, so it faces up.
        const QVector3D normal =
            QVector3D::crossProduct(face.corners[1] - face.corners[0], face.corners[2] - face.corners[0]).normalized();
        for (const QVector3D &corner : face.corners) {
            *out++ = {{corner.x(), corner.y(), corner.z()},
                      {normal.x(), normal.y(), normal.z()},
                      {srgbToLinear(face.srgb[0]), srgbToLinear(face.srgb[1]), srgbToLinear(face.srgb[2]), 1.0f}};
        }
    }
    setStride(kStride);
    setVertexData(vertices);
    setPrimitiveType(PrimitiveType::Triangles);
    addAttribute(Attribute::PositionSemantic, 0, Attribute::F32Type);
    addAttribute(Attribute::NormalSemantic, 12, Attribute::F32Type);
    addAttribute(Attribute::ColorSemantic, 24, Attribute::F32Type);
    // These limits are the extremes of the corners in kFaces and must change with them.
    setBounds(QVector3D(-36, -50, -16), QVector3D(36, 50, 14));
}
