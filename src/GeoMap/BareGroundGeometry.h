#pragma once

#include "PatchMesh.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QList>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/QQuick3DGeometry>

Q_DECLARE_LOGGING_CATEGORY(BareGroundGeometryLog)

// The terrain patches of a view that show no map image, as one mesh: each shown patch's own mesh
// (PatchMesh, meshed coarse where flat) moved by its centre, so that the ground they share one
// colour of is drawn in a single draw instead of one per patch. It follows a patch list model
// with the roles centerX, centerY, span, heights, edgeLodDeltas, covered and hasTileImage; a
// patch that is covered or has its image is left out (its own model draws it). The mesh is
// rebuilt once per turn of the event loop in which the shown patches changed, and only when they
// did: placement, span, heights and edge steps. Positions are relative to the scene origin.
class BareGroundGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *patches READ patches WRITE setPatches NOTIFY patchesChanged)
    Q_PROPERTY(int gridSize READ gridSize WRITE setGridSize NOTIFY gridSizeChanged)
    Q_PROPERTY(int patchCount READ patchCount NOTIFY patchCountChanged)
    /// True while the mesh has patches and all of them lie flat at height 0 (no relief).
    Q_PROPERTY(bool flat READ flat NOTIFY flatChanged)

public:
    explicit BareGroundGeometry(QQuick3DObject *parent = nullptr);

    QAbstractItemModel *patches() const { return _patches; }
    void setPatches(QAbstractItemModel *patches);
    int gridSize() const { return _gridSize; }
    void setGridSize(int gridSize);
    /// The patches in the mesh.
    int patchCount() const { return int(_shown.size()); }
    bool flat() const { return _flat; }

    // Public, so that a geometry made outside QML can be completed by hand.
    void componentComplete() override;

signals:
    void patchesChanged();
    void gridSizeChanged();
    void patchCountChanged();
    void flatChanged();

private:
    struct ShownPatch
    {
        double centerX = 0.0;
        double centerY = 0.0;
        PatchMesh::Shape shape;

        bool operator==(const ShownPatch &other) const;
    };

    void _lookUpRoles();
    void _dataChanged(const QList<int> &roles);
    void _scheduleRebuild();
    void _rebuild();
    QList<ShownPatch> _shownPatches() const;
    void _upload();

    QPointer<QAbstractItemModel> _patches;
    QList<QMetaObject::Connection> _modelConnections;
    int _gridSize = 16;
    bool _complete = false;
    bool _rebuildQueued = false;
    bool _uploaded = false;
    QList<ShownPatch> _shown;
    bool _flat = false;

    struct Roles
    {
        int centerX = -1;
        int centerY = -1;
        int span = -1;
        int heights = -1;
        int edgeLodDeltas = -1;
        int covered = -1;
        int hasTileImage = -1;
    } _roles;
};
