#pragma once

// The flight speed a waypoint or the mission start can set: one DO_CHANGE_SPEED mission item
// after the owner while specifyFlightSpeed is set, recognised again on load. Only multi-rotor
// and fixed-wing plans offer it.

#include "Fact.h"
#include "Section.h"

class FactMetaData;

class SpeedSection : public Section
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool specifyFlightSpeed READ specifyFlightSpeed WRITE setSpecifyFlightSpeed NOTIFY specifyFlightSpeedChanged)
    Q_PROPERTY(Fact *flightSpeed READ flightSpeed CONSTANT)

public:
    SpeedSection(PlanMasterController *masterController, QObject *parent = nullptr);

    bool specifyFlightSpeed() const { return _specifyFlightSpeed; }
    void setSpecifyFlightSpeed(bool specifyFlightSpeed);
    Fact *flightSpeed() { return &_flightSpeedFact; }

    // Section
    bool available() const override { return _available; }
    bool settingsSpecified() const override { return _specifyFlightSpeed; }
    bool dirty() const override { return _dirty; }
    void setAvailable(bool available) override;
    void setDirty(bool dirty) override;
    bool scanForSection(QmlObjectListModel *visualItems, int scanIndex) override;
    /// False when no speed section could take an item with this command.
    static bool mayTakeCommand(int command);
    void appendItems(QList<MissionItem *> &items, QObject *missionItemParent, int &seqNum) override;
    int itemCount() const override { return _specifyFlightSpeed ? 1 : 0; }

signals:
    void specifyFlightSpeedChanged(bool specifyFlightSpeed);
    void specifiedFlightSpeedChanged(double flightSpeed);

private slots:
    void _updateSpecifiedFlightSpeed();
    void _flightSpeedChanged();

private:
    bool _vehicleIsMultiRotor() const;
    bool _vehicleIsFixedWing() const;

    bool _available = false;
    bool _dirty = false;
    bool _specifyFlightSpeed = false;
    /// This section's own copy of the speed metadata: its default is this plan's vehicle speed.
    FactMetaData *_flightSpeedMetaData = nullptr;
    Fact _flightSpeedFact;
};
