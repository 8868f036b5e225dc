/*
 * Adapts the shared ArduPilot behaviour to submarines. The constructor fills the mode table and a
 * map of replacement labels; prepareVehicle() attaches a submarine fact group to the vehicle, and
 * filterIncomingMessage() later finds that group by the same name and writes decoded telemetry
 * into it. Labels reach the facts through tailorFactMetaData(). Values that differ between
 * vehicles live in the group, while the plugin's own data is set up once and then only read.
 */
#include "ArduSubFirmwarePlugin.h"

#include "APMSubmarineFactGroup.h"
#include "FactMetaData.h"
#include "Vehicle.h"

#include <cstring>

namespace ArduSubFirmwarePluginDetail {

void addRenames(QMap<QString, QString> &table, const QList<QPair<const char *, const char *>> &pairs)
{
    for (const auto &pair : pairs) {
        table.insert(QString::fromLatin1(pair.first), QString::fromLatin1(pair.second));
    }
}

} // namespace ArduSubFirmwarePluginDetail

ArduSubFirmwarePlugin::ArduSubFirmwarePlugin(QObject *parent)
    : APMFirmwarePlugin(parent)
{
    // Mode numbers have gaps, so a row's position says nothing about its number. QT_TRANSLATE_NOOP
    // only marks the text for extraction, and the context passed last has to equal the one in the
    // marks for a translation to be found.
    _installModeTable({
        {19, QT_TRANSLATE_NOOP("ArduSubFirmwarePlugin", "Manual"), true},
        {0, QT_TRANSLATE_NOOP("ArduSubFirmwarePlugin", "Stabilize"), true},
        {1, QT_TRANSLATE_NOOP("ArduSubFirmwarePlugin", "Acro"), true},
        {2, QT_TRANSLATE_NOOP("ArduSubFirmwarePlugin", "Depth Hold"), true},
        {3, QT_TRANSLATE_NOOP("ArduSubFirmwarePlugin", "Auto"), true},
        {4, QT_TRANSLATE_NOOP("ArduSubFirmwarePlugin", "Guided"), true},
        {7, QT_TRANSLATE_NOOP("ArduSubFirmwarePlugin", "Circle"), true},
        {9, QT_TRANSLATE_NOOP("ArduSubFirmwarePlugin", "Surface"), true},
        {16, QT_TRANSLATE_NOOP("ArduSubFirmwarePlugin", "Position Hold"), true},
        {20, QT_TRANSLATE_NOOP("ArduSubFirmwarePlugin", "Motor Detection"), false},
        {21, QT_TRANSLATE_NOOP("ArduSubFirmwarePlugin", "Surftrak"), true},
    }, "ArduSubFirmwarePlugin");

    // The keys are fact names. An empty replacement is a real entry and blanks the label, which
    // differs from a name that isn't in the map at all.
    _factRenameMap.insert(QStringLiteral("altitudeRelative"), tr("Depth"));
    _factRenameMap.insert(QStringLiteral("flightTime"), tr("Dive Time"));
    _factRenameMap.insert(QStringLiteral("altitudeAMSL"), QString());
    _factRenameMap.insert(QStringLiteral("hobbs"), QString());
    _factRenameMap.insert(QStringLiteral("airSpeed"), QString());
}

void ArduSubFirmwarePlugin::prepareVehicle(Vehicle *vehicle)
{
    // Each submarine has its own telemetry group: values of one vehicle never show on another.
    if (!vehicle->factGroupNames().contains(QString::fromLatin1(submarineFactGroupName))) {
        // Registered only when absent, so preparing the same vehicle again keeps the group and its
        // values.
        vehicle->registerTelemetryFactGroup(QString::fromLatin1(submarineFactGroupName), new APMSubmarineFactGroup(vehicle));
    }
    APMFirmwarePlugin::prepareVehicle(vehicle);
}

void ArduSubFirmwarePlugin::adjustAvailableFlightModes(FlightModeList &modeList) const
{
    for (FirmwareFlightMode &mode : modeList) {
        mode.fixedWing = false;
        mode.multiRotor = true;
    }
}

