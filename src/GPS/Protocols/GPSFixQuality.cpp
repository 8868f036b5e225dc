/*
 * Range-checks raw numbers before the cast, so 7, 9 and -1 become Unknown.
 */
#include "GPSFixQuality.h"

namespace GPSFixQualities {

GPSFixQuality fromInt(int value)
{
    if (((value >= 0) && (value <= 6)) || (value == 8)) {
        return static_cast<GPSFixQuality>(value);
    }
    return GPSFixQuality::Unknown;
}

} // namespace GPSFixQualities
