/*
 * Adapts the station to ArduPilot vehicles. It maps flight-mode names to custom mode numbers and
 * back, builds guided actions out of mode change, arming and command steps, and rewrites messages
 * whose encoding differs from what the station reads. Per-vehicle state lives in the instance data
 * that requestTelemetryStreams attaches, so its readers must cope with its absence. Heartbeats
 * record which components are ArduPilot, and the parameter rewriting in both directions depends on
 * that record. _outgoingMutex guards the record and the outgoing re-packing; a second mutex guards
 * the channel used for re-encoding incoming messages.
 */
#include "APMFirmwarePlugin.h"

#include "MissionManager.h"

#include "APMMavlinkStreamRateSettings.h"
#include "APMParameterMetaData.h"
#include "APMVehicleReadiness.h"
#include "Fact.h"
#include "LinkInterface.h"
#include "LinkManager.h"
#include "MAVLinkProtocol.h"
#include "SetupPluginFactory.h"
#include "MOXApplication.h"
#include "MOXMAVLink.h"
#include "MavCommandQueue.h"
#include "MavlinkSettings.h"
#include "ParameterFileHeader.h"
#include "ParameterManager.h"
#include "PlanViewSettings.h"
#include "SettingsManager.h"
#include "Vehicle.h"
#include "VideoSettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtNetwork/QTcpSocket>

#include <cmath>
#include <cstring>
#include <limits>

MOX_LOGGING_CATEGORY(APMFirmwarePluginLog, "FirmwarePlugin.APMFirmwarePlugin")

namespace APMFirmwarePluginDetail {

constexpr int defaultComponent = ParameterManager::defaultComponentId;
constexpr uint8_t invalidChannel = 255;

// One lock for the whole program, as the re-encoding channel it protects is shared too. Packing a
// message advances the sequence number of its channel, so the incoming handlers hold this lock
// around the encode call.
QMutex &reencodeMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &versionUrlTemplate()
{
    // The ArduPilot firmware server publishes the stable release of every kind beside its
    // firmware images; fetched over TLS.
    static QString urlTemplate = QStringLiteral("https://firmware.ardupilot.org/%1/stable/Pixhawk1/git-version.txt");
    return urlTemplate;
}

// False as well when there is no application object, so callers that need the application thread
// refuse to work then.
bool onGuiThread()
{
    return QCoreApplication::instance() && (QThread::currentThread() == QCoreApplication::instance()->thread());
}

void showMessage(const QString &message)
{
    MOX::showAppMessage(message);
}

// A null vehicle or a missing parameter manager counts as "does not exist", so callers can ask
// without checking either.
bool parameterExists(const Vehicle *vehicle, const QString &name)
{
    const ParameterManager *manager = vehicle ? vehicle->parameterManager() : nullptr;
    return manager && manager->parameterExists(defaultComponent, name);
}

// Dereferences the manager and the fact directly, so the caller must have asked parameterExists
// for the same name first.
QVariant parameterValue(const Vehicle *vehicle, const QString &name)
{
    return vehicle->parameterManager()->getParameter(defaultComponent, name)->rawValue();
}

int vehicleClassOf(const Vehicle *vehicle)
{
    if (!vehicle) {
        return MOXMAVLink::VehicleClassGeneric;
    }
    return MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType()));
}

// A missing fact reads as NaN, so one isnan test covers both an absent fact and a value that is
// not known yet.
double factValue(Fact *fact)
{
    return fact ? fact->rawValue().toDouble() : std::numeric_limits<double>::quiet_NaN();
}

// The starting mode table, installed by the constructor. Its numbers, such as 4 for Guided and 6
// for RTL, are the ones the role-name methods further down pass on.
const FlightModeList &defaultFlightModes()
{
    static const FlightModeList modes = [] {
        FlightModeList list;
        const QList<QPair<QString, uint32_t>> rows = {
            {QStringLiteral("Guided"), 4}, {QStringLiteral("RTL"), 6}, {QStringLiteral("Smart RTL"), 21}, {QStringLiteral("Auto"), 3}};
        for (const auto &row : rows) {
            FirmwareFlightMode mode;
            mode.mode_name = row.first;
            mode.custom_mode = row.second;
            mode.userSelectable = true;
            mode.advanced = true;
            mode.fixedWing = false;
            mode.multiRotor = true;
            list.append(mode);
        }
        return list;
    }();
    return modes;
}

} // namespace APMFirmwarePluginDetail


// ---- instance data ----

APMFirmwarePluginInstanceData::APMFirmwarePluginInstanceData(QObject *parent)
    : FirmwarePluginInstanceData(parent)
{
    // Both timers run from construction, because a QElapsedTimer that was never started gives no
    // meaningful time for the silence check in filterIncomingMessage.
    lastBatteryStatusTime.start();
    lastHomePositionTime.start();
}

FirmwarePluginInstanceData::CommandSupport APMFirmwarePluginInstanceData::commandSupport(int command) const
{
    // One command is declared supported up front. The answer for others is Unknown and not a
    // refusal, which leaves the question open to the caller.
    return (command == MAV_CMD_DO_SET_MISSION_CURRENT) ? Supported : Unknown;
}

// ---- plugin ----

APMFirmwarePlugin::APMFirmwarePlugin(QObject *parent)
    : FirmwarePlugin(parent)
    , _guidedName(tr("Guided"))
    , _rtlName(tr("RTL"))
    , _smartRTLName(tr("Smart RTL"))
    , _missionName(tr("Auto"))
{
    _updateFlightModeList(APMFirmwarePluginDetail::defaultFlightModes());
}

APMFirmwarePlugin::~APMFirmwarePlugin()
{
    // Aborted while the plugin is still whole. The socket is its child, so the QObject base
    // deletes it afterwards and no delete is needed here.
    if (_soloVideoSocket) {
        _soloVideoSocket->abort();
    }
}

// Replaces the template for the whole program, as it is kept in one static string. The text needs
// a %1, where _getLatestVersionFileUrl puts the vehicle kind.
void APMFirmwarePlugin::setLatestVersionFileUrlTemplate(const QString &urlTemplate)
{
    APMFirmwarePluginDetail::versionUrlTemplate() = urlTemplate;
}

APMFirmwarePluginInstanceData *APMFirmwarePlugin::_instanceData(const Vehicle *vehicle)
{
    // Looked up for every message of the vehicle: the C++ type check reads only the object's
    // own type, where qobject_cast reaches into its private data as well (a cache miss per
    // message with many vehicles).
    return vehicle ? dynamic_cast<APMFirmwarePluginInstanceData *>(vehicle->firmwarePluginInstanceData()) : nullptr;
}

// The negative test comes before the cast, since -1 as a uint32_t would be 4294967295 and be
// looked up like a real mode. A mode without a name also gives the fallback.
QString APMFirmwarePlugin::_modeNameOr(const Vehicle *vehicle, int modeNumber, const QString &fallback) const
{
    if (modeNumber < 0) {
        return fallback;
    }
    const QString name = _modeName(vehicle, static_cast<uint32_t>(modeNumber));
    return name.isEmpty() ? fallback : name;
}

// Translates a role name, such as the one guidedFlightMode returns, to the name this vehicle shows
// for the same mode. The role name is found in _flightModeList, and the custom mode number of that
// entry is then looked up for the vehicle. Without a vehicle or a matching entry the role name
// comes back unchanged.
QString APMFirmwarePlugin::_vehicleModeName(const Vehicle *vehicle, const QString &roleName) const
{
    if (!vehicle || roleName.isEmpty()) {
        return roleName;
    }
    for (const FirmwareFlightMode &mode : _flightModeList) {
        if (mode.mode_name == roleName) {
            return _modeNameOr(vehicle, static_cast<int>(mode.custom_mode), roleName);
        }
    }
    return roleName;
}

void APMFirmwarePlugin::prepareVehicle(Vehicle *vehicle)
{
    if (vehicle->isOfflineEditingVehicle()) {
        // An offline vehicle has no link that could report a firmware version, so it is taken from
        // the header of the offline parameter file. A header with vehicle class 0 is ignored and
        // the vehicle keeps the version it has.
        const ParamFileHeader header = _parseParameterFileHeader(offlineParameterFile(vehicle));
        if (header.vehicleClass != 0) {
            const QVersionNumber &version = header.version;
            vehicle->setFirmwareVersion(version.majorVersion(), version.minorVersion(), version.microVersion(), FIRMWARE_VERSION_TYPE_OFFICIAL);
        }
    } else {
        requestTelemetryStreams(vehicle);
    }

    SettingsManager *settings = SettingsManager::instance();
    // Settings are read only once the manager reports itself initialized. Until then the video
    // source is unknown and no link is opened.
    if (settings && settings->initialized()
        && (settings->videoSettings()->videoSource()->rawValue().toString() == QStringLiteral("3DR Solo (requires restart)"))) {
        _openSoloVideoLink();
    }
}

