/*
 * Supplies the default behaviour that firmware-specific plugins override. Flight modes come from
 * two places: the plugin's own list, shared by its vehicles, and a list kept in a vehicle's
 * instance data once it has announced its modes. flightModeList() and _modeName() pick between
 * them, and the mode queries build on those two. Guided actions end in a not-supported message
 * here, apart from the region-of-interest command. The rest checks a downloaded file for a newer
 * stable release, chooses and maintains cached parameter metadata, and offers helpers that request
 * arming or a mode change and then call back or report.
 */
#include "FirmwarePlugin.h"

#include "CameraFactory.h"
#include "FactMetaData.h"
#include "LinkInterface.h"
#include "MAVLinkProtocol.h"
#include "MOXApplication.h"
#include "MOXCompression.h"
#include "MOXFileDownload.h"
#include "MOXFileHelper.h"
#include "MOXMAVLink.h"
#include "MOXStaticTables.h"
#include "MOXVersionCheck.h"
#include "ParameterMetaData.h"
#include "SetupPluginFactory.h"
#include "Vehicle.h"
#include "VehicleReadiness.h"
#include "VehicleStateRequests.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(FirmwarePluginLog, "FirmwarePlugin.FirmwarePlugin")

namespace FirmwarePluginDetail {

void showMessage(const QString &message)
{
    MOX::showAppMessage(message);
}

void showGuidedModeNotSupported()
{
    showMessage(MOXStaticTables::guidedModeNotSupportedText);
}

} // namespace FirmwarePluginDetail

FirmwarePluginInstanceData::FirmwarePluginInstanceData(QObject *parent)
    : QObject(parent)
{
}

FirmwarePluginInstanceData::~FirmwarePluginInstanceData() = default;

FirmwarePluginInstanceData::CommandSupport FirmwarePluginInstanceData::commandSupport(int command) const
{
    Q_UNUSED(command);
    return Unknown;
}

// Copies what was learned by another instance. The mode list and its name map have to move
// together: once the list isn't empty, _modeName() reads only the map, so a list without its names
// would leave the modes nameless.
void FirmwarePluginInstanceData::takeOver(const FirmwarePluginInstanceData &other)
{
    learnedCommandSupport = other.learnedCommandSupport;
    flightModes = other.flightModes;
    flightModeNames = other.flightModeNames;
}

FirmwarePlugin::FirmwarePlugin(QObject *parent)
    : QObject(parent)
{
    qCDebug(FirmwarePluginLog) << this;
}

FirmwarePlugin::~FirmwarePlugin()
{
    qCDebug(FirmwarePluginLog) << this;
}

void FirmwarePlugin::prepareVehicle(Vehicle *vehicle)
{
    Q_UNUSED(vehicle);
}

// Starts an asynchronous check whose result arrives in _versionFileDownloadFinished(). An empty
// URL, which the base class returns, means there is nothing to check.
void FirmwarePlugin::checkIfIsLatestStable(Vehicle *vehicle)
{
    const QString url = _getLatestVersionFileUrl(vehicle);
    qCDebug(FirmwarePluginLog) << "Downloading" << url;
    if (url.isEmpty()) {
        return;
    }

    auto *download = new MOXFileDownload(vehicle);
    // The download ends later, when the plugin or the vehicle may be gone. A QPointer turns null
    // on destruction, so the lambda can skip the result instead of using a dangling pointer.
    const QPointer<FirmwarePlugin> plugin(this);
    const QPointer<Vehicle> guardedVehicle(vehicle);
    (void) connect(download, &MOXFileDownload::finished, download,
                   [plugin, guardedVehicle, url, download](bool success, const QString &localFile, const QString &errorMessage) {
                       if (success && plugin && guardedVehicle) {
                           plugin->_versionFileDownloadFinished(url, localFile, guardedVehicle);
                       } else if (!success && !errorMessage.isEmpty()) {
                           qCDebug(FirmwarePluginLog) << "Failed to download the latest fw version file. Error:" << errorMessage;
                       }
                       download->deleteLater();
                   });
    if (!download->start(url)) {
        download->deleteLater();
    }
}

