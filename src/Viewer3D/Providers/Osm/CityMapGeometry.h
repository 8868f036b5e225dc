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
// the one shown stays until its replacement is ready.
class CityMapGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    Q_PROPERTY(QString modelName READ modelName WRITE setModelName NOTIFY modelNameChanged)
    Q_PROPERTY(Viewer3DMapProvider *mapProvider READ mapProvider WRITE setMapProvider NOTIFY mapProviderChanged)

public:
    explicit CityMapGeometry(QQuick3DObject *parent = nullptr);
    ~CityMapGeometry() override;

    QString modelName() const { return _modelName; }
    void setModelName(const QString &name);

    Viewer3DMapProvider *mapProvider() const { return _mapProvider; }
    void setMapProvider(Viewer3DMapProvider *provider);

    QString osmFilePath() const { return _osmFilePath; }
    const QByteArray &vertexBytes() const { return _vertexData; }
    bool meshBuilding() const { return _meshPending; }

signals:
    void modelNameChanged();
    void mapProviderChanged();
    void osmFilePathChanged();
    /// New vertex data has been handed to the renderer.
    void meshUpdated();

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

    QPointer<Viewer3DMapProvider> _mapProvider;
    QPointer<OsmParser> _parser;
    QString _modelName = QStringLiteral("city_map_default_name");
    QString _osmFilePath;
    QByteArray _vertexData;
    QFutureWatcher<QByteArray> _meshBuild;
    bool _meshPending = false; ///< the watched build's result is still to be shown
};
