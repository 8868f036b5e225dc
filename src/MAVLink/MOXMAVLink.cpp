#include "MOXMAVLink.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QMetaType>

namespace MOXMAVLinkDetail {

struct ComponentNames {
    QHash<uint8_t, QString> names;
    ComponentNames()
    {
        names.insert(MAV_COMP_ID_AUTOPILOT1, QStringLiteral("Autopilot"));
        for (int i = 0; i < 6; ++i) {
            names.insert(uint8_t(MAV_COMP_ID_CAMERA + i), QStringLiteral("Camera%1").arg(i + 1));
        }
        for (int i = 0; i < 14; ++i) {
            names.insert(uint8_t(MAV_COMP_ID_SERVO1 + i), QStringLiteral("Servo%1").arg(i + 1));
        }
        names.insert(MAV_COMP_ID_GIMBAL, QStringLiteral("Gimbal1"));
        names.insert(MAV_COMP_ID_ADSB, QStringLiteral("ADSB"));
        names.insert(MAV_COMP_ID_OSD, QStringLiteral("OSD"));
        names.insert(MAV_COMP_ID_FLARM, QStringLiteral("FLARM"));
        for (int i = 0; i < 5; ++i) {
            names.insert(uint8_t(MAV_COMP_ID_GIMBAL2 + i), QStringLiteral("Gimbal%1").arg(i + 2));
        }
        names.insert(MAV_COMP_ID_ONBOARD_COMPUTER, QStringLiteral("Onboard Computer"));
        for (int i = 0; i < 3; ++i) {
            names.insert(uint8_t(MAV_COMP_ID_IMU + i), QStringLiteral("IMU%1").arg(i + 1));
        }
        names.insert(MAV_COMP_ID_GPS, QStringLiteral("GPS1"));
        names.insert(MAV_COMP_ID_GPS2, QStringLiteral("GPS2"));
    }
};

const ComponentNames &componentNames()
{
    static const ComponentNames table;
    return table;
}

struct VehicleClassName {
    MOXMAVLink::VehicleClass_t vehicleClass;
    const char *shown;
    const char *internal;
};

constexpr VehicleClassName vehicleClassNames[] = {
    {MOXMAVLink::VehicleClassGeneric, "Generic", "Generic"},
    {MOXMAVLink::VehicleClassFixedWing, "Fixed Wing", "FixedWing"},
    {MOXMAVLink::VehicleClassMultiRotor, "Multi-Rotor", "MultiRotor"},
    {MOXMAVLink::VehicleClassAirship, "Airship", "Airship"},
    {MOXMAVLink::VehicleClassRoverBoat, "Rover-Boat", "RoverBoat"},
    {MOXMAVLink::VehicleClassSub, "Sub", "Sub"},
    {MOXMAVLink::VehicleClassVTOL, "VTOL", "VTOL"},
    {MOXMAVLink::VehicleClassSpacecraft, "Spacecraft", "Spacecraft"},
};

const VehicleClassName *findVehicleClassName(MOXMAVLink::VehicleClass_t vehicleClass)
{
    for (const VehicleClassName &row : vehicleClassNames) {
        if (row.vehicleClass == vehicleClass) {
            return &row;
        }
    }
    return nullptr;
}

struct FirmwareVersionTypeName {
    FIRMWARE_VERSION_TYPE type;
    QLatin1String text;
};

constexpr FirmwareVersionTypeName firmwareVersionTypeNames[] = {
    {FIRMWARE_VERSION_TYPE_DEV, QLatin1String("dev")},
    {FIRMWARE_VERSION_TYPE_ALPHA, QLatin1String("alpha")},
    {FIRMWARE_VERSION_TYPE_BETA, QLatin1String("beta")},
    {FIRMWARE_VERSION_TYPE_RC, QLatin1String("rc")},
};

} // namespace MOXMAVLinkDetail

MOXMAVLink::MOXMAVLink(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<mavlink_message_t>("mavlink_message_t");
    qRegisterMetaType<GRIPPER_ACTIONS>("GRIPPER_ACTIONS");
}