// Takes the first capture group of latestVersionPattern() from the file, compares it with the
// running firmware and goes on only for an official build that is older. The vehicle's record of
// the new version is updated first; then the user is told, unless that release was announced
// before.
void FirmwarePlugin::_versionFileDownloadFinished(const QString &remoteFile, const QString &localFile, Vehicle *vehicle)
{
    qCDebug(FirmwarePluginLog) << "Download complete" << remoteFile << localFile;
    QFile versionFile(localFile);
    if (!versionFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(FirmwarePluginLog) << "Error opening downloaded version file.";
        return;
    }
    const QString contents = QString::fromUtf8(versionFile.readAll());
    const QRegularExpression pattern(latestVersionPattern(), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pattern.match(contents);
    qCDebug(FirmwarePluginLog) << "Looking for version number...";
    // An empty pattern matches any text, so it is rejected explicitly; otherwise an empty version
    // would be compared.
    if (latestVersionPattern().isEmpty() || !match.hasMatch()) {
        qCWarning(FirmwarePluginLog) << "Unable to parse version info from file" << remoteFile;
        return;
    }

    const QString version = match.captured(1);
    qCDebug(FirmwarePluginLog) << "Latest stable version = " << version;
    if ((vehicle->firmwareVersionType() != FIRMWARE_VERSION_TYPE_OFFICIAL) || (versionCompare(vehicle, version) >= 0)) {
        return;
    }

    const QString running = QStringLiteral("%1.%2.%3")
                                .arg(vehicle->firmwareMajorVersion())
                                .arg(vehicle->firmwareMinorVersion())
                                .arg(vehicle->firmwarePatchVersion());
    if (version != vehicle->newStableFirmwareVersion()) {
        vehicle->setNewStableFirmwareVersion(version);
    }

    QSettings settings;
    settings.beginGroup(QStringLiteral("LastNotifiedStableFirmware"));
    // The key joins firmware and vehicle class, so vehicles of the same kind share one stored
    // version. It lives in QSettings, so a release already announced is still known after a
    // restart.
    const QString key = firmwareVehicleKey(vehicle);
    const QString lastNotified = settings.value(key).toString();
    if (compareVersionStrings(version, lastNotified)) {
        settings.setValue(key, version);
        if (MOXApplication *app = moxApp()) {
            app->showAppMessage(tr("Vehicle is not running latest stable firmware! Running %1, latest stable is %2.").arg(running, version),
                                QString());
        }
    }
}

QString FirmwarePlugin::_getLatestVersionFileUrl(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return QString();
}

// Returns 1, 0 or -1 as the running version is newer, equal or older. For 4.5.1 against 4.5.3 the
// first two parts tie and the third gives -1; for 4.6.0 against 4.5.9 the second part decides and
// gives 1. A text without exactly three parts also gives -1, which callers can't tell from an
// older version.
int FirmwarePlugin::versionCompare(const Vehicle *vehicle, const QString &versionText)
{
    const QStringList parts = versionText.split(QLatin1Char('.'));
    if (parts.count() != 3) {
        qCWarning(FirmwarePluginLog) << "Error parsing version number: wrong format";
        return -1;
    }
    const int wanted[3] = {parts[0].toInt(), parts[1].toInt(), parts[2].toInt()};
    const int running[3] = {vehicle->firmwareMajorVersion(), vehicle->firmwareMinorVersion(), vehicle->firmwarePatchVersion()};
    for (int i = 0; i < 3; ++i) {
        if (running[i] != wanted[i]) {
            return (running[i] > wanted[i]) ? 1 : -1;
        }
    }
    return 0;
}

VehicleReadiness *FirmwarePlugin::createReadiness(Vehicle *vehicle)
{
    return new VehicleReadiness(vehicle);
}

VehicleSetupStatus *FirmwarePlugin::autopilotPlugin(Vehicle *vehicle)
{
    return SetupPluginFactory::createFor(SetupPluginFactory::Family::Generic, vehicle);
}

// A list announced by the vehicle replaces the plugin's shared list completely; the two aren't
// merged. No vehicle, no instance data or an empty announced list leads back to the shared one.
// The reference points into one of these lists, so its contents change when
// applyAvailableFlightModes() runs.
const FlightModeList &FirmwarePlugin::flightModeList(const Vehicle *vehicle) const
{
    if (vehicle) {
        if (const FirmwarePluginInstanceData *data = vehicle->firmwarePluginInstanceData(); data && !data->flightModes.isEmpty()) {
            return data->flightModes;
        }
    }
    return _flightModeList;
}

// Uses the same test as flightModeList(), so names and list come from the same source. If the
// vehicle announced modes but not this number, the result is empty even when the shared table
// knows a name.
QString FirmwarePlugin::_modeName(const Vehicle *vehicle, uint32_t customMode) const
{
    if (vehicle) {
        if (const FirmwarePluginInstanceData *data = vehicle->firmwarePluginInstanceData(); data && !data->flightModes.isEmpty()) {
            return data->flightModeNames.value(customMode);
        }
    }
    return _modeEnumToString.value(customMode);
}

bool FirmwarePlugin::hasCapabilities(const Vehicle *vehicle, uint32_t capabilities) const
{
    // The generic plugin sets flight modes once the autopilot announced some; nothing else.
    const uint32_t available = flightModeList(vehicle).isEmpty() ? 0u : static_cast<uint32_t>(FlightModeSetBit);
    // A request of 0 is answered with false. With modes present only FlightModeSetBit passes;
    // combined with another bit the request fails as a whole.
    return (capabilities != 0) && ((capabilities & available) == capabilities);
}

QStringList FirmwarePlugin::flightModes(Vehicle *vehicle) const
{
    // The generic plugin offers the modes the autopilot announced (AVAILABLE_MODES), if any.
    QStringList names;
    // Modes the user can't select are left out here but still get their name in flightMode().
    for (const FirmwareFlightMode &mode : flightModeList(vehicle)) {
        if (mode.userSelectable) {
            names.append(mode.mode_name);
        }
    }
    return names;
}

// Three cases in order: a base mode of 0 is PreFlight; with the custom flag the number is looked
// up; otherwise the name is assembled from the standard mode bits, and several set bits add up, so
// manual input plus stabilize gives "Manual Stabilize".
QString FirmwarePlugin::flightMode(const Vehicle *vehicle, uint8_t baseMode, uint32_t customMode) const
{
    if (baseMode == 0) {
        return QStringLiteral("PreFlight");
    }
    if (baseMode & MAV_MODE_FLAG_CUSTOM_MODE_ENABLED) {
        const QString name = _modeName(vehicle, customMode);
        if (!name.isEmpty()) {
            return name;
        }
        // An unknown number still gets a readable text, in hexadecimal: 27 becomes Custom:0x1b.
        return QStringLiteral("Custom:0x%1").arg(customMode, 0, 16);
    }

    QString name;
    if (baseMode & MAV_MODE_FLAG_MANUAL_INPUT_ENABLED) {
        name += QStringLiteral("Manual");
    }
    if (baseMode & MAV_MODE_FLAG_STABILIZE_ENABLED) {
        name += QStringLiteral(" Stabilize");
    }
    if (baseMode & MAV_MODE_FLAG_GUIDED_ENABLED) {
        name += QStringLiteral(" Guided");
    }
    if (baseMode & MAV_MODE_FLAG_AUTO_ENABLED) {
        name += QStringLiteral(" Auto");
    }
    if (baseMode & MAV_MODE_FLAG_TEST_ENABLED) {
        name += QStringLiteral(" Test");
    }
    return name;
}

// Turns a mode name into the base and custom mode to send; it sends nothing itself. Both outputs
// are zeroed first, so after a false result they hold 0 rather than old values. The two pointers
// must not be null.
bool FirmwarePlugin::setFlightMode(const Vehicle *vehicle, const QString &flightMode, uint8_t *baseMode, uint32_t *customMode) const
{
    *baseMode = 0;
    *customMode = 0;
    const FlightModeList &modes = flightModeList(vehicle);
    if (modes.isEmpty()) {
        qCWarning(FirmwarePluginLog) << "FirmwarePlugin::setFlightMode called on base class, not supported";
        return false;
    }
    // The generic plugin can set the modes the autopilot announced (AVAILABLE_MODES).
    for (const FirmwareFlightMode &mode : modes) {
        // Case is ignored, and a mode the user can't select is passed over as if it were unknown.
        if (mode.userSelectable && (mode.mode_name.compare(flightMode, Qt::CaseInsensitive) == 0)) {
            *baseMode = MAV_MODE_FLAG_CUSTOM_MODE_ENABLED;
            *customMode = mode.custom_mode;
            return true;
        }
    }
    qCWarning(FirmwarePluginLog) << "FirmwarePlugin::setFlightMode: unknown flight mode" << flightMode;
    return false;
}

bool FirmwarePlugin::isGuidedMode(const Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return false;
}

// The base class sends nothing and shows the not-supported message, a pattern that the other
// guided actions below share. A plugin that supports an action must override it without calling
// this version.
void FirmwarePlugin::setGuidedMode(Vehicle *vehicle, bool guidedMode)
{
    Q_UNUSED(vehicle);
    Q_UNUSED(guidedMode);
    FirmwarePluginDetail::showGuidedModeNotSupported();
}

void FirmwarePlugin::pauseVehicle(Vehicle *vehicle)
{
    Q_UNUSED(vehicle);
    FirmwarePluginDetail::showGuidedModeNotSupported();
}

void FirmwarePlugin::guidedModeRTL(Vehicle *vehicle, bool smartRTL)
{
    Q_UNUSED(vehicle);
    Q_UNUSED(smartRTL);
    FirmwarePluginDetail::showGuidedModeNotSupported();
}

void FirmwarePlugin::guidedModeLand(Vehicle *vehicle)
{
    Q_UNUSED(vehicle);
    FirmwarePluginDetail::showGuidedModeNotSupported();
}

void FirmwarePlugin::guidedModeTakeoff(Vehicle *vehicle, double altitudeRelative)
{
    Q_UNUSED(vehicle);
    Q_UNUSED(altitudeRelative);
    FirmwarePluginDetail::showGuidedModeNotSupported();
}

void FirmwarePlugin::guidedModeChangeHeading(Vehicle *vehicle, const QGeoCoordinate &headingCoord)
{
    Q_UNUSED(vehicle);
    Q_UNUSED(headingCoord);
    FirmwarePluginDetail::showGuidedModeNotSupported();
}

// Unlike its neighbours this sends a command. The altitude is relative to home, as the frame says,
// and true means only that the command was handed over, not that the vehicle accepted it.
bool FirmwarePlugin::guidedModeROI(Vehicle *vehicle, const QGeoCoordinate &coordinate, double relativeAltitude)
{
    _sendROICommand(vehicle, coordinate, MAV_FRAME_GLOBAL_RELATIVE_ALT, static_cast<float>(relativeAltitude));
    return true;
}

void FirmwarePlugin::startTakeoff(Vehicle *vehicle)
{
    Q_UNUSED(vehicle);
    FirmwarePluginDetail::showGuidedModeNotSupported();
}

void FirmwarePlugin::startMission(Vehicle *vehicle)
{
    Q_UNUSED(vehicle);
    FirmwarePluginDetail::showGuidedModeNotSupported();
}

bool FirmwarePlugin::guidedModeGotoLocation(Vehicle *vehicle, const QGeoCoordinate &gotoCoord, double forwardFlightLoiterRadius)
{
    Q_UNUSED(vehicle);
    Q_UNUSED(gotoCoord);
    Q_UNUSED(forwardFlightLoiterRadius);
    FirmwarePluginDetail::showGuidedModeNotSupported();
    return false;
}

void FirmwarePlugin::guidedModeChangeAltitude(Vehicle *vehicle, double altitudeChange, bool pauseVehicle)
{
    Q_UNUSED(vehicle);
    Q_UNUSED(altitudeChange);
    Q_UNUSED(pauseVehicle);
    FirmwarePluginDetail::showGuidedModeNotSupported();
}

void FirmwarePlugin::guidedModeChangeGroundSpeedMetersSecond(Vehicle *vehicle, double groundspeed)
{
    Q_UNUSED(vehicle);
    Q_UNUSED(groundspeed);
    FirmwarePluginDetail::showGuidedModeNotSupported();
}

void FirmwarePlugin::guidedModeChangeEquivalentAirspeedMetersSecond(Vehicle *vehicle, double airspeedEquiv)
{
    Q_UNUSED(vehicle);
    Q_UNUSED(airspeedEquiv);
    FirmwarePluginDetail::showGuidedModeNotSupported();
}

double FirmwarePlugin::minimumTakeoffAltitudeMeters(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return 3.048;
}

double FirmwarePlugin::maximumHorizontalSpeedMultirotorMetersSecond(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    // NaN stands for an unknown limit. Ordered comparisons with it are false, so callers need
    // std::isnan() or have to ask haveMRSpeedLimits() first.
    return std::numeric_limits<double>::quiet_NaN();
}

double FirmwarePlugin::maximumEquivalentAirspeed(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return std::numeric_limits<double>::quiet_NaN();
}

double FirmwarePlugin::minimumEquivalentAirspeed(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return std::numeric_limits<double>::quiet_NaN();
}

bool FirmwarePlugin::hasGripper(const Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return false;
}

bool FirmwarePlugin::haveMRSpeedLimits(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return false;
}

bool FirmwarePlugin::haveFWSpeedLimits(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return false;
}

bool FirmwarePlugin::supportsNegativeThrust(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return false;
}

bool FirmwarePlugin::filterIncomingMessage(Vehicle *vehicle, mavlink_message_t *message)
{
    Q_UNUSED(vehicle);
    Q_UNUSED(message);
    return true;
}

void FirmwarePlugin::rewriteOutgoingMessage(Vehicle *vehicle, LinkInterface *outgoingLink, mavlink_message_t *message)
{
    Q_UNUSED(vehicle);
    Q_UNUSED(outgoingLink);
    Q_UNUSED(message);
}

QList<int> FirmwarePlugin::availableMissionCommands(int vehicleClass) const
{
    Q_UNUSED(vehicleClass);
    return QList<int>();
}

// Picks the JSON resource with the mission command details for one vehicle class. A value outside
// the listed classes is logged and gives an empty path.
QString FirmwarePlugin::missionCommandOverrides(int vehicleClass) const
{
    switch (vehicleClass) {
    case MOXMAVLink::VehicleClassGeneric:
        return QStringLiteral(":/json/MavCmdInfoCommon.json");
    case MOXMAVLink::VehicleClassFixedWing:
        return QStringLiteral(":/json/MavCmdInfoFixedWing.json");
    case MOXMAVLink::VehicleClassMultiRotor:
        return QStringLiteral(":/json/MavCmdInfoMultiRotor.json");
    case MOXMAVLink::VehicleClassRoverBoat:
        return QStringLiteral(":/json/MavCmdInfoRover.json");
    case MOXMAVLink::VehicleClassSub:
        return QStringLiteral(":/json/MavCmdInfoSub.json");
    case MOXMAVLink::VehicleClassVTOL:
        return QStringLiteral(":/json/MavCmdInfoVTOL.json");
    default:
        qCWarning(FirmwarePluginLog) << "FirmwarePlugin::missionCommandOverrides called with bad VehicleClass_t:" << vehicleClass;
        return QString();
    }
}

const FirmwarePlugin::ParameterRenameTable &FirmwarePlugin::parameterRenameTable() const
{
    // Static because a reference is returned; an ordinary local table would be gone when the
    // caller reads it.
    static const ParameterRenameTable emptyTable;
    return emptyTable;
}

int FirmwarePlugin::parameterRenameLatestMinor(int majorVersion) const
{
    Q_UNUSED(majorVersion);
    return -1;
}

bool FirmwarePlugin::hasCoaxialMotors(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return false;
}

bool FirmwarePlugin::hasXConfigMotors(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return false;
}

QString FirmwarePlugin::offlineParameterFile(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return QString();
}

QString FirmwarePlugin::vehicleImageOpaque(const Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return QStringLiteral("/qmlimages/vehicleArrowOpaque.svg");
}

QString FirmwarePlugin::vehicleImageOutline(const Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return QStringLiteral("/qmlimages/vehicleArrowOutline.svg");
}

QVariant FirmwarePlugin::expandedToolbarIndicatorSource(const Vehicle *vehicle, const QString &indicatorName) const
{
    Q_UNUSED(vehicle);
    Q_UNUSED(indicatorName);
    return QVariant();
}

const QVariantList &FirmwarePlugin::toolIndicators(const Vehicle *vehicle)
{
    Q_UNUSED(vehicle);
    // Filled on the first call and reused. The vehicle isn't looked at, so the vehicles of one
    // plugin share the list, and its order is the order given here.
    if (_toolIndicatorList.isEmpty()) {
        static const char *const indicators[] = {
            "qrc:/qml/Aerivon/Toolbar/TelemetryRSSIIndicator.qml",
            "qrc:/qml/Aerivon/Toolbar/RCRSSIIndicator.qml",
            "qrc:/qml/Aerivon/Toolbar/BatteryIndicator.qml",
            "qrc:/qml/Aerivon/Toolbar/RemoteIDIndicator.qml",
            "qrc:/qml/Aerivon/Toolbar/GimbalIndicator.qml",
            "qrc:/qml/Aerivon/Toolbar/EscIndicator.qml",
            "qrc:/qml/Aerivon/Toolbar/JoystickIndicator.qml",
            "qrc:/qml/Aerivon/Toolbar/MultiVehicleSelector.qml",
        };
        for (const char *indicator : indicators) {
            _toolIndicatorList.append(QVariant::fromValue(QUrl::fromUserInput(QString::fromLatin1(indicator))));
        }
    }
    return _toolIndicatorList;
}

void FirmwarePlugin::batteryUsageFigures(Vehicle *vehicle, int &mAhBattery, double &hoverAmps, double &cruiseAmps) const
{
    Q_UNUSED(vehicle);
    // Zeros are written so that the caller doesn't read uninitialised outputs.
    mAhBattery = 0;
    hoverAmps = 0;
    cruiseAmps = 0;
}

QString FirmwarePlugin::disarmDelayParameterName(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return QString();
}

bool FirmwarePlugin::gimbalAxes(Vehicle *vehicle, bool &rollSupported, bool &pitchSupported, bool &yawSupported) const
{
    Q_UNUSED(vehicle);
    rollSupported = false;
    pitchSupported = false;
    yawSupported = false;
    return false;
}

void FirmwarePlugin::tailorFactMetaData(uint8_t vehicleType, FactMetaData *metaData)
{
    Q_UNUSED(vehicleType);
    Q_UNUSED(metaData);
}

QString FirmwarePlugin::getHobbsMeter(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return QStringLiteral("Not Supported");
}

// Replaces the shared list. The work is done on a copy, as adjustAvailableFlightModes() changes
// the modes in place.
void FirmwarePlugin::applyAvailableFlightModes(const FlightModeList &modeList)
{
    FlightModeList adjusted = modeList;
    adjustAvailableFlightModes(adjusted);
    _updateFlightModeList(adjusted);
}

// Stores the modes one vehicle announced without touching other vehicles of the plugin. An empty
// list leaves the vehicle with the shared list again; without a vehicle the shared list itself is
// replaced.
void FirmwarePlugin::applyAvailableFlightModes(Vehicle *vehicle, const FlightModeList &modeList)
{
    if (!vehicle) {
        applyAvailableFlightModes(modeList);
        return;
    }
    FirmwarePluginInstanceData *data = vehicle->firmwarePluginInstanceData();
    // Created on demand if the vehicle has none; an existing object is kept, as it also holds the
    // learned command support.
    if (!data) {
        data = new FirmwarePluginInstanceData(vehicle);
        vehicle->setFirmwarePluginInstanceData(data);
    }
    FlightModeList adjusted = modeList;
    adjustAvailableFlightModes(adjusted);
    data->flightModes.clear();
    data->flightModeNames.clear();
    for (const FirmwareFlightMode &mode : std::as_const(adjusted)) {
        // The name map takes each row before the duplicate test: if a number occurs twice, the
        // list keeps the first row and the map holds the last name.
        data->flightModeNames[mode.custom_mode] = mode.mode_name;
        const bool known = std::any_of(data->flightModes.cbegin(), data->flightModes.cend(),
                                       [&mode](const FirmwareFlightMode &existing) { return existing.custom_mode == mode.custom_mode; });
        if (known) {
            qCDebug(FirmwarePluginLog) << "Flight Mode:" << mode.mode_name << " Custom Mode:" << mode.custom_mode
                                       << " already exists, not adding again.";
        } else {
            data->flightModes.append(mode);
        }
    }
    qCDebug(FirmwarePluginLog) << "Vehicle" << vehicle->id() << "reported" << data->flightModes.count() << "flight modes";
}

void FirmwarePlugin::sendGCSMotionReport(Vehicle *vehicle, const GCSMotionReport &motionReport, uint8_t estimationCapabilities)
{
    const float altitude = static_cast<float>(motionReport.altMetersAMSL);
    // The altitude is tested after narrowing to float, because the narrowed value is what gets
    // sent; a NaN altitude ends here.
    if (!vehicle || !std::isfinite(altitude)) {
        qCDebug(FirmwarePluginLog) << "Follow target requires a vehicle and finite altitude";
        return;
    }

    mavlink_follow_target_t follow{};
    follow.timestamp = moxApp() ? static_cast<uint64_t>(moxApp()->millisecondsSinceStart()) : 0;
    follow.est_capabilities = estimationCapabilities;
    follow.lat = motionReport.lat_int;
    follow.lon = motionReport.lon_int;
    follow.alt = altitude;
    follow.vel[0] = static_cast<float>(motionReport.vxMetersPerSec);
    follow.vel[1] = static_cast<float>(motionReport.vyMetersPerSec);
    follow.vel[2] = 0.0f;
    follow.position_cov[0] = static_cast<float>(motionReport.pos_std_dev[0]);
    follow.position_cov[2] = static_cast<float>(motionReport.pos_std_dev[2]);

    (void) vehicle->sendStationMessage("sendGCSMotionReport", [&follow](uint8_t channel, uint32_t systemId, uint8_t compId, mavlink_message_t *message) {
        // The message goes out under MAV_COMP_ID_MISSIONPLANNER instead of the offered component
        // id. The lambda refers to the local follow, so it has to run before this method returns.
        Q_UNUSED(compId);
        (void) mavlink_msg_follow_target_encode_chan(systemId, MAV_COMP_ID_MISSIONPLANNER, channel, message, &follow);
    });
}

// ---- parameter metadata ----

namespace FirmwarePluginDetail {

// Returns the one stored override by reference, so the setter writes and the getter reads the same
// string.
QString &cacheDirOverride()
{
    static QString directory;
    return directory;
}

const QString metaDataFilePrefix = QStringLiteral("ParameterFactMetaData");

} // namespace FirmwarePluginDetail

// An override set through setParameterMetaDataCacheDir() wins; an empty one restores the default
// below the platform's cache location.
QString FirmwarePlugin::parameterMetaDataCacheDir()
{
    const QString &override = FirmwarePluginDetail::cacheDirOverride();
    if (!override.isEmpty()) {
        return override;
    }
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/ParameterMetaData");
}

void FirmwarePlugin::setParameterMetaDataCacheDir(const QString &directory)
{
    FirmwarePluginDetail::cacheDirOverride() = directory;
}

QString FirmwarePlugin::_internalParameterMetaDataFile(const Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return QString();
}

// The plugin reaches cameras only through the registered factory; without one the result is null,
// which callers must accept.
QObject *FirmwarePlugin::makeCameraManager(Vehicle *vehicle) const
{
    const CameraFactory *factory = CameraFactory::registered();
    return factory ? factory->createCameraManager(vehicle) : nullptr;
}

MavlinkCameraControlInterface *FirmwarePlugin::makeCameraControl(const mavlink_camera_information_t *info, Vehicle *vehicle, int compID,
                                                                 QObject *parent) const
{
    const CameraFactory *factory = CameraFactory::registered();
    if (!info || !factory) {
        return nullptr;
    }
    return factory->createCameraControl(*info, vehicle, compID, parent);
}

ParameterMetaData *FirmwarePlugin::createParameterMetaData()
{
    return nullptr;
}

// Returns what createParameterMetaData() made, or null when the plugin has no parser. With a
// parser but no file, the object comes back without anything loaded from here, so a non-null
// result doesn't prove that metadata is present.
ParameterMetaData *FirmwarePlugin::loadParameterMetaData(Vehicle *vehicle)
{
    ParameterMetaData *metaData = createParameterMetaData();
    if (metaData) {
        const QString path = _cachedParameterMetaDataFile(vehicle);
        if (!path.isEmpty()) {
            metaData->loadParameterFactMetaDataFile(path);
        }
        return metaData;
    }
    if (autopilotTypeNumber() != MAV_AUTOPILOT_GENERIC) {
        qCWarning(FirmwarePluginLog) << "No parameter metadata parser for firmware plugin" << this;
    } else {
        qCDebug(FirmwarePluginLog) << "No parameter metadata parser for firmware plugin" << this << "(expected for generic firmware)";
    }
    return nullptr;
}

QString FirmwarePlugin::_cachedParameterMetaDataFile(Vehicle *vehicle)
{
    const int firmwareClass = autopilotTypeNumber();
    const QString internal = _internalParameterMetaDataFile(vehicle);
    if (firmwareClass == MAV_AUTOPILOT_GENERIC) {
        return internal;
    }

    // The file name is asked first; the file itself is consulted only if the name gives no
    // version.
    QVersionNumber internalVersion = ParameterMetaData::versionFromFileName(internal);
    if (internalVersion.isNull() && !internal.isEmpty()) {
        internalVersion = ParameterMetaData::versionFromMetaDataFile(internal);
    }
    // Without a version there is nothing to compare the cache with, so the built-in path is used,
    // even if it is empty.
    if (internalVersion.isNull()) {
        qCDebug(FirmwarePluginLog) << "Using internal parameter metadata:" << internal;
        return internal;
    }

    const QDir cacheDir(parameterMetaDataCacheDir());
    // Cache names carry the autopilot number, which keeps firmware families apart: for ArduPilot,
    // number 3, the pattern is ParameterFactMetaData_3.*.json.
    const QStringList candidates =
        cacheDir.entryList({QStringLiteral("%1_%2.*.json").arg(FirmwarePluginDetail::metaDataFilePrefix).arg(firmwareClass)}, QDir::Files, QDir::Unsorted);
    QString bestFile;
    QVersionNumber bestVersion;
    for (const QString &candidate : candidates) {
        const QVersionNumber version = ParameterMetaData::versionFromFileName(candidate);
        if (version.isNull() || (version.majorVersion() != internalVersion.majorVersion())) {
            continue;
        }
        if (bestFile.isEmpty() || (version > bestVersion)) {
            bestFile = candidate;
            bestVersion = version;
        }
    }
    if (bestFile.isEmpty()) {
        qCDebug(FirmwarePluginLog) << "No cached parameter metadata found, using internal:" << internal;
        return internal;
    }
    if (bestVersion > internalVersion) {
        const QString path = cacheDir.absoluteFilePath(bestFile);
        qCDebug(FirmwarePluginLog) << "Using cached parameter metadata" << bestVersion << ":" << path;
        return path;
    }
    qCDebug(FirmwarePluginLog) << "Internal metadata" << internalVersion << ">=  cache" << bestVersion << "\u2014 using internal:" << internal;
    return internal;
}

// Adds a metadata file to the cache and then clears out older ones of the same firmware and major
// version. Caching 4.6 next to 4.4 and 4.5 writes 4.6 and removes the other two; if 4.7 is there,
// nothing is written. Generic firmware has no cache.
void FirmwarePlugin::cacheParameterMetaDataFile(const QString &metaDataFile)
{
    const int firmwareClass = autopilotTypeNumber();
    if (firmwareClass == MAV_AUTOPILOT_GENERIC) {
        return;
    }

    QString errorString;
    const QByteArray bytes = MOXCompression::readFile(metaDataFile, &errorString);
    if (bytes.isEmpty()) {
        qCWarning(FirmwarePluginLog) << "Cannot cache parameter metadata: failed to read" << metaDataFile << errorString;
        return;
    }
    bool ok = false;
    // A false ok ends the caching; a null version with ok true means the data names no version,
    // and it is then filed as 1.0.
    QVersionNumber version = ParameterMetaData::versionFromJsonData(bytes, ok);
    if (!ok) {
        qCDebug(FirmwarePluginLog) << "Skipping cache of non-JSON parameter metadata:" << metaDataFile;
        return;
    }
    if (version.isNull()) {
        version = QVersionNumber(1, 0);
    }

    QDir cacheDir(parameterMetaDataCacheDir());
    if (!cacheDir.exists()) {
        (void) cacheDir.mkpath(QStringLiteral("."));
    }
    // Only files of the same major version are listed, so caches of other majors are neither
    // compared nor removed.
    const QStringList existing = cacheDir.entryList(
        {QStringLiteral("%1_%2.%3.*.json").arg(FirmwarePluginDetail::metaDataFilePrefix).arg(firmwareClass).arg(version.majorVersion())},
        QDir::Files, QDir::Unsorted);
    for (const QString &file : existing) {
        if (ParameterMetaData::versionFromFileName(file) > version) {
            return;
        }
    }

    const QString target = cacheDir.absoluteFilePath(QStringLiteral("%1_%2.%3.%4.json")
                                                         .arg(FirmwarePluginDetail::metaDataFilePrefix)
                                                         .arg(firmwareClass)
                                                         .arg(version.majorVersion())
                                                         .arg(version.minorVersion()));
    // Old files are removed only after the new one is written, so a failed write leaves the
    // earlier cache files in place.
    if (!MOXFileHelper::atomicWrite(target, bytes)) {
        qCWarning(FirmwarePluginLog) << "Failed to cache parameter metadata to" << target;
        return;
    }
    for (const QString &file : existing) {
        const QString path = cacheDir.absoluteFilePath(file);
        // The target is itself in the list when the same version was cached before; without this
        // test the file just written would be deleted.
        if ((path != target) && !QFile::remove(path)) {
            qCWarning(FirmwarePluginLog) << "Failed to remove old cache file:" << file;
        }
    }
}

void FirmwarePlugin::_updateFlightModeList(const FlightModeList &modeList)
{
    _flightModeList.clear();
    _modeEnumToString.clear();
    for (const FirmwareFlightMode &mode : modeList) {
        _modeEnumToString[mode.custom_mode] = mode.mode_name;
        _addNewFlightMode(mode);
    }
    for (const FirmwareFlightMode &mode : std::as_const(_flightModeList)) {
        qCDebug(FirmwarePluginLog) << "Flight Mode:" << mode.mode_name << " Custom Mode:" << mode.custom_mode;
    }
}

void FirmwarePlugin::_addNewFlightMode(const FirmwareFlightMode &flightMode)
{
    for (const FirmwareFlightMode &mode : std::as_const(_flightModeList)) {
        if (mode.custom_mode == flightMode.custom_mode) {
            qCDebug(FirmwarePluginLog) << "Flight Mode:" << flightMode.mode_name << " Custom Mode:" << flightMode.custom_mode
                                       << " already exists, not adding again.";
            return;
        }
    }
    _flightModeList.append(flightMode);
}

void FirmwarePlugin::_sendROICommand(Vehicle *vehicle, const QGeoCoordinate &coordinate, MAV_FRAME frame, float altitude)
{
    qCDebug(FirmwarePluginLog) << "_sendROICommand: lat" << coordinate.latitude() << "lon" << coordinate.longitude() << "frame" << frame
                               << "altitude" << altitude;
    // In MAVLink, NaN marks a parameter as not set; here it fills the first four.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // COMMAND_INT carries latitude and longitude as scaled integers and names the frame.
    // COMMAND_LONG has floats and no frame field, so it is used only if the vehicle doesn't report
    // support for the other: a float near 47 degrees has steps of about 4 millionths of a degree,
    // roughly 0.4 m of latitude.
    if (vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_COMMAND_INT) {
        vehicle->sendCommandInt(vehicle->defaultComponentId(), MAV_CMD_DO_SET_ROI_LOCATION, frame, true, nan, nan, nan, nan,
                                coordinate.latitude(), coordinate.longitude(), altitude);
    } else {
        vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_DO_SET_ROI_LOCATION, true, nan, nan, nan, nan,
                                 static_cast<float>(coordinate.latitude()), static_cast<float>(coordinate.longitude()), altitude);
    }
}

