#pragma once

// The ground station's own motion as the follow-me service hands it to a firmware plugin.

#include <cstdint>

struct GCSMotionReport
{
    int32_t lat_int = 0;     ///< degrees * 1e7
    int32_t lon_int = 0;     ///< degrees * 1e7
    double altMetersAMSL = 0;
    double headingDegrees = 0;
    double vxMetersPerSec = 0;  ///< north
    double vyMetersPerSec = 0;  ///< east
    double vzMetersPerSec = 0;  ///< down
    double pos_std_dev[3] = {0, 0, 0};  ///< horizontal, horizontal, vertical (metres)
};

/// Estimate bits passed with a report.
enum GCSMotionEstimate : uint8_t {
    GCSMotionPosition = 0x01,
    GCSMotionVelocity = 0x02,
    GCSMotionHeading = 0x10,
};
