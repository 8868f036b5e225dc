/*
 * Turns one STR line of a source table into an NTRIPMountpoint, measures its distance from a
 * position and formats it for display. Parsing leaves the distance at -1 and stores unusable
 * coordinates as NaN; updateDistance() then works from the record's own coordinates, so it can run
 * again whenever the position changes. details() reads the finished record and skips what is not
 * known.
 */
#include "NTRIPMountpoint.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtPositioning/QGeoCoordinate>

#include <cmath>

namespace {

constexpr qsizetype kStrFullFields = 18;
constexpr qsizetype kMountpointField = 1;
constexpr qsizetype kFormatField = 3;
constexpr qsizetype kNavSystemField = 6;
constexpr qsizetype kCountryField = 8;
constexpr qsizetype kLatitudeField = 9;
constexpr qsizetype kLongitudeField = 10;
constexpr qsizetype kBitrateField = 17;

double boundedDegrees(QStringView field, double limit)
{
    bool ok = false;
    const double value = field.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > limit) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return value;
}

} // namespace

QString NTRIPMountpoint::details() const
{
    // The :: is needed: a plain details would find this member instead of the free function.
    return ::details(*this);
}

std::optional<NTRIPMountpoint> parseSourceTableLine(QStringView line)
{
    // Keeping empty parts holds the field numbers fixed and gives at least one field, so at(0)
    // works even for an empty line.
    const QList<QStringView> fields = line.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (fields.at(0).trimmed().compare(QLatin1String("STR"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    // Casters that keep their table short (rtklib's, "STR;MNT;") leave the trailing fields out:
    // such a line still offers its mountpoint, and what it leaves out reads as not given.
    const auto field = [&fields](qsizetype index) { return (index < fields.size()) ? fields.at(index).trimmed() : QStringView(); };
    if ((fields.size() < kStrFullFields) && field(kMountpointField).isEmpty()) {
        return std::nullopt;
    }

    NTRIPMountpoint record;
    record.mountpoint = field(kMountpointField).toString();
    record.format = field(kFormatField).toString();
    record.navSystem = field(kNavSystemField).toString();
    record.country = field(kCountryField).toString();
    record.latitude = boundedDegrees(field(kLatitudeField), 90.0);
    record.longitude = boundedDegrees(field(kLongitudeField), 180.0);
    bool ok = false;
    const int bitrate = field(kBitrateField).toInt(&ok, 10);
    record.bitrate = ok ? bitrate : 0;
    record.distanceKm = -1.0;
    return record;
}

void updateDistance(NTRIPMountpoint &record, const QGeoCoordinate &from)
{
    const QGeoCoordinate to(record.latitude, record.longitude);
    // NaN coordinates make `to` invalid. 0/0 counts as not given, while a single zero is a real
    // position on the equator or prime meridian.
    if (!from.isValid() || !to.isValid() || (record.latitude == 0.0 && record.longitude == 0.0)) {
        record.distanceKm = -1.0;
        return;
    }
    record.distanceKm = from.distanceTo(to) / 1000.0;
}

QString details(const NTRIPMountpoint &record)
{
    QStringList parts;
    for (const QString *text : {&record.format, &record.navSystem, &record.country}) {
        if (!text->isEmpty()) {
            parts.append(*text);
        }
    }
    if (record.bitrate > 0) {
        parts.append(QCoreApplication::translate("NTRIPMountpoint", "%1 bps").arg(record.bitrate));
    }
    // Zero is a distance too and shows as "0.0 km"; only the negative marker is left out.
    if (record.distanceKm >= 0.0) {
        parts.append(QCoreApplication::translate("NTRIPMountpoint", "%1 km").arg(record.distanceKm, 0, 'f', 1));
    }
    return parts.join(QCoreApplication::translate("NTRIPMountpoint", " \u00B7 "));
}