void APMFirmwarePlugin::_openSoloVideoLink()
{
    // One link for the whole program: the Solo's video controller only needs to see a client.
    if (_soloVideoSocket) {
        return;
    }
    _soloVideoSocket = new QTcpSocket(this);
    (void) connect(_soloVideoSocket, &QTcpSocket::errorOccurred, this, [](QAbstractSocket::SocketError error) {
        APMFirmwarePluginDetail::showMessage(tr("Error during Solo video link setup: %1").arg(static_cast<int>(error)));
    });
    _soloVideoSocket->connectToHost(QStringLiteral("10.1.1.1"), 5502, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

// Asks the vehicle for the telemetry the station relies on. It may be called repeatedly, as
// filterIncomingMessage does when messages stop coming. The first call also attaches the instance
// data that the other methods look up.
void APMFirmwarePlugin::requestTelemetryStreams(Vehicle *vehicle)
{
    APMFirmwarePluginInstanceData *data = _instanceData(vehicle);
    if (!data) {
        data = new APMFirmwarePluginInstanceData(vehicle);
        // Data of another type may already be attached. Its contents are taken over before it is
        // scheduled for deletion, and deleteLater keeps it alive for code that is still using it
        // in the current event.
        if (FirmwarePluginInstanceData *previous = vehicle->firmwarePluginInstanceData()) {
            data->takeOver(*previous);
            previous->deleteLater();
        }
        vehicle->setFirmwarePluginInstanceData(data);
    }

    SettingsManager *settings = SettingsManager::instance();
    if (settings && settings->initialized() && settings->mavlinkSettings()->apmStartMavlinkStreams()->rawValue().toBool()) {
        APMMavlinkStreamRateSettings *rates = settings->apmMavlinkStreamRateSettings();
        const QList<QPair<Fact *, MAV_DATA_STREAM>> streams = {
            {rates->streamRateRawSensors(), MAV_DATA_STREAM_RAW_SENSORS},
            {rates->streamRateExtendedStatus(), MAV_DATA_STREAM_EXTENDED_STATUS},
            {rates->streamRateRCChannels(), MAV_DATA_STREAM_RC_CHANNELS},
            {rates->streamRatePosition(), MAV_DATA_STREAM_POSITION},
            {rates->streamRateExtra1(), MAV_DATA_STREAM_EXTRA1},
            {rates->streamRateExtra2(), MAV_DATA_STREAM_EXTRA2},
            {rates->streamRateExtra3(), MAV_DATA_STREAM_EXTRA3},
        };
        for (const auto &stream : streams) {
            const int rate = stream.first->rawValue().toInt();
            // A negative rate leaves the stream as the vehicle has it, while 0 is still sent. The
            // test also keeps negative numbers away from the unsigned cast, where -1 would become
            // 65535.
            if (rate >= 0) {
                vehicle->requestDataStream(stream.second, static_cast<uint16_t>(rate));
            }
        }
    }

    // Intervals are in microseconds, so 1000000 asks for one message a second. HOME_POSITION keeps
    // lastHomePositionTime fresh, and EXTENDED_SYS_STATE ends the inference of the flying state
    // from heartbeats in filterIncomingMessage.
    vehicle->sendCommandLong(MAV_COMP_ID_AUTOPILOT1, MAV_CMD_SET_MESSAGE_INTERVAL, false, MAVLINK_MSG_ID_HOME_POSITION, 1000000.0f);
    vehicle->sendCommandLong(MAV_COMP_ID_AUTOPILOT1, MAV_CMD_SET_MESSAGE_INTERVAL, false, MAVLINK_MSG_ID_EXTENDED_SYS_STATE, 1000000.0f);

    // Restarted with each request, which gives the vehicle a full silence period to answer.
    // Otherwise a vehicle that stays silent would be asked again at each heartbeat.
    data->lastBatteryStatusTime.start();
    data->lastHomePositionTime.start();
}

VehicleSetupStatus *APMFirmwarePlugin::autopilotPlugin(Vehicle *vehicle)
{
    return SetupPluginFactory::createFor(SetupPluginFactory::Family::ArduPilot, vehicle);
}

VehicleReadiness *APMFirmwarePlugin::createReadiness(Vehicle *vehicle)
{
    return new APMVehicleReadiness(vehicle);
}

bool APMFirmwarePlugin::hasCapabilities(const Vehicle *vehicle, uint32_t capabilities) const
{
    // Pausing and guided actions are mode changes here: a vehicle whose advertised modes lack
    // the pause or the guided mode cannot do them.
    if ((capabilities & PauseVehicleBit) && offeredFlightMode(vehicle, pauseFlightMode()).isEmpty()) {
        return false;
    }
    if ((capabilities & GuidedModeBit) && offeredFlightMode(vehicle, guidedFlightMode()).isEmpty()) {
        return false;
    }
    // The mask of capability bits a vehicle offers. This value holds for the classes that have no
    // case of their own below.
    uint32_t available = 0x27;
    switch (APMFirmwarePluginDetail::vehicleClassOf(vehicle)) {
    case MOXMAVLink::VehicleClassFixedWing:
        available = 0x37;
        break;
    case MOXMAVLink::VehicleClassMultiRotor:
        available = 0xF7;
        break;
    case MOXMAVLink::VehicleClassVTOL:
        available = 0xB7;
        break;
    case MOXMAVLink::VehicleClassSub:
        available = 0x67;
        break;
    default:
        break;
    }
    // Each requested bit must be offered. A request of 0x30 passes this test for a multirotor, as
    // 0x30 & 0xF7 is 0x30, but not with the default mask, as 0x30 & 0x27 is only 0x20. A request
    // for no bits at all gives true.
    return (capabilities & available) == capabilities;
}

QStringList APMFirmwarePlugin::flightModes(Vehicle *vehicle) const
{
    QStringList names;
    for (const FirmwareFlightMode &mode : flightModeList(vehicle)) {
        // Modes that are not selectable are left out of the user's choice only; setFlightMode
        // searches the whole list and still accepts their names.
        if (mode.userSelectable) {
            names.append(mode.mode_name);
        }
    }
    return names;
}

QString APMFirmwarePlugin::flightMode(const Vehicle *vehicle, uint8_t baseMode, uint32_t customMode) const
{
    // The custom mode number has a meaning only when the base mode carries the custom-mode flag.
    // Without the flag, or for a number that has no name, the result is the translated "Unknown".
    if (baseMode & MAV_MODE_FLAG_CUSTOM_MODE_ENABLED) {
        const QString name = _modeName(vehicle, customMode);
        if (!name.isEmpty()) {
            return name;
        }
    }
    return tr("Unknown");
}

// Finds the numbers to send for a mode name, ignoring case. Both outputs are zeroed before the
// search, so a failed lookup leaves 0 in them and not a stale value.
bool APMFirmwarePlugin::setFlightMode(const Vehicle *vehicle, const QString &flightMode, uint8_t *baseMode, uint32_t *customMode) const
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
    qCWarning(APMFirmwarePluginLog) << "Unknown flight Mode" << flightMode;
    return false;
}

// These four methods name a role by its custom mode number, the same as in the default table: 3
// for Auto, 6 for RTL, 21 for Smart RTL and 4 for Guided. The result is not tied to one vehicle,
// so the callers here pass it through offeredFlightMode or _vehicleModeName before they use it.
QString APMFirmwarePlugin::missionFlightMode() const { return _roleModeName(vehicleCustomMode(3), _missionName); }
QString APMFirmwarePlugin::rtlFlightMode() const { return _roleModeName(vehicleCustomMode(6), _rtlName); }
QString APMFirmwarePlugin::smartRTLFlightMode() const { return _roleModeName(vehicleCustomMode(21), _smartRTLName); }
QString APMFirmwarePlugin::guidedFlightMode() const { return _roleModeName(vehicleCustomMode(4), _guidedName); }

bool APMFirmwarePlugin::isGuidedMode(const Vehicle *vehicle) const
{
    // Both sides are names as this vehicle shows them. A comparison with the plain role name would
    // fail for a vehicle that calls its guided mode something else.
    return flightMode(vehicle, vehicle->baseMode(), vehicle->customMode()) == _vehicleModeName(vehicle, guidedFlightMode());
}

void APMFirmwarePlugin::setGuidedMode(Vehicle *vehicle, bool guidedMode)
{
    if (guidedMode) {
        changeFlightModeAndWait(vehicle, offeredFlightMode(vehicle, guidedFlightMode()));
    } else {
        // No earlier flight mode is remembered, so leaving guided mode means changing to the pause
        // mode.
        pauseVehicle(vehicle);
    }
}

void APMFirmwarePlugin::pauseVehicle(Vehicle *vehicle)
{
    changeFlightModeAndWait(vehicle, offeredFlightMode(vehicle, pauseFlightMode()));
}

void APMFirmwarePlugin::guidedModeRTL(Vehicle *vehicle, bool smartRTL)
{
    changeFlightModeAndWait(vehicle, offeredFlightMode(vehicle, smartRTL ? smartRTLFlightMode() : rtlFlightMode()));
}

double APMFirmwarePlugin::minimumTakeoffAltitudeMeters(Vehicle *vehicle) const
{
    // The first parameter that exists wins, in the order tried below. The two TKOFF_ALT values are
    // in centimetres, so 250 becomes 2.5 m; the others are used as metres. This start value stays
    // when none of them exists.
    double minimum = 3.048;
    if (APMFirmwarePluginDetail::vehicleClassOf(vehicle) == MOXMAVLink::VehicleClassVTOL) {
        if (APMFirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("noremap.Q_PILOT_TKO_ALT_M"))) {
            minimum = APMFirmwarePluginDetail::parameterValue(vehicle, QStringLiteral("noremap.Q_PILOT_TKO_ALT_M")).toDouble();
        } else if (APMFirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("noremap.Q_PILOT_TKOFF_ALT"))) {
            minimum = APMFirmwarePluginDetail::parameterValue(vehicle, QStringLiteral("noremap.Q_PILOT_TKOFF_ALT")).toDouble() / 100.0;
        } else if (APMFirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("Q_RTL_ALT"))) {
            minimum = APMFirmwarePluginDetail::parameterValue(vehicle, QStringLiteral("Q_RTL_ALT")).toDouble();
        }
    } else if (APMFirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("noremap.PILOT_TKO_ALT_M"))) {
        minimum = APMFirmwarePluginDetail::parameterValue(vehicle, QStringLiteral("noremap.PILOT_TKO_ALT_M")).toDouble();
    } else if (APMFirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("noremap.PILOT_TKOFF_ALT"))) {
        minimum = APMFirmwarePluginDetail::parameterValue(vehicle, QStringLiteral("noremap.PILOT_TKOFF_ALT")).toDouble() / 100.0;
    }
    // A parameter set to 0 would give a take-off to no height, so it is treated like a missing
    // one.
    return (minimum == 0.0) ? 3.048 : minimum;
}

