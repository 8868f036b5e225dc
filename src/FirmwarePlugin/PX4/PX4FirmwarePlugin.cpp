/*
 * Translates the ground station's requests into PX4 flight modes and MAVLink commands, and PX4
 * parameters and modes into the values it shows. A static mode table feeds the constructor, which
 * publishes the flight modes, and later supplies the airframe flags that narrow the list for a
 * vehicle. Guided actions either change to a mode by name and wait, or go through a reposition
 * command in which NaN fields mean "leave as it is". Actions with a follow-up step continue in a
 * result handler or callback once the vehicle has answered. State that belongs to one vehicle sits
 * in the instance data attached by prepareVehicle().
 */
#include "PX4FirmwarePlugin.h"

#include "Fact.h"
#include "MOXAppMessage.h"
#include "MOXMAVLink.h"
#include "MavCommandQueue.h"
#include "SetupPluginFactory.h"
#include "PX4ParameterMetaData.h"
#include "PX4VehicleReadiness.h"
#include "ParameterManager.h"
#include "PlanViewSettings.h"
#include "SettingsManager.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(PX4FirmwarePluginLog, "FirmwarePlugin.PX4FirmwarePlugin")

namespace PX4FirmwarePluginDetail {

constexpr int defaultComponent = ParameterManager::defaultComponentId;
// Marks a command parameter as not given: the vehicle keeps its current value or uses its default.
constexpr float nanF = std::numeric_limits<float>::quiet_NaN();

// One PX4 flight mode. The main and sub mode together form the custom mode number and identify the
// row; fixedWing and multiRotor tell for which airframes flightModes() offers it.
struct ModeRow {
    const char *name;
    uint32_t mainMode;
    uint32_t subMode;
    bool userSelectable;
    bool advanced;
    bool fixedWing;
    bool multiRotor;
};

// The constructor publishes the rows in this order. Each main and sub mode pair must stay unique,
// because tableRowFor() stops at the first match. The names are only marked for translation here;
// the constructor looks them up under the same "PX4FirmwarePlugin" context, so the two have to
// agree.
const QList<ModeRow> &modeTable()
{
    static const QList<ModeRow> rows = {
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Manual"), 1, 0, true, true, true, true},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Stabilized"), 7, 0, true, true, true, true},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Acro"), 5, 0, true, true, true, true},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Rattitude"), 8, 0, true, false, true, true},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Altitude"), 2, 0, true, false, true, true},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Offboard"), 6, 0, true, true, true, true},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Simple"), 9, 0, false, false, false, true},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Position"), 3, 0, true, false, true, true},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Position Slow"), 3, 2, true, true, false, true},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Altitude Cruise"), 11, 0, true, true, true, false},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Orbit"), 3, 1, false, true, false, false},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Hold"), 4, 3, true, true, true, true},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Mission"), 4, 4, true, true, true, true},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Return"), 4, 5, true, true, true, true},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Follow Me"), 4, 8, false, true, false, true},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Land"), 4, 6, false, true, true, true},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Precision Land"), 4, 9, true, true, false, true},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Ready"), 4, 1, false, false, true, true},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Takeoff"), 4, 2, false, false, true, true},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "VTOL Takeoff"), 4, 10, false, true, true, false},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Termination"), 10, 0, false, true, true, true},
        {QT_TRANSLATE_NOOP("PX4FirmwarePlugin", "Guided Course"), 4, 19, false, true, true, false},
    };
    return rows;
}

// Finds the row by recomputing each custom mode number. The pointer refers into the static table
// and so stays valid; null means that the table does not know the mode, as for main mode 4 with
// sub mode 12.
const ModeRow *tableRowFor(uint32_t customMode)
{
    for (const ModeRow &row : modeTable()) {
        if (PX4FirmwarePlugin::customMode(row.mainMode, row.subMode) == customMode) {
            return &row;
        }
    }
    return nullptr;
}

// Returned by reference so that setLatestVersionFileUrl() can replace it. The string is shared by
// the whole process, not held per plugin.
QString &latestVersionUrl()
{
    // The releases listing of the PX4 firmware repository; its titles read "v<version> Stable".
    static QString url = QStringLiteral("https://api.github.com/repos/PX4/PX4-Autopilot/releases");
    return url;
}

void showMessage(const QString &message)
{
    MOX::showAppMessage(message);
}

// False also for a null vehicle or one without a parameter manager, so callers need no check of
// their own before asking.
bool parameterExists(const Vehicle *vehicle, const QString &name)
{
    const ParameterManager *manager = vehicle ? vehicle->parameterManager() : nullptr;
    return manager && manager->parameterExists(defaultComponent, name);
}

// Dereferences the vehicle, its manager and the parameter unchecked: call it only after
// parameterExists() returned true for the same name.
QVariant parameterValue(const Vehicle *vehicle, const QString &name)
{
    return vehicle->parameterManager()->getParameter(defaultComponent, name)->rawValue();
}

// Turns a missing fact into NaN, so that callers test one condition, std::isnan(), for both "no
// fact" and "no value yet".
double factValue(Fact *fact)
{
    return fact ? fact->rawValue().toDouble() : std::numeric_limits<double>::quiet_NaN();
}

