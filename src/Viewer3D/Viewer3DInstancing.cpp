/*
 * Keeps a list of placed, scaled and coloured instances, turns it into the byte table the renderer
 * draws, and answers ray picks against the list on the CPU. Changes mark the table dirty, and it
 * is rebuilt when next asked for. One distance test serves table building, camera moves, counting
 * and picking, so they follow the same limit. Indexes taken and returned here are places in the
 * list, not rows of the table, which leaves out far entries.
 */
#include "Viewer3DInstancing.h"

#include <algorithm>
#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(Viewer3DInstancingLog, "Viewer3d.Viewer3DInstancing")

Viewer3DInstancing::Viewer3DInstancing(QQuick3DObject *parent)
    : QQuick3DInstancing(parent)
{
}

void Viewer3DInstancing::_changed()
{
    // The flag voids the cached bytes, while markDirty makes Qt Quick 3D ask for the buffer again.
    // Both are needed for a change to show.
    _dirty = true;
    markDirty();
}

void Viewer3DInstancing::setSelectedIndex(int index)
{
    if (index == _selectedIndex) {
        return;
    }
    _selectedIndex = index;
    _changed();
    emit selectedIndexChanged();
}

void Viewer3DInstancing::setMaxDistance(float distance)
{
    // Negative, infinite and not-a-number limits all become 0, which stands for no limit.
    distance = std::isfinite(distance) ? std::max(0.0f, distance) : 0.0f;
    if (distance == _maxDistance) {
        return;
    }
    _maxDistance = distance;
    emit maxDistanceChanged();
    _recheckReach();
}

void Viewer3DInstancing::setCameraPosition(const QVector3D &position)
{
    if (position == _cameraPosition) {
        return;
    }
    _cameraPosition = position;
    emit cameraPositionChanged();
    _recheckReach();
}

bool Viewer3DInstancing::_withinReach(const Viewer3DInstanceEntry &entry) const
{
    // Squares spare a root for each entry, and the limit itself is within reach: an offset of (60,
    // 80, 0) has 10000, which passes for a limit of 100.
    return (_maxDistance <= 0.0f) || ((entry.position - _cameraPosition).lengthSquared() <= _maxDistance * _maxDistance);
}

void Viewer3DInstancing::_recheckReach()
{
    if (_dirty) {
        return; // the next table is built from scratch anyway
    }
    // The camera moves every frame: the table is only rebuilt when an entry comes into or goes
    // out of reach.
    for (int i = 0; i < _entries.size(); ++i) {
        // _shown lines up with _entries here, because changes to the list set _dirty and return
        // above. One difference is enough to call for a rebuild.
        if (_withinReach(_entries.at(i)) != _shown.value(i)) {
            _changed();
            return;
        }
    }
}

int Viewer3DInstancing::shownCount() const
{
    // Counted from the present camera position, whereas _shownCount belongs to the last table
    // built.
    return int(std::count_if(_entries.cbegin(), _entries.cend(), [this](const Viewer3DInstanceEntry &entry) { return _withinReach(entry); }));
}

void Viewer3DInstancing::clear()
{
    qCDebug(Viewer3DInstancingLog) << "Clearing" << _entries.size() << "entries";
    _entries.clear();
    // The selected index is kept, so it applies to whichever entry later takes that place.
    _changed();
    emit countChanged();
}

void Viewer3DInstancing::addEntry(const QVector3D &position, const QVector3D &scale, const QQuaternion &rotation, const QColor &color)
{
    _entries.append({position, scale, rotation, color});
    _changed();
    emit countChanged();
}

void Viewer3DInstancing::addLineSegment(const QVector3D &p1, const QVector3D &p2, float lineWidth, const QColor &color)
{
    if (const std::optional<Viewer3DInstanceEntry> entry = lineSegmentEntry(p1, p2, lineWidth, color)) {
        addEntry(entry->position, entry->scale, entry->rotation, entry->color);
    }
}

std::optional<Viewer3DInstanceEntry> Viewer3DInstancing::lineSegmentEntry(const QVector3D &p1, const QVector3D &p2, float lineWidth, const QColor &color)
{
    const QVector3D delta = p2 - p1;
    const float length = delta.length();
    // Written as a negation so that a not-a-number length is rejected too; a plain less-than test
    // would let it through.
    if (!(length >= 1e-6f)) {
        qCDebug(Viewer3DInstancingLog) << "Skipping degenerate line segment (length < 1e-6)";
        return std::nullopt;
    }
    const QVector3D direction = delta.normalized();
    const QQuaternion rotation = QQuaternion::rotationTo(QVector3D(0.0f, 1.0f, 0.0f), direction);
    // Dividing by the cylinder's radius of 50 makes the drawn radius a tenth of lineWidth: a width
    // of 10 gives scale 0.02 and radius 1. Likewise a length of 250 gives a y scale of 2.5 on the
    // height of 100.
    const float thickness = lineWidth * 0.1f / 50.0f;
    return Viewer3DInstanceEntry{(p1 + p2) / 2.0f, QVector3D(thickness, length / 100.0f, thickness), rotation, color};
}

