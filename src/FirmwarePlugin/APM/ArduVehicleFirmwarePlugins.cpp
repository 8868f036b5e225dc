// The copter, plane and rover kinds of the ArduPilot plugin: their mode tables, mode roles and
// parameter renames (today's name -> the name of older firmware).

#include "ArduCopterFirmwarePlugin.h"
#include "ArduPlaneFirmwarePlugin.h"
#include "ArduRoverFirmwarePlugin.h"

#include "Fact.h"
#include "MOXApplication.h"
#include "ParameterManager.h"
#include "Vehicle.h"

namespace ArduVehicleFirmwarePluginsDetail {

using RenameTable = FirmwarePlugin::ParameterRenameTable;

// Adds the pairs to one version's map with the current name as key. QMap holds one value per key,
// so a name given twice keeps the later pair. Several calls can fill the same map, as the copter's
// table does.
void addRenames(QMap<QString, QString> &table, const QList<QPair<const char *, const char *>> &pairs)
{
    for (const auto &pair : pairs) {
        table.insert(QString::fromLatin1(pair.first), QString::fromLatin1(pair.second));
    }
}

// Renames shared by the copter and the sub: position controller, waypoint navigation and
// attitude-controller accelerations.
void addMultirotorRenames(QMap<QString, QString> &table)
{
    // The sub plugin lists these pairs again in its own parameterRenameTable(), so a rename that
    // concerns both has to be entered in both places. Keys are the newer names: WP_RADIUS_M leads
    // to WPNAV_RADIUS.
    addRenames(table, {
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
        {"ATC_RATE_WPY_MAX", "ATC_SLEW_YAW"}, {"CIRCLE_RADIUS_M", "CIRCLE_RADIUS"}, {"EK3_FLOW_MAX", "EK3_MAX_FLOW"},
    });
}

// Overwrites both vehicle-kind flags in place, whatever the modes carried before.
// applyAvailableFlightModes() passes a working copy, so the announced list itself stays unchanged.
void forEachMode(FlightModeList &modeList, bool fixedWing, bool multiRotor)
{
    // The loop variable is a reference; with a copy the list would stay as it was.
    for (FirmwareFlightMode &mode : modeList) {
        mode.fixedWing = fixedWing;
        mode.multiRotor = multiRotor;
    }
}

// Looks up a parameter of the vehicle's default component. Null means there is no vehicle, no
// parameter manager or no such parameter, so callers must test the result before reading it.
Fact *defaultComponentParameter(Vehicle *vehicle, const QString &name)
{
    ParameterManager *manager = vehicle ? vehicle->parameterManager() : nullptr;
    // Existence is asked first, so getParameter() is called only for a name the manager knows.
    if (!manager || !manager->parameterExists(ParameterManager::defaultComponentId, name)) {
        return nullptr;
    }
    return manager->getParameter(ParameterManager::defaultComponentId, name);
}

} // namespace ArduVehicleFirmwarePluginsDetail


// ---- copter ----

