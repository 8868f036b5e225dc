#pragma once

// Support of the pattern item tests: geodesic answers from GeographicLib's command-line tools
// (GeodSolve, Planimeter), run as separate processes so the expected values do not come from
// the code under test, and small helpers to read a pattern's mission items.

#include "MissionItem.h"
#include "VisualMissionItem.h"

#include <QtCore/QProcess>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QtTest>

namespace PatternTestSupport {

/// The output lines of a GeographicLib tool fed with the input lines.
inline QStringList runGeodTool(const QString &tool, const QStringList &arguments, const QStringList &inputLines)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForStarted(10000)) {
        qWarning() << tool << "could not be started (install geographiclib-tools)";
        return {};
    }
    process.write(inputLines.join(QLatin1Char('\n')).toUtf8() + '\n');
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline QString latLon(const QGeoCoordinate &c)
{
    return QStringLiteral("%1 %2").arg(c.latitude(), 0, 'f', 12).arg(c.longitude(), 0, 'f', 12);
}

/// The point at the distance along the azimuth from the start, on the WGS84 ellipsoid.
inline QGeoCoordinate geodDirect(const QGeoCoordinate &start, double azimuth, double distance)
{
    const QStringList out = runGeodTool(QStringLiteral("GeodSolve"), {QStringLiteral("-p"), QStringLiteral("9")},
                                        {QStringLiteral("%1 %2 %3").arg(latLon(start)).arg(azimuth, 0, 'f', 9).arg(distance, 0, 'f', 6)});
    if (out.isEmpty()) {
        return QGeoCoordinate();
    }
    const QStringList fields = out.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return QGeoCoordinate(fields.at(0).toDouble(), fields.at(1).toDouble());
}

/// Geodesic distances (m) between consecutive pairs: (a0, b0), (a1, b1), ...
inline QList<double> geodDistances(const QList<QPair<QGeoCoordinate, QGeoCoordinate>> &pairs)
{
    QStringList input;
    for (const auto &pair : pairs) {
        input.append(latLon(pair.first) + QLatin1Char(' ') + latLon(pair.second));
    }
    QList<double> distances;
    for (const QString &line : runGeodTool(QStringLiteral("GeodSolve"), {QStringLiteral("-i"), QStringLiteral("-p"), QStringLiteral("6")}, input)) {
        distances.append(line.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(2).toDouble());
    }
    return distances;
}

/// Geodesic azimuth (degrees) from a to b.
inline double geodAzimuth(const QGeoCoordinate &a, const QGeoCoordinate &b)
{
    const QStringList out = runGeodTool(QStringLiteral("GeodSolve"), {QStringLiteral("-i"), QStringLiteral("-p"), QStringLiteral("6")},
                                        {latLon(a) + QLatin1Char(' ') + latLon(b)});
    return out.isEmpty() ? qQNaN() : out.first().split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0).toDouble();
}

/// Area (m²) of the polygon on the WGS84 ellipsoid.
inline double planimeterArea(const QList<QGeoCoordinate> &polygon)
{
    QStringList input;
    for (const QGeoCoordinate &c : polygon) {
        input.append(latLon(c));
    }
    const QStringList out = runGeodTool(QStringLiteral("Planimeter"), {}, input);
    return out.isEmpty() ? qQNaN() : std::fabs(out.first().split(QLatin1Char(' '), Qt::SkipEmptyParts).value(2).toDouble());
}

/// A rectangle of the given east and north extents whose south-west corner is `sw`, built along
/// geodesics with GeodSolve.
inline QList<QGeoCoordinate> geodRectangle(const QGeoCoordinate &sw, double east, double north)
{
    const QGeoCoordinate se = geodDirect(sw, 90, east);
    const QGeoCoordinate nw = geodDirect(sw, 0, north);
    const QGeoCoordinate ne = geodDirect(se, 0, north);
    return {sw, se, ne, nw};
}

/// The mission items the item appends, owned by `parent`.
inline QList<MissionItem *> missionItemsOf(VisualMissionItem *item, QObject *parent)
{
    QList<MissionItem *> items;
    item->appendMissionItems(items, parent);
    return items;
}

inline QList<int> commandsOf(const QList<MissionItem *> &items)
{
    QList<int> commands;
    for (const MissionItem *item : items) {
        commands.append(item->command());
    }
    return commands;
}

} // namespace PatternTestSupport
