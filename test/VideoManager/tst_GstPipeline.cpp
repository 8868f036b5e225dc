#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include "GstReceiverWorker.h"
#include "GstVideoReceiver.h"
#include "PipelineDotDumper.h"
#include "PipelineSession.h"
#include "RecordingBranch.h"
#include "RecordingParts.h"
#include "VideoBackend.h"
#include "VideoTestStreams.h"

#include <gst/gst.h>

#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QUdpSocket>

#include <csignal>
#include <random>
#include <sys/resource.h>

#include <memory>

// The GStreamer pipeline against gst-launch-1.0 senders on loopback: one pipeline session
// (failures, recording into MKV, MOV and MP4 checked with ffprobe), the receiver worker
// (reconnects with a short backoff, auto-reconnect off, part files) and the receiver's
// destruction with a busy worker.
class GstPipelineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void codecNames_data();
    void codecNames();
    void unsupportedSchemeIsFatal();
    void closedTcpServerEndsTheStream();
    void recordsWithoutReencoding_data();
    void recordsWithoutReencoding();
    void recordingStoppedBeforeKeyFrameLeavesNoFile();
    void stalledRecordingIsClosedAfterThreeSeconds();
    void failingDecoderIsRestartedThreeTimes();
    void missingDecoderIsFatal();
    void makeFileSinkParsers_data();
    void makeFileSinkParsers();
    void fullFileSystemEndsTheRecordingOnly();
    void garbageOnTheStreamPortIsSurvived();
    void tcpServerSendingGarbageIsSurvived();
    void reconnectsAndContinuesRecordingInParts();
    void autoReconnectOffGivesOneError();
    void nameChangeKeepsSession();
    void busyWorkerDoesNotHoldDestruction();

private:
    static constexpr int timeoutMs = 60000;
};

namespace {

// Records what a session tells its worker.
struct SessionListener : PipelineSession::Listener
{
    QList<PipelineSession::Failure> failures;
    int streamingStarts = 0;
    QList<bool> decoding;
    QStringList decoders;
    int decoderFailures = 0;
    QStringList started;
    QList<QPair<QString, QString>> finished;
    QStringList failed;

    void decodingChanged(bool value) override { decoding.append(value); }
    void decoderChanged(const QString &name) override { decoders.append(name); }
    void decoderFailing() override { ++decoderFailures; }
    void streamingStarted() override { ++streamingStarts; }
    void onSessionFailed(const PipelineSession::Failure &failure) override { failures.append(failure); }
    void onRecordingStarted(const QString &path) override { started.append(path); }
    void onRecordingFinished(const QString &path, const QString &error) override { finished.append({path, error}); }
    void onRecordingFailed(const QString &path, const QString &error, bool) override { failed.append(path + QLatin1Char(':') + error); }
};

QString picture()
{
    return QStringLiteral("videotestsrc is-live=true pattern=smpte ! video/x-raw,format=I420,width=320,height=240,framerate=30/1 ! "
                          "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15 ! ");
}

QString udpH264Sender(quint16 port)
{
    return picture() + QStringLiteral("rtph264pay config-interval=1 pt=96 ! udpsink host=127.0.0.1 port=%1").arg(port);
}

bool haveX264()
{
    return gst_registry_check_feature_version(gst_registry_get(), "x264enc", 1, 0, 0);
}

// ffprobe's view of a recording: the first video packet's time and flags, the duration and the
// comment tag.
struct Probe
{
    bool ok = false;
    double firstPts = -1;
    bool firstKey = false;
    double duration = 0;
    QString comment;
    QString formatName;
};

Probe probe(const QString &path)
{
    Probe result;
    QProcess packets;
    packets.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                               QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time,flags"), QStringLiteral("-read_intervals"),
                                               QStringLiteral("%+#1"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!packets.waitForFinished(60000) || (packets.exitCode() != 0)) {
        return result;
    }
    const QStringList first = QString::fromUtf8(packets.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).split(QLatin1Char(','));
    if (first.size() < 2) {
        return result;
    }
    result.firstPts = first.at(0).toDouble();
    result.firstKey = first.at(1).startsWith(QLatin1Char('K'));
    QProcess format;
    format.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                              QStringLiteral("format=duration,format_name:format_tags"), QStringLiteral("-of"), QStringLiteral("json"), path});
    if (!format.waitForFinished(60000) || (format.exitCode() != 0)) {
        return result;
    }
    const QJsonObject container = QJsonDocument::fromJson(format.readAllStandardOutput()).object().value(QLatin1String("format")).toObject();
    result.duration = container.value(QLatin1String("duration")).toString().toDouble();
    result.formatName = container.value(QLatin1String("format_name")).toString();
    // MP4 and MOV name the tag "comment"; Matroska has "COMMENTS", which GStreamer's muxer writes
    // as a serialised string (quoted, blanks escaped).
    const QJsonObject tags = container.value(QLatin1String("tags")).toObject();
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        if (it.key().startsWith(QLatin1String("comment"), Qt::CaseInsensitive)) {
            QString value = it.value().toString();
            if (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')) && (value.size() >= 2)) {
                value = value.mid(1, value.size() - 2).replace(QLatin1String("\\ "), QLatin1String(" "));
            }
            result.comment = value;
        }
    }
    result.ok = true;
    return result;
}

} // namespace