int vehicleClassOf(const Vehicle *vehicle)
{
    // Without a vehicle (the plugin's own table) no class narrows the list.
    if (!vehicle) {
        return MOXMAVLink::VehicleClassGeneric;
    }
    return MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType()));
}

// Carries an altitude change across the wait for the pause acknowledgement. The plugin or the
// vehicle may be gone by then, hence the QPointers, which turn null in that case. The object is
// allocated by guidedModeChangeAltitude() and deleted by the result handler.
struct PauseThenChangeAltitude {
    QPointer<PX4FirmwarePlugin> plugin;
    QPointer<Vehicle> vehicle;
    double targetAltitude;
};

} // namespace PX4FirmwarePluginDetail


PX4FirmwarePluginInstanceData::PX4FirmwarePluginInstanceData(QObject *parent)
    : FirmwarePluginInstanceData(parent)
{
}

// Rules out MAV_CMD_DO_SET_MISSION_CURRENT from the start; Unknown leaves the support of other
// commands undecided.
FirmwarePluginInstanceData::CommandSupport PX4FirmwarePluginInstanceData::commandSupport(int command) const
{
    return (command == MAV_CMD_DO_SET_MISSION_CURRENT) ? Unsupported : Unknown;
}

// Publishes the table as the plugin's own mode list. Names are translated once, here, so they keep
// the language that was loaded when the plugin was constructed. The airframe flags are not copied;
// adjustAvailableFlightModes() fills them from the same table.
PX4FirmwarePlugin::PX4FirmwarePlugin(QObject *parent)
    : FirmwarePlugin(parent)
{
    FlightModeList modes;
    for (const PX4FirmwarePluginDetail::ModeRow &row : PX4FirmwarePluginDetail::modeTable()) {
        FirmwareFlightMode mode;
        mode.mode_name = QCoreApplication::translate("PX4FirmwarePlugin", row.name);
        mode.standard_mode = 0;
        mode.custom_mode = customMode(row.mainMode, row.subMode);
        mode.userSelectable = row.userSelectable;
        mode.advanced = row.advanced;
        modes.append(mode);
    }
    applyAvailableFlightModes(modes);
}

PX4FirmwarePlugin::~PX4FirmwarePlugin() = default;

void PX4FirmwarePlugin::setLatestVersionFileUrl(const QString &url)
{
    PX4FirmwarePluginDetail::latestVersionUrl() = url;
}

// Sets the airframe flags by custom mode number, not by name, so a mode that arrives under another
// name still gets them. A mode outside the table keeps the flags it came with.
void PX4FirmwarePlugin::adjustAvailableFlightModes(FlightModeList &modeList) const
{
    for (FirmwareFlightMode &mode : modeList) {
        if (const PX4FirmwarePluginDetail::ModeRow *row = PX4FirmwarePluginDetail::tableRowFor(mode.custom_mode)) {
            mode.fixedWing = row->fixedWing;
            mode.multiRotor = row->multiRotor;
        }
    }
}

// Gives the vehicle PX4 instance data, which _handleAutopilotVersion() relies on. Earlier data
// must be taken over before it is released, and deleteLater() postpones its destruction to the
// event loop, so code still running with the old pointer is not cut off.
void PX4FirmwarePlugin::prepareVehicle(Vehicle *vehicle)
{
    auto *data = new PX4FirmwarePluginInstanceData(vehicle);
    if (FirmwarePluginInstanceData *previous = vehicle->firmwarePluginInstanceData()) {
        data->takeOver(*previous);
        previous->deleteLater();
    }
    vehicle->setFirmwarePluginInstanceData(data);
}

VehicleReadiness *PX4FirmwarePlugin::createReadiness(Vehicle *vehicle)
{
    return new PX4VehicleReadiness(vehicle);
}

// True only when every requested bit is available. For a fixed wing, 0x21 & 0x1F gives 0x01, which
// differs from 0x21, so the answer is false although one of the two bits is present. Asking for no
// bits gives true.
bool PX4FirmwarePlugin::hasCapabilities(const Vehicle *vehicle, uint32_t capabilities) const
{
    // The minimum, which stays in force for classes without a case below and for a null vehicle.
    uint32_t available = FlightModeSetBit | PauseVehicleBit | GuidedModeBit;
    switch (PX4FirmwarePluginDetail::vehicleClassOf(vehicle)) {
    case MOXMAVLink::VehicleClassMultiRotor:
        available = 0xFF;
        break;
    case MOXMAVLink::VehicleClassVTOL:
        available = 0x19F;
        break;
    case MOXMAVLink::VehicleClassFixedWing:
        available = 0x1F;
        break;
    default:
        break;
    }
    return (capabilities & available) == capabilities;
}

