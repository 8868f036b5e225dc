/*
 * Turns plain start values into the ids, positions, command line, folder paths and JSON record of
 * one simulation session. The results build on each other: a system id goes into the aircraft's
 * folder name and arguments, and a start position becomes the home text that the arguments carry.
 * The functions here only compute values; they write no file and start no process themselves. The
 * one piece of shared state is the runner path override, which lasts until it is set again.
 */
#include "DroviSitlSession.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace DroviSitlSession {

namespace {

// The function-local static is created on first use, and returning it by reference lets the setter
// assign through the same call that the reader uses. There is no lock around it.
QString &runnerPathOverride()
{
    static QString path;
    return path;
}

// Serves both layouts of sessionJson(), so a lone aircraft and a fleet member are described with
// the same keys.
QJsonObject aircraftObject(const DroviSitlAircraftPlan &plan)
{
    QJsonObject object;
    object.insert(QStringLiteral("sysid"), plan.systemId);
    object.insert(QStringLiteral("instance"), plan.index);
    object.insert(QStringLiteral("arguments"), QJsonArray::fromStringList(plan.arguments));
    object.insert(QStringLiteral("working_directory"), plan.folder);
    return object;
}

} // namespace

// A negative `groundStationId` means there is no id to avoid.
QList<int> systemIds(int count, int groundStationId)
{
    QList<int> ids;
    int candidate = kFirstSystemId;
    for (int i = 0; i < count; ++i) {
        // One test per aircraft is enough because candidates only rise, so the station's id can be
        // met once at most. With count 3 and station id 231 the result is 230, 232, 233.
        if ((groundStationId >= 0) && (candidate == groundStationId)) {
            ++candidate;
        }
        ids.append(candidate++);
    }
    return ids;
}

QGeoCoordinate startPosition(const QGeoCoordinate &home, double heading, double spacing, int index)
{
    // The first aircraft gets the home coordinate itself, untouched by the distance calculation.
    if (index == 0) {
        return home;
    }
    // Adding 90 degrees turns the heading into the direction of its right-hand side. With heading
    // 90, spacing 20 and index 2, the aircraft stands 40 m from home on azimuth 180, which is due
    // south.
    return home.atDistanceAndAzimuth(index * spacing, heading + 90.0, 0.0);
}

QString homeText(const QGeoCoordinate &start, double altitude, double heading)
{
    // Fixed notation rules out exponents, and arg() without the L flag keeps a point as decimal
    // separator in every locale, so the commas separate only fields. The altitude comes from the
    // parameter, not from `start`. Example: "31.2304000,121.4737000,15.00,90.00".
    return QStringLiteral("%1,%2,%3,%4")
        .arg(start.latitude(), 0, 'f', 7)
        .arg(start.longitude(), 0, 'f', 7)
        .arg(altitude, 0, 'f', 2)
        .arg(heading, 0, 'f', 2);
}

QStringList runnerArguments(int model, const QString &home, int systemId, int index, quint16 port)
{
    // The simulator path must come first; nine option and value pairs follow it. Each value is its
    // own list element, so a path with spaces needs no quoting. Any model other than 1 gets the
    // "+" frame.
    return {DroviSitlComponents::simulatorPath(model),
            QStringLiteral("--model"), (model == 1) ? QStringLiteral("quadplane") : QStringLiteral("+"),
            QStringLiteral("--speedup"), QStringLiteral("1"),
            QStringLiteral("--defaults"), DroviSitlComponents::parameterFilePath(model),
            QStringLiteral("--home"), home,
            QStringLiteral("--sysid"), QString::number(systemId),
            QStringLiteral("--instance"), QString::number(index),
            QStringLiteral("--serial0"), QStringLiteral("tcp:%1:wait").arg(port),
            QStringLiteral("--serial1"), QStringLiteral("none"),
            QStringLiteral("--serial2"), QStringLiteral("none")};
}

QString sessionFolder(const QDateTime &startUtc, const QUuid &id)
{
    // The UTC time makes folder names sort by start time, whatever the local time zone. The id, 32
    // hex digits without braces or dashes, keeps two starts within the same second apart.
    return DroviSitlComponents::cacheRoot() + QStringLiteral("/sessions/") + startUtc.toUTC().toString(QStringLiteral("yyyyMMdd-hhmmss-"))
           + id.toString(QUuid::Id128);
}

QString aircraftFolder(const QString &sessionFolder, int count, int systemId)
{
    // In a fleet each aircraft gets a subfolder named after its system id, for example
    // "aircraft-230", so ids must be unique within the session.
    return (count == 1) ? sessionFolder : sessionFolder + QStringLiteral("/aircraft-%1").arg(systemId);
}

QByteArray sessionJson(const QString &runner, int model, const QList<DroviSitlComponent> &components,
                       const QList<DroviSitlAircraftPlan> &aircraft, const QString &localManifest)
{
    QJsonObject session;
    session.insert(QStringLiteral("runner"), runner);
    session.insert(QStringLiteral("model"), model);
    // Optional keys are left out rather than written empty, here and for a component's source, so
    // a reader must test for their presence.
    if (!localManifest.isEmpty()) {
        session.insert(QStringLiteral("local_manifest"), localManifest);
    }
    QJsonArray componentArray;
    for (const DroviSitlComponent &component : components) {
        QJsonObject object;
        object.insert(QStringLiteral("name"), component.name);
        object.insert(QStringLiteral("url"), component.url.toString());
        object.insert(QStringLiteral("bytes"), component.bytes);
        object.insert(QStringLiteral("sha256"), QString::fromLatin1(component.sha256.toHex()));
        if (!component.source.isEmpty()) {
            object.insert(QStringLiteral("source"), component.source);
        }
        componentArray.append(object);
    }
    session.insert(QStringLiteral("components"), componentArray);
    // A single aircraft's keys are merged into the top level, beside "runner" and "model", and no
    // "aircraft" key is written. insert() replaces an equal key, so a new key in aircraftObject()
    // must not reuse a session key's name. Any other count, zero included, gives an "aircraft"
    // array.
    if (aircraft.size() == 1) {
        const QJsonObject only = aircraftObject(aircraft.constFirst());
        for (auto it = only.constBegin(); it != only.constEnd(); ++it) {
            session.insert(it.key(), it.value());
        }
    } else {
        QJsonArray aircraftArray;
        for (const DroviSitlAircraftPlan &plan : aircraft) {
            aircraftArray.append(aircraftObject(plan));
        }
        session.insert(QStringLiteral("aircraft"), aircraftArray);
    }
    // QJsonObject keeps its keys in ascending order; the indented form uses four spaces.
    return QJsonDocument(session).toJson(QJsonDocument::Indented);
}

QString runnerPath()
{
    // The override is looked up on each call, so a change takes effect from the next call on. The
    // path is returned without checking that the program exists.
    if (!runnerPathOverride().isEmpty()) {
        return runnerPathOverride();
    }
    return QCoreApplication::applicationDirPath() + QStringLiteral("/DroviSitlRunner");
}

void setRunnerPathForTesting(const QString &path)
{
    runnerPathOverride() = path;
}

} // namespace DroviSitlSession
