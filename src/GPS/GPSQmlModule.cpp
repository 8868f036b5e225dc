#include "GPSQmlModule.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

#include "GPSCorrectionManager.h"
#include "GPSManager.h"
#include "GPSReceiver.h"
#include "GPSReceiverFactGroup.h"
#include "GPSSerialPortEntry.h"
#include "NTRIPConnectionStats.h"
#include "NTRIPManager.h"
#include "NTRIPSourceTableController.h"
#include "PositionManager.h"
#include "MOXModuleRegistration.h"

void qml_register_types_Aerivon_GPS();

void GPSQmlModule::ensureRegistered()
{
    // Referencing the generated registration function keeps its object file (and with it the
    // module's registration with the engine) in this library.
    volatile auto keep = &qml_register_types_Aerivon_GPS;
    (void)keep;

    MOXModuleRegistration::registerOnce([] {
        // Each class's QML_ELEMENT / QML_UNCREATABLE / QML_VALUE_TYPE declaration decides how it is registered.
        qmlRegisterTypesAndRevisions<GPSManager, GPSReceiver, GPSReceiverFactGroup, GPSSerialPortEntry, GPSCorrectionManager,
                                     GPSCorrectionStream, NTRIPManager, NTRIPConnectionStats, NTRIPSourceTableController,
                                     PositionManager>("MOX", 1);
    });
}

namespace {
void registerWithApplication()
{
    GPSQmlModule::ensureRegistered();
}
} // namespace

// A static registration: runs when the application object is made (at once if it exists).
Q_COREAPP_STARTUP_FUNCTION(registerWithApplication)
