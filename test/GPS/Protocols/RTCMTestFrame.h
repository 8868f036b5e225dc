#pragma once

#include <QtCore/QByteArray>

#include "RTCMFrameDecoder.h"

/// An RTCM 3 frame of message 1005 with a zero body and its CRC-24Q.
inline QByteArray rtcm1005Frame()
{
    QByteArray body(19, '\0');
    body[0] = char(1005 >> 4);
    body[1] = char((1005 & 0xF) << 4);
    QByteArray frame = QByteArray("\xD3\x00\x13", 3) + body;
    const quint32 crc = rtcmCrc24q(frame);
    frame.append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
    return frame;
}
