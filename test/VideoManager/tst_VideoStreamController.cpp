// The stream slots against a receiver fake: the address follows the video settings and the
// camera's stream records (several changes in one turn give one apply), the reconnecting flag,
// the thermal slot's file names, the aspect ratio's fallbacks, the output item registered again
// or replaced, the last failure passed on, replacing the receiver, and camera stream records the
// station cannot play.

#include <QtMultimedia/QVideoFrame>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <memory>

#include "GstVideoReceiver.h"
#include "MOXNetworkHelper.h"
#include "MOXVideoStreamInfo.h"
#include "SettingsTestHelpers.h"
#include "VideoStreamStats.h"
#include "VideoSettings.h"
#include "VideoStreamController.h"

namespace {

class FakeReceiver : public VideoReceiver
{
public:
    using VideoReceiver::_setDecoding;
    using VideoReceiver::_setLastError;
    using VideoReceiver::_setState;
    using VideoReceiver::_setStats;
    using VideoReceiver::_setVideoSize;

    int sourceChanges = 0;
    int activeChanges = 0;
    int restarts = 0;
    int recordingStarts = 0;
    int outputChanges = 0;
    VideoStreamController *owner = nullptr;
    bool ownerStillPointsHere = false;

    ~FakeReceiver() override
    {
        // What the controller shows while this receiver goes away.
        ownerStillPointsHere = owner && (owner->receiver() == this);
        if (seenOnDestruction) {
            *seenOnDestruction = ownerStillPointsHere;
        }
    }
    bool *seenOnDestruction = nullptr;

protected:
    void onSourceChanged() override { ++sourceChanges; }
    void onActiveChanged() override { ++activeChanges; }
    void onRestart() override { ++restarts; }
    void onVideoOutputChanged() override { ++outputChanges; }
    void onStartRecording(const QString &, VideoReceiver::FileFormat) override { ++recordingStarts; }
    void onStopRecording() override {}
};

// A camera's stream record (MAVLink VIDEO_STREAM_INFORMATION) of a type, an encoding and a URI
// text, with a resolution and flags.
std::unique_ptr<MOXVideoStreamInfo> streamRecord(int type, int encoding, const char *uri, QSize resolution = QSize(), int flags = 0)
{
    mavlink_video_stream_information_t record{};
    record.type = static_cast<uint8_t>(type);
    record.encoding = static_cast<uint8_t>(encoding);
    record.flags = static_cast<uint16_t>(flags);
    record.resolution_h = static_cast<uint16_t>(resolution.width());
    record.resolution_v = static_cast<uint16_t>(resolution.height());
    qstrncpy(record.uri, uri, sizeof(record.uri));
    return std::make_unique<MOXVideoStreamInfo>(record);
}

} // namespace

class VideoStreamControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void settingsChangedInOneTurnApplyOnce();
    void reconnectingOnlyAfterDecoding();
    void lastErrorPassedOn();
    void thermalFileName_data();
    void thermalFileName();
    void replacedReceiverIsNoLongerReachable();
    void receiverActsOnlyOnChange();
    void recordingRequest_data();
    void recordingRequest();
    void streamingOnlyOnTheEdge();
    void displaySize_data();
    void displaySize();
    void statsReadFromQml();
    void cameraStreamSource_data();
    void cameraStreamSource();
    void aspectRatioFallbacks_data();
    void aspectRatioFallbacks();
    void outputRegisteredTwiceOrReplaced();
    void unplayableCameraStreamStartsNothing_data();
    void unplayableCameraStreamStartsNothing();
};

void VideoStreamControllerTest::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_VideoStreamController"));
}

void VideoStreamControllerTest::init()
{
    SettingsTestHelpers::resetStore();
}

