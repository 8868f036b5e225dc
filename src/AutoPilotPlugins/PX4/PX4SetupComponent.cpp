/*
 * Keeps the fixed facts of each setup component in one constant table and builds components from
 * it. The constructor looks up the row of its kind, hands the known-component value to the base
 * class and keeps a reference to the row, from which the inline getters answer. The texts are
 * plain C strings that QT_TRANSLATE_NOOP only marks for extraction; the translation happens in the
 * constructor for the name and in description() for the longer text. A row's context field has to
 * equal the context in its markers, or the lookup finds no translation.
 */
#include "PX4SetupComponent.h"

#include <QtCore/QCoreApplication>

#include <iterator>

namespace {

using Kind = PX4SetupComponent::Kind;
using KVC = AutoPilotPlugin::KnownVehicleComponent;
// Larger than the orders 0 to 4, which belong to the rows that require setup; the rows that do not
// require it all carry this value. It is the largest signed 32-bit integer, so adding to it would
// overflow the int that stores it.
constexpr int noOrder = 2147483647;

// clang-format off
const PX4SetupComponent::Description descriptions[] = {
    {Kind::Airframe, KVC::UnknownVehicleComponent, "AirframeComponent", QT_TRANSLATE_NOOP("AirframeComponent", "Airframe"),
     QT_TRANSLATE_NOOP("AirframeComponent", "Configure the airframe type and apply default tuning parameters."),
     "/qmlimages/AirframeComponentIcon.png", "qrc:/qml/Aerivon/AutoPilotPlugins/PX4/AirframeComponent.qml", true, 0, false, false},
    {Kind::Sensors, KVC::KnownSensorsVehicleComponent, "SensorsComponent", QT_TRANSLATE_NOOP("SensorsComponent", "Sensors"),
     QT_TRANSLATE_NOOP("SensorsComponent", "Calibrate the compass, gyroscope, accelerometer, barometer and airspeed sensors, and set how they are mounted."),
     "/qmlimages/SensorsComponentIcon.png", "qrc:/qml/Aerivon/AutoPilotPlugins/PX4/SensorsComponent.qml", true, 1, false, false},
    {Kind::Radio, KVC::KnownRadioVehicleComponent, "PX4RadioComponent", QT_TRANSLATE_NOOP("PX4RadioComponent", "Radio"),
     QT_TRANSLATE_NOOP("PX4RadioComponent", "Configure and calibrate your transmitter and assign control channels."),
     "/qmlimages/RadioComponentIcon.png", "qrc:/qml/Aerivon/AutoPilotPlugins/Common/RadioComponent.qml", true, 2, false, false},
    {Kind::FlightModes, KVC::KnownFlightModesVehicleComponent, "FlightModesComponent", QT_TRANSLATE_NOOP("FlightModesComponent", "Flight Modes"),
     QT_TRANSLATE_NOOP("FlightModesComponent", "Choose how the pilot selects flight modes, and what each transmitter switch does."),
     "/qmlimages/FlightModesComponentIcon.png", "qrc:/qml/Aerivon/AutoPilotPlugins/PX4/PX4FlightModes.qml", false, noOrder, false, false},
    {Kind::Esc, KVC::UnknownVehicleComponent, "PX4EscComponent", QT_TRANSLATE_NOOP("PX4EscComponent", "ESC"),
     QT_TRANSLATE_NOOP("PX4EscComponent", "Calibrate PWM ESCs and configure DShot and DroneCAN ESC settings."),
     "/InstrumentValueIcons/bolt.svg", "qrc:/qml/Aerivon/AutoPilotPlugins/PX4/PX4EscComponent.qml", false, noOrder, true, false},
    {Kind::Battery, KVC::KnownPowerVehicleComponent, "PX4BatteryComponent", QT_TRANSLATE_NOOP("PX4BatteryComponent", "Battery"),
     QT_TRANSLATE_NOOP("PX4BatteryComponent", "Configure each battery's source and estimate, the shared charge levels and the power monitors."),
     "/qmlimages/Battery.svg", "qrc:/qml/Aerivon/AutoPilotPlugins/PX4/PX4BatteryComponent.qml", true, 3, true, false},
    {Kind::Actuators, KVC::UnknownVehicleComponent, "ActuatorComponent", QT_TRANSLATE_NOOP("ActuatorComponent", "Actuators"),
     "", "/qmlimages/MotorComponentIcon.svg", "", true, 4, false, false},
    {Kind::Motors, KVC::UnknownVehicleComponent, "MotorComponent", QT_TRANSLATE_NOOP("MotorComponent", "Motors"),
     QT_TRANSLATE_NOOP("MotorComponent", "Motors Setup is used to manually test motor control and direction."),
     "/qmlimages/MotorComponentIcon.svg", "", false, noOrder, false, false},
    {Kind::ReturnLand, KVC::UnknownVehicleComponent, "PX4ReturnLandComponent", QT_TRANSLATE_NOOP("PX4ReturnLandComponent", "Return & Land"),
     QT_TRANSLATE_NOOP("PX4ReturnLandComponent", "Configure where and how high the vehicle returns, what it does on arrival, and how it lands."),
     "/InstrumentValueIcons/home.svg", "qrc:/qml/Aerivon/AutoPilotPlugins/PX4/PX4ReturnLandComponent.qml", false, noOrder, true, true},
    {Kind::Collision, KVC::UnknownVehicleComponent, "PX4CollisionComponent", QT_TRANSLATE_NOOP("PX4CollisionComponent", "Collision"),
     QT_TRANSLATE_NOOP("PX4CollisionComponent", "Configure collision prevention, which keeps the vehicle away from obstacles seen by distance sensors."),
     "/InstrumentValueIcons/radar.svg", "qrc:/qml/Aerivon/AutoPilotPlugins/PX4/PX4CollisionComponent.qml", false, noOrder, true, true},
    {Kind::Failsafes, KVC::UnknownVehicleComponent, "PX4FailsafesComponent", QT_TRANSLATE_NOOP("PX4FailsafesComponent", "Failsafes"),
     QT_TRANSLATE_NOOP("PX4FailsafesComponent", "Configure what the vehicle does when it loses a link, runs low on power or detects a fault."),
     "/InstrumentValueIcons/exclamation-outline.svg", "qrc:/qml/Aerivon/AutoPilotPlugins/PX4/PX4FailsafesComponent.qml", false, noOrder, true, true},
    {Kind::SerialPorts, KVC::UnknownVehicleComponent, "PX4SerialPortsComponent", QT_TRANSLATE_NOOP("PX4SerialPortsComponent", "Ports"),
     QT_TRANSLATE_NOOP("PX4SerialPortsComponent", "Assign functions such as MAVLink telemetry, GPS and RC input to the vehicle's serial ports."),
     "/InstrumentValueIcons/link.svg", "qrc:/qml/Aerivon/AutoPilotPlugins/PX4/PX4SerialPortsComponent.qml", false, noOrder, true, false},
    {Kind::FailureInjection, KVC::UnknownVehicleComponent, "FailureInjectionComponent", QT_TRANSLATE_NOOP("FailureInjectionComponent", "Failure Injection"),
     QT_TRANSLATE_NOOP("FailureInjectionComponent", "Failure Injection is used to simulate sensor and system failures (MAV_CMD_INJECT_FAILURE) to validate failsafes. Requires SYS_FAILURE_EN = 1 and a vehicle reboot."),
     "/res/WarningEmergency.svg", "qrc:/qml/Aerivon/AutoPilotPlugins/PX4/FailureInjectionComponent.qml", false, noOrder, true, true},
    {Kind::Tuning, KVC::UnknownVehicleComponent, "PX4TuningComponent", QT_TRANSLATE_NOOP("PX4TuningComponent", "PID Tuning"),
     QT_TRANSLATE_NOOP("PX4TuningComponent", "Configure rate, attitude, and velocity controller gains."),
     "/qmlimages/TuningComponentIcon.png", "", false, noOrder, true, true},
    {Kind::FlightBehavior, KVC::UnknownVehicleComponent, "PX4FlightBehavior", QT_TRANSLATE_NOOP("PX4FlightBehavior", "Flight Behavior"),
     QT_TRANSLATE_NOOP("PX4FlightBehavior", "Configure mission, position hold, and altitude mode settings."),
     "/qmlimages/TuningComponentIcon.png", "", false, noOrder, true, true},
    {Kind::WiFiBridge, KVC::UnknownVehicleComponent, "ESP8266Component", QT_TRANSLATE_NOOP("ESP8266Component", "WiFi Bridge"),
     QT_TRANSLATE_NOOP("ESP8266Component", "The ESP8266 WiFi Bridge Component is used to setup the WiFi link."),
     "/qmlimages/wifi.svg", "", false, noOrder, false, false},
    {Kind::Syslink, KVC::UnknownVehicleComponent, "SyslinkComponent", QT_TRANSLATE_NOOP("SyslinkComponent", "Syslink"),
     QT_TRANSLATE_NOOP("SyslinkComponent", "The Syslink Component is used to setup the radio connection on Crazyflies."),
     "/qmlimages/wifi.svg", "", false, noOrder, false, false},
};
// clang-format on

} // namespace