void GstPipelineTest::initTestCase()
{
    VideoBackend *backend = VideoBackend::instance();
    VideoBackend::InitRequest request;
    request.environment = backend->prepareEnvironment();
    QVERIFY(backend->initialize(request));
}

void GstPipelineTest::codecNames_data()
{
    QTest::addColumn<QString>("caps");
    QTest::addColumn<QString>("codec");
    QTest::newRow("h264") << "video/x-h264, stream-format=byte-stream" << "H.264";
    QTest::newRow("h265") << "video/x-h265" << "H.265";
    QTest::newRow("av1") << "video/x-av1" << "AV1";
    QTest::newRow("jpeg") << "image/jpeg" << "MJPEG";
    QTest::newRow("mpeg2") << "video/mpeg, mpegversion=(int)2" << "MPEG-2";
    QTest::newRow("mpeg without version") << "video/mpeg" << "video/mpeg";
    QTest::newRow("other") << "video/x-theora" << "video/x-theora";
    QTest::newRow("any") << "ANY" << "";
    QTest::newRow("empty") << "EMPTY" << "";
}

void GstPipelineTest::codecNames()
{
    QFETCH(QString, caps);
    QFETCH(QString, codec);
    GstCaps *parsed = gst_caps_from_string(caps.toUtf8().constData());
    QCOMPARE(PipelineSession::codecNameFromCaps(parsed), codec);
    gst_caps_unref(parsed);
    QCOMPARE(PipelineSession::codecNameFromCaps(nullptr), QString());
}

void GstPipelineTest::unsupportedSchemeIsFatal()
{
    SessionListener listener;
    StreamActivity activity;
    PipelineDotDumper dumper;
    const QString redacted = QStringLiteral("gopher://host:1/x");
    PipelineSession session(QStringLiteral("gopher://user:secret@host:1/x"), redacted, false, 80, &listener, &activity, &dumper);
    QVERIFY(!session.start());
    QCOMPARE(session.failure().code, QStringLiteral("no source for the URI"));
    QVERIFY(session.failure().fatal);
    QVERIFY(session.failure().message.contains(redacted));
    QVERIFY(!session.failure().message.contains(QLatin1String("secret")));
    // A start failure is returned, never posted.
    QCoreApplication::processEvents();
    QVERIFY(listener.failures.isEmpty());
    session.shutdown();
    session.shutdown();
    QCOMPARE(session.runState(), PipelineSession::RunState::Stopped);
}

