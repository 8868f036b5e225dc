/*
 * Lays a test's Pvt values into a zeroed block at fixed byte offsets, then stamps the SBF header
 * over the first eight bytes. Callers normally go through pvtBlock(), which ends in sbfBlock(); a
 * test with another block id can call sbfBlock() directly with a buffer whose first eight bytes
 * are free.
 */
#pragma once

// Builders of Septentrio SBF blocks for decoder tests.

#include <QtCore/QByteArray>
#include <QtCore/QtEndian>
#include <QtCore/QtMath>

#include "SBFBlock.h"

namespace SBFTest {

/// The PVTGeodetic fields a test sets; the rest of the 96-byte block is zero.
struct Pvt
{
    quint32 tow = 345'600'000;
    quint16 wnc = 2300;
    quint8 mode = 1;
    quint8 error = 0;
    double latitudeDeg = 47.25;
    double longitudeDeg = 8.5;
    double height = 500.0;
    float undulation = 48.0f;
    float vn = 3.0f;
    float ve = 4.0f;
    float vu = 0.0f;
    float cog = 90.0f;
    quint8 datum = 0;
    quint8 nrSV = 14;
    quint16 hAccuracy = 250;
    quint16 vAccuracy = 400;
};

template<typename T>
inline void put(QByteArray &block, int offset, T value)
{
    qToLittleEndian(value, block.data() + offset);
}

inline QByteArray sbfBlock(quint16 id, QByteArray block)
{
    put<quint16>(block, 0, 0x4024); // "$@"
    put<quint16>(block, 4, id);
    put<quint16>(block, 6, quint16(block.size()));
    // Written last: the CRC covers everything from byte 4 on, so id, length and body must already
    // be final.
    put<quint16>(block, 2, SBF::crc16(QByteArrayView(block).sliced(4)));
    return block;
}

inline QByteArray pvtBlock(const Pvt &p, int length = 96)
{
    QByteArray block(length, '\0');
    const auto at = [&](int offset, auto value) {
        // A field that does not fit is dropped whole: with length 92, hAccuracy (90 + 2) stays and
        // vAccuracy (92 + 2) goes.
        if (offset + int(sizeof(value)) <= length) {
            put(block, offset, value);
        }
    };
    at(8, p.tow);
    at(12, p.wnc);
    at(14, p.mode);
    at(15, p.error);
    at(16, qDegreesToRadians(p.latitudeDeg));
    at(24, qDegreesToRadians(p.longitudeDeg));
    at(32, p.height);
    at(40, p.undulation);
    at(44, p.vn);
    at(48, p.ve);
    at(52, p.vu);
    at(56, p.cog);
    at(73, p.datum);
    at(74, p.nrSV);
    at(90, p.hAccuracy);
    at(92, p.vAccuracy);
    // The low 13 bits hold the block number, the top three the revision.
    return sbfBlock(SBF::kPVTGeodetic | (2 << 13), block);
}

} // namespace SBFTest
