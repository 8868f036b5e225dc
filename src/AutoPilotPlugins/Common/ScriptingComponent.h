#pragma once

// The "Scripting" component: the vehicle's Lua scripts in "/APM/scripts/" listed, uploaded,
// downloaded and deleted over MAVLink FTP, and onboard scripting switched on and off.
//
// Script names come from the vehicle's directory listing; a name that could leave the chosen
// folder on this computer (a path separator, "..") is never listed nor used for a local file.

#include "FTPController.h"
#include "VehicleComponent.h"

class ScriptingComponent : public VehicleComponent
{
    Q_OBJECT

public:
    static constexpr const char *scriptsFolder = "/APM/scripts/";

    ScriptingComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, const QString &name, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/InstrumentValueIcons/folder-outline.svg"); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override { return QUrl(QStringLiteral("qrc:/qml/Aerivon/AutoPilotPlugins/Common/ScriptingComponent.qml")); }
    QUrl summaryQmlSource() const override { return QUrl(); }
    QStringList setupCompleteTriggerParameters() const override { return {}; }

    /// The script names of a directory listing: file entries ("F" + name + tab + size), names
    /// that are safe as a local file name only.
    Q_INVOKABLE static QStringList scriptNames(const QStringList &directoryEntries);
    /// The remote name of a local file to upload: its last path element, with ".lua" added when
    /// it lacks it; empty when there is no name.
    Q_INVOKABLE static QString uploadName(const QString &localPath);
    /// A name without separators, "..", control characters or a leading dot.
    Q_INVOKABLE static bool safeScriptName(const QString &name);
    /// Downloads script `name` into `folder`; false (nothing started) for an unsafe name.
    Q_INVOKABLE static bool downloadScript(FTPController *ftp, const QString &name, const QString &folder);

private:
    const QString _name;
};
