/*
 * Checks and reads SBF blocks by byte offset. Callers run checkSBFBlock() first, since
 * SBFPVTGeodetic::read() looks at neither CRC, block number nor length.
 */
#include "SBFBlock.h"

#include "MOXCrc16.h"

#include <QtCore/QtEndian>


namespace {

constexpr quint64 kSbfMsPerWeek = 604800000;

// Copies the value out in host byte order, so the offset needs no alignment.
template<typename T>
T sbfField(QByteArrayView block, qsizetype offset)
{
    if (offset < 0 || offset + qsizetype(sizeof(T)) > block.size()) {
        return T{};
    }
    return qFromLittleEndian<T>(block.data() + offset);
}

} // namespace

namespace SBF {

quint16 crc16(QByteArrayView bytes, quint16 crc)
{
    return MOXCrc16::ccitt(bytes, crc);
}

} // namespace SBF

std::optional<SBFHeader> checkSBFBlock(QByteArrayView bytes)
{
    if (bytes.size() < SBF::kHeaderSize) {
        return std::nullopt;
    }
    SBFHeader header;
    header.sync = sbfField<quint16>(bytes, 0);
    header.crc = sbfField<quint16>(bytes, 2);
    header.id = sbfField<quint16>(bytes, 4);
    header.length = sbfField<quint16>(bytes, 6);
    // These bounds also keep the slice below within the bytes held.
    if (header.length < SBF::kHeaderSize || header.length > bytes.size()) {
        return std::nullopt;
    }
    // Skips sync and CRC: a 94-byte block is summed over bytes 4 to 93.
    if (SBF::crc16(bytes.sliced(4, header.length - 4)) != header.crc) {
        return std::nullopt;
    }
    return header;
}

SBFPVTGeodetic SBFPVTGeodetic::read(QByteArrayView block)
{
    SBFPVTGeodetic pvt;
    // Offsets count from the sync bytes, so the first field follows the 8-byte header.
    pvt.tow = sbfField<quint32>(block, 8);
    pvt.wnc = sbfField<quint16>(block, 12);
    pvt.mode = sbfField<quint8>(block, 14);
    pvt.error = sbfField<quint8>(block, 15);
    pvt.latitude = sbfField<double>(block, 16);
    pvt.longitude = sbfField<double>(block, 24);
    pvt.height = sbfField<double>(block, 32);
    pvt.undulation = sbfField<float>(block, 40);
    pvt.vn = sbfField<float>(block, 44);
    pvt.ve = sbfField<float>(block, 48);
    pvt.vu = sbfField<float>(block, 52);
    pvt.cog = sbfField<float>(block, 56);
    pvt.datum = sbfField<quint8>(block, 73);
    pvt.nrSV = sbfField<quint8>(block, 74);
    pvt.hAccuracy = sbfField<quint16>(block, 90);
    pvt.vAccuracy = sbfField<quint16>(block, 92);
    return pvt;
}

std::optional<quint64> SBFPVTGeodetic::gpsTimeMs() const
{
    // The unusable TOW value lies above a week's length and fails the first test.
    if (tow >= kSbfMsPerWeek || wnc == kWeekUnusable) {
        return std::nullopt;
    }
    // Week 1 with TOW 5,000 gives 604,805,000; the 64-bit product cannot overflow.
    return quint64(wnc) * kSbfMsPerWeek + tow;
}