double APMFirmwarePlugin::maximumHorizontalSpeedMultirotorMetersSecond(Vehicle *vehicle) const
{
    // WP_SPD is used as it is, while WPNAV_SPEED is in centimetres per second, so 500 gives 5 m/s.
    // NaN tells the caller that the vehicle has neither; haveMRSpeedLimits tests for the same two
    // names.
    if (APMFirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("noremap.WP_SPD"))) {
        return APMFirmwarePluginDetail::parameterValue(vehicle, QStringLiteral("noremap.WP_SPD")).toDouble();
    }
    if (APMFirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("noremap.WPNAV_SPEED"))) {
        return APMFirmwarePluginDetail::parameterValue(vehicle, QStringLiteral("noremap.WPNAV_SPEED")).toDouble() * 0.01;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

double APMFirmwarePlugin::maximumEquivalentAirspeed(Vehicle *vehicle) const
{
    return APMFirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("AIRSPEED_MAX")) ? APMFirmwarePluginDetail::parameterValue(vehicle, QStringLiteral("AIRSPEED_MAX")).toDouble()
                                                                    : std::numeric_limits<double>::quiet_NaN();
}

double APMFirmwarePlugin::minimumEquivalentAirspeed(Vehicle *vehicle) const
{
    return APMFirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("AIRSPEED_MIN")) ? APMFirmwarePluginDetail::parameterValue(vehicle, QStringLiteral("AIRSPEED_MIN")).toDouble()
                                                                    : std::numeric_limits<double>::quiet_NaN();
}

bool APMFirmwarePlugin::hasGripper(const Vehicle *vehicle) const
{
    // The order of the two tests matters, since parameterValue may only be asked for a parameter
    // that exists.
    return APMFirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("GRIP_ENABLE")) && (APMFirmwarePluginDetail::parameterValue(vehicle, QStringLiteral("GRIP_ENABLE")).toInt() == 1);
}

bool APMFirmwarePlugin::haveMRSpeedLimits(Vehicle *vehicle) const
{
    return APMFirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("noremap.WP_SPD")) || APMFirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("noremap.WPNAV_SPEED"));
}

bool APMFirmwarePlugin::haveFWSpeedLimits(Vehicle *vehicle) const
{
    // Both ends of the range are needed. The getters above answer singly, with NaN for the one
    // that is missing.
    return APMFirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("AIRSPEED_MIN")) && APMFirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("AIRSPEED_MAX"));
}

// ---- guided actions ----

bool APMFirmwarePlugin::_guidedTakeoff(Vehicle *vehicle, double altitudeRel)
{
    // A result of true means only that the sequence has been started. A later failure to change
    // the mode or to arm is shown to the user from the callbacks, not returned.
    const int vehicleClass = APMFirmwarePluginDetail::vehicleClassOf(vehicle);
    if ((vehicleClass != MOXMAVLink::VehicleClassMultiRotor) && (vehicleClass != MOXMAVLink::VehicleClassVTOL)) {
        APMFirmwarePluginDetail::showMessage(tr("Vehicle does not support guided takeoff"));
        return false;
    }
    // The altitude above sea level serves only as the sign that the position is known; the command
    // further down carries the relative altitude.
    if (std::isnan(APMFirmwarePluginDetail::factValue(vehicle->altitudeAMSL()))) {
        APMFirmwarePluginDetail::showMessage(tr("Unable to takeoff, vehicle position not known."));
        return false;
    }
    const double minimum = minimumTakeoffAltitudeMeters(vehicle);
    // A request that is NaN or too low is raised to the minimum. With a minimum of 3.048 m, a
    // request of 2 gives 3.048 and one of 10 gives 10.
    const double altitude = (!std::isnan(altitudeRel) && (altitudeRel > minimum)) ? altitudeRel : minimum;
    // Guided mode, then armed, then the take-off command; each step waits for the vehicle.
    changeFlightModeAndWait(vehicle, offeredFlightMode(vehicle, guidedFlightMode()), [this, vehicle, altitude](bool inGuided) {
        if (!inGuided) {
            APMFirmwarePluginDetail::showMessage(tr("Unable to takeoff: Vehicle failed to change to Guided mode."));
            return;
        }
        armAndWait(vehicle, [vehicle, altitude](bool armed) {
            if (!armed) {
                APMFirmwarePluginDetail::showMessage(tr("Unable to takeoff: Vehicle failed to arm."));
                return;
            }
            vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_NAV_TAKEOFF, true, 0, 0, 0, 0, 0, 0, static_cast<float>(altitude));
        });
    });
    return true;
}

void APMFirmwarePlugin::guidedModeTakeoff(Vehicle *vehicle, double altitudeRelative)
{
    (void) _guidedTakeoff(vehicle, altitudeRelative);
}

void APMFirmwarePlugin::startTakeoff(Vehicle *vehicle)
{
    if (vehicle->airborne()) {
        APMFirmwarePluginDetail::showMessage(tr("Unable to start takeoff: Vehicle is already in the air."));
        return;
    }
    // Unlike _guidedTakeoff, this sends no take-off command: once the vehicle is in its take-off
    // mode, arming is the last step.
    changeFlightModeAndWait(vehicle, offeredFlightMode(vehicle, takeoffFlightMode()), [this, vehicle](bool inTakeoffMode) {
        if (!inTakeoffMode) {
            APMFirmwarePluginDetail::showMessage(tr("Unable to start takeoff: Vehicle failed to change to Takeoff mode."));
            return;
        }
        armAndWait(vehicle, [](bool armed) {
            if (!armed) {
                APMFirmwarePluginDetail::showMessage(tr("Unable to start takeoff: Vehicle failed to arm."));
            }
        });
    });
}

