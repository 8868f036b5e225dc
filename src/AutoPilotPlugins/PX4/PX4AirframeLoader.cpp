#include "PX4AirframeLoader.h"

#include "AirframeCatalog.h"
#include "MOXApplication.h"

#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>

MOX_LOGGING_CATEGORY(PX4AirframeLoaderLog, "AutoPilotPlugins.PX4AirframeLoader")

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

    enum class State { None, Airframes, Version, Group, Airframe };
    State state = State::None;
    bool sawRoot = false;
    QString groupName;
    QString imageName;
    QString airframeName;
    QString vehicleClass;
    qint32 autostartId = 0;
    const QString badlyFormed = QStringLiteral("Badly formed XML");

    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView element = xml.name();
            const QXmlStreamAttributes attributes = xml.attributes();
            if (element == u"airframes") {
                if (state != State::None || sawRoot) {
                    return badlyFormed;
                }
                sawRoot = true;
                state = State::Airframes;
            } else if (element == u"version") {
                if (state != State::Airframes) {
                    return badlyFormed;
                }
                bool ok = false;
                const int version = xml.readElementText().trimmed().toInt(&ok);
                if (!ok) {
                    return badlyFormed;
                }
                if (version < 1) {
                    return QStringLiteral("unsupported version %1").arg(version);
                }
                state = State::Version;
            } else if (element == u"airframe_version_major" || element == u"airframe_version_minor") {
                if (state != State::Airframes && state != State::Version) {
                    return badlyFormed;
                }
                xml.skipCurrentElement();
            } else if (element == u"airframe_group") {
                if (state != State::Version) {
                    return state == State::Airframes ? QStringLiteral("Parameter version stamp not found") : badlyFormed;
                }
                if (!attributes.hasAttribute(QStringLiteral("name")) || !attributes.hasAttribute(QStringLiteral("image"))) {
                    return badlyFormed;
                }
                groupName = attributes.value(QStringLiteral("name")).toString();
                imageName = attributes.value(QStringLiteral("image")).toString();
                qCDebug(PX4AirframeLoaderLog) << "Found group: " << groupName << " image:" << imageName;
                state = State::Group;
            } else if (element == u"airframe") {
                if (state != State::Group) {
                    return badlyFormed;
                }
                if (!attributes.hasAttribute(QStringLiteral("name")) || !attributes.hasAttribute(QStringLiteral("id"))) {
                    return badlyFormed;
                }
                airframeName = attributes.value(QStringLiteral("name")).toString();
                autostartId = attributes.value(QStringLiteral("id")).toInt(); // malformed: 0
                vehicleClass.clear();
                qCDebug(PX4AirframeLoaderLog) << "Found airframe name:" << airframeName << " type:" << groupName << " id:" << autostartId;
                state = State::Airframe;
            } else {
                if (state != State::Airframe) {
                    return badlyFormed;
                }
                if (element == u"class") {
                    vehicleClass = xml.readElementText().trimmed();
                } else {
                    xml.skipCurrentElement();
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringView element = xml.name();
            if (element == u"airframe") {
                catalog.insert(groupName, imageName, airframeName, autostartId, vehicleClass);
                state = State::Group;
            } else if (element == u"airframe_group") {
                state = State::Version;
            } else if (element == u"airframes") {
                state = State::Airframes;
            }
        }
    }
    if (xml.hasError()) {
        return QStringLiteral("%1 at line %2: %3").arg(badlyFormed).arg(xml.lineNumber()).arg(xml.errorString());
    }
    if (catalog.isEmpty()) {
        return QStringLiteral("no airframes in the file");
    }
    return QString();
}
