#pragma once

#include <QtCore/QList>
#include <QtGui/QVector2D>
#include <QtGui/QVector3D>
#include <QtPositioning/QGeoCoordinate>
#include <QtQuick3D/QQuick3DGeometry>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(Viewer3DTerrainGeometryLog)

// The ground of the 3D view: a flat grid of sectorCount × stackCount cells over the region
// roiMin..roiMax, in metres east and north of refCoordinate, whose texture coordinates place the
// stitched map image (first row north) exactly on it. One cell per map tile. No index buffer:
// 6 vertices per cell away from the poles, 32 bytes each (position, normal, texture coordinate).
class Viewer3DTerrainGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    Q_PROPERTY(int sectorCount READ sectorCount WRITE setSectorCount NOTIFY sectorCountChanged)
    Q_PROPERTY(int stackCount READ stackCount WRITE setStackCount NOTIFY stackCountChanged)
    Q_PROPERTY(QGeoCoordinate roiMin READ roiMin WRITE setRoiMin NOTIFY roiMinChanged)
    Q_PROPERTY(QGeoCoordinate roiMax READ roiMax WRITE setRoiMax NOTIFY roiMaxChanged)
    Q_PROPERTY(QGeoCoordinate refCoordinate READ refCoordinate WRITE setRefCoordinate NOTIFY refCoordinateChanged)

public:
    static constexpr int kStride = 32;

    explicit Viewer3DTerrainGeometry(QQuick3DObject *parent = nullptr);

    int sectorCount() const { return _sectorCount; }
    int stackCount() const { return _stackCount; }
    QGeoCoordinate roiMin() const { return _roiMin; }
    QGeoCoordinate roiMax() const { return _roiMax; }
    QGeoCoordinate refCoordinate() const { return _refCoordinate; }

    void setSectorCount(int count);
    void setStackCount(int count);
    void setRoiMin(const QGeoCoordinate &coordinate);
    void setRoiMax(const QGeoCoordinate &coordinate);
    void setRefCoordinate(const QGeoCoordinate &coordinate);

    Q_INVOKABLE void updateEarthData();

    /// The number of vertices of the last build (0 when empty).
    int vertexCount() const { return int(_positions.size()); }

signals:
    void sectorCountChanged();
    void stackCountChanged();
    void roiMinChanged();
    void roiMaxChanged();
    void refCoordinateChanged();

private slots:
    void _dropTerrain();

private:
    bool _buildTerrain(const QGeoCoordinate &southWest, const QGeoCoordinate &northEast, const QGeoCoordinate &reference);
    void _clearWorkingArrays();
    /// Empties the mesh but keeps its vertex layout: the renderer divides by the stride, also of an
    /// empty mesh.
    void _clearMesh();

    int _sectorCount = 0;
    int _stackCount = 0;
    QGeoCoordinate _roiMin;
    QGeoCoordinate _roiMax;
    QGeoCoordinate _refCoordinate;

    QList<QVector3D> _positions;
    QList<QVector2D> _texCoords;
    QList<QVector3D> _normals;
};
