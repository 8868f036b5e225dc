#pragma once

// The catalogue of PX4 airframes: frame-type groups (a picture and a vehicle category each)
// holding the airframes a vehicle can be set to through SYS_AUTOSTART. One catalogue serves the
// whole process; the loader fills it once and it is only read afterwards (GUI thread).

#include "MOXLoggingCategory.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

MOX_DECLARE_LOGGING_CATEGORY(PX4AirframeLoaderLog)

class AirframeCatalog
{
public:
    struct Entry {
        QString name;
        qint32 autostartId = 0;
    };

    struct Group {
        QString name;
        QString imageResource;
        QString category;
        QList<Entry> airframes;
    };

    static AirframeCatalog &instance();

    /// Adds one airframe to `groupName`, creating the group on first sight (its picture then
    /// comes from `imageName`). A group whose airframes mix categories becomes "Other".
    void insert(const QString &groupName, const QString &imageName, const QString &airframeName, qint32 autostartId,
                const QString &vehicleClass);

    /// Groups by name (case-sensitive code-unit order).
    const QMap<QString, Group> &groups() const { return _groups; }
    /// "Quadrotor x", "Standard Plane" and "Standard VTOL" first (when present), then the rest by name.
    QList<const Group *> orderedGroups() const;
    /// First group in name order holding `autostartId`, with the entry found; nulls when none.
    QPair<const Group *, const Entry *> find(qint32 autostartId) const;
    bool isEmpty() const { return _groups.isEmpty(); }

    /// Takes over the content of another (fully loaded) catalogue.
    void replaceWith(AirframeCatalog &&other) { _groups = std::move(other._groups); }
    void clear() { _groups.clear(); }

    /// Adds the airframes of an airframe metadata file to `catalog`; the reason the file was
    /// refused (an element out of place, a missing attribute, no usable version, malformed or
    /// truncated XML, no airframes at all), or empty when it was read to its end. A refused file
    /// adds nothing.
    static QString readXml(const QByteArray &bytes, AirframeCatalog &catalog);

    static QString categoryForClass(const QString &vehicleClass);
    static QString imageUrl(const QString &imageName);
    static inline const QString unknownImageUrl = QStringLiteral("qrc:/qmlimages/Airframe/AirframeUnknown.svg");

private:
    static QString _readXmlInto(const QByteArray &bytes, AirframeCatalog &catalog);
    QMap<QString, Group> _groups;
};
