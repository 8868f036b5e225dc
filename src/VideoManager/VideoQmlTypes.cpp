// Live video: the QML types of the module "MOX" this library brings, registered when the
// application object is made in a program that links it.

#include "PaintedVideoOutput.h"
#include "UVCCameraController.h"
#include "UVCStreamMonitor.h"
#include "VideoManager.h"
#include "VideoReceiver.h"
#include "VideoStreamController.h"
#include "VideoStreamStats.h"
#include "MOXModuleRegistration.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

namespace {

void registerVideoQmlTypes()
{
    MOXModuleRegistration::registerOnce([] {
        // Each class's QML_ELEMENT / QML_UNCREATABLE / QML_SINGLETON declaration decides how it is registered.
        qmlRegisterTypesAndRevisions<PaintedVideoOutput, UVCCameraController, UVCStreamMonitor, VideoManager, VideoReceiver, VideoStreamController, VideoStreamStats>("MOX", 1);
    });
}

} // namespace

// A static registration: runs when the application object is made (at once if it exists).
Q_COREAPP_STARTUP_FUNCTION(registerVideoQmlTypes)
