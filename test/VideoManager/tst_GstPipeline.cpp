#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include "GstReceiverWorker.h"
#include "GstVideoReceiver.h"
#include "PipelineDotDumper.h"
#include "PipelineSession.h"
#include "RecordingBranch.h"
#include "RecordingParts.h"
#include "VideoBackendTestSupport.h"
#include "VideoSessionRig.h"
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
// (reconnects with a short backoff, auto-reconnect off, part files, servers that refuse, a
// picture that changes its size) and the receiver's destruction with a busy worker.
class GstPipelineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void codecNames_data();
    void codecNames();
    void unsupportedSchemeIsFatal();
    void closedTcpServerEndsTheStream();
    void displayFollowsStreamsStampedAhead_data();
    void displayFollowsStreamsStampedAhead();
    void recordsWithoutReencoding_data();
    void recordsWithoutReencoding();
    void mp4RecordingsStaySmallAndReadableWhileWritten_data();
    void mp4RecordingsStaySmallAndReadableWhileWritten();
    void recordingStoppedBeforeKeyFrameLeavesNoFile();
    void stalledRecordingIsClosedAfterThreeSeconds();
    void failingDecoderIsRestartedThreeTimes();
    void missingDecoderIsFatal();
    void makeFileSinkParsers_data();
    void makeFileSinkParsers();
    void fullFileSystemEndsTheRecordingOnly();
    void garbageOnTheStreamPortIsSurvived();
    void tcpServerSendingGarbageIsSurvived();
    void rtspServerRefusing_data();
    void rtspServerRefusing();
    void resolutionChangeMidStream_data();
    void resolutionChangeMidStream();
    void reconnectsAndContinuesRecordingInParts();
    void autoReconnectOffGivesOneError();
    void nameChangeKeepsSession();
    void busyWorkerDoesNotHoldDestruction();

private:
    static constexpr int timeoutMs = 60000;
};

namespace {


QString picture()
{
    return VideoTestStreams::liveTestPicture() + VideoTestStreams::liveEncoder();
}

bool haveX264()
{
    return gst_registry_check_feature_version(gst_registry_get(), "x264enc", 1, 0, 0);
}

// ffprobe's view of a recording: the first video packet's time and flags, the duration, the picture size and the
// comment tag.
struct Probe
{
    bool ok = false;
    double firstPts = -1;
    bool firstKey = false;
    double duration = 0;
    QString comment;
    QString formatName;
    QSize size;
};

// The bytes of a file that are not video packets (headers, indexes, reserved space).
qint64 containerOverhead(const QString &path)
{
    QProcess packets;
    packets.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                               QStringLiteral("-show_entries"), QStringLiteral("packet=size"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!packets.waitForFinished(60000) || (packets.exitCode() != 0)) {
        return -1;
    }
    qint64 media = 0;
    for (const QByteArray &line : packets.readAllStandardOutput().split('\n')) {
        media += line.trimmed().toLongLong();
    }
    return QFileInfo(path).size() - media;
}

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
                                              QStringLiteral("format=duration,format_name:format_tags:stream=width,height"), QStringLiteral("-of"), QStringLiteral("json"), path});
    if (!format.waitForFinished(60000) || (format.exitCode() != 0)) {
        return result;
    }
    const QJsonObject answer = QJsonDocument::fromJson(format.readAllStandardOutput()).object();
    const QJsonObject container = answer.value(QLatin1String("format")).toObject();
    const QJsonObject video = answer.value(QLatin1String("streams")).toArray().first().toObject();
    result.size = QSize(video.value(QLatin1String("width")).toInt(), video.value(QLatin1String("height")).toInt());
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
    QVERIFY(VideoBackendTestSupport::startBackend());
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
    VideoTestStreams::SessionRig rig;
    const QString redacted = QStringLiteral("gopher://host:1/x");
    QVERIFY(!rig.start(QStringLiteral("gopher://user:secret@host:1/x"), redacted));
    QCOMPARE(rig.session->failure().code, QStringLiteral("no source for the URI"));
    QVERIFY(rig.session->failure().fatal);
    QVERIFY(rig.session->failure().message.contains(redacted));
    QVERIFY(!rig.session->failure().message.contains(QLatin1String("secret")));
    // A start failure is returned, never posted.
    QCoreApplication::processEvents();
    QVERIFY(rig.listener.failures.isEmpty());
    rig.session->shutdown();
    rig.session->shutdown();
    QCOMPARE(rig.session->runState(), PipelineSession::RunState::Stopped);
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
    VideoTestStreams::SessionRig rig;
    const QString uri = QStringLiteral("tcp://127.0.0.1:%1").arg(port);
    QVERIFY(rig.start(uri));
    QTRY_COMPARE_WITH_TIMEOUT(rig.listener.streamingStarts, 1, timeoutMs);
    QVERIFY(rig.activity.sourceBuffers.load() > 0);
    sender.stop();
    QTRY_COMPARE_WITH_TIMEOUT(rig.listener.failures.size(), 1, timeoutMs);
    QCOMPARE(rig.listener.failures.first().code, QStringLiteral("end of stream"));
    QVERIFY(!rig.listener.failures.first().fatal);
    QCOMPARE(rig.session->runState(), PipelineSession::RunState::Failed);
    // Only the first failure reaches the worker.
    QTest::qWait(300);
    QCOMPARE(rig.listener.failures.size(), 1);
    rig.session->shutdown();
}

