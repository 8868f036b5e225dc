#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImageReader>
#include <QtMultimedia/QVideoFrame>
#include <QtNetwork/QTcpServer>
#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include "GstVideoReceiver.h"
#include "StreamSupervisor.h"
#include "VideoBackendTestSupport.h"
#include "VideoScreenshot.h"
#include "VideoTestStreams.h"

#include <gst/gst.h>

#include <memory>

// The GStreamer receiver against real streams on loopback (a UDP RTP H.264 sender and an RTSP
// server, both fed by GStreamer's test picture), with frames arriving at a plain QVideoSink
// through the station's own sink; the supervisor's reconnect pacing; screenshots with EXIF.
class VideoReceiverTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playsTestStream_data();
    void playsTestStream();
    void playsEveryStreamKind_data();
    void playsEveryStreamKind();
    void unreachableRtspReconnects();
    void reconnectBackoffDoubles();
    void restartedRtspServerJoinedAtOnce();
    void supervisorSettingChanges_data();
    void supervisorSettingChanges();
    void supervisorReset();
    void screenshotCarriesGpsAndDate_data();
    void screenshotCarriesGpsAndDate();
    void screenshotPaths_data();
    void screenshotPaths();
    void screenshotCropAndTurn_data();
    void screenshotCropAndTurn();

private:
    static constexpr int decodeTimeoutMs = 60000;
    static constexpr int wholePictureTimeoutMs = 10000;
};

/// An RGBA frame holding the picture (picture in Format_RGBA8888), with an optional viewport.
static QVideoFrame frameOf(const QImage &picture, const QRect &viewport = QRect())
{
    QVideoFrameFormat format(picture.size(), QVideoFrameFormat::Format_RGBA8888);
    if (viewport.isValid()) {
        format.setViewport(viewport);
    }
    QVideoFrame frame(format);
    if (!frame.map(QVideoFrame::WriteOnly)) {
        return QVideoFrame();
    }
    for (int y = 0; y < picture.height(); ++y) {
        memcpy(frame.bits(0) + y * frame.bytesPerLine(0), picture.constScanLine(y), size_t(picture.width()) * 4);
    }
    frame.unmap();
    return frame;
}

void VideoReceiverTest::initTestCase()
{
    QVERIFY(VideoBackendTestSupport::startBackend());
}

void VideoReceiverTest::playsTestStream_data()
{
    QTest::addColumn<bool>("rtsp");
    QTest::addColumn<bool>("secured");
    QTest::newRow("udp rtp h264") << false << false;
    QTest::newRow("rtsp") << true << false;
    // Basic authentication, and a second (audio) stream the receiver leaves alone.
    QTest::newRow("rtsp with credentials and audio") << true << true;
}