void VideoStreamControllerTest::settingsChangedInOneTurnApplyOnce()
{
    VideoSettings settings;
    VideoStreamController controller(0, &settings);
    auto *receiver = new FakeReceiver;
    controller.setReceiver(receiver);
    controller.setEnabled(true);
    QCoreApplication::processEvents();
    const int changesBefore = receiver->sourceChanges;

    // Three settings in one turn, each followed by the apply request the video manager makes:
    // one new source, with the last value of each.
    settings.udpUrl()->setRawValue(QStringLiteral("127.0.0.1:5601"));
    controller._scheduleApply();
    settings.rtspTimeout()->setRawValue(5);
    controller._scheduleApply();
    settings.videoSource()->setRawValue(VideoSettings::udp264VideoSource());
    controller._scheduleApply();
    QSignalSpy uri(&controller, &VideoStreamController::uriChanged);
    QVERIFY(uri.wait(10000));
    QCoreApplication::processEvents();
    QCOMPARE(receiver->sourceChanges - changesBefore, 1);
    QCOMPARE(receiver->source().uri, QStringLiteral("udp://127.0.0.1:5601"));
    QVERIFY(receiver->active());

    // Switched off: the receiver stops; a source without address leaves it stopped.
    controller.setEnabled(false);
    QTRY_VERIFY(!receiver->active());
    controller.setEnabled(true);
    settings.videoSource()->setRawValue(VideoSettings::disabledVideoSource());
    controller._scheduleApply();
    QTRY_VERIFY(controller.uri().isEmpty());
    QVERIFY(!receiver->active());
}

void VideoStreamControllerTest::reconnectingOnlyAfterDecoding()
{
    VideoSettings settings;
    VideoStreamController controller(0, &settings);
    auto *receiver = new FakeReceiver;
    controller.setReceiver(receiver);

    // Failing before the first picture is not reconnecting.
    receiver->_setState(VideoReceiver::Connecting);
    receiver->_setState(VideoReceiver::Reconnecting);
    QVERIFY(!controller.reconnecting());
    // Pictures came, then stopped while the receiver keeps trying.
    receiver->_setState(VideoReceiver::Streaming);
    receiver->_setDecoding(true);
    QVERIFY(!controller.reconnecting());
    receiver->_setDecoding(false);
    receiver->_setState(VideoReceiver::Reconnecting);
    QVERIFY(controller.reconnecting());
    // Stopped: no longer reconnecting, and the next failure before a picture is not either.
    receiver->_setState(VideoReceiver::Stopped);
    QVERIFY(!controller.reconnecting());
    receiver->_setState(VideoReceiver::Reconnecting);
    QVERIFY(!controller.reconnecting());
}

void VideoStreamControllerTest::lastErrorPassedOn()
{
    VideoSettings settings;
    VideoStreamController controller(0, &settings);
    auto *receiver = new FakeReceiver;
    receiver->_setLastError(QStringLiteral("first"));
    QSignalSpy changed(&controller, &VideoStreamController::lastErrorChanged);
    controller.setReceiver(receiver);
    QCOMPARE(controller.lastError(), QStringLiteral("first"));
    QCOMPARE(changed.count(), 1);
    receiver->_setLastError(QStringLiteral("No video received within 3 s."));
    QCOMPARE(controller.lastError(), QStringLiteral("No video received within 3 s."));
    QCOMPARE(changed.count(), 2);
    controller.setReceiver(nullptr);
    QVERIFY(controller.lastError().isEmpty());
    QCOMPARE(changed.count(), 3);
}

void VideoStreamControllerTest::thermalFileName_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("primary") << 0 << "/v/2024-01-01_10.00.00.mkv" << "/v/2024-01-01_10.00.00.mkv";
    QTest::newRow("thermal") << 1 << "/v/2024-01-01_10.00.00.mkv" << "/v/2024-01-01_10.00.00.thermalVideo.mkv";
    QTest::newRow("thermal, dot in folder") << 1 << "/v.d/clip" << "/v.d/clip.thermalVideo";
    QTest::newRow("thermal, no extension") << 1 << "clip" << "clip.thermalVideo";
}

void VideoStreamControllerTest::thermalFileName()
{
    QFETCH(int, index);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    VideoStreamController controller(index, nullptr);
    QCOMPARE(controller.filePathFor(path), expected);
    QCOMPARE(controller.name(), index == 0 ? QStringLiteral("videoContent") : QStringLiteral("thermalVideo"));
}

void VideoStreamControllerTest::replacedReceiverIsNoLongerReachable()
{
    // While the old receiver is destroyed (its threads may still report), the controller no
    // longer hands it out.
    VideoSettings settings;
    VideoStreamController controller(1, &settings);
    auto *first = new FakeReceiver;
    bool firstSeen = true;
    first->owner = &controller;
    first->seenOnDestruction = &firstSeen;
    controller.setReceiver(first);
    QCOMPARE(first->name(), QStringLiteral("thermalVideo"));
    controller.setReceiver(new FakeReceiver);
    QVERIFY(!firstSeen);
}