// Lists the modes to offer for selection. Only fixed wings and multirotors are narrowed by
// airframe; other classes, VTOL among them, see all selectable modes. "Altitude Cruise", for
// example, is dropped for a multirotor and "Position Slow" for a fixed wing.
QStringList PX4FirmwarePlugin::flightModes(Vehicle *vehicle) const
{
    const int vehicleClass = PX4FirmwarePluginDetail::vehicleClassOf(vehicle);
    QStringList names;
    for (const FirmwareFlightMode &mode : flightModeList(vehicle)) {
        if (!mode.userSelectable) {
            continue;
        }
        if ((vehicleClass == MOXMAVLink::VehicleClassFixedWing) && !mode.fixedWing) {
            continue;
        }
        if ((vehicleClass == MOXMAVLink::VehicleClassMultiRotor) && !mode.multiRotor) {
            continue;
        }
        names.append(mode.mode_name);
    }
    return names;
}

QString PX4FirmwarePlugin::flightMode(const Vehicle *vehicle, uint8_t baseMode, uint32_t customMode) const
{
    // Without this flag the custom mode number carries no meaning, so it is not looked up.
    if (!(baseMode & MAV_MODE_FLAG_CUSTOM_MODE_ENABLED)) {
        return QStringLiteral("Unknown");
    }
    const QString name = _modeName(vehicle, customMode);
    if (!name.isEmpty()) {
        return name;
    }
    // Keeps both raw numbers visible for a mode that has no name, and makes sure that the result
    // is not empty.
    return tr("Unknown %1:%2").arg(baseMode).arg(customMode);
}

// Turns a mode name into the two numbers to send. The search ignores case and includes modes that
// flightModes() hides, so "land" is found although Land is not selectable. Both output pointers
// must be valid; on failure they hold 0.
bool PX4FirmwarePlugin::setFlightMode(const Vehicle *vehicle, const QString &flightMode, uint8_t *baseMode, uint32_t *customMode) const
{
    *baseMode = 0;
    *customMode = 0;
    for (const FirmwareFlightMode &mode : flightModeList(vehicle)) {
        if (flightMode.compare(mode.mode_name, Qt::CaseInsensitive) == 0) {
            *baseMode = MAV_MODE_FLAG_CUSTOM_MODE_ENABLED;
            *customMode = mode.custom_mode;
            return true;
        }
    }
    qCWarning(PX4FirmwarePluginLog) << "Unknown flight Mode" << flightMode;
    return false;
}

// Names the external modes, which use the sub modes 11 to 18 of the auto main mode. The result has
// eight entries whatever the vehicle reports, and the position is the slot: sub mode 13 belongs to
// index 3 and lands at list position 2. A slot without a usable mode gives an empty string, so
// later slots do not move up.
QStringList PX4FirmwarePlugin::externalFlightModeNames(const FlightModeList &modeList)
{
    QStringList names;
    for (uint32_t index = 1; index <= 8; ++index) {
        const uint32_t wanted = customMode(MainAuto, 10 + index);
        QString name;
        for (const FirmwareFlightMode &mode : modeList) {
            if (mode.custom_mode == wanted) {
                // A slot reported with this prefix counts as empty, the same as one that is not
                // reported at all.
                if (!mode.mode_name.startsWith(QStringLiteral("(Mode not available)"))) {
                    name = mode.mode_name;
                }
                break;
            }
        }
        names.append(name);
    }
    return names;
}

QString PX4FirmwarePlugin::_vehicleModeName(const Vehicle *vehicle, uint32_t customMode) const
{
    return _modeName(vehicle, customMode);
}

// Counts sub modes 3, 2 and 6 (Hold, Takeoff and Land in the table) as guided. The comparison is
// by name, and flightMode() answers with an "Unknown" text when it finds none, so an empty name on
// the right-hand side matches nothing.
bool PX4FirmwarePlugin::isGuidedMode(const Vehicle *vehicle) const
{
    const QString current = flightMode(vehicle, vehicle->baseMode(), vehicle->customMode());
    return (current == _vehicleModeName(vehicle, customMode(MainAuto, 3))) || (current == _vehicleModeName(vehicle, customMode(MainAuto, 2)))
           || (current == _vehicleModeName(vehicle, customMode(MainAuto, 6)));
}

// Entering guided mode is a change to Hold by mode name; leaving it sends the pause command
// instead, which does not wait here for a mode change.
void PX4FirmwarePlugin::setGuidedMode(Vehicle *vehicle, bool guidedMode)
{
    if (guidedMode) {
        changeFlightModeAndWait(vehicle, _vehicleModeName(vehicle, customMode(MainAuto, 3)));
    } else {
        pauseVehicle(vehicle);
    }
}

// Decides whether a reposition goes out as COMMAND_INT. The capability bit alone is not enough;
// the firmware must also be 1.12 or later: 1.11 gives false, 1.12 and 2.0 give true.
bool PX4FirmwarePlugin::_repositionAsCommandInt(const Vehicle *vehicle)
{
    const bool commandInt = (vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_COMMAND_INT) != 0;
    const bool recentFirmware = (vehicle->firmwareMajorVersion() > 1)
                                || ((vehicle->firmwareMajorVersion() == 1) && (vehicle->firmwareMinorVersion() >= 12));
    return commandInt && recentFirmware;
}

