#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtGui/QVector2D>
#include <QtGui/QVector3D>

#include <functional>

#include "OsmBuildingRecord.h"

// Turns building records into one triangle list: every building a flat-roofed prism extruded
// from its outline, roof and base triangulated with the holes left open, walls on both sides of
// the outline and of every hole. Each vertex is a position and a face normal, three 32-bit floats
// each (x east, y north, z up, metres): flat shading, roofs facing up, bases down, and each wall
// triangle facing the side its winding is seen counter-clockwise from, so the face the renderer
// keeps is lit from the side it is seen from.
namespace OsmBuildingMesh {

constexpr int kPositionOffset = 0;
constexpr int kNormalOffset = 3 * sizeof(float);
constexpr int kVertexStride = 6 * sizeof(float);

// The height to draw: the height tag when above 0, else storeys times the storey height, else 0
// (the building is not drawn).
float drawHeight(const OsmBuildingRecord &record, float levelHeight);

// Appends the wall triangles of one ring: quads from the ground to `height` along every edge,
// the closing edge included; `firstWinding` chooses the side the triangles face.
void appendWalls(QList<QVector3D> &vertices, const QList<QVector2D> &ring, float height, bool firstWinding);

// The unit normal of the triangle (a, b, c) on the side it is seen counter-clockwise from; straight
// up for a triangle without area (a wall of zero width), which is never drawn.
QVector3D faceNormal(const QVector3D &a, const QVector3D &b, const QVector3D &c);

// True when the build is to be given up; asked once per building.
using CancelCheck = std::function<bool()>;

// The vertex data of all buildings in ascending key order; empty when `cancelled` said so.
QByteArray build(const OsmBuildingTable &buildings, float levelHeight, const CancelCheck &cancelled = {});

// Cuts a mesh larger than `partBytes` into pieces by area: its triangles sorted into the cells of
// a grid over the city (by their centres), each cell's triangles one piece, or several of at most
// `partBytes` bytes each. A view can then leave out the pieces the camera cannot see. A mesh
// within `partBytes` stays one piece; `partBytes` is a whole number of triangles.
QList<QByteArray> splitByArea(const QByteArray &mesh, qsizetype partBytes);

// The box of a mesh's (or piece's) positions; an empty box for no vertices.
struct Bounds
{
    QVector3D minimum;
    QVector3D maximum;
    bool empty = true;
};
Bounds bounds(const QByteArray &vertices);

// A mesh as the 3D view takes it: one piece, or the pieces of splitByArea with each one's box.
struct Pieces
{
    QList<QByteArray> parts;
    QList<Bounds> bounds; ///< one per piece when there are several, else none
};

} // namespace OsmBuildingMesh
