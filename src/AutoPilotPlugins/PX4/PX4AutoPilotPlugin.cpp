#include "PX4AutoPilotPlugin.h"

#include "ActuatorComponent.h"
#include "Actuators.h"
#include "AirframeComponent.h"
#include "Fact.h"
#include "JoystickComponent.h"
#include "MOXApplication.h"
#include "MotorComponent.h"
#include "PX4AirframeLoader.h"
#include "PX4BatteryComponent.h"
#include "PX4EscComponent.h"
#include "PX4FailsafesComponent.h"
#include "PX4FlightModesComponent.h"
#include "PX4RadioComponent.h"
#include "PX4ReturnComponents.h"
#include "PX4SerialPorts.h"
#include "PX4SerialPortsComponent.h"
#include "PX4TuningComponent.h"
#include "SensorsComponent.h"
#include "ParameterManager.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>

#include <algorithm>

MOX_LOGGING_CATEGORY(PX4AutoPilotPluginLog, "Vehicle.Actuators.PX4AutoPilotPlugin")

using Kind = PX4SetupComponent::Kind;

namespace {
constexpr int wifiBridgeComponentId = 240; // MAV_COMP_ID_UDP_BRIDGE
constexpr uint8_t hilEnabledFlag = 0x20;   // MAV_MODE_FLAG_HIL_ENABLED
} // namespace

PX4AutoPilotPlugin::PX4AutoPilotPlugin(Vehicle *vehicle, QObject *parent)
    : AutoPilotPlugin(vehicle, parent)
{
    if (!vehicle) {
        qCWarning(PX4AutoPilotPluginLog) << "Internal error";
        return;
    }
    _airframeLoader = new PX4AirframeLoader();
    PX4AirframeLoader::loadAirframeMetaData();
}

PX4AutoPilotPlugin::~PX4AutoPilotPlugin()
{
    delete _airframeLoader;
}

bool PX4AutoPilotPlugin::_exists(int componentId, const QString &name) const
{
    const ParameterManager *parameters = _vehicle ? _vehicle->parameterManager() : nullptr;
    return parameters && parameters->parameterExists(componentId, name);
}

int PX4AutoPilotPlugin::_heartbeatComponent() const
{
    const int id = _vehicle ? _vehicle->heartbeatComponentId() : -1;
    return id > 0 ? id : -1;
}

PX4SetupComponent *PX4AutoPilotPlugin::_add(PX4SetupComponent *component)
{
    component->connectParameterTriggers();
    _byKind.insert(component->kind(), component);
    _built.append(component);
    return component;
}

void PX4AutoPilotPlugin::_addActuatorsOrMotors()
{
    Actuators *actuators = _vehicle->actuators();
    if (actuators) {
        actuators->init();
    }
    if (!actuators) {
        qCDebug(PX4AutoPilotPluginLog) << "Actuators page will NOT show because:";
        qCDebug(PX4AutoPilotPluginLog) << "  - Vehicle did not provide actuators metadata via component information";
    } else if (actuators->initialized() && actuators->uiVisible()) {
        qCDebug(PX4AutoPilotPluginLog) << "Actuators page WILL show (all conditions passed)";
        auto *component = new ActuatorComponent(_vehicle, this, actuators, this);
        component->connectParameterTriggers();
        _byKind.insert(Kind::Actuators, component);
        _built.append(component);
        return;
    } else {
        qCDebug(PX4AutoPilotPluginLog) << "Actuators page will NOT show because:";
        if (actuators->initialized()) {
            qCDebug(PX4AutoPilotPluginLog) << "  - Condition 'show-ui-if' evaluated to false";
            qCDebug(PX4AutoPilotPluginLog) << "    (see 'Evaluating [show-ui-if]' log above for details)";
        } else {
            qCDebug(PX4AutoPilotPluginLog) << "  - Actuators initialization failed:" << actuators->loadError();
        }
    }
    qCDebug(PX4AutoPilotPluginLog) << "  → Using legacy Motor page instead";
    // The common motor test page (one motor or all of them at a chosen throttle).
    auto *motors = new MotorComponent(_vehicle, this, MotorComponent::tr("Motors"), this);
    _byKind.insert(Kind::Motors, motors);
    _built.append(motors);
}