// Common path for pausing and for changing altitude or heading. What the caller does not want to
// change is passed as NaN, or as an invalid coordinate for the position; the flag asks the vehicle
// to switch its mode to carry the command out. Altitude is above mean sea level, yaw in radians.
void PX4FirmwarePlugin::_sendReposition(Vehicle *vehicle, const QGeoCoordinate &coordinate, float altitude, float yaw, bool showError,
                                        const VehicleTypes::MavCmdAckHandlerInfo_s *handler)
{
    const bool commandInt = _repositionAsCommandInt(vehicle);
    const double latitude = coordinate.isValid() ? coordinate.latitude() : std::numeric_limits<double>::quiet_NaN();
    const double longitude = coordinate.isValid() ? coordinate.longitude() : std::numeric_limits<double>::quiet_NaN();
    // A handler reports failures itself, so the queue's own error display is turned off when one
    // is given. COMMAND_LONG carries its parameters as floats, so the position is rounded to float
    // beforehand; between 32 and 64 degrees that is a step of about 0.0000038 degrees, or 0.4
    // metres of latitude. COMMAND_INT keeps the full value.
    vehicle->mavCommandQueue()->sendWorker(commandInt, handler ? false : showError, handler, vehicle->defaultComponentId(),
                                           MAV_CMD_DO_REPOSITION, MAV_FRAME_GLOBAL, -1.0f, MAV_DO_REPOSITION_FLAGS_CHANGE_MODE, 0.0f, yaw,
                                           commandInt ? latitude : static_cast<double>(static_cast<float>(latitude)),
                                           commandInt ? longitude : static_cast<double>(static_cast<float>(longitude)), altitude);
}

// A reposition with no position, altitude or yaw: the vehicle only changes mode and stays where it
// is.
void PX4FirmwarePlugin::pauseVehicle(Vehicle *vehicle)
{
    _sendReposition(vehicle, QGeoCoordinate(), PX4FirmwarePluginDetail::nanF, PX4FirmwarePluginDetail::nanF, true);
}

// The smartRTL choice has no effect here; both values lead to the Return mode.
void PX4FirmwarePlugin::guidedModeRTL(Vehicle *vehicle, bool smartRTL)
{
    Q_UNUSED(smartRTL);
    changeFlightModeAndWait(vehicle, _vehicleModeName(vehicle, customMode(MainAuto, 5)));
}

void PX4FirmwarePlugin::guidedModeLand(Vehicle *vehicle)
{
    changeFlightModeAndWait(vehicle, _vehicleModeName(vehicle, customMode(MainAuto, 6)));
}

// Second half of guidedModeTakeoff(): arms the vehicle once it has accepted the takeoff command.
// The failure code is checked first, because without a response, or with a command that was not
// sent, there is no acknowledgement to read.
void PX4FirmwarePlugin::_takeoffResultHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack, int failureCode)
{
    Q_UNUSED(compId);
    auto *vehicle = static_cast<Vehicle *>(resultHandlerData);
    switch (failureCode) {
    case VehicleTypes::NoResponseToCommand:
        PX4FirmwarePluginDetail::showMessage(tr("Vehicle did not respond to takeoff command."));
        return;
    case VehicleTypes::DuplicateCommand:
        PX4FirmwarePluginDetail::showMessage(tr("Takeoff not sent: a previous takeoff command is still waiting for a vehicle response."));
        return;
    default:
        break;
    }
    if (ack.result != MAV_RESULT_ACCEPTED) {
        MavCommandQueue::showCommandAckError(ack);
        return;
    }
    // Arming comes after the accepted takeoff, so a refused takeoff does not leave the vehicle
    // armed. A vehicle that is already armed needs no second command.
    if (vehicle && !vehicle->armed()) {
        vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_COMPONENT_ARM_DISARM, true, 1.0f);
    }
}

// Takes a height above the present position, but the command wants an altitude above mean sea
// level. At 488 m, a request for 10 m is sent as 498 m. Without a known altitude that sum cannot
// be formed, so nothing is sent.
void PX4FirmwarePlugin::guidedModeTakeoff(Vehicle *vehicle, double altitudeRelative)
{
    const double altitudeAMSL = PX4FirmwarePluginDetail::factValue(vehicle->altitudeAMSL());
    if (std::isnan(altitudeAMSL)) {
        PX4FirmwarePluginDetail::showMessage(tr("Unable to takeoff, vehicle position not known."));
        return;
    }
    VehicleTypes::MavCmdAckHandlerInfo_s handler;
    // Captures nothing, as the vehicle travels in resultHandlerData; its only work is to convert
    // the failure code to the int that the handler takes.
    handler.resultHandler = [](void *data, int compId, const mavlink_command_ack_t &ack, VehicleTypes::MavCmdResultFailureCode_t code) {
        _takeoffResultHandler(data, compId, ack, static_cast<int>(code));
    };
    handler.resultHandlerData = vehicle;
    // Sent as COMMAND_LONG with the queue's error display off, since _takeoffResultHandler() shows
    // the messages. Latitude and longitude are NaN, which means a takeoff from the current
    // position.
    vehicle->mavCommandQueue()->sendWorker(false, false, &handler, vehicle->defaultComponentId(), MAV_CMD_NAV_TAKEOFF, MAV_FRAME_GLOBAL, PX4FirmwarePluginDetail::nanF,
                                           PX4FirmwarePluginDetail::nanF, 0.0f, PX4FirmwarePluginDetail::nanF, std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::quiet_NaN(), static_cast<float>(altitudeAMSL + altitudeRelative));
}