// Asks for arming and reports the outcome through the request's answer. A callback gets true or
// false and no message is shown; without one, only a failure produces a message.
void FirmwarePlugin::armAndWait(Vehicle *vehicle, const StepDone &done)
{
    VehicleStateRequests::of(vehicle)->requestArmed([done](VehicleStateRequests::Outcome outcome) {
        const bool armed = (outcome == VehicleStateRequests::Outcome::Done);
        if (done) {
            done(armed);
        } else if (!armed) {
            FirmwarePluginDetail::showMessage(tr("Vehicle did not arm."));
        }
    });
}

// Works like armAndWait(), for a mode name. The name is captured by value, so the answer can still
// quote it after the caller's string is gone.
void FirmwarePlugin::changeFlightModeAndWait(Vehicle *vehicle, const QString &flightMode, const StepDone &done)
{
    VehicleStateRequests::of(vehicle)->requestFlightMode(flightMode, [done, flightMode](VehicleStateRequests::Outcome outcome) {
        const bool changed = (outcome == VehicleStateRequests::Outcome::Done);
        if (done) {
            done(changed);
        } else if (!changed) {
            FirmwarePluginDetail::showMessage(flightModeChangeFailureText(flightMode, outcome == VehicleStateRequests::Outcome::NotOffered));
        }
    });
}

