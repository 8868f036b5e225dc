/*
 * Turns a hash of markers into the byte table that instanced drawing reads. The setters and
 * setMarker() store their value and mark the table stale through _changed(), some of them only in
 * the form that uses the value; the renderer then asks getInstanceBuffer(), which rebuilds the
 * table in one pass over the hash. _instance() holds the geometry of the three forms for that pass
 * and for the queries about a single marker, so both give the same figures. The queries compute
 * from the present state and leave the cached table alone.
 */
#include "GeoMapMarkerInstances.h"

#include <algorithm>
#include <cmath>

MOX_LOGGING_CATEGORY(GeoMapMarkerInstancesLog, "GeoMap.GeoMapMarkerInstances")

namespace {

// The meshes' measures: the sphere, the tube and the disc are 100 units across, the tube 100 long.
constexpr float kMeshSize = 100.0f;
// A shadow lies this share of its distance from the eye above the terrain it stands for, so that
// the terrain's own triangles do not cut through it.
constexpr float kShadowLift = 0.002f;

} // namespace

GeoMapMarkerInstances::GeoMapMarkerInstances(QQuick3DObject *parent)
    : QQuick3DInstancing(parent)
{
}

// Both marks are needed: _dirty makes the next getInstanceBuffer() rebuild, markDirty() makes the
// renderer ask for the table again.
void GeoMapMarkerInstances::_changed()
{
    _dirty = true;
    markDirty();
}

void GeoMapMarkerInstances::setForm(Form form)
{
    if (form == _form) {
        return;
    }
    _form = form;
    _changed();
    emit formChanged();
}

void GeoMapMarkerInstances::setUnitsPerPixel(double units)
{
    if (units == _unitsPerPixel) {
        return;
    }
    _unitsPerPixel = units;
    _changed();
    emit unitsPerPixelChanged();
}

void GeoMapMarkerInstances::setUnitsPerPixelAtUnitDistance(double units)
{
    if (units == _unitsPerPixelAtUnitDistance) {
        return;
    }
    _unitsPerPixelAtUnitDistance = units;
    // A value skipped here is not lost: it is stored, and setForm() marks the table stale, so a
    // later switch to Shadows builds with it.
    if (_form == Shadows) {
        _changed();
    }
    emit unitsPerPixelAtUnitDistanceChanged();
}

void GeoMapMarkerInstances::setCameraPosition(const QVector3D &position)
{
    if (position == _cameraPosition) {
        return;
    }
    _cameraPosition = position;
    // Only a shadow's size follows its own distance from the eye.
    if (_form == Shadows) {
        _changed();
    }
    emit cameraPositionChanged();
}

void GeoMapMarkerInstances::setLineWidthPixels(double pixels)
{
    if (pixels == _lineWidthPixels) {
        return;
    }
    _lineWidthPixels = pixels;
    if (_form == DropLines) {
        _changed();
    }
    emit lineWidthPixelsChanged();
}

void GeoMapMarkerInstances::setMarker(QObject *marker, const QVector3D &position, double sizePixels, const QColor &color, double dropLength)
{
    if (!marker) {
        return;
    }
    // Narrowed to float before the comparison below: a stored float 0.1 never equals the double
    // 0.1, and each repeated call would rebuild the table. A negative, infinite or NaN drop
    // becomes 0, which gives neither drop line nor shadow.
    const Marker placed{position, float(sizePixels), color, float(std::isfinite(dropLength) ? std::max(0.0, dropLength) : 0.0)};
    const auto found = _markers.find(marker);
    if (found == _markers.end()) {
        // The destroyed handler is connected on the first insertion only, so moving a marker does
        // not stack up handlers.
        _markers.insert(marker, placed);
        (void) connect(marker, &QObject::destroyed, this, [this, marker]() { removeMarker(marker); });
        emit countChanged();
    } else if ((found->position == placed.position) && (found->sizePixels == placed.sizePixels) && (found->color == placed.color)
               && (found->dropLength == placed.dropLength)) {
        return;
    } else {
        *found = placed;
    }
    _changed();
}

