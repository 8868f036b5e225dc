#pragma once

// The first entry of every mission: the planned home (launch) position with its altitude, and
// the mission-wide initial camera settings and flight speed, kept in an embedded camera section
// and speed section. It stands for exactly one home waypoint followed by its section items.
// Simple items read the planned home altitude from it for relative altitudes; the takeoff item
// uses its coordinate as the launch position.
//
// In the plan view the home altitude follows the terrain under the home position (500 ms after
// it moves); in the fly view the home position follows the vehicle's.

#include "CameraSection.h"
#include "ComplexMissionItem.h"
#include "Fact.h"
#include "SpeedSection.h"

#include <QtCore/QPointer>

MOX_DECLARE_LOGGING_CATEGORY(MissionSettingsItemLog)

class MissionSettingsItem : public ComplexMissionItem
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *plannedHomePositionAltitude READ plannedHomePositionAltitude CONSTANT)
    Q_PROPERTY(QObject *cameraSection READ cameraSection CONSTANT)
    Q_PROPERTY(QObject *speedSection READ speedSection CONSTANT)

public:
    MissionSettingsItem(PlanMasterController *masterController, bool flyView);
    ~MissionSettingsItem() override;

    Fact *plannedHomePositionAltitude() { return &_plannedHomePositionAltitudeFact; }
    QObject *cameraSection() { return &_cameraSection; }
    QObject *speedSection() { return &_speedSection; }
    CameraSection *cameraSectionObject() { return &_cameraSection; }
    SpeedSection *speedSectionObject() { return &_speedSection; }

    /// After a load: the sections take over the items after the home item that they
    /// recognise; true when either did.
    bool scanForMissionSettings(QmlObjectListModel *visualItems, int scanIndex);

    // ---- ComplexMissionItem ----
    QString patternName() const override { return QString(); }
    double minAMSLAltitude() const override { return _plannedHomePosition.altitude(); }
    double maxAMSLAltitude() const override { return _plannedHomePosition.altitude(); }
    double complexDistance() const override { return 0; }
    bool load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString) override;
    bool isSingleItem() const override { return true; }
    double greatestDistanceTo(const QGeoCoordinate &other) const override;

    // ---- VisualMissionItem ----
    bool dirty() const override { return _dirty; }
    bool isSimpleItem() const override { return false; }
    bool isStandaloneCoordinate() const override { return false; }
    bool specifiesCoordinate() const override { return true; }
    bool specifiesAltitudeOnly() const override { return false; }
    QString commandDescription() const override;
    QString commandName() const override;
    QString abbreviation() const override;
    QGeoCoordinate coordinate() const override { return _plannedHomePosition; }
    QGeoCoordinate entryCoordinate() const override { return _plannedHomePosition; }
    QGeoCoordinate exitCoordinate() const override { return _plannedHomePosition; }
    double editableAltitude() const override;
    double amslEntryAlt() const override { return _plannedHomePosition.altitude(); }
    double amslExitAlt() const override { return _plannedHomePosition.altitude(); }
    int sequenceNumber() const override { return _sequenceNumber; }
    double specifiedFlightSpeed() const override;
    double specifiedGimbalYaw() const override;
    double specifiedGimbalPitch() const override;
    bool exitCoordinateSameAsEntry() const override { return true; }
    void setDirty(bool dirty) override;
    void setCoordinate(const QGeoCoordinate &coordinate) override;
    void setSequenceNumber(int sequenceNumber) override;
    int lastSequenceNumber() const override;
    void save(QJsonArray &missionItems) override;
    QString mapVisualQML() const override { return QStringLiteral("HomePositionMapVisual.qml"); }
    bool terrainNeededInFlyView() const override { return false; }
    void appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent) override;
    void applyNewAltitude(double newAltitude) override { Q_UNUSED(newAltitude); }
    bool hasAltitudeFrame(int altitudeFrame) const override
    {
        Q_UNUSED(altitudeFrame);
        return false;
    }
    double additionalTimeDelay() const override { return 0; }

private slots:
    void _setDirtyAndUpdateLastSequenceNumber();
    void _setDirty();
    void _sectionDirtyChanged(bool dirty);
    void _updateAltitudeInCoordinate(const QVariant &value);
    void _setHomeAltFromTerrain(double terrainAltitude);
    void _updateFlyViewHomePosition(const QGeoCoordinate &homePosition);

private:
    QPointer<Vehicle> _managerVehicle;
    QGeoCoordinate _plannedHomePosition;
    Fact _plannedHomePositionAltitudeFact;
    int _sequenceNumber = 0;
    CameraSection _cameraSection;
    SpeedSection _speedSection;
};