MOXMAVLink::VehicleClass_t MOXMAVLink::vehicleClass(MAV_TYPE mavType)
{
    switch (mavType) {
    case MAV_TYPE_FIXED_WING:
        return VehicleClassFixedWing;
    case MAV_TYPE_QUADROTOR:
    case MAV_TYPE_COAXIAL:
    case MAV_TYPE_HELICOPTER:
    case MAV_TYPE_HEXAROTOR:
    case MAV_TYPE_OCTOROTOR:
    case MAV_TYPE_TRICOPTER:
        return VehicleClassMultiRotor;
    case MAV_TYPE_AIRSHIP:
        return VehicleClassAirship;
    case MAV_TYPE_GROUND_ROVER:
    case MAV_TYPE_SURFACE_BOAT:
        return VehicleClassRoverBoat;
    case MAV_TYPE_SUBMARINE:
        return VehicleClassSub;
    case MAV_TYPE_SPACECRAFT_ORBITER:
        return VehicleClassSpacecraft;
    default:
        if (mavType >= MAV_TYPE_VTOL_TAILSITTER_DUOROTOR && mavType <= MAV_TYPE_VTOL_RESERVED5) {
            return VehicleClassVTOL;
        }
        return VehicleClassGeneric;
    }
}

QList<MOXMAVLink::VehicleClass_t> MOXMAVLink::allVehicleClasses()
{
    static const QList<VehicleClass_t> classes = {VehicleClassFixedWing, VehicleClassRoverBoat, VehicleClassSub,
                                                  VehicleClassMultiRotor, VehicleClassVTOL, VehicleClassGeneric};
    return classes;
}

QString MOXMAVLink::vehicleClassToString(VehicleClass_t vehicleClass)
{
    const MOXMAVLinkDetail::VehicleClassName *const row = MOXMAVLinkDetail::findVehicleClassName(vehicleClass);
    return row ? QString::fromLatin1(row->shown) : QStringLiteral("Unknown");
}

QString MOXMAVLink::vehicleClassInternalName(VehicleClass_t vehicleClass)
{
    const MOXMAVLinkDetail::VehicleClassName *const row = MOXMAVLinkDetail::findVehicleClassName(vehicleClass);
    return row ? QString::fromLatin1(row->internal) : QStringLiteral("Unknown");
}

MOXMAVLink::VehicleClass_t MOXMAVLink::vehicleClassFromString(const QString &vehicleClass)
{
    const QString text = vehicleClass.trimmed();
    if (text == QLatin1String("Multi-Rotor")) {
        return VehicleClassMultiRotor;
    }
    if (text == QLatin1String("Fixed Wing")) {
        return VehicleClassFixedWing;
    }
    if (text == QLatin1String("Rover-Boat") || text == QLatin1String("Rover")) {
        return VehicleClassRoverBoat;
    }
    if (text == QLatin1String("Sub")) {
        return VehicleClassSub;
    }
    return VehicleClassGeneric;
}

QString MOXMAVLink::mavTypeToString(MAV_TYPE mavType)
{
    static const QHash<int, const char *> descriptions = {
        {0, QT_TRANSLATE_NOOP("MAV_TYPE", "Generic micro air vehicle")},
        {1, QT_TRANSLATE_NOOP("MAV_TYPE", "Fixed wing aircraft")},
        {2, QT_TRANSLATE_NOOP("MAV_TYPE", "Quadrotor")},
        {3, QT_TRANSLATE_NOOP("MAV_TYPE", "Coaxial helicopter")},
        {4, QT_TRANSLATE_NOOP("MAV_TYPE", "Normal helicopter with tail rotor.")},
        {5, QT_TRANSLATE_NOOP("MAV_TYPE", "Ground installation")},
        {6, QT_TRANSLATE_NOOP("MAV_TYPE", "Operator control unit / ground control station")},
        {7, QT_TRANSLATE_NOOP("MAV_TYPE", "Airship, controlled")},
        {8, QT_TRANSLATE_NOOP("MAV_TYPE", "Free balloon, uncontrolled")},
        {9, QT_TRANSLATE_NOOP("MAV_TYPE", "Rocket")},
        {10, QT_TRANSLATE_NOOP("MAV_TYPE", "Ground rover")},
        {11, QT_TRANSLATE_NOOP("MAV_TYPE", "Surface vessel, boat, ship")},
        {12, QT_TRANSLATE_NOOP("MAV_TYPE", "Submarine")},
        {13, QT_TRANSLATE_NOOP("MAV_TYPE", "Hexarotor")},
        {14, QT_TRANSLATE_NOOP("MAV_TYPE", "Octorotor")},
        {15, QT_TRANSLATE_NOOP("MAV_TYPE", "trirotor")},
        {16, QT_TRANSLATE_NOOP("MAV_TYPE", "Flapping wing")},
        {17, QT_TRANSLATE_NOOP("MAV_TYPE", "Kite")},
        {18, QT_TRANSLATE_NOOP("MAV_TYPE", "Onboard companion controller")},
        {19, QT_TRANSLATE_NOOP("MAV_TYPE", "Two-rotor VTOL using control surfaces in vertical operation in addition. Tailsitter")},
        {20, QT_TRANSLATE_NOOP("MAV_TYPE", "Quad-rotor VTOL using a V-shaped quad config in vertical operation. Tailsitter")},
        {21, QT_TRANSLATE_NOOP("MAV_TYPE", "Tiltrotor VTOL")},
        {22, QT_TRANSLATE_NOOP("MAV_TYPE", "VTOL Fixedrotor")},
        {23, QT_TRANSLATE_NOOP("MAV_TYPE", "VTOL Tailsitter")},
        {24, QT_TRANSLATE_NOOP("MAV_TYPE", "VTOL Tiltwing")},
        {25, QT_TRANSLATE_NOOP("MAV_TYPE", "VTOL reserved 5")},
        {26, QT_TRANSLATE_NOOP("MAV_TYPE", "Onboard gimbal")},
        {27, QT_TRANSLATE_NOOP("MAV_TYPE", "Onboard ADSB peripheral")},
        {45, QT_TRANSLATE_NOOP("MAV_TYPE", "Spacecraft, orbiter")},
    };
    const auto it = descriptions.constFind(int(mavType));
    if (it == descriptions.constEnd()) {
        return QStringLiteral("MAV_TYPE_UNKNOWN");
    }
    return QCoreApplication::translate("MAV_TYPE", it.value());
}