void VideoReceiverTest::playsTestStream()
{
    if (VideoTestStreams::h264Encoder().isEmpty()) {
        QSKIP("No H.264 encoder (x264enc or openh264enc) is installed; run tools/install-deps.sh");
    }
    QFETCH(bool, rtsp);
    QFETCH(bool, secured);
    std::unique_ptr<VideoTestStreams::UdpSender> sender;
    std::unique_ptr<VideoTestStreams::RtspServer> server;
    VideoReceiver::SourceConfig source;
    if (rtsp) {
        VideoTestStreams::RtspServer::Options options;
        if (secured) {
            options.user = QStringLiteral("pilot");
            options.password = QStringLiteral("s3cret-word");
            options.withAudio = true;
        }
        server = std::make_unique<VideoTestStreams::RtspServer>(options);
        QVERIFY(server->running());
        source.uri = secured ? server->urlWithCredentials(options.user, options.password) : server->url();
        source.timeoutS = 10;
    } else {
        const quint16 port = VideoTestStreams::freeUdpPort();
        QVERIFY(port > 0);
        source.uri = QStringLiteral("udp://127.0.0.1:%1").arg(port);
        sender = std::make_unique<VideoTestStreams::UdpSender>(port);
        QVERIFY(sender->running());
    }

    // The item joins the shown window only when the test says, as a QML item does when its scene is put together.
    VideoTestStreams::VideoSinkWindow output(false);
    GstVideoReceiver receiver;
    QSignalSpy frames(&output.sink, &QVideoSink::videoFrameChanged);
    receiver.setVideoOutput(&output.item);
    receiver.setSource(source);
    receiver.setActive(true);
    QTRY_VERIFY_WITH_TIMEOUT(receiver.decoding(), decodeTimeoutMs);
    QCOMPARE(receiver.state(), VideoReceiver::Streaming);
    QVERIFY(receiver.lastError().isEmpty());
    // Decoded but not shown: nothing is drawn while the item is in no window.
    QCOMPARE(frames.count(), 0);
    output.showItem();
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() > 0 && output.sink.videoFrame().isValid(), decodeTimeoutMs);
    QCOMPARE(output.sink.videoFrame().size(), QSize(320, 240));
    QCOMPARE(receiver.videoSize(), QSize(320, 240));
    // The test picture is colour bars: not one flat colour.
    const QImage image = output.sink.videoFrame().toImage();
    QVERIFY(image.pixel(10, 10) != image.pixel(310, 10));
    QTRY_VERIFY_WITH_TIMEOUT(receiver.stats().valid && receiver.stats().fps > 0, decodeTimeoutMs);

    receiver.setActive(false);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.state(), VideoReceiver::Stopped, decodeTimeoutMs);
    QVERIFY(!receiver.decoding());
}

void VideoReceiverTest::playsEveryStreamKind_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("codec");
    const QString picture = VideoTestStreams::liveTestPicture();
    const QString x264 = VideoTestStreams::liveEncoder();
    const QString x265 = VideoTestStreams::liveEncoder(true);
    QTest::newRow("udp rtp h264, sets repeated") << "udp" << picture + x264 + "rtph264pay config-interval=1 pt=96 ! udpsink host=127.0.0.1 port=%1" << "H.264";
    QTest::newRow("udp rtp h264, joined mid-stream") << "udp" << picture + x264 + "rtph264pay config-interval=0 pt=96 ! udpsink host=127.0.0.1 port=%1" << "H.264";
    QTest::newRow("udp rtp h264, sets with every key frame") << "udp" << picture + x264 + "rtph264pay config-interval=-1 pt=96 ! udpsink host=127.0.0.1 port=%1" << "H.264";
    QTest::newRow("udp rtp h265") << "udp265" << picture + x265 + "rtph265pay config-interval=-1 pt=96 ! udpsink host=127.0.0.1 port=%1" << "H.265";
    QTest::newRow("mpegts over udp") << "mpegts" << picture + x264 + "h264parse ! mpegtsmux alignment=7 ! udpsink host=127.0.0.1 port=%1" << "H.264";
    QTest::newRow("mpegts over tcp") << "tcp" << picture + x264 + "h264parse ! mpegtsmux ! tcpserversink host=127.0.0.1 port=%1" << "H.264";
    // A sender that is not GStreamer: ffmpeg's own RTP packetiser, MPEG-TS muxer (its pictures
    // stamped 0.7 s ahead of its clock reference) and TCP listener.
    const QString ffmpeg = QStringLiteral("ffmpeg: -re -f lavfi -i testsrc2=size=320x240:rate=30 -c:v libx264 -preset ultrafast -tune zerolatency -g 15 -pix_fmt yuv420p ");
    QTest::newRow("ffmpeg rtp h264") << "udp" << ffmpeg + "-f rtp -payload_type 96 rtp://127.0.0.1:%1" << "H.264";
    QTest::newRow("ffmpeg mpegts over udp") << "mpegts" << ffmpeg + "-f mpegts udp://127.0.0.1:%1?pkt_size=1316" << "H.264";
    QTest::newRow("ffmpeg mpegts over tcp") << "tcp" << ffmpeg + "-f mpegts tcp://127.0.0.1:%1?listen=1" << "H.264";
}

