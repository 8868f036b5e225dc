#pragma once

#include <QtCore/QObject>

/// Quality of a GNSS fix, shared by every receiver family, the station's position and the
/// vehicles' GNSS reports. There is no value 7.
namespace GPSFixQualities {
Q_NAMESPACE

enum class GPSFixQuality : qint32 {
    Unknown = 0,
    NoFix = 1,
    Fix2D = 2,
    Fix3D = 3,
    Differential = 4,
    RTKFloat = 5,
    RTKFixed = 6,
    Extrapolated = 8,
};
Q_ENUM_NS(GPSFixQuality)

/// The value for a raw number; anything outside the enumeration is Unknown.
GPSFixQuality fromInt(int value);

} // namespace GPSFixQualities

using GPSFixQuality = GPSFixQualities::GPSFixQuality;
