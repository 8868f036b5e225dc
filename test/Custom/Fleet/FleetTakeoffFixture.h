#pragma once

// Three scripted ArduPilot copters on the ground, about 105 m apart from west to east (ids 11, 12
// and 13), each on its own loopback UDP link, with a fleet controller on a manual clock: the
// set-up shared by the fleet preflight and staged takeoff tests. The aircraft send telemetry only
// in the rounds a test asks for; a round counts as taken once the station saw its last message.

#include "../../Vehicle/VehicleTestSupport.h"
#include "AppSettings.h"
#include "DroviFleetController.h"
#include "DroviSettings.h"
#include "Fleet/DroviFleetAudit.h"
#include "Fleet/DroviPreflightController.h"
#include "ManualRuntimeScheduler.h"
#include "MissionManager.h"
#include "ParameterManager.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleMission.h"
#include "ScriptedVehicleParameters.h"
#include "ScriptedVehicleTakeoff.h"
#include "SettingsManager.h"
#include "VehicleLinkManager.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

#include <array>

class FleetTakeoffFixture
{
public:
    using Preflight = DroviPreflightController;
    static constexpr int kFirstId = 11;

    struct Aircraft {
        VehicleTestSupport::LinkedVehicle linked;
        ScriptedVehicleTakeoff *takeoff = nullptr;
        ScriptedVehicleParameters *parameters = nullptr;
        ScriptedVehicleCommands *commands = nullptr;
        ScriptedVehicleMission *missions = nullptr;
        int statusCount = 0; ///< SYS_STATUS messages the station took (the last of a round)
        double latitude = 0.0;
        double longitude = 0.0;
    };

    /// Sets everything up; false (with a warning) on a failure.
    bool start(const char *testName, QObject *context)
    {
        VehicleTestSupport::initApplication(testName);
        if (!saveDir.isValid()) {
            return false;
        }
        CommsTestSupport::mavlinkSettings()->telemetrySave()->setRawValue(false);
        CommsTestSupport::appSettings()->savePath()->setRawValue(saveDir.path());
        settings = new DroviSettings();
        SettingsManager::instance()->registerCustomSettingsGroup(QStringLiteral("droviSettings"), settings);

        for (int i = 0; i < 3; ++i) {
            Aircraft &aircraft = fleetAircraft[static_cast<size_t>(i)];
            ScriptedVehicle::Options options;
            options.systemId = static_cast<uint32_t>(kFirstId + i);
            options.heartbeatIntervalMs = 0;
            aircraft.latitude = 47.397742;
            aircraft.longitude = 8.545594 + 0.0014 * i;
            const bool started = aircraft.linked.start(options, QStringLiteral("Takeoff link %1").arg(i), [&aircraft](ScriptedVehicle &scripted) {
                aircraft.takeoff = ScriptedVehicleTakeoff::install(scripted);
                aircraft.takeoff->placeAt(aircraft.latitude, aircraft.longitude);
                aircraft.commands = ScriptedVehicleCommands::install(scripted);
                aircraft.missions = ScriptedVehicleMission::install(scripted);
                aircraft.parameters = ScriptedVehicleParameters::install(scripted);
                aircraft.parameters->addParameter(QStringLiteral("ARMING_CHECK"), MAV_PARAM_TYPE_INT32, 1);
                aircraft.parameters->addParameter(QStringLiteral("ARMING_SKIPCHK"), MAV_PARAM_TYPE_INT32, 0);
                aircraft.parameters->addParameter(QStringLiteral("RALLY_TOTAL"), MAV_PARAM_TYPE_INT8, 0);
                aircraft.parameters->addParameter(QStringLiteral("DISARM_DELAY"), MAV_PARAM_TYPE_INT8, 0);
                VehicleTestSupport::serveFtpWithoutParameterPack(scripted);
            });
            if (!started) {
                qWarning() << "Aircraft" << (kFirstId + i) << "did not connect";
                return false;
            }
            Vehicle *const vehicle = aircraft.linked.vehicle;
            vehicle->vehicleLinkManager()->setCommLostTiming(1000, 24 * 3600 * 1000);
            vehicle->missionManager()->setAckTimeouts(200, 500);
            vehicle->parameterManager()->refreshAllParameters();
            if (!QTest::qWaitFor([vehicle]() { return vehicle->parameterManager()->parametersReady(); }, 30000)) {
                qWarning() << "Parameters of aircraft" << (kFirstId + i) << "did not load";
                return false;
            }
        }

        // The preflight keeps upload records only of uploads it saw: the fleet comes before them.
        fleet = std::make_unique<DroviFleetController>(MultiVehicleManager::instance(), nullptr, &clock);
        for (Aircraft &aircraft : fleetAircraft) {
            QObject::connect(aircraft.linked.vehicle, &Vehicle::mavlinkMessageReceived, context, [&aircraft](const mavlink_message_t &message) {
                if (message.msgid == MAVLINK_MSG_ID_SYS_STATUS) {
                    ++aircraft.statusCount;
                }
            });
        }
        return preflight() != nullptr;
    }

