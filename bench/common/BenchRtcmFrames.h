#pragma once

// RTCM 3 frames for the correction benchmarks: preamble, length, random payload and a valid
// CRC-24Q.

#include "RTCMFrameDecoder.h"

#include <QtCore/QByteArray>
#include <QtCore/QRandomGenerator>

namespace BenchRtcm {

/// One frame with `payloadLength` random payload bytes; a `messageNumber` of 0 or more is written
/// into the payload's first twelve bits (the random bytes are drawn the same either way).
inline QByteArray frame(int payloadLength, QRandomGenerator &random, int messageNumber = -1)
{
    QByteArray bytes;
    bytes.append(char(0xD3));
    bytes.append(char((payloadLength >> 8) & 3));
    bytes.append(char(payloadLength & 0xFF));
    for (int i = 0; i < payloadLength; ++i) {
        bytes.append(char(random.bounded(256)));
    }
    if ((messageNumber >= 0) && (payloadLength >= 2)) {
        bytes[3] = char(messageNumber >> 4);
        bytes[4] = char(((messageNumber & 0xF) << 4) | (quint8(bytes[4]) & 0xF));
    }
    const quint32 crc = rtcmCrc24q(bytes);
    bytes.append(char(crc >> 16));
    bytes.append(char(crc >> 8));
    bytes.append(char(crc));
    return bytes;
}

} // namespace BenchRtcm
