/*
 * Stores the plan master controller for derived sections and asks it for the controller vehicle on
 * each call, giving null without a controller.
 */
#include "Section.h"

#include "PlanMasterController.h"

Section::Section(PlanMasterController *masterController, QObject *parent)
    : QObject(parent)
    , _masterController(masterController)
{
}

Vehicle *Section::_controllerVehicle() const
{
    return _masterController ? _masterController->controllerVehicle() : nullptr;
}
