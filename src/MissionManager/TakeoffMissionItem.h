#pragma once

// The simple item of a takeoff command (NAV_TAKEOFF, NAV_VTOL_TAKEOFF and any command marked
// as takeoff). Besides the takeoff point it manages the launch position, which is the plan's
// planned home position in the mission settings item. A multi-rotor climbs where it stands, so
// launch and takeoff share one location; a fixed-wing or VTOL vehicle takes off ahead of its
// launch point, and both are placed on the map.

#include "SimpleMissionItem.h"

class MissionSettingsItem;

class TakeoffMissionItem : public SimpleMissionItem
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QGeoCoordinate launchCoordinate READ launchCoordinate WRITE setLaunchCoordinate NOTIFY launchCoordinateChanged)
    Q_PROPERTY(bool launchTakeoffAtSameLocation READ launchTakeoffAtSameLocation WRITE setLaunchTakeoffAtSameLocation NOTIFY launchTakeoffAtSameLocationChanged)

public:
    /// A new takeoff item with the command.
    TakeoffMissionItem(int command, PlanMasterController *masterController, bool flyView, MissionSettingsItem *settingsItem);
    /// An item read from the vehicle or a text mission.
    TakeoffMissionItem(const MissionItem &missionItem, PlanMasterController *masterController, bool flyView,
                       MissionSettingsItem *settingsItem);
    /// An item that a plan-file load fills.
    TakeoffMissionItem(PlanMasterController *masterController, bool flyView, MissionSettingsItem *settingsItem);

    /// The base command list marks the command as a takeoff.
    static bool isTakeoffCommand(int command);

    QGeoCoordinate launchCoordinate() const;
    QGeoCoordinate markerCoordinate() const override;
    void setLaunchCoordinate(const QGeoCoordinate &launchCoordinate);
    bool launchTakeoffAtSameLocation() const { return _launchTakeoffAtSameLocation; }
    void setLaunchTakeoffAtSameLocation(bool launchTakeoffAtSameLocation);

    // SimpleMissionItem / VisualMissionItem
    bool isTakeoffItem() const override { return true; }
    QString commandDescription() const override;
    QString commandName() const override;
    double specifiedFlightSpeed() const override;
    double specifiedGimbalYaw() const override;
    double specifiedGimbalPitch() const override;
    void setCoordinate(const QGeoCoordinate &coordinate) override;
    QString mapVisualQML() const override { return QStringLiteral("TakeoffItemMapVisual.qml"); }
    bool load(const QJsonObject &json, int sequenceNumber, QString &errorString) override;
    bool load(QTextStream &loadStream) override;

signals:
    void launchCoordinateChanged(const QGeoCoordinate &launchCoordinate);
    void launchTakeoffAtSameLocationChanged(bool launchTakeoffAtSameLocation);

private:
    /// placeAtHome: a new item's takeoff point goes to the home position (launch and takeoff at
    /// one place); an item read from the vehicle keeps its own.
    void _init(bool forLoad, bool placeAtHome = true);
    void _initLaunchTakeoffAtSameLocation();
    /// VTOL takeoff in multicopter mode: command 22 on a firmware that grants it.
    bool _multicopterTakeoff() const;

    MissionSettingsItem *_settingsItem = nullptr;
    bool _launchTakeoffAtSameLocation = true;
};
