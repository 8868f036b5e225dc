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
/// The most mission items a plan may hold: while a plan is open the program holds each item
/// in the plan view and the fly view, a few kilobytes each (up to about 8 KB with everything it
/// shows), so the items bound the memory a plan takes, at most about 800 MB.
constexpr int maxMissionItems = 100000;
/// What an item may take in the memory of the open plan, for the message of a refused plan.
constexpr int maxBytesPerMissionItem = 8 * 1024;
/// Plan files larger than this are refused before they are read: room for the most items a plan
/// may hold, written out with their altitudes, indented (about 600 bytes each).
constexpr qint64 maxFileBytes = 64 * 1024 * 1024;
/// The message of a plan with more items than it may hold.
QString tooManyItemsText(qsizetype itemCount);

/// The whole plan document (plain JSON bytes).
bool read(const QByteArray &jsonBytes, PlanFileData &data, QString &errorString);
/// The sections alone (texts without the file-level prefix).
bool readMission(const QJsonObject &mission, PlanFileData &data, QString &errorString);
bool readGeoFence(const QJsonObject &geoFence, GeoFencePlanData &fence, QStringList &warnings, QString &errorString);
bool readRallyPoints(const QJsonObject &rallyPoints, QList<RallyPointEntry> &points, QStringList &warnings, QString &errorString);

} // namespace PlanFileReader
