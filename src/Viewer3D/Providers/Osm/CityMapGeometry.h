#pragma once

#include <QtCore/QFutureWatcher>
#include <QtCore/QPointer>
#include <QtQml/QQmlEngine>
#include <QtQuick3D/QQuick3DGeometry>

#include "MOXLoggingCategory.h"
#include "Viewer3DMapProvider.h"

MOX_DECLARE_LOGGING_CATEGORY(CityMapGeometryLog)

class OsmParser;

// The buildings of the OpenStreetMap file as one triangle mesh of positions and face normals.
// Follows the setting "osmFilePath", asks its provider to parse that file and rebuilds the mesh
// whenever the provider's map or the storey height changes. The mesh is built off the GUI thread;
// the one shown stays until its replacement is ready. A mesh larger than kPartBytes is not drawn
// by this geometry but by CityMapPartGeometry pieces, one more piece handed to the renderer per
// frame (showNextPart), so that no frame has to take the whole mesh at once.
class CityMapGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    Q_PROPERTY(QString modelName READ modelName WRITE setModelName NOTIFY modelNameChanged)
    Q_PROPERTY(Viewer3DMapProvider *mapProvider READ mapProvider WRITE setMapProvider NOTIFY mapProviderChanged)
    Q_PROPERTY(int partCount READ partCount NOTIFY partsChanged)
    Q_PROPERTY(int shownParts READ shownParts NOTIFY shownPartsChanged)

public:
    // 8 MiB of whole triangles (three vertices of kVertexStride bytes each).
    static constexpr qsizetype kPartBytes = 72 * 116508;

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
    // Hands one more piece to the renderer; called once a frame while pieces are waiting.
    Q_INVOKABLE void showNextPart();

signals:
    void modelNameChanged();
    void mapProviderChanged();
    void osmFilePathChanged();
    /// New vertex data has been handed to the renderer (a mesh in pieces: is ready, and its pieces
    /// follow one a frame).
    void meshUpdated();
    void partsChanged();
    void shownPartsChanged();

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
    void _setParts(const QList<QByteArray> &parts);

    QPointer<Viewer3DMapProvider> _mapProvider;
    QPointer<OsmParser> _parser;
    QString _modelName = QStringLiteral("city_map_default_name");
    QString _osmFilePath;
    QByteArray _vertexData;
    QList<QByteArray> _parts;
    int _shownParts = 0;
    QFutureWatcher<QList<QByteArray>> _meshBuild;
    bool _meshPending = false; ///< the watched build's result is still to be shown
};

// One piece of a large building mesh: shows `source`'s piece `part` once the source has handed
// it to the renderer, with the source's vertex layout.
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