QString MOXMAVLink::mavResultToString(uint8_t result)
{
    switch (result) {
    case MAV_RESULT_ACCEPTED:
        return QStringLiteral("MAV_RESULT_ACCEPTED");
    case MAV_RESULT_TEMPORARILY_REJECTED:
        return QStringLiteral("MAV_RESULT_TEMPORARILY_REJECTED");
    case MAV_RESULT_DENIED:
        return QStringLiteral("MAV_RESULT_DENIED");
    case MAV_RESULT_UNSUPPORTED:
        return QStringLiteral("MAV_RESULT_UNSUPPORTED");
    case MAV_RESULT_FAILED:
        return QStringLiteral("MAV_RESULT_FAILED");
    case MAV_RESULT_IN_PROGRESS:
        return QStringLiteral("MAV_RESULT_IN_PROGRESS");
    default:
        return QStringLiteral("MAV_RESULT unknown %1").arg(result);
    }
}

QString MOXMAVLink::mavSysStatusSensorToString(MAV_SYS_STATUS_SENSOR sysStatusSensor)
{
    static const QHash<quint32, const char *> names = {
        {0x1, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Gyro")},
        {0x2, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Accelerometer")},
        {0x4, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Magnetometer")},
        {0x8, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Absolute pressure")},
        {0x10, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Differential pressure")},
        {0x20, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "GPS")},
        {0x40, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Optical flow")},
        {0x80, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Computer vision position")},
        {0x100, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Laser based position")},
        {0x200, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "External ground truth")},
        {0x400, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Angular rate control")},
        {0x800, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Attitude stabilization")},
        {0x1000, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Yaw position")},
        {0x2000, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Z/altitude control")},
        {0x4000, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "X/Y position control")},
        {0x8000, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Motor outputs / control")},
        {0x10000, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "RC receiver")},
        {0x20000, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Gyro 2")},
        {0x40000, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Accelerometer 2")},
        {0x80000, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Magnetometer 2")},
        {0x100000, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "GeoFence")},
        {0x200000, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "AHRS")},
        {0x400000, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Terrain")},
        {0x800000, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Motors reversed")},
        {0x1000000, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Logging")},
        {0x2000000, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Battery")},
        {0x4000000, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Proximity")},
        {0x8000000, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Satellite Communication")},
        {0x10000000, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Pre-Arm Check")},
        {0x20000000, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Avoidance/collision prevention")},
        {0x40000000, QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Propulsion")},
    };
    const auto it = names.constFind(quint32(sysStatusSensor));
    if (it == names.constEnd()) {
        qCWarning(MOXMAVLinkLog) << "MOXMAVLink::mavSysStatusSensorToString: Unknown sensor" << quint32(sysStatusSensor);
        return QCoreApplication::translate("MAVLink unknown SYS_STATUS_SENSOR value", "Unknown sensor");
    }
    return QCoreApplication::translate("MAVLink SYS_STATUS_SENSOR value", it.value());
}

QString MOXMAVLink::firmwareVersionTypeToString(FIRMWARE_VERSION_TYPE firmwareVersionType)
{
    for (const MOXMAVLinkDetail::FirmwareVersionTypeName &row : MOXMAVLinkDetail::firmwareVersionTypeNames) {
        if (row.type == firmwareVersionType) {
            return row.text;
        }
    }
    return QString();
}

FIRMWARE_VERSION_TYPE MOXMAVLink::firmwareVersionTypeFromString(const QString &firmwareVersionType)
{
    const QString text = firmwareVersionType.trimmed();
    for (const MOXMAVLinkDetail::FirmwareVersionTypeName &row : MOXMAVLinkDetail::firmwareVersionTypeNames) {
        if (text == row.text) {
            return row.type;
        }
    }
    return FIRMWARE_VERSION_TYPE_OFFICIAL;
}

int MOXMAVLink::motorCount(MAV_TYPE mavType, uint8_t frameType)
{
    switch (mavType) {
    case MAV_TYPE_QUADROTOR:
    case MAV_TYPE_VTOL_TAILSITTER_QUADROTOR:
        return 4;
    case MAV_TYPE_HELICOPTER:
        return 1;
    case MAV_TYPE_HEXAROTOR:
        return 6;
    case MAV_TYPE_OCTOROTOR:
    case MAV_TYPE_SPACECRAFT_ORBITER:
        return 8;
    case MAV_TYPE_TRICOPTER:
        return 3;
    case MAV_TYPE_VTOL_TAILSITTER_DUOROTOR:
        return 2;
    case MAV_TYPE_SUBMARINE: {
        // Submarine frames by frame type: bluerov1/vectored 6, vectored-6dof and
        // vectored-6dof-90 8, simple rov 3, 4 and 5, custom 8.
        static const int subMotors[] = {6, 6, 8, 8, 3, 4, 5, 8};
        return frameType < sizeof(subMotors) / sizeof(subMotors[0]) ? subMotors[frameType] : -1;
    }
    default:
        return -1;
    }
}

QString MOXMAVLink::compIdToString(uint8_t compId)
{
    const QHash<uint8_t, QString> &names = MOXMAVLinkDetail::componentNames().names;
    const auto it = names.constFind(compId);
    const QString name = it == names.constEnd() ? QStringLiteral("Unknown") : it.value();
    return QStringLiteral("%1 (%2)").arg(name).arg(compId);
}

QString MavlinkFTP::opCodeToString(uint8_t opCode)
{
    switch (opCode) {
    case kCmdNone: return QStringLiteral("None");
    case kCmdTerminateSession: return QStringLiteral("Terminate Session");
    case kCmdResetSessions: return QStringLiteral("Reset Sessions");
    case kCmdListDirectory: return QStringLiteral("List Directory");
    case kCmdOpenFileRO: return QStringLiteral("Open File RO");
    case kCmdReadFile: return QStringLiteral("Read File");
    case kCmdCreateFile: return QStringLiteral("Create File");
    case kCmdWriteFile: return QStringLiteral("Write File");
    case kCmdRemoveFile: return QStringLiteral("Remove File");
    case kCmdCreateDirectory: return QStringLiteral("Create Directory");
    case kCmdRemoveDirectory: return QStringLiteral("Remove Directory");
    case kCmdOpenFileWO: return QStringLiteral("Open File WO");
    case kCmdTruncateFile: return QStringLiteral("Truncate File");
    case kCmdRename: return QStringLiteral("Rename");
    case kCmdCalcFileCRC32: return QStringLiteral("Calc File CRC32");
    case kCmdBurstReadFile: return QStringLiteral("Burst Read File");
    case kCmdListDirectoryWithTime: return QStringLiteral("List Directory With Time");
    case kRspAck: return QStringLiteral("Ack");
    case kRspNak: return QStringLiteral("Nak");
    default: return QStringLiteral("Unknown OpCode");
    }
}

QString MavlinkFTP::errorCodeToString(uint8_t errorCode)
{
    switch (errorCode) {
    case kErrNone: return QStringLiteral("None");
    case kErrFail: return QStringLiteral("Fail");
    case kErrFailErrno: return QStringLiteral("Fail Errorno");
    case kErrInvalidDataSize: return QStringLiteral("Invalid Data Size");
    case kErrInvalidSession: return QStringLiteral("Invalid Session");
    case kErrNoSessionsAvailable: return QStringLiteral("No Sessions Available");
    case kErrEOF: return QStringLiteral("EOF");
    case kErrUnknownCommand: return QStringLiteral("Unknown Command");
    case kErrFailFileExists: return QStringLiteral("File Already Exists");
    case kErrFailFileProtected: return QStringLiteral("File Protected");
    case kErrFileNotFound: return QStringLiteral("File Not Found");
    default: return QStringLiteral("Unknown Error");
    }
}
