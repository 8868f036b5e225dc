#include "AirframeCatalog.h"

#include <QtCore/QFile>

AirframeCatalog &AirframeCatalog::instance()
{
    static AirframeCatalog catalog;
    return catalog;
}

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
        it->category = QStringLiteral("Other");
    }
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