void GstPipelineTest::closedTcpServerEndsTheStream()
{
    if (!haveX264() || !gst_registry_check_feature_version(gst_registry_get(), "mpegtsmux", 1, 0, 0)) {
        QSKIP("x264enc or mpegtsmux is not installed; run tools/install-deps.sh");
    }
    const quint16 port = VideoTestStreams::freeTcpPort();
    VideoTestStreams::LaunchedSender sender;
    QVERIFY(sender.start(picture() + QStringLiteral("h264parse ! mpegtsmux ! tcpserversink host=127.0.0.1 port=%1").arg(port)));
    QVERIFY(VideoTestStreams::LaunchedSender::waitForTcpServer(port, timeoutMs));
    SessionListener listener;
    StreamActivity activity;
    PipelineDotDumper dumper;
    const QString uri = QStringLiteral("tcp://127.0.0.1:%1").arg(port);
    PipelineSession session(uri, uri, false, 80, &listener, &activity, &dumper);
    QVERIFY(session.start());
    QTRY_COMPARE_WITH_TIMEOUT(listener.streamingStarts, 1, timeoutMs);
    QVERIFY(activity.sourceBuffers.load() > 0);
    sender.stop();
    QTRY_COMPARE_WITH_TIMEOUT(listener.failures.size(), 1, timeoutMs);
    QCOMPARE(listener.failures.first().code, QStringLiteral("end of stream"));
    QVERIFY(!listener.failures.first().fatal);
    QCOMPARE(session.runState(), PipelineSession::RunState::Failed);
    // Only the first failure reaches the worker.
    QTest::qWait(300);
    QCOMPARE(listener.failures.size(), 1);
    session.shutdown();
}

void GstPipelineTest::recordsWithoutReencoding_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("containerName");
    QTest::newRow("mkv") << int(VideoReceiver::Mkv) << "matroska";
    QTest::newRow("mov") << int(VideoReceiver::Mov) << "mov";
    QTest::newRow("mp4") << int(VideoReceiver::Mp4) << "mp4";
}

void GstPipelineTest::recordsWithoutReencoding()
{
    if (!haveX264() || QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) {
        QSKIP("x264enc or ffprobe is not installed; run tools/install-deps.sh");
    }
    QFETCH(int, format);
    QFETCH(QString, containerName);
    const quint16 port = VideoTestStreams::freeUdpPort();
    VideoTestStreams::LaunchedSender sender;
    QVERIFY(sender.start(udpH264Sender(port)));
    QTemporaryDir folder;
    // A file name outside ASCII reaches the file system as it is.
    const QString path = folder.filePath(QStringLiteral("clip-é.%1").arg(VideoReceiver::fileFormatExtension(VideoReceiver::FileFormat(format))));

    SessionListener listener;
    StreamActivity activity;
    PipelineDotDumper dumper;
    const QString uri = QStringLiteral("udp://127.0.0.1:%1").arg(port);
    PipelineSession session(uri, uri, false, 80, &listener, &activity, &dumper);
    QVERIFY(session.start());
    // Asked for before the stream flows: starts with the session's first buffer.
    session.setRecording(RecordingBranch::Request{path, VideoReceiver::FileFormat(format)});
    QTRY_COMPARE_WITH_TIMEOUT(listener.started, QStringList{path}, timeoutMs);
    QTest::qWait(2500);
    QElapsedTimer stopping;
    stopping.start();
    session.shutdown();
    QVERIFY2(stopping.elapsed() < 3500, qPrintable(QString::number(stopping.elapsed())));
    QCOMPARE(listener.finished.size(), 1);
    QCOMPARE(listener.finished.first().first, path);
    QCOMPARE(listener.finished.first().second, QString());
    QVERIFY(listener.failed.isEmpty());
    QVERIFY(QFileInfo(path).size() > 0);

    const Probe result = probe(path);
    QVERIFY2(result.ok, qPrintable(path));
    QVERIFY(result.formatName.contains(containerName));
    QVERIFY(result.firstKey);
    QVERIFY2(qAbs(result.firstPts) < 0.05, qPrintable(QString::number(result.firstPts)));
    QVERIFY2((result.duration > 1.5) && (result.duration < 6.0), qPrintable(QString::number(result.duration)));
    QCOMPARE(result.comment, recordingComment());
}