void VideoStreamControllerTest::receiverActsOnlyOnChange()
{
    FakeReceiver receiver;
    VideoReceiver::SourceConfig source;
    source.uri = QStringLiteral("udp://0.0.0.0:5600");
    receiver.setSource(source);
    receiver.setSource(source);
    QCOMPARE(receiver.sourceChanges, 1);
    source.timeoutS = 7;
    receiver.setSource(source);
    QCOMPARE(receiver.sourceChanges, 2);

    // A restart while switched off does nothing; switching on twice starts once.
    receiver.restart();
    QCOMPARE(receiver.restarts, 0);
    receiver.setActive(true);
    receiver.setActive(true);
    QCOMPARE(receiver.activeChanges, 1);
    receiver.restart();
    QCOMPARE(receiver.restarts, 1);
    receiver.setActive(false);
    receiver.setActive(false);
    QCOMPARE(receiver.activeChanges, 2);
}

void VideoStreamControllerTest::recordingRequest_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("not active") << false << "/tmp/clip.mkv" << "Unable to record video: the video stream is not active.";
    QTest::newRow("not active, no name") << false << "" << "Unable to record video: the video stream is not active.";
    QTest::newRow("no file name") << true << "" << "Unable to record video: no file name.";
    QTest::newRow("passed on") << true << "/tmp/clip.mkv" << "";
}

void VideoStreamControllerTest::recordingRequest()
{
    QFETCH(bool, active);
    QFETCH(QString, path);
    QFETCH(QString, message);
    FakeReceiver receiver;
    receiver.setActive(active);
    QSignalSpy errors(&receiver, &VideoReceiver::errorOccurred);
    if (!message.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Not recording")));
    }
    receiver.startRecording(path, VideoReceiver::Mp4);
    QCOMPARE(receiver.recordingStarts, message.isEmpty() ? 1 : 0);
    QCOMPARE(errors.count(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(errors.first().first().toString(), message);
    }
}

void VideoStreamControllerTest::streamingOnlyOnTheEdge()
{
    FakeReceiver receiver;
    QSignalSpy states(&receiver, &VideoReceiver::stateChanged);
    QSignalSpy streaming(&receiver, &VideoReceiver::streamingChanged);
    for (VideoReceiver::State state : {VideoReceiver::Connecting, VideoReceiver::Streaming, VideoReceiver::Streaming, VideoReceiver::Reconnecting,
                                       VideoReceiver::Connecting, VideoReceiver::Streaming, VideoReceiver::Stopped}) {
        receiver._setState(state);
    }
    QCOMPARE(states.count(), 6);
    QList<bool> edges;
    for (const QList<QVariant> &arguments : streaming) {
        edges.append(arguments.first().toBool());
    }
    QCOMPARE(edges, QList<bool>({true, false, true, false}));
    QVERIFY(!receiver.streaming());
}

void VideoStreamControllerTest::displaySize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("viewport");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("plain") << QSize(64, 32) << QRect() << 0 << QSize(64, 32);
    QTest::newRow("quarter turn") << QSize(64, 32) << QRect() << 90 << QSize(32, 64);
    QTest::newRow("half turn") << QSize(64, 32) << QRect() << 180 << QSize(64, 32);
    QTest::newRow("three quarters") << QSize(64, 32) << QRect() << 270 << QSize(32, 64);
    QTest::newRow("viewport") << QSize(64, 32) << QRect(8, 4, 40, 20) << 0 << QSize(40, 20);
    QTest::newRow("viewport, turned") << QSize(64, 32) << QRect(8, 4, 40, 20) << 90 << QSize(20, 40);
}

void VideoStreamControllerTest::displaySize()
{
    QFETCH(QSize, size);
    QFETCH(QRect, viewport);
    QFETCH(int, rotation);
    QFETCH(QSize, expected);
    QVideoFrameFormat format(size, QVideoFrameFormat::Format_RGBA8888);
    if (viewport.isValid()) {
        format.setViewport(viewport);
    }
    QVideoFrame frame(format);
    frame.setRotationAngle(QVideoFrame::RotationAngle(rotation));
    QCOMPARE(VideoReceiver::displaySize(frame), expected);
    QCOMPARE(VideoReceiver::displaySize(QVideoFrame()), QSize());
}