void VideoReceiverTest::playsEveryStreamKind()
{
    QFETCH(QString, scheme);
    QFETCH(QString, sender);
    QFETCH(QString, codec);
    for (const char *needed : {"x264enc", "x265enc", "mpegtsmux"}) {
        if (sender.contains(QLatin1String(needed)) && !gst_registry_check_feature_version(gst_registry_get(), needed, 1, 0, 0)) {
            QSKIP(qPrintable(QStringLiteral("%1 is not installed; run tools/install-deps.sh").arg(QLatin1String(needed))));
        }
    }
    const bool tcp = scheme == QLatin1String("tcp");
    const quint16 port = tcp ? VideoTestStreams::freeTcpPort() : VideoTestStreams::freeUdpPort();
    QVERIFY(port > 0);
    const bool byFfmpeg = sender.startsWith(QLatin1String("ffmpeg: "));
    VideoTestStreams::LaunchedSender process;
    if (byFfmpeg) {
        if (!process.startFfmpeg(QProcess::splitCommand(sender.mid(8).arg(port)))) {
            QSKIP("ffmpeg is not installed; run tools/install-deps.sh");
        }
    } else if (!process.start(sender.arg(port))) {
        QSKIP("gst-launch-1.0 is not installed");
    }
    // ffmpeg's listener takes exactly one client, so it is not probed: a first connection refused
    // before it listens is retried by the receiver like any lost stream.
    QVERIFY(!tcp || byFfmpeg || VideoTestStreams::LaunchedSender::waitForTcpServer(port, decodeTimeoutMs));

    VideoTestStreams::VideoSinkWindow output;
    GstVideoReceiver receiver;
    QSignalSpy frames(&output.sink, &QVideoSink::videoFrameChanged);
    QSignalSpy states(&receiver, &VideoReceiver::stateChanged);
    VideoReceiver::SourceConfig source;
    source.uri = QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port);
    receiver.setVideoOutput(&output.item);
    receiver.setSource(source);
    receiver.setActive(true);
    QTRY_VERIFY_WITH_TIMEOUT(receiver.decoding(), decodeTimeoutMs);
    QCOMPARE(receiver.state(), VideoReceiver::Streaming);
    QVERIFY(states.count() >= 2);
    // Streaming follows Connecting (a refused first connection may put a Reconnecting first).
    QCOMPARE(states.at(states.count() - 2).first().value<VideoReceiver::State>(), VideoReceiver::Connecting);
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() > 0 && output.sink.videoFrame().isValid(), decodeTimeoutMs);
    QCOMPARE(output.sink.videoFrame().size(), QSize(320, 240));
    // Colour bars: the left bar is light grey, the one on the right blue (a picture decoded
    // before the first key frame may still be damaged, so the newest one is looked at).
    const auto showsBars = [&output]() {
        const QImage image = output.sink.videoFrame().toImage();
        const QColor left = image.pixelColor(10, 40);
        const QColor right = image.pixelColor(310, 40);
        return left.red() > 150 && left.green() > 150 && left.blue() > 150 && right.blue() > 150 && right.red() < 80 && right.green() < 80;
    };
    // ffmpeg's test picture has no fixed bars: its colour ramp must at least differ across the frame.
    const auto showsPicture = [&output]() {
        const QImage image = output.sink.videoFrame().toImage();
        return image.pixelColor(10, 10) != image.pixelColor(310, 230) && image.pixelColor(10, 10) != image.pixelColor(160, 120);
    };
    // Every sender sends a key frame at least twice a second: a picture joined between key
    // frames is whole soon after the first one shown, not after a damaged stretch of seconds.
    if (byFfmpeg) {
        QTRY_VERIFY_WITH_TIMEOUT(showsPicture(), wholePictureTimeoutMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(showsBars(), wholePictureTimeoutMs);
    }
    // Every sender sends 30 pictures a second; a display that holds pictures longer than its
    // queue keeps shows only a few of them (4 to 5 a second for ffmpeg's MPEG-TS once). A loaded
    // machine decodes fewer than 30, so the bar sits well above the fault, not near the full rate.
    QTRY_VERIFY2_WITH_TIMEOUT(receiver.stats().valid && receiver.stats().fps > 10 && receiver.stats().fps < 60,
                              qPrintable(QStringLiteral("%1 frames a second").arg(receiver.stats().fps)), decodeTimeoutMs);
    QCOMPARE(receiver.stats().codec, codec);

    receiver.setActive(false);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.state(), VideoReceiver::Stopped, decodeTimeoutMs);
}

