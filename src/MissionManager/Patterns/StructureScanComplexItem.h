#pragma once

// A structure scan photographs a building or tower from all sides: the flight polygon is the
// drawn footprint grown by the camera's distance to the surface, and the height from the scan
// bottom to the top of the structure is split into layers one footprint high. Each layer flies
// once around the flight polygon with the camera pointed sideways at the structure (a region
// of interest, or gimbal and yaw commands where the vehicle does not offer it) and triggering
// by distance.
//
// Every leg flown around the flight polygon, layer by layer, is checked against terrain
// (flightPathSegments); a colliding leg sets patternTerrainCollision and turns the structure
// outline to its warning colour.
//
// At most 1000 layers and 65535 mission items: a layer height that would need more sets
// patternError and makes the item not ready instead of building a runaway mission.

#include "CameraCalc.h"
#include "ComplexMissionItem.h"
#include "MOXLoggingCategory.h"
#include "MOXMapPolygon.h"

MOX_DECLARE_LOGGING_CATEGORY(StructureScanComplexItemLog)

class StructureScanComplexItem : public ComplexMissionItem
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(CameraCalc *cameraCalc READ cameraCalc CONSTANT)
    Q_PROPERTY(Fact *entranceAlt READ entranceAlt CONSTANT)
    Q_PROPERTY(Fact *structureHeight READ structureHeight CONSTANT)
    Q_PROPERTY(Fact *scanBottomAlt READ scanBottomAlt CONSTANT)
    Q_PROPERTY(Fact *layers READ layers CONSTANT)
    Q_PROPERTY(Fact *gimbalPitch READ gimbalPitch CONSTANT)
    Q_PROPERTY(Fact *startFromTop READ startFromTop CONSTANT)
    Q_PROPERTY(double bottomFlightAlt READ bottomFlightAlt NOTIFY bottomFlightAltChanged)
    Q_PROPERTY(double topFlightAlt READ topFlightAlt NOTIFY topFlightAltChanged)
    Q_PROPERTY(int cameraShots READ cameraShots NOTIFY cameraShotsChanged)
    Q_PROPERTY(double timeBetweenShots READ timeBetweenShots NOTIFY timeBetweenShotsChanged)
    Q_PROPERTY(MOXMapPolygon *structurePolygon READ structurePolygon CONSTANT)
    Q_PROPERTY(MOXMapPolygon *flightPolygon READ flightPolygon CONSTANT)
    Q_PROPERTY(QString patternError READ patternError NOTIFY patternErrorChanged)

public:
    static constexpr const char *jsonComplexItemTypeValue = "StructureScan";
    static constexpr const char *settingsGroup = "StructureScan";
    static constexpr int maxLayers = 1000;
    static constexpr int maxMissionItems = 65535;

    StructureScanComplexItem(PlanMasterController *masterController, bool flyView, const QString &kmlOrShpFile);

    CameraCalc *cameraCalc() { return &_cameraCalc; }
    Fact *entranceAlt() const { return _entranceAltFact; }
    Fact *structureHeight() const { return _structureHeightFact; }
    Fact *scanBottomAlt() const { return _scanBottomAltFact; }
    Fact *layers() const { return _layersFact; }
    Fact *gimbalPitch() const { return _gimbalPitchFact; }
    Fact *startFromTop() const { return _startFromTopFact; }
    MOXMapPolygon *structurePolygon() { return &_structurePolygon; }
    MOXMapPolygon *flightPolygon() { return &_flightPolygon; }
    double bottomFlightAlt() const;
    double topFlightAlt() const;
    int cameraShots() const { return _cameraShots; }
    double timeBetweenShots() const;
    QString patternError() const { return _patternError; }

    Q_INVOKABLE void rotateEntryPoint();

    // ---- VisualMissionItem / ComplexMissionItem ----
    bool dirty() const override { return _dirty; }
    void setDirty(bool dirty) override;
    bool isSimpleItem() const override { return false; }
    bool isStandaloneCoordinate() const override { return false; }
    bool specifiesCoordinate() const override { return true; }
    bool specifiesAltitudeOnly() const override { return false; }
    bool exitCoordinateSameAsEntry() const override { return true; }
    QString commandDescription() const override { return tr("Structure Scan"); }
    QString commandName() const override { return tr("Structure Scan"); }
    QString abbreviation() const override { return QStringLiteral("S"); }
    QString patternName() const override { return tr("Structure Scan"); }
    QGeoCoordinate coordinate() const override;
    QGeoCoordinate entryCoordinate() const override { return coordinate(); }
    QGeoCoordinate exitCoordinate() const override { return coordinate(); }
    double editableAltitude() const override;
    double amslEntryAlt() const override;
    double amslExitAlt() const override { return amslEntryAlt(); }
    double minAMSLAltitude() const override;
    double maxAMSLAltitude() const override;
    int sequenceNumber() const override { return _sequenceNumber; }
    void setSequenceNumber(int sequenceNumber) override;
    int lastSequenceNumber() const override;
    double specifiedFlightSpeed() const override { return qQNaN(); }
    double specifiedGimbalYaw() const override { return qQNaN(); }
    double specifiedGimbalPitch() const override { return qQNaN(); }
    void setMissionFlightStatus(const MissionFlightStatus &status) override;
    void setCoordinate(const QGeoCoordinate &coordinate) override;
    ReadyForSaveState readyForSaveState() const override;
    void save(QJsonArray &missionItems) override;
    bool load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString) override;
    QString mapVisualQML() const override { return QStringLiteral("StructureScanMapVisual.qml"); }
    void appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent) override;
    void applyNewAltitude(double newAltitude) override;
    bool hasAltitudeFrame(int altitudeFrame) const override { return altitudeFrame == MOXAltitudeFrame::AltitudeFrameRelative; }
    double additionalTimeDelay() const override { return 0; }
    double complexDistance() const override { return _scanDistance; }
    double greatestDistanceTo(const QGeoCoordinate &other) const override;

    /// True when the scan points the camera with a region of interest (else gimbal and yaw items).
    bool usesRegionOfInterest() const;

signals:
    void cameraShotsChanged(int cameraShots);
    void timeBetweenShotsChanged();
    void bottomFlightAltChanged();
    void topFlightAltChanged();
    void patternErrorChanged();

private:
    void _rebuildFlightPolygon();
    void _flightPathChanged();
    void _rebuildFlightPathSegments() override;
    void _recalcLayerInfo();
    void _recalcCameraShots();
    void _recalcScanDistance();
    void _updateWizardMode();
    void _checkLimits();
    double _firstLayerAltitude() const;
    double _layerHeight() const;
    double _perimeter() const;

    MOXMapPolygon _structurePolygon;
    MOXMapPolygon _flightPolygon;
    CameraCalc _cameraCalc;
    SettingsFact *_scanBottomAltFact = nullptr;
    SettingsFact *_structureHeightFact = nullptr;
    SettingsFact *_layersFact = nullptr;
    SettingsFact *_gimbalPitchFact = nullptr;
    SettingsFact *_startFromTopFact = nullptr;
    SettingsFact *_entranceAltFact = nullptr;
    int _entryVertex = 0;
    bool _offsetFailureReported = false;
    double _scanDistance = 0;
    int _cameraShots = 0;
    double _vehicleSpeed = 0;
    int _sequenceNumber = 0;
    bool _dirty = false;
    QString _patternError;
};