void VideoStreamControllerTest::statsReadFromQml()
{
    // The statistics value's fields as QML sees them through a receiver.
    FakeReceiver receiver;
    VideoStreamStats stats;
    stats.valid = true;
    stats.fps = 29.5;
    stats.packetsLost = 3;
    stats.decoder = QStringLiteral("avdec_h264");
    stats.reconnects = 2;
    receiver._setStats(stats);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml\nQtObject { property var receiver\n"
                      "property string text: receiver ? [receiver.stats.valid, receiver.stats.fps, receiver.stats.packetsLost,"
                      " receiver.stats.hasRtpStats, receiver.stats.decoder, receiver.stats.reconnects].join('|') : '' }",
                      QUrl());
    std::unique_ptr<QObject> object(component.createWithInitialProperties({{QStringLiteral("receiver"), QVariant::fromValue<QObject *>(&receiver)}}));
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("text").toString(), QStringLiteral("true|29.5|3|%1|avdec_h264|2").arg(stats.hasRtpStats() ? "true" : "false"));
}

void VideoStreamControllerTest::cameraStreamSource_data()
{
    // The camera rows of the address table: a stream record (MAVLink VIDEO_STREAM_TYPE 0 RTSP,
    // 1 RTP/UDP, 2 TCP MPEG, 3 MPEG-TS; encoding 1 H.264, 2 H.265) on a slot whose settings name
    // a source of their own, against the address, timeout (0: no source) and transport label.
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<int>("timeoutS");
    QTest::addColumn<QString>("transport");
    QTest::newRow("rtsp") << 0 << 0 << 1 << "rtsp://10.0.0.2:8554/live" << "rtsp://10.0.0.2:8554/live" << 9 << "RTSP";
    QTest::newRow("rtsp in capitals") << 0 << 0 << 1 << "RTSP://10.0.0.2/live" << "RTSP://10.0.0.2/live" << 9 << "RTSP";
    QTest::newRow("rtsps") << 0 << 0 << 1 << "rtsps://10.0.0.2/live" << "rtsps://10.0.0.2/live" << 9 << "RTSP";
    QTest::newRow("rtp/udp h264 port") << 0 << 1 << 1 << "5600" << "udp://0.0.0.0:5600" << 3 << "RTP/UDP (H.264)";
    QTest::newRow("rtp/udp h265 port") << 0 << 1 << 2 << "5602" << "udp265://0.0.0.0:5602" << 3 << "RTP/UDP (H.265)";
    QTest::newRow("rtp/udp encoding not known") << 0 << 1 << 0 << "5604" << "udp://0.0.0.0:5604" << 3 << "RTP/UDP (H.264)";
    QTest::newRow("rtp/udp full address") << 0 << 1 << 1 << "udp://10.0.0.2:5600" << "udp://10.0.0.2:5600" << 3 << "RTP/UDP (H.264)";
    QTest::newRow("rtp/udp h265 full address") << 0 << 1 << 2 << "udp265://10.0.0.2:5600" << "udp265://10.0.0.2:5600" << 3 << "RTP/UDP (H.265)";
    QTest::newRow("tcp mpeg") << 0 << 2 << 1 << "tcp://10.0.0.2:5700" << "tcp://10.0.0.2:5700" << 3 << "MPEG-TS/TCP";
    QTest::newRow("mpeg-ts port") << 0 << 3 << 1 << "5606" << "mpegts://0.0.0.0:5606" << 3 << "MPEG-TS/UDP";
    QTest::newRow("mpeg-ts full address") << 0 << 3 << 1 << "mpegts://10.0.0.2:5606" << "mpegts://10.0.0.2:5606" << 3 << "MPEG-TS/UDP";
    QTest::newRow("type not known, rtsp text") << 0 << 9 << 1 << "rtsp://10.0.0.2/x" << "rtsp://10.0.0.2/x" << 9 << "RTSP";
    // A text without a scheme has no transport to name (not its host or user name).
    QTest::newRow("type not known, bare port") << 0 << 9 << 1 << "5600" << "5600" << 3 << "";
    QTest::newRow("type not known, user and host") << 0 << 9 << 1 << "pilot@10.0.0.2:5600" << "pilot@10.0.0.2:5600" << 3 << "";
    // No URI text: the primary slot falls back to its settings, the thermal slot has nothing.
    QTest::newRow("no text, primary") << 0 << 1 << 1 << "" << "rtsp://127.0.0.1:8554/settings" << 9 << "RTSP";
    QTest::newRow("no text, thermal") << 1 << 1 << 1 << "" << "" << 0 << "";
    QTest::newRow("thermal rtp/udp port") << 1 << 1 << 1 << "5610" << "udp://0.0.0.0:5610" << 3 << "RTP/UDP (H.264)";
    QTest::newRow("thermal rtsp") << 1 << 0 << 1 << "rtsp://10.0.0.2/ir" << "rtsp://10.0.0.2/ir" << 9 << "RTSP";
}