// Takes off by mode rather than by command: first the Takeoff mode, then arming. Arming is
// requested only from the callback that confirms the mode, so a vehicle that refuses the mode is
// not armed in some other one.
void PX4FirmwarePlugin::startTakeoff(Vehicle *vehicle)
{
    const QString mode = _vehicleModeName(vehicle, customMode(MainAuto, 2));
    changeFlightModeAndWait(vehicle, mode, [this, vehicle, mode](bool inTakeoffMode) {
        if (!inTakeoffMode) {
            PX4FirmwarePluginDetail::showMessage(tr("Unable to start takeoff: Vehicle not changing to %1 flight mode.").arg(mode));
            return;
        }
        armAndWait(vehicle, [](bool armed) {
            if (!armed) {
                PX4FirmwarePluginDetail::showMessage(tr("Unable to start takeoff: Vehicle rejected arming."));
            }
        });
    });
}

// Same order as startTakeoff(), with the Mission mode: the vehicle is armed only after the mode
// change is confirmed.
void PX4FirmwarePlugin::startMission(Vehicle *vehicle)
{
    const QString mode = _vehicleModeName(vehicle, customMode(MainAuto, 4));
    changeFlightModeAndWait(vehicle, mode, [this, vehicle, mode](bool inMissionMode) {
        if (!inMissionMode) {
            PX4FirmwarePluginDetail::showMessage(tr("Unable to start mission: Vehicle not changing to %1 flight mode.").arg(mode));
            return;
        }
        armAndWait(vehicle, [](bool armed) {
            if (!armed) {
                PX4FirmwarePluginDetail::showMessage(tr("Unable to start mission: Vehicle rejected arming."));
            }
        });
    });
}

// Sends the vehicle to a coordinate at its present altitude. True means that the command was
// handed over, not that the vehicle accepted it; the loiter radius is not used.
bool PX4FirmwarePlugin::guidedModeGotoLocation(Vehicle *vehicle, const QGeoCoordinate &gotoCoord, double forwardFlightLoiterRadius)
{
    Q_UNUSED(forwardFlightLoiterRadius);
    const double altitudeAMSL = PX4FirmwarePluginDetail::factValue(vehicle->altitudeAMSL());
    if (std::isnan(altitudeAMSL)) {
        PX4FirmwarePluginDetail::showMessage(tr("Unable to go to location, vehicle position not known."));
        return false;
    }
    // Only the capability bit decides here; the firmware version that _repositionAsCommandInt()
    // also asks for plays no part. The COMMAND_LONG branch has to round the position to float.
    if (vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_COMMAND_INT) {
        vehicle->sendCommandInt(vehicle->defaultComponentId(), MAV_CMD_DO_REPOSITION, MAV_FRAME_GLOBAL, true, -1.0f,
                                MAV_DO_REPOSITION_FLAGS_CHANGE_MODE, 0.0f, PX4FirmwarePluginDetail::nanF, gotoCoord.latitude(), gotoCoord.longitude(),
                                static_cast<float>(altitudeAMSL));
    } else {
        vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_DO_REPOSITION, true, -1.0f, MAV_DO_REPOSITION_FLAGS_CHANGE_MODE,
                                 0.0f, PX4FirmwarePluginDetail::nanF, static_cast<float>(gotoCoord.latitude()), static_cast<float>(gotoCoord.longitude()),
                                 static_cast<float>(altitudeAMSL));
    }
    return true;
}

// Continues guidedModeChangeAltitude() after the pause. The acknowledgement counts only with
// CommandResultOnly; the other codes mean that no answer came or that the command was not sent.
void PX4FirmwarePlugin::_pauseVehicleThenChangeAltResultHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                                                int failureCode)
{
    Q_UNUSED(compId);
    auto *data = static_cast<PX4FirmwarePluginDetail::PauseThenChangeAltitude *>(resultHandlerData);
    if ((failureCode == VehicleTypes::CommandResultOnly) && (ack.result == MAV_RESULT_ACCEPTED)) {
        // Either object may have been destroyed while the answer was pending; then the altitude
        // change is dropped without a message.
        if (data->plugin && data->vehicle) {
            data->plugin->_sendReposition(data->vehicle, QGeoCoordinate(), static_cast<float>(data->targetAltitude), PX4FirmwarePluginDetail::nanF, true);
        }
    } else {
        switch (failureCode) {
        case VehicleTypes::CommandResultOnly:
            qCDebug(PX4FirmwarePluginLog) << QStringLiteral("MAV_CMD_DO_REPOSITION error(%1)").arg(ack.result);
            break;
        case VehicleTypes::NoResponseToCommand:
            qCDebug(PX4FirmwarePluginLog) << "MAV_CMD_DO_REPOSITION no response from vehicle";
            break;
        default:
            qCDebug(PX4FirmwarePluginLog) << "Internal Error: MAV_CMD_DO_REPOSITION could not be sent due to duplicate command";
            break;
        }
        PX4FirmwarePluginDetail::showMessage(tr("Unable to pause vehicle."));
    }
    // Reached on every path above. A return added earlier in this function would leak the data.
    delete data;
}

