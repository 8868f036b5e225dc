// The gimbal classes QML names (the fly view's gimbal indicator and on-screen control read the
// vehicle's controller and its active gimbal) are registered into the module MOX beside the core's
// types when the application object is made, in every program that links the gimbal library.

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

#include "Gimbal.h"
#include "GimbalController.h"
#include "MOXModuleRegistration.h"

namespace {

void registerGimbalQmlTypes()
{
    MOXModuleRegistration::registerOnce([] {
        qmlRegisterTypesAndRevisions<Gimbal, GimbalController>("MOX", 1);
    });
}

} // namespace

// A static registration: runs when the application object is made (at once if it exists).
Q_COREAPP_STARTUP_FUNCTION(registerGimbalQmlTypes)