void GstPipelineTest::displayFollowsStreamsStampedAhead_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("ahead");
    const QString ffmpeg = QStringLiteral("-re -f lavfi -i testsrc2=size=320x240:rate=30 -c:v libx264 -preset ultrafast -tune zerolatency -g 15 "
                                          "-pix_fmt yuv420p -f mpegts %1 udp://127.0.0.1:%2?pkt_size=1316");
    // ffmpeg's muxer stamps its pictures 0.7 s after its clock reference by default.
    QTest::newRow("ffmpeg, default mux delay") << ffmpeg.arg(QString()) << true;
    QTest::newRow("ffmpeg, no mux delay") << ffmpeg.arg(QStringLiteral("-muxdelay 0")) << false;
    QTest::newRow("gstreamer muxer") << QString() << false;
}

void GstPipelineTest::displayFollowsStreamsStampedAhead()
{
    QFETCH(QString, sender);
    QFETCH(bool, ahead);
    if (!haveX264() || QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()
        || !gst_registry_check_feature_version(gst_registry_get(), "mpegtsmux", 1, 0, 0)) {
        QSKIP("x264enc, mpegtsmux or ffprobe is not installed; run tools/install-deps.sh");
    }
    const quint16 port = VideoTestStreams::freeUdpPort();
    VideoTestStreams::LaunchedSender process;
    if (sender.isEmpty()) {
        QVERIFY(process.start(picture() + QStringLiteral("h264parse ! mpegtsmux alignment=7 ! udpsink host=127.0.0.1 port=%1").arg(port)));
    } else if (!process.startFfmpeg(QProcess::splitCommand(sender.arg(port)))) {
        QSKIP("ffmpeg is not installed; run tools/install-deps.sh");
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ahead.mkv"));
    VideoTestStreams::SessionRig rig;
    QVERIFY(rig.start(QStringLiteral("mpegts://127.0.0.1:%1").arg(port)));
    rig.session->setRecording(RecordingBranch::Request{path, VideoReceiver::Mkv});
    QTRY_COMPARE_WITH_TIMEOUT(rig.listener.started, QStringList{path}, timeoutMs);
    const qint64 ms = 1000 * 1000;
    if (ahead) {
        // The display is moved back by about the lead; the recording keeps the stream's times.
        QTRY_VERIFY_WITH_TIMEOUT(rig.session->displayBranch()->displayOffsetNs() < -500 * ms, timeoutMs);
        QVERIFY(rig.session->displayBranch()->displayOffsetNs() > -900 * ms);
    } else {
        // Several windows of the estimate pass with the stream flowing.
        const quint64 buffers = rig.activity.sourceBuffers.load();
        QTRY_VERIFY_WITH_TIMEOUT(rig.activity.sourceBuffers.load() > buffers + 200, timeoutMs);
        QCOMPARE(rig.session->displayBranch()->displayOffsetNs(), qint64(0));
    }
    QTest::qWait(1000);
    rig.session->shutdown();
    QCOMPARE(rig.listener.finished.size(), 1);
    QCOMPARE(rig.listener.finished.first().second, QString());
    const Probe result = probe(path);
    QVERIFY2(result.ok, qPrintable(path));
    QVERIFY(result.firstKey);
    QVERIFY2(qAbs(result.firstPts) < 0.05, qPrintable(QString::number(result.firstPts)));
    QVERIFY2(result.duration > 1.0, qPrintable(QString::number(result.duration)));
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
    QVERIFY(sender.start(VideoTestStreams::rtpH264Sender(port)));
    QTemporaryDir folder;
    // A file name outside ASCII reaches the file system as it is.
    const QString path = folder.filePath(QStringLiteral("clip-é.%1").arg(VideoReceiver::fileFormatExtension(VideoReceiver::FileFormat(format))));

    VideoTestStreams::SessionRig rig;
    const QString uri = QStringLiteral("udp://127.0.0.1:%1").arg(port);
    QVERIFY(rig.start(uri));
    // Asked for before the stream flows: starts with the session's first buffer.
    rig.session->setRecording(RecordingBranch::Request{path, VideoReceiver::FileFormat(format)});
    QTRY_COMPARE_WITH_TIMEOUT(rig.listener.started, QStringList{path}, timeoutMs);
    QTest::qWait(2500);
    QElapsedTimer stopping;
    stopping.start();
    rig.session->shutdown();
    QVERIFY2(stopping.elapsed() < 3500, qPrintable(QString::number(stopping.elapsed())));
    QCOMPARE(rig.listener.finished.size(), 1);
    QCOMPARE(rig.listener.finished.first().first, path);
    QCOMPARE(rig.listener.finished.first().second, QString());
    QVERIFY(rig.listener.failed.isEmpty());
    QVERIFY(QFileInfo(path).size() > 0);

    const Probe result = probe(path);
    QVERIFY2(result.ok, qPrintable(path));
    QVERIFY(result.formatName.contains(containerName));
    QVERIFY(result.firstKey);
    QVERIFY2(qAbs(result.firstPts) < 0.05, qPrintable(QString::number(result.firstPts)));
    QVERIFY2((result.duration > 1.5) && (result.duration < 6.0), qPrintable(QString::number(result.duration)));
    QCOMPARE(result.comment, recordingComment());
}

void GstPipelineTest::mp4RecordingsStaySmallAndReadableWhileWritten_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("mov") << int(VideoReceiver::Mov);
    QTest::newRow("mp4") << int(VideoReceiver::Mp4);
}

