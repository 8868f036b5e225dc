#pragma once

// The photo-position table of a flight log's camera records: its header line and one line per
// capture, bytes with CR LF line ends and no quoting.

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

namespace DataFlashParser {
struct CameraCapture;
}

namespace DroviPhotoLogCsv {

/// The first line, CR LF included.
inline constexpr QByteArrayView kHeader{
    "capture_index,time_boot_us,image_sequence,latitude_deg,longitude_deg,altitude_m,camera_instance,"
    "gps_time_ms,gps_week,relative_altitude_m,gps_altitude_m,roll_deg,pitch_deg,yaw_deg\r\n"};

/// The line of a capture with a valid coordinate, CR LF included: coordinates with 7 decimals,
/// other real values with 17 significant digits ("%.17g"), values the capture lacks (or that are
/// not finite) left empty.
QByteArray row(qint64 captureIndex, const DataFlashParser::CameraCapture &capture);

} // namespace DroviPhotoLogCsv