    bool stopAll()
    {
        fleet.reset();
        return VehicleTestSupport::resetStation();
    }

    /// Every aircraft as a good one: disarmed on the ground where it belongs, parameters and
    /// behaviour as shipped, fresh telemetry, the standard mission uploaded; all three selected.
    bool reset()
    {
        preflight()->cancel();
        for (Aircraft &aircraft : fleetAircraft) {
            ScriptedVehicleTakeoff &takeoff = *aircraft.takeoff;
            takeoff.hdop = 0.8;
            takeoff.satellites = 12;
            takeoff.battery = 80;
            takeoff.sendsLandedState = true;
            takeoff.prearmPassed = true;
            takeoff.reportMissionCurrent = true;
            takeoff.startSwitchesToAuto = true;
            takeoff.startAltitude = qQNaN();
            takeoff.placeAt(aircraft.latitude, aircraft.longitude);
            aircraft.linked.scripted->setArmed(false);
            aircraft.linked.scripted->flightState().customMode = ScriptedVehicleTakeoff::kLoiterMode;
            aircraft.linked.scripted->flightState().relativeAltitude = 0.0;
            aircraft.linked.scripted->flightState().targetRelativeAltitude = 0.0;
            aircraft.commands->clearScripts();
            aircraft.missions->faults = ScriptedVehicleMission::Faults();
            for (const auto &[name, value] : {std::pair{"ARMING_CHECK", 1}, {"ARMING_SKIPCHK", 0}, {"RALLY_TOTAL", 0}, {"DISARM_DELAY", 0}}) {
                if (!setParameter(aircraft, QString::fromLatin1(name), value)) {
                    qWarning() << "Parameter" << name << "not set";
                    return false;
                }
            }
        }
        // Whatever the last test left armed reports disarmed before anything is checked.
        if (!advanceWithTelemetry(Preflight::kFreshMs + 1)) {
            return false;
        }
        for (Aircraft &aircraft : fleetAircraft) {
            // A read-back that a stop overtook ends on its own first.
            MissionManager *const missions = aircraft.linked.vehicle->missionManager();
            if (!QTest::qWaitFor([missions]() { return !missions->inProgress(); }, 10000) || !upload(aircraft)) {
                qWarning() << "Upload to" << aircraft.linked.vehicle->id() << "failed";
                return false;
            }
        }
        preflight()->cancel();
        fleet->selectAll(true);
        return fleet->selectedCount() == 3;
    }

    Preflight *preflight() const { return fleet ? fleet->preflightController() : nullptr; }
    Aircraft &aircraft(int id) { return fleetAircraft[static_cast<size_t>(id - kFirstId)]; }

    bool round(Aircraft &aircraft, double dtSeconds = 0.0)
    {
        const int before = aircraft.statusCount;
        aircraft.takeoff->sendRound(dtSeconds);
        return QTest::qWaitFor([&aircraft, before]() { return aircraft.statusCount > before; }, 10000);
    }

    /// One telemetry round of every aircraft, each moved by dtSeconds first.
    bool rounds(double dtSeconds = 0.0)
    {
        bool ok = true;
        for (Aircraft &aircraft : fleetAircraft) {
            ok = round(aircraft, dtSeconds) && ok;
        }
        return ok;
    }

