// The mission controller's pattern items: insertion of surveys, scans and landing patterns and
// the recognition of landing sequences among plain items.

#include "MissionController.h"

#include "CameraSection.h"
#include "ComplexMissionItem.h"
#include "FirmwarePlugin.h"
#include "MOXCorePlugin.h"
#include "MOXMAVLink.h"
#include "MissionSettingsItem.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "SimpleMissionItem.h"
#include "FixedWingLandingComplexItem.h"
#include "SurveyComplexItem.h"
#include "VTOLLandingComplexItem.h"
#include "Vehicle.h"

QStringList MissionController::complexMissionItemNames() const
{
    QStringList names;
    const Vehicle *vehicle = _masterController->controllerVehicle();
    const int vehicleClass = vehicle ? MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType())) : MOXMAVLink::VehicleClassGeneric;
    const bool structureScan = (vehicleClass == MOXMAVLink::VehicleClassMultiRotor) || (vehicleClass == MOXMAVLink::VehicleClassVTOL)
                               || (vehicleClass == MOXMAVLink::VehicleClassGeneric);
    for (const QVariant &entry : MOXCorePlugin::complexItemTypeList(structureScan)) {
        names.append(entry.toMap().value(QStringLiteral("canonicalName")).toString());
    }
    return names;
}

VisualMissionItem *MissionController::insertComplexMissionItem(const QString &itemName, const QGeoCoordinate &mapCenterCoordinate,
                                                               int visualItemIndex, bool makeCurrentItem)
{
    Q_UNUSED(makeCurrentItem);
    MOXCorePlugin *plugin = MOXCorePlugin::instance();
    ComplexMissionItem *item = plugin ? plugin->createComplexMissionItem(itemName, _masterController, _masterController->flyView(), QString())
                                      : nullptr;
    if (!item) {
        return nullptr;
    }
    item->setCoordinate(mapCenterCoordinate);
    if (_globalAltitudeFrame == AerivonQmlGlobal::AltitudeFrameMixed) {
        for (int i = _visualItems->count() - 1; i > 0; i--) {
            auto *simple = _visualItems->value<SimpleMissionItem *>(i);
            if (simple && simple->specifiesAltitude()) {
                item->applyPreviousAltitude(simple->altitudeFrame(), simple->altitude()->rawValue().toDouble());
                break;
            }
        }
    }
    return _insertComplexMissionItemWorker(mapCenterCoordinate, item, visualItemIndex);
}

VisualMissionItem *MissionController::insertComplexMissionItemFromKMLOrSHP(const QString &itemName, const QString &file, int visualItemIndex,
                                                                           bool makeCurrentItem)
{
    Q_UNUSED(makeCurrentItem);
    MOXCorePlugin *plugin = MOXCorePlugin::instance();
    ComplexMissionItem *item = plugin ? plugin->createComplexMissionItem(itemName, _masterController, _masterController->flyView(), file) : nullptr;
    if (!item) {
        return nullptr;
    }
    return _insertComplexMissionItemWorker(QGeoCoordinate(), item, visualItemIndex);
}

VisualMissionItem *MissionController::_insertComplexMissionItemWorker(const QGeoCoordinate &coordinate, ComplexMissionItem *item, int visualItemIndex)
{
    Q_UNUSED(coordinate);
    if (qobject_cast<TransectStyleComplexItem *>(item) || item->inherits("StructureScanComplexItem")) {
        if (MissionSettingsItem *settings = settingsItem()) {
            CameraSection *camera = settings->cameraSectionObject();
            if (camera->cameraModeSupported() && !camera->specifyCameraMode()) {
                camera->setSpecifyCameraMode(true);
                camera->cameraMode()->setRawValue(2 /* CAMERA_MODE_IMAGE_SURVEY */);
            }
            Vehicle *vehicle = _masterController->controllerVehicle();
            bool roll = false;
            bool pitch = false;
            bool yaw = false;
            if (vehicle && vehicle->firmwarePlugin() && vehicle->firmwarePlugin()->gimbalAxes(vehicle, roll, pitch, yaw) && pitch
                && !camera->specifyGimbal()) {
                camera->setSpecifyGimbal(true);
                camera->gimbalPitch()->setRawValue(-90);
            }
        }
    }
    if (!item->inherits("VTOLLandingComplexItem")) {
        item->setWizardMode(true);
    }
    _insertVisualItem(item, visualItemIndex);
    return item;
}

VisualMissionItem *MissionController::insertLandItem(const QGeoCoordinate &coordinate, int visualItemIndex, bool makeCurrentItem)
{
    const Vehicle *vehicle = _masterController->controllerVehicle();
    const int vehicleClass = vehicle ? MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType())) : MOXMAVLink::VehicleClassGeneric;
    if (vehicleClass == MOXMAVLink::VehicleClassFixedWing) {
        return insertComplexMissionItem(QStringLiteral("Fixed Wing Landing"), coordinate, visualItemIndex, makeCurrentItem);
    }
    if (vehicleClass == MOXMAVLink::VehicleClassVTOL) {
        return insertComplexMissionItem(QStringLiteral("VTOL Landing"), coordinate, visualItemIndex, makeCurrentItem);
    }
    auto *item = static_cast<SimpleMissionItem *>(insertSimpleMissionItem(coordinate, visualItemIndex, makeCurrentItem));
    item->setCommand(20 /* MAV_CMD_NAV_RETURN_TO_LAUNCH */);
    return item;
}

bool MissionController::isFirstLandingComplexItem(const VisualMissionItem *item) const
{
    for (int i = 0; i < _visualItems->count(); i++) {
        QObject *candidate = _visualItems->objectAt(i);
        if (candidate && candidate->inherits("LandingComplexItem")) {
            return candidate == item;
        }
    }
    return false;
}

void MissionController::scanForLandingPatterns(QmlObjectListModel *visualItems, PlanMasterController *masterController, bool flyView)
{
    if (!LandingComplexItem::scanForItems(visualItems, flyView, masterController, &FixedWingLandingComplexItem::matchesLandItem,
                                          &FixedWingLandingComplexItem::createForScan)) {
        (void) LandingComplexItem::scanForItems(visualItems, flyView, masterController, &VTOLLandingComplexItem::matchesLandItem,
                                                &VTOLLandingComplexItem::createForScan);
    }
}
