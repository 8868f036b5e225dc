#include "PX4AirframeLoader.h"

#include "AirframeCatalog.h"
#include "MOXApplication.h"

#include <QtCore/QFile>

namespace {
bool s_loaded = false;
}

PX4AirframeLoader::PX4AirframeLoader(QObject *parent)
    : QObject(parent)
{
}

bool PX4AirframeLoader::loaded()
{
    return s_loaded;
}

void PX4AirframeLoader::resetForTest()
{
    s_loaded = false;
    AirframeCatalog::instance().clear();
}

void PX4AirframeLoader::loadAirframeMetaData()
{
    loadAirframeMetaData(MOXApplication::cachedAirframeMetaDataFile(), QString::fromLatin1(builtInFile));
}

void PX4AirframeLoader::loadAirframeMetaData(const QString &cachedFile, const QString &builtIn)
{
    if (s_loaded) {
        return;
    }
    qCDebug(PX4AirframeLoaderLog) << "Loading PX4 airframe fact meta data";

    QStringList candidates;
    if (!cachedFile.isEmpty() && QFile::exists(cachedFile)) {
        candidates.append(cachedFile);
    }
    candidates.append(builtIn);

    for (const QString &fileName : std::as_const(candidates)) {
        qCDebug(PX4AirframeLoaderLog) << "Loading meta data file:" << fileName;
        AirframeCatalog scratch;
        const QString error = parse(fileName, scratch);
        if (error.isEmpty()) {
            AirframeCatalog::instance().replaceWith(std::move(scratch));
            s_loaded = true;
            return;
        }
        qCWarning(PX4AirframeLoaderLog).noquote() << "Airframe file" << fileName << "not used:" << error;
    }
    // Nothing usable: the catalogue stays empty and the next PX4 vehicle tries again.
}

QString PX4AirframeLoader::parse(const QString &fileName, AirframeCatalog &catalog)
{
    QFile file(fileName);
    if (!file.exists()) {
        return QStringLiteral("file not found");
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("Failed opening airframe XML");
    }
    const QByteArray bytes = file.readAll();
    file.close();
    return AirframeCatalog::readXml(bytes, catalog);
}
