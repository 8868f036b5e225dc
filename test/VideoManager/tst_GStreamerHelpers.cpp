// GStreamer's side helpers: its log lines and GLib's in the application's log categories at the
// level each maps to, the debug threshold the setting gives, pipeline graphs kept to the newest
// 10 and readable by graphviz, and a receiver switched on and off in quick succession.

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <gst/gst.h>

#include <atomic>
#include <optional>

#include "BusWarningThrottle.h"
#include "GStreamerLogging.h"
#include "GStreamerRuntime.h"
#include "GstVideoReceiver.h"
#include "PipelineDotDumper.h"
#include "TestLogCapture.h"
#include "UVCCameraController.h"
#include "VideoBackendTestSupport.h"
#include "VideoTestStreams.h"

namespace {

// One message as the handler saw it. The strings are copies, because the pointers in Qt's message
// context need not outlive the handler call.
struct CapturedLine
{
    QtMsgType type;
    QString category;
    QString text;
    QString file;
    QString function;
    int line;
};

// Where captureMessage puts its lines; null means nobody is collecting. A message handler is a
// plain function without a context argument, so the target has to be a global, and just one
// capture can be active at a time.
QList<CapturedLine> *capturedLines = nullptr;

// Stands in for the handler that was installed before and does not call it, so lines caught here
// are missing from the test's normal output.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (capturedLines) {
        // Category, file and function can be null in a message context; they are stored as empty
        // strings, so that the tests can compare them without a null check.
        capturedLines->append({type, QString::fromUtf8(context.category ? context.category : ""), text,
                               QString::fromUtf8(context.file ? context.file : ""), QString::fromUtf8(context.function ? context.function : ""),
                               context.line});
    }
}

// Collects what reaches Qt's logging while it lives.
struct LogCapture
{
    QList<CapturedLine> lines;
    QtMessageHandler previous = nullptr;
    LogCapture()
    {
        // The list is in place before the handler goes in, so no line is lost between the two
        // steps. The destructor goes the other way round: first the old handler comes back, then
        // the pointer is cleared.
        capturedLines = &lines;
        previous = qInstallMessageHandler(captureMessage);
    }
    ~LogCapture()
    {
        (void) qInstallMessageHandler(previous);
        capturedLines = nullptr;
    }
    // Returns copies of the matching lines in the order they were logged. Searching by text keeps
    // unrelated messages logged meanwhile out of the counts.
    QList<CapturedLine> containing(const QString &text) const
    {
        QList<CapturedLine> found;
        for (const CapturedLine &line : lines) {
            if (line.text.contains(text)) {
                found.append(line);
            }
        }
        return found;
    }
};

// Sets environment variables for its lifetime and puts the old values back.
struct ScopedEnvironment
{
    // The value each variable had before its first change; nullopt stands for a variable that was
    // not set, which differs from one set to an empty value.
    QHash<QByteArray, std::optional<QByteArray>> saved;
    void set(const char *name, const QByteArray &value)
    {
        // Only the first change of a name saves anything. A second set() of the same name would
        // otherwise save the test's own value and restore that at the end.
        if (!saved.contains(name)) {
            saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        }
        // A null QByteArray removes the variable, while an empty one that is not null sets it to
        // an empty value.
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    ~ScopedEnvironment()
    {
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            if (it.value()) {
                qputenv(it.key().constData(), *it.value());
            } else {
                qunsetenv(it.key().constData());
            }
        }
    }
};

} // namespace

// The slots run in the order declared here, after initTestCase, all in one process. Message
// handler, filter rules, environment variables and the plugin loader flag are process-wide, so a
// test that changes one of them puts it back or clears it before the next test runs.
class GStreamerHelpersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void logReachesItsCategory();
    void gstreamerLevels_data();
    void gstreamerLevels();
    void glibLevels_data();
    void glibLevels();
    void debugThreshold_data();
    void debugThreshold();
    void deviceQueryAfterStartPreparesNothingAgain();
    void busWarningsThrottled_data();
    void busWarningsThrottled();
    void graphsKeptToTen();
    void quickStartStop();
};

void GStreamerHelpersTest::initTestCase()
{
    QVERIFY(VideoBackendTestSupport::startBackend());
}