void GstPipelineTest::recordingStoppedBeforeKeyFrameLeavesNoFile()
{
    // A sender that sends nothing yet: the file never gets its first key frame.
    SessionListener listener;
    StreamActivity activity;
    PipelineDotDumper dumper;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("never.mkv"));
    const QString uri = QStringLiteral("udp://127.0.0.1:%1").arg(VideoTestStreams::freeUdpPort());
    PipelineSession session(uri, uri, false, 80, &listener, &activity, &dumper);
    QVERIFY(session.start());
    session.setRecording(RecordingBranch::Request{path, VideoReceiver::Mkv});
    QTest::qWait(300);
    session.setRecording(std::nullopt);
    session.shutdown();
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(listener.started.isEmpty());
    QVERIFY(listener.finished.isEmpty());
    QVERIFY(listener.failed.isEmpty());
}

void GstPipelineTest::stalledRecordingIsClosedAfterThreeSeconds()
{
    if (!haveX264() || QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) {
        QSKIP("x264enc or ffprobe is not installed; run tools/install-deps.sh");
    }
    const quint16 port = VideoTestStreams::freeUdpPort();
    VideoTestStreams::LaunchedSender sender;
    QVERIFY(sender.start(udpH264Sender(port)));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("stalled.mp4"));
    SessionListener listener;
    StreamActivity activity;
    PipelineDotDumper dumper;
    const QString uri = QStringLiteral("udp://127.0.0.1:%1").arg(port);
    PipelineSession session(uri, uri, false, 80, &listener, &activity, &dumper);
    QVERIFY(session.start());
    session.setRecording(RecordingBranch::Request{path, VideoReceiver::Mp4});
    QTRY_COMPARE_WITH_TIMEOUT(listener.started, QStringList{path}, timeoutMs);
    // Past the first periodic update of the file's index.
    QTest::qWait(6500);
    // The storage stops taking data: nothing more reaches the file, not even the end of stream.
    GstElement *sinkBin = gst_bin_get_by_name(GST_BIN(session.pipeline()), "sinkbin");
    QVERIFY(sinkBin);
    GstElement *fileSink = gst_bin_get_by_name(GST_BIN(sinkBin), "filesink");
    QVERIFY(fileSink);
    GstPad *pad = gst_element_get_static_pad(fileSink, "sink");
    (void) gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, [](GstPad *, GstPadProbeInfo *, gpointer) { return GST_PAD_PROBE_OK; },
                             nullptr, nullptr);
    gst_object_unref(pad);
    gst_object_unref(fileSink);
    gst_object_unref(sinkBin);
    QElapsedTimer stopping;
    stopping.start();
    session.shutdown();
    const qint64 elapsed = stopping.elapsed();
    QVERIFY2((elapsed >= 2900) && (elapsed < 6000), qPrintable(QString::number(elapsed)));
    QCOMPARE(listener.finished.size(), 1);
    QCOMPARE(listener.finished.first().second, RecordingBranch::notFinalizedText());
    // A file that had started is told of through its end alone.
    QVERIFY(listener.failed.isEmpty());
    const Probe result = probe(path);
    QVERIFY2(result.ok, qPrintable(path));
    QVERIFY(result.firstKey);
    QVERIFY2(result.duration >= 4.0, qPrintable(QString::number(result.duration)));
}

void GstPipelineTest::makeFileSinkParsers_data()
{
    QTest::addColumn<QString>("caps");
    QTest::addColumn<QString>("parser");
    QTest::newRow("h264") << "video/x-h264" << "h264parse";
    QTest::newRow("h265 after another kind") << "video/x-vp8; video/x-h265" << "h265parse";
    QTest::newRow("first of either decides") << "video/x-h265; video/x-h264" << "h265parse";
    QTest::newRow("no parser for vp8") << "video/x-vp8" << "";
    QTest::newRow("no caps") << "" << "";
    QTest::newRow("any") << "ANY" << "";
}