ArduCopterFirmwarePlugin::ArduCopterFirmwarePlugin(QObject *parent)
    : APMFirmwarePlugin(parent)
{
    // Rows give the custom-mode number, the English name and a flag. Numbers 8, 10 and 12 are
    // absent, so a row's position isn't its number. The context passed last repeats the one inside
    // QT_TRANSLATE_NOOP; with a different one the translations of these names would not be found.
    _installModeTable({
        {0, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Stabilize"), true},
        {1, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Acro"), true},
        {2, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Altitude Hold"), true},
        {3, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Auto"), true},
        {4, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Guided"), true},
        {5, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Loiter"), true},
        {6, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "RTL"), true},
        {7, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Circle"), true},
        {9, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Land"), true},
        {11, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Drift"), true},
        {13, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Sport"), true},
        {14, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Flip"), true},
        {15, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Autotune"), true},
        {16, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Position Hold"), true},
        {17, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Brake"), true},
        {18, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Throw"), true},
        {19, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Avoid ADSB"), true},
        {20, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Guided No GPS"), true},
        {21, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Smart RTL"), true},
        {22, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Flow Hold"), true},
        {23, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Follow"), true},
        {24, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "ZigZag"), true},
        {25, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "SystemID"), true},
        {26, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "AutoRotate"), true},
        {27, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "AutoRTL"), true},
        {28, QT_TRANSLATE_NOOP("ArduCopterFirmwarePlugin", "Turtle"), true},
    }, "ArduCopterFirmwarePlugin");
}

void ArduCopterFirmwarePlugin::adjustAvailableFlightModes(FlightModeList &modeList) const
{
    // The arguments are fixedWing, then multiRotor; swapped, copter modes would count as
    // fixed-wing ones.
    ArduVehicleFirmwarePluginsDetail::forEachMode(modeList, false, true);
}

void ArduCopterFirmwarePlugin::guidedModeLand(Vehicle *vehicle)
{
    // The role name is first turned into the vehicle's own name for that mode, which is empty if
    // the vehicle announced modes without it. No callback is given, so changeFlightModeAndWait()
    // reports a failure to the user itself.
    changeFlightModeAndWait(vehicle, offeredFlightMode(vehicle, landFlightMode()));
}

bool ArduCopterFirmwarePlugin::hasXConfigMotors(Vehicle *vehicle) const
{
    // A vehicle without the FRAME parameter counts as not X-configured, as does a FRAME value of
    // 0; any other value gives true.
    const Fact *frame = ArduVehicleFirmwarePluginsDetail::defaultComponentParameter(vehicle, QStringLiteral("FRAME"));
    return frame && (frame->rawValue().toInt() != 0);
}

QString ArduCopterFirmwarePlugin::offlineParameterFile(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return QStringLiteral(":/FirmwarePlugin/APM/Copter.OfflineEditing.params");
}

QString ArduCopterFirmwarePlugin::disarmDelayParameterName(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    // Copter and plane name this delay differently, DISARM_DELAY here and LAND_DISARMDELAY there,
    // so each kind overrides the getter.
    return QStringLiteral("DISARM_DELAY");
}

const FirmwarePlugin::ParameterRenameTable &ArduCopterFirmwarePlugin::parameterRenameTable() const
{
    // The lambda runs once, on the first call, and the finished table lives until the program
    // ends; callers can therefore keep the reference.
    static const ArduVehicleFirmwarePluginsDetail::RenameTable table = [] {
        ArduVehicleFirmwarePluginsDetail::RenameTable renames;
        // Refers to the map inside the table; operator[] creates the entry for major 4, minor 7.
        // Taken by value, the additions below would be lost.
        QMap<QString, QString> &v47 = renames[4][7];
        ArduVehicleFirmwarePluginsDetail::addMultirotorRenames(v47);
        // Copter-only renames join the multirotor ones in the same map. Only names are translated:
        // RTL_ALT_M leads to RTL_ALT, and no value is converted here.
        ArduVehicleFirmwarePluginsDetail::addRenames(v47, {
            {"RTL_ALT_M", "RTL_ALT"}, {"RTL_SPEED_MS", "RTL_SPEED"}, {"RTL_ALT_FINAL_M", "RTL_ALT_FINAL"},
            {"RTL_CLIMB_MIN_M", "RTL_CLIMB_MIN"}, {"LAND_SPD_MS", "LAND_SPEED"}, {"LAND_SPD_HIGH_MS", "LAND_SPEED_HIGH"},
            {"LAND_ALT_LOW_M", "LAND_ALT_LOW"}, {"LOIT_SPEED_MS", "LOIT_SPEED"}, {"LOIT_ACC_MAX_M", "LOIT_ACC_MAX"},
            {"LOIT_BRK_ACC_M", "LOIT_BRK_ACCEL"}, {"LOIT_BRK_JRK_M", "LOIT_BRK_JERK"}, {"PILOT_ACC_Z", "PILOT_ACCEL_Z"},
            {"PILOT_SPD_UP", "PILOT_SPEED_UP"}, {"PILOT_SPD_DN", "PILOT_SPEED_DN"}, {"PILOT_TKO_ALT_M", "PILOT_TKOFF_ALT"},
            {"ATC_ANGLE_MAX", "ANGLE_MAX"}, {"PHLD_BRK_ANGLE", "PHLD_BRAKE_ANGLE"}, {"PHLD_BRK_RATE", "PHLD_BRAKE_RATE"},
        });
        return renames;
    }();
    return table;
}

// The incoming numbers follow the copter's own table, so the four supported ones pass through: 3
// Auto, 4 Guided, 6 RTL and 21 Smart RTL. The plane and rover translate the same numbers into
// theirs. Other modes give -1, even those the copter has, such as 5 Loiter.
int ArduCopterFirmwarePlugin::vehicleCustomMode(int modeNumber) const
{
    switch (modeNumber) {
    case 3:
    case 4:
    case 6:
    case 21:
        return modeNumber;
    default:
        return -1;
    }
}

// ---- plane ----

ArduPlaneFirmwarePlugin::ArduPlaneFirmwarePlugin(QObject *parent)
    : APMFirmwarePlugin(parent)
{
    // Number 9 is absent. The pause, takeoff and stabilized roles look up 12, 13 and 2 in this
    // table, so renumbering one of these rows also means changing its getter in the header.
    _installModeTable({
        {0, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "Manual"), true},
        {1, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "Circle"), true},
        {2, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "Stabilize"), true},
        {3, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "Training"), true},
        {4, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "Acro"), true},
        {5, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "FBW A"), true},
        {6, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "FBW B"), true},
        {7, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "Cruise"), true},
        {8, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "Autotune"), true},
        {10, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "Auto"), true},
        {11, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "RTL"), true},
        {12, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "Loiter"), true},
        {13, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "Takeoff"), true},
        {14, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "Avoid ADSB"), true},
        {15, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "Guided"), true},
        {16, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "Initializing"), false},
        {17, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "QuadPlane Stabilize"), true},
        {18, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "QuadPlane Hover"), true},
        {19, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "QuadPlane Loiter"), true},
        {20, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "QuadPlane Land"), true},
        {21, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "QuadPlane RTL"), true},
        {22, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "QuadPlane AutoTune"), true},
        {23, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "QuadPlane Acro"), true},
        {24, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "Thermal"), true},
        {25, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "Loiter to QLand"), true},
        {26, QT_TRANSLATE_NOOP("ArduPlaneFirmwarePlugin", "Autoland"), true},
    }, "ArduPlaneFirmwarePlugin");
}