void GStreamerHelpersTest::logReachesItsCategory()
{
    // The line logged below is a warning, so the threshold has to admit at least that level for it
    // to reach the bridge.
    GStreamer::setDebugLevel(GST_LEVEL_WARNING);
    GstDebugCategory *category = _gst_debug_category_new("moxtest", 0, "test lines");
    QList<CapturedLine> lines;
    capturedLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    // The number is passed as an argument, so finding "GStreamer 42" further down also shows that
    // the format was expanded before the line reached Qt.
    GST_CAT_LEVEL_LOG(category, GST_LEVEL_WARNING, nullptr, "a warning from GStreamer %d", 42);
    (void) qInstallMessageHandler(previous);
    // Handler and pointer are put back before the checks: a failing QVERIFY returns from the
    // function at once and would leave the pointer aimed at a list that no longer exists.
    capturedLines = nullptr;
    const auto found = std::find_if(lines.cbegin(), lines.cend(), [](const CapturedLine &line) {
        return line.text.contains(QLatin1String("a warning from GStreamer 42"));
    });
    QVERIFY(found != lines.cend());
    QCOMPARE(found->category, QStringLiteral("Video.GStreamer.GStreamerAPI"));
}

void GStreamerHelpersTest::gstreamerLevels_data()
{
    // GStreamer's level against the Qt message type it is logged at; -1: not logged, because
    // the bridge's category does not show that type.
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("debugShown");
    QTest::addColumn<int>("type");
    QTest::newRow("error") << int(GST_LEVEL_ERROR) << false << int(QtCriticalMsg);
    QTest::newRow("warning") << int(GST_LEVEL_WARNING) << false << int(QtWarningMsg);
    QTest::newRow("fixme") << int(GST_LEVEL_FIXME) << false << int(QtInfoMsg);
    QTest::newRow("info") << int(GST_LEVEL_INFO) << false << int(QtInfoMsg);
    // The same level appears twice, with and without the filter rule, so the pair shows that the
    // Qt category decides here and not GStreamer's threshold.
    QTest::newRow("debug, not shown") << int(GST_LEVEL_DEBUG) << false << -1;
    QTest::newRow("debug, shown") << int(GST_LEVEL_DEBUG) << true << int(QtDebugMsg);
    QTest::newRow("log") << int(GST_LEVEL_LOG) << true << int(QtDebugMsg);
    QTest::newRow("trace") << int(GST_LEVEL_TRACE) << true << int(QtDebugMsg);
    QTest::newRow("memdump") << int(GST_LEVEL_MEMDUMP) << true << int(QtDebugMsg);
}

void GStreamerHelpersTest::gstreamerLevels()
{
    QFETCH(int, level);
    QFETCH(bool, debugShown);
    QFETCH(int, type);
    // Static because this function runs once per data row, and one category serves them all.
    static GstDebugCategory *category = _gst_debug_category_new("moxlevels", 0, "level lines");
    // Lets each level in the table past GStreamer's own filter. A line that is still missing was
    // then held back on Qt's side, which is what the -1 row expects.
    gst_debug_category_set_threshold(category, GST_LEVEL_MEMDUMP);
    QLoggingCategory::setFilterRules(debugShown ? QStringLiteral("Video.GStreamer.GStreamerAPI.debug=true") : QString());
    // A guard rather than a call at the end, because a failing check leaves the function early and
    // the rule would carry over into later tests.
    const auto rules = qScopeGuard([]() { QLoggingCategory::setFilterRules(QString()); });
    // The element is only there to be the object of a log line; its name is what the check on the
    // object's description looks for.
    GstElement *element = gst_element_factory_make("identity", "levelsource");
    QVERIFY(element);
    int line = 0;
    {
        LogCapture capture;
        // Has to stay directly above the plain log call: __LINE__ + 1 is the line of that call,
        // which is compared with the captured one below.
        line = __LINE__ + 1;
        GST_CAT_LEVEL_LOG(category, static_cast<GstDebugLevel>(level), nullptr, "plain line %d", level);
        GST_CAT_LEVEL_LOG(category, static_cast<GstDebugLevel>(level), element, "element line %d", level);
        const QList<CapturedLine> plain = capture.containing(QStringLiteral("plain line %1").arg(level));
        const QList<CapturedLine> withObject = capture.containing(QStringLiteral("element line %1").arg(level));
        // A type of -1 expects no line at all, any other type exactly one, so a line logged twice
        // fails as well.
        QCOMPARE(plain.size(), type < 0 ? 0 : 1);
        QCOMPARE(withObject.size(), type < 0 ? 0 : 1);
        if (type >= 0) {
            QCOMPARE(int(plain.first().type), type);
            QCOMPARE(plain.first().category, QStringLiteral("Video.GStreamer.GStreamerAPI"));
            QCOMPARE(plain.first().text, QStringLiteral("plain line %1").arg(level));
            // GStreamer's own call site, not the bridge's.
            QCOMPARE(plain.first().line, line);
            QVERIFY2(plain.first().file.endsWith(QLatin1String("tst_GStreamerHelpers.cpp")), qPrintable(plain.first().file));
            QVERIFY2(plain.first().function.contains(QLatin1String("gstreamerLevels")), qPrintable(plain.first().function));
            // With an object its description comes first.
            QVERIFY2(withObject.first().text.contains(QLatin1String("levelsource")), qPrintable(withObject.first().text));
            QVERIFY2(withObject.first().text.endsWith(QStringLiteral(" element line %1").arg(level)), qPrintable(withObject.first().text));
        }
    }
    gst_object_unref(element);
}

