#pragma once

// The common base of the patterns that cover an area with parallel camera passes (survey and
// corridor scan). It owns the area polygon, the camera calculator, the turnaround and trigger
// options and terrain following, and turns the transects a derived pattern lays out into the
// flown path, the mission items (waypoints, condition gates, trigger-distance and photo commands)
// and the plan-file sub-object "TransectStyleComplexItem". A pattern loaded from a plan flies the
// stored items until its geometry or options change.
//
// Terrain following (TransectStyleTerrain.cpp): in the calc-above-terrain frame the heights along
// all transects are asked for 1000 ms after the last change, the path is raised to the camera
// distance above ground with points added where the ground changes, limited in climb and descent
// rate and thinned by a tolerance. The item is not ready for saving until that answer arrived.

#include "CameraCalc.h"
#include "ComplexMissionItem.h"
#include "MOXAltitudeFrame.h"
#include "MOXLoggingCategory.h"
#include "MOXMapPolygon.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

class MissionItem;
#include "SettingsFact.h"
class TerrainAtCoordinateQuery;

MOX_DECLARE_LOGGING_CATEGORY(TransectStyleComplexItemLog)

/// What a point of a transect or of the flown path is for.
enum class TransectCoordRole : int {
    Interior = 0,
    HoverCapture = 1,
    TerrainAdded = 2,
    TransectEntry = 3,
    TransectExit = 4,
    Turnaround = 5,
};

struct TransectCoordInfo
{
    QGeoCoordinate coord;
    TransectCoordRole role = TransectCoordRole::Interior;
};

/// Terrain heights along one straight piece of a path: evenly spaced samples, first at its start
/// and last at its end.
struct TransectPathHeights
{
    double distanceBetween = 0;
    double finalDistanceBetween = 0;
    QList<double> heights;
};

class TransectStyleComplexItem : public ComplexMissionItem
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(MOXMapPolygon *surveyAreaPolygon READ surveyAreaPolygon CONSTANT)
    Q_PROPERTY(CameraCalc *cameraCalc READ cameraCalc CONSTANT)
    Q_PROPERTY(Fact *turnAroundDistance READ turnAroundDistance CONSTANT)
    Q_PROPERTY(Fact *cameraTriggerInTurnAround READ cameraTriggerInTurnAround CONSTANT)
    Q_PROPERTY(Fact *hoverAndCapture READ hoverAndCapture CONSTANT)
    Q_PROPERTY(Fact *refly90Degrees READ refly90Degrees CONSTANT)
    Q_PROPERTY(int cameraShots READ cameraShots NOTIFY cameraShotsChanged)
    Q_PROPERTY(double timeBetweenShots READ timeBetweenShots NOTIFY timeBetweenShotsChanged)
    Q_PROPERTY(double coveredArea READ coveredArea NOTIFY coveredAreaChanged)
    Q_PROPERTY(bool hoverAndCaptureAllowed READ hoverAndCaptureAllowed CONSTANT)
    Q_PROPERTY(QVariantList visualTransectPoints READ visualTransectPoints NOTIFY visualTransectPointsChanged)
    Q_PROPERTY(Fact *terrainAdjustTolerance READ terrainAdjustTolerance CONSTANT)
    Q_PROPERTY(Fact *terrainAdjustMaxDescentRate READ terrainAdjustMaxDescentRate CONSTANT)
    Q_PROPERTY(Fact *terrainAdjustMaxClimbRate READ terrainAdjustMaxClimbRate CONSTANT)
    Q_PROPERTY(QString patternError READ patternError NOTIFY patternErrorChanged)