void ArduPlaneFirmwarePlugin::adjustAvailableFlightModes(FlightModeList &modeList) const
{
    // Both flags are set, because the table mixes fixed-wing modes with QuadPlane ones and a
    // quadplane flies both ways.
    ArduVehicleFirmwarePluginsDetail::forEachMode(modeList, true, true);
}

QString ArduPlaneFirmwarePlugin::offlineParameterFile(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return QStringLiteral(":/FirmwarePlugin/APM/Plane.OfflineEditing.params");
}

QString ArduPlaneFirmwarePlugin::disarmDelayParameterName(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return QStringLiteral("LAND_DISARMDELAY");
}

const FirmwarePlugin::ParameterRenameTable &ArduPlaneFirmwarePlugin::parameterRenameTable() const
{
    static const ArduVehicleFirmwarePluginsDetail::RenameTable table = [] {
        ArduVehicleFirmwarePluginsDetail::RenameTable renames;
        // The plane has renames in two releases, so 4.5 gets a map of its own: RTL_ALTITUDE was
        // ALT_HOLD_RTL before it. Merged into 4.7, these names would be tied to the wrong release.
        ArduVehicleFirmwarePluginsDetail::addRenames(renames[4][5], {{"AIRSPEED_MIN", "ARSPD_FBW_MIN"}, {"AIRSPEED_MAX", "ARSPD_FBW_MAX"}, {"RTL_ALTITUDE", "ALT_HOLD_RTL"}});
        // The Q_ names are quadplane counterparts of copter renames, but the stems can differ, so
        // a prefix alone doesn't derive them from that list: WPNAV_SPEED there is Q_WP_SPEED here.
        ArduVehicleFirmwarePluginsDetail::addRenames(renames[4][7], {
            {"Q_A_ANGLE_MAX", "Q_ANGLE_MAX"}, {"Q_A_ACC_R_MAX", "Q_A_ACCEL_R_MAX"}, {"Q_A_ACC_P_MAX", "Q_A_ACCEL_P_MAX"},
            {"Q_A_ACC_Y_MAX", "Q_A_ACCEL_Y_MAX"}, {"Q_A_RATE_WPY_MAX", "Q_A_SLEW_YAW"},
            {"Q_LOIT_SPEED_MS", "Q_LOIT_SPEED"}, {"Q_LOIT_ACC_MAX_M", "Q_LOIT_ACC_MAX"}, {"Q_LOIT_BRK_ACC_M", "Q_LOIT_BRK_ACCEL"},
            {"Q_LOIT_BRK_JRK_M", "Q_LOIT_BRK_JERK"},
            {"Q_PILOT_SPD_UP", "Q_PILOT_SPEED_UP"}, {"Q_PILOT_SPD_DN", "Q_PILOT_SPEED_DN"}, {"Q_PILOT_TKO_ALT_M", "Q_PILOT_TKOFF_ALT"},
            {"Q_P_NE_VEL_P", "Q_P_VELXY_P"}, {"Q_P_NE_VEL_I", "Q_P_VELXY_I"}, {"Q_P_NE_VEL_D", "Q_P_VELXY_D"},
            {"Q_P_NE_VEL_IMAX", "Q_P_VELXY_IMAX"}, {"Q_P_NE_VEL_FLTE", "Q_P_VELXY_FLTE"}, {"Q_P_NE_VEL_FLTD", "Q_P_VELXY_FLTD"},
            {"Q_P_NE_VEL_FF", "Q_P_VELXY_FF"},
            {"Q_P_D_VEL_P", "Q_P_VELZ_P"}, {"Q_P_D_VEL_I", "Q_P_VELZ_I"}, {"Q_P_D_VEL_D", "Q_P_VELZ_D"},
            {"Q_P_D_VEL_IMAX", "Q_P_VELZ_IMAX"}, {"Q_P_D_VEL_FLTE", "Q_P_VELZ_FLTE"}, {"Q_P_D_VEL_FF", "Q_P_VELZ_FF"},
            {"Q_P_D_ACC_P", "Q_P_ACCZ_P"}, {"Q_P_D_ACC_I", "Q_P_ACCZ_I"}, {"Q_P_D_ACC_D", "Q_P_ACCZ_D"},
            {"Q_P_D_ACC_IMAX", "Q_P_ACCZ_IMAX"}, {"Q_P_D_ACC_FLTD", "Q_P_ACCZ_FLTD"}, {"Q_P_D_ACC_FLTE", "Q_P_ACCZ_FLTE"},
            {"Q_P_D_ACC_FLTT", "Q_P_ACCZ_FLTT"}, {"Q_P_D_ACC_FF", "Q_P_ACCZ_FF"}, {"Q_P_D_ACC_SMAX", "Q_P_ACCZ_SMAX"},
            {"Q_WP_ACC", "Q_WP_ACCEL"}, {"Q_WP_ACC_CNR", "Q_WP_ACCEL_C"}, {"Q_WP_ACC_Z", "Q_WP_ACCEL_Z"},
            {"Q_WP_RADIUS_M", "Q_WP_RADIUS"}, {"Q_WP_SPD", "Q_WP_SPEED"}, {"Q_WP_SPD_DN", "Q_WP_SPEED_DN"},
            {"Q_WP_SPD_UP", "Q_WP_SPEED_UP"},
            {"EK3_FLOW_MAX", "EK3_MAX_FLOW"}, {"ARMING_SKIPCHK", "ARMING_CHECK"},
        });
        return renames;
    }();
    return table;
}

