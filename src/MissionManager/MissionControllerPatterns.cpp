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

// Offers the complex items that suit the vehicle, creates them through the core plugin and
// recognises landings in a list of items. Both insert methods follow one order: create, prepare,
// insert. They return null with the list untouched when there is no plugin or it creates nothing.
// Preparing an item can also change the camera section of the mission settings item, so an
// insertion may alter the mission start as well.
QStringList MissionController::complexMissionItemNames() const
{
    QStringList names;
    const Vehicle *vehicle = _masterController->controllerVehicle();
    const int vehicleClass = vehicle ? MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType())) : MOXMAVLink::VehicleClassGeneric;
    // Without a vehicle the class is generic, so an offline plan is still offered structure scans;
    // a fixed wing vehicle gets false.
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
    MOXCorePlugin *plugin = MOXCorePlugin::instance();
    ComplexMissionItem *item = plugin ? plugin->createComplexMissionItem(itemName, _masterController, _masterController->flyView(), QString())
                                      : nullptr;
    if (!item) {
        return nullptr;
    }
    item->setCoordinate(mapCenterCoordinate);
    double altitude = 0;
    int altitudeFrame = 0;
    // Used only for the altitude lookup; insertVisualItem gets the index as passed. With 5 items,
    // -1 and 9 both become 5, so the lookup starts from the end of the list.
    const int insertIndex = ((visualItemIndex < 0) || (visualItemIndex > _visualItems->count())) ? _visualItems->count() : visualItemIndex;
    // The lookup runs only in the mixed frame. If it finds nothing, the zeros above are not
    // applied and the item keeps its own altitude.
    if ((_globalAltitudeFrame == MOXAltitudeFrame::AltitudeFrameMixed) && _previousAltitude(insertIndex, altitude, altitudeFrame)) {
        item->applyPreviousAltitude(altitudeFrame, altitude);
    }
    _prepareComplexMissionItem(item);
    insertVisualItem(item, visualItemIndex, makeCurrentItem);
    return item;
}

// The file goes to the plugin at creation; unlike the insertion at a map position, no centre
// coordinate or previous altitude is applied here.
VisualMissionItem *MissionController::insertComplexMissionItemFromKMLOrSHP(const QString &itemName, const QString &file, int visualItemIndex,
                                                                           bool makeCurrentItem)
{
    MOXCorePlugin *plugin = MOXCorePlugin::instance();
    ComplexMissionItem *item = plugin ? plugin->createComplexMissionItem(itemName, _masterController, _masterController->flyView(), file) : nullptr;
    if (!item) {
        return nullptr;
    }
    _prepareComplexMissionItem(item);
    insertVisualItem(item, visualItemIndex, makeCurrentItem);
    return item;
}

void MissionController::_prepareComplexMissionItem(ComplexMissionItem *item)
{
    // The structure scan is matched by its class name as text, which the compiler does not check:
    // renaming the class would silently skip this setup.
    if (qobject_cast<TransectStyleComplexItem *>(item) || item->inherits("StructureScanComplexItem")) {
        if (MissionSettingsItem *settings = settingsItem()) {
            CameraSection *camera = settings->cameraSectionObject();
            // A camera mode already specified in the mission start is kept.
            if (camera->cameraModeSupported() && !camera->specifyCameraMode()) {
                camera->setSpecifyCameraMode(true);
                camera->cameraMode()->setRawValue(2 /* CAMERA_MODE_IMAGE_SURVEY */);
            }
            Vehicle *vehicle = _masterController->controllerVehicle();
            bool roll = false;
            bool pitch = false;
            bool yaw = false;
            // gimbalAxes fills the three flags by reference, so pitch must be tested after the
            // call. Roll and yaw are not used.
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
}

// List order decides: with landing items at indexes 4 and 7, only the one at 4 gives true. A null
// item, or a list without landings, gives false.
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
    // The order matters: the VTOL scan runs only if the fixed wing scan returns false, so a
    // sequence both would match becomes a fixed wing landing.
    if (!LandingComplexItem::scanForItems(visualItems, flyView, masterController, &FixedWingLandingComplexItem::matchesLandItem,
                                          &FixedWingLandingComplexItem::createForScan)) {
        (void) LandingComplexItem::scanForItems(visualItems, flyView, masterController, &VTOLLandingComplexItem::matchesLandItem,
                                                &VTOLLandingComplexItem::createForScan);
    }
}