// Gives different texts for a vehicle that didn't follow a request and one that lacks the mode. An
// empty name, as offeredFlightMode() returns for a missing mode, gets a text without a name in it.
QString FirmwarePlugin::flightModeChangeFailureText(const QString &flightMode, bool notOffered)
{
    if (!notOffered) {
        return tr("Vehicle did not change to %1 flight mode.").arg(flightMode);
    }
    return flightMode.isEmpty() ? tr("Vehicle does not offer the flight mode this action needs.")
                                : tr("Vehicle does not offer %1 flight mode.").arg(flightMode);
}

// Translates a role's table name into the name this vehicle uses: with 21 Smart RTL in the
// plugin's table and 21 announced as SMART_RTL, the result is SMART_RTL.
QString FirmwarePlugin::offeredFlightMode(const Vehicle *vehicle, const QString &roleModeName) const
{
    if (roleModeName.isEmpty()) {
        return QString();
    }
    // A role named after a mode of the plugin's table: the vehicle's name for that mode number,
    // empty when the vehicle's advertised modes lack it.
    for (const FirmwareFlightMode &mode : std::as_const(_flightModeList)) {
        if (mode.mode_name == roleModeName) {
            return _modeName(vehicle, mode.custom_mode);
        }
    }
    // Reached if the plugin's table has no such name: the vehicle's modes are then searched by
    // name, ignoring case.
    for (const FirmwareFlightMode &mode : flightModeList(vehicle)) {
        if (mode.mode_name.compare(roleModeName, Qt::CaseInsensitive) == 0) {
            return mode.mode_name;
        }
    }
    return QString();
}

// These texts are part of stored settings keys. Changing one makes the earlier entry unreachable,
// so the last announced release would no longer be found.
QString FirmwarePlugin::firmwareVehicleKey(const Vehicle *vehicle)
{
    QString firmwareName;
    switch (vehicle->firmwareType()) {
    case MAV_AUTOPILOT_PX4:
        firmwareName = QStringLiteral("PX4 Pro");
        break;
    case MAV_AUTOPILOT_ARDUPILOTMEGA:
        firmwareName = QStringLiteral("ArduPilot");
        break;
    default:
        firmwareName = QStringLiteral("Generic");
        break;
    }
    const QString className = MOXMAVLink::vehicleClassToString(MOXMAVLink::vehicleClass(static_cast<MAV_TYPE>(vehicle->vehicleType())));
    return QStringLiteral("%1_%2").arg(firmwareName, className);
}

// True if newVersion is the newer one. Before the first notice oldVersion is empty, and then only
// the prefix is passed for it.
bool FirmwarePlugin::compareVersionStrings(const QString &newVersion, const QString &oldVersion)
{
    return MOXVersionCheck::isNewer(QStringLiteral("v") + newVersion, QStringLiteral("v") + oldVersion);
}
