// Starting GStreamer the way the station does, each case in a child process of its own (GStreamer
// starts once per process): with the installed plugins it is ready and keeps its registry in the
// cache folder, pruning registries left unused for long; a folder with too few plugins ends in
// the failed state with the missing elements named; a corrupt registry file is rebuilt.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtTest/QtTest>

#include "GStreamerRuntime.h"
#include "VideoBackend.h"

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
    VideoBackend *backend = VideoBackend::instance();
    VideoBackend::InitRequest request;
    request.environment = backend->prepareEnvironment();
    (void) backend->initialize(request);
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
    void readyWithRegistryInCache();
    void tooFewPluginsFail();
    void corruptRegistryRebuilt();
};

void GStreamerStartupTest::readyWithRegistryInCache()
{
    QTemporaryDir dir;
    const QString cache = dir.filePath(QStringLiteral("cache/DroviStationTests/tst_GStreamerStartup"));
    QVERIFY(QDir().mkpath(cache));
    // A registry of another installation unused for 40 days goes, one used yesterday stays.
    const QString stale = cache + QStringLiteral("/gstreamer-1.20.0-x86_64-0badf00d.bin");
    const QString recent = cache + QStringLiteral("/gstreamer-1.20.0-x86_64-00c0ffee.bin");
    for (const auto &[path, age] : {std::pair{stale, 40}, std::pair{recent, 1}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-age), QFileDevice::FileModificationTime));
    }

    const ChildRun run = runChild(childEnvironment(dir));
    QVERIFY2(run.state == int(GStreamer::Runtime::State::Initialized), qPrintable(run.log));
    QVERIFY(!QFile::exists(stale));
    QVERIFY(QFile::exists(recent));
    const QStringList registries = QDir(cache).entryList({QStringLiteral("gstreamer-*.bin")}, QDir::Files);
    QCOMPARE(registries.size(), 2);
    for (const QString &name : registries) {
        if (cache + QLatin1Char('/') + name != recent) {
            QVERIFY(QFileInfo(cache + QLatin1Char('/') + name).size() > 0);
        }
    }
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
