/*
 * Points GStreamer at the plugins, scanner and helpers installed beside the program by setting
 * environment variables. prepareEnvironment must run before gst_init, which reads them. It turns
 * the application directory into candidate paths, from which _applyGstEnvVars replaces inherited
 * variables and has usePrivateRegistry choose a registry file for this installation. The
 * directories used are recorded under a mutex for appPluginDirs and appGioModulesDir; without a
 * plugin directory the environment stays as it was and the record is empty.
 */
#include "GStreamerEnvironment.h"

#include "MOXLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QSysInfo>
#include <QtCore/QThread>

#include <glib.h>
#include <gst/gst.h>

MOX_LOGGING_CATEGORY(GStreamerEnvironmentLog, "Video.GStreamer.Environment")

namespace GStreamer::Environment {

namespace {

struct CandidatePaths
{
    QStringList pluginDirs;
    QStringList gioModuleDirs;
    QStringList scanners;
    QStringList ptpHelpers;
};

// Guards the two records below. The accessors return copies, so callers hold nothing that a later
// prepareEnvironment could change under them.
QMutex recordedMutex;
QStringList recordedPluginDirs;
QString recordedGioModulesDir;

const QString listSeparator = QStringLiteral(G_SEARCHPATH_SEPARATOR_S);

QString _clean(const QString &path)
{
    return QDir::cleanPath(path);
}

// A program in /opt/app/bin gives /opt/app/lib/gstreamer-1.0 and
// /opt/app/libexec/gstreamer-1.0/gst-plugin-scanner. Cleaning resolves the ".." as text without
// looking at the disk, so the callers still have to test whether a path exists.
CandidatePaths _candidatePaths(const QString &appDir)
{
    const QString lib = _clean(appDir + QStringLiteral("/../lib"));
    const QString helpers = _clean(appDir + QStringLiteral("/../libexec/gstreamer-1.0"));
    CandidatePaths paths;
    paths.pluginDirs << _clean(lib + QStringLiteral("/gstreamer-1.0"));
    paths.gioModuleDirs << _clean(lib + QStringLiteral("/gio/modules"));
    paths.scanners << _clean(helpers + QStringLiteral("/gst-plugin-scanner"));
    paths.ptpHelpers << _clean(helpers + QStringLiteral("/gst-ptp-helper"));
    return paths;
}

bool _isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.isExecutable();
}

void _setGstEnv(const char *name, const QString &value)
{
    // Through GLib, which GStreamer reads; the C library's environment is the same one here.
    (void) g_setenv(name, value.toUtf8().constData(), TRUE);
    qCDebug(GStreamerEnvironmentLog) << "  " << name << "=" << value;
}

void _unsetEnv(const char *name)
{
    if (qEnvironmentVariableIsSet(name)) {
        g_unsetenv(name);
        qCDebug(GStreamerEnvironmentLog) << "  unset" << name;
    }
}

void _warnIfScannerMissing(const char *label, const QString &scanner)
{
    if (scanner.isEmpty()) {
        qCWarning(GStreamerEnvironmentLog) << "GStreamer:" << label << "bundled gst-plugin-scanner not found; GStreamer will use in-process scanning";
    } else if (!_isExecutableFile(scanner)) {
        qCWarning(GStreamerEnvironmentLog) << "GStreamer:" << label << "gst-plugin-scanner is not executable:" << scanner;
    }
}

QString _firstExisting(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            return candidate;
        }
    }
    return QString();
}

