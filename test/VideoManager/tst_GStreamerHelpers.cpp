// GStreamer's side helpers: its log lines in the application's log category, pipeline graphs kept
// to the newest 10 and readable by graphviz, and a receiver switched on and off in quick
// succession.

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <gst/gst.h>

#include "GStreamerLogging.h"
#include "GstVideoReceiver.h"
#include "PipelineDotDumper.h"
#include "VideoBackend.h"
#include "VideoTestStreams.h"

namespace {

struct CapturedLine
{
    QString category;
    QString text;
};

QList<CapturedLine> *capturedLines = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (capturedLines) {
        capturedLines->append({QString::fromUtf8(context.category ? context.category : ""), text});
    }
}

} // namespace

class GStreamerHelpersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void logReachesItsCategory();
    void graphsKeptToTen();
    void quickStartStop();
};

void GStreamerHelpersTest::initTestCase()
{
    VideoBackend *backend = VideoBackend::instance();
    VideoBackend::InitRequest request;
    request.environment = backend->prepareEnvironment();
    QVERIFY(backend->initialize(request));
}

void GStreamerHelpersTest::logReachesItsCategory()
{
    GStreamer::setDebugLevel(GST_LEVEL_WARNING);
    GstDebugCategory *category = _gst_debug_category_new("moxtest", 0, "test lines");
    QList<CapturedLine> lines;
    capturedLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    GST_CAT_LEVEL_LOG(category, GST_LEVEL_WARNING, nullptr, "a warning from GStreamer %d", 42);
    (void) qInstallMessageHandler(previous);
    capturedLines = nullptr;
    const auto found = std::find_if(lines.cbegin(), lines.cend(), [](const CapturedLine &line) {
        return line.text.contains(QLatin1String("a warning from GStreamer 42"));
    });
    QVERIFY(found != lines.cend());
    QCOMPARE(found->category, QStringLiteral("Video.GStreamer.GStreamerAPI"));
}

void GStreamerHelpersTest::graphsKeptToTen()
{
    GstElement *pipeline = gst_parse_launch("videotestsrc ! capsfilter caps=video/x-raw,width=64,height=48 ! fakesink", nullptr);
    QVERIFY(pipeline);
    QTemporaryDir folder;
    for (int i = 0; i < 13; ++i) {
        QVERIFY(!PipelineDotDumper::writeDotFile(pipeline, QStringLiteral("graph %1").arg(i), folder.path()).isEmpty());
    }
    gst_object_unref(pipeline);
    const QStringList graphs = QDir(folder.path()).entryList({QStringLiteral("*.dot")}, QDir::Files);
    QCOMPARE(graphs.size(), 10);
    if (QStandardPaths::findExecutable(QStringLiteral("dot")).isEmpty()) {
        QSKIP("graphviz dot is not installed");
    }
    for (const QString &graph : graphs) {
        QProcess dot;
        dot.start(QStringLiteral("dot"), {QStringLiteral("-Tsvg"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QDir(folder.path()).filePath(graph)});
        QVERIFY(dot.waitForFinished(60000));
        QVERIFY2(dot.exitCode() == 0, qPrintable(graph + QLatin1Char(' ') + QString::fromUtf8(dot.readAllStandardError())));
    }
}

void GStreamerHelpersTest::quickStartStop()
{
    // Pipelines torn down while their elements are still starting up.
    const quint16 port = VideoTestStreams::freeUdpPort();
    GstVideoReceiver receiver;
    VideoReceiver::SourceConfig source;
    source.uri = QStringLiteral("udp://127.0.0.1:%1").arg(port);
    receiver.setSource(source);
    for (int i = 0; i < 40; ++i) {
        receiver.setActive(true);
        QCoreApplication::processEvents();
        receiver.setActive(false);
    }
    QCOMPARE(receiver.state(), VideoReceiver::Stopped);
    QVERIFY(!receiver.running());
}

QTEST_GUILESS_MAIN(GStreamerHelpersTest)
#include "tst_GStreamerHelpers.moc"
