#pragma once

// One loaded "MavCmdInfo" file: the command descriptions it holds, by command number. The base
// file holds full objects; every other file holds overrides. Bad files and bad command objects
// are skipped with a warning; the commands read so far stay.

#include "MOXLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>

class MissionCommandUIInfo;

MOX_DECLARE_LOGGING_CATEGORY(MissionCommandListLog)

class MissionCommandList : public QObject
{
    Q_OBJECT

public:
    /// Loads the file at once; an empty path gives an empty list.
    MissionCommandList(const QString &jsonFilename, bool baseCommandList, QObject *parent = nullptr);

    /// The description of the command, or null.
    MissionCommandUIInfo *getUIInfo(int command) const { return _infoMap.value(command, nullptr); }
    /// The commands of the list, ascending.
    QList<int> commandIds() const { return _ids; }

private:
    void _loadMavCmdInfoJson(const QString &jsonFilename, bool baseCommandList);

    QMap<int, MissionCommandUIInfo *> _infoMap;
    QList<int> _ids;
};
