#pragma once

// The station's fixed knowledge about MAVLink values: vehicle classes, display texts of
// MAV_TYPE, MAV_RESULT, SYS_STATUS sensor bits, firmware version types and component ids,
// and default motor counts. Also the QML singleton "MAVLink"; constructing it registers
// the message value with the meta-type system for queued signals. The MAVLink FTP texts live
// here too.

#include "MAVLinkFrame.h"
#include "MAVLinkGeneratedEnums.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

class MOXMAVLink : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MAVLink)
    QML_SINGLETON

public:
    explicit MOXMAVLink(QObject *parent = nullptr);

    enum CalibrationType {
        CalibrationNone = 0,
        CalibrationRadio = 1,
        CalibrationGyro = 2,
        CalibrationMag = 3,
        CalibrationAccel = 4,
        CalibrationLevel = 5,
        CalibrationEsc = 6,
        CalibrationCopyTrims = 7,
        CalibrationAPMCompassMot = 8,
        CalibrationAPMPressureAirspeed = 9,
        CalibrationAPMPreFlight = 10,
        CalibrationPX4Airspeed = 11,
        CalibrationPX4Pressure = 12,
        CalibrationAPMAccelSimple = 13,
    };
    Q_ENUM(CalibrationType)

    /// A vehicle class is the MAV_TYPE of its typical member.
    typedef MAV_TYPE VehicleClass_t;
    static constexpr VehicleClass_t VehicleClassGeneric = MAV_TYPE_GENERIC;
    static constexpr VehicleClass_t VehicleClassFixedWing = MAV_TYPE_FIXED_WING;
    static constexpr VehicleClass_t VehicleClassMultiRotor = MAV_TYPE_QUADROTOR;
    static constexpr VehicleClass_t VehicleClassAirship = MAV_TYPE_AIRSHIP;
    static constexpr VehicleClass_t VehicleClassRoverBoat = MAV_TYPE_GROUND_ROVER;
    static constexpr VehicleClass_t VehicleClassSub = MAV_TYPE_SUBMARINE;
    static constexpr VehicleClass_t VehicleClassVTOL = MAV_TYPE_VTOL_TAILSITTER_QUADROTOR;
    static constexpr VehicleClass_t VehicleClassSpacecraft = MAV_TYPE_SPACECRAFT_ORBITER;

    static VehicleClass_t vehicleClass(MAV_TYPE mavType);
    /// The classes offered for offline editing.
    static QList<VehicleClass_t> allVehicleClasses();
    static QString vehicleClassToString(VehicleClass_t vehicleClass);
    static QString vehicleClassInternalName(VehicleClass_t vehicleClass);
    static VehicleClass_t vehicleClassFromString(const QString &vehicleClass);

    static QString mavTypeToString(MAV_TYPE mavType);
    static QString mavResultToString(uint8_t result);
    static QString mavSysStatusSensorToString(MAV_SYS_STATUS_SENSOR sysStatusSensor);
    static QString firmwareVersionTypeToString(FIRMWARE_VERSION_TYPE firmwareVersionType);
    static FIRMWARE_VERSION_TYPE firmwareVersionTypeFromString(const QString &firmwareVersionType);
    /// Default motor count of a frame, -1 when unknown.
    static int motorCount(MAV_TYPE mavType, uint8_t frameType = 0);
    /// "%1 (%2)": the component's name (or "Unknown") and its id.
    static QString compIdToString(uint8_t compId);
};

/// Texts of the MAVLink FTP protocol and its request payload.
class MavlinkFTP
{
public:
    enum OpCode_t : uint8_t {
        kCmdNone = 0,
        kCmdTerminateSession = 1,
        kCmdResetSessions = 2,
        kCmdListDirectory = 3,
        kCmdOpenFileRO = 4,
        kCmdReadFile = 5,
        kCmdCreateFile = 6,
        kCmdWriteFile = 7,
        kCmdRemoveFile = 8,
        kCmdCreateDirectory = 9,
        kCmdRemoveDirectory = 10,
        kCmdOpenFileWO = 11,
        kCmdTruncateFile = 12,
        kCmdRename = 13,
        kCmdCalcFileCRC32 = 14,
        kCmdBurstReadFile = 15,
        kCmdListDirectoryWithTime = 16,
        kRspAck = 128,
        kRspNak = 129,
    };

    enum ErrorCode_t : uint8_t {
        kErrNone = 0,
        kErrFail = 1,
        kErrFailErrno = 2,
        kErrInvalidDataSize = 3,
        kErrInvalidSession = 4,
        kErrNoSessionsAvailable = 5,
        kErrEOF = 6,
        kErrUnknownCommand = 7,
        kErrFailFileExists = 8,
        kErrFailFileProtected = 9,
        kErrFileNotFound = 10,
    };

#pragma pack(push, 1)
    struct RequestHeader {
        uint16_t seqNumber;
        uint8_t session;
        uint8_t opcode;
        uint8_t size;
        uint8_t req_opcode;
        uint8_t burstComplete;
        uint8_t padding;
        uint32_t offset;
    };

    /// The 251-byte payload field of FILE_TRANSFER_PROTOCOL.
    struct Request {
        RequestHeader hdr;
        union {
            uint8_t data[251 - sizeof(RequestHeader)];
            char dataAsChar[251 - sizeof(RequestHeader)];
            uint32_t openFileLength;
            uint32_t writeFileLength;
        };
    };
#pragma pack(pop)

    static QString opCodeToString(uint8_t opCode);
    static QString errorCodeToString(uint8_t errorCode);
};
static_assert(sizeof(MavlinkFTP::Request) == 251);