bool ArduSubFirmwarePlugin::hasCapabilities(const Vehicle *vehicle, uint32_t capabilities) const
{
    Q_UNUSED(vehicle);
    constexpr uint32_t available = FlightModeSetBit | PauseVehicleBit | GuidedModeBit;
    // True only if each requested bit is available: a request that adds one bit outside the three
    // fails as a whole, and a request of 0 succeeds.
    return (capabilities & available) == capabilities;
}

bool ArduSubFirmwarePlugin::supportsNegativeThrust(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return true;
}

void ArduSubFirmwarePlugin::requestTelemetryStreams(Vehicle *vehicle)
{
    // The rates differ by stream: EXTRA1 is asked for at 20 Hz, ten times the 2 Hz of the sensor,
    // status and RC groups.
    vehicle->requestDataStream(MAV_DATA_STREAM_RAW_SENSORS, 2);
    vehicle->requestDataStream(MAV_DATA_STREAM_EXTENDED_STATUS, 2);
    vehicle->requestDataStream(MAV_DATA_STREAM_RC_CHANNELS, 2);
    vehicle->requestDataStream(MAV_DATA_STREAM_POSITION, 3);
    vehicle->requestDataStream(MAV_DATA_STREAM_EXTRA1, 20);
    vehicle->requestDataStream(MAV_DATA_STREAM_EXTRA2, 10);
    vehicle->requestDataStream(MAV_DATA_STREAM_EXTRA3, 3);
}

bool ArduSubFirmwarePlugin::filterIncomingMessage(Vehicle *vehicle, mavlink_message_t *message)
{
    // If this gives null, neither branch below runs and the message goes straight to the base
    // class.
    auto *group = qobject_cast<APMSubmarineFactGroup *>(vehicle->getFactGroup(QString::fromLatin1(submarineFactGroupName)));
    if (group && (message->msgid == MAVLINK_MSG_ID_RANGEFINDER)) {
        mavlink_rangefinder_t rangefinder;
        mavlink_msg_rangefinder_decode(message, &rangefinder);
        group->rangefinderDistance()->setRawValue(rangefinder.distance);
    } else if (group && (message->msgid == MAVLINK_MSG_ID_NAMED_VALUE_FLOAT)) {
        mavlink_named_value_float_t named;
        mavlink_msg_named_value_float_decode(message, &named);
        // The name field has a fixed size and no terminating zero when it is full, so the length
        // is bounded by the field itself.
        const QString name = QString::fromLatin1(named.name, static_cast<int>(strnlen(named.name, sizeof(named.name))));
        // Maps a reported name to its fact and a factor: scaled by 100, a Lights1 value of 0.5 is
        // stored as 50, while TetherTrn passes unchanged. Names that match no row are ignored.
        const struct {
            const char *name;
            Fact *fact;
            float scale;
        } targets[] = {
            {"CamTilt", group->cameraTilt(), 100.0f},     {"TetherTrn", group->tetherTurns(), 1.0f},
            {"Lights1", group->lights1(), 100.0f},        {"Lights2", group->lights2(), 100.0f},
            {"PilotGain", group->pilotGain(), 100.0f},    {"InputHold", group->inputHold(), 1.0f},
            {"RollPitch", group->rollPitchToggle(), 1.0f}, {"RFTarget", group->rangefinderTarget(), 1.0f},
        };
        for (const auto &target : targets) {
            if (name == QLatin1String(target.name)) {
                const float value = named.value * target.scale;
                target.fact->setRawValue(value);
                break;
            }
        }
    }
    // The message is only read above; whether it goes further is the base class's decision.
    return APMFirmwarePlugin::filterIncomingMessage(vehicle, message);
}

