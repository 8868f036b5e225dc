/*
 * Handles script names on their way between the vehicle and this computer: listings are filtered,
 * upload names derived from local paths, and downloads handed to the FTP controller. Listing and
 * download share one name check, and the functions that do this are static and keep no state.
 */
#include "ScriptingComponent.h"

#include "FTPController.h"

#include <QtCore/QLoggingCategory>

ScriptingComponent::ScriptingComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::UnknownVehicleComponent, parent)
    , _name(name)
{
}

QString ScriptingComponent::description() const
{
    return tr("Provides access to onboard script management.");
}

bool ScriptingComponent::safeScriptName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1String(".."))) {
        return false;
    }
    for (const QChar c : name) {
        // Control characters and the colon, which Windows uses after drive letters, are refused
        // too.
        if (c.unicode() < 0x20 || c == QLatin1Char(':')) {
            return false;
        }
    }
    return true;
}

QStringList ScriptingComponent::scriptNames(const QStringList &directoryEntries)
{
    QStringList names;
    for (const QString &entry : directoryEntries) {
        if (entry.size() < 2 || entry.at(0) != QLatin1Char('F')) {
            continue;
        }
        // Drops the type letter and everything from the first tab on: "Fmain.lua", a tab and
        // "1024" give "main.lua".
        const QString name = entry.mid(1).section(QLatin1Char('\t'), 0, 0);
        if (!safeScriptName(name)) {
            qCWarning(VehicleComponentLog) << "Script name refused:" << name;
            continue;
        }
        names.append(name);
    }
    return names;
}

QString ScriptingComponent::uploadName(const QString &localPath)
{
    QString path = localPath;
    // Backslashes become slashes so that one split serves both path styles: "C:\tmp\test" gives
    // "test.lua", "/tmp/Test.LUA" stays "Test.LUA", and "/tmp/" gives an empty name.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString name = path.section(QLatin1Char('/'), -1);
    if (name.isEmpty()) {
        return QString();
    }
    if (!name.toLower().endsWith(QLatin1String(".lua"))) {
        name += QLatin1String(".lua");
    }
    return name;
}

bool ScriptingComponent::downloadScript(FTPController *ftp, const QString &name, const QString &folder)
{
    // Checked again because the page can pass any name, and it is used both in the remote path and
    // as the local file name.
    if (!ftp || !safeScriptName(name)) {
        qCWarning(VehicleComponentLog) << "Script download refused:" << name;
        return false;
    }
    return ftp->downloadFile(QLatin1String(scriptsFolder) + name, folder, name);
}
