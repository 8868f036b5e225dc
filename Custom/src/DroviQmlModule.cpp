/*
 * Registers the vendor classes in version 1 of the QML module MOX and makes this happen without an
 * explicit call. The start-up macro at the end hooks registerWithApplication to the creation of
 * the application object, and that function forwards to ensureRegistered. Start-up and an early
 * direct call therefore take the same path, with registerOnce guarding the work passed to it as a
 * lambda.
 */
#include "DroviQmlModule.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

#include "DroviCorePlugin.h"
#include "DroviFleetController.h"
#include "DroviMqttController.h"
#include "DroviPhotoLogExporter.h"
#include "DroviSettings.h"
#include "DroviSitlController.h"
#include "DroviStaConnection.h"
#include "DroviTcpConnections.h"
#include "DroviUdpConnectionsController.h"
#include "DroviUdpStatus.h"
#include "Fleet/DroviAttitudeMonitor.h"
#include "Fleet/DroviFleetAudit.h"
#include "Fleet/DroviFleetRowsModel.h"
#include "Fleet/DroviFleetTracksModel.h"
#include "Fleet/DroviFormationPreview.h"
#include "Fleet/DroviGnssModel.h"
#include "Fleet/DroviHorizon.h"
#include "Fleet/DroviMeshController.h"
#include "Fleet/DroviPreflightController.h"
#include "Fleet/DroviRouteController.h"
#include "Mqtt/DroviMqttImport.h"
#include "Mqtt/DroviMqttManager.h"
#include "Mqtt/DroviMqttSession.h"
#include "MOXModuleRegistration.h"

void DroviQmlModule::ensureRegistered()
{
    // The registration template reads each class's meta-object, so a class added to a list also
    // needs its header included above; a forward declaration is not enough.
    MOXModuleRegistration::registerOnce([] {
        // Each class's QML_ELEMENT / QML_UNCREATABLE declaration decides how it is registered.
        qmlRegisterTypesAndRevisions<DroviCorePlugin, DroviFleetController, DroviMqttController, DroviPhotoLogExporter,
                                     DroviSettings, DroviSitlController, DroviStaConnection, DroviTcpConnections,
                                     DroviUdpConnectionsController, DroviUdpStatus>("MOX", 1);
        qmlRegisterTypesAndRevisions<DroviAttitudeMonitor, DroviFleetAudit, DroviFleetRowsModel, DroviFleetRowsView, DroviFleetTracksModel,
                                     DroviFormationPreview, DroviGnssModel, DroviHorizon, DroviMeshController,
                                     DroviPreflightController, DroviRouteController>("MOX", 1);
        // All three calls name the same module and version, so the split into groups makes no
        // difference to QML.
        qmlRegisterTypesAndRevisions<DroviMqttImport, DroviMqttManager, DroviMqttSession>("MOX", 1);
    });
}

namespace {
// The start-up macro takes the name of a plain function without arguments.
void registerWithApplication()
{
    DroviQmlModule::ensureRegistered();
}
} // namespace

// A static registration: runs when the application object is made (at once if it exists).
Q_COREAPP_STARTUP_FUNCTION(registerWithApplication)