void GstPipelineTest::mp4RecordingsStaySmallAndReadableWhileWritten()
{
    if (!haveX264() || QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) {
        QSKIP("x264enc or ffprobe is not installed; run tools/install-deps.sh");
    }
    QFETCH(int, format);
    const quint16 port = VideoTestStreams::freeUdpPort();
    VideoTestStreams::LaunchedSender sender;
    QVERIFY(sender.start(VideoTestStreams::rtpH264Sender(port)));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("clip.%1").arg(VideoReceiver::fileFormatExtension(VideoReceiver::FileFormat(format))));
    VideoTestStreams::SessionRig rig;
    QVERIFY(rig.start(QStringLiteral("udp://127.0.0.1:%1").arg(port)));
    rig.session->setRecording(RecordingBranch::Request{path, VideoReceiver::FileFormat(format)});
    QTRY_COMPARE_WITH_TIMEOUT(rig.listener.started, QStringList{path}, timeoutMs);

    // A file still being written plays up to nearly its end, as it would after a crash.
    QTest::qWait(4000);
    const Probe partial = probe(path);
    QVERIFY2(partial.ok, qPrintable(path));
    QVERIFY(partial.firstKey);
    QVERIFY2(partial.duration >= 2.0, qPrintable(QString::number(partial.duration)));

    QTest::qWait(1000);
    rig.session->shutdown();
    QCOMPARE(rig.listener.finished.size(), 1);
    QVERIFY(rig.listener.failed.isEmpty());
    const Probe result = probe(path);
    QVERIFY2(result.ok, qPrintable(path));
    QVERIFY2(result.duration > 3.5, qPrintable(QString::number(result.duration)));
    // Seconds of video carry kilobytes of headers and index, not megabytes of reserved space.
    const qint64 overhead = containerOverhead(path);
    QVERIFY2((overhead >= 0) && (overhead < 256 * 1024), qPrintable(QStringLiteral("%1 bytes beside the video in %2 bytes").arg(overhead).arg(QFileInfo(path).size())));
}

