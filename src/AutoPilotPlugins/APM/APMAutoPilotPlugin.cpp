/*
 * Builds the list of setup components for one ArduPilot vehicle and answers which of them must
 * wait for another. On the first call after the parameters are ready, vehicleComponents() turns
 * the vehicle's state into plain inputs, lets the component plan choose the roles, creates one
 * component per role and caches the list sorted by name. The role map filled on the way is what
 * prerequisiteSetup() uses to recognise a component, so before that build it finds no
 * prerequisites. Independently of the list, the parameters-ready signal starts a check of the
 * connected board that may show a warning.
 */
#include "APMAutoPilotPlugin.h"

#include "APMAirframeComponent.h"
#include "APMAirspeedComponent.h"
#include "APMESCComponent.h"
#include "APMFailsafesComponent.h"
#include "APMFlightModesComponent.h"
#include "APMMotorComponent.h"
#include "APMFlightSafetyComponent.h"
#include "APMFollowComponent.h"
#include "APMGimbalComponent.h"
#include "APMHeliComponent.h"
#include "APMLightsComponent.h"
#include "APMPowerComponent.h"
#include "APMRemoteSupportComponent.h"
#include "APMLoggingComponent.h"
#include "APMRadioComponent.h"
#include "APMSensorsComponent.h"
#include "APMServoComponent.h"
#include "APMSubFrameComponent.h"
#include "APMTuningComponent.h"
#include "ESP8266Component.h"
#include "Fact.h"
#include "JoystickComponent.h"
#include "ScriptingComponent.h"
#include "LinkConfiguration.h"
#include "LinkInterface.h"
#include "MOXApplication.h"
#include "ParameterManager.h"
#include "SerialLink.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"
#include "VehicleSupports.h"

#include <QtCore/QCoreApplication>
#include <QtSerialPort/QSerialPortInfo>

#include <algorithm>

MOX_LOGGING_CATEGORY(APMAutoPilotPluginLog, "AutoPilotPlugins.APM.apmautopilotplugin")

using APMComponentPlan::Role;

APMAutoPilotPlugin::APMAutoPilotPlugin(Vehicle *vehicle, QObject *parent)
    : AutoPilotPlugin(vehicle, parent)
{
    // Without a vehicle or its parameter manager there is no signal to connect, and the board
    // check does not run.
    if (vehicle && vehicle->parameterManager()) {
        (void) connect(vehicle->parameterManager(), &ParameterManager::parametersReadyChanged, this,
                       &APMAutoPilotPlugin::_checkForBadCubeBlack);
    }
}