bool _applyGstEnvVars(const char *label, const CandidatePaths &candidates)
{
    QStringList pluginDirs;
    for (const QString &dir : candidates.pluginDirs) {
        if (QFileInfo(dir).isDir() && !pluginDirs.contains(dir)) {
            pluginDirs << dir;
        }
    }
    const QString pluginPath = pluginDirs.join(listSeparator);
    // Leaves before the first change, so a program without a plugin directory beside it keeps the
    // inherited variables.
    if (pluginPath.isEmpty()) {
        return false;
    }
    const QString scanner = _firstExisting(candidates.scanners);
    _warnIfScannerMissing(label, scanner);
    const QString gioModules = _firstExisting(candidates.gioModuleDirs);
    const QString ptpHelper = _firstExisting(candidates.ptpHelpers);

    qCDebug(GStreamerEnvironmentLog) << "Applying GStreamer environment:";
    // Inherited values go first, in the plain and the _1_0 spelling, since GStreamer prefers the
    // latter and a leftover one would override what is set below. GIO_MODULE_DIR, GIO_USE_VFS and
    // both forms of GST_PLUGIN_PATH are not set again.
    for (const char *name : {"GIO_EXTRA_MODULES", "GIO_MODULE_DIR", "GIO_USE_VFS", "GST_PTP_HELPER_1_0", "GST_PTP_HELPER", "GST_PLUGIN_PATH",
                             "GST_PLUGIN_PATH_1_0", "GST_PLUGIN_SYSTEM_PATH", "GST_PLUGIN_SYSTEM_PATH_1_0", "GST_PLUGIN_SCANNER",
                             "GST_PLUGIN_SCANNER_1_0"}) {
        _unsetEnv(name);
    }
    if (!gioModules.isEmpty()) {
        _setGstEnv("GIO_EXTRA_MODULES", gioModules);
    }
    for (const char *name : {"GST_PTP_HELPER_1_0", "GST_PTP_HELPER"}) {
        if (_isExecutableFile(ptpHelper)) {
            _setGstEnv(name, ptpHelper);
        } else {
            _unsetEnv(name);
        }
    }
    for (const char *name : {"GST_PLUGIN_SCANNER_1_0", "GST_PLUGIN_SCANNER"}) {
        if (_isExecutableFile(scanner)) {
            _setGstEnv(name, scanner);
        } else {
            _unsetEnv(name);
        }
    }
    _setGstEnv("GST_PLUGIN_SYSTEM_PATH_1_0", pluginPath);
    _setGstEnv("GST_PLUGIN_SYSTEM_PATH", pluginPath);
    (void) usePrivateRegistry(QStandardPaths::writableLocation(QStandardPaths::CacheLocation), pluginPath);

    QMutexLocker locker(&recordedMutex);
    recordedPluginDirs = pluginPath.split(listSeparator);
    recordedGioModulesDir = gioModules;
    return true;
}

ValidationResult _setGstEnvVars(const QString &appDir)
{
    ValidationResult result;
    {
        // Cleared first, so a call that finds no plugin directory does not leave the record of an
        // earlier one. The lock ends with this block because _applyGstEnvVars takes the same
        // non-recursive mutex and would deadlock.
        QMutexLocker locker(&recordedMutex);
        recordedPluginDirs.clear();
        recordedGioModulesDir.clear();
    }
    qCDebug(GStreamerEnvironmentLog) << "App directory:" << appDir;
    // The program's libraries are found through its run path, so PATH is left alone here.
    (void) _applyGstEnvVars("Linux", _candidatePaths(appDir));
    return result;
}

} // namespace

ValidationResult prepareEnvironment(const QString &appDirectory)
{
    // Without an application object there is no thread to compare and no warning. The work goes on
    // in either case.
    if (QCoreApplication *app = QCoreApplication::instance(); app && (QThread::currentThread() != app->thread())) {
        qCWarning(GStreamerEnvironmentLog) << "prepareEnvironment() called off the GUI thread; qputenv is not thread-safe";
    }
    const QString dir = appDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : appDirectory;
    return _setGstEnvVars(dir);
}

QString stableInstallIdentity(const QString &path)
{
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    const QString appDir = qEnvironmentVariable("APPDIR");
    // An AppImage is mounted at a path that changes from start to start, so a path below APPDIR is
    // replaced by that of the image file. The added slash keeps /tmp/app from matching
    // /tmp/app2/lib.
    if (!appImage.isEmpty() && !appDir.isEmpty() && path.startsWith(QDir::cleanPath(appDir) + QLatin1Char('/'))) {
        return appImage;
    }
    static const QRegularExpression translocation(QStringLiteral("/AppTranslocation/[^/]+/"));
    QString identity = path;
    // Drops the random directory that macOS inserts: /x/AppTranslocation/4F2A/d/lib becomes
    // /x/AppTranslocation/d/lib, the same at each start.
    identity.replace(translocation, QStringLiteral("/AppTranslocation/"));
    return identity;
}