// Changes altitude by a difference, optionally pausing first. In this function pauseVehicle is the
// parameter and hides the method of that name, and the pause is sent through _sendReposition()
// because it needs a result handler.
void PX4FirmwarePlugin::guidedModeChangeAltitude(Vehicle *vehicle, double altitudeChange, bool pauseVehicle)
{
    const QGeoCoordinate home = vehicle->homePosition();
    if (!home.isValid()) {
        PX4FirmwarePluginDetail::showMessage(tr("Unable to change altitude, home position unknown."));
        return;
    }
    if (std::isnan(home.altitude())) {
        PX4FirmwarePluginDetail::showMessage(tr("Unable to change altitude, home position altitude unknown."));
        return;
    }
    // Relative altitude plus home altitude gives the altitude above mean sea level that the
    // command needs: 30 m up, a change of -10 and a home at 488 m give 508 m. It is fixed now,
    // before the pause, so movement while stopping does not shift the target.
    const double target = PX4FirmwarePluginDetail::factValue(vehicle->altitudeRelative()) + altitudeChange + home.altitude();
    if (!pauseVehicle) {
        _sendReposition(vehicle, QGeoCoordinate(), static_cast<float>(target), PX4FirmwarePluginDetail::nanF, true);
        return;
    }
    VehicleTypes::MavCmdAckHandlerInfo_s handler;
    handler.resultHandler = [](void *data, int compId, const mavlink_command_ack_t &ack, VehicleTypes::MavCmdResultFailureCode_t code) {
        _pauseVehicleThenChangeAltResultHandler(data, compId, ack, static_cast<int>(code));
    };
    // From here the result handler owns this object and deletes it.
    handler.resultHandlerData = new PX4FirmwarePluginDetail::PauseThenChangeAltitude{this, vehicle, target};
    _sendReposition(vehicle, QGeoCoordinate(), PX4FirmwarePluginDetail::nanF, PX4FirmwarePluginDetail::nanF, false, &handler);
}

void PX4FirmwarePlugin::guidedModeChangeHeading(Vehicle *vehicle, const QGeoCoordinate &headingCoord)
{
    if (!hasCapabilities(vehicle, ChangeHeadingBit)) {
        PX4FirmwarePluginDetail::showMessage(tr("Vehicle does not support guided rotate"));
        return;
    }
    // The azimuth comes in degrees clockwise from north and is sent in radians: a point due east
    // gives 90, which becomes about 1.5708.
    const double yaw = vehicle->coordinate().azimuthTo(headingCoord) * 0.017453292519943295;
    _sendReposition(vehicle, QGeoCoordinate(), PX4FirmwarePluginDetail::nanF, static_cast<float>(yaw), true);
}

// The altitude is given relative to home and sent above mean sea level: 20 m with a home at 488 m
// becomes 508 m. Hence the refusal when the home altitude is unknown; false means that nothing was
// sent.
bool PX4FirmwarePlugin::guidedModeROI(Vehicle *vehicle, const QGeoCoordinate &coordinate, double relativeAltitude)
{
    const QGeoCoordinate home = vehicle->homePosition();
    if (!home.isValid() || std::isnan(home.altitude())) {
        PX4FirmwarePluginDetail::showMessage(tr("Unable to set ROI, home position altitude unknown."));
        return false;
    }
    _sendROICommand(vehicle, coordinate, MAV_FRAME_GLOBAL, static_cast<float>(home.altitude() + relativeAltitude));
    return true;
}

void PX4FirmwarePlugin::guidedModeChangeGroundSpeedMetersSecond(Vehicle *vehicle, double groundspeed)
{
    // The first parameter selects the kind of speed, here 1 for ground speed; the -1 after the
    // speed leaves the throttle unchanged.
    vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_DO_CHANGE_SPEED, true, 1.0f, static_cast<float>(groundspeed), -1.0f, 0.0f,
                             PX4FirmwarePluginDetail::nanF, PX4FirmwarePluginDetail::nanF, PX4FirmwarePluginDetail::nanF);
}

void PX4FirmwarePlugin::guidedModeChangeEquivalentAirspeedMetersSecond(Vehicle *vehicle, double airspeedEquiv)
{
    // Same command as for ground speed, but 0 as the first parameter selects airspeed.
    vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_DO_CHANGE_SPEED, true, 0.0f, static_cast<float>(airspeedEquiv), -1.0f,
                             0.0f, PX4FirmwarePluginDetail::nanF, PX4FirmwarePluginDetail::nanF, PX4FirmwarePluginDetail::nanF);
}

// NaN stands for "no limit known". Comparisons with NaN are false, so callers should ask
// haveMRSpeedLimits() or test with std::isnan(). The two airspeed limits below follow the same
// rule.
double PX4FirmwarePlugin::maximumHorizontalSpeedMultirotorMetersSecond(Vehicle *vehicle) const
{
    return PX4FirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("MPC_XY_VEL_MAX")) ? PX4FirmwarePluginDetail::parameterValue(vehicle, QStringLiteral("MPC_XY_VEL_MAX")).toDouble()
                                                                      : std::numeric_limits<double>::quiet_NaN();
}