public:
    static constexpr int terrainQueryDelayMs = 1000;
    static constexpr double hoverHoldSeconds = 4.0;

    TransectStyleComplexItem(PlanMasterController *masterController, bool flyView, const QString &settingsGroup);
    ~TransectStyleComplexItem() override;

    MOXMapPolygon *surveyAreaPolygon() { return &_surveyAreaPolygon; }
    CameraCalc *cameraCalc() { return &_cameraCalc; }
    Fact *turnAroundDistance() const { return _turnAroundDistanceFact; }
    Fact *cameraTriggerInTurnAround() const { return _cameraTriggerInTurnAroundFact; }
    Fact *hoverAndCapture() const { return _hoverAndCaptureFact; }
    Fact *refly90Degrees() const { return _refly90DegreesFact; }
    Fact *terrainAdjustTolerance() const { return _terrainAdjustToleranceFact; }
    Fact *terrainAdjustMaxClimbRate() const { return _terrainAdjustMaxClimbRateFact; }
    Fact *terrainAdjustMaxDescentRate() const { return _terrainAdjustMaxDescentRateFact; }

    int cameraShots() const { return _cameraShots; }
    virtual double timeBetweenShots() { return 0; }
    double coveredArea() const { return _surveyAreaPolygon.area(); }
    bool hoverAndCaptureAllowed() const;
    QVariantList visualTransectPoints() const { return _visualTransectPoints; }
    /// Empty while the pattern can be built; otherwise why it has no transects.
    QString patternError() const { return _patternError; }
    const QList<QList<TransectCoordInfo>> &transects() const { return _transects; }
    const QList<TransectCoordInfo> &flightPath() const { return _rgFlightPathCoordInfo; }

    /// The polygons of the area for KML export: the outline first, then holes.
    virtual QList<QList<QGeoCoordinate>> kmlPolygons() const;
    /// A "Survey Area" placemark with the area (outline and holes) clamped to the ground.
    void writeKMLVisuals(PlanKmlDocument &document) const override;

    // ---- VisualMissionItem / ComplexMissionItem ----
    bool dirty() const override { return _dirty; }
    void setDirty(bool dirty) override;
    bool isSimpleItem() const override { return false; }
    bool isStandaloneCoordinate() const override { return false; }
    bool specifiesAltitudeOnly() const override { return false; }
    bool exitCoordinateSameAsEntry() const override { return false; }
    QGeoCoordinate coordinate() const override { return _entryCoordinate; }
    QGeoCoordinate entryCoordinate() const override { return _entryCoordinate; }
    QGeoCoordinate exitCoordinate() const override { return _exitCoordinate; }
    double editableAltitude() const override;
    double amslEntryAlt() const override;
    double amslExitAlt() const override;
    double minAMSLAltitude() const override;
    double maxAMSLAltitude() const override;
    int sequenceNumber() const override { return _sequenceNumber; }
    void setSequenceNumber(int sequenceNumber) override;
    int lastSequenceNumber() const override;
    double specifiedFlightSpeed() const override;
    double specifiedGimbalYaw() const override;
    double specifiedGimbalPitch() const override;
    void setMissionFlightStatus(const MissionFlightStatus &status) override;
    void setCoordinate(const QGeoCoordinate &coordinate) override;
    ReadyForSaveState readyForSaveState() const override;
    void appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent) override;
    void applyNewAltitude(double newAltitude) override;
    bool hasAltitudeFrame(int altitudeFrame) const override;
    double additionalTimeDelay() const override { return 0; }
    double complexDistance() const override { return _complexDistance; }
    double greatestDistanceTo(const QGeoCoordinate &other) const override;

signals:
    void cameraShotsChanged();
    void timeBetweenShotsChanged();
    void visualTransectPointsChanged();
    void coveredAreaChanged();
    void patternErrorChanged();
    /// Asks for the flight-path legs to be rebuilt; delivered queued and compressed, so a burst
    /// of changes rebuilds them once.
    void _updateFlightPathSegmentsSignal();

protected slots:
    void _setDirty();
    void _setIfDirty(bool dirty);
    void _rebuildTransects();

