#pragma once

#include <QtCore/QFutureWatcher>
#include <QtCore/QPointer>
#include <QtCore/QSizeF>
#include <QtGui/QMatrix4x4>

#include <limits>
#include <QtQml/QQmlEngine>
#include <QtQuick3D/QQuick3DGeometry>

#include "MOXLoggingCategory.h"
#include "OsmBuildingMesh.h"
#include "Viewer3DMapProvider.h"


MOX_DECLARE_LOGGING_CATEGORY(CityMapGeometryLog)

class OsmParser;

// The buildings of the OpenStreetMap file as one triangle mesh of positions and face normals.
// Follows the setting "osmFilePath", asks its provider to parse that file and rebuilds the mesh
// whenever the provider's map or the storey height changes. The mesh is built off the GUI thread;
// the one shown stays until its replacement is ready. A mesh larger than kPartBytes is not drawn
// by this geometry but by CityMapPartGeometry pieces, about kPartBytes more handed to the renderer per
// frame (showNextPart), so that no frame has to take the whole mesh at once. The pieces are cut
// by area; cullParts leaves out those outside the camera's view or farther than a distance.
class CityMapGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    Q_PROPERTY(QString modelName READ modelName WRITE setModelName NOTIFY modelNameChanged)
    Q_PROPERTY(Viewer3DMapProvider *mapProvider READ mapProvider WRITE setMapProvider NOTIFY mapProviderChanged)
    Q_PROPERTY(int partCount READ partCount NOTIFY partsChanged)
    Q_PROPERTY(int shownParts READ shownParts NOTIFY shownPartsChanged)
    Q_PROPERTY(QList<bool> partsInView READ partsInView NOTIFY partsInViewChanged)

public:
    // 8 MiB of whole triangles (three vertices of kVertexStride bytes each).
    static constexpr qsizetype kPartBytes = 72 * 116508;
    // A camera this many times its height from a piece still draws it.
    static constexpr double kReachPerHeight = 3.0;

    explicit CityMapGeometry(QQuick3DObject *parent = nullptr);
    ~CityMapGeometry() override;

    QString modelName() const { return _modelName; }
    void setModelName(const QString &name);

    Viewer3DMapProvider *mapProvider() const { return _mapProvider; }
    void setMapProvider(Viewer3DMapProvider *provider);

    QString osmFilePath() const { return _osmFilePath; }
    // The whole mesh, whether drawn here or in pieces.
    QByteArray vertexBytes() const { return _parts.isEmpty() ? _vertexData : _parts.join(); }
    bool meshBuilding() const { return _meshPending; }

    // The pieces of a large mesh (none for a mesh drawn here) and how many of them the renderer
    // has been given so far.
    int partCount() const { return int(_parts.size()); }
    int shownParts() const { return _shownParts; }
    QByteArray partBytes(int part) const { return _parts.value(part); }
    // Hands more pieces to the renderer, about kPartBytes of them; called once a frame while
    // pieces are waiting.
    Q_INVOKABLE void showNextPart();

    // For each piece: whether it may be seen (true until cullParts has judged it).
    QList<bool> partsInView() const { return _partsInView; }
    // Judges every piece against `camera` (a perspective camera's view and its clip planes) for
    // the mesh drawn by `mesh` (whose local units are the mesh's metres): a piece whose box lies
    // wholly outside the view, or whose nearest point is farther than `maxDistance` metres from
    // the camera (or than kReachPerHeight times the camera's height, if more), is out of view.
    // Called once a frame while pieces are drawn.
    Q_INVOKABLE void cullParts(QObject *mesh, QObject *camera, const QSizeF &viewportSize, double maxDistance);
    // The test of one box, in the mesh's local frame: camera position, its unit axes, the tangents
    // of the half view angles and the clip distances, all in scene units.
    struct ViewVolume
    {
        QVector3D position;
        QVector3D forward;
        QVector3D right;
        QVector3D up;
        float tanHalfWidth = 1.0f;
        float tanHalfHeight = 1.0f;
        float clipNear = 0.0f;
        float clipFar = std::numeric_limits<float>::max();
        bool perspective = false;
    };
    static bool boxInView(const OsmBuildingMesh::Bounds &box, const QMatrix4x4 &toScene, const ViewVolume &volume, double maxDistance,
                          const QVector3D &cameraInMesh);

signals:
    void modelNameChanged();
    void mapProviderChanged();
    void osmFilePathChanged();
    /// New vertex data has been handed to the renderer (a mesh in pieces: is ready, and its pieces
    /// follow one a frame).
    void meshUpdated();
    void partsChanged();
    void shownPartsChanged();
    void partsInViewChanged();

private:
    void _setOsmFilePath(const QVariant &value);
    bool _rebuildBuildings();
    void _updateViewer();
    /// Empties the mesh but keeps its vertex layout: the renderer divides by the stride, also of an
    /// empty mesh.
    void _clearMesh();
    /// Gives up a mesh build still running: its result would show an outdated map.
    void _cancelMeshBuild();
    void _onMeshBuilt();
    void _setParts(const QList<QByteArray> &parts, const QList<OsmBuildingMesh::Bounds> &bounds);

    QPointer<Viewer3DMapProvider> _mapProvider;
    QPointer<OsmParser> _parser;
    QString _modelName = QStringLiteral("city_map_default_name");
    QString _osmFilePath;
    QByteArray _vertexData;
    QList<QByteArray> _parts;
    QList<OsmBuildingMesh::Bounds> _partBounds; ///< one per piece, measured with the pieces
    QList<bool> _partsInView;
    int _shownParts = 0;
    QFutureWatcher<OsmBuildingMesh::Pieces> _meshBuild;
    bool _meshPending = false; ///< the watched build's result is still to be shown
};

// One piece of a large building mesh: shows `source`'s piece `part` once the source has handed
// it to the renderer and while the source counts it in view, with the source's vertex layout.
class CityMapPartGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    Q_PROPERTY(CityMapGeometry *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int part READ part WRITE setPart NOTIFY partChanged)

public:
    explicit CityMapPartGeometry(QQuick3DObject *parent = nullptr);

    CityMapGeometry *source() const { return _source; }
    void setSource(CityMapGeometry *source);
    int part() const { return _part; }
    void setPart(int part);

signals:
    void sourceChanged();
    void partChanged();

private:
    void _refresh(bool piecesReplaced);

    QPointer<CityMapGeometry> _source;
    int _part = -1;
    bool _shown = false;
};
