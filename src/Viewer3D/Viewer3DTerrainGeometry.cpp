/*
 * Builds the ground mesh from a region, a reference point and cell counts, and hands it to Qt
 * Quick 3D as one interleaved vertex buffer. The setters only store values and signal; a changed
 * refCoordinate is what triggers updateEarthData, so the counts and the region should be in place
 * before it, or updateEarthData be called afterwards. _buildTerrain fills three parallel lists of
 * positions, normals and texture coordinates, which updateEarthData then packs. A new map file
 * path empties everything through _dropTerrain.
 */
#include "Viewer3DTerrainGeometry.h"

#include <QtCore/QtMath>

#include <cmath>

#include "MOXGeo.h"
#include "SettingsManager.h"
#include "Viewer3DSettings.h"

MOX_LOGGING_CATEGORY(Viewer3DTerrainGeometryLog, "Viewer3d.Viewer3DTerrainGeometry")

namespace {

constexpr double kMercatorLatitudeLimit = 85.05112878;
constexpr double kFourPi = 12.566370614359172;

// The normal points to the side from which a, b, c run anticlockwise. A triangle with almost no
// area gives a zero vector, which avoids a division by zero.
QVector3D triangleNormal(const QVector3D &a, const QVector3D &b, const QVector3D &c)
{
    const QVector3D n = QVector3D::crossProduct(b - a, c - a);
    const float length = n.length();
    return (length > 1e-6f) ? n / length : QVector3D();
}

} // namespace

Viewer3DTerrainGeometry::Viewer3DTerrainGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
{
    // A different map file makes the present ground meaningless, so it is dropped rather than
    // rebuilt here.
    if (SettingsManager *settings = SettingsManager::instance(); settings && settings->viewer3DSettings()) {
        (void) connect(settings->viewer3DSettings()->osmFilePath(), &Fact::rawValueChanged, this, &Viewer3DTerrainGeometry::_dropTerrain);
    }
    (void) connect(this, &Viewer3DTerrainGeometry::refCoordinateChanged, this, &Viewer3DTerrainGeometry::updateEarthData);
    // Gives the mesh its stride before anything has been built.
    _clearMesh();
}

// Does not rebuild the mesh; the new count takes effect at the next updateEarthData.
void Viewer3DTerrainGeometry::setSectorCount(int count)
{
    if (count != _sectorCount) {
        _sectorCount = count;
        emit sectorCountChanged();
    }
}

void Viewer3DTerrainGeometry::setStackCount(int count)
{
    if (count != _stackCount) {
        _stackCount = count;
        emit stackCountChanged();
    }
}

void Viewer3DTerrainGeometry::setRoiMin(const QGeoCoordinate &coordinate)
{
    if (coordinate != _roiMin) {
        _roiMin = coordinate;
        emit roiMinChanged();
    }
}

void Viewer3DTerrainGeometry::setRoiMax(const QGeoCoordinate &coordinate)
{
    if (coordinate != _roiMax) {
        _roiMax = coordinate;
        emit roiMaxChanged();
    }
}

// Setting an equal coordinate emits nothing and so does not rebuild, even if the region or the
// counts have changed since.
void Viewer3DTerrainGeometry::setRefCoordinate(const QGeoCoordinate &coordinate)
{
    if (coordinate != _refCoordinate) {
        _refCoordinate = coordinate;
        emit refCoordinateChanged();
    }
}

void Viewer3DTerrainGeometry::updateEarthData()
{
    // addAttribute adds to the attributes already there, so the old layout has to go before each
    // build.
    _clearMesh();
    if (!_buildTerrain(_roiMin, _roiMax, _refCoordinate)) {
        qCDebug(Viewer3DTerrainGeometryLog) << "buildTerrain returned false (sector/stack count likely 0)";
        return;
    }

    const qsizetype vertices = _positions.size();
    // Left uninitialised because the loop writes every byte: 8 floats of 4 bytes are the 32 of
    // kStride. A grid of 2 × 2 cells away from the poles has 24 vertices and takes 768 bytes.
    QByteArray buffer(vertices * kStride, Qt::Uninitialized);
    float *out = reinterpret_cast<float *>(buffer.data());
    for (qsizetype i = 0; i < vertices; ++i) {
        const QVector3D &p = _positions.at(i);
        const QVector3D &n = _normals.at(i);
        const QVector2D &t = _texCoords.at(i);
        *out++ = p.x();
        *out++ = p.y();
        *out++ = p.z();
        *out++ = n.x();
        *out++ = n.y();
        *out++ = n.z();
        *out++ = t.x();
        *out++ = t.y();
    }
    qCDebug(Viewer3DTerrainGeometryLog) << "Terrain built:" << vertices << "vertices," << _sectorCount << "sectors," << _stackCount << "stacks";

    setVertexData(buffer);
    setStride(kStride);
    setPrimitiveType(QQuick3DGeometry::PrimitiveType::Triangles);
    // Offsets in bytes, in the order written above: the position takes 0 to 11, the normal 12 to
    // 23 and the texture coordinate 24 to 31.
    addAttribute(QQuick3DGeometry::Attribute::PositionSemantic, 0, QQuick3DGeometry::Attribute::F32Type);
    addAttribute(QQuick3DGeometry::Attribute::NormalSemantic, 12, QQuick3DGeometry::Attribute::F32Type);
    addAttribute(QQuick3DGeometry::Attribute::TexCoord0Semantic, 24, QQuick3DGeometry::Attribute::F32Type);
    update();
}