void GstPipelineTest::recordingStoppedBeforeKeyFrameLeavesNoFile()
{
    // A sender that sends nothing yet: the file never gets its first key frame.
    VideoTestStreams::SessionRig rig;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("never.mkv"));
    const QString uri = QStringLiteral("udp://127.0.0.1:%1").arg(VideoTestStreams::freeUdpPort());
    QVERIFY(rig.start(uri));
    rig.session->setRecording(RecordingBranch::Request{path, VideoReceiver::Mkv});
    QTest::qWait(300);
    rig.session->setRecording(std::nullopt);
    rig.session->shutdown();
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(rig.listener.started.isEmpty());
    QVERIFY(rig.listener.finished.isEmpty());
    QVERIFY(rig.listener.failed.isEmpty());
}

void GstPipelineTest::stalledRecordingIsClosedAfterThreeSeconds()
{
    if (!haveX264() || QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) {
        QSKIP("x264enc or ffprobe is not installed; run tools/install-deps.sh");
    }
    const quint16 port = VideoTestStreams::freeUdpPort();
    VideoTestStreams::LaunchedSender sender;
    QVERIFY(sender.start(VideoTestStreams::rtpH264Sender(port)));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("stalled.mp4"));
    VideoTestStreams::SessionRig rig;
    const QString uri = QStringLiteral("udp://127.0.0.1:%1").arg(port);
    QVERIFY(rig.start(uri));
    rig.session->setRecording(RecordingBranch::Request{path, VideoReceiver::Mp4});
    QTRY_COMPARE_WITH_TIMEOUT(rig.listener.started, QStringList{path}, timeoutMs);
    // Past the first periodic update of the file's index.
    QTest::qWait(6500);
    // The storage stops taking data: nothing more reaches the file, not even the end of stream.
    GstElement *sinkBin = gst_bin_get_by_name(GST_BIN(rig.session->pipeline()), "sinkbin");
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
    rig.session->shutdown();
    const qint64 elapsed = stopping.elapsed();
    QVERIFY2((elapsed >= 2900) && (elapsed < 6000), qPrintable(QString::number(elapsed)));
    QCOMPARE(rig.listener.finished.size(), 1);
    QCOMPARE(rig.listener.finished.first().second, RecordingBranch::notFinalizedText());
    // A file that had started is told of through its end alone.
    QVERIFY(rig.listener.failed.isEmpty());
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
    QVERIFY(sender.start(VideoTestStreams::rtpH264Sender(port)));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("full.mkv"));
    VideoTestStreams::SessionRig rig;
    const QString uri = QStringLiteral("udp://127.0.0.1:%1").arg(port);
    QVERIFY(rig.start(uri));
    QTRY_COMPARE_WITH_TIMEOUT(rig.listener.streamingStarts, 1, timeoutMs);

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
    rig.session->setRecording(RecordingBranch::Request{path, VideoReceiver::Mkv});
    QTRY_COMPARE_WITH_TIMEOUT(rig.listener.finished.size(), 1, timeoutMs);
    QCOMPARE(rig.listener.finished.first().first, path);
    QVERIFY(!rig.listener.finished.first().second.isEmpty());
    // The stream goes on; the failed file is not tried again by itself.
    QVERIFY(rig.listener.failures.isEmpty());
    QCOMPARE(rig.session->runState(), PipelineSession::RunState::Running);
    const quint64 buffers = rig.activity.sourceBuffers.load();
    QTRY_VERIFY_WITH_TIMEOUT(rig.activity.sourceBuffers.load() > buffers + 10, timeoutMs);
    QCOMPARE(rig.session->recordingBranch()->state(), RecordingBranch::Idle);
    QVERIFY(!rig.session->recordingBranch()->request());
    rig.session->shutdown();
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
            QVERIFY(sender.start(VideoTestStreams::rtpH264Sender(port)));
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