void APMFirmwarePlugin::startMission(Vehicle *vehicle)
{
    // There are three ways to start. A vehicle underway needs only the change to the mission mode.
    // Fixed wing and VTOL change to that mode first and arm afterwards, with no start command. The
    // others arm in guided mode and are then sent MAV_CMD_MISSION_START.
    const int vehicleClass = APMFirmwarePluginDetail::vehicleClassOf(vehicle);
    const QString missionMode = offeredFlightMode(vehicle, missionFlightMode());
    // The callbacks below capture these two by value, since they may run after this method has
    // returned and its locals are gone.
    const auto autoModeFailed = []() { APMFirmwarePluginDetail::showMessage(tr("Unable to start mission: Vehicle failed to change to Auto mode.")); };
    const auto armFailed = []() { APMFirmwarePluginDetail::showMessage(tr("Unable to start mission: Vehicle failed to arm.")); };

    if (vehicle->underway()) {
        changeFlightModeAndWait(vehicle, missionMode, [autoModeFailed](bool inAuto) {
            if (!inAuto) {
                autoModeFailed();
            }
        });
        return;
    }

    if ((vehicleClass == MOXMAVLink::VehicleClassFixedWing) || (vehicleClass == MOXMAVLink::VehicleClassVTOL)) {
        changeFlightModeAndWait(vehicle, missionMode, [this, vehicle, autoModeFailed, armFailed](bool inAuto) {
            if (!inAuto) {
                autoModeFailed();
                return;
            }
            armAndWait(vehicle, [armFailed](bool armed) {
                if (!armed) {
                    armFailed();
                }
            });
        });
        return;
    }

    const auto sendMissionStart = [vehicle]() { vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_MISSION_START, true); };
    // Armed but not underway: the guided and arming steps have nothing left to do, so the start
    // command goes out at once.
    if (vehicle->armed()) {
        sendMissionStart();
        return;
    }
    changeFlightModeAndWait(vehicle, offeredFlightMode(vehicle, guidedFlightMode()), [this, vehicle, armFailed, sendMissionStart](bool inGuided) {
        if (!inGuided) {
            APMFirmwarePluginDetail::showMessage(tr("Unable to start mission: Vehicle failed to change to Guided mode."));
            return;
        }
        armAndWait(vehicle, [armFailed, sendMissionStart](bool armed) {
            if (!armed) {
                armFailed();
                return;
            }
            sendMissionStart();
        });
    });
}

// Learns whether the vehicle knows MAV_CMD_DO_REPOSITION. An accepted or unsupported answer is
// final; another result leaves both flags false, so the next go-to tries again. The vehicle comes
// in through the handler's data pointer.
void APMFirmwarePlugin::_doRepositionResult(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack, int failureCode)
{
    Q_UNUSED(compId);
    Q_UNUSED(failureCode);
    auto *vehicle = static_cast<Vehicle *>(resultHandlerData);
    APMFirmwarePluginInstanceData *data = _instanceData(vehicle);
    if (!data || data->repositionSupported || data->repositionUnsupported) {
        return;
    }
    data->repositionSupported = (ack.result == MAV_RESULT_ACCEPTED);
    data->repositionUnsupported = (ack.result == MAV_RESULT_UNSUPPORTED);
    qCDebug(APMFirmwarePluginLog) << "MAV_CMD_DO_REPOSITION learned: supported" << data->repositionSupported << "unsupported"
                                  << data->repositionUnsupported;
}

bool APMFirmwarePlugin::guidedModeGotoLocation(Vehicle *vehicle, const QGeoCoordinate &gotoCoord, double forwardFlightLoiterRadius)
{
    const double altitudeRelative = APMFirmwarePluginDetail::factValue(vehicle->altitudeRelative());
    if (std::isnan(altitudeRelative)) {
        APMFirmwarePluginDetail::showMessage(tr("Unable to go to location, vehicle position not known."));
        return false;
    }

    APMFirmwarePluginInstanceData *data = _instanceData(vehicle);
    // The command is sent unless the vehicle is known not to support it. While that is still
    // unknown, the older way below is started as well, so the request does not depend on the
    // answer. Once support is confirmed, only the command is used.
    if (data && (data->repositionSupported || !data->repositionUnsupported)) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float radius = static_cast<float>(std::fabs(forwardFlightLoiterRadius));
        // The sign of the radius carries the loiter direction: -80 is sent as radius 80 with
        // direction 1, and 80 as radius 80 with direction 0. A radius of 0 has no direction and
        // sends NaN.
        const float direction = (forwardFlightLoiterRadius > 0) ? 0.0f : ((forwardFlightLoiterRadius < 0) ? 1.0f : nan);
        VehicleTypes::MavCmdAckHandlerInfo_s handler;
        handler.resultHandler = [](void *handlerData, int compId, const mavlink_command_ack_t &ack, VehicleTypes::MavCmdResultFailureCode_t code) {
            _doRepositionResult(handlerData, compId, ack, static_cast<int>(code));
        };
        handler.resultHandlerData = vehicle;
        // Errors are not shown, as an unsupported answer is to be expected while support is being
        // learned. The altitude sent is the vehicle's present one above sea level, so it keeps its
        // height on the way.
        vehicle->mavCommandQueue()->sendWorker(true /* commandInt */, false /* showError */, &handler, vehicle->defaultComponentId(),
                                               MAV_CMD_DO_REPOSITION, MAV_FRAME_GLOBAL, -1.0f, MAV_DO_REPOSITION_FLAGS_CHANGE_MODE, radius,
                                               direction, gotoCoord.latitude(), gotoCoord.longitude(),
                                               static_cast<float>(APMFirmwarePluginDetail::factValue(vehicle->altitudeAMSL())));
    }
    if (data && data->repositionSupported) {
        return true;
    }

    // The older way: guided mode, then the target as a guided mission item.
    changeFlightModeAndWait(vehicle, offeredFlightMode(vehicle, guidedFlightMode()), [this, vehicle, gotoCoord](bool inGuided) {
        if (!inGuided) {
            APMFirmwarePluginDetail::showMessage(tr("Unable to go to location: Vehicle failed to change to Guided mode."));
            return;
        }
        QGeoCoordinate target = gotoCoord;
        // Read when the mode change is done, not when the go-to was requested. It replaces
        // whatever altitude gotoCoord carries, because the guided item uses the height the vehicle
        // has at that moment.
        target.setAltitude(APMFirmwarePluginDetail::factValue(vehicle->altitudeRelative()));
        _writeGuidedMissionItem(vehicle, target);
    });
    return true;
}

void APMFirmwarePlugin::_writeGuidedMissionItem(Vehicle *vehicle, const QGeoCoordinate &coordinate)
{
    // A single mission item with current = 2 is ArduPilot's guided-mode target; the mission
    // manager sends it and waits for the vehicle's MISSION_ACK.
    vehicle->missionManager()->writeArduPilotGuidedMissionItem(coordinate, false);
}

void APMFirmwarePlugin::guidedModeChangeAltitude(Vehicle *vehicle, double altitudeChange, bool pauseVehicle)
{
    if (std::isnan(APMFirmwarePluginDetail::factValue(vehicle->altitudeRelative()))) {
        APMFirmwarePluginDetail::showMessage(tr("Unable to change altitude, vehicle altitude not known."));
        return;
    }
    // With the pause requested, the altitude change starts only after the vehicle has confirmed
    // the pause mode. If that fails, the altitude is left alone.
    if (pauseVehicle) {
        changeFlightModeAndWait(vehicle, offeredFlightMode(vehicle, pauseFlightMode()), [this, vehicle, altitudeChange](bool paused) {
            if (!paused) {
                APMFirmwarePluginDetail::showMessage(tr("Unable to pause vehicle."));
                return;
            }
            _changeAltitudeInGuidedMode(vehicle, altitudeChange);
        });
        return;
    }
    _changeAltitudeInGuidedMode(vehicle, altitudeChange);
}

void APMFirmwarePlugin::_changeAltitudeInGuidedMode(Vehicle *vehicle, double altitudeChange)
{
    // Changes under one centimetre are dropped before the mode change, so a zero change does not
    // move the vehicle into guided mode. After a requested pause it then simply stays in the pause
    // mode.
    if (std::fabs(altitudeChange) < 0.01) {
        return;
    }
    changeFlightModeAndWait(vehicle, offeredFlightMode(vehicle, guidedFlightMode()), [vehicle, altitudeChange](bool inGuided) {
        if (!inGuided) {
            APMFirmwarePluginDetail::showMessage(tr("Unable to change altitude: Vehicle failed to change to Guided mode."));
            return;
        }
        _sendAltitudeChange(vehicle, altitudeChange);
    });
}

