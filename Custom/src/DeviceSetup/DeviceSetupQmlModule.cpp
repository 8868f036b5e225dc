#include "DeviceSetupQmlModule.h"

#include <QtQml/QQmlEngine>

#include "DroviDroneCanController.h"
#include "DroviDroneCanParameter.h"
#include "DroviDeviceSetupController.h"
#include "DroviGnssSetupController.h"

void qml_register_types_MOX();

void DeviceSetupQmlModule::ensureRegistered()
{
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    // The module's own types first: once the module exists the engine would no longer load them
    // when QML imports it.
    qml_register_types_MOX();
    (void) qmlRegisterType<DroviGnssSetupController>("MOX", 1, 0, "DroviGnssSetupController");
    (void) qmlRegisterType<DroviDeviceSetupController>("MOX", 1, 0, "DroviDeviceSetupController");
    (void) qmlRegisterType<DroviDroneCanController>("MOX", 1, 0, "DroviDroneCanController");
    (void) qmlRegisterUncreatableType<DroviDroneCanParameter>("MOX", 1, 0, "DroviDroneCanParameter",
                                                              QStringLiteral("Created by the DroneCAN session"));
}