void GstPipelineTest::makeFileSinkParsers()
{
    QFETCH(QString, caps);
    QFETCH(QString, parser);
    GstCaps *parsed = caps.isEmpty() ? nullptr : gst_caps_from_string(caps.toUtf8().constData());
    QTemporaryDir folder;
    GstElement *bin = RecordingBranch::makeFileSink(folder.filePath(QStringLiteral("a.mkv")), VideoReceiver::Mkv, parsed);
    if (parsed) {
        gst_caps_unref(parsed);
    }
    QVERIFY(bin);
    GstElement *found = gst_bin_get_by_name(GST_BIN(bin), "parser");
    QCOMPARE(found ? QString::fromUtf8(GST_OBJECT_NAME(gst_element_get_factory(found))) : QString(), parser);
    if (found) {
        gst_object_unref(found);
    }
    GstPad *ghost = gst_element_get_static_pad(bin, "sink");
    QVERIFY(ghost);
    gst_object_unref(ghost);
    QCOMPARE(GStreamer::pipelineBranchOf(GST_OBJECT(bin)), GStreamer::PipelineBranch::Recording);
    gst_object_unref(bin);
    QVERIFY(!RecordingBranch::makeFileSink(folder.filePath(QStringLiteral("b")), VideoReceiver::FileFormat(7), nullptr));
}

namespace {

GstReceiverWorker::Timing quickTiming()
{
    GstReceiverWorker::Timing timing;
    timing.backoff = ExponentialBackoff(100, 2.0, 400);
    timing.watchdogIntervalMs = 200;
    return timing;
}

} // namespace

void GstPipelineTest::fullFileSystemEndsTheRecordingOnly()
{
    if (!haveX264()) {
        QSKIP("x264enc is not installed; run tools/install-deps.sh");
    }
    const quint16 port = VideoTestStreams::freeUdpPort();
    VideoTestStreams::LaunchedSender sender;
    QVERIFY(sender.start(udpH264Sender(port)));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("full.mkv"));
    SessionListener listener;
    StreamActivity activity;
    PipelineDotDumper dumper;
    const QString uri = QStringLiteral("udp://127.0.0.1:%1").arg(port);
    PipelineSession session(uri, uri, false, 80, &listener, &activity, &dumper);
    QVERIFY(session.start());
    QTRY_COMPARE_WITH_TIMEOUT(listener.streamingStarts, 1, timeoutMs);

    // Files of this process may grow to 64 KiB only: the file system is "full".
    struct rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto restore = qScopeGuard([&]() {
        (void) setrlimit(RLIMIT_FSIZE, &old);
        (void) std::signal(SIGXFSZ, oldHandler);
    });
    session.setRecording(RecordingBranch::Request{path, VideoReceiver::Mkv});
    QTRY_COMPARE_WITH_TIMEOUT(listener.finished.size(), 1, timeoutMs);
    QCOMPARE(listener.finished.first().first, path);
    QVERIFY(!listener.finished.first().second.isEmpty());
    // The stream goes on; the failed file is not tried again by itself.
    QVERIFY(listener.failures.isEmpty());
    QCOMPARE(session.runState(), PipelineSession::RunState::Running);
    const quint64 buffers = activity.sourceBuffers.load();
    QTRY_VERIFY_WITH_TIMEOUT(activity.sourceBuffers.load() > buffers + 10, timeoutMs);
    QCOMPARE(session.recordingBranch()->state(), RecordingBranch::Idle);
    QVERIFY(!session.recordingBranch()->request());
    session.shutdown();
}

