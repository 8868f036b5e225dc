// The setup plug-ins' classes that QML names (the setup pages' controllers, the summary rows,
// the channel and sensor tables) are registered into the module MOX beside the core's types when
// the application object is made, in every program that links the setup plug-ins' library.

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

#include "APMAirframeComponentController.h"
#include "APMFollowComponentController.h"
#include "APMGimbalComponent.h"
#include "APMLightsComponent.h"
#include "APMPowerComponent.h"
#include "APMSensorIds.h"
#include "APMSensorsComponentController.h"
#include "APMSubFrameComponent.h"
#include "APMSubMotorComponentController.h"
#include "APMTuningComponent.h"
#include "AirframeComponentController.h"
#include "AutoPilotPlugin.h"
#include "ESP8266ComponentController.h"
#include "FailureInjection.h"
#include "PX4BatteryController.h"
#include "PX4EscController.h"
#include "PX4FlightModesController.h"
#include "PX4SerialPortsController.h"
#include "PowerModulePresetController.h"
#include "SensorsComponentController.h"
#include "SyslinkComponentController.h"
#include "VehicleComponent.h"
#include "VehicleSummaryItem.h"
#include "MOXModuleRegistration.h"

namespace {

void registerSetupPluginQmlTypes()
{
    MOXModuleRegistration::registerOnce([] {
        // Each class's QML_ELEMENT / QML_UNCREATABLE / QML_SINGLETON / QML_VALUE_TYPE declaration
        // decides how it is registered.
        qmlRegisterTypesAndRevisions<AutoPilotPlugin, VehicleComponent, VehicleSummaryItem>("MOX", 1);
        {
            // The namespace's enumeration as a meta type, as the generated registrations do.
            static const auto metaType = QQmlPrivate::metaTypeForNamespace(
                [](const QtPrivate::QMetaTypeInterface *) { return &VehicleSummaryState::staticMetaObject; }, "VehicleSummaryState");
            QMetaType(&metaType).id();
        }
        qmlRegisterNamespaceAndRevisions(&VehicleSummaryState::staticMetaObject, "MOX", 1, nullptr,
                                         &VehicleSummaryState::staticMetaObject, nullptr);
        qmlRegisterTypesAndRevisions<APMAirframeComponentController, APMFollowComponentController, APMGimbalChannels,
                                     APMLightsChannels, APMPowerCalculator, APMSensorIds, APMSensorsComponentController,
                                     APMSubFrames, APMSubMotorComponentController, APMAutoTuneChannels>("MOX", 1);
        qmlRegisterTypesAndRevisions<ESP8266ComponentController, PowerModulePresetController, SyslinkComponentController>("MOX", 1);
        qmlRegisterTypesAndRevisions<Airframe, AirframeType, AirframeComponentController, FailureInjection, PX4BatteryController,
                                     PX4EscController, PX4FlightModesController, PX4SerialPortRow, PX4SerialPortsController,
                                     SensorsComponentController>("MOX", 1);
    });
}

} // namespace

// A static registration: runs when the application object is made (at once if it exists).
Q_COREAPP_STARTUP_FUNCTION(registerSetupPluginQmlTypes)