int ArduPlaneFirmwarePlugin::vehicleCustomMode(int modeNumber) const
{
    // Translates the copter's numbers into the plane's: 3 becomes 10 (Auto) and 4 becomes 15
    // (Guided).
    switch (modeNumber) {
    case 3:
        return 10;
    case 4:
        return 15;
    // The plane table has no Smart RTL mode, so a request for 21 falls back to plain RTL, 11, as 6
    // does.
    case 6:
    case 21:
        return 11;
    default:
        return -1;
    }
}

// ---- rover ----

ArduRoverFirmwarePlugin::ArduRoverFirmwarePlugin(QObject *parent)
    : APMFirmwarePlugin(parent)
{
    // Numbers 13 and 14 are absent. Roles in the header refer to these numbers: pause is 4 Hold,
    // follow is 6 Follow and stabilized is 0 Manual.
    _installModeTable({
        {0, QT_TRANSLATE_NOOP("ArduRoverFirmwarePlugin", "Manual"), true},
        {1, QT_TRANSLATE_NOOP("ArduRoverFirmwarePlugin", "Acro"), true},
        {2, QT_TRANSLATE_NOOP("ArduRoverFirmwarePlugin", "Learning"), false},
        {3, QT_TRANSLATE_NOOP("ArduRoverFirmwarePlugin", "Steering"), true},
        {4, QT_TRANSLATE_NOOP("ArduRoverFirmwarePlugin", "Hold"), true},
        {5, QT_TRANSLATE_NOOP("ArduRoverFirmwarePlugin", "Loiter"), true},
        {6, QT_TRANSLATE_NOOP("ArduRoverFirmwarePlugin", "Follow"), true},
        {7, QT_TRANSLATE_NOOP("ArduRoverFirmwarePlugin", "Simple"), true},
        {8, QT_TRANSLATE_NOOP("ArduRoverFirmwarePlugin", "Dock"), true},
        {9, QT_TRANSLATE_NOOP("ArduRoverFirmwarePlugin", "Circle"), true},
        {10, QT_TRANSLATE_NOOP("ArduRoverFirmwarePlugin", "Auto"), true},
        {11, QT_TRANSLATE_NOOP("ArduRoverFirmwarePlugin", "RTL"), true},
        {12, QT_TRANSLATE_NOOP("ArduRoverFirmwarePlugin", "Smart RTL"), true},
        {15, QT_TRANSLATE_NOOP("ArduRoverFirmwarePlugin", "Guided"), true},
        {16, QT_TRANSLATE_NOOP("ArduRoverFirmwarePlugin", "Initializing"), false},
    }, "ArduRoverFirmwarePlugin");
}