// The expected text is the domain, a space and the message, with "GLib" in place of a missing
// domain. The fatal and recursion flags do not change the type, while two levels in one call match
// no single level and come out as debug. The last two rows are picked by their message: one lowers
// a critical to debug, the other keeps its type and sets the loader flag.
void GStreamerHelpersTest::glibLevels_data()
{
    QTest::addColumn<QByteArray>("domain");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("loaderFailed");
    QTest::newRow("warning of a domain") << QByteArray("GStreamer") << int(G_LOG_LEVEL_WARNING) << "a warning" << int(QtWarningMsg)
                                         << "GStreamer a warning" << false;
    QTest::newRow("critical without domain") << QByteArray() << int(G_LOG_LEVEL_CRITICAL) << "a critical" << int(QtCriticalMsg)
                                             << "GLib a critical" << false;
    QTest::newRow("fatal error") << QByteArray("GLib-GObject") << int(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL) << "an error" << int(QtCriticalMsg)
                                 << "GLib-GObject an error" << false;
    QTest::newRow("recursive warning") << QByteArray("GLib") << int(G_LOG_LEVEL_WARNING | G_LOG_FLAG_RECURSION) << "again" << int(QtWarningMsg)
                                       << "GLib again" << false;
    QTest::newRow("message") << QByteArray("GLib") << int(G_LOG_LEVEL_MESSAGE) << "a message" << int(QtInfoMsg) << "GLib a message" << false;
    QTest::newRow("info") << QByteArray("GLib") << int(G_LOG_LEVEL_INFO) << "some info" << int(QtInfoMsg) << "GLib some info" << false;
    QTest::newRow("debug") << QByteArray("GLib") << int(G_LOG_LEVEL_DEBUG) << "details" << int(QtDebugMsg) << "GLib details" << false;
    QTest::newRow("two levels at once") << QByteArray("GLib") << int(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL) << "both" << int(QtDebugMsg)
                                        << "GLib both" << false;
    QTest::newRow("pygobject, any case") << QByteArray("GStreamer") << int(G_LOG_LEVEL_CRITICAL) << "PyGObject Initialization Failed: no module"
                                         << int(QtDebugMsg) << "GStreamer PyGObject Initialization Failed: no module" << false;
    QTest::newRow("plugin loader") << QByteArray("GStreamer") << int(G_LOG_LEVEL_WARNING) << "External plugin loader failed. Falling back"
                                   << int(QtWarningMsg) << "GStreamer External plugin loader failed. Falling back" << true;
}