// Sends the change as an offset from where the vehicle is now. The x and y fields keep the 0 of
// the initialisation, so only the height is to change.
void APMFirmwarePlugin::_sendAltitudeChange(Vehicle *vehicle, double altitudeChange)
{
    mavlink_set_position_target_local_ned_t target{};
    target.time_boot_ms = 0;
    // The field is one byte wide. An id above 255 is sent as 255, because a plain cast would turn
    // 257 into 1 and address another vehicle.
    target.target_system = (vehicle->id() > 255) ? 255 : static_cast<uint8_t>(vehicle->id());
    target.target_component = static_cast<uint8_t>(vehicle->defaultComponentId());
    target.coordinate_frame = MAV_FRAME_LOCAL_OFFSET_NED;
    // The low three bits are clear, which makes the vehicle use the position fields x, y and z;
    // the set bits tell it to ignore the others.
    target.type_mask = 0xFFF8;
    // In the NED frame z points down, so a climb of 5 m is sent as -5.
    target.z = static_cast<float>(-altitudeChange);
    (void) vehicle->sendStationMessage("guidedModeChangeAltitude", [&target](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
        Q_UNUSED(compId);
        (void) mavlink_msg_set_position_target_local_ned_encode_chan(systemId, MAV_COMP_ID_MISSIONPLANNER, channel, message, &target);
    });
}

void APMFirmwarePlugin::guidedModeChangeHeading(Vehicle *vehicle, const QGeoCoordinate &headingCoord)
{
    if (!hasCapabilities(vehicle, ChangeHeadingBit)) {
        APMFirmwarePluginDetail::showMessage(tr("Vehicle does not support guided rotate"));
        return;
    }
    // The turn is sent as a relative angle, so the difference is brought into the range from -180
    // to 180 to take the shorter way round. Heading 350 and bearing 10 give -340, which becomes
    // 20, a clockwise turn. Heading 10 and bearing 350 give 340, which becomes -20.
    float difference = static_cast<float>(vehicle->coordinate().azimuthTo(headingCoord)) - static_cast<float>(APMFirmwarePluginDetail::factValue(vehicle->heading()));
    if (difference < -180.0f) {
        difference += 360.0f;
    }
    if (difference > 180.0f) {
        difference -= 360.0f;
    }
    const float maxYawRate = APMFirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("ATC_RATE_Y_MAX"))
                                 ? APMFirmwarePluginDetail::parameterValue(vehicle, QStringLiteral("ATC_RATE_Y_MAX")).toFloat()
                                 : 0.0f;
    // The angle goes out without its sign, which moves into the direction argument: 1 for
    // clockwise, -1 for counter-clockwise. The 1 after it marks the angle as relative to the
    // present heading.
    vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_CONDITION_YAW, true, std::fabs(difference), maxYawRate,
                             (difference > 0) ? 1.0f : -1.0f, 1.0f, 0, 0, 0);
}

void APMFirmwarePlugin::guidedModeChangeGroundSpeedMetersSecond(Vehicle *vehicle, double groundspeed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first value picks the kind of speed, 1 for ground speed here and 0 for airspeed in the
    // next method. The -1 leaves the throttle unchanged.
    vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_DO_CHANGE_SPEED, true, 1.0f, static_cast<float>(groundspeed), -1.0f, 0.0f,
                             nan, nan, nan);
}

void APMFirmwarePlugin::guidedModeChangeEquivalentAirspeedMetersSecond(Vehicle *vehicle, double airspeedEquiv)
{
    vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_DO_CHANGE_SPEED, true, 0.0f, static_cast<float>(airspeedEquiv), -1.0f, 0.0f,
                             0.0f, 0.0f, 0.0f);
}

void APMFirmwarePlugin::sendGCSMotionReport(Vehicle *vehicle, const GCSMotionReport &motionReport, uint8_t estimationCapabilities)
{
    // Static, so each message is shown once per run and not once per vehicle. Without these flags
    // a series of reports would show the same message over and over.
    static bool homeWarned = false;
    static bool capabilityWarned = false;
    if (!vehicle->homePosition().isValid()) {
        if (!homeWarned) {
            homeWarned = true;
            APMFirmwarePluginDetail::showMessage(tr("Follow failed: Home position not set."));
        }
        return;
    }
    // One of the two bits is enough to go on; only an estimate with neither is turned down.
    if (!(estimationCapabilities & (GCSMotionPosition | 0x04))) {
        if (!capabilityWarned) {
            capabilityWarned = true;
            qCWarning(APMFirmwarePluginLog) << "estimateCapabilities" << estimationCapabilities;
            APMFirmwarePluginDetail::showMessage(tr("Follow failed: Ground station cannot provide required position information."));
        }
        return;
    }

    mavlink_global_position_int_t position{};
    position.time_boot_ms = moxApp() ? static_cast<uint32_t>(moxApp()->millisecondsSinceStart()) : 0;
    position.lat = motionReport.lat_int;
    position.lon = motionReport.lon_int;
    // The altitude is that of the vehicle's home position and not the one of the motion report,
    // and the relative altitude is 0, so the point to follow is placed at home height. The unit is
    // millimetres: 12.5 m becomes 12500.
    position.alt = static_cast<int32_t>(vehicle->homePosition().altitude() * 1000);
    position.relative_alt = 0;
    // Speeds go out in centimetres per second and the heading in hundredths of a degree, so 1.5
    // m/s becomes 150 and 90 degrees become 9000.
    position.vx = static_cast<int16_t>(motionReport.vxMetersPerSec * 100);
    position.vy = static_cast<int16_t>(motionReport.vyMetersPerSec * 100);
    position.vz = static_cast<int16_t>(motionReport.vzMetersPerSec * 100);
    position.hdg = static_cast<uint16_t>(motionReport.headingDegrees * 100);
    (void) vehicle->sendStationMessage("sendGCSMotionReport", [&position](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
        Q_UNUSED(compId);
        (void) mavlink_msg_global_position_int_encode_chan(systemId, MAV_COMP_ID_MISSIONPLANNER, channel, message, &position);
    });
}

// ---- message rewriting ----

uint8_t APMFirmwarePlugin::_reencodeChannel()
{
    // The channel is taken on first use and then kept for the whole run, shared by all vehicles.
    // While there is no LinkManager the value stays invalid and a later call tries again. The
    // encoders call this with reencodeMutex held, so that lock comes before this one.
    static QMutex channelMutex;
    static uint8_t channel = APMFirmwarePluginDetail::invalidChannel;
    QMutexLocker locker(&channelMutex);
    if (channel == APMFirmwarePluginDetail::invalidChannel) {
        if (LinkManager *manager = LinkManager::instance()) {
            channel = manager->allocateMavlinkChannel();
        }
    }
    return channel;
}

// Answers from the record that heartbeats fill in. A component that has sent no heartbeat yet
// counts as not ArduPilot, and its messages pass unchanged.
bool APMFirmwarePlugin::_isApmComponent(uint32_t systemId, uint8_t componentId)
{
    QMutexLocker locker(&_outgoingMutex);
    return _apmComponents.value(systemId).value(componentId, false);
}

// Must list the same messages as the switch in filterIncomingMessage; one that is missing here
// would not reach its handler. It is asked first, so that other messages do not take the mutex in
// _isApmComponent.
bool APMFirmwarePlugin::_adjustsApmMessage(uint32_t messageId)
{
    // The messages filterIncomingMessage adjusts when an ArduPilot component sent them.
    switch (messageId) {
    case MAVLINK_MSG_ID_PARAM_VALUE:
    case MAVLINK_MSG_ID_RC_CHANNELS_RAW:
    case MAVLINK_MSG_ID_RC_CHANNELS:
    case MAVLINK_MSG_ID_STATUSTEXT:
        return true;
    default:
        return false;
    }
}

