#include "FirmwarePlugin.h"

#include "FactMetaData.h"
#include "LinkInterface.h"
#include "MOXApplication.h"
#include "MOXMAVLink.h"
#include "MOXStaticTables.h"
#include "MOXVersionCheck.h"
#include "Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QUrl>

#include <cmath>
#include <limits>

MOX_LOGGING_CATEGORY(FirmwarePluginLog, "FirmwarePlugin.FirmwarePlugin")

namespace FirmwarePluginDetail {

void showGuidedModeNotSupported()
{
    if (MOXApplication *app = moxApp()) {
        app->showAppMessage(MOXStaticTables::guidedModeNotSupportedText, QString());
    }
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

bool FirmwarePlugin::hasCapabilities(const Vehicle *vehicle, uint32_t capabilities) const
{
    // The generic plugin sets flight modes once the autopilot announced some; nothing else.
    Q_UNUSED(vehicle);
    const uint32_t available = _flightModeList.isEmpty() ? 0u : static_cast<uint32_t>(FlightModeSetBit);
    return (capabilities != 0) && ((capabilities & available) == capabilities);
}

QStringList FirmwarePlugin::flightModes(Vehicle *vehicle) const
{
    // The generic plugin offers the modes the autopilot announced (AVAILABLE_MODES), if any.
    Q_UNUSED(vehicle);
    QStringList names;
    for (const FirmwareFlightMode &mode : _flightModeList) {
        if (mode.userSelectable) {
            names.append(mode.mode_name);
        }
    }
    return names;
}

QString FirmwarePlugin::flightMode(uint8_t baseMode, uint32_t customMode) const
{
    if (baseMode == 0) {
        return QStringLiteral("PreFlight");
    }
    if (baseMode & MAV_MODE_FLAG_CUSTOM_MODE_ENABLED) {
        const auto it = _modeEnumToString.constFind(customMode);
        if (it != _modeEnumToString.constEnd()) {
            return it.value();
        }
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

bool FirmwarePlugin::setFlightMode(const QString &flightMode, uint8_t *baseMode, uint32_t *customMode) const
{
    // The generic plugin can set the modes the autopilot announced (AVAILABLE_MODES).
    for (const FirmwareFlightMode &mode : _flightModeList) {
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

void FirmwarePlugin::applyAvailableFlightModes(const FlightModeList &modeList)
{
    _updateFlightModeList(modeList);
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
    const float nan = std::numeric_limits<float>::quiet_NaN();
    if (vehicle->capabilityBits() & MAV_PROTOCOL_CAPABILITY_COMMAND_INT) {
        vehicle->sendCommandInt(vehicle->defaultComponentId(), MAV_CMD_DO_SET_ROI_LOCATION, frame, true, nan, nan, nan, nan,
                                coordinate.latitude(), coordinate.longitude(), altitude);
    } else {
        vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_DO_SET_ROI_LOCATION, true, nan, nan, nan, nan,
                                 static_cast<float>(coordinate.latitude()), static_cast<float>(coordinate.longitude()), altitude);
    }
}

bool FirmwarePlugin::armAndWait(Vehicle *vehicle)
{
    if (vehicle->armed()) {
        return true;
    }
    vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD_COMPONENT_ARM_DISARM, false, 1.0f);
    for (int i = 0; i < 15; ++i) {
        if (vehicle->armed()) {
            return true;
        }
        QThread::msleep(100);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return vehicle->armed();
}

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

bool FirmwarePlugin::compareVersionStrings(const QString &newVersion, const QString &oldVersion)
{
    return MOXVersionCheck::isNewer(QStringLiteral("v") + newVersion, QStringLiteral("v") + oldVersion);
}
