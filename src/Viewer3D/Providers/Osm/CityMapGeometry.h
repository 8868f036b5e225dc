#pragma once

#include <QtCore/QPointer>
#include <QtQml/QQmlEngine>
#include <QtQuick3D/QQuick3DGeometry>

#include "MOXLoggingCategory.h"
#include "Viewer3DMapProvider.h"

MOX_DECLARE_LOGGING_CATEGORY(CityMapGeometryLog)

class OsmParser;

// The buildings of the OpenStreetMap file as one triangle mesh. Follows the setting
// "osmFilePath", asks its provider to parse that file and rebuilds the mesh whenever the
// provider's map or the storey height changes.
class CityMapGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString modelName READ modelName WRITE setModelName NOTIFY modelNameChanged)
    Q_PROPERTY(Viewer3DMapProvider *mapProvider READ mapProvider WRITE setMapProvider NOTIFY mapProviderChanged)

public:
    explicit CityMapGeometry(QQuick3DObject *parent = nullptr);

    QString modelName() const { return _modelName; }
    void setModelName(const QString &name);

    Viewer3DMapProvider *mapProvider() const { return _mapProvider; }
    void setMapProvider(Viewer3DMapProvider *provider);

    QString osmFilePath() const { return _osmFilePath; }
    const QByteArray &vertexBytes() const { return _vertexData; }

signals:
    void modelNameChanged();
    void mapProviderChanged();
    void osmFilePathChanged();

private:
    void _setOsmFilePath(const QVariant &value);
    bool _rebuildBuildings();
    void _updateViewer();
    /// Empties the mesh but keeps its vertex layout: the renderer divides by the stride, also of an
    /// empty mesh.
    void _clearMesh();

    QPointer<Viewer3DMapProvider> _mapProvider;
    QPointer<OsmParser> _parser;
    QString _modelName = QStringLiteral("city_map_default_name");
    QString _osmFilePath;
    QByteArray _vertexData;
};
