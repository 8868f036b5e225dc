#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

/// Preparing the process environment before GStreamer starts: a GStreamer installed beside the
/// program (plugins in "../lib/gstreamer-1.0", GIO modules in "../lib/gio/modules", the helper
/// programs in "../libexec/gstreamer-1.0") is pointed at through GStreamer's variables, with a
/// private registry file per installation in the cache location and stale registries of earlier
/// installations pruned. Without such a layout (a system GStreamer) the environment is left
/// exactly as inherited. No GStreamer type appears here.
namespace GStreamer::Environment {

struct ValidationResult
{
    bool ok = true;
    QString message;
};

/// GUI thread, before GStreamer starts. An empty directory stands for the program's own.
ValidationResult prepareEnvironment(const QString &appDirectory = QString());
/// Logs the GStreamer variables (critical level) after a failed start.
void logDiagnostics();

/// The plugin directories and the GIO module directory the last preparation applied (empty
/// without a bundled layout).
QStringList appPluginDirs();
QString appGioModulesDir();

/// "gstreamer-<major>.<minor>.<micro>-<cpu>-<key>.bin" of an installation whose plugin search
/// path is `pluginPath`, in `directory`; also sets GST_REGISTRY to it and prunes registries
/// unused for 30 days. Empty, with nothing changed, when the user chose a registry.
QString usePrivateRegistry(const QString &directory, const QString &pluginPath);
/// The installation identity of a plugin search path (stable for AppImages and translocated
/// application bundles).
QString stableInstallIdentity(const QString &path);
/// Removes registry files of the same pattern beside `registryFile` last used more than 30 days
/// ago; touches `registryFile` when it exists.
void pruneUnusedRegistries(const QString &registryFile);

} // namespace GStreamer::Environment