namespace {

// An RTSP server on loopback that answers every request with one status line (and, for 401, a
// request for basic authentication), keeping the requests it was sent.
class RefusingRtspServer : public QObject
{
public:
    explicit RefusingRtspServer(const QByteArray &status)
        : _status(status)
    {
        (void) connect(&_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket *client = _server.nextPendingConnection()) {
                ++connections;
                auto pending = std::make_shared<QByteArray>();
                (void) connect(client, &QTcpSocket::readyRead, this, [this, client, pending]() { _answer(client, *pending); });
                (void) connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }

    bool listen() { return _server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return _server.serverPort(); }

    QList<QByteArray> requests;
    int connections = 0;

private:
    void _answer(QTcpSocket *client, QByteArray &pending)
    {
        pending += client->readAll();
        qsizetype end = 0;
        while ((end = pending.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray request = pending.left(end);
            pending.remove(0, end + 4);
            requests.append(request);
            QByteArray sequence;
            for (const QByteArray &line : request.split('\n')) {
                if (line.trimmed().toLower().startsWith("cseq:")) {
                    sequence = line.mid(5).trimmed();
                }
            }
            QByteArray answer = "RTSP/1.0 " + _status + "\r\nCSeq: " + sequence + "\r\n";
            if (_status.startsWith("401")) {
                answer += "WWW-Authenticate: Basic realm=\"camera\"\r\n";
            }
            answer += "Content-Length: 0\r\n\r\n";
            (void) client->write(answer);
        }
    }

    QTcpServer _server;
    QByteArray _status;
};

// A live test picture sent as RTP H.264 from this process whose size can be changed while it
// runs: the encoder starts a new sequence with new parameter sets in the same RTP stream.
class ResizableSender : public VideoTestStreams::InProcessSender
{
public:
    explicit ResizableSender(quint16 port)
        : InProcessSender(QStringLiteral("videotestsrc is-live=true pattern=smpte ! videoscale ! "
                                         "capsfilter name=size caps=video/x-raw,format=I420,width=320,height=240,framerate=30/1 ! ")
                          + VideoTestStreams::liveEncoder() + QStringLiteral("rtph264pay config-interval=1 pt=96 ! udpsink host=127.0.0.1 port=%1").arg(port))
    {
    }

    void resize(int width, int height)
    {
        GstElement *filter = element("size");
        GstCaps *caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, width, "height", G_TYPE_INT, height,
                                            "framerate", GST_TYPE_FRACTION, 30, 1, nullptr);
        g_object_set(filter, "caps", caps, nullptr);
        gst_caps_unref(caps);
        gst_object_unref(filter);
    }
};

} // namespace

void GstPipelineTest::rtspServerRefusing_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("credentials");
    QTest::addColumn<bool>("autoReconnect");
    QTest::addColumn<bool>("stops");
    QTest::addColumn<QString>("message");
    const QString unauthorized = QStringLiteral("Video stream error: Unauthorized");
    const QString notFound = QStringLiteral("Video stream error: Not found");
    QTest::newRow("401 without credentials, stops") << QByteArray("401 Unauthorized") << false << false << true << unauthorized;
    QTest::newRow("401 with credentials, stops") << QByteArray("401 Unauthorized") << true << false << true << unauthorized;
    // Refused credentials are refused again on every try: the receiver stops and says so.
    QTest::newRow("401 with credentials and reconnects on, stops") << QByteArray("401 Unauthorized") << true << true << true << unauthorized;
    QTest::newRow("404, stops") << QByteArray("404 Not Found") << false << false << true << notFound;
    QTest::newRow("404, keeps trying") << QByteArray("404 Not Found") << false << true << false << notFound;
}