void GstPipelineTest::garbageOnTheStreamPortIsSurvived()
{
    if (!haveX264()) {
        QSKIP("x264enc is not installed; run tools/install-deps.sh");
    }
    for (const QString scheme : {QStringLiteral("udp"), QStringLiteral("udp265"), QStringLiteral("mpegts")}) {
        const quint16 port = VideoTestStreams::freeUdpPort();
        GstVideoReceiver receiver(quickTiming());
        QSignalSpy errors(&receiver, &VideoReceiver::errorOccurred);
        VideoReceiver::SourceConfig source;
        source.uri = QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port);
        source.timeoutS = 1;
        receiver.setSource(source);
        receiver.setActive(true);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.state(), VideoReceiver::Connecting, timeoutMs);
        QUdpSocket socket;
        std::mt19937 random(port);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1500) {
            QByteArray datagram(int(random() % 1400) + 1, Qt::Uninitialized);
            for (char &byte : datagram) {
                byte = char(random());
            }
            // Half of them look like RTP version 2 packets.
            if (random() % 2) {
                datagram[0] = char(0x80);
            }
            (void) socket.writeDatagram(datagram, QHostAddress::LocalHost, port);
            QTest::qWait(2);
        }
        QVERIFY(!receiver.decoding());
        // Nothing the operator is told about: the receiver keeps trying.
        QCOMPARE(errors.count(), 0);
        if (scheme == QLatin1String("udp")) {
            VideoTestStreams::LaunchedSender sender;
            QVERIFY(sender.start(udpH264Sender(port)));
            QTRY_VERIFY_WITH_TIMEOUT(receiver.state() == VideoReceiver::Streaming, timeoutMs);
        }
    }
}

void GstPipelineTest::tcpServerSendingGarbageIsSurvived()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> clients;
    (void) connect(&server, &QTcpServer::newConnection, &server, [&server, &clients]() {
        while (QTcpSocket *client = server.nextPendingConnection()) {
            clients.append(client);
        }
    });
    GstVideoReceiver receiver(quickTiming());
    QSignalSpy errors(&receiver, &VideoReceiver::errorOccurred);
    VideoReceiver::SourceConfig source;
    source.uri = QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort());
    source.timeoutS = 1;
    receiver.setSource(source);
    receiver.setActive(true);
    QTRY_VERIFY_WITH_TIMEOUT(!clients.isEmpty(), timeoutMs);
    std::mt19937 random(7);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2500) {
        QByteArray bytes(4096, Qt::Uninitialized);
        for (char &byte : bytes) {
            byte = char(random());
        }
        for (QTcpSocket *client : clients) {
            if (client->state() == QAbstractSocket::ConnectedState) {
                (void) client->write(bytes);
            }
        }
        QTest::qWait(20);
    }
    QVERIFY(!receiver.decoding());
    QCOMPARE(errors.count(), 0);
    // The receiver came back after the watchdog gave up on the first connection.
    QTRY_VERIFY_WITH_TIMEOUT(clients.size() >= 2, timeoutMs);
    receiver.setActive(false);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.state(), VideoReceiver::Stopped, timeoutMs);
}

void GstPipelineTest::reconnectsAndContinuesRecordingInParts()
{
    if (!haveX264() || QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) {
        QSKIP("x264enc or ffprobe is not installed; run tools/install-deps.sh");
    }
    const quint16 port = VideoTestStreams::freeUdpPort();
    auto sender = std::make_unique<VideoTestStreams::LaunchedSender>();
    QVERIFY(sender->start(udpH264Sender(port)));
    QTemporaryDir folder;
    const QString base = folder.filePath(QStringLiteral("clip.mp4"));

    GstVideoReceiver receiver(quickTiming());
    QSignalSpy started(&receiver, &VideoReceiver::recordingStarted);
    QSignalSpy finished(&receiver, &VideoReceiver::recordingFinished);
    QSignalSpy errors(&receiver, &VideoReceiver::errorOccurred);
    QSignalSpy states(&receiver, &VideoReceiver::stateChanged);
    VideoReceiver::SourceConfig source;
    source.uri = QStringLiteral("udp://127.0.0.1:%1").arg(port);
    source.timeoutS = 1;
    receiver.setSource(source);
    receiver.setActive(true);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.state(), VideoReceiver::Streaming, timeoutMs);
    receiver.startRecording(base, VideoReceiver::Mp4);
    QTRY_VERIFY_WITH_TIMEOUT(receiver.recording(), timeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, timeoutMs);
    QCOMPARE(started.first().first().toString(), base);
    QTest::qWait(1500);

    // The sender goes away: the watchdog notices after the timeout and the receiver reconnects.
    sender->stop();
    QTRY_COMPARE_WITH_TIMEOUT(receiver.state(), VideoReceiver::Reconnecting, timeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, timeoutMs);
    QCOMPARE(finished.first().at(0).toString(), base);
    QVERIFY(receiver.recording());
    sender = std::make_unique<VideoTestStreams::LaunchedSender>();
    QVERIFY(sender->start(udpH264Sender(port)));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.state(), VideoReceiver::Streaming, timeoutMs);
    const QString part2 = recordingPartPath(base, 2);
    QCOMPARE(part2, folder.filePath(QStringLiteral("clip_part2.mp4")));
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 2, timeoutMs);
    QCOMPARE(started.at(1).first().toString(), part2);
    QTest::qWait(1500);
    receiver.stopRecording();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, timeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!receiver.recording(), timeoutMs);
    QCOMPARE(errors.count(), 0);

    for (const QString &path : {base, part2}) {
        const Probe result = probe(path);
        QVERIFY2(result.ok, qPrintable(path));
        QVERIFY(result.firstKey);
        QVERIFY2(qAbs(result.firstPts) < 0.05, qPrintable(QString::number(result.firstPts)));
        QVERIFY(result.duration > 0.5);
    }
}

