/*
 * Declares the list model that QML binds to for the ground surface, together with the state behind
 * it. Signals from SurfaceModel arrive at the private slots, which change _rows or announce
 * changed roles, and data() then fetches the values when a view asks. Image state lives beside the
 * rows, in _images, the two request hashes and _retryKeys, and has to follow them as patches come
 * and go. A change of scene or height setting replaces the height source, height field and surface
 * model, whereas the image source follows the map type.
 */
#pragma once

#include "PatchImageStore.h"
#include "SurfaceModel.h"
#include "TerrainQueries.h"
#include "TileMath.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

Q_DECLARE_LOGGING_CATEGORY(SurfacePatchModelLog)
Q_DECLARE_LOGGING_CATEGORY(SurfacePatchModelVerboseLog)

class GeoMapCamera;
class GeoScene;
class HeightField;
class HeightSource;
class QTimer;
class TileImageSource;

// The terrain of one GeoMap view as a list model: one row per patch the surface model shows, with
// its placement relative to the scene origin, its heights, its edge level-of-detail deltas and
// its draped map image. It owns the view's terrain stack (height source, height field, surface
// model, tile image source) and rebuilds it when the scene, its camera or the terrain settings
// change. It is also the terrain oracle of the scene items (heights, legs against terrain, screen
// picks) and keeps the surface's render statistics and performance captures. GUI thread only.
class SurfacePatchModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(GeoScene *scene READ scene WRITE setScene NOTIFY sceneChanged)
    Q_PROPERTY(bool terrain READ terrain WRITE setTerrain NOTIFY terrainChanged)
    Q_PROPERTY(bool debugHills READ debugHills WRITE setDebugHills NOTIFY debugHillsChanged)
    Q_PROPERTY(QString mapType READ mapType WRITE setMapType NOTIFY mapTypeChanged)
    Q_PROPERTY(int gridSize READ gridSize CONSTANT)
    Q_PROPERTY(double maxRangeMultiplier READ maxRangeMultiplier CONSTANT)
    Q_PROPERTY(int patchCount READ patchCount NOTIFY statsChanged)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY statsChanged)
    Q_PROPERTY(int maxZoomLevel READ maxZoomLevel NOTIFY statsChanged)
    Q_PROPERTY(bool statsEnabled READ statsEnabled WRITE setStatsEnabled NOTIFY statsEnabledChanged)
    Q_PROPERTY(QString statsText READ statsText NOTIFY statsTextChanged)
    Q_PROPERTY(bool capturing READ capturing NOTIFY capturingChanged)