protected:
    /// Fills _transects from the geometry; does nothing while _suspendRebuild is set and
    /// otherwise first drops the loaded items.
    virtual void _rebuildTransectsPhase1() = 0;
    virtual void _recalcCameraShots() = 0;

    /// Writes the "TransectStyleComplexItem" sub-object into the pattern's object.
    void _save(QJsonObject &complexObject);
    /// Takes a checked "TransectStyleComplexItem" object (presets: only the settings).
    void _applyTransectStyle(const PatternFileReader::TransectStyleData &data, bool forPresets);

    double _turnAroundDistance() const;
    double _triggerDistance() const;
    bool _hoverAndCaptureEnabled() const;
    void _recalcComplexDistance();
    void _clearLoadedMissionItems();
    void _setCameraShots(int cameraShots);
    /// Sets (or clears) the reason the pattern has no transects.
    void _setPatternError(const QString &error);
    bool _hasTurnaround() const { return _turnAroundDistance() > 0; }
    /// Number of mission items a flown path produces, per the options in force.
    int _missionItemCount() const;
    /// Whether the loaded mission items fly through the loaded visual transect points (in
    /// order, within a metre); a plan whose items and drawing differ fails this.
    bool _loadedMissionItemsMatchPattern() const;

    QString _settingsGroup;
    MOXMapPolygon _surveyAreaPolygon;
    CameraCalc _cameraCalc;
    QList<QList<TransectCoordInfo>> _transects;
    QList<TransectCoordInfo> _rgFlightPathCoordInfo;
    QVariantList _visualTransectPoints;
    QGeoCoordinate _entryCoordinate;
    QGeoCoordinate _exitCoordinate;
    QList<MissionItem *> _loadedMissionItems;
    QObject *_loadedMissionItemsParent = nullptr;
    bool _suspendRebuild = false;
    bool _dirty = false;
    int _sequenceNumber = 0;
    double _complexDistance = qQNaN();
    int _cameraShots = 0;
    double _vehicleSpeed = 5;
    double _minAMSLAltitude = qQNaN();
    double _maxAMSLAltitude = qQNaN();
    QString _patternError;

    // ---- terrain (TransectStyleTerrain.cpp) ----
    void _queryTransectsPathHeightInfo();
    void _queryMissionItemCoordHeights();
    void _polyPathTerrainData(bool success, const QList<TransectPathHeights> &pathHeights);
    void _missionItemCoordTerrainData(bool success, const QList<double> &heights);
    void _adjustForAvailableTerrainData();
    void _buildFlightPathCoordInfoFromPathHeightInfoForCalcAboveTerrain();
    void _buildFlightPathCoordInfoFromPathHeightInfoForTerrainFrame();
    void _buildFlightPathCoordInfoFromMissionItems();
    void _adjustForMaxRates();
    void _adjustForTolerance();
    void _forgetTerrainQueries();

    QList<TransectPathHeights> _rgPathHeightInfo;
    QList<QGeoCoordinate> _rgFlyThroughMissionItemCoords;
    QList<double> _rgFlyThroughMissionItemCoordsTerrainHeights;
    QTimer _terrainQueryTimer;
    QPointer<TerrainAtCoordinateQuery> _currentPolyPathQuery;
    QPointer<TerrainAtCoordinateQuery> _currentCoordQuery;
    /// Sample counts per queried piece of the outstanding path query.
    QList<int> _pendingPathSampleCounts;
    QList<double> _pendingPathPieceLengths;

public:
    /// Splits one terrain answer for the sampled polyline back into its pieces; empty when the
    /// answer does not fit the counts.
    static QList<TransectPathHeights> splitPathHeights(const QList<double> &heights, const QList<int> &sampleCounts,
                                                       const QList<double> &pieceLengths);
    /// Metres between terrain samples along a path.
    static constexpr double terrainSampleSpacing = 30.0;

protected:
    void _segmentTerrainCollisionChanged(bool terrainCollision) override;

private:
    void _updateFlightPathSegmentsDontCallDirectly();
    void _buildFlightPathCoordInfoFromTransects();
    void _rebuildVisualTransectPoints();
    void _distanceModeChanged(int distanceMode);
    void _handleHoverAndCaptureEnabled(const QVariant &enabled);
    void _buildAndAppendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent) const;
    void _appendLoadedMissionItems(QList<MissionItem *> &items, QObject *missionItemParent) const;
    QGeoCoordinate _loadedCoordinateItemAltitude(bool first) const;
    /// Height above mean sea level at the pattern's entry (true) or exit.
    double _amslEndAlt(bool entry) const;

    SettingsFact *_turnAroundDistanceFact = nullptr;
    SettingsFact *_cameraTriggerInTurnAroundFact = nullptr;
    SettingsFact *_hoverAndCaptureFact = nullptr;
    SettingsFact *_refly90DegreesFact = nullptr;
    SettingsFact *_terrainAdjustToleranceFact = nullptr;
    SettingsFact *_terrainAdjustMaxClimbRateFact = nullptr;
    SettingsFact *_terrainAdjustMaxDescentRateFact = nullptr;
};