    /// Moves the clock in steps of at most `step` ms, with a telemetry round after each step.
    bool advanceWithTelemetry(qint64 ms, qint64 step = 2000, double dtSeconds = 0.0)
    {
        while (ms > 0) {
            const qint64 now = std::min<qint64>(ms, step);
            clock.advanceMs(now);
            ms -= now;
            if (!rounds(dtSeconds)) {
                return false;
            }
        }
        return true;
    }

    /// Ticks with telemetry (and the flight moved by dtSeconds per tick) until `done` holds or
    /// the operation ended; false when it ended first or after `maximumTicks`.
    template<typename Done>
    bool tickUntil(Done done, int maximumTicks = 600, double dtSeconds = 0.0)
    {
        for (int i = 0; i < maximumTicks; ++i) {
            QCoreApplication::processEvents();
            if (done()) {
                return true;
            }
            if ((preflight()->stage() == Preflight::Idle) && !preflight()->ready()) {
                return done();
            }
            if (!advanceWithTelemetry(Preflight::kTickMs, Preflight::kTickMs, dtSeconds)) {
                return false;
            }
        }
        return done();
    }

    /// Home, takeoff to 10 m, one waypoint 200 m north and a landing (or a return to launch).
    QList<MissionItem *> mission(const Aircraft &aircraft, bool returnToLaunch = false) const
    {
        const double latitude = aircraft.latitude;
        const double longitude = aircraft.longitude;
        QList<MissionItem *> items;
        items << new MissionItem(0, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, 0, 0, 0, 0, latitude, longitude, 488, true, false);
        items << new MissionItem(1, MAV_CMD_NAV_TAKEOFF, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, latitude, longitude, 10, true, false);
        items << new MissionItem(2, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, latitude + 0.0018, longitude, 30, true, false);
        if (returnToLaunch) {
            items << new MissionItem(3, MAV_CMD_NAV_RETURN_TO_LAUNCH, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, 0, 0, 0, true, false);
        } else {
            items << new MissionItem(3, MAV_CMD_NAV_LAND, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, 0, 0, 0, true, false);
        }
        return items;
    }

    bool upload(Aircraft &aircraft, bool returnToLaunch = false)
    {
        MissionManager *const missions = aircraft.linked.vehicle->missionManager();
        QSignalSpy done(missions, &PlanManager::sendComplete);
        missions->writeMissionItems(mission(aircraft, returnToLaunch));
        return done.wait(10000) && !done.first().first().toBool() && !preflight()->uploadRecord(aircraft.linked.vehicle).isEmpty();
    }

    /// Sets a parameter through the station and waits until the aircraft holds it.
    bool setParameter(Aircraft &aircraft, const QString &name, int value)
    {
        Fact *const fact = aircraft.linked.vehicle->parameterManager()->getParameter(-1, name);
        if (!fact) {
            return false;
        }
        fact->setRawValue(value);
        return QTest::qWaitFor(
            [&aircraft, fact, name, value]() { return (aircraft.parameters->value(name).toInt() == value) && (fact->rawValue().toInt() == value); },
            10000);
    }

    bool reachReady()
    {
        if (!fleet->prepareTakeoff()) {
            qWarning() << "Refused:" << preflight()->message() << fleet->lastError();
            return false;
        }
        if (!QTest::qWaitFor([this]() { return !preflight()->busy(); }, 20000)) {
            return false;
        }
        if (!preflight()->ready()) {
            qWarning() << "Not ready:" << preflight()->message();
        }
        return preflight()->ready();
    }

    /// The event of the journal's last "dispatch-stopped: ..." record (the journal records what
    /// the aircraft answer as well, so a stop need not be the very last record).
    QString lastJournalEvent() const
    {
        QFile file(fleet->audit()->journalPath());
        if (!file.open(QIODevice::ReadOnly)) {
            return QString();
        }
        QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        while (!lines.isEmpty()) {
            const QString event = QJsonDocument::fromJson(lines.takeLast()).object().value(QStringLiteral("event")).toString();
            if (event.startsWith(QLatin1String("dispatch-stopped: "))) {
                return event;
            }
        }
        return QString();
    }

    QTemporaryDir saveDir;
    ManualRuntimeScheduler clock;
    std::array<Aircraft, 3> fleetAircraft;
    std::unique_ptr<DroviFleetController> fleet;
    DroviSettings *settings = nullptr;
};