// Updates the per-vehicle state from a received message and adjusts some messages in place. It
// returns true on all paths, so no message is dropped here.
bool APMFirmwarePlugin::filterIncomingMessage(Vehicle *vehicle, mavlink_message_t *message)
{
    // Only these messages need the vehicle's instance data: looking it up for every message
    // would load that object (a cache miss per message with many vehicles) for nothing.
    const uint32_t messageId = message->msgid;
    const bool needsData = (messageId == MAVLINK_MSG_ID_HEARTBEAT) || (messageId == MAVLINK_MSG_ID_EXTENDED_SYS_STATE)
                           || (messageId == MAVLINK_MSG_ID_BATTERY_STATUS) || (messageId == MAVLINK_MSG_ID_HOME_POSITION);
    APMFirmwarePluginInstanceData *data = needsData ? _instanceData(vehicle) : nullptr;
    // The streams are looked after once a heartbeat (a second): a clock reading for every
    // message of a fast stream would cost more than the rest of this filter.
    bool watchStreams = false;

    if (message->msgid == MAVLINK_MSG_ID_HEARTBEAT) {
        watchStreams = true;
        mavlink_heartbeat_t heartbeat;
        mavlink_msg_heartbeat_decode(message, &heartbeat);
        // Until EXTENDED_SYS_STATE has been seen, underway is inferred from the autopilot's
        // heartbeat: armed, and in the active, critical or emergency state. Once
        // reportsLandedState is set, heartbeats leave that state alone.
        if (message->compid == MAV_COMP_ID_AUTOPILOT1 && !(data && data->reportsLandedState)) {
            const bool armed = (heartbeat.base_mode & MAV_MODE_FLAG_SAFETY_ARMED) != 0;
            const bool flying = (heartbeat.system_status == MAV_STATE_ACTIVE) || (heartbeat.system_status == MAV_STATE_CRITICAL)
                                || (heartbeat.system_status == MAV_STATE_EMERGENCY);
            vehicle->setUnderway(armed && flying);
        }
        // The record is read through _isApmComponent on the outgoing path too, so it is written
        // under the same mutex.
        QMutexLocker locker(&_outgoingMutex);
        _apmComponents[message->sysid][message->compid] = (heartbeat.autopilot == MAV_AUTOPILOT_ARDUPILOTMEGA);
        // Written after the sender's own entry on purpose: a heartbeat from the UDP bridge itself
        // may name ArduPilot as its autopilot, and this line overrides that, so the bridge's
        // parameters are not re-encoded.
        _apmComponents[message->sysid][MAV_COMP_ID_UDP_BRIDGE] = false;
    } else if ((message->msgid == MAVLINK_MSG_ID_EXTENDED_SYS_STATE) && data && (message->compid == MAV_COMP_ID_AUTOPILOT1)) {
        data->reportsLandedState = true;
    } else if ((message->msgid == MAVLINK_MSG_ID_BATTERY_STATUS) && data) {
        data->lastBatteryStatusTime.start();
    } else if ((message->msgid == MAVLINK_MSG_ID_HOME_POSITION) && data) {
        data->lastHomePositionTime.start();
    } else if (_adjustsApmMessage(message->msgid) && _isApmComponent(vehicle->id(), message->compid)) {
        switch (message->msgid) {
        case MAVLINK_MSG_ID_PARAM_VALUE:
            _handleIncomingParamValue(message);
            break;
        case MAVLINK_MSG_ID_RC_CHANNELS_RAW:
            _handleIncomingRcChannelsRaw(message);
            break;
        case MAVLINK_MSG_ID_RC_CHANNELS:
            _handleIncomingRcChannels(message);
            break;
        case MAVLINK_MSG_ID_STATUSTEXT:
            return _adjustCalibrationMessageSeverity(vehicle, message);
        default:
            break;
        }
    }

    if (watchStreams && data) {
        // Streams are asked for again once either message has been missing for more than ten
        // whole seconds.
        constexpr qint64 streamSilenceMs = 11000;
        // One clock reading for both.
        QElapsedTimer now;
        now.start();
        // One missing message is enough to ask for all the streams again, as the request does not
        // distinguish between them.
        if ((data->lastBatteryStatusTime.msecsTo(now) >= streamSilenceMs) || (data->lastHomePositionTime.msecsTo(now) >= streamSilenceMs)) {
            requestTelemetryStreams(vehicle);
        }
    }
    return true;
}

// ArduPilot sends a parameter as a plain number in the float field, whatever its type. This
// handler replaces it with the bytes of the declared type: a uint8 of 5 arrives as 5.0f and leaves
// with 5 in its first byte and 0 in the other three. _handleOutgoingParamSetThreadSafe does the
// reverse.
void APMFirmwarePlugin::_handleIncomingParamValue(mavlink_message_t *message)
{
    if (!APMFirmwarePluginDetail::onGuiThread()) {
        qCCritical(APMFirmwarePluginLog) << "Parameter re-encoding requires the application thread";
        return;
    }
    mavlink_param_value_t paramValue;
    mavlink_msg_param_value_decode(message, &paramValue);

    union {
        float f;
        uint8_t u8;
        int8_t i8;
        uint16_t u16;
        int16_t i16;
        uint32_t u32;
        int32_t i32;
    } bytes;
    // Zeroed as a whole, because the narrow members fill only one or two of the four bytes that
    // are copied out below.
    bytes.u32 = 0;
    switch (paramValue.param_type) {
    case MAV_PARAM_TYPE_UINT8:
    case MAV_PARAM_TYPE_INT8:
        // The step through a signed integer keeps negative values right: -1.0 becomes -1 and then
        // 0xFF, which is the byte of an int8 -1. Converting a negative float straight to an
        // unsigned type is undefined in C++.
        bytes.u8 = static_cast<uint8_t>(static_cast<int32_t>(paramValue.param_value));
        break;
    case MAV_PARAM_TYPE_UINT16:
    case MAV_PARAM_TYPE_INT16:
        bytes.u16 = static_cast<uint16_t>(static_cast<int32_t>(paramValue.param_value));
        break;
    case MAV_PARAM_TYPE_UINT32:
        // The 64-bit step is needed because a uint32 can exceed 2147483647, the largest value an
        // int32_t holds.
        bytes.u32 = static_cast<uint32_t>(static_cast<int64_t>(paramValue.param_value));
        break;
    case MAV_PARAM_TYPE_INT32:
        bytes.i32 = static_cast<int32_t>(paramValue.param_value);
        break;
    case MAV_PARAM_TYPE_REAL32:
        bytes.f = paramValue.param_value;
        break;
    default:
        qCCritical(APMFirmwarePluginLog) << "Invalid/Unsupported data type used in parameter:" << paramValue.param_type;
        break;
    }
    // Copied as bytes, since an assignment to the float field would convert the integer back into
    // a number.
    std::memcpy(&paramValue.param_value, &bytes.u32, sizeof(float));

    // A changed payload needs a new checksum, so the whole message is packed again, under the
    // system and component id of its sender.
    QMutexLocker locker(&APMFirmwarePluginDetail::reencodeMutex());
    (void) mavlink_msg_param_value_encode_chan(message->sysid, message->compid, _reencodeChannel(), message, &paramValue);
}

void APMFirmwarePlugin::_handleIncomingRcChannels(mavlink_message_t *message)
{
    mavlink_rc_channels_t channels;
    mavlink_msg_rc_channels_decode(message, &channels);
    // 255 is MAVLink's mark for an unknown signal strength, and scaling it would turn it into a
    // plausible reading, so it passes as it is, like 0. Other values become percent: 127 gives 50
    // and 254 gives 100.
    if ((channels.rssi == 0) || (channels.rssi == 255)) {
        return;
    }
    channels.rssi = static_cast<uint8_t>(channels.rssi / 254.0 * 100.0);
    // Re-packed on the station's own re-encoding channel, keeping the sender: the outgoing
    // sequence of the vehicle's link is left alone.
    QMutexLocker locker(&APMFirmwarePluginDetail::reencodeMutex());
    (void) mavlink_msg_rc_channels_encode_chan(message->sysid, message->compid, _reencodeChannel(), message, &channels);
}

void APMFirmwarePlugin::_handleIncomingRcChannelsRaw(mavlink_message_t *message)
{
    mavlink_rc_channels_raw_t channels;
    mavlink_msg_rc_channels_raw_decode(message, &channels);
    // The same two values are left alone here, and the message is then not re-packed at all.
    if ((channels.rssi == 0) || (channels.rssi == 255)) {
        return;
    }
    channels.rssi = static_cast<uint8_t>(channels.rssi / 255.0 * 100.0);
    QMutexLocker locker(&APMFirmwarePluginDetail::reencodeMutex());
    (void) mavlink_msg_rc_channels_raw_encode_chan(message->sysid, message->compid, _reencodeChannel(), message, &channels);
}

// The comparison is exact and case-sensitive, so the name must arrive spelled as in this list.
bool APMFirmwarePlugin::isCoaxialFrameName(const QString &frameName)
{
    static const QStringList coaxialFrames = {QStringLiteral("Y6"), QStringLiteral("OCTA_QUAD"), QStringLiteral("COAX"),
                                              QStringLiteral("QUAD/PLUS")};
    return coaxialFrames.contains(frameName);
}