void GstPipelineTest::rtspServerRefusing()
{
    QFETCH(QByteArray, status);
    QFETCH(bool, credentials);
    QFETCH(bool, autoReconnect);
    QFETCH(bool, stops);
    QFETCH(QString, message);
    RefusingRtspServer server(status);
    QVERIFY(server.listen());
    GstVideoReceiver receiver(quickTiming());
    QSignalSpy errors(&receiver, &VideoReceiver::errorOccurred);
    VideoReceiver::SourceConfig source;
    source.uri = credentials ? QStringLiteral("rtsp://pilot:s3cret@127.0.0.1:%1/live").arg(server.port())
                             : QStringLiteral("rtsp://127.0.0.1:%1/live").arg(server.port());
    source.timeoutS = 1;
    source.autoReconnect = autoReconnect;
    receiver.setSource(source);
    receiver.setActive(true);
    if (!stops) {
        // Told on the picture, not in a message; the receiver asks the server again.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.lastError(), message, timeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(server.connections >= 2, timeoutMs);
        QVERIFY(receiver.state() != VideoReceiver::Streaming);
        QCOMPARE(errors.count(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, timeoutMs);
        QCOMPARE(errors.first().first().toString(), message);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.state(), VideoReceiver::Stopped, timeoutMs);
        // Nothing more is asked of the server once stopped.
        const int connections = server.connections;
        QTest::qWait(1000);
        QCOMPARE(server.connections, connections);
        QCOMPARE(errors.count(), 1);
    }
    QVERIFY(!receiver.decoding());
    QVERIFY(!server.requests.isEmpty());
    QVERIFY(server.requests.first().startsWith("OPTIONS rtsp://127.0.0.1:"));
    const QByteArray basic = "Authorization: Basic " + QByteArray("pilot:s3cret").toBase64();
    bool answeredChallenge = false;
    for (const QByteArray &request : std::as_const(server.requests)) {
        // The credentials travel only in the answer to the server's challenge.
        QVERIFY2(!request.split('\n').first().contains("s3cret"), request.constData());
        answeredChallenge = answeredChallenge || request.contains(basic);
    }
    QCOMPARE(answeredChallenge, credentials && status.startsWith("401"));
    QVERIFY(!receiver.lastError().contains(QLatin1String("s3cret")));
    receiver.setActive(false);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.state(), VideoReceiver::Stopped, timeoutMs);
}

void GstPipelineTest::resolutionChangeMidStream_data()
{
    QTest::addColumn<bool>("sameStream");
    QTest::addColumn<int>("format");
    QTest::newRow("size switched within the stream, mkv") << true << int(VideoReceiver::Mkv);
    QTest::newRow("size switched within the stream, mp4") << true << int(VideoReceiver::Mp4);
    QTest::newRow("sender replaced by a larger one, mov") << false << int(VideoReceiver::Mov);
}