void GeoMapMarkerInstances::removeMarker(QObject *marker)
{
    // The handler goes with the entry; otherwise a marker removed and set again would carry two.
    if (_markers.remove(marker) == 0) {
        return;
    }
    (void) disconnect(marker, &QObject::destroyed, this, nullptr);
    _changed();
    emit countChanged();
}

bool GeoMapMarkerInstances::_instance(const Marker &marker, QVector3D &position, QVector3D &scale, QVector3D &rotation) const
{
    rotation = QVector3D();
    switch (_form) {
    case Spheres: {
        // 20 pixels at 5 units a pixel are 100 units, the mesh's own size, so the scale is 1.
        const float size = marker.sizePixels * float(_unitsPerPixel) / kMeshSize;
        position = marker.position;
        scale = QVector3D(size, size, size);
        return size > 0.0f;
    }
    case DropLines: {
        if (marker.dropLength <= 0.0f) {
            return false;
        }
        const float width = float(_lineWidthPixels * _unitsPerPixel) / kMeshSize;
        // The tube's length runs along its y axis; the scene's heights are z.
        position = marker.position - QVector3D(0.0f, 0.0f, marker.dropLength / 2.0f);
        // The mesh is centred on its position, hence half the drop above: a marker at z 500 with a
        // drop of 300 has its tube centred at 350, scaled 3 along its length, reaching from 500
        // down to 200. The quarter turn about x brings y onto z.
        scale = QVector3D(width, marker.dropLength / kMeshSize, width);
        rotation = QVector3D(90.0f, 0.0f, 0.0f);
        return true;
    }
    case Shadows: {
        if (marker.dropLength <= 0.0f) {
            return false;
        }
        const QVector3D ground = marker.position - QVector3D(0.0f, 0.0f, marker.dropLength);
        const float eyeDistance = (ground - _cameraPosition).length();
        // Perspective shrinks with distance, so the size grows with it: 20 pixels seen from 1000
        // units at 0.001 units a pixel per unit make 20 units, a scale of 0.2, lifted by 2 units.
        const float diameter = marker.sizePixels * eyeDistance * float(_unitsPerPixelAtUnitDistance);
        position = ground + QVector3D(0.0f, 0.0f, kShadowLift * eyeDistance);
        scale = QVector3D(diameter / kMeshSize, diameter / kMeshSize, 1.0f);
        return diameter > 0.0f;
    }
    }
    return false;
}

// The origin is also the answer for a marker without an instance; instanceScale() tells the two
// apart.
QVector3D GeoMapMarkerInstances::instancePosition(QObject *marker) const
{
    QVector3D position;
    QVector3D scale;
    QVector3D rotation;
    const auto found = _markers.constFind(marker);
    return ((found != _markers.constEnd()) && _instance(*found, position, scale, rotation)) ? position : QVector3D();
}

QVector3D GeoMapMarkerInstances::instanceScale(QObject *marker) const
{
    QVector3D position;
    QVector3D scale;
    QVector3D rotation;
    const auto found = _markers.constFind(marker);
    return ((found != _markers.constEnd()) && _instance(*found, position, scale, rotation)) ? scale : QVector3D();
}

QByteArray GeoMapMarkerInstances::getInstanceBuffer(int *instanceCount)
{
    if (_dirty) {
        _table.clear();
        _table.reserve(_markers.size() * qsizetype(sizeof(QQuick3DInstancing::InstanceTableEntry)));
        _instanceCount = 0;
        // The hash has no fixed order, so an instance's index in the table does not identify its
        // marker.
        for (const Marker &marker : std::as_const(_markers)) {
            QVector3D position;
            QVector3D scale;
            QVector3D rotation;
            if (!_instance(marker, position, scale, rotation)) {
                continue;
            }
            const InstanceTableEntry entry = calculateTableEntry(position, scale, rotation, marker.color);
            // The renderer reads the entries as packed raw bytes, so skipped markers must leave no
            // gap and _instanceCount must match what was appended.
            _table.append(reinterpret_cast<const char *>(&entry), sizeof(entry));
            ++_instanceCount;
        }
        _dirty = false;
        qCDebug(GeoMapMarkerInstancesLog) << _instanceCount << "instances of" << _markers.size() << "markers";
    }
    if (instanceCount) {
        *instanceCount = _instanceCount;
    }
    return _table;
}