void VideoReceiverTest::unreachableRtspReconnects()
{
    // A port nobody listens on: the failure is kept for the picture to show, the receiver keeps
    // trying, and switching it off forgets the failure.
    const quint16 port = VideoTestStreams::freeUdpPort();
    GstVideoReceiver receiver;
    QSignalSpy errors(&receiver, &VideoReceiver::errorOccurred);
    VideoReceiver::SourceConfig source;
    source.uri = QStringLiteral("rtsp://127.0.0.1:%1/none").arg(port);
    source.timeoutS = 2;
    receiver.setSource(source);
    receiver.setActive(true);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.state(), VideoReceiver::Reconnecting, decodeTimeoutMs);
    QVERIFY(!receiver.decoding());
    QTRY_VERIFY_WITH_TIMEOUT(!receiver.lastError().isEmpty(), decodeTimeoutMs);
    // Reconnecting is no failure the operator is told about.
    QCOMPARE(errors.count(), 0);
    receiver.setActive(false);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.state(), VideoReceiver::Stopped, decodeTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(receiver.lastError().isEmpty(), decodeTimeoutMs);
}

void VideoReceiverTest::reconnectBackoffDoubles()
{
    // The default pacing is 1, 2, 4, 8, 16 and then 30 s; the same curve scaled to milliseconds
    // keeps the test quick, and the real timer fires the reconnect.
    QCOMPARE(StreamSupervisor::defaultBackoff().next(0), 1000);
    StreamSupervisor supervisor(nullptr, ExponentialBackoff(1, 2.0, 30));
    QSignalSpy due(&supervisor, &StreamSupervisor::reconnectDue);
    QList<qint64> delays;
    for (int i = 0; i < 7; ++i) {
        delays.append(supervisor.reportFailure(QStringLiteral("lost"), false, true).delayMs);
    }
    QCOMPARE(delays, (QList<qint64>{1, 2, 4, 8, 16, 30, 30}));
    QCOMPARE(supervisor.phase(), StreamSupervisor::Phase::Reconnecting);
    QVERIFY(due.wait(10000));

    // Streaming again starts over at the shortest delay.
    supervisor._setState(StreamSupervisor::Phase::Connecting);
    supervisor.markStreaming();
    QCOMPARE(supervisor.state(), VideoReceiver::Streaming);
    QCOMPARE(supervisor.reportFailure(QStringLiteral("lost"), false, true).delayMs, 1);

    // Without auto reconnect, or after a fatal error, nothing follows.
    const StreamSupervisor::FailureAction stop = supervisor.reportFailure(QStringLiteral("gone"), false, false);
    QVERIFY(stop.stopped);
    QVERIFY(!supervisor.reconnectPending());
    QCOMPARE(supervisor.phase(), StreamSupervisor::Phase::Failed);
}