void Viewer3DInstancing::setEntries(const QList<Viewer3DInstanceEntry> &entries)
{
    const bool countChanges = entries.size() != _entries.size();
    _entries = entries;
    _changed();
    if (countChanges) {
        emit countChanged();
    }
}

std::optional<float> Viewer3DInstancing::_hitDistance(const Viewer3DInstanceEntry &entry, const QVector3D &origin, const QVector3D &unitDirection,
                                                     float unitRadius) const
{
    if (!_withinReach(entry)) {
        return std::nullopt; // not drawn, so not touchable
    }
    // The largest scale decides, so a segment scaled (0.02, 2.5, 0.02) with a unit radius of 50 is
    // tested as a sphere of radius 125.
    const float radius = unitRadius * std::max({std::abs(entry.scale.x()), std::abs(entry.scale.y()), std::abs(entry.scale.z())});
    const QVector3D toCenter = entry.position - origin;
    const float along = QVector3D::dotProduct(toCenter, unitDirection);
    // Pythagoras gives the squared distance from the ray's line to the centre. A centre 10 ahead
    // and 3 aside has 109 - 100 = 9; with radius 5 the half chord is 4, so the hit lies at 10 - 4
    // = 6.
    const float missSquared = toCenter.lengthSquared() - along * along;
    // The second test drops spheres wholly behind the origin. An origin inside a sphere passes and
    // yields a negative distance, which ranks ahead of positive ones in pick.
    if ((missSquared > radius * radius) || (along + radius < 0.0f)) {
        return std::nullopt;
    }
    return along - std::sqrt(std::max(0.0f, radius * radius - missSquared));
}

int Viewer3DInstancing::pick(const QVector3D &origin, const QVector3D &direction, float unitRadius) const
{
    const QVector3D d = direction.normalized();
    if (d.isNull()) {
        return -1;
    }
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (int i = 0; i < _entries.size(); ++i) {
        const std::optional<float> hit = _hitDistance(_entries.at(i), origin, d, unitRadius);
        // The strict comparison keeps the lower index when two distances are equal.
        if (hit && (*hit < bestDistance)) {
            bestDistance = *hit;
            best = i;
        }
    }
    return best;
}

float Viewer3DInstancing::hitDistance(int index, const QVector3D &origin, const QVector3D &direction, float unitRadius) const
{
    const QVector3D d = direction.normalized();
    if (d.isNull() || (index < 0) || (index >= _entries.size())) {
        return std::numeric_limits<float>::infinity();
    }
    return _hitDistance(_entries.at(index), origin, d, unitRadius).value_or(std::numeric_limits<float>::infinity());
}

QVector3D Viewer3DInstancing::entryPosition(int index) const
{
    return ((index >= 0) && (index < _entries.size())) ? _entries.at(index).position : QVector3D();
}

QByteArray Viewer3DInstancing::instanceTable()
{
    if (_dirty) {
        _table.clear();
        _table.reserve(qsizetype(_entries.size()) * qsizetype(sizeof(QQuick3DInstancing::InstanceTableEntry)));
        _shown.resize(_entries.size());
        _shownCount = 0;
        for (int i = 0; i < _entries.size(); ++i) {
            const Viewer3DInstanceEntry &entry = _entries.at(i);
            _shown[i] = _withinReach(entry);
            if (!_shown[i]) {
                continue;
            }
            ++_shownCount;
            // Compared by list index, so the highlight stays on its entry when earlier ones are
            // skipped as too far.
            const QColor color = (i == _selectedIndex) ? QColor(255, 255, 0) : entry.color;
            const InstanceTableEntry row = calculateTableEntry(entry.position, entry.scale, entry.rotation.toEulerAngles(), color, QVector4D());
            _table.append(reinterpret_cast<const char *>(&row), sizeof(row));
        }
        _dirty = false;
    }
    return _table;
}

QByteArray Viewer3DInstancing::getInstanceBuffer(int *instanceCount)
{
    // Must come before the count is read, since a rebuild here sets _shownCount.
    const QByteArray table = instanceTable();
    if (instanceCount) {
        *instanceCount = _shownCount;
    }
    return table;
}
