#pragma once

#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <limits>
#include <optional>

class QGeoCoordinate;

/// One mountpoint of a caster's source table (one STR record), with its distance from the user.
struct NTRIPMountpoint
{
    Q_GADGET
    Q_PROPERTY(QString mountpoint MEMBER mountpoint)
    Q_PROPERTY(QString format MEMBER format)
    Q_PROPERTY(QString navSystem MEMBER navSystem)
    Q_PROPERTY(QString country MEMBER country)
    Q_PROPERTY(int bitrate MEMBER bitrate)
    Q_PROPERTY(double distanceKm MEMBER distanceKm)
    Q_PROPERTY(QString details READ details)

public:
    QString mountpoint;
    QString format;
    QString navSystem;
    QString country;
    int bitrate = 0;                                              ///< bits per second, 0 when unknown
    double distanceKm = -1.0;                                     ///< -1 without a distance
    double latitude = std::numeric_limits<double>::quiet_NaN();   ///< degrees, NaN when unknown
    double longitude = std::numeric_limits<double>::quiet_NaN();  ///< degrees, NaN when unknown

    /// Format, systems, country, bit rate and distance, as one line for a list.
    QString details() const;
};

Q_DECLARE_METATYPE(NTRIPMountpoint)

/// Reads one source-table line; only STR records give a mountpoint: those with all 18 fields, and
/// shorter ones that name a mountpoint (the fields they leave out read as not given).
std::optional<NTRIPMountpoint> parseSourceTableLine(QStringView line);

/// Sets the record's distance from `from`, or -1 when either position is unknown.
void updateDistance(NTRIPMountpoint &record, const QGeoCoordinate &from);

/// The details line of a record (see NTRIPMountpoint::details).
QString details(const NTRIPMountpoint &record);