const FirmwarePlugin::ParameterRenameTable &ArduSubFirmwarePlugin::parameterRenameTable() const
{
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid.
    static const ParameterRenameTable table = [] {
        ParameterRenameTable renames;
        // Keyed by major, then minor version, here 4.7. The left name is the newer one: WP_SPD was
        // WPNAV_SPEED.
        ArduSubFirmwarePluginDetail::addRenames(renames[4][7], {
            {"PSC_NE_VEL_P", "PSC_VELXY_P"}, {"PSC_NE_VEL_I", "PSC_VELXY_I"}, {"PSC_NE_VEL_D", "PSC_VELXY_D"},
            {"PSC_NE_VEL_IMAX", "PSC_VELXY_IMAX"}, {"PSC_NE_VEL_FLTE", "PSC_VELXY_FLTE"}, {"PSC_NE_VEL_FLTD", "PSC_VELXY_FLTD"},
            {"PSC_NE_VEL_FF", "PSC_VELXY_FF"},
            {"PSC_D_VEL_P", "PSC_VELZ_P"}, {"PSC_D_VEL_I", "PSC_VELZ_I"}, {"PSC_D_VEL_D", "PSC_VELZ_D"},
            {"PSC_D_VEL_IMAX", "PSC_VELZ_IMAX"}, {"PSC_D_VEL_FLTE", "PSC_VELZ_FLTE"}, {"PSC_D_VEL_FF", "PSC_VELZ_FF"},
            {"PSC_D_ACC_P", "PSC_ACCZ_P"}, {"PSC_D_ACC_I", "PSC_ACCZ_I"}, {"PSC_D_ACC_D", "PSC_ACCZ_D"},
            {"PSC_D_ACC_IMAX", "PSC_ACCZ_IMAX"}, {"PSC_D_ACC_FLTD", "PSC_ACCZ_FLTD"}, {"PSC_D_ACC_FLTE", "PSC_ACCZ_FLTE"},
            {"PSC_D_ACC_FLTT", "PSC_ACCZ_FLTT"}, {"PSC_D_ACC_FF", "PSC_ACCZ_FF"}, {"PSC_D_ACC_SMAX", "PSC_ACCZ_SMAX"},
            {"PSC_NE_POS_P", "PSC_POSXY_P"}, {"PSC_D_POS_P", "PSC_POSZ_P"},
            {"WP_ACC", "WPNAV_ACCEL"}, {"WP_ACC_CNR", "WPNAV_ACCEL_C"}, {"WP_ACC_Z", "WPNAV_ACCEL_Z"}, {"WP_RADIUS_M", "WPNAV_RADIUS"},
            {"WP_SPD", "WPNAV_SPEED"}, {"WP_SPD_DN", "WPNAV_SPEED_DN"}, {"WP_SPD_UP", "WPNAV_SPEED_UP"},
            {"ATC_ACC_R_MAX", "ATC_ACCEL_R_MAX"}, {"ATC_ACC_P_MAX", "ATC_ACCEL_P_MAX"}, {"ATC_ACC_Y_MAX", "ATC_ACCEL_Y_MAX"},
            {"ATC_RATE_WPY_MAX", "ATC_SLEW_YAW"},
            {"CIRCLE_RADIUS_M", "CIRCLE_RADIUS"}, {"EK3_FLOW_MAX", "EK3_MAX_FLOW"}, {"ARMING_SKIPCHK", "ARMING_CHECK"},
        });
        return renames;
    }();
    return table;
}

QString ArduSubFirmwarePlugin::offlineParameterFile(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return QStringLiteral(":/FirmwarePlugin/APM/Sub.OfflineEditing.params");
}

QString ArduSubFirmwarePlugin::vehicleImageOpaque(const Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return QStringLiteral("/qmlimages/subVehicleArrowOpaque.png");
}

QString ArduSubFirmwarePlugin::vehicleImageOutline(const Vehicle *vehicle) const
{
    return vehicleImageOpaque(vehicle);
}

void ArduSubFirmwarePlugin::tailorFactMetaData(uint8_t vehicleType, FactMetaData *metaData)
{
    Q_UNUSED(vehicleType);
    // The test asks for the key, not the text, since a mapped empty text must still be applied:
    // airSpeed gets a blank description, while an unlisted fact keeps its own.
    if (metaData && _factRenameMap.contains(metaData->name())) {
        metaData->setShortDescription(_factRenameMap.value(metaData->name()));
    }
}