// Does two things with a status text: calibration prompts and the success message are set to info
// severity, and a frame announcement is remembered for hasCoaxialMotors. Other texts pass
// unchanged.
bool APMFirmwarePlugin::_adjustCalibrationMessageSeverity(Vehicle *vehicle, mavlink_message_t *message)
{
    mavlink_statustext_t statusText;
    mavlink_msg_statustext_decode(message, &statusText);
    // A text that fills its field completely has no terminator, so the length is bounded by the
    // size of the field.
    const QString text = QString::fromUtf8(statusText.text, static_cast<int>(strnlen(statusText.text, sizeof(statusText.text))));

    if (text.contains(QStringLiteral("Place vehicle")) || text.contains(QStringLiteral("Calibration successful"))) {
        // Off the application thread the message keeps its original severity but is still passed
        // on.
        if (!APMFirmwarePluginDetail::onGuiThread()) {
            qCCritical(APMFirmwarePluginLog) << "Status text re-encoding requires the application thread";
            return true;
        }
        statusText.severity = MAV_SEVERITY_INFO;
        QMutexLocker locker(&APMFirmwarePluginDetail::reencodeMutex());
        (void) mavlink_msg_statustext_encode_chan(message->sysid, message->compid, _reencodeChannel(), message, &statusText);
        return true;
    }

    // Captures the word after "Frame: " up to the next white space. "Frame: Y6 X" captures Y6,
    // which marks the vehicle as coaxial. A later announcement overwrites the flag, so the last
    // one counts.
    static const QRegularExpression frameText(QStringLiteral("^Frame: (\\S*)"));
    const QRegularExpressionMatch match = frameText.match(text);
    if (match.hasMatch()) {
        if (APMFirmwarePluginInstanceData *data = _instanceData(vehicle)) {
            data->coaxialFrame = isCoaxialFrameName(match.captured(1));
        }
    }
    return true;
}

bool APMFirmwarePlugin::hasCoaxialMotors(Vehicle *vehicle) const
{
    const APMFirmwarePluginInstanceData *data = _instanceData(vehicle);
    // False until a frame announcement has been seen, and also when the vehicle has no instance
    // data.
    return data && data->coaxialFrame;
}

void APMFirmwarePlugin::rewriteOutgoingMessage(Vehicle *vehicle, LinkInterface *outgoingLink, mavlink_message_t *message)
{
    Q_UNUSED(vehicle);
    // Only PARAM_SET needs a change on the way out, so other messages leave without a decode or a
    // lock.
    if (message->msgid == MAVLINK_MSG_ID_PARAM_SET) {
        _handleOutgoingParamSetThreadSafe(outgoingLink, message);
    }
}

void APMFirmwarePlugin::_handleOutgoingParamSetThreadSafe(LinkInterface *outgoingLink, mavlink_message_t *message)
{
    mavlink_param_set_t paramSet;
    mavlink_msg_param_set_decode(message, &paramSet);
    // A non-zero ext_target_system takes precedence over the one-byte target in the payload, so
    // the lookup uses the system that is really addressed.
    const uint32_t targetSystem = message->ext_target_system ? message->ext_target_system : paramSet.target_system;
    // Checked before the lock further down, as _isApmComponent takes and releases the same mutex
    // itself.
    if (!_isApmComponent(targetSystem, paramSet.target_component)) {
        return;
    }

    union {
        float f;
        uint8_t u8;
        int8_t i8;
        uint16_t u16;
        int16_t i16;
        uint32_t u32;
        int32_t i32;
    } bytes;
    // The float field holds the bytes of the typed value, while ArduPilot wants the number itself.
    // For a uint8 the first byte is read, so a stored 5 goes out as 5.0f. A REAL32 is already a
    // number and needs no conversion.
    std::memcpy(&bytes.u32, &paramSet.param_value, sizeof(float));
    switch (paramSet.param_type) {
    case MAV_PARAM_TYPE_UINT8:
        paramSet.param_value = static_cast<float>(bytes.u8);
        break;
    case MAV_PARAM_TYPE_INT8:
        paramSet.param_value = static_cast<float>(bytes.i8);
        break;
    case MAV_PARAM_TYPE_UINT16:
        paramSet.param_value = static_cast<float>(bytes.u16);
        break;
    case MAV_PARAM_TYPE_INT16:
        paramSet.param_value = static_cast<float>(bytes.i16);
        break;
    case MAV_PARAM_TYPE_UINT32:
        paramSet.param_value = static_cast<float>(bytes.u32);
        break;
    case MAV_PARAM_TYPE_INT32:
        paramSet.param_value = static_cast<float>(bytes.i32);
        break;
    case MAV_PARAM_TYPE_REAL32:
        break;
    default:
        qCCritical(APMFirmwarePluginLog) << "Invalid/Unsupported data type used in parameter:" << paramSet.param_type;
        break;
    }

    // Finalizing uses the sequence counter of the link's channel, so it is done under the lock.
    // The message is rebuilt in place with the sender's ids and the extended target it already
    // had.
    QMutexLocker locker(&_outgoingMutex);
    (void) mavlink_finalize_payload_chan(message, message->sysid, message->compid, outgoingLink->mavlinkChannel(), MAVLINK_MSG_ID_PARAM_SET,
                                         &paramSet, MAVLINK_MSG_ID_PARAM_SET_MIN_LEN, MAVLINK_MSG_ID_PARAM_SET_LEN,
                                         MAVLINK_MSG_ID_PARAM_SET_CRC, message->ext_target_system);
}

// ---- missions, resources ----

QList<int> APMFirmwarePlugin::availableMissionCommands(int vehicleClass) const
{
    // The command numbers offered for each class. The branches below add more for some classes,
    // and a class named in neither of them gets this list alone.
    QList<int> commands = {16, 17, 18, 19, 20, 30, 31, 82, 92, 93, 112, 114, 115, 176, 177, 178, 179, 181, 182, 183, 184,
                           189, 201, 202, 203, 205, 1000, 206, 2000, 2001, 2500, 2501, 207, 208, 210, 211, 222, 212};
    if ((vehicleClass == MOXMAVLink::VehicleClassGeneric) || (vehicleClass == MOXMAVLink::VehicleClassVTOL)) {
        commands << 84 << 85 << 3000 << 21 << 22;
    } else if ((vehicleClass == MOXMAVLink::VehicleClassFixedWing) || (vehicleClass == MOXMAVLink::VehicleClassMultiRotor)) {
        commands << 21 << 22;
    }
    SettingsManager *settings = SettingsManager::instance();
    // The gate command is offered only when the user has switched it on; before the settings are
    // ready it is left out.
    if (settings && settings->initialized() && settings->planViewSettings()->useConditionGate()->rawValue().toBool()) {
        commands << MAV_CMD_CONDITION_GATE;
    }
    return commands;
}

QString APMFirmwarePlugin::missionCommandOverrides(int vehicleClass) const
{
    switch (vehicleClass) {
    case MOXMAVLink::VehicleClassGeneric:
        return QStringLiteral(":/json/APM-MavCmdInfoCommon.json");
    case MOXMAVLink::VehicleClassFixedWing:
        return QStringLiteral(":/json/APM-MavCmdInfoFixedWing.json");
    case MOXMAVLink::VehicleClassMultiRotor:
        return QStringLiteral(":/json/APM-MavCmdInfoMultiRotor.json");
    case MOXMAVLink::VehicleClassRoverBoat:
        return QStringLiteral(":/json/APM-MavCmdInfoRover.json");
    case MOXMAVLink::VehicleClassSub:
        return QStringLiteral(":/json/APM-MavCmdInfoSub.json");
    case MOXMAVLink::VehicleClassVTOL:
        return QStringLiteral(":/json/APM-MavCmdInfoVTOL.json");
    default:
        // A class without a case above gives an empty path, so a new vehicle class needs its own
        // entry here.
        qCWarning(APMFirmwarePluginLog) << "APMFirmwarePlugin::missionCommandOverrides called with bad VehicleClass_t:" << vehicleClass;
        return QString();
    }
}