void GstPipelineTest::autoReconnectOffGivesOneError()
{
    // Nothing sends: the watchdog fails the session, and without auto-reconnect that is final.
    GstVideoReceiver receiver(quickTiming());
    QSignalSpy errors(&receiver, &VideoReceiver::errorOccurred);
    VideoReceiver::SourceConfig source;
    source.uri = QStringLiteral("udp://127.0.0.1:%1").arg(VideoTestStreams::freeUdpPort());
    source.timeoutS = 1;
    source.autoReconnect = false;
    receiver.setSource(source);
    receiver.setActive(true);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, timeoutMs);
    QTest::qWait(2000);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(receiver.state(), VideoReceiver::Stopped);
    QCOMPARE(errors.first().first().toString(), QStringLiteral("No video received for 1 s."));
    // Turned on again: a new session, which fails and reconnects this time without a message.
    source.autoReconnect = true;
    receiver.setSource(source);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.state(), VideoReceiver::Reconnecting, timeoutMs);
    QCOMPARE(errors.count(), 1);
}

void GstPipelineTest::nameChangeKeepsSession()
{
    GstReceiverWorker worker(quickTiming());
    GstReceiverRequest request;
    request.active = true;
    request.name = QStringLiteral("videoContent");
    request.uri = QStringLiteral("udp://127.0.0.1:%1").arg(VideoTestStreams::freeUdpPort());
    request.timeoutS = 30;
    worker.applyRequest(request);
    PipelineSession *session = worker.session();
    QVERIFY(session);
    QCOMPARE(worker.status().state, VideoReceiver::Connecting);
    request.name = QStringLiteral("thermalVideo");
    worker.applyRequest(request);
    QCOMPARE(worker.session(), session);
    QCOMPARE(QByteArray(GST_OBJECT_NAME(session->pipeline())), QByteArray("receiver-videoContent"));
    // A real setting does replace it.
    request.jitterLatencyMs = 200;
    worker.applyRequest(request);
    QVERIFY(worker.session());
    QVERIFY(worker.session() != session);
    // Active with no address: nothing runs.
    request.uri.clear();
    worker.applyRequest(request);
    QVERIFY(!worker.session());
    QCOMPARE(worker.status().state, VideoReceiver::Stopped);
}

void GstPipelineTest::busyWorkerDoesNotHoldDestruction()
{
    auto *receiver = new GstVideoReceiver(quickTiming());
    std::atomic_bool release{false};
    receiver->_invoke([&release](GstReceiverWorker *) {
        QElapsedTimer held;
        held.start();
        while (!release.load() && (held.elapsed() < 20000)) {
            QThread::msleep(10);
        }
    });
    QElapsedTimer clock;
    clock.start();
    delete receiver;
    const qint64 elapsed = clock.elapsed();
    release.store(true);
    QVERIFY2(elapsed < 7000, qPrintable(QString::number(elapsed)));
    QVERIFY(elapsed >= GstVideoReceiver::workerStopTimeoutMs - 100);
    // The thread finishes and deletes itself once let go.
    QTest::qWait(500);
}

