#pragma once

// The record both ADS-B sources (the SBS-1 text feed and ADSB_VEHICLE messages) produce, and the
// SBS-1 line decoder.

#include <QtCore/QByteArrayView>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtPositioning/QGeoCoordinate>

namespace ADSB {

enum AvailableInfoType : uint32_t {
    LocationAvailable = 0x01,    ///< latitude and longitude of location
    AltitudeAvailable = 0x02,    ///< altitude of location (metres)
    HeadingAvailable = 0x04,     ///< heading
    VelocityAvailable = 0x08,    ///< velocity
    CallsignAvailable = 0x10,    ///< callsign
    SquawkAvailable = 0x20,      ///< squawk
    VerticalVelAvailable = 0x40, ///< verticalVel
    AlertAvailable = 0x80,       ///< alert
};

struct VehicleInfo_t {
    uint32_t availableFlags = 0;
    uint32_t icaoAddress = 0;
    QString callsign;
    QGeoCoordinate location;
    double heading = 0.0;     ///< track over ground, degrees
    uint16_t squawk = 0;
    double velocity = 0.0;    ///< horizontal speed, m/s
    double verticalVel = 0.0; ///< vertical speed, m/s, positive up
    uint32_t lastContact = 0; ///< seconds since the source last heard the aircraft
    bool simulated = false;
    bool baro = false;
    bool alert = false;
};

/// Outcome of decoding one SBS-1 line.
enum class Sbs1Result {
    Record,             ///< info holds a record to merge
    Ignored,            ///< a line that carries nothing for us (other message kinds, blank callsign)
    InvalidMessageType, ///< the transmission type is not a digit
    Malformed,          ///< too few fields, or a field that does not parse or is out of range
};

/// Decodes one line of an SBS-1 ("BaseStation") feed, with or without its line terminator.
/// Transmission types 1, 5 and 6 give the callsign, 3 the airborne position, 4 the airborne
/// velocity; other types are ignored. Positions outside the valid latitude and longitude ranges
/// and the 0,0 position are refused.
Sbs1Result parseSbs1Line(QByteArrayView line, VehicleInfo_t &info);

/// True when latitude and longitude are finite and within +-90 and +-180 degrees.
bool isPlausiblePosition(double latitude, double longitude);

} // namespace ADSB

Q_DECLARE_METATYPE(ADSB::VehicleInfo_t)
