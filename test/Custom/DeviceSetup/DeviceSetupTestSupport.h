#pragma once

// A scripted ArduPilot aircraft with a chosen parameter set on a UDP loopback link, for the device
// setup tools: parameters downloaded, heartbeats from the test (so that it can fall silent and come
// back), arming on request and, for tests of a lost link, a short link-loss time.

#include "../../Vehicle/VehicleTestSupport.h"
#include "Fact.h"
#include "ParameterManager.h"
#include "ScriptedVehicleParameters.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QTimer>
#include <QtTest/QtTest>

namespace DeviceSetupTestSupport {

struct Parameter {
    QString name;
    MAV_PARAM_TYPE type = MAV_PARAM_TYPE_REAL32;
    QVariant value;
};

class ParameterAircraft
{
public:
    static constexpr int heartbeatIntervalMs = 100;
    /// The link-loss time of shortenLinkLoss(): ten heartbeats.
    static constexpr int linkLossMs = 1000;

    /// Starts the aircraft and waits until the station holds its parameters; `loadParameters`
    /// false leaves the download to the test.
    bool start(uint32_t systemId, const QList<Parameter> &parameters, const QStringList &unlisted = {}, bool loadParameters = true)
    {
        ScriptedVehicle::Options options;
        options.systemId = systemId;
        options.autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
        options.heartbeatIntervalMs = 0;
        const bool started = _linked.start(options, QStringLiteral("Device setup link %1").arg(systemId), [&](ScriptedVehicle &scripted) {
            params = ScriptedVehicleParameters::install(scripted);
            for (const Parameter &parameter : parameters) {
                params->addParameter(parameter.name, parameter.type, parameter.value);
            }
            for (const QString &name : unlisted) {
                params->unlisted.insert(name);
            }
            VehicleTestSupport::serveFtpWithoutParameterPack(scripted);
        });
        if (!started) {
            return false;
        }
        _heartbeat.setInterval(heartbeatIntervalMs);
        QObject::connect(&_heartbeat, &QTimer::timeout, _linked.scripted.get(), [this]() { _linked.scripted->sendHeartbeat(); });
        _heartbeat.start();
        vehicle()->setFirmwareVersion(4, 5, 0);
        return !loadParameters || this->loadParameters();
    }

    bool loadParameters()
    {
        vehicle()->parameterManager()->refreshAllParameters();
        return QTest::qWaitFor([this]() { return vehicle()->parameterManager()->parametersReady(); }, 20000);
    }

    /// For tests of a lost link: the station reports it after linkLossMs of silence instead of
    /// the usual seconds (only there: a busy machine can hold the heartbeats back that long).
    void shortenLinkLoss() { vehicle()->vehicleLinkManager()->setCommLostTiming(heartbeatIntervalMs, linkLossMs); }

    Vehicle *vehicle() const { return _linked.vehicle.data(); }
    ScriptedVehicle &scripted() { return *_linked.scripted; }

    /// Reports the arming state in a heartbeat and waits until the station has it.
    bool setArmed(bool armed)
    {
        _linked.scripted->setArmed(armed);
        _linked.scripted->sendHeartbeat();
        return QTest::qWaitFor([this, armed]() { return vehicle()->armed() == armed; }, 5000);
    }

    /// Falls silent until the station reports the link lost, or speaks again until it is back.
    bool setSilent(bool silent)
    {
        if (silent) {
            _heartbeat.stop();
        } else {
            _heartbeat.start();
            _linked.scripted->sendHeartbeat();
        }
        return QTest::qWaitFor([this, silent]() { return vehicle()->vehicleLinkManager()->communicationLost() == silent; }, 5000);
    }

    /// Changes a value on the aircraft and lets the station read it, as after a change by another
    /// ground station.
    bool changeOnAircraft(const QString &name, const QVariant &value)
    {
        Fact *const fact = vehicle()->parameterManager()->getParameter(ParameterManager::defaultComponentId, name);
        if ((params->value(name).toDouble() == value.toDouble()) && (fact->rawValue().toDouble() == value.toDouble())) {
            return true;  // nothing to change: no read left in flight for the next step to see
        }
        params->setValue(name, value);
        vehicle()->parameterManager()->refreshParameter(ParameterManager::defaultComponentId, name, false);
        return QTest::qWaitFor([&]() {
            return vehicle()->parameterManager()->getParameter(ParameterManager::defaultComponentId, name)->rawValue().toDouble() == value.toDouble();
        }, 5000);
    }

    /// Stops the aircraft and removes its link and vehicle from the station.
    bool stop()
    {
        _heartbeat.stop();
        if (_linked.scripted) {
            _linked.scripted->stop();
        }
        const bool reset = VehicleTestSupport::resetStation();
        _linked = {};
        params = nullptr;
        return reset;
    }

    ScriptedVehicleParameters *params = nullptr;

private:
    VehicleTestSupport::LinkedVehicle _linked;
    QTimer _heartbeat;
};

} // namespace DeviceSetupTestSupport

Q_DECLARE_METATYPE(DeviceSetupTestSupport::Parameter)