void GstPipelineTest::resolutionChangeMidStream()
{
    if (!haveX264() || QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) {
        QSKIP("x264enc or ffprobe is not installed; run tools/install-deps.sh");
    }
    QFETCH(bool, sameStream);
    QFETCH(int, format);
    const quint16 port = VideoTestStreams::freeUdpPort();
    std::unique_ptr<ResizableSender> resizable;
    auto launched = std::make_unique<VideoTestStreams::LaunchedSender>();
    if (sameStream) {
        resizable = std::make_unique<ResizableSender>(port);
        QVERIFY(resizable->running());
    } else {
        QVERIFY(launched->start(VideoTestStreams::rtpH264Sender(port)));
    }
    QTemporaryDir folder;
    const QString base = folder.filePath(QStringLiteral("sizes.%1").arg(VideoReceiver::fileFormatExtension(VideoReceiver::FileFormat(format))));

    VideoTestStreams::VideoSinkWindow output;
    GstVideoReceiver receiver(quickTiming());
    QSignalSpy errors(&receiver, &VideoReceiver::errorOccurred);
    QSignalSpy started(&receiver, &VideoReceiver::recordingStarted);
    QSignalSpy finished(&receiver, &VideoReceiver::recordingFinished);
    VideoReceiver::SourceConfig source;
    source.uri = QStringLiteral("udp://127.0.0.1:%1").arg(port);
    source.timeoutS = 2;
    receiver.setVideoOutput(&output.item);
    receiver.setSource(source);
    receiver.setActive(true);
    QTRY_VERIFY_WITH_TIMEOUT(receiver.decoding(), timeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(output.sink.videoFrame().size(), QSize(320, 240), timeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.videoSize(), QSize(320, 240), timeoutMs);
    receiver.startRecording(base, VideoReceiver::FileFormat(format));
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, timeoutMs);
    QTest::qWait(1000);

    if (sameStream) {
        resizable->resize(640, 480);
    } else {
        launched->stop();
        launched = std::make_unique<VideoTestStreams::LaunchedSender>();
        QVERIFY(launched->start(picture().replace(QLatin1String("width=320,height=240"), QLatin1String("width=640,height=480"))
                                + QStringLiteral("rtph264pay config-interval=1 pt=96 ! udpsink host=127.0.0.1 port=%1").arg(port)));
    }
    // The picture follows the new size and shows the colour bars again.
    QTRY_COMPARE_WITH_TIMEOUT(output.sink.videoFrame().size(), QSize(640, 480), timeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.videoSize(), QSize(640, 480), timeoutMs);
    const auto showsBars = [&output]() {
        const QImage image = output.sink.videoFrame().toImage();
        const QColor left = image.pixelColor(20, 80);
        const QColor right = image.pixelColor(620, 80);
        return (image.size() == QSize(640, 480)) && left.red() > 150 && left.green() > 150 && left.blue() > 150 && right.blue() > 150
               && right.red() < 80 && right.green() < 80;
    };
    QTRY_VERIFY_WITH_TIMEOUT(showsBars(), timeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.state(), VideoReceiver::Streaming, timeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(receiver.decoding(), timeoutMs);
    QCOMPARE(errors.count(), 0);

    // No container takes a new picture size within a file: the first one is closed and the
    // recording goes on in the next part, at the new size.
    const QString part2 = recordingPartPath(base, 2);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 2, timeoutMs);
    QCOMPARE(started.at(1).first().toString(), part2);
    QVERIFY(receiver.recording());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toString(), base);
    QCOMPARE(finished.first().at(1).toString(), QString());
    QTest::qWait(1000);
    receiver.stopRecording();
    QTRY_VERIFY_WITH_TIMEOUT(!receiver.recording(), timeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, timeoutMs);
    QCOMPARE(finished.at(1).at(0).toString(), part2);
    QCOMPARE(finished.at(1).at(1).toString(), QString());
    QCOMPARE(errors.count(), 0);
    const QList<QPair<QString, QSize>> files{{base, QSize(320, 240)}, {part2, QSize(640, 480)}};
    for (const auto &[path, size] : files) {
        const Probe result = probe(path);
        QVERIFY2(result.ok, qPrintable(path));
        QVERIFY(result.firstKey);
        QVERIFY2(qAbs(result.firstPts) < 0.05, qPrintable(QString::number(result.firstPts)));
        QVERIFY2(result.duration > 0.5, qPrintable(QString::number(result.duration)));
        QCOMPARE(result.size, size);
    }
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
    QVERIFY(sender->start(VideoTestStreams::rtpH264Sender(port)));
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
    QVERIFY(sender->start(VideoTestStreams::rtpH264Sender(port)));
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
    QVERIFY(sender.start(VideoTestStreams::rtpH264Sender(port)));
    VideoTestStreams::SessionRig rig;
    rig.activity.resetFor(30000, 0);
    const QString uri = QStringLiteral("udp://127.0.0.1:%1").arg(port);
    QVERIFY(rig.start(uri));
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    gst_object_ref_sink(sink);
    rig.session->displayBranch()->setVideoSink(sink);
    QTRY_COMPARE_WITH_TIMEOUT(rig.listener.decoderFailures, 1, timeoutMs);
    QCOMPARE(rig.session->displayBranch()->stats().decoderRestarts, quint64(3));
    QCOMPARE(rig.listener.decoders.value(0), QString::fromLatin1(failingDecoderName));
    QVERIFY(rig.session->displayBranch()->hardwareDecoder());
    QVERIFY(!rig.listener.decoding.contains(true));
    // The decoder errors restart it; they never fail the rig.session->
    QVERIFY(rig.listener.failures.isEmpty());
    QCOMPARE(rig.session->runState(), PipelineSession::RunState::Running);
    rig.session->shutdown();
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
    QVERIFY(sender.start(VideoTestStreams::rtpH264Sender(port)));
    VideoTestStreams::SessionRig rig;
    rig.activity.resetFor(30000, 0);
    const QString uri = QStringLiteral("udp://127.0.0.1:%1").arg(port);
    QVERIFY(rig.start(uri));
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    gst_object_ref_sink(sink);
    rig.session->displayBranch()->setVideoSink(sink);
    QTRY_COMPARE_WITH_TIMEOUT(rig.listener.failures.size(), 1, timeoutMs);
    QCOMPARE(rig.listener.failures.first().code, QStringLiteral("decoder error"));
    QVERIFY(rig.listener.failures.first().fatal);
    QVERIFY(rig.listener.failures.first().message.startsWith(QLatin1String("Unable to decode the video: ")));
    rig.session->shutdown();
    gst_object_unref(sink);
}

QTEST_MAIN(GstPipelineTest)
#include "tst_GstPipeline.moc"
