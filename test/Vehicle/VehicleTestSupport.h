#pragma once

#include <functional>

// Shared set-up of the vehicle tests: a private settings file, a UDP link on an ephemeral
// loopback port, a scripted vehicle heartbeating to it, and the Vehicle the station makes of it.

#include "CommsTestSupport.h"
#include "FTPManager.h"
#include "LinkManager.h"
#include "MAVLinkProtocol.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicle.h"
#include "ScriptedVehicleFtp.h"
#include "UDPLink.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtTest/QtTest>

#include <memory>

namespace VehicleTestSupport {

/// The link tests' set-up (private settings, auto-connect off) plus the vehicle manager.
inline void initApplication(const char *name)
{
    CommsTestSupport::initApplication(name);
    qRegisterMetaType<mavlink_message_t>();
    MAVLinkProtocol::instance()->init();
    MultiVehicleManager::instance()->init();
    // The single-protocol tests here see only their own traffic; the connect sequence has tests
    // of its own that switch it back on.
    Vehicle::setInitialConnectEnabled(false);
}

inline QmlObjectListModel *vehicles()
{
    return MultiVehicleManager::instance()->vehicles();
}

using CommsTestSupport::freeUdpPort;

/// For a scripted vehicle that does not serve MAVLink FTP: the station asks ArduPilot and PX4
/// vehicles for their parameter file over FTP first and takes the parameter protocol once every
/// FTP request went unanswered. A short reply wait ends those unanswered requests quickly; with no
/// FTP server on the vehicle nothing else depends on it. Call before the parameter download starts.
inline void shortenUnansweredFtp(Vehicle *vehicle)
{
    vehicle->ftpManager()->setAckTimeout(250);
}

/// For a scripted vehicle that has no parameter file to offer: an FTP server that answers the
/// request for it with "file not found", so that the station takes the parameter protocol at once,
/// as with a vehicle whose parameter file is missing, instead of waiting out unanswered requests.
inline void serveFtpWithoutParameterPack(ScriptedVehicle &vehicle)
{
    ScriptedVehicleFtp::install(vehicle)->servesParameterPack = false;
}

/// Lists a UDP configuration on a free port and connects it; waits until it is bound.
inline SharedLinkConfigurationPtr connectUdp(const QString &name)
{
    return CommsTestSupport::connectUdp(name, freeUdpPort());
}

/// Disconnects every link, waits until the links and the vehicles on them are gone and
/// forgets every configuration.
inline bool resetStation()
{
    LinkManager *manager = LinkManager::instance();
    manager->disconnectAllLinks();
    const bool linksGone = QTest::qWaitFor([manager]() { return manager->links().isEmpty(); }, 10000);
    const bool vehiclesGone = QTest::qWaitFor([]() { return vehicles()->count() == 0; }, 10000);
    for (const SharedLinkConfigurationPtr &config : manager->configurations()) {
        manager->_removeConfiguration(config.get());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return linksGone && vehiclesGone;
}

/// A connected station link with a scripted vehicle on it and the Vehicle made of its heartbeat.
struct LinkedVehicle
{
    SharedLinkConfigurationPtr config;
    std::unique_ptr<ScriptedVehicle> scripted;
    QPointer<Vehicle> vehicle;

    /// `prepare` runs on the scripted vehicle before it first speaks, so what it installs (its
    /// parameters, say) is there for the station's very first requests.
    bool start(const ScriptedVehicle::Options &options, const QString &linkName = QStringLiteral("Vehicle test link"),
               const std::function<void(ScriptedVehicle &)> &prepare = {})
    {
        config = connectUdp(linkName);
        if (!config) {
            return false;
        }
        scripted = std::make_unique<ScriptedVehicle>(options);
        if (prepare) {
            prepare(*scripted);
        }
        const quint16 stationPort = static_cast<UDPConfiguration *>(config.get())->localPort();
        if ((stationPort == 0) || !scripted->startUdp(stationPort)) {
            return false;
        }
        scripted->sendHeartbeat();
        const uint systemId = options.systemId;
        if (!QTest::qWaitFor([systemId]() { return MultiVehicleManager::instance()->getVehicleById(systemId) != nullptr; }, 10000)) {
            return false;
        }
        vehicle = MultiVehicleManager::instance()->getVehicleById(systemId);
        // Another process's vehicle still talking to a port this station now has (a port one
        // test has let go may be another's next) can come first on this link and be made
        // active; what works on the active vehicle must find this one. (A test's own vehicles
        // on links of their own keep the active one they have.) The first vehicle is made
        // active a moment after it is added: until then there is no active vehicle to look at,
        // and a stranger that came first would be made active after this check.
        MultiVehicleManager *manager = MultiVehicleManager::instance();
        if (!QTest::qWaitFor([manager]() { return manager->activeVehicle() != nullptr; }, 10000)) {
            return false;
        }
        Vehicle *active = manager->activeVehicle();
        const SharedLinkInterfacePtr link = vehicle->vehicleLinkManager()->primaryLink();
        if (active && (active != vehicle) && link && active->vehicleLinkManager()->containsLink(link.get())) {
            qWarning() << "Vehicle test link: another vehicle came first on port" << stationPort << "; making system" << systemId << "active";
            manager->setActiveVehicle(vehicle);
            if (!QTest::qWaitFor([manager, this]() { return manager->activeVehicle() == vehicle; }, 10000)) {
                return false;
            }
        }
        return true;
    }
};

/// With the connect sequence switched off the vehicle never announces its connection complete,
/// so what waits for it (camera and gimbal discovery) stays quiet until a test announces it.
inline void announceConnectComplete(Vehicle *vehicle)
{
    emit vehicle->initialConnectComplete();
}

inline mavlink_message_t commandAck(const ScriptedVehicle &scripted, uint16_t command, uint8_t result)
{
    mavlink_message_t message;
    (void) mavlink_msg_command_ack_pack_chan(static_cast<uint8_t>(scripted.options().systemId), scripted.options().componentId,
                                             scripted.channel(), &message, command, result, 0, 0, MAVLinkProtocol::getSystemId(),
                                             MAVLinkProtocol::getComponentId());
    return message;
}

} // namespace VehicleTestSupport