public:
    // Values run on from 257, so TileYRole is 268, and an entry inserted in the middle shifts
    // those after it. A new role also needs a case in data() and a name in roleNames().
    enum Roles {
        CenterXRole = Qt::UserRole + 1, // 257
        CenterYRole,
        SpanRole,
        ZoomLevelRole,
        HeightsRole,
        ReadyRole,
        CoveredRole,
        TileImageRole,
        HasTileImageRole,
        EdgeLodDeltasRole,
        TileXRole,
        TileYRole,
    };
    Q_ENUM(Roles)

    // How a leg lies against the terrain (see TerrainQueries::Clearance).
    enum TerrainClearance {
        // Taken from the TerrainQueries values instead of being numbered here, so the two enums
        // stay in step if that numbering changes.
        TerrainClear = int(TerrainQueries::Clearance::Clear),
        TerrainBelow = int(TerrainQueries::Clearance::BelowTerrain),
        TerrainUnknown = int(TerrainQueries::Clearance::Unknown),
    };
    Q_ENUM(TerrainClearance)

    static constexpr int kGridSize = 16;
    // Has the same value as SurfaceModel::kGroundRangeFactor, but each is written out separately,
    // so changing one leaves the other as it was.
    static constexpr double kMaxRangeMultiplier = 40.0;
    // Counted from the failure that starts the timer, not from each failure.
    static constexpr int kImageRetryMs = 3000;
    static constexpr int kStatsIntervalMs = 1000;

    explicit SurfacePatchModel(QObject *parent = nullptr);
    ~SurfacePatchModel() override;

    GeoScene *scene() const { return _scene; }
    void setScene(GeoScene *scene);
    bool terrain() const { return _terrain; }
    void setTerrain(bool terrain);
    bool debugHills() const { return _debugHills; }
    void setDebugHills(bool debugHills);
    const QString &mapType() const { return _mapType; }
    void setMapType(const QString &mapType);
    // Counts cells, not vertices: 16 cells need 17 heights per side, which makes 289 heights for a
    // patch.
    int gridSize() const { return kGridSize; }
    double maxRangeMultiplier() const { return kMaxRangeMultiplier; }
    int patchCount() const { return int(_rows.size()); }
    int pendingCount() const { return 0; }
    int maxZoomLevel() const;
    bool statsEnabled() const { return _statsEnabled; }
    void setStatsEnabled(bool enabled);
    const QString &statsText() const { return _statsText; }
    bool capturing() const { return _capturing; }

    // The terrain stack, for the scene items and for inspection; null while there is none.
    HeightField *heightField() const { return _heightField; }
    // _rebuildSurface() deletes this object along with the height source and field, so a caller
    // must not keep the raw pointer across a change of scene, camera or height setting.
    SurfaceModel *surfaceModel() const { return _surfaceModel; }
    HeightSource *heightSource() const { return _heightSource; }
    // Survives a surface rebuild but is replaced when the map type changes, and is null while that
    // type is empty.
    TileImageSource *tileImageSource() const { return _tileImageSource; }
    // Refers to the live list, which changes as patches arrive and leave; copy it before doing
    // anything that may run a surface update.
    const QList<TileMath::TileKey> &rowKeys() const { return _rows; }
    // Searches linearly and gives -1 for a key without a row, which the slots take as a sign that
    // the patch is gone.
    int rowOf(const TileMath::TileKey &key) const { return int(_rows.indexOf(key)); }
    const PatchImageStore &imageStore() const { return _images; }
    // Where the capture file goes; empty takes the save path's "Logs" folder.
    void setCaptureFolder(const QString &folder) { _captureFolder = folder; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE double terrainHeightAt(const QGeoCoordinate &coordinate) const;
    Q_INVOKABLE double terrainDataHeightAt(const QGeoCoordinate &coordinate) const;
    Q_INVOKABLE bool segmentBelowTerrain(const QGeoCoordinate &from, const QGeoCoordinate &to, double ignoreStartMeters,
                                         double ignoreEndMeters) const;
    // Below, clear or unknown: a leg over ground whose elevation is not loaded is not clear.
    Q_INVOKABLE int segmentTerrainClearance(const QGeoCoordinate &from, const QGeoCoordinate &to,
                                            double ignoreStartMeters, double ignoreEndMeters) const;
    Q_INVOKABLE QGeoCoordinate surfaceCoordinateAtScreenPoint(GeoMapCamera *camera, const QPointF &screenPos,
                                                              double zScale) const;
    Q_INVOKABLE void startCapture();
    Q_INVOKABLE QString stopCapture();
    Q_INVOKABLE void analyzeSurface() const;

    TerrainQueries::SegmentResult segmentAgainstTerrain(const QGeoCoordinate &from, const QGeoCoordinate &to,
                                                        double ignoreStartMeters, double ignoreEndMeters) const;

signals:
    void sceneChanged();
    void terrainChanged();
    void debugHillsChanged();
    void mapTypeChanged();
    // Notifies for patchCount and maxZoomLevel as well. Patch events queue it for the event loop,
    // while a rebuild emits it at once.
    void statsChanged();
    void statsEnabledChanged();
    void statsTextChanged();
    void capturingChanged();
    // Passes on SurfaceModel::surfaceHeightsChanged, so it concerns the surface as drawn; a
    // rebuild emits it too.
    void terrainHeightsChanged();
    // Passes on HeightField::regionChanged without the region, so listeners learn that elevation
    // data changed but not where.
    void terrainDataChanged();

private slots:
    void _patchAdded(const TileMath::TileKey &key);
    // Connected to patchMeshChanged, so it can run many times for one patch, not just when its
    // heights first arrive.
    void _patchReady(const TileMath::TileKey &key);
    void _patchEdgeDeltasChanged(const TileMath::TileKey &key);
    void _patchRemoved(const TileMath::TileKey &key);
    void _sceneOriginChanged();
    void _tileImageReady(int requestId, const QImage &image);
    void _tileImageFailed(int requestId);
    void _statsTick();

private:
    void _rebuildSurface();
    void _sceneDestroyed();
    void _refreshCoveredAround(const TileMath::TileKey &key);
    void _scheduleStatsChanged();
    void _requestTileImage(const TileMath::TileKey &key);
    void _retryFailedImages();
    void _notifyImageRows(const TileMath::TileKey &key);
    void _resetTileImages();
    void _cancelImageRequest(const TileMath::TileKey &key);
    void _startStats();
    double _surfaceHeightAtMercator(const QPointF &point) const;
    QPointF _patchCenter(const TileMath::TileKey &key) const;

    QPointer<GeoScene> _scene;
    // Handles of the connections made by setScene(), kept so that exactly these can be cut when
    // the scene changes.
    QList<QMetaObject::Connection> _sceneConnections;
    // Owned here and parented to this object; this pointer and the next two are either all set or
    // all null once a rebuild has finished.
    HeightSource *_heightSource = nullptr;
    HeightField *_heightField = nullptr;
    SurfaceModel *_surfaceModel = nullptr;
    bool _terrain = false;
    bool _debugHills = false;
    QString _mapType;
    TileImageSource *_tileImageSource = nullptr;
    // Mutable so that data(), which is const, may let the store change while it supplies an image.
    mutable PatchImageStore _images;
    // Open image requests by id. _keyRequests is the inverse, and an entry must be added to or
    // removed from both together.
    QHash<int, TileMath::TileKey> _requestKeys;
    QHash<TileMath::TileKey, int> _keyRequests;
    // Patches whose image failed, waiting for the shared retry timer; a key is taken out when its
    // patch is removed.
    QSet<TileMath::TileKey> _retryKeys;
    QTimer *_retryTimer = nullptr;
    // The position in this list is the model row, so changes have to be wrapped in the matching
    // begin and end calls of the list model.
    QList<TileMath::TileKey> _rows;

    QTimer *_statsTimer = nullptr;
    bool _statsEnabled = false;
    // True from the first change of a burst until the queued statsChanged is about to be emitted.
    bool _statsChangedQueued = false;
    QString _statsText;
    int _tickPatchAdds = 0;
    int _tickPatchRemoves = 0;
    // Mutable because the const data() passes its address to the image store.
    mutable int _tickComposites = 0;
    bool _capturing = false;
    QStringList _captureLines;
    QElapsedTimer _captureClock;
    double _worstMaxMs = 0.0;
    double _worstAvgMs = 0.0;
    QString _captureFolder;
};