void VideoReceiverTest::restartedRtspServerJoinedAtOnce()
{
    if (VideoTestStreams::h264Encoder().isEmpty()) {
        QSKIP("No H.264 encoder (x264enc or openh264enc) is installed; run tools/install-deps.sh");
    }
    // A port of our own, so that the server can come back on it.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    VideoTestStreams::RtspServer::Options options;
    options.port = port;
    auto server = std::make_unique<VideoTestStreams::RtspServer>(options);
    QVERIFY(server->running());

    // A first reconnect a minute away: only a reconnect as soon as the server answers again
    // brings the picture back within the test's wait.
    GstReceiverWorker::Timing timing;
    timing.backoff = ExponentialBackoff(60000, 2.0, 60000);
    timing.watchdogIntervalMs = 200;
    VideoTestStreams::VideoSinkWindow output;
    GstVideoReceiver receiver(timing);
    receiver.setVideoOutput(&output.item);
    VideoReceiver::SourceConfig source;
    source.uri = server->url();
    source.timeoutS = 1;
    receiver.setSource(source);
    receiver.setActive(true);
    QTRY_VERIFY_WITH_TIMEOUT(receiver.decoding(), decodeTimeoutMs);
    QCOMPARE(receiver.state(), VideoReceiver::Streaming);

    // The sender's end goes away: the receiver waits for its reconnect.
    server.reset();
    QTRY_COMPARE_WITH_TIMEOUT(receiver.state(), VideoReceiver::Reconnecting, 20000);
    QTest::qWait(1500);
    QCOMPARE(receiver.state(), VideoReceiver::Reconnecting);

    // Back on the same port: joined long before the backoff's minute is over.
    server = std::make_unique<VideoTestStreams::RtspServer>(options);
    QVERIFY(server->running());
    QTRY_COMPARE_WITH_TIMEOUT(receiver.state(), VideoReceiver::Streaming, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(receiver.decoding(), 30000);
    receiver.setActive(false);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.state(), VideoReceiver::Stopped, decodeTimeoutMs);
}

void VideoReceiverTest::supervisorSettingChanges_data()
{
    // How the supervisor stands before the setting changes: after a non-fatal failure with auto
    // reconnect on (a reconnect waits), without it, after a fatal failure, or streaming.
    QTest::addColumn<int>("before");  // 0 reconnect pending, 1 failed, 2 failed fatally, 3 streaming
    QTest::addColumn<bool>("autoReconnect");
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("phase");
    using S = StreamSupervisor;
    QTest::newRow("pending reconnect, turned off") << 0 << false << int(S::PendingReconnectCancelled) << int(S::Phase::Failed);
    QTest::newRow("pending reconnect, left on") << 0 << true << int(S::NothingChanged) << int(S::Phase::Reconnecting);
    QTest::newRow("failed, turned on") << 1 << true << int(S::FailedBecameStopped) << int(S::Phase::Stopped);
    QTest::newRow("failed fatally, turned on") << 2 << true << int(S::NothingChanged) << int(S::Phase::Failed);
    QTest::newRow("streaming, turned off") << 3 << false << int(S::NothingChanged) << int(S::Phase::Streaming);
}

void VideoReceiverTest::supervisorSettingChanges()
{
    QFETCH(int, before);
    QFETCH(bool, autoReconnect);
    QFETCH(int, change);
    QFETCH(int, phase);
    StreamSupervisor supervisor(nullptr, ExponentialBackoff(60000, 2.0, 60000));
    supervisor._setState(StreamSupervisor::Phase::Connecting);
    switch (before) {
    case 0: (void) supervisor.reportFailure(QStringLiteral("lost"), false, true); break;
    case 1: (void) supervisor.reportFailure(QStringLiteral("lost"), false, false); break;
    case 2: (void) supervisor.reportFailure(QStringLiteral("no such codec"), true, true); break;
    default: supervisor.markStreaming(); break;
    }
    QSignalSpy stateChanged(&supervisor, &StreamSupervisor::stateChanged);
    QCOMPARE(supervisor.applyAutoReconnect(autoReconnect), change);
    QCOMPARE(int(supervisor.phase()), phase);
    QCOMPARE(supervisor.reconnectPending(), phase == int(StreamSupervisor::Phase::Reconnecting));
    // Failed and Stopped are both "stopped" to the receiver's users: nothing is announced.
    const bool between = (before == 0 && phase == int(StreamSupervisor::Phase::Failed));
    QCOMPARE(stateChanged.count(), between ? 1 : 0);
}

