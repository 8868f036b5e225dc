#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUuid>
#include <QtPositioning/QGeoCoordinate>

#include "DroviSitlComponents.h"

/// Where one simulated aircraft starts and how its runner is called.
struct DroviSitlAircraftPlan
{
    int systemId = 0;
    int index = 0;
    QGeoCoordinate start;
    QString home;
    QString folder;
    QStringList arguments;
};

/// The parts of a simulation session that follow from the start request alone: system ids,
/// start positions, the runner's arguments, the session folder and its "session.json".
namespace DroviSitlSession {

constexpr int kFirstSystemId = 230;

/// `count` system ids from 230 up, passing over the ground station's own id.
QList<int> systemIds(int count, int groundStationId);
/// Aircraft `index` starts `index` × `spacing` metres to the right of the heading from `home`.
QGeoCoordinate startPosition(const QGeoCoordinate &home, double heading, double spacing, int index);
/// "--home" text: start latitude and longitude (7 decimals), altitude and heading (2 decimals).
QString homeText(const QGeoCoordinate &start, double altitude, double heading);
/// The runner's 19 arguments for one aircraft.
QStringList runnerArguments(int model, const QString &home, int systemId, int index, quint16 port);

/// The session folder for a start at `startUtc`.
QString sessionFolder(const QDateTime &startUtc, const QUuid &id);
/// An aircraft's working folder: the session folder itself for one aircraft.
QString aircraftFolder(const QString &sessionFolder, int count, int systemId);
/// The indented "session.json" of a session.
QByteArray sessionJson(const QString &runner, int model, const QList<DroviSitlComponent> &components,
                       const QList<DroviSitlAircraftPlan> &aircraft,
                       const QString &localManifest = QString());

/// The runner program beside the station's executable.
QString runnerPath();
/// Tests name their own runner (empty: the one beside the executable).
void setRunnerPathForTesting(const QString &path);

} // namespace DroviSitlSession