void GstPipelineTest::failingDecoderIsRestartedThreeTimes()
{
    if (!haveX264()) {
        QSKIP("x264enc is not installed; run tools/install-deps.sh");
    }
    const char *failingDecoderName = VideoTestStreams::registerFailingDecoder();
    QVERIFY(failingDecoderName);
    GstElementFactory *factory = gst_element_factory_find(failingDecoderName);
    QVERIFY(factory);
    VideoTestStreams::RankOverride ranks;
    ranks.set(GST_PLUGIN_FEATURE(factory), GST_RANK_PRIMARY + 1000);
    gst_object_unref(factory);

    const quint16 port = VideoTestStreams::freeUdpPort();
    VideoTestStreams::LaunchedSender sender;
    QVERIFY(sender.start(udpH264Sender(port)));
    SessionListener listener;
    StreamActivity activity;
    activity.resetFor(30000, 0);
    PipelineDotDumper dumper;
    const QString uri = QStringLiteral("udp://127.0.0.1:%1").arg(port);
    PipelineSession session(uri, uri, false, 80, &listener, &activity, &dumper);
    QVERIFY(session.start());
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    gst_object_ref_sink(sink);
    session.displayBranch()->setVideoSink(sink);
    QTRY_COMPARE_WITH_TIMEOUT(listener.decoderFailures, 1, timeoutMs);
    QCOMPARE(session.displayBranch()->stats().decoderRestarts, quint64(3));
    QCOMPARE(listener.decoders.value(0), QString::fromLatin1(failingDecoderName));
    QVERIFY(session.displayBranch()->hardwareDecoder());
    QVERIFY(!listener.decoding.contains(true));
    // The decoder errors restart it; they never fail the session.
    QVERIFY(listener.failures.isEmpty());
    QCOMPARE(session.runState(), PipelineSession::RunState::Running);
    session.shutdown();
    gst_object_unref(sink);
}

void GstPipelineTest::missingDecoderIsFatal()
{
    if (!haveX264()) {
        QSKIP("x264enc is not installed; run tools/install-deps.sh");
    }
    // Every H.264 decoder out of decodebin3's reach.
    VideoTestStreams::RankOverride ranks;
    GList *decoders = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_NONE);
    for (GList *item = decoders; item; item = item->next) {
        auto *candidate = GST_ELEMENT_FACTORY(item->data);
        if (gst_element_factory_can_sink_any_caps(candidate, gst_caps_from_string("video/x-h264"))) {
            ranks.set(GST_PLUGIN_FEATURE(candidate), GST_RANK_NONE);
        }
    }
    gst_plugin_feature_list_free(decoders);
    QVERIFY(!ranks.saved.isEmpty());

    const quint16 port = VideoTestStreams::freeUdpPort();
    VideoTestStreams::LaunchedSender sender;
    QVERIFY(sender.start(udpH264Sender(port)));
    SessionListener listener;
    StreamActivity activity;
    activity.resetFor(30000, 0);
    PipelineDotDumper dumper;
    const QString uri = QStringLiteral("udp://127.0.0.1:%1").arg(port);
    PipelineSession session(uri, uri, false, 80, &listener, &activity, &dumper);
    QVERIFY(session.start());
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    gst_object_ref_sink(sink);
    session.displayBranch()->setVideoSink(sink);
    QTRY_COMPARE_WITH_TIMEOUT(listener.failures.size(), 1, timeoutMs);
    QCOMPARE(listener.failures.first().code, QStringLiteral("decoder error"));
    QVERIFY(listener.failures.first().fatal);
    QVERIFY(listener.failures.first().message.startsWith(QLatin1String("Unable to decode the video: ")));
    session.shutdown();
    gst_object_unref(sink);
}

QTEST_MAIN(GstPipelineTest)
#include "tst_GstPipeline.moc"
