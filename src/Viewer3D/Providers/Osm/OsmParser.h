#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QThreadPool>
#include <QtQml/QQmlEngine>

#include "MOXLoggingCategory.h"
#include "OsmBuildingCollector.h"
#include "OsmBuildingMesh.h"
#include "OsmBuildingRecord.h"
#include "Viewer3DMapProvider.h"

MOX_DECLARE_LOGGING_CATEGORY(OsmParserLog)

class OsmParserThread;

// The map-data provider backed by an OpenStreetMap file: asks its worker to parse the file,
// takes the reference and region of the first successful parse after each request, and keeps
// the finished parse's buildings (a copy of their own) for the building mesh.
class OsmParser : public Viewer3DMapProvider
{
    Q_OBJECT

public:
    explicit OsmParser(QObject *parent = nullptr);
    ~OsmParser() override;

    bool isMapLoaded() const override { return _mapLoaded; }
    QGeoCoordinate gpsRef() const override { return _gpsRef; }
    QPair<QGeoCoordinate, QGeoCoordinate> mapBoundingBox() const override { return {_regionMin, _regionMax}; }
    QString loadError() const override { return _loadError; }
    QString loadSummary() const override { return _loadSummary; }

    // For tests: the size limits of the next parses.
    void setLimits(const OsmBuildingCollector::Limits &limits);

    // Asks for a parse of the file; the outcome arrives later as mapChanged with mapLoaded true,
    // a failure brings nothing. An empty path clears the map.
    void requestBuildingParse(const QString &filePath);

    // Vertex data (x, y, z as 32-bit floats, a plain triangle list) of every building of the
    // loaded map that has a height or a number of storeys.
    QByteArray buildBuildingMesh() const;

    // The same vertex data, built on the provider's mesh thread from the buildings and storey
    // height of now; the caller takes the result on its own thread (a QFutureWatcher) and may
    // cancel the future to have the build given up at its next building.
    QFuture<QByteArray> buildBuildingMeshInBackground();
    // The same, cut on the mesh thread by area into pieces of at most `partBytes` (whole
    // triangles; OsmBuildingMesh::splitByArea), so that each piece can go to the renderer in a
    // frame of its own and the pieces out of sight can be left out; the pieces' boxes are
    // measured there too.
    QFuture<OsmBuildingMesh::Pieces> buildBuildingMeshPartsInBackground(qsizetype partBytes);

    const OsmBuildingTable &buildings() const { return _buildings; }
    float levelHeight() const { return _levelHeight; }

signals:
    void buildingLevelHeightChanged();

private:
    void _onOsmParserFinished(bool isValid, const OsmParseResult &result);
    void _setLevelHeight(const QVariant &value);
    void _setLoadError(const QString &error);
    void _setLoadSummary(const QString &summary);

    OsmParserThread *_parseWorker = nullptr;
    QGeoCoordinate _gpsRef;
    QGeoCoordinate _regionMin;
    QGeoCoordinate _regionMax;
    float _levelHeight = 3.0f;
    bool _referenceSet = false;
    bool _mapLoaded = false;
    quint64 _lastRequestId = 0;
    OsmBuildingTable _buildings;
    QString _loadError;
    QString _loadSummary;
    // One mesh build at a time, off the GUI thread.
    QThreadPool _meshThread;
};
