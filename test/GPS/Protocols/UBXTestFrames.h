/*
 * Turns a few chosen values into complete UBX frames: each payload builder starts from zeroes,
 * writes little-endian fields at fixed offsets and hands the result to UBX::buildFrame. Nothing is
 * kept between calls, so frames can be built in any order, and the itow argument lets a test put
 * several messages into one epoch or into different ones.
 */
#pragma once

// Builders of UBX navigation frames for decoder tests.

#include <QtCore/QByteArray>

#include "UBXMessages.h"

namespace UBXTestFrames {

// Writes the low size bytes of v. Signed values arrive cast to quint32, which keeps their
// two's-complement bits; p must already reach at + size.
inline void put(QByteArray &p, qsizetype at, quint32 v, int size = 4)
{
    for (int i = 0; i < size; ++i) {
        p[at + i] = char((v >> (8 * i)) & 0xFF);
    }
}

struct Pvt
{
    quint32 itow = 100'000;
    quint8 fixType = 3;
    quint8 flags = 0x01; ///< gnssFixOK
    quint8 numSv = 12;
    qint32 lat = 473'977'420; ///< 1e-7 deg
    qint32 lon = 85'455'940;
    qint32 height = 500'000; ///< mm
    qint32 hMsl = 452'000;
    quint32 hAcc = 1'500;
    quint32 vAcc = 2'500;
    qint32 gSpeed = 1'250; ///< mm/s
    qint32 headMot = 9'000'000; ///< 1e-5 deg
    quint8 valid = 0x07;
};

// The date and time are fixed at 2024-05-17 12:30:15.
inline QByteArray navPvt(const Pvt &v)
{
    QByteArray p(92, '\0');
    put(p, 0, v.itow);
    put(p, 4, 2024, 2);
    p[6] = 5;
    p[7] = 17;
    p[8] = 12;
    p[9] = 30;
    p[10] = 15;
    p[11] = char(v.valid);
    put(p, 16, quint32(qint32(250'000'000))); // 0.25 s
    p[20] = char(v.fixType);
    p[21] = char(v.flags);
    p[23] = char(v.numSv);
    put(p, 24, quint32(v.lon));
    put(p, 28, quint32(v.lat));
    put(p, 32, quint32(v.height));
    put(p, 36, quint32(v.hMsl));
    put(p, 40, v.hAcc);
    put(p, 44, v.vAcc);
    put(p, 60, quint32(v.gSpeed));
    put(p, 64, quint32(v.headMot));
    return UBX::buildFrame(UBX::Msg::NavPvt, p);
}

// The Hp parts add units of 1e-9 degrees: lat 473977420 with latHp 5 is 47.397742005 degrees.
// Longitude precedes latitude in the payload.
inline QByteArray navHpPosLlh(quint32 itow, qint32 lat, qint8 latHp, qint32 lon, qint8 lonHp, quint32 hAcc01mm, quint8 flags = 0)
{
    QByteArray p(36, '\0');
    p[3] = char(flags);
    put(p, 4, itow);
    put(p, 8, quint32(lon));
    put(p, 12, quint32(lat));
    put(p, 16, 500'000);
    put(p, 20, 452'000);
    p[24] = char(lonHp);
    p[25] = char(latHp);
    p[26] = 3;
    p[27] = 4;
    put(p, 28, hAcc01mm);
    put(p, 32, hAcc01mm * 2);
    return UBX::buildFrame(UBX::Msg::NavHpPosLlh, p);
}

// Both values are in hundredths, so 90 means 0.90.
inline QByteArray navDop(quint32 itow, quint16 vdop, quint16 hdop)
{
    QByteArray p(18, '\0');
    put(p, 0, itow);
    put(p, 10, vdop, 2);
    put(p, 12, hdop, 2);
    return UBX::buildFrame(UBX::Msg::NavDop, p);
}

inline QByteArray navEoe(quint32 itow)
{
    QByteArray p(4, '\0');
    put(p, 0, itow);
    return UBX::buildFrame(UBX::Msg::NavEoe, p);
}

/// NAV-SAT with (gnssId, used) per satellite.
inline QByteArray navSat(const QList<std::pair<quint8, bool>> &satellites, quint8 version = 1)
{
    QByteArray p(8 + 12 * satellites.size(), '\0');
    p[4] = char(version);
    p[5] = char(satellites.size());
    for (qsizetype i = 0; i < satellites.size(); ++i) {
        p[8 + 12 * i] = char(satellites[i].first);
        // Satellite numbers simply count from 1 in list order.
        p[8 + 12 * i + 1] = char(i + 1);
        p[8 + 12 * i + 8] = char(satellites[i].second ? 0x08 : 0x00);
    }
    return UBX::buildFrame(UBX::Msg::NavSat, p);
}

inline QByteArray monHw(quint8 antennaStatus, quint8 jammingBits)
{
    QByteArray p(60, '\0');
    p[20] = char(antennaStatus);
    // The jamming state sits in bits 2 and 3.
    p[22] = char(jammingBits << 2);
    return UBX::buildFrame(UBX::Msg::MonHw, p);
}

inline QByteArray secSigV2(quint8 jamming)
{
    QByteArray p(4, '\0');
    p[0] = 2;
    // The state sits above bit 0, which is set: jamming 2 gives 0x05.
    p[1] = char(0x01 | (jamming << 1));
    return UBX::buildFrame(UBX::Msg::SecSig, p);
}

inline QByteArray infWarning(const QByteArray &text)
{
    return UBX::buildFrame(UBX::Msg::InfWarning, text);
}

} // namespace UBXTestFrames
