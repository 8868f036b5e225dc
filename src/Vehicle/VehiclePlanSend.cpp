// Sending a plan file to the vehicle: a plan controller of its own, bound to this vehicle,
// loads the file and uploads it, and deletes itself when the upload sequence ends.

#include "Vehicle.h"

#include "PlanMasterController.h"

void Vehicle::sendPlan(const QString &planFile)
{
    auto *controller = new PlanMasterController();
    controller->startStaticActiveVehicle(this, true /* deleteWhenSendCompleted */);
    // A file that does not load would upload an empty plan and wipe the vehicle's one; a large
    // plan is sent once all its items are built.
    const bool started = controller->loadFromFileThen(planFile, [controller, planFile](bool ok, const QString &) {
        if (!ok) {
            qCWarning(VehicleLog) << "sendPlan: the plan file could not be loaded, nothing sent" << planFile;
            controller->deleteLater();
            return;
        }
        controller->sendToVehicle();
        // A refused upload (no link, a transfer running, items not ready) never completes, so the
        // controller would wait for ever.
        if (!controller->sendInProgress()) {
            qCWarning(VehicleLog) << "sendPlan: the upload was refused" << planFile;
            controller->deleteLater();
        }
    });
    Q_UNUSED(started)
}
