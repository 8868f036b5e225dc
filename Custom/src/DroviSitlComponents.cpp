/*
 * Turns a JSON manifest into the checked component list of one model and names the cache paths
 * those components are stored under. The compiled-in and the local manifest share one parser,
 * which differs only in how an entry is located: by an https address or by a file beside the
 * manifest. One invalid entry empties the whole list, so callers should use the results only with
 * status Ok. Whether a file on disk is really the listed component is decided separately, by
 * componentValid().
 */
#include "DroviSitlComponents.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStandardPaths>

#include <cmath>

namespace DroviSitlComponents {

namespace {

QString &manifestPathOverride()
{
    static QString path;
    return path;
}

// The entries a model does not use; every other entry of the manifest is one of its components.
bool skippedForModel(const QString &name, int model)
{
    // Every model other than 1 takes the copter branch: model 0 drops ArduPlane and quadplane.parm
    // and keeps all the rest.
    if (model == 1) {
        return (name == QLatin1String("ArduCopter")) || (name == QLatin1String("copter.parm"));
    }
    return (name == QLatin1String("ArduPlane")) || (name == QLatin1String("quadplane.parm"));
}

} // namespace

void setManifestPathForTesting(const QString &path)
{
    manifestPathOverride() = path;
}

ManifestStatus readManifest(int model, QList<DroviSitlComponent> &components, qint64 &totalBytes)
{
    const QString path = manifestPathOverride().isEmpty() ? QStringLiteral(":/json/SitlAssets.json") : manifestPathOverride();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        components.clear();
        totalBytes = 0;
        return ManifestStatus::Missing;
    }
    return parseManifest(file.readAll(), model, components, totalBytes);
}

namespace {

bool plainFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && (name != QLatin1String("."))
           && (name != QLatin1String(".."));
}

// Entries of a manifest; `localFolder` empty: downloads, else files of that folder.
ManifestStatus parseEntries(const QByteArray &content, int model, const QString &localFolder, QList<DroviSitlComponent> &components,
                            qint64 &totalBytes)
{
    components.clear();
    totalBytes = 0;
    const QJsonArray entries = QJsonDocument::fromJson(content).array();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value(QLatin1String("name")).toString();
        if (skippedForModel(name, model)) {
            continue;
        }
        DroviSitlComponent component;
        component.name = name;
        const double bytes = entry.value(QLatin1String("bytes")).toDouble(0);
        // JSON numbers arrive as doubles, so only whole values small enough to convert exactly are
        // taken. 1024.5 becomes 0 here and then fails the minimum of 1 byte below.
        component.bytes = (std::isfinite(bytes) && bytes == std::floor(bytes) && std::fabs(bytes) < 9.0e15) ? qint64(bytes) : 0;
        component.sha256 = QByteArray::fromHex(entry.value(QLatin1String("sha256")).toString().toLatin1());
        bool located = false;
        if (localFolder.isEmpty()) {
            component.url = QUrl(entry.value(QLatin1String("url")).toString());
            located = component.url.isValid() && (component.url.scheme() == QLatin1String("https")) && !component.url.host().isEmpty();
        } else {
            // An entry without "file" uses its name. A plain name keeps the source inside the
            // manifest's folder.
            const QString file = entry.value(QLatin1String("file")).toString(name);
            located = plainFileName(file);
            component.source = QDir(localFolder).filePath(file);
        }
        // The name must be plain for local entries too, because it becomes the file name in the
        // cache. A SHA-256 digest is 32 bytes, so 64 hex digits are needed.
        const bool valid = plainFileName(name) && located && (component.bytes >= 1) && (component.bytes <= kMaximumComponentBytes)
                           && (component.sha256.size() == 32);
        if (!valid) {
            components.clear();
            totalBytes = 0;
            return ManifestStatus::Invalid;
        }
        totalBytes += component.bytes;
        components.append(component);
    }
    // Content that is not a JSON array yields no entries and so ends as WrongCount, not Invalid.
    // The list and the total are not cleared in this case.
    return (components.size() == kComponentsPerModel) ? ManifestStatus::Ok : ManifestStatus::WrongCount;
}

} // namespace

QString localManifestFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() ? QDir(path).filePath(QString::fromLatin1(kLocalManifestName)) : info.absoluteFilePath();
}

ManifestStatus readLocalManifest(const QString &path, int model, QList<DroviSitlComponent> &components, qint64 &totalBytes)
{
    const QString manifest = localManifestFile(path);
    QFile file(manifest);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        components.clear();
        totalBytes = 0;
        return ManifestStatus::Missing;
    }
    // At most 1 MiB is read; a longer manifest is cut off and no longer parses.
    return parseEntries(file.read(1024 * 1024), model, QFileInfo(manifest).absolutePath(), components, totalBytes);
}

ManifestStatus parseManifest(const QByteArray &content, int model, QList<DroviSitlComponent> &components, qint64 &totalBytes)
{
    return parseEntries(content, model, QString(), components, totalBytes);
}

QString cacheRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/DROVI/SITL/20261115");
}

bool componentValid(const QString &path, const DroviSitlComponent &component)
{
    QFile file(path);
    // The size is compared first, so that a partial file is rejected without hashing it.
    if (!file.open(QIODevice::ReadOnly) || (file.size() != component.bytes)) {
        return false;
    }
    QCryptographicHash digest(QCryptographicHash::Sha256);
    if (!digest.addData(&file)) {
        return false;
    }
    return digest.result() == component.sha256;
}

QString simulatorPath(int model)
{
    // These names must equal the manifest's entry names, since components are stored as
    // cacheRoot() plus their name.
    return cacheRoot() + ((model == 1) ? QStringLiteral("/ArduPlane") : QStringLiteral("/ArduCopter"));
}

QString parameterFilePath(int model)
{
    return cacheRoot() + ((model == 1) ? QStringLiteral("/quadplane.parm") : QStringLiteral("/copter.parm"));
}

} // namespace DroviSitlComponents
