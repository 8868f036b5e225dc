#pragma once

// Reads a plan file document into plain values, checking everything before anything is used:
// the top level ("fileType" "Plan", "version" 1, "groundStation", the three sections), the
// mission section's structure and every simple item, the geofence and the rally points. The
// plan controllers build their objects from the result only after the whole document has
// passed, so a bad file changes nothing. Nothing here touches a vehicle or a controller; the
// fuzz target drives it directly.

#include "MissionItemParser.h"
#include "PlanElementTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtPositioning/QGeoCoordinate>

struct PlanFileData
{
    QJsonObject root;              ///< the whole document
    QJsonObject mission;           ///< the "mission" section, structurally checked
    int firmwareType = 0;
    int vehicleType = -1;          ///< -1: not in the file
    int itemCount = 0;
    GeoFencePlanData geoFence;
    QList<RallyPointEntry> rallyPoints;
    QStringList warnings;          ///< parts of an older file that could not be taken over
};

namespace PlanFileReader {

constexpr int planFileVersion = 1;
constexpr int missionVersion = 2;
constexpr int geoFenceVersion = 2;
constexpr int rallyPointsVersion = 3;
/// Plan files larger than this are refused before they are read.
constexpr qint64 maxFileBytes = 64 * 1024 * 1024;

/// The whole plan document (plain JSON bytes).
bool read(const QByteArray &jsonBytes, PlanFileData &data, QString &errorString);
/// The sections alone (texts without the file-level prefix).
bool readMission(const QJsonObject &mission, PlanFileData &data, QString &errorString);
bool readGeoFence(const QJsonObject &geoFence, GeoFencePlanData &fence, QStringList &warnings, QString &errorString);
bool readRallyPoints(const QJsonObject &rallyPoints, QList<RallyPointEntry> &points, QStringList &warnings, QString &errorString);

} // namespace PlanFileReader