void VideoStreamControllerTest::cameraStreamSource()
{
    QFETCH(int, index);
    QFETCH(int, type);
    QFETCH(int, encoding);
    QFETCH(QString, text);
    QFETCH(QString, uri);
    QFETCH(int, timeoutS);
    QFETCH(QString, transport);
    VideoSettings settings;
    settings.videoSource()->setRawValue(VideoSettings::rtspVideoSource());
    settings.rtspUrl()->setRawValue(QStringLiteral("rtsp://127.0.0.1:8554/settings"));
    settings.rtspTimeout()->setRawValue(9);
    settings.rtpJitterLatencyMs()->setRawValue(150);
    settings.lowLatencyMode()->setRawValue(true);
    VideoStreamController controller(index, &settings);
    auto *receiver = new FakeReceiver;
    controller.setReceiver(receiver);
    controller.setEnabled(true);
    const std::unique_ptr<MOXVideoStreamInfo> record = streamRecord(type, encoding, text.toUtf8().constData());
    controller.setStreamInfo(record.get());
    QCoreApplication::processEvents();  // the one queued apply
    QCOMPARE(controller.transport(), transport);

    const std::optional<VideoReceiver::SourceConfig> source = controller.streamUri();
    QCOMPARE(source.has_value(), timeoutS > 0);
    QCOMPARE(controller.uri(), uri.isEmpty() ? QString() : MOXNetworkHelper::redactedUrl(uri));
    QCOMPARE(receiver->active(), timeoutS > 0);
    if (source) {
        QCOMPARE(source->uri, uri);
        QCOMPARE(source->timeoutS, timeoutS);
        QCOMPARE(source->jitterLatencyMs, 150);
        QVERIFY(source->lowLatency);
        QCOMPARE(receiver->source(), *source);
    }
}

void VideoStreamControllerTest::aspectRatioFallbacks_data()
{
    // The decoded picture first, then the camera's stated resolution, then (primary slot only)
    // the aspectRatio setting, else square.
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("decoded");
    QTest::addColumn<QSize>("stated");  // invalid: no stream record
    QTest::addColumn<double>("expected");
    QTest::newRow("decoded picture wins") << 0 << QSize(1280, 720) << QSize(640, 480) << 1280.0 / 720.0;
    QTest::newRow("thermal decoded picture") << 1 << QSize(640, 512) << QSize() << 640.0 / 512.0;
    QTest::newRow("camera's resolution") << 0 << QSize() << QSize(640, 480) << 4.0 / 3.0;
    QTest::newRow("camera without resolution") << 0 << QSize() << QSize(0, 0) << 1.0;
    QTest::newRow("empty decoded size") << 1 << QSize(640, 0) << QSize(320, 240) << 4.0 / 3.0;
    QTest::newRow("primary setting") << 0 << QSize() << QSize() << 1.5;
    QTest::newRow("thermal, nothing known") << 1 << QSize() << QSize() << 1.0;
}

void VideoStreamControllerTest::aspectRatioFallbacks()
{
    QFETCH(int, index);
    QFETCH(QSize, decoded);
    QFETCH(QSize, stated);
    QFETCH(double, expected);
    VideoSettings settings;
    settings.aspectRatio()->setRawValue(1.5);
    VideoStreamController controller(index, &settings);
    auto *receiver = new FakeReceiver;
    controller.setReceiver(receiver);
    std::unique_ptr<MOXVideoStreamInfo> record;
    if (stated.isValid()) {
        record = streamRecord(1, 1, "5600", stated);
        controller.setStreamInfo(record.get());
    }
    QSignalSpy changed(&controller, &VideoStreamController::aspectRatioChanged);
    if (decoded.isValid()) {
        receiver->_setVideoSize(decoded);
        QCOMPARE(changed.count(), 1);
    }
    QVERIFY(qFuzzyCompare(controller.aspectRatio(), expected));

    // Without the receiver and the record only the setting (or square) is left; the record going
    // away is announced.
    controller.setReceiver(nullptr);
    if (record) {
        changed.clear();
        record.reset();
        QVERIFY(changed.count() >= 1);
    }
    QVERIFY(qFuzzyCompare(controller.aspectRatio(), index == 0 ? 1.5 : 1.0));
}