QString usePrivateRegistry(const QString &directory, const QString &pluginPath)
{
    // A registry named in the environment is respected, including one set by an earlier call here,
    // so the first choice stays for the process. The empty result means that nothing was set.
    if (directory.isEmpty() || qEnvironmentVariableIsSet("GST_REGISTRY_1_0") || qEnvironmentVariableIsSet("GST_REGISTRY")) {
        return QString();
    }
    if (!QDir().mkpath(directory)) {
        qCWarning(GStreamerEnvironmentLog) << "Cannot create the GStreamer registry directory" << directory;
        return QString();
    }
    guint major = 0;
    guint minor = 0;
    guint micro = 0;
    guint nano = 0;
    gst_version(&major, &minor, &micro, &nano);
    // Version, CPU architecture and the first 8 hex digits of this hash tell installations apart,
    // so two with different plugin directories do not overwrite each other's cache. The name must
    // keep the form gstreamer-*.bin, which pruneUnusedRegistries searches for.
    const QByteArray digest = QCryptographicHash::hash(stableInstallIdentity(pluginPath).toUtf8(), QCryptographicHash::Sha256).toHex();
    const QString name = QStringLiteral("gstreamer-%1.%2.%3-%4-%5.bin")
                             .arg(major)
                             .arg(minor)
                             .arg(micro)
                             .arg(QSysInfo::buildCpuArchitecture(), QString::fromLatin1(digest.left(8)));
    const QString file = QDir::cleanPath(directory + QLatin1Char('/') + name);
    _setGstEnv("GST_REGISTRY", file);
    pruneUnusedRegistries(file);
    return file;
}

void pruneUnusedRegistries(const QString &registryFile)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QFile current(registryFile);
    // ExistingOnly keeps this from creating an empty registry on the first start. The file has to
    // be open for its time to be set.
    if (current.exists() && current.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        // A registry in use never looks stale.
        (void) current.setFileTime(now, QFileDevice::FileModificationTime);
        current.close();
    }
    const QFileInfo info(registryFile);
    const QDir dir = info.dir();
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("gstreamer-*.bin")}, QDir::Files);
    for (const QFileInfo &candidate : files) {
        if (candidate.fileName() == info.fileName()) {
            continue;
        }
        // Age is counted from the last modification, which a start using the file renews above. A
        // file touched 31 days ago is removed, one touched 29 days ago stays; a failed removal is
        // passed over and tried again next time.
        if (candidate.lastModified().toUTC().addDays(30) < now) {
            if (QFile::remove(candidate.absoluteFilePath())) {
                qCDebug(GStreamerEnvironmentLog) << "Removed unused GStreamer registry" << candidate.absoluteFilePath();
            }
        }
    }
}

void logDiagnostics()
{
    qCCritical(GStreamerEnvironmentLog) << "GStreamer environment diagnostics:";
    for (const char *name : {"GST_PLUGIN_PATH", "GST_PLUGIN_PATH_1_0", "GST_PLUGIN_SYSTEM_PATH", "GST_PLUGIN_SYSTEM_PATH_1_0", "GST_PLUGIN_SCANNER",
                             "GST_PLUGIN_SCANNER_1_0", "GST_REGISTRY_FORK", "GST_REGISTRY_REUSE_PLUGIN_SCANNER", "GST_REGISTRY"}) {
        // Only the text is looked at, so a variable set to an empty value prints as (unset) too.
        const QString value = qEnvironmentVariable(name);
        qCCritical(GStreamerEnvironmentLog).noquote() << "  " << name << "=" << (value.isEmpty() ? QStringLiteral("(unset)") : value);
    }
}

QStringList appPluginDirs()
{
    // Empty until prepareEnvironment has found a plugin directory.
    QMutexLocker locker(&recordedMutex);
    return recordedPluginDirs;
}

QString appGioModulesDir()
{
    // Can be empty although appPluginDirs() is not, when there is no gio/modules directory beside
    // the plugins.
    QMutexLocker locker(&recordedMutex);
    return recordedGioModulesDir;
}

} // namespace GStreamer::Environment
