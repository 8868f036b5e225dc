#pragma once

#include <QtCore/QtNumeric>

#include <optional>

#include "GPSFixQuality.h"

/// One position fix of a GNSS receiver as it leaves the receiver side. NaN marks an absent value.
struct GPSPositionReport
{
    qint64 timeUs = 0;     ///< session clock when the fix was decoded
    qint64 utcTimeUs = 0;  ///< receiver UTC, microseconds since 1970; 0 when unknown
    GPSFixQuality fixQuality = GPSFixQuality::Unknown;
    double latitude = qQNaN();
    double longitude = qQNaN();
    double altitudeMsl = qQNaN();
    double ellipsoidHeight = qQNaN();
    float horizontalAccuracy = qQNaN();
    float verticalAccuracy = qQNaN();
    float hdop = qQNaN();
    float vdop = qQNaN();
    float groundSpeed = qQNaN(); ///< m/s
    float course = qQNaN();      ///< radians
    std::optional<quint8> satellitesUsed;
    qint64 statusTimeUs = 0;
    qint64 jammingTimeUs = 0;
    qint32 jamming = 0;
    qint64 spoofingTimeUs = 0;
    qint32 spoofing = 0;
    qint64 antennaTimeUs = 0;
    qint32 antenna = 0;
    qint64 outputOverflowCount = 0;
};
