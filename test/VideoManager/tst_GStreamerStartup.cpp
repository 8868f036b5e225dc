// Starting GStreamer the way the station does, each case in a child process of its own (GStreamer
// starts once per process): with the installed plugins it is ready; a folder with too few plugins
// ends in the failed state with the missing elements named; a corrupt registry file is rebuilt.
// Registries left unused for long beside the one in use are pruned; the registry is the program's
// own file in its cache folder.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtTest/QtTest>

#include "GStreamerEnvironment.h"
#include "GStreamerRuntime.h"
#include "VideoBackendTestSupport.h"

namespace {

constexpr const char *childOption = "--start-video-backend";

void setNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_GStreamerStartup"));
}

// The child: starts the backend and reports the run time's state as its exit code.
int startBackend(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    setNames();
    (void) VideoBackendTestSupport::startBackend();
    return static_cast<int>(GStreamer::Runtime::state());
}

struct ChildRun
{
    int state = -1;
    QString log;
};

ChildRun runChild(const QProcessEnvironment &environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(childOption)});
    ChildRun run;
    if (child.waitForFinished(120000) && (child.exitStatus() == QProcess::NormalExit)) {
        run.state = child.exitCode();
    }
    run.log = QString::fromUtf8(child.readAll());
    return run;
}

QProcessEnvironment childEnvironment(const QTemporaryDir &dir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("GST_REGISTRY"));
    environment.remove(QStringLiteral("GST_REGISTRY_1_0"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("Video.*.debug=false"));
    return environment;
}

} // namespace

class GStreamerStartupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setNames(); }
    void readyWithInstalledPlugins();
    void staleRegistriesPruned();
    void tooFewPluginsFail();
    void corruptRegistryRebuilt();
};

void GStreamerStartupTest::readyWithInstalledPlugins()
{
    // The system's GStreamer (no bundled layout): its plugins as inherited, the registry in the
    // program's cache folder, never in GStreamer's shared one; the second start reads the same file.
    QTemporaryDir dir;
    const QDir cache(dir.filePath(QStringLiteral("cache/DroviStationTests/tst_GStreamerStartup")));
    QStringList registries;
    for (int start = 0; start < 2; ++start) {
        const ChildRun run = runChild(childEnvironment(dir));
        QVERIFY2(run.state == int(GStreamer::Runtime::State::Initialized), qPrintable(run.log));
        const QStringList found = cache.entryList({QStringLiteral("gstreamer-*.bin")}, QDir::Files);
        QCOMPARE(found.size(), 1);
        QVERIFY(QFileInfo(cache.filePath(found.first())).size() > 0);
        registries << found;
    }
    QCOMPARE(registries.first(), registries.last());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("cache/gstreamer-1.0"))));
}

void GStreamerStartupTest::staleRegistriesPruned()
{
    // Beside the registry in use, one of another installation unused for 40 days goes, one used
    // yesterday stays.
    QTemporaryDir dir;
    const QString current = dir.filePath(QStringLiteral("gstreamer-1.22.0-x86_64-12345678.bin"));
    const QString stale = dir.filePath(QStringLiteral("gstreamer-1.20.0-x86_64-0badf00d.bin"));
    const QString recent = dir.filePath(QStringLiteral("gstreamer-1.20.0-x86_64-00c0ffee.bin"));
    for (const auto &[path, age] : {std::pair{current, 90}, std::pair{stale, 40}, std::pair{recent, 1}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("registry"), qint64(8));
        file.close();
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-age), QFileDevice::FileModificationTime));
        file.close();
    }
    GStreamer::Environment::pruneUnusedRegistries(current);
    QVERIFY(QFile::exists(current));
    QVERIFY(!QFile::exists(stale));
    QVERIFY(QFile::exists(recent));
    // The registry in use is marked as used now.
    QVERIFY(QFileInfo(current).lastModified().daysTo(QDateTime::currentDateTime()) < 1);
}

void GStreamerStartupTest::tooFewPluginsFail()
{
    // Only GStreamer's core elements and the test source: the display and the stream elements
    // are missing.
    QTemporaryDir dir;
    const QString plugins = dir.filePath(QStringLiteral("plugins"));
    QVERIFY(QDir().mkpath(plugins));
    for (const char *name : {"libgstcoreelements.so", "libgstvideotestsrc.so"}) {
        const QString target = QStringLiteral(MOX_GST_PLUGINS_DIR "/") + QLatin1String(name);
        QVERIFY2(QFile::exists(target), qPrintable(target));
        QVERIFY(QFile::link(target, plugins + QLatin1Char('/') + QLatin1String(name)));
    }
    QProcessEnvironment environment = childEnvironment(dir);
    environment.insert(QStringLiteral("GST_PLUGIN_SYSTEM_PATH"), plugins);
    environment.insert(QStringLiteral("GST_PLUGIN_PATH"), QString());
    environment.insert(QStringLiteral("GST_REGISTRY"), dir.filePath(QStringLiteral("registry.bin")));

    const ChildRun run = runChild(environment);
    QVERIFY2(run.state == int(GStreamer::Runtime::State::Failed), qPrintable(run.log));
    QVERIFY2(run.log.contains(QLatin1String("Video display unavailable, GStreamer elements not found: decodebin3")), qPrintable(run.log));
    QVERIFY2(run.log.contains(QLatin1String("RTP/UDP video unavailable, GStreamer elements not found: udpsrc")), qPrintable(run.log));
    // The station's own sink is built in and never missing.
    QVERIFY(!run.log.contains(QLatin1String("MOX video sink unavailable")));
}

void GStreamerStartupTest::corruptRegistryRebuilt()
{
    QTemporaryDir dir;
    const QString registry = dir.filePath(QStringLiteral("registry.bin"));
    const QByteArray garbage(4096, '\x5a');
    {
        QFile file(registry);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(garbage), qint64(garbage.size()));
    }
    QProcessEnvironment environment = childEnvironment(dir);
    environment.insert(QStringLiteral("GST_REGISTRY"), registry);
    const ChildRun run = runChild(environment);
    QVERIFY2(run.state == int(GStreamer::Runtime::State::Initialized), qPrintable(run.log));
    QFile file(registry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() != garbage);
}

int main(int argc, char **argv)
{
    if ((argc > 1) && (qstrcmp(argv[1], childOption) == 0)) {
        return startBackend(argc, argv);
    }
    QCoreApplication application(argc, argv);
    GStreamerStartupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_GStreamerStartup.moc"