double PX4FirmwarePlugin::maximumEquivalentAirspeed(Vehicle *vehicle) const
{
    return PX4FirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("FW_AIRSPD_MAX")) ? PX4FirmwarePluginDetail::parameterValue(vehicle, QStringLiteral("FW_AIRSPD_MAX")).toDouble()
                                                                     : std::numeric_limits<double>::quiet_NaN();
}

double PX4FirmwarePlugin::minimumEquivalentAirspeed(Vehicle *vehicle) const
{
    return PX4FirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("FW_AIRSPD_MIN")) ? PX4FirmwarePluginDetail::parameterValue(vehicle, QStringLiteral("FW_AIRSPD_MIN")).toDouble()
                                                                     : std::numeric_limits<double>::quiet_NaN();
}

// PD_GRIPPER_EN decides alone when it exists, even if it says no. Only firmware without it is
// judged by PD_GRIPPER_TYPE, where 0 is already a valid type and a negative value means no
// gripper.
bool PX4FirmwarePlugin::hasGripper(const Vehicle *vehicle) const
{
    if (PX4FirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("PD_GRIPPER_EN"))) {
        return PX4FirmwarePluginDetail::parameterValue(vehicle, QStringLiteral("PD_GRIPPER_EN")).toInt() != 0;
    }
    if (PX4FirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("PD_GRIPPER_TYPE"))) {
        return PX4FirmwarePluginDetail::parameterValue(vehicle, QStringLiteral("PD_GRIPPER_TYPE")).toInt() >= 0;
    }
    return false;
}

bool PX4FirmwarePlugin::haveMRSpeedLimits(Vehicle *vehicle) const
{
    return PX4FirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("MPC_XY_VEL_MAX"));
}

// Both ends of the range must exist; one airspeed limit alone does not count.
bool PX4FirmwarePlugin::haveFWSpeedLimits(Vehicle *vehicle) const
{
    return PX4FirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("FW_AIRSPD_MIN")) && PX4FirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("FW_AIRSPD_MAX"));
}

bool PX4FirmwarePlugin::supportsNegativeThrust(Vehicle *vehicle) const
{
    return (vehicle->vehicleType() == MAV_TYPE_GROUND_ROVER) || (vehicle->vehicleType() == MAV_TYPE_SUBMARINE);
}

// Only watches the traffic: it returns true for every message, so none is withheld from further
// handling. Version messages from the UDP bridge component are passed over, as they do not
// describe the autopilot.
bool PX4FirmwarePlugin::filterIncomingMessage(Vehicle *vehicle, mavlink_message_t *message)
{
    if ((message->compid != MAV_COMP_ID_UDP_BRIDGE) && (message->msgid == MAVLINK_MSG_ID_AUTOPILOT_VERSION)) {
        _handleAutopilotVersion(vehicle, message);
    }
    return true;
}

// Warns once per instance data object about firmware older than 1.4.1. Without PX4 instance data
// there is nowhere to remember the warning, so nothing is checked.
void PX4FirmwarePlugin::_handleAutopilotVersion(Vehicle *vehicle, const mavlink_message_t *message)
{
    auto *data = qobject_cast<PX4FirmwarePluginInstanceData *>(vehicle->firmwarePluginInstanceData());
    if (!data || data->versionNotified) {
        return;
    }
    mavlink_autopilot_version_t version;
    mavlink_msg_autopilot_version_decode(message, &version);
    const uint32_t flightVersion = version.flight_sw_version;
    // The version is packed one byte each from the top: major, minor, patch, with the lowest byte
    // ignored here. 0x01040100 reads as 1.4.1 and passes, 0x01030900 reads as 1.3.9 and is too
    // old. A value of 0 also counts as too old.
    const int major = static_cast<int>((flightVersion >> 24) & 0xFF);
    const int minor = static_cast<int>((flightVersion >> 16) & 0xFF);
    const int patch = static_cast<int>((flightVersion >> 8) & 0xFF);
    const bool tooOld = (flightVersion == 0) || (major < 1) || ((major == 1) && ((minor < 4) || ((minor == 4) && (patch < 1))));
    if (tooOld) {
        data->versionNotified = true;
        PX4FirmwarePluginDetail::showMessage(tr("Aerivon supports PX4 Pro firmware Version %1.%2.%3 and above. You are using a version prior to that which will lead "
                       "to unpredictable results. Please upgrade your firmware.")
                        .arg(1)
                        .arg(4)
                        .arg(1));
    }
}

// Lists the MAV_CMD numbers offered in mission planning. Classes other than generic, VTOL, fixed
// wing and multirotor get the common list without additions from the branches below.
QList<int> PX4FirmwarePlugin::availableMissionCommands(int vehicleClass) const
{
    QList<int> commands = {16, 17, 19, 20, 177, 203, 206, 183, 187, 178, 179, 189, 195, 196, 197, 204, 205, 530, 2000, 2001, 2500, 2501,
                           93, 115, 31, 211};
    if ((vehicleClass == MOXMAVLink::VehicleClassGeneric) || (vehicleClass == MOXMAVLink::VehicleClassVTOL)) {
        commands << 3000 << 84 << 85 << 21 << 22;
    } else if ((vehicleClass == MOXMAVLink::VehicleClassFixedWing) || (vehicleClass == MOXMAVLink::VehicleClassMultiRotor)) {
        commands << 21 << 22;
    }
    SettingsManager *settings = SettingsManager::instance();
    // The settings are read only once they exist and are initialised; before that the gate command
    // is left out.
    if (settings && settings->initialized() && settings->planViewSettings()->useConditionGate()->rawValue().toBool()) {
        commands << MAV_CMD_CONDITION_GATE;
    }
    return commands;
}

