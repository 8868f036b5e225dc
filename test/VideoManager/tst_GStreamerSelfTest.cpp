#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtTest/QtTest>

#include "GStreamerDecoderRanks.h"
#include "GStreamerRuntime.h"
#include "GStreamerSelfTest.h"
#include "VideoBackendTestSupport.h"
#include "VideoTestStreams.h"

#include <gst/gst.h>

using namespace GStreamer::SelfTest;

// The self-test of the installed GStreamer: its verdict and notes on this machine, the plugin
// directory comparison, the fall-back from a failing hardware decoder to software decoding, and
// pipelines that get no time once the budget is spent.
class GStreamerSelfTestTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void passesWithinItsBudget();
    void pluginDirProblems_data();
    void pluginDirProblems();
    void hardwareFailureFallsBackToSoftware();
    void spentBudgetGivesNoTime();
};

void GStreamerSelfTestTest::initTestCase()
{
    QVERIFY(VideoBackendTestSupport::startBackend());
}

void GStreamerSelfTestTest::passesWithinItsBudget()
{
    Checker checker;
    checker.deadline = QDeadlineTimer(15000);
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(checker.run(), qPrintable(checker.notes.join(QStringLiteral(", "))));
    QVERIFY(clock.elapsed() < 15000);
    QCOMPARE(checker.failures, 0);
    QVERIFY2(checker.notes.contains(QStringLiteral("H.264 decoded by avdec_h264")), qPrintable(checker.notes.join(QStringLiteral(", "))));
    QVERIFY2(checker.notes.contains(QStringLiteral("H.265 decoded by avdec_h265")), qPrintable(checker.notes.join(QStringLiteral(", "))));
    QVERIFY(checker.notes.contains(QStringLiteral("recorded MP4/MKV")));
    // The backend's own entry point runs the same checks.
    QVERIFY(VideoBackend::instance()->selfTest());
}

void GStreamerSelfTestTest::pluginDirProblems_data()
{
    QTest::addColumn<QList<PluginInfo>>("plugins");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("problems");
    const QStringList dirs{QStringLiteral("/app/lib/gstreamer-1.0")};
    QTest::newRow("all shipped and loaded, case and separators ignored")
        << QList<PluginInfo>{{QStringLiteral("coreelements"), QStringLiteral("/APP/lib//gstreamer-1.0/libgstcoreelements.so"), false}}
        << QStringList{QStringLiteral("/app/lib/gstreamer-1.0/libgstcoreelements.so")} << QStringList();
    QTest::newRow("loaded from outside")
        << QList<PluginInfo>{{QStringLiteral("x264"), QStringLiteral("/usr/lib/gstreamer-1.0/libgstx264.so"), false}} << QStringList()
        << QStringList{QStringLiteral("Plugin x264 was loaded from /usr/lib/gstreamer-1.0/libgstx264.so, outside the bundled plugin directory "
                                      "/app/lib/gstreamer-1.0: a GStreamer installed outside the app leaks into it")};
    QTest::newRow("stale registry")
        << QList<PluginInfo>{{QStringLiteral("old"), QStringLiteral("/app/lib/gstreamer-1.0/libgstold.so"), false}} << QStringList()
        << QStringList{QStringLiteral("Plugin old is registered from /app/lib/gstreamer-1.0/libgstold.so, which the bundle does not ship: the plugin registry is stale")};
    QTest::newRow("blacklisted")
        << QList<PluginInfo>{{QStringLiteral("bad"), QStringLiteral("/app/lib/gstreamer-1.0/libgstbad.so"), true}}
        << QStringList{QStringLiteral("/app/lib/gstreamer-1.0/libgstbad.so")}
        << QStringList{QStringLiteral("Plugin bad (/app/lib/gstreamer-1.0/libgstbad.so) is blacklisted: it failed to load, typically because a library it links is missing from the bundle")};
    QTest::newRow("shipped but never loaded")
        << QList<PluginInfo>{{QStringLiteral("static"), QString(), false}} << QStringList{QStringLiteral("/app/lib/gstreamer-1.0/sub/libgstmissing.so")}
        << QStringList{QStringLiteral("Plugin file /app/lib/gstreamer-1.0/sub/libgstmissing.so is not in GStreamer's registry: GStreamer failed to load it")};
}

void GStreamerSelfTestTest::pluginDirProblems()
{
    QFETCH(QList<PluginInfo>, plugins);
    QFETCH(QStringList, files);
    QFETCH(QStringList, problems);
    QCOMPARE(GStreamer::SelfTest::pluginDirProblems(plugins, {QStringLiteral("/app/lib/gstreamer-1.0")}, files), problems);
}

void GStreamerSelfTestTest::hardwareFailureFallsBackToSoftware()
{
    const char *failing = VideoTestStreams::registerFailingDecoder();
    QVERIFY(failing);
    GstElementFactory *factory = gst_element_factory_find(failing);
    QVERIFY(factory);
    const std::optional<VideoDecoder::Options> before = GStreamer::DecoderRankApplier::instance()->currentOption();
    VideoTestStreams::RankOverride ranks;
    ranks.set(GST_PLUGIN_FEATURE(factory), GST_RANK_PRIMARY + 1000);
    gst_object_unref(factory);

    QFile file(QString::fromLatin1(h264Sample().resource));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const DecodeResult first = runDecode(h264Sample(), bytes, 4000);
    QVERIFY(!first.error.isEmpty());
    QVERIFY(first.hardware);
    QCOMPARE(first.decoders, QStringList{QString::fromLatin1(failing)});

    Checker checker;
    checker.deadline = QDeadlineTimer(15000);
    QVERIFY2(checker.run(), qPrintable(checker.notes.join(QStringLiteral(", "))));
    QVERIFY2(checker.notes.contains(QStringLiteral("H.264 decoded by avdec_h264")), qPrintable(checker.notes.join(QStringLiteral(", "))));
    // The ranks are those of the option in force before the check.
    QCOMPARE(GStreamer::DecoderRankApplier::instance()->currentOption(), before);
}

void GStreamerSelfTestTest::spentBudgetGivesNoTime()
{
    Checker checker;
    checker.deadline = QDeadlineTimer(0);
    QCOMPARE(checker._pipelineLimit(), 0);
    QFile file(QString::fromLatin1(h264Sample().resource));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const DecodeResult result = runDecode(h264Sample(), file.readAll(), checker._pipelineLimit());
    // Either it finished at once or it had no time at all.
    QVERIFY2(result.error.isEmpty() || (result.error == QStringLiteral("no end of stream within 0 ms")), qPrintable(result.error));
}

QTEST_MAIN(GStreamerSelfTestTest)
#include "tst_GStreamerSelfTest.moc"