void GStreamerHelpersTest::glibLevels()
{
    QFETCH(QByteArray, domain);
    QFETCH(int, level);
    QFETCH(QString, message);
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(bool, loaderFailed);
    // The category shows warnings and criticals only, unless asked for more.
    QLoggingCategory::setFilterRules(QStringLiteral("Video.GStreamer.GStreamerLogging.debug=true\nVideo.GStreamer.GStreamerLogging.info=true"));
    const auto rules = qScopeGuard([]() { QLoggingCategory::setFilterRules(QString()); });
    // Cleared first, so that a flag set during the backend's start or by an earlier row cannot
    // pass for this row's result.
    GStreamer::pluginLoaderFailed.store(false);
    LogCapture capture;
    // The handler is called directly and not through g_log, which would abort the process on the
    // row with the fatal flag. A null domain is passed on as a null pointer, as GLib does for
    // messages without one.
    GStreamer::glib_log_handler(domain.isNull() ? nullptr : domain.constData(), static_cast<GLogLevelFlags>(level), message.toUtf8().constData(),
                                nullptr);
    // Counts all captured lines, not just matching ones: the handler must log one line per call
    // and nothing besides.
    QCOMPARE(capture.lines.size(), 1);
    QCOMPARE(int(capture.lines.first().type), type);
    QCOMPARE(capture.lines.first().category, QStringLiteral("Video.GStreamer.GStreamerLogging"));
    QCOMPARE(capture.lines.first().text, text);
    QCOMPARE(GStreamer::pluginLoaderFailed.load(), loaderFailed);
    GStreamer::pluginLoaderFailed.store(false);
}

void GStreamerHelpersTest::debugThreshold_data()
{
    // The setting's value and the GStreamer debug variable set, against the threshold applied:
    // up to debug while the bridge is in charge, up to memdump when a variable is set.
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<int>("applied");
    QTest::newRow("trace, bridge") << 7 << QByteArray() << 5;
    QTest::newRow("warning, bridge") << 2 << QByteArray() << 2;
    QTest::newRow("below zero") << -3 << QByteArray() << 0;
    QTest::newRow("trace, GST_DEBUG_FILE") << 7 << QByteArray("GST_DEBUG_FILE") << 7;
    QTest::newRow("trace, GST_DEBUG") << 7 << QByteArray("GST_DEBUG") << 7;
    QTest::newRow("trace, GST_TRACERS") << 7 << QByteArray("GST_TRACERS") << 7;
    QTest::newRow("above memdump, GST_DEBUG") << 12 << QByteArray("GST_DEBUG") << 9;
}

void GStreamerHelpersTest::debugThreshold()
{
    QFETCH(int, level);
    QFETCH(QByteArray, variable);
    QFETCH(int, applied);
    const GstDebugLevel before = gst_debug_get_default_threshold();
    const auto restore = qScopeGuard([before]() { gst_debug_set_default_threshold(before); });
    {
        ScopedEnvironment environment;
        // All three variables are dealt with in each row: the one named by the row is set, the
        // others are removed. Whatever the shell running the test has set therefore does not
        // change the outcome; with a null name all three are removed.
        for (const char *name : {"GST_DEBUG", "GST_DEBUG_FILE", "GST_TRACERS"}) {
            environment.set(name, variable == name ? QByteArray("1") : QByteArray());
        }
        // Starts from none, so a threshold above zero afterwards can only come from setDebugLevel.
        // For example, 7 gives 5 without a variable and 7 with one, and 12 is cut to 9,
        // GStreamer's memdump level.
        gst_debug_set_default_threshold(GST_LEVEL_NONE);
        GStreamer::setDebugLevel(level);
        QCOMPARE(int(gst_debug_get_default_threshold()), applied);
    }
}