void VideoReceiverTest::supervisorReset()
{
    StreamSupervisor supervisor(nullptr, ExponentialBackoff(1000, 2.0, 30000));
    supervisor._setState(StreamSupervisor::Phase::Connecting);
    // One start per run of streaming, however often frames report it.
    supervisor.markStreaming();
    supervisor.markStreaming();
    QCOMPARE(supervisor.streamStarts(), 1);
    QCOMPARE(supervisor.reportFailure(QStringLiteral("lost"), false, true).delayMs, 1000);
    QCOMPARE(supervisor.reportFailure(QStringLiteral("lost"), false, true).delayMs, 2000);
    QVERIFY(supervisor.reconnectPending());

    // New stream settings: nothing pending, the shortest delay again, no starts counted.
    supervisor.reset();
    QVERIFY(!supervisor.reconnectPending());
    QCOMPARE(supervisor.streamStarts(), 0);
    QCOMPARE(supervisor.reportFailure(QStringLiteral("lost"), false, true).delayMs, 1000);

    // A failed supervisor becomes stopped, silently.
    (void) supervisor.reportFailure(QStringLiteral("gone"), false, false);
    QSignalSpy stateChanged(&supervisor, &StreamSupervisor::stateChanged);
    supervisor.reset();
    QCOMPARE(supervisor.phase(), StreamSupervisor::Phase::Stopped);
    QCOMPARE(stateChanged.count(), 0);
}

void VideoReceiverTest::screenshotCarriesGpsAndDate_data()
{
    QTest::addColumn<double>("altitude");
    QTest::newRow("with altitude") << 123.5;
    QTest::newRow("no altitude") << qQNaN();
}

void VideoReceiverTest::screenshotCarriesGpsAndDate()
{
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty()) {
        QSKIP("exiftool is not installed; run tools/install-deps.sh");
    }
    QFETCH(double, altitude);
    // A frame whose left half is red and right half blue, with a viewport on the right quarter.
    QImage picture(64, 32, QImage::Format_RGBA8888);
    picture.fill(Qt::red);
    for (int y = 0; y < 32; ++y) {
        for (int x = 32; x < 64; ++x) {
            picture.setPixelColor(x, y, Qt::blue);
        }
    }
    const QVideoFrame frame = frameOf(picture);
    QVERIFY(frame.isValid());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.jpg"));
    VideoScreenshot::Exif exif;
    exif.time = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    exif.coordinate = QGeoCoordinate(47.3977, 8.5456, altitude);
    QVERIFY(VideoScreenshot::save(frame, path, exif, QVideoFrame::Rotation90));

    const QImage written(path);
    // Turned a quarter clockwise: the left (red) half is now on top.
    QCOMPARE(written.size(), QSize(32, 64));
    QVERIFY(qRed(written.pixel(16, 8)) > 200 && qBlue(written.pixel(16, 8)) < 60);
    QVERIFY(qBlue(written.pixel(16, 56)) > 200 && qRed(written.pixel(16, 56)) < 60);

    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"), {QStringLiteral("-n"), QStringLiteral("-s3"), QStringLiteral("-GPSLatitude"),
                                                QStringLiteral("-GPSLongitude"), QStringLiteral("-DateTimeOriginal"),
                                                QStringLiteral("-GPSAltitude"), path});
    QVERIFY(exiftool.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(exiftool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 3, qPrintable(lines.join(QLatin1Char('|'))));
    QVERIFY(qAbs(lines.at(0).toDouble() - 47.3977) < 1e-4);
    QVERIFY(qAbs(lines.at(1).toDouble() - 8.5456) < 1e-4);
    QCOMPARE(lines.at(2), QStringLiteral("2026:03:04 05:06:07"));
    if (qIsNaN(altitude)) {
        QCOMPARE(lines.size(), 3);
    } else {
        QCOMPARE(lines.size(), 4);
        QVERIFY(qAbs(lines.at(3).toDouble() - altitude) < 0.1);
    }
}

void VideoReceiverTest::screenshotPaths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QByteArray>("format");  ///< of the file written
    QTest::newRow("upper-case JPEG suffix") << "shot.JPEG" << true << QByteArray("jpeg");
    QTest::newRow("jpg") << "shot.jpg" << true << QByteArray("jpeg");
    QTest::newRow("png") << "shot.png" << true << QByteArray("png");
    QTest::newRow("folder missing") << "missing/shot.jpg" << false << QByteArray();
}

