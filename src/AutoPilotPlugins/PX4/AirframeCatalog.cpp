/*
 * Keeps airframes grouped by frame type, fills the groups from XML metadata and finds an airframe
 * by its autostart id. Loading goes through readXml(), which lets _readXmlInto() parse into a
 * scratch catalogue, where each closed airframe element is handed to insert(); the caller's groups
 * are replaced only when no error text comes back. orderedGroups() and find() return pointers into
 * the map, so these must not be kept across a later change to the catalogue.
 */
#include "AirframeCatalog.h"

#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>

MOX_LOGGING_CATEGORY(PX4AirframeLoaderLog, "AutoPilotPlugins.PX4AirframeLoader")

AirframeCatalog &AirframeCatalog::instance()
{
    static AirframeCatalog catalog;
    return catalog;
}

// The match is exact and case-sensitive, so "copter" and an empty class both give "Other".
QString AirframeCatalog::categoryForClass(const QString &vehicleClass)
{
    static const QStringList known = {QStringLiteral("Copter"), QStringLiteral("Plane"), QStringLiteral("VTOL"), QStringLiteral("Rover")};
    return known.contains(vehicleClass) ? vehicleClass : QStringLiteral("Other");
}

QString AirframeCatalog::imageUrl(const QString &imageName)
{
    if (imageName.isEmpty()) {
        return unknownImageUrl;
    }
    const QString resource = QStringLiteral(":/qmlimages/Airframe/%1.svg").arg(imageName);
    // QFile looks up resources by the ":/" form while QML needs a "qrc:/" URL, so the prefix is
    // added only after the check: ":/qmlimages/Airframe/A.svg" becomes
    // "qrc:/qmlimages/Airframe/A.svg".
    return QFile::exists(resource) ? QStringLiteral("qrc") + resource : unknownImageUrl;
}

void AirframeCatalog::insert(const QString &groupName, const QString &imageName, const QString &airframeName, qint32 autostartId,
                             const QString &vehicleClass)
{
    const QString category = categoryForClass(vehicleClass);
    auto it = _groups.find(groupName);
    if (it == _groups.end()) {
        Group group;
        group.name = groupName;
        group.category = category;
        group.imageResource = imageUrl(imageName);
        it = _groups.insert(groupName, group);
    } else if (it->category != category) {
        // Once a group is "Other" it stays so: for Copter, Plane, Copter the second airframe
        // switches it, and the third differs from "Other" and sets the same value again.
        it->category = QStringLiteral("Other");
    }
    // Ids are not checked for uniqueness; entries keep the order of insertion, which decides which
    // one find() meets first within a group.
    it->airframes.append(Entry{airframeName, autostartId});
}

QList<const AirframeCatalog::Group *> AirframeCatalog::orderedGroups() const
{
    static const QStringList leading = {QStringLiteral("Quadrotor x"), QStringLiteral("Standard Plane"), QStringLiteral("Standard VTOL")};
    QList<const Group *> ordered;
    for (const QString &name : leading) {
        const auto it = _groups.constFind(name);
        if (it != _groups.constEnd()) {
            ordered.append(&it.value());
        }
    }
    for (auto it = _groups.constBegin(); it != _groups.constEnd(); ++it) {
        // The leading groups were added by the first loop, so skipping them here keeps each group
        // in the list once.
        if (!leading.contains(it.key())) {
            ordered.append(&it.value());
        }
    }
    return ordered;
}

QPair<const AirframeCatalog::Group *, const AirframeCatalog::Entry *> AirframeCatalog::find(qint32 autostartId) const
{
    for (const Group &group : _groups) {
        for (const Entry &entry : group.airframes) {
            if (entry.autostartId == autostartId) {
                return {&group, &entry};
            }
        }
    }
    return {nullptr, nullptr};
}

QString AirframeCatalog::readXml(const QByteArray &bytes, AirframeCatalog &catalog)
{
    // Read into a copy, so a file refused half-way leaves the catalogue as it was.
    AirframeCatalog scratch;
    // QMap shares its data until one side is written to, so this copy costs little, and the first
    // insert detaches the scratch map from the caller's.
    scratch._groups = catalog._groups;
    const QString error = _readXmlInto(bytes, scratch);
    if (error.isEmpty()) {
        catalog.replaceWith(std::move(scratch));
    }
    return error;
}

QString AirframeCatalog::_readXmlInto(const QByteArray &bytes, AirframeCatalog &catalog)
{
    // The state tells which elements may come next. Version means that the stamp has been read and
    // groups may follow, not that a version element is still open.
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
                // readElementText() also consumes the closing tag, so the end-element branch below
                // never sees "version". Text such as "1.2" is not an integer and is refused.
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
                    // A group directly under the root means that the stamp is absent or comes too
                    // late, which gets its own message; in other states the element is simply
                    // misplaced.
                    return state == State::Airframes ? QStringLiteral("Parameter version stamp not found") : badlyFormed;
                }
                if (!attributes.hasAttribute(QStringLiteral("name")) || !attributes.hasAttribute(QStringLiteral("image"))) {
                    return badlyFormed;
                }
                // Copied with toString() because both values are needed until the group's last
                // airframe closes, long after these attributes are gone.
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
                // The class element is optional. Without this reset, an airframe lacking one would
                // take over the class of the airframe before it.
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
                    // Skips the element together with its children, so nested content of unused
                    // elements never reaches the state checks.
                    xml.skipCurrentElement();
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringView element = xml.name();
            if (element == u"airframe") {
                // Insertion waits for the closing tag because the class arrives as a child
                // element. For id 4001 with class Copter, the start tag sets the id, the child
                // sets the class, and only here are both known.
                catalog.insert(groupName, imageName, airframeName, autostartId, vehicleClass);
                state = State::Group;
            } else if (element == u"airframe_group") {
                // Returning to Version rather than Airframes lets the next group follow without
                // another stamp.
                state = State::Version;
            } else if (element == u"airframes") {
                state = State::Airframes;
            }
        }
    }
    // atEnd() is also true after an error, so the loop ends the same way for broken input as for a
    // complete document; only this test tells them apart.
    if (xml.hasError()) {
        return QStringLiteral("%1 at line %2: %3").arg(badlyFormed).arg(xml.lineNumber()).arg(xml.errorString());
    }
    if (catalog.isEmpty()) {
        return QStringLiteral("no airframes in the file");
    }
    return QString();
}