const QVariantList &PX4AutoPilotPlugin::vehicleComponents()
{
    if (!_components.isEmpty()) {
        return _components;
    }
    if (!_vehicle) {
        qCWarning(PX4AutoPilotPluginLog) << "Internal error";
        return _components;
    }
    ParameterManager *parameters = _vehicle->parameterManager();
    if (!parameters || !parameters->parametersReady()) {
        // Nothing is kept: a list built now would miss every page for the rest of the connection.
        qCWarning(PX4AutoPilotPluginLog) << "Call to vehicleComponents prior to parametersReady";
        return _components;
    }

    const auto add = [this](Kind kind) { return _add(new PX4SetupComponent(_vehicle, this, kind, this)); };
    (void) _add(new AirframeComponent(_vehicle, this, this));
    if (!(_vehicle->baseMode() & hilEnabledFlag)) {
        (void) _add(new SensorsComponent(_vehicle, this, this));
    }
    (void) _add(new PX4RadioComponent(_vehicle, this, this));
    (void) _add(new PX4FlightModesComponent(_vehicle, this, this));
    (void) _add(new PX4EscComponent(_vehicle, this, this));
    if (_exists(-1, QStringLiteral("BAT1_SOURCE"))) {
        (void) _add(new PX4BatteryComponent(_vehicle, this, this));
    }
    _addActuatorsOrMotors();
    (void) _add(new PX4ReturnLandComponent(_vehicle, this, this));
    if (_exists(-1, QStringLiteral("CP_DIST"))) {
        (void) _add(new PX4CollisionComponent(_vehicle, this, this));
    }
    (void) _add(new PX4FailsafesComponent(_vehicle, this, this));
    if (!PX4SerialPorts::findPortFunctionFacts(parameters).isEmpty()) {
        (void) _add(new PX4SerialPortsComponent(_vehicle, this, this));
    }
    if (_exists(-1, QStringLiteral("SYS_FAILURE_EN"))) {
        add(Kind::FailureInjection);
    }
    (void) _add(new PX4TuningComponent(_vehicle, this, this));
    if (_exists(_heartbeatComponent(), QStringLiteral("SYS_VEHICLE_RESP"))) {
        (void) _add(new PX4FlightBehaviorComponent(_vehicle, this, this));
    }
    if (_exists(wifiBridgeComponentId, QStringLiteral("SW_VER"))) {
        add(Kind::WiFiBridge);
    }
    auto *joystick = new JoystickComponent(_vehicle, this, this);
    joystick->connectParameterTriggers();
    _built.append(joystick);
    if (_exists(_heartbeatComponent(), QStringLiteral("SLNK_RADIO_CHAN"))) {
        add(Kind::Syslink);
    }

    std::sort(_built.begin(), _built.end(),
              [](const VehicleComponent *a, const VehicleComponent *b) { return a->name().toLower() < b->name().toLower(); });
    for (VehicleComponent *component : std::as_const(_built)) {
        _components.append(QVariant::fromValue(component));
    }
    emit vehicleComponentsChanged();
    return _components;
}

void PX4AutoPilotPlugin::parametersReadyPreChecks()
{
    AutoPilotPlugin::parametersReadyPreChecks();
    const QString hitl = QStringLiteral("SYS_HITL");
    if (_exists(-1, hitl) && _vehicle->parameterManager()->getParameter(-1, hitl)->rawValue().toInt() != 0) {
        MOX::showAppMessage(QCoreApplication::translate("PX4AutoPilotPlugin", hitlWarning));
    }
}

QString PX4AutoPilotPlugin::prerequisiteSetup(VehicleComponent *component) const
{
    auto *px4 = qobject_cast<PX4SetupComponent *>(component);
    if (!px4 || _byKind.value(px4->kind()) != component) {
        return QString();
    }
    const VehicleComponent *airframe = _component(Kind::Airframe);
    const VehicleComponent *radio = _component(Kind::Radio);
    const QString airframePending = airframe && !airframe->setupComplete() ? airframe->name() : QString();
    switch (px4->kind()) {
    case Kind::FlightModes: {
        const bool mavlinkOnly = _exists(-1, QStringLiteral("COM_RC_IN_MODE"))
                                 && _vehicle->parameterManager()->getParameter(-1, QStringLiteral("COM_RC_IN_MODE"))->rawValue().toInt() == 1;
        if (mavlinkOnly) {
            return QString();
        }
        if (!airframePending.isEmpty()) {
            return airframePending;
        }
        return radio && !radio->setupComplete() ? radio->name() : QString();
    }
    case Kind::Tuning:
    case Kind::Esc:
    case Kind::Battery:
    case Kind::ReturnLand:
    case Kind::Collision:
    case Kind::Sensors:
        return airframePending;
    default:
        return QString();
    }
}