void VideoReceiverTest::screenshotPaths()
{
    QFETCH(QString, name);
    QFETCH(bool, written);
    QFETCH(QByteArray, format);
    QImage picture(16, 8, QImage::Format_RGBA8888);
    picture.fill(Qt::green);
    const QVideoFrame frame = frameOf(picture);
    QVERIFY(frame.isValid());

    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    VideoScreenshot::Exif exif;
    exif.time = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    exif.coordinate = QGeoCoordinate(47.3977, 8.5456);
    QCOMPARE(VideoScreenshot::save(frame, path, exif), written);
    QCOMPARE(QFileInfo::exists(path), written);
    if (!written) {
        // Nothing half-written is left beside it either.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        return;
    }
    QImageReader reader(path);
    QCOMPARE(reader.format(), format);
    QCOMPARE(reader.size(), QSize(16, 8));
    QCOMPARE(VideoScreenshot::isJpegPath(path), format == "jpeg");
}

void VideoReceiverTest::screenshotCropAndTurn_data()
{
    // A 64x32 frame in four colours: red top left, blue top right, green bottom left, yellow
    // bottom right. Each row: the frame's viewport, its own rotation and mirror, the caller's
    // rotation, then the size written and the colours of its four corners (TL, TR, BL, BR).
    QTest::addColumn<QRect>("viewport");
    QTest::addColumn<int>("frameRotation");
    QTest::addColumn<bool>("frameMirrored");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("corners");
    QTest::newRow("whole frame") << QRect() << 0 << false << 0 << QSize(64, 32) << "RBGY";
    QTest::newRow("viewport on the right half") << QRect(32, 0, 32, 32) << 0 << false << 0 << QSize(32, 32) << "BBYY";
    QTest::newRow("viewport on the top right quarter") << QRect(32, 0, 32, 16) << 0 << false << 0 << QSize(32, 16) << "BBBB";
    QTest::newRow("centred viewport, turned") << QRect(16, 0, 32, 32) << 0 << false << 90 << QSize(32, 32) << "GRYB";
    QTest::newRow("frame mirrored") << QRect() << 0 << true << 0 << QSize(64, 32) << "BRYG";
    QTest::newRow("frame half turn, caller quarter") << QRect() << 180 << false << 90 << QSize(32, 64) << "BYRG";
}

void VideoReceiverTest::screenshotCropAndTurn()
{
    QFETCH(QRect, viewport);
    QFETCH(int, frameRotation);
    QFETCH(bool, frameMirrored);
    QFETCH(int, rotation);
    QFETCH(QSize, size);
    QFETCH(QString, corners);
    QImage picture(64, 32, QImage::Format_RGBA8888);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool right = x >= 32;
            const bool bottom = y >= 16;
            picture.setPixelColor(x, y, bottom ? (right ? Qt::yellow : Qt::green) : (right ? Qt::blue : Qt::red));
        }
    }
    QVideoFrame frame = frameOf(picture, viewport);
    QVERIFY(frame.isValid());
    frame.setRotationAngle(QVideoFrame::RotationAngle(frameRotation));
    frame.setMirrored(frameMirrored);

    // A PNG: no EXIF and no compression, so every pixel is as the frame had it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    QVERIFY(VideoScreenshot::save(frame, path, VideoScreenshot::Exif(), QVideoFrame::RotationAngle(rotation)));
    const QImage written(path);
    QCOMPARE(written.size(), size);
    const auto colourAt = [&written](int x, int y) {
        const QColor colour = written.pixelColor(x, y);
        const bool red = colour.red() > 200;
        const bool green = colour.green() > 200;
        const bool blue = colour.blue() > 200;
        return red && green ? QLatin1Char('Y') : red ? QLatin1Char('R') : green ? QLatin1Char('G') : blue ? QLatin1Char('B') : QLatin1Char('?');
    };
    const int right = written.width() - 1;
    const int bottom = written.height() - 1;
    QString seen;
    for (const QPoint &corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
        seen += colourAt(corner.x(), corner.y());
    }
    QCOMPARE(seen, corners);
}

QTEST_MAIN(VideoReceiverTest)
#include "tst_VideoReceiver.moc"
