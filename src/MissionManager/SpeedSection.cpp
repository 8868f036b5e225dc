#include "SpeedSection.h"

#include "FactMetaData.h"
#include "MOXMAVLink.h"
#include "MissionItem.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "StepwiseTask.h"
#include "SimpleMissionItem.h"
#include "Vehicle.h"

namespace SpeedSectionDetail {

constexpr int cmdChangeSpeed = 178; // MAV_CMD_DO_CHANGE_SPEED
constexpr int frameMission = 2;     // MAV_FRAME_MISSION

/// The metadata file of every speed section, read once per process.
const FactMetaData::NameToMetaDataMap &metaDataMap()
{
    static const FactMetaData::NameToMetaDataMap *map =
        new FactMetaData::NameToMetaDataMap(FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/SpeedSection.FactMetaData.json"), nullptr));
    return *map;
}

} // namespace SpeedSectionDetail

SpeedSection::SpeedSection(PlanMasterController *masterController, QObject *parent)
    : Section(masterController, parent)
    , _flightSpeedFact(0, QStringLiteral("FlightSpeed"), FactMetaData::valueTypeDouble)
{
    const Vehicle *vehicle = _controllerVehicle();
    double flightSpeed = 0.0;
    if (vehicle) {
        flightSpeed = _vehicleIsMultiRotor() ? vehicle->defaultHoverSpeed() : vehicle->defaultCruiseSpeed();
    }

    // Each section keeps its own copy of the metadata, so that its default is the speed of its
    // own plan's vehicle and not of whichever plan built a section last.
    if (const FactMetaData *shared = SpeedSectionDetail::metaDataMap().value(QStringLiteral("FlightSpeed"), nullptr)) {
        _flightSpeedMetaData = new FactMetaData(*shared, this);
        _flightSpeedMetaData->setRawDefaultValue(flightSpeed);
        _flightSpeedFact.setMetaData(_flightSpeedMetaData);
    }
    _flightSpeedFact.setRawValue(flightSpeed);

    (void) connect(this, &SpeedSection::specifyFlightSpeedChanged, this, &SpeedSection::settingsSpecifiedChanged);
    (void) connect(&_flightSpeedFact, &Fact::rawValueChanged, this, &SpeedSection::_flightSpeedChanged);
    (void) connect(this, &SpeedSection::specifyFlightSpeedChanged, this, &SpeedSection::_updateSpecifiedFlightSpeed);
    (void) connect(&_flightSpeedFact, &Fact::valueChanged, this, &SpeedSection::_updateSpecifiedFlightSpeed);
}

bool SpeedSection::_vehicleIsMultiRotor() const
{
    const Vehicle *vehicle = _controllerVehicle();
    return vehicle && (MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType())) == MOXMAVLink::VehicleClassMultiRotor);
}

bool SpeedSection::_vehicleIsFixedWing() const
{
    const Vehicle *vehicle = _controllerVehicle();
    return vehicle && (MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType())) == MOXMAVLink::VehicleClassFixedWing);
}

void SpeedSection::setAvailable(bool available)
{
    // Offered only to multi-rotor and fixed-wing plans, and never withdrawn.
    if (!available || (_available == available)) {
        return;
    }
    if (!_vehicleIsMultiRotor() && !_vehicleIsFixedWing()) {
        return;
    }
    _available = true;
    emit availableChanged(true);
}

void SpeedSection::setDirty(bool dirty)
{
    if (_dirty != dirty) {
        _dirty = dirty;
        emit dirtyChanged(_dirty);
    }
}

void SpeedSection::setSpecifyFlightSpeed(bool specifyFlightSpeed)
{
    if (_specifyFlightSpeed != specifyFlightSpeed) {
        _specifyFlightSpeed = specifyFlightSpeed;
        emit specifyFlightSpeedChanged(_specifyFlightSpeed);
        setDirty(true);
        emit itemCountChanged(itemCount());
    }
}

void SpeedSection::appendItems(QList<MissionItem *> &items, QObject *missionItemParent, int &seqNum)
{
    if (!_specifyFlightSpeed) {
        return;
    }
    const double speedType = _vehicleIsMultiRotor() ? 1 : 0; // SPEED_TYPE_GROUNDSPEED or SPEED_TYPE_AIRSPEED
    items.append(new MissionItem(seqNum++, SpeedSectionDetail::cmdChangeSpeed, SpeedSectionDetail::frameMission, speedType,
                                 _flightSpeedFact.rawValue().toDouble(), -1 /* throttle unchanged */, 0, 0, 0, 0, true, false,
                                 missionItemParent));
}

bool SpeedSection::mayTakeCommand(int command)
{
    return command == SpeedSectionDetail::cmdChangeSpeed;
}

bool SpeedSection::scanForSection(QmlObjectListModel *visualItems, int scanIndex)
{
    if (!_available || (scanIndex >= visualItems->count())) {
        return false;
    }
    auto *item = visualItems->value<SimpleMissionItem *>(scanIndex);
    if (!item) {
        return false;
    }
    const MissionItem *missionItem = item->missionItem();
    if ((missionItem->command() != SpeedSectionDetail::cmdChangeSpeed) || (missionItem->param3() != -1)
        || (missionItem->param4() != 0) || (missionItem->param5() != 0) || (missionItem->param6() != 0)
        || (missionItem->param7() != 0)) {
        return false;
    }
    const double expectedSpeedType = _vehicleIsMultiRotor() ? 1 : 0;
    if (missionItem->param1() != expectedSpeedType) {
        return false;
    }

    const double speed = missionItem->param2();
    // A large plan's sections take thousands of items as it is read.
    StepwiseTask::deleteSoonInSteps(visualItems->removeAt(scanIndex));
    _flightSpeedFact.setRawValue(speed);
    setSpecifyFlightSpeed(true);
    return true;
}

void SpeedSection::_updateSpecifiedFlightSpeed()
{
    if (_specifyFlightSpeed) {
        emit specifiedFlightSpeedChanged(_flightSpeedFact.rawValue().toDouble());
    }
}

void SpeedSection::_flightSpeedChanged()
{
    if (_specifyFlightSpeed) {
        setDirty(true);
    }
}
