#pragma once

#include <QtGui/QColor>
#include <QtGui/QQuaternion>
#include <QtGui/QVector3D>
#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/QQuick3DInstancing>

#include <optional>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(Viewer3DInstancingLog)

struct Viewer3DInstanceEntry
{
    QVector3D position;
    QVector3D scale;
    QQuaternion rotation;
    QColor color;
};

// An instance table of markers and line segments (segments are stretched copies of the built-in
// cylinder, 100 units tall along y with radius 50). The selected instance is drawn yellow.
// Entries farther than `maxDistance` from `cameraPosition` (both in the model's own space) are
// left out of the table handed to the renderer, and cannot be picked; 0 draws every entry.
class Viewer3DInstancing : public QQuick3DInstancing
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(float maxDistance READ maxDistance WRITE setMaxDistance NOTIFY maxDistanceChanged)
    Q_PROPERTY(QVector3D cameraPosition READ cameraPosition WRITE setCameraPosition NOTIFY cameraPositionChanged)

public:
    explicit Viewer3DInstancing(QQuick3DObject *parent = nullptr);

    int count() const { return int(_entries.size()); }
    int selectedIndex() const { return _selectedIndex; }
    void setSelectedIndex(int index);
    float maxDistance() const { return _maxDistance; }
    void setMaxDistance(float distance);
    QVector3D cameraPosition() const { return _cameraPosition; }
    void setCameraPosition(const QVector3D &position);
    /// How many entries the renderer is given (those within `maxDistance` of the camera).
    int shownCount() const;
    const QList<Viewer3DInstanceEntry> &entries() const { return _entries; }

    Q_INVOKABLE void clear();
    Q_INVOKABLE void addEntry(const QVector3D &position, const QVector3D &scale, const QQuaternion &rotation, const QColor &color);
    Q_INVOKABLE void addLineSegment(const QVector3D &p1, const QVector3D &p2, float lineWidth, const QColor &color);
    /// Replaces every entry at once (one change for a whole mission).
    void setEntries(const QList<Viewer3DInstanceEntry> &entries);
    /// The entry that draws a line from `p1` to `p2`, as addLineSegment adds it; nothing for a
    /// line too short to have a direction.
    static std::optional<Viewer3DInstanceEntry> lineSegmentEntry(const QVector3D &p1, const QVector3D &p2, float lineWidth, const QColor &color);

    /// The index of the first entry whose bounding sphere (the unit shape of `unitRadius` scaled by
    /// the entry's largest scale) the ray meets nearest to its origin, or -1. Stands in for the
    /// renderer's per-instance picking.
    Q_INVOKABLE int pick(const QVector3D &origin, const QVector3D &direction, float unitRadius) const;
    /// How far along the ray (in units of its normalised direction, in the table's own space) it
    /// first meets the bounding sphere of entry `index`, as `pick` measures; infinity when it misses
    /// it, the entry is not drawn or there is no such entry.
    Q_INVOKABLE float hitDistance(int index, const QVector3D &origin, const QVector3D &direction, float unitRadius) const;
    /// The position of entry `index` (the origin for an index out of range).
    Q_INVOKABLE QVector3D entryPosition(int index) const;

    /// The instance table as handed to the renderer (rebuilt when something changed).
    QByteArray instanceTable();

signals:
    void countChanged();
    void selectedIndexChanged();
    void maxDistanceChanged();
    void cameraPositionChanged();

protected:
    QByteArray getInstanceBuffer(int *instanceCount) override;

private:
    void _changed();
    bool _withinReach(const Viewer3DInstanceEntry &entry) const;
    std::optional<float> _hitDistance(const Viewer3DInstanceEntry &entry, const QVector3D &origin, const QVector3D &unitDirection,
                                      float unitRadius) const;
    /// Compares the entries within reach with those of the last table; rebuilds it on a change.
    void _recheckReach();

    QList<Viewer3DInstanceEntry> _entries;
    QByteArray _table;
    bool _dirty = true;
    int _selectedIndex = -1;
    float _maxDistance = 0.0f;
    QVector3D _cameraPosition;
    QList<bool> _shown;  ///< per entry, whether the last table holds it
    int _shownCount = 0; ///< rows of the last table
};