void ArduRoverFirmwarePlugin::adjustAvailableFlightModes(FlightModeList &modeList) const
{
    // Rovers take the copter's flags: not fixed-wing, and grouped with the multirotors.
    ArduVehicleFirmwarePluginsDetail::forEachMode(modeList, false, true);
}

void ArduRoverFirmwarePlugin::guidedModeChangeAltitude(Vehicle *vehicle, double altitudeChange, bool pauseVehicle)
{
    Q_UNUSED(vehicle);
    Q_UNUSED(altitudeChange);
    Q_UNUSED(pauseVehicle);
    // Without an application object the call ends silently; in neither case is a command sent to
    // the vehicle.
    if (MOXApplication *app = moxApp()) {
        app->showAppMessage(tr("Change altitude not supported."), QString());
    }
}

bool ArduRoverFirmwarePlugin::supportsNegativeThrust(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return true;
}

QString ArduRoverFirmwarePlugin::offlineParameterFile(Vehicle *vehicle) const
{
    Q_UNUSED(vehicle);
    return QStringLiteral(":/FirmwarePlugin/APM/Rover.OfflineEditing.params");
}

const FirmwarePlugin::ParameterRenameTable &ArduRoverFirmwarePlugin::parameterRenameTable() const
{
    static const ArduVehicleFirmwarePluginsDetail::RenameTable table = [] {
        ArduVehicleFirmwarePluginsDetail::RenameTable renames;
        // Both pairs also stand in the sub's and the plane's tables, each of which keeps its own
        // copy.
        ArduVehicleFirmwarePluginsDetail::addRenames(renames[4][7], {{"EK3_FLOW_MAX", "EK3_MAX_FLOW"}, {"ARMING_SKIPCHK", "ARMING_CHECK"}});
        return renames;
    }();
    return table;
}

int ArduRoverFirmwarePlugin::vehicleCustomMode(int modeNumber) const
{
    switch (modeNumber) {
    case 3:
        return 10;
    case 4:
        return 15;
    case 6:
        return 11;
    // Unlike the plane, the rover has a Smart RTL mode of its own, so 21 maps to 12 instead of
    // plain RTL's 11.
    case 21:
        return 12;
    default:
        return -1;
    }
}
