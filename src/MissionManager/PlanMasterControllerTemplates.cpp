// The plan templates a plan offers while it is empty, and the user's choice to plan without one.

#include "PlanMasterController.h"

#include "MOXCorePlugin.h"
#include "MOXMAVLink.h"
#include "PlanCreator.h"
#include "QmlObjectListModel.h"
#include "Vehicle.h"

void PlanMasterController::setUserSelectedManualCreation(bool userSelectedManualCreation)
{
    // The early return keeps a repeated call with the same value from emitting the change signal
    // again.
    if (_userSelectedManualCreation == userSelectedManualCreation) {
        return;
    }
    _userSelectedManualCreation = userSelectedManualCreation;
    emit userSelectedManualCreationChanged();
    // Templates are offered only while the plan has no items and the user has not chosen to plan
    // by hand, so both conditions are worked out again after the choice changes.
    _setShowCreateFromTemplate(!containsItems() && !_userSelectedManualCreation);
}

void PlanMasterController::_updateShowCreateFromTemplate()
{
    // The plan became empty (or got items): a choice made for the old plan is forgotten.
    if (!containsItems() && _userSelectedManualCreation) {
        // A plan that still has items keeps the choice; the flag is dropped only once
        // containsItems() is false, and the next line then offers the templates again.
        _userSelectedManualCreation = false;
        emit userSelectedManualCreationChanged();
    }
    _setShowCreateFromTemplate(!containsItems() && !_userSelectedManualCreation);
}

void PlanMasterController::_setShowCreateFromTemplate(bool show)
{
    if (show != _showCreateFromTemplate) {
        _showCreateFromTemplate = show;
        emit showCreateFromTemplateChanged();
    }
}

void PlanMasterController::_updatePlanCreatorsList()
{
    if (_flyView) {
        return;
    }
    const Vehicle *vehicle = managerVehicle();
    const int vehicleClass = vehicle ? MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType())) : int(MOXMAVLink::VehicleClassGeneric);
    if (_planCreators) {
        // The list depends on the vehicle class alone, so a change of vehicle type within the same
        // class keeps the creators already made.
        if (vehicleClass == _planCreatorsVehicleClass) {
            return;
        }
        // The model object itself is kept and refilled, so planCreatorsChanged can carry the same
        // pointer as before with new contents.
        _planCreators->clearAndDeleteContents();
    } else {
        _planCreators = new QmlObjectListModel(this);
    }
    _planCreatorsVehicleClass = vehicleClass;
    MOXCorePlugin *plugin = MOXCorePlugin::instance();
    const QList<PlanCreator *> creators = plugin ? plugin->createPlanCreators(this) : QList<PlanCreator *>();
    for (PlanCreator *creator : creators) {
        if (creator->offeredFor(vehicleClass)) {
            _planCreators->append(creator);
        } else {
            // A creator not offered for this class never enters the model, so
            // clearAndDeleteContents() would not reach it and it is released here.
            creator->deleteLater();
        }
    }
    emit planCreatorsChanged(_planCreators);
}
