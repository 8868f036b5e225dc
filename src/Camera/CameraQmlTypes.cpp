// Cameras: the QML types of the module "MOX" this library brings, registered when the
// application object is made in a program that links it.

#include "MavlinkCameraControlInterface.h"
#include "MOXCameraManager.h"
#include "MOXVideoStreamInfo.h"
#include "SimulatedCameraControl.h"
#include "VehicleCameraControl.h"
#include "MOXModuleRegistration.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

namespace {

void registerCameraQmlTypes()
{
    MOXModuleRegistration::registerOnce([] {
        // Each class's QML_ELEMENT / QML_UNCREATABLE / QML_SINGLETON declaration decides how it is registered.
        qmlRegisterTypesAndRevisions<MavlinkCameraControlInterface, MOXCameraManager, MOXVideoStreamInfo, SimulatedCameraControl, VehicleCameraControl>("MOX", 1);
    });
}

} // namespace

// A static registration: runs when the application object is made (at once if it exists).
Q_COREAPP_STARTUP_FUNCTION(registerCameraQmlTypes)
