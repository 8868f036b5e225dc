#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtGui/QVector2D>
#include <QtGui/QVector3D>

#include "OsmBuildingRecord.h"

// Turns building records into one triangle list: every building a flat-roofed prism extruded
// from its outline, roof and base triangulated with the holes left open, walls on both sides of
// the outline and of every hole. Vertices are three 32-bit floats (x east, y north, z up, metres).
namespace OsmBuildingMesh {

// The height to draw: the height tag when above 0, else storeys times the storey height, else 0
// (the building is not drawn).
float drawHeight(const OsmBuildingRecord &record, float levelHeight);

// Appends the wall triangles of one ring: quads from the ground to `height` along every edge,
// the closing edge included; `firstWinding` chooses the side the triangles face.
void appendWalls(QList<QVector3D> &vertices, const QList<QVector2D> &ring, float height, bool firstWinding);

QByteArray build(const OsmBuildingTable &buildings, float levelHeight);

} // namespace OsmBuildingMesh