// Maps a role to a newly allocated component. The plug-in is passed both as the autopilot and, in
// the last argument, as the QObject parent, so callers must not delete the result.
VehicleComponent *APMAutoPilotPlugin::_create(Role role)
{
    const auto translated = [role](const char *context) {
        // The role name is the source text and the component's class name the context; when no
        // translation is found, Qt returns the English text itself. The UTF-8 temporary lives
        // until the call returns, so the raw pointer stays valid.
        return QCoreApplication::translate(context, APMComponentPlan::roleName(role).toUtf8().constData());
    };
    ParameterManager *parameters = _vehicle->parameterManager();
    switch (role) {
    case Role::Airframe: {
        // Existence is tested before the fact is fetched, so a vehicle without this parameter
        // passes a null frame class on to the component.
        Fact *frameClass = parameters->parameterExists(-1, QStringLiteral("FRAME_CLASS")) ? parameters->getParameter(-1, QStringLiteral("FRAME_CLASS"))
                                                                                          : nullptr;
        // Frame setup is required just where a frame class exists and the vehicle is not a
        // helicopter. A helicopter still gets the component, with the flag false.
        const bool requiresFrameSetup = frameClass && _vehicle->vehicleType() != MAV_TYPE_HELICOPTER;
        return new APMAirframeComponent(_vehicle, this, translated("APMAirframeComponent"), frameClass, requiresFrameSetup, this);
    }
    case Role::Radio: return new APMRadioComponent(_vehicle, this, this);
    case Role::FlightModes: return new APMFlightModesComponent(_vehicle, this, translated("APMFlightModesComponent"), this);
    case Role::Sensors: return new APMSensorsComponent(_vehicle, this, translated("APMSensorsComponent"), this);
    case Role::Airspeed: return new APMAirspeedComponent(_vehicle, this, translated("APMAirspeedComponent"), this);
    case Role::Power: return new APMPowerComponent(_vehicle, this, translated("APMPowerComponent"), this);
    case Role::ESC: return new APMESCComponent(_vehicle, this, translated("APMESCComponent"), this);
    case Role::Motors: return new APMMotorComponent(_vehicle, this, translated("APMMotorComponent"), this);
    case Role::Servo: return new APMServoComponent(_vehicle, this, translated("APMServoComponent"), this);
    case Role::FlightSafety: return new APMFlightSafetyComponent(_vehicle, this, translated("APMFlightSafetyComponent"), this);
    case Role::Failsafes: return new APMFailsafesComponent(_vehicle, this, translated("APMFailsafesComponent"), this);
    case Role::Heli: return new APMHeliComponent(_vehicle, this, translated("APMHeliComponent"), this);
    case Role::Tuning: return new APMTuningComponent(_vehicle, this, translated("APMTuningComponent"), false, this);
    // Both tuning roles share one class: the flag tells them apart, and the differing translation
    // context lets their names be translated separately.
    case Role::AdvancedTuning: return new APMTuningComponent(_vehicle, this, translated("APMAdvancedTuningCopterComponent"), true, this);
    case Role::Gimbal: return new APMGimbalComponent(_vehicle, this, translated("APMGimbalComponent"), this);
    case Role::Lights: return new APMLightsComponent(_vehicle, this, translated("APMLightsComponent"), this);
    case Role::SubFrame: return new APMSubFrameComponent(_vehicle, this, translated("APMSubFrameComponent"), this);
    case Role::WiFiBridge: return new ESP8266Component(_vehicle, this, this);
    case Role::Logging: return new APMLoggingComponent(_vehicle, this, translated("APMLoggingComponent"), this);
    case Role::RemoteSupport: return new APMRemoteSupportComponent(_vehicle, this, translated("APMRemoteSupportComponent"), this);
    case Role::Joystick: return new JoystickComponent(_vehicle, this, this);
    case Role::Scripting: return new ScriptingComponent(_vehicle, this, translated("ScriptingComponent"), this);
    case Role::Follow: return new APMFollowComponent(_vehicle, this, translated("APMFollowComponent"), this);
    }
    // Reached just for a value outside the enumeration; vehicleComponents() skips a null result.
    return nullptr;
}

const QVariantList &APMAutoPilotPlugin::vehicleComponents()
{
    // The list is built once. Later calls return the cached list even if parameters have changed,
    // so pointers handed out earlier remain the current ones.
    if (!_components.isEmpty()) {
        return _components;
    }
    ParameterManager *parameters = _vehicle ? _vehicle->parameterManager() : nullptr;
    // The plan depends on which parameters exist, so building early would drop components whose
    // parameters had not arrived. The empty list returned here is not cached as a result: the next
    // call tries again.
    if (!parameters || !parameters->parametersReady()) {
        qCWarning(APMAutoPilotPluginLog) << "Call to vehicleComponents prior to parametersReady";
        return _components;
    }

    APMComponentPlan::Inputs inputs;
    inputs.mavType = _vehicle->vehicleType();
    inputs.major = _vehicle->firmwareMajorVersion();
    inputs.minor = _vehicle->firmwareMinorVersion();
    inputs.patch = _vehicle->firmwarePatchVersion();
    // A vehicle that has no supports object is treated as having a radio.
    inputs.supportsRadio = _vehicle->supports() ? _vehicle->supports()->radio() : true;
    // The lambda keeps a raw pointer to the parameter manager, which is enough because the inputs
    // are local and used just during this call.
    inputs.parameterExists = [parameters](int componentId, const QString &name) { return parameters->parameterExists(componentId, name); };

    QList<VehicleComponent *> built;
    for (const Role role : APMComponentPlan::roles(inputs)) {
        VehicleComponent *component = _create(role);
        if (!component) {
            continue;
        }
        component->connectParameterTriggers();
        // Registered by role as well as listed, because the sorted list no longer tells which
        // component plays which role.
        _byRole.insert(role, component);
        built.append(component);
    }
    // Comparing lower-case names makes the order independent of capitals, also in translated
    // names. "Tuning" comes before "Tuning - Advanced" because a prefix sorts first.
    std::sort(built.begin(), built.end(),
              [](const VehicleComponent *a, const VehicleComponent *b) { return a->name().toLower() < b->name().toLower(); });
    for (VehicleComponent *component : std::as_const(built)) {
        _components.append(QVariant::fromValue(component));
    }
    // Emitted after the list is filled, so a receiver that calls vehicleComponents() again gets
    // the cached list instead of starting a second build.
    emit vehicleComponentsChanged();
    return _components;
}