void GStreamerHelpersTest::graphsKeptToTen()
{
    // The pipeline is never started; the elements and their links are enough to write a graph.
    GstElement *pipeline = gst_parse_launch("videotestsrc ! capsfilter caps=video/x-raw,width=64,height=48 ! fakesink", nullptr);
    QVERIFY(pipeline);
    QTemporaryDir folder;
    // Three more than are kept, each under a name of its own, so that older files have to be
    // removed along the way.
    for (int i = 0; i < 13; ++i) {
        QVERIFY(!PipelineDotDumper::writeDotFile(pipeline, QStringLiteral("graph %1").arg(i), folder.path()).isEmpty());
    }
    gst_object_unref(pipeline);
    const QStringList graphs = QDir(folder.path()).entryList({QStringLiteral("*.dot")}, QDir::Files);
    QCOMPARE(graphs.size(), 10);
    // Checked after the count, so a machine without graphviz still tests the limit and skips only
    // the parsing.
    if (QStandardPaths::findExecutable(QStringLiteral("dot")).isEmpty()) {
        QSKIP("graphviz dot is not installed");
    }
    for (const QString &graph : graphs) {
        QProcess dot;
        dot.start(QStringLiteral("dot"), {QStringLiteral("-Tsvg"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QDir(folder.path()).filePath(graph)});
        QVERIFY(dot.waitForFinished(60000));
        // An exit code of 0 means graphviz could parse the file; otherwise its error output goes
        // into the failure message along with the file's name.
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
        // Lets events already queued for this thread run between on and off, so state changes
        // reported back by the receiver mix with the next requests.
        QCoreApplication::processEvents();
        receiver.setActive(false);
    }
    // The worker applies the requests in order and ends with the last one: switched off. A
    // marker posted after them tells when it has applied them all; a Stopped seen before that
    // may be one of the intermediate ones.
    std::atomic<bool> applied{false};
    receiver._invoke([&applied](GstReceiverWorker *) { applied = true; });
    // The QTRY macros keep the event loop running while they wait, which the receiver's queued
    // state changes need in order to arrive.
    QTRY_VERIFY_WITH_TIMEOUT(applied.load(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.state(), VideoReceiver::Stopped, 30000);
    // Waits a little longer and looks again, so a late change from one of the earlier rounds would
    // show up as a state other than Stopped.
    QTest::qWait(200);
    QCOMPARE(receiver.state(), VideoReceiver::Stopped);
}

void GStreamerHelpersTest::deviceQueryAfterStartPreparesNothingAgain()
{
    // The backend's start prepared the environment (initTestCase), as at the program's start; the
    // USB camera device query that follows finds it done and says nothing.
    QVERIFY(GStreamer::Runtime::state() != GStreamer::Runtime::State::Unprepared);
    // Opened only now, so the lines of the backend's own preparation do not count.
    TestLogCapture log;
    (void) UVCCameraController::devices();
    // This looks for the absence of a text, so the wording here has to follow the logged message
    // if that is ever changed.
    QVERIFY(!log.contains(QStringLiteral("Environment prepared again")));
}

void GStreamerHelpersTest::busWarningsThrottled_data()
{
    // Warnings at the given times (ms): which of them are logged, and with how many held back.
    QTest::addColumn<QList<qint64>>("times");
    // Positions in the list of times, not the times themselves; heldBack has one entry for each of
    // these positions.
    QTest::addColumn<QList<int>>("logged");
    QTest::addColumn<QList<quint64>>("heldBack");
    QTest::newRow("a few, all logged") << QList<qint64>{0, 1, 2} << QList<int>{0, 1, 2} << QList<quint64>{0, 0, 0};
    // The warnings at 5, 6, 7 and 9999 ms are held back. The one at 10004 comes 10000 ms after the
    // last logged one, at 4, and is logged with a count of 4. The one at 10005 is held back again,
    // and 20004 is logged with a count of 1, so the count starts afresh after each logged line.
    QTest::newRow("a flood: the first five, then one per interval")
        << QList<qint64>{0, 1, 2, 3, 4, 5, 6, 7, 9999, 10004, 10005, 20004}
        << QList<int>{0, 1, 2, 3, 4, 9, 11} << QList<quint64>{0, 0, 0, 0, 0, 4, 1};
    QTest::newRow("sparse warnings after a burst are all logged")
        << QList<qint64>{0, 1, 2, 3, 4, 20000, 40000} << QList<int>{0, 1, 2, 3, 4, 5, 6} << QList<quint64>{0, 0, 0, 0, 0, 0, 0};
}

void GStreamerHelpersTest::busWarningsThrottled()
{
    QFETCH(QList<qint64>, times);
    QFETCH(QList<int>, logged);
    QFETCH(QList<quint64>, heldBack);
    BusWarningThrottle throttle;
    QList<int> loggedSeen;
    QList<quint64> heldBackSeen;
    for (int i = 0; i < times.size(); ++i) {
        const BusWarningThrottle::Decision decision = throttle.note(times.at(i));
        if (decision.log) {
            loggedSeen.append(i);
            heldBackSeen.append(decision.heldBack);
        }
    }
    QCOMPARE(loggedSeen, logged);
    QCOMPARE(heldBackSeen, heldBack);
    // The total includes the warnings held back: in the flood row 12, of which 7 are logged and 5
    // are not.
    QCOMPARE(throttle.total(), quint64(times.size()));
}

// Runs on a QCoreApplication, so no display is needed, while the event loop that the receiver test
// waits on is still there.
QTEST_GUILESS_MAIN(GStreamerHelpersTest)
#include "tst_GStreamerHelpers.moc"