// Rows are found by their kind field, not by position, so the table can be reordered as long as
// each enumerator keeps a row. The result refers to static data, which is why a component can hold
// it by reference for its whole life. The fields of a row are positional: the ESC row ends in
// true, false, so its page may be opened armed but not in flight, and swapping the two would still
// compile.
const PX4SetupComponent::Description &PX4SetupComponent::describe(Kind kind)
{
    // The scan stops at the first match, so of two rows with the same kind the later one would
    // have no effect.
    for (const Description &description : descriptions) {
        if (description.kind == kind) {
            return description;
        }
    }
    // Each enumerator of Kind has a row, so the loop returns for all of them. A new enumerator
    // without a row would end up here, where Q_UNREACHABLE asserts in debug builds and is
    // undefined behavior in release builds; the return below it is no usable fallback.
    Q_UNREACHABLE();
    return descriptions[0];
}

// The base class is initialized before the members, so it needs a describe() call of its own:
// _description is not bound yet at that point. In the class _description must stay declared ahead
// of _name, because members are initialized in declaration order and the name is read through the
// row. The name is translated once, here, so name() returns translated text only if the translator
// was installed before the component was created.
PX4SetupComponent::PX4SetupComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, Kind kind, QObject *parent)
    : VehicleComponent(vehicle, autopilot, describe(kind).known, parent)
    , _description(describe(kind))
    , _name(QCoreApplication::translate(_description.context, _description.name))
{
}

// Translates on each call, unlike the name, so the text follows the translators installed at that
// moment.
QString PX4SetupComponent::description() const
{
    // The first character tells whether the row has a text; an empty one gives a null QString
    // without consulting the translator. The pointer is dereferenced unchecked, so a row without a
    // text needs an empty string, not a null pointer. The same holds for the page field in
    // setupSource().
    return _description.description[0] ? QCoreApplication::translate(_description.context, _description.description) : QString();
}
