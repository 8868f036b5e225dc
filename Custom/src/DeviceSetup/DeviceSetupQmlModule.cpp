/*
 * Makes the device setup controllers creatable from QML under MOX 1.0, and exposes the DroneCAN
 * parameter type by name only, since its objects come from C++.
 */
#include "DeviceSetupQmlModule.h"

#include <QtQml/QQmlEngine>

#include "DroviDroneCanController.h"
#include "DroviDroneCanParameter.h"
#include "DroviDeviceSetupController.h"
#include "DroviGnssSetupController.h"
#include "MOXModuleRegistration.h"

void DeviceSetupQmlModule::ensureRegistered()
{
    // QML that tries to create a DroviDroneCanParameter gets the given text as its error.
    MOXModuleRegistration::registerOnce([] {
        (void) qmlRegisterType<DroviGnssSetupController>("MOX", 1, 0, "DroviGnssSetupController");
        (void) qmlRegisterType<DroviDeviceSetupController>("MOX", 1, 0, "DroviDeviceSetupController");
        (void) qmlRegisterType<DroviDroneCanController>("MOX", 1, 0, "DroviDroneCanController");
        (void) qmlRegisterUncreatableType<DroviDroneCanParameter>("MOX", 1, 0, "DroviDroneCanParameter",
                                                                  QStringLiteral("Created by the DroneCAN session"));
    });
}