// Returns the display name of the component to finish first, or an empty string when nothing
// stands in the way.
QString APMAutoPilotPlugin::prerequisiteSetup(VehicleComponent *component) const
{
    // Needed before the comparisons below: the lookup of a role that was not built gives null, so
    // a null argument would match it.
    if (!component) {
        return QString();
    }
    const VehicleComponent *airframe = _component(Role::Airframe);
    const VehicleComponent *radio = _component(Role::Radio);
    // A frame component that does not exist counts as not pending, so it blocks nothing.
    const bool airframePending = airframe && !airframe->setupComplete();
    // Flight modes depend on two components, and the frame is named first. With both unfinished
    // the answer is the frame; once that is complete it becomes the radio, and then empty. A
    // vehicle without a radio component skips the second step.
    if (component == _component(Role::FlightModes)) {
        if (airframePending) {
            return airframe->name();
        }
        if (radio && !radio->setupComplete()) {
            return radio->name();
        }
        return QString();
    }
    // These roles wait for the frame alone. The frame component itself is not in the list, so it
    // cannot become its own prerequisite, and roles such as Motors or Logging get an empty string.
    for (const Role role : {Role::Radio, Role::Power, Role::ESC, Role::FlightSafety, Role::Tuning, Role::Sensors, Role::Airspeed}) {
        if (component == _component(role)) {
            return airframePending ? airframe->name() : QString();
        }
    }
    return QString();
}

// Takes a lookup function instead of a vehicle, so the rule can be evaluated on any set of values.
// The lookup must return an invalid QVariant for a missing parameter.
bool APMAutoPilotPlugin::boardParametersAffected(const std::function<QVariant(const QString &)> &parameterValue)
{
    static const QString accel3Id = QStringLiteral("INS_ACC3_ID");
    static const QString gyro3Id = QStringLiteral("INS_GYR3_ID");
    static const QString enableMask = QStringLiteral("INS_ENABLE_MASK");
    const QVariant accel = parameterValue(accel3Id);
    const QVariant gyro = parameterValue(gyro3Id);
    const QVariant mask = parameterValue(enableMask);
    // Validity is tested as well as value because an invalid QVariant converts to 0 and would pass
    // as a zero id. Ids 0 and 0 with mask 7 give true; with mask 3, or with one id missing, the
    // result is false.
    return accel.isValid() && accel.toInt() == 0 && gyro.isValid() && gyro.toInt() == 0 && mask.isValid() && mask.toInt() >= 7;
}

void APMAutoPilotPlugin::_checkForBadCubeBlack(bool parametersReady)
{
    if (!parametersReady || !_vehicle || !_vehicle->vehicleLinkManager()) {
        return;
    }
    // The shared pointer keeps the link alive until the check ends, even if the vehicle drops it
    // meanwhile.
    const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager()->primaryLink();
    if (!link) {
        return;
    }
    const SharedLinkConfigurationPtr config = link->linkConfiguration();
    // The board is recognised through its serial port description, so any other kind of link ends
    // the check here.
    if (!config || config->type() != LinkConfiguration::TypeSerial || !qobject_cast<SerialLink *>(link.get())) {
        return;
    }
    const auto *serialConfig = qobject_cast<const SerialConfiguration *>(config.get());
    if (!serialConfig) {
        return;
    }
    const QSerialPortInfo portInfo(serialConfig->portName());
    // If the system does not know the port, its description is empty and the check stops.
    if (!portInfo.description().contains(QStringLiteral("CubeBlack"))) {
        return;
    }
    // Not tested for null: this slot is connected to a signal of that same parameter manager.
    ParameterManager *parameters = _vehicle->parameterManager();
    const bool affected = boardParametersAffected([parameters](const QString &name) {
        return parameters->parameterExists(-1, name) ? parameters->getParameter(-1, name)->rawValue() : QVariant();
    });
    if (affected) {
        MOX::showAppMessage(tr("WARNING: The flight board you are using has a critical service bulletin against it which advises against "
                               "flying. For details see: ") + QLatin1String(serviceBulletinUrl));
    }
}
