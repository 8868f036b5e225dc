#include "MissionCommandList.h"

#include "JsonParsing.h"
#include "MissionCommandUIInfo.h"

#include <QtCore/QJsonArray>

MOX_LOGGING_CATEGORY(MissionCommandListLog, "MissionManager.MissionCommandList")

MissionCommandList::MissionCommandList(const QString &jsonFilename, bool baseCommandList, QObject *parent)
    : QObject(parent)
{
    _loadMavCmdInfoJson(jsonFilename, baseCommandList);
}

void MissionCommandList::_loadMavCmdInfoJson(const QString &jsonFilename, bool baseCommandList)
{
    if (jsonFilename.isEmpty()) {
        return;
    }
    qCDebug(MissionCommandListLog) << "Loading" << jsonFilename;

    int version = 0;
    QString errorString;
    // The command tree reads each file once per process and keeps its commands: the parsed
    // document (about a quarter of a megabyte for all of them) is not kept after that.
    const QJsonObject jsonObject = JsonParsing::openJsonFile(
        jsonFilename, QStringLiteral("MavCmdInfo"), version, errorString,
        {QStringLiteral("label"), QStringLiteral("enumStrings"), QStringLiteral("friendlyName"), QStringLiteral("description"),
         QStringLiteral("category")},
        {QStringLiteral("rawName"), QStringLiteral("comment")}, JsonParsing::ResourceReading::Once);
    if (!errorString.isEmpty()) {
        qCWarning(MissionCommandListLog) << "Internal Error: " + errorString;
        return;
    }

    const QJsonValue infoValue = jsonObject.value(QLatin1String("mavCmdInfo"));
    if (!infoValue.isArray()) {
        qCWarning(MissionCommandListLog) << jsonFilename << "mavCmdInfo not array";
        return;
    }

    const QJsonArray infoArray = infoValue.toArray();
    for (const QJsonValue &element : infoArray) {
        if (!element.isObject()) {
            // The commands read so far stay, but the list of ids is never built.
            qCWarning(MissionCommandListLog) << jsonFilename << "mavCmdArray should contain objects";
            return;
        }
        auto *info = new MissionCommandUIInfo(this);
        QString loadError;
        if (info->loadJsonInfo(element.toObject(), baseCommandList, loadError)) {
            _infoMap[info->command()] = info;
        } else {
            qCWarning(MissionCommandListLog) << jsonFilename << loadError;
            info->deleteLater();
        }
    }

    _ids = _infoMap.keys();
}