// Works in two passes: first the grid points with their texture coordinates, row by row from the
// north, then two triangles for each cell. Returns false before touching the lists when a count is
// not positive, which also guards the step divisions.
bool Viewer3DTerrainGeometry::_buildTerrain(const QGeoCoordinate &southWest, const QGeoCoordinate &northEast, const QGeoCoordinate &reference)
{
    if ((_sectorCount <= 0) || (_stackCount <= 0)) {
        return false;
    }

    const float lonSpan = std::abs(float(northEast.longitude()) - float(southWest.longitude()));
    const float latSpan = std::abs(float(northEast.latitude()) - float(southWest.latitude()));
    const float lonStep = lonSpan / float(_sectorCount);
    const float latStep = latSpan / float(_stackCount);
    const float top = float(northEast.latitude());
    const float left = float(southWest.longitude());

    // Points outnumber cells by one each way: 3 sectors and 2 stacks need 4 × 3 = 12 points.
    const int columns = _sectorCount + 1;
    const qsizetype points = qsizetype(_stackCount + 1) * columns;
    QList<QVector3D> gridPositions;
    QList<QVector2D> gridUv;
    gridPositions.reserve(points);
    gridUv.reserve(points);
    // Start values outside the range of u and v, so that the first point replaces all four.
    float minU = 10.0f;
    float minV = 10.0f;
    float maxU = -10.0f;
    float maxV = -10.0f;

    for (int i = 0; i <= _stackCount; ++i) {
        const float latitude = top - float(i) * latStep;
        for (int j = 0; j <= _sectorCount; ++j) {
            const float longitude = float(j) * lonStep + left;
            const QVector3D enu = MOXGeo::convertGeoToEnu(QGeoCoordinate(latitude, longitude, 0.0), reference);
            gridPositions.append(QVector3D(enu.x(), enu.y(), 0.0f));

            // Web Mercator texture position over the whole world: longitude 0 gives u = 0.5, the
            // equator gives v = 0.5, and v shrinks towards the north. Map tiles are evenly spaced
            // in v, not in latitude, so a v linear in latitude would shift the image against the
            // ground.
            const float u = (longitude + 180.0f) / 360.0f;
            float v = 0.0f;
            if (std::abs(latitude) < kMercatorLatitudeLimit) {
                const float s = std::sin(latitude * float(M_PI / 180.0));
                v = float(0.5 - std::log((1.0 + s) / (1.0 - s)) / kFourPi);
            } else {
                v = (top - latitude) / 180.0f;
            }
            minU = std::min(minU, u);
            maxU = std::max(maxU, u);
            minV = std::min(minV, v);
            maxV = std::max(maxV, v);
            gridUv.append(QVector2D(u, v));
        }
    }
    // Stretches the region's part of the world to 0..1, so that within the Mercator limit the
    // north-west corner gets (0, 0) and the south-east corner (1, 1).
    for (QVector2D &uv : gridUv) {
        uv = QVector2D((uv.x() - minU) / (maxU - minU), (uv.y() - minV) / (maxV - minV));
    }

    _clearWorkingArrays();
    // Copies the corners instead of sharing them, which gives each triangle its own flat normal.
    // All three lists grow together, so one index addresses a whole vertex.
    const auto appendTriangle = [this, &gridPositions, &gridUv](qsizetype a, qsizetype b, qsizetype c) {
        const QVector3D normal = triangleNormal(gridPositions.at(a), gridPositions.at(b), gridPositions.at(c));
        for (const qsizetype k : {a, b, c}) {
            _positions.append(gridPositions.at(k));
            _texCoords.append(gridUv.at(k));
            _normals.append(normal);
        }
    };
    for (int i = 0; i < _stackCount; ++i) {
        const float rowLatitude = top - float(i) * latStep;
        for (int j = 0; j < _sectorCount; ++j) {
            // k1 is the cell's north-west point and k2 the one south of it. With 2 sectors (3
            // columns), the cell i = 1, j = 0 has k1 = 3 and k2 = 6, giving the triangles 3, 6, 4
            // and 4, 6, 7. Both wind anticlockwise seen from above, so their normals point up.
            const qsizetype k1 = qsizetype(i) * columns + j;
            const qsizetype k2 = k1 + columns;
            // At the north pole the two northern corners are the same point and this triangle
            // would have no area.
            if (rowLatitude < 90.0f) {
                appendTriangle(k1, k2, k1 + 1);
            }
            if (rowLatitude > -90.0f) {
                appendTriangle(k1 + 1, k2, k2 + 1);
            }
        }
    }
    return true;
}

void Viewer3DTerrainGeometry::_clearWorkingArrays()
{
    _positions.clear();
    _texCoords.clear();
    _normals.clear();
}

void Viewer3DTerrainGeometry::_clearMesh()
{
    // clear() resets the stride too, so it has to be set again afterwards.
    clear();
    setStride(kStride);
}

// With both counts at 0, updateEarthData builds nothing until new counts arrive. The region and
// the reference are kept.
void Viewer3DTerrainGeometry::_dropTerrain()
{
    _clearMesh();
    setSectorCount(0);
    setStackCount(0);
    _clearWorkingArrays();
    update();
}
