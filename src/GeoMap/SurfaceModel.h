#pragma once

#include "HeightField.h"
#include "TileMath.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QSet>

#include <optional>

class Fact;
class GeoMapCamera;
class HeightSource;

// Decides which terrain patches a GeoMap view shows. Every pass selects tiles by screen-space
// error from the camera, then moves the resident set toward that selection a few patches at a
// time, keeping a replaced patch until the patches that take over its area are all resident, so
// that the view never shows a hole while it refines. It samples each patch's heights from the
// height field, watches patch borders for cliffs when the debug setting is on, pins the elevation
// tiles its patches need and answers heights on the surface exactly as the mesh draws it.
class SurfaceModel : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPatchCells = PatchSampler::kCells;
    static constexpr int kMaxAddsPerPass = 2;
    static constexpr int kMaxRemovalsPerPass = 4;
    static constexpr double kGroundRangeFactor = 40.0;
    static constexpr double kRepassHeightGain = 25.0;

    struct PatchData
    {
        QList<float> heights; ///< 17 x 17, row-major, row 0 along the north edge
        float maxHeight = 0.0f;
        qint64 cliffSinceMs = -1;
        float maxEdgeStep = 0.0f;
        double cliffX = 0.0;
        double cliffY = 0.0;
        bool cliff = false;
    };

    struct PatchSnapshot
    {
        TileMath::TileKey key;
        QList<float> heights;
        bool heightsReady = true;
        bool suppressed = false;
        float maxEdgeStep = 0.0f;
        double cliffX = 0.0;
        double cliffY = 0.0;
        bool cliff = false;
    };

    struct UpdateStats
    {
        int updatePasses = 0;
        qint64 totalUpdateUs = 0;
        qint64 maxUpdateUs = 0;
        qint64 totalAddUs = 0;
        qint64 maxAddUs = 0;
    };

    // How many levels coarser the patch across each border is; a border with a coarser
    // neighbour bends its vertices onto that neighbour's edge.
    struct EdgeDeltas
    {
        int north = 0;
        int south = 0;
        int west = 0;
        int east = 0;
    };

    using Patches = QHash<TileMath::TileKey, PatchData>;

    SurfaceModel(GeoMapCamera *camera, HeightSource *source, HeightField *field, QObject *parent = nullptr);

    void update();
    void scheduleUpdate();

    std::optional<double> surfaceHeightAt(const QPointF &mercatorPoint) const { return surfaceHeightIn(_patches, mercatorPoint); }
    int coarserNeighbourZoomDelta(const TileMath::TileKey &key, int dx, int dy) const
    {
        return coarserNeighbourZoomDeltaIn(_patches, key, dx, dy);
    }
    std::optional<PatchSnapshot> patchSnapshot(const TileMath::TileKey &key) const;
    QList<PatchSnapshot> patchSnapshots() const;
    UpdateStats takeUpdateStats();

    int patchCount() const { return int(_patches.size()); }
    bool isResident(const TileMath::TileKey &key) const { return _patches.contains(key); }
    QList<TileMath::TileKey> residentKeys() const { return _patches.keys(); }
    // Whether the last pass left additions or removals for a later pass.
    bool hasDeferredWork() const { return _deferredAdds || _deferredRemovals; }

    // The queries on a given resident set, for the model itself and for whoever holds patches.
    static std::optional<double> surfaceHeightIn(const Patches &patches, const QPointF &mercatorPoint);
    static int coarserNeighbourZoomDeltaIn(const Patches &patches, const TileMath::TileKey &key, int dx, int dy);
    static float meshVertexHeight(const QList<float> &heights, int n, const EdgeDeltas &deltas, int row, int col);
    static PatchSnapshot snapshotOf(const TileMath::TileKey &key, const PatchData &data);

signals:
    void patchAdded(const TileMath::TileKey &key);
    void patchMeshChanged(const TileMath::TileKey &key);
    void patchEdgeDeltasChanged(const TileMath::TileKey &key);
    void patchRemoved(const TileMath::TileKey &key);
    void surfaceHeightsChanged();

private slots:
    void _fieldRegionChanged(const QRectF &worldRect);

private:
    std::optional<QRectF> _visibleGroundRect(double maxHeight) const;
    double _maxPatchHeightMercator() const;
    QPointF _eyeGround() const;
    double _selectionEyeHeight() const;
    QList<TileMath::TileKey> _selectPatches(const std::optional<QRectF> &visible, const QPointF &eyeGround, double eyeHeight) const;
    int _addMissingPatches(const QList<TileMath::TileKey> &desired, QList<QRectF> &dirty, qint64 &addUs);
    int _removeStalePatches(const QList<TileMath::TileKey> &desired, const QSet<TileMath::TileKey> &desiredSet,
                            QList<QRectF> &dirty);
    void _announceEdgeChanges(const QList<QRectF> &dirty);
    void _updatePinnedTiles();
    float _samplePatch(const TileMath::TileKey &key, PatchData &data);
    void _resampleAll();
    bool _debugEnabled() const;

    QPointer<GeoMapCamera> _camera;
    QPointer<HeightSource> _source;
    QPointer<HeightField> _field;
    QPointer<Fact> _debugSetting;
    Patches _patches;
    UpdateStats _stats;
    bool _updateScheduled = false;
    bool _deferredAdds = false;
    bool _deferredRemovals = false;
    double _lastMaxHeight = 0.0;
    QElapsedTimer _clock;
};