QVariant APMFirmwarePlugin::expandedToolbarIndicatorSource(const Vehicle *vehicle, const QString &indicatorName) const
{
    if (indicatorName == QStringLiteral("Battery")) {
        return QVariant::fromValue(QUrl(QStringLiteral("qrc:/qml/Aerivon/FirmwarePlugin/APM/APMBatteryIndicator.qml")));
    }
    if ((indicatorName == QStringLiteral("FlightMode")) && (APMFirmwarePluginDetail::vehicleClassOf(vehicle) == MOXMAVLink::VehicleClassMultiRotor)) {
        return QVariant::fromValue(QUrl(QStringLiteral("qrc:/qml/Aerivon/FirmwarePlugin/APM/APMFlightModeIndicator.qml")));
    }
    // An invalid QVariant says that this plugin has no expanded page of its own for the indicator.
    return QVariant();
}

const QVariantList &APMFirmwarePlugin::toolIndicators(const Vehicle *vehicle)
{
    // Built on the first call and then kept, since the caller gets a reference and the list must
    // outlive the call. Later calls return the same list without asking the base class again.
    if (_apmToolIndicators.isEmpty()) {
        _apmToolIndicators = FirmwarePlugin::toolIndicators(vehicle);
        _apmToolIndicators.append(
            QVariant::fromValue(QUrl::fromUserInput(QStringLiteral("qrc:/qml/Aerivon/FirmwarePlugin/APM/APMSupportForwardingIndicator.qml"))));
    }
    return _apmToolIndicators;
}

QString APMFirmwarePlugin::getHobbsMeter(Vehicle *vehicle) const
{
    const uint64_t seconds = APMFirmwarePluginDetail::parameterExists(vehicle, QStringLiteral("STAT_FLTTIME"))
                                 ? APMFirmwarePluginDetail::parameterValue(vehicle, QStringLiteral("STAT_FLTTIME")).toUInt()
                                 : 0;
    qCDebug(APMFirmwarePluginLog) << "Hobbs Meter raw Ardupilot(s):" << seconds;
    // Hours, minutes and seconds, so 3725 seconds give 0001:02:05. Hours are padded to four digits
    // and grow wider beyond 9999. Without STAT_FLTTIME the text is 0000:00:00.
    const QString text = QString::asprintf("%04d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>((seconds % 3600) / 60),
                                           static_cast<int>(seconds % 60));
    qCDebug(APMFirmwarePluginLog) << "Hobbs Meter string:" << text;
    return text;
}

// The names become part of the resource paths in internalParameterMetaDataFile, so they must match
// the spelling of the files. VTOL shares the Plane files.
QString APMFirmwarePlugin::_vehicleClassToString(int vehicleClass)
{
    switch (vehicleClass) {
    case MOXMAVLink::VehicleClassFixedWing:
    case MOXMAVLink::VehicleClassVTOL:
        return QStringLiteral("Plane");
    case MOXMAVLink::VehicleClassMultiRotor:
        return QStringLiteral("Copter");
    case MOXMAVLink::VehicleClassRoverBoat:
        return QStringLiteral("Rover");
    case MOXMAVLink::VehicleClassSub:
        return QStringLiteral("Sub");
    default:
        qCWarning(APMFirmwarePluginLog) << "APMFirmwarePlugin::_vehicleClassToString called with bad VehicleClass_t:" << vehicleClass;
        return QString();
    }
}

// Looks for the metadata file that fits a firmware version best: the version itself first, then
// older ones downwards, and at last the lowest 4.x file there is.
QString APMFirmwarePlugin::internalParameterMetaDataFile(const QString &vehicleName, int majorVersion, int minorVersion)
{
    const auto resource = [&vehicleName](int major, int minor) {
        return QStringLiteral(":/FirmwarePlugin/APM/APMParameterFactMetaData.%1.%2.%3.json").arg(vehicleName).arg(major).arg(minor);
    };
    int major = majorVersion;
    int minor = minorVersion;
    // Goes down one minor version at a time, and from minor 1 on to minor 10 of the major before.
    // Version 5.2 tries 5.2, 5.1, 4.10, 4.9 and so on down to 4.1; the step to 3.10 then ends the
    // loop.
    while ((major >= 4) && (minor > 0)) {
        const QString path = resource(major, minor);
        if (QFile::exists(path)) {
            return path;
        }
        if (minor == 1) {
            --major;
            minor = 10;
        } else {
            --minor;
        }
    }
    // Reached when the walk above found nothing, and directly for a minor version of 0 or a major
    // version below 4. It counts upwards, so 4.0 is tried first and the oldest file present is
    // used.
    for (int fallbackMinor = 0; fallbackMinor <= 9; ++fallbackMinor) {
        const QString path = resource(4, fallbackMinor);
        if (QFile::exists(path)) {
            return path;
        }
    }
    qCWarning(APMFirmwarePluginLog) << "APMFirmwarePlugin::_internalParameterMetaDataFile" << "Meta Data File Not Found";
    return QString();
}

QString APMFirmwarePlugin::_internalParameterMetaDataFile(const Vehicle *vehicle) const
{
    const int vehicleClass = APMFirmwarePluginDetail::vehicleClassOf(vehicle);
    const QString vehicleName = _vehicleClassToString(vehicleClass);
    // _vehicleClassToString gives an empty name for a class it does not know, and no resource path
    // can be built from that.
    if (vehicleName.isEmpty()) {
        qCWarning(APMFirmwarePluginLog) << "APMFirmwarePlugin::_internalParameterMetaDataFile" << "called with bad VehicleClass_t:" << vehicleClass;
        return QString();
    }
    return internalParameterMetaDataFile(vehicleName, vehicle->firmwareMajorVersion(), vehicle->firmwareMinorVersion());
}

ParameterMetaData *APMFirmwarePlugin::createParameterMetaData()
{
    return new APMParameterMetaData(this);
}

QString APMFirmwarePlugin::_getLatestVersionFileUrl(Vehicle *vehicle) const
{
    const QString kind = _versionFileKind();
    // A vehicle without a version file kind gets an empty URL and a warning, so the caller must be
    // ready for an empty result.
    if (kind.isEmpty()) {
        qCWarning(APMFirmwarePluginLog) << "APMFirmwarePlugin::_getLatestVersionFileUrl Unknown vehicle firmware type" << vehicle->vehicleType();
        return QString();
    }
    const QString &urlTemplate = APMFirmwarePluginDetail::versionUrlTemplate();
    return urlTemplate.isEmpty() ? QString() : urlTemplate.arg(kind);
}

APMFirmwarePlugin::ParamFileHeader APMFirmwarePlugin::_parseParameterFileHeader(const QString &path)
{
    ParamFileHeader header;
    QFile file(path);
    // A path that is empty or cannot be opened gives a default header and no error. Callers
    // therefore have to look at a field, as prepareVehicle does with vehicleClass.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return header;
    }
    const ParameterFileHeaderText text = ParameterFileHeaderText::read(file);
    header.firmwareType = (text.stack == QStringLiteral("ArduPilot")) ? MAV_AUTOPILOT_ARDUPILOTMEGA
                          : (text.stack == QStringLiteral("PX4 Pro")) ? MAV_AUTOPILOT_PX4
                                                                     : 0;
    // A header that names no vehicle keeps the default class, so an empty name is not run through
    // the conversion.
    if (!text.vehicle.isEmpty()) {
        header.vehicleClass = MOXMAVLink::vehicleClassFromString(text.vehicle);
    }
    header.version = QVersionNumber::fromString(text.version);
    // A header without a version type is taken to describe an official release.
    header.versionType = text.versionType.isEmpty() ? static_cast<uint8_t>(FIRMWARE_VERSION_TYPE_OFFICIAL)
                                                    : static_cast<uint8_t>(MOXMAVLink::firmwareVersionTypeFromString(text.versionType));
    header.gitRevision = text.gitRevision;
    return header;
}

void APMFirmwarePlugin::_installModeTable(const QList<ModeTableRow> &rows, const char *translationContext)
{
    FlightModeList modes;
    // Cleared so that no number from an earlier table keeps its old name.
    _translatedNames.clear();
    for (const ModeTableRow &row : rows) {
        // The rows hold plain text, and the lookup happens here with the context the caller gives.
        // The translated name goes into both the map and the mode list, so the two agree.
        const QString name = QCoreApplication::translate(translationContext, row.name);
        _translatedNames.insert(row.customMode, name);
        FirmwareFlightMode mode;
        mode.mode_name = name;
        mode.standard_mode = 0;
        mode.custom_mode = row.customMode;
        mode.userSelectable = row.userSelectable;
        mode.advanced = true;
        modes.append(mode);
    }
    // Applied once the list is complete, so the new table takes effect in one step and not row by
    // row.
    applyAvailableFlightModes(modes);
}