// Names the resource with the class-specific command descriptions. A class without a case gives a
// warning and an empty string.
QString PX4FirmwarePlugin::missionCommandOverrides(int vehicleClass) const
{
    switch (vehicleClass) {
    case MOXMAVLink::VehicleClassGeneric:
        return QStringLiteral(":/json/PX4-MavCmdInfoCommon.json");
    case MOXMAVLink::VehicleClassFixedWing:
        return QStringLiteral(":/json/PX4-MavCmdInfoFixedWing.json");
    case MOXMAVLink::VehicleClassMultiRotor:
        return QStringLiteral(":/json/PX4-MavCmdInfoMultiRotor.json");
    case MOXMAVLink::VehicleClassRoverBoat:
        return QStringLiteral(":/json/PX4-MavCmdInfoRover.json");
    case MOXMAVLink::VehicleClassSub:
        return QStringLiteral(":/json/PX4-MavCmdInfoSub.json");
    case MOXMAVLink::VehicleClassVTOL:
        return QStringLiteral(":/json/PX4-MavCmdInfoVTOL.json");
    default:
        qCWarning(PX4FirmwarePluginLog) << "PX4FirmwarePlugin::missionCommandOverrides called with bad VehicleClass_t:" << vehicleClass;
        return QString();
    }
}

QString PX4FirmwarePlugin::offlineParameterFile(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return QStringLiteral(":/FirmwarePlugin/PX4/PX4.OfflineEditing.params");
}

// An invalid QVariant tells the caller that PX4 has no expanded page for this indicator.
QVariant PX4FirmwarePlugin::expandedToolbarIndicatorSource(const Vehicle *vehicle, const QString &indicatorName) const
{
    Q_UNUSED(vehicle);
    if (indicatorName == QStringLiteral("Battery")) {
        return QVariant::fromValue(QUrl(QStringLiteral("qrc:/qml/Aerivon/FirmwarePlugin/PX4/PX4BatteryIndicator.qml")));
    }
    if (indicatorName == QStringLiteral("FlightMode")) {
        return QVariant::fromValue(QUrl(QStringLiteral("qrc:/qml/Aerivon/FirmwarePlugin/PX4/PX4FlightModeIndicator.qml")));
    }
    return QVariant();
}

QString PX4FirmwarePlugin::disarmDelayParameterName(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return QStringLiteral("COM_DISARM_LAND");
}

// Formats the total flight time as hours, minutes and seconds. The vehicle keeps it in
// microseconds, split over two 32-bit parameters; if either is missing the result is "0000:00:00".
QString PX4FirmwarePlugin::getHobbsMeter(Vehicle *vehicle) const
{
    uint64_t seconds = 0;
    if (PX4FirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("LND_FLIGHT_T_HI")) && PX4FirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("LND_FLIGHT_T_LO"))) {
        // The cast to uint32_t comes before widening so that a negative parameter value does not
        // spread its sign into the upper half: -1 becomes 4294967295.
        const uint64_t high = static_cast<uint32_t>(PX4FirmwarePluginDetail::parameterValue(vehicle, QStringLiteral("LND_FLIGHT_T_HI")).toLongLong());
        const uint64_t low = static_cast<uint32_t>(PX4FirmwarePluginDetail::parameterValue(vehicle, QStringLiteral("LND_FLIGHT_T_LO")).toLongLong());
        qCDebug(PX4FirmwarePluginLog) << "Hobbs Meter raw PX4:" << "(" << high << low << ")";
        // With high 1 and low 705032704 the sum is 5000000000 microseconds, or 5000 seconds, which
        // is shown as "0001:23:20".
        seconds = ((high << 32) + low) / 1000000;
    }
    const QString text = QString::asprintf("%04d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>((seconds % 3600) / 60),
                                           static_cast<int>(seconds % 60));
    qCDebug(PX4FirmwarePluginLog) << "Hobbs Meter string:" << text;
    return text;
}

QString PX4FirmwarePlugin::_internalParameterMetaDataFile(const Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return QStringLiteral(":/FirmwarePlugin/PX4/PX4ParameterFactMetaData.json");
}

ParameterMetaData *PX4FirmwarePlugin::createParameterMetaData()
{
    return new PX4ParameterMetaData(this);
}

QString PX4FirmwarePlugin::_getLatestVersionFileUrl(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return PX4FirmwarePluginDetail::latestVersionUrl();
}

VehicleSetupStatus *PX4FirmwarePlugin::autopilotPlugin(Vehicle *vehicle)
{
    return SetupPluginFactory::createFor(SetupPluginFactory::Family::PX4, vehicle);
}
