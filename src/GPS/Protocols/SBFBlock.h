#pragma once

#include <QtCore/QByteArrayView>

#include <optional>

/// Header of one Septentrio Binary Format block: sync "$@", CRC, ID (block number in bits 0-12,
/// revision in bits 13-15) and the whole block's length, all little-endian.
struct SBFHeader
{
    quint16 sync = 0;
    quint16 crc = 0;
    quint16 id = 0;
    quint16 length = 0;

    quint16 blockNumber() const { return id & 0x1FFF; }
};

namespace SBF {

constexpr qsizetype kHeaderSize = 8;
constexpr quint16 kPVTGeodetic = 4007;
constexpr quint16 kPVTGeodeticMinLength = 94;

/// CRC-16-CCITT (polynomial 0x1021, initial value 0, no reflection, no final XOR).
quint16 crc16(QByteArrayView bytes, quint16 crc = 0);

} // namespace SBF

/// The header of a complete, intact block: at least 8 bytes, a Length from 8 up to the bytes held,
/// and a CRC over bytes 4 to Length - 1 that matches. The sync bytes are the framer's business.
std::optional<SBFHeader> checkSBFBlock(QByteArrayView bytes);

/// The PVTGeodetic fields the station uses; a field beyond the bytes held reads as 0.
struct SBFPVTGeodetic
{
    static constexpr quint32 kTowUnusable = 4294967295u;
    static constexpr quint16 kWeekUnusable = 65535;
    static constexpr quint8 kSatellitesUnusable = 255;
    static constexpr quint16 kAccuracyUnusable = 65535;

    quint32 tow = 0; ///< milliseconds of the GPS week
    quint16 wnc = 0; ///< GPS week number
    quint8 mode = 0;
    quint8 error = 0;
    double latitude = 0.0;  ///< radians
    double longitude = 0.0; ///< radians
    double height = 0.0;    ///< metres above the ellipsoid
    float undulation = 0.0f;
    float vn = 0.0f;
    float ve = 0.0f;
    float vu = 0.0f;
    float cog = 0.0f; ///< degrees
    quint8 datum = 0;
    quint8 nrSV = 0;
    quint16 hAccuracy = 0; ///< centimetres
    quint16 vAccuracy = 0; ///< centimetres

    static SBFPVTGeodetic read(QByteArrayView block);

    quint8 pvtMode() const { return mode & 0x0F; }
    bool determiningBasePosition() const { return (mode & 0x40) != 0; }
    bool twoDimensional() const { return (mode & 0x80) != 0; }
    /// GPS milliseconds since the start of week 0; empty when TOW or WNc is marked unusable.
    std::optional<quint64> gpsTimeMs() const;
};