void VideoStreamControllerTest::outputRegisteredTwiceOrReplaced()
{
    VideoSettings settings;
    VideoStreamController controller(0, &settings);
    auto *receiver = new FakeReceiver;
    controller.setReceiver(receiver);
    const int initial = receiver->outputChanges;
    auto first = std::make_unique<QQuickItem>();
    auto second = std::make_unique<QQuickItem>();

    // The same item again re-attaches it: the receiver hears of it each time.
    controller.registerVideoOutput(first.get());
    controller.registerVideoOutput(first.get());
    QCOMPARE(receiver->outputChanges - initial, 2);
    QCOMPARE(receiver->videoOutput(), first.get());

    // Another item replaces it; the first one no longer counts for anything.
    controller.registerVideoOutput(second.get());
    QCOMPARE(controller.videoOutput(), second.get());
    QCOMPARE(receiver->videoOutput(), second.get());
    const int afterReplace = receiver->outputChanges;
    controller.unregisterVideoOutput(first.get());
    controller.unregisterVideoOutput(nullptr);
    controller.registerVideoOutput(nullptr);
    first.reset();
    QCOMPARE(receiver->outputChanges, afterReplace);
    QCOMPARE(controller.videoOutput(), second.get());
    QCOMPARE(receiver->videoOutput(), second.get());

    // A new receiver is given the registered item; the item going away leaves nothing behind.
    auto *next = new FakeReceiver;
    controller.setReceiver(next);
    QCOMPARE(next->videoOutput(), second.get());
    second.reset();
    QVERIFY(!controller.videoOutput());
    QVERIFY(!next->videoOutput());
    QVERIFY(!next->videoSink());
}

void VideoStreamControllerTest::unplayableCameraStreamStartsNothing_data()
{
    // A camera record whose address the station cannot play (unknown type with a bare port,
    // a scheme it does not know, no host or port): no pipeline starts, the warning and the
    // failure shown carry the address without its user information.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown type, bare port") << 9 << 1 << "5600";
    QTest::newRow("unknown type, unknown scheme") << 9 << 1 << "http://pilot:secret@10.0.0.2/x";
    QTest::newRow("rtsp without host") << 0 << 1 << "rtsp://pilot:secret@/x";
    QTest::newRow("tcp without port") << 2 << 1 << "tcp://pilot:secret@10.0.0.2";
    QTest::newRow("rtp/udp port out of range") << 1 << 1 << "70000";
    QTest::newRow("rtp/udp h265 port out of range") << 1 << 2 << "99999";
    QTest::newRow("mpeg-ts without port") << 3 << 1 << "mpegts://pilot:secret@10.0.0.2";
}

void VideoStreamControllerTest::unplayableCameraStreamStartsNothing()
{
    QFETCH(int, type);
    QFETCH(int, encoding);
    QFETCH(QString, text);
    VideoSettings settings;
    VideoStreamController controller(0, &settings);
    auto *receiver = new GstVideoReceiver;
    controller.setReceiver(receiver);
    QSignalSpy errors(&controller, &VideoStreamController::errorOccurred);
    QStringList warnings;
    static QStringList *capture = nullptr;
    capture = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (capture && (type == QtWarningMsg)) {
            capture->append(message);
        }
    });
    const auto restore = qScopeGuard([previous]() {
        (void) qInstallMessageHandler(previous);
        capture = nullptr;
    });

    const std::unique_ptr<MOXVideoStreamInfo> record = streamRecord(type, encoding, text.toUtf8().constData());
    controller.setStreamInfo(record.get());
    controller.setEnabled(true);
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(receiver->state(), VideoReceiver::Stopped);
    QVERIFY(!receiver->lastError().isEmpty());
    QCOMPARE(warnings.size(), 1);
    for (const QString &shown : {warnings.first(), errors.first().first().toString(), receiver->lastError(), controller.uri()}) {
        QVERIFY2(!shown.contains(QLatin1String("secret")), qPrintable(shown));
        QVERIFY2(!shown.contains(QLatin1String("pilot")), qPrintable(shown));
    }
}

QTEST_MAIN(VideoStreamControllerTest)
#include "tst_VideoStreamController.moc"
