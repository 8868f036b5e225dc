#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include "GstVideoReceiver.h"
#include "VideoManager.h"
#include "VideoSettings.h"
#include "VideoStream.h"
#include "VideoStreamStats.h"
#include "VideoTestStreams.h"

// The receiver against real streams on loopback: a UDP RTP H.264 sender and an RTSP server,
// both fed by GStreamer's test picture.
class VideoReceiverTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playsTestStream_data();
    void playsTestStream();
    void unreachableRtspReportsAndRetries();
    void managerFollowsSettings();

private:
    static constexpr int decodeTimeoutMs = 60000;
};

void VideoReceiverTest::initTestCase()
{
    QVERIFY(GstVideoReceiver::initGStreamer());
    if (VideoTestStreams::h264Encoder().isEmpty()) {
        QSKIP("No H.264 encoder (x264enc or openh264enc) is installed; run tools/install-deps.sh");
    }
}

void VideoReceiverTest::playsTestStream_data()
{
    QTest::addColumn<bool>("rtsp");
    QTest::newRow("udp rtp h264") << false;
    QTest::newRow("rtsp") << true;
}

void VideoReceiverTest::playsTestStream()
{
    QFETCH(bool, rtsp);
    std::unique_ptr<VideoTestStreams::UdpSender> sender;
    std::unique_ptr<VideoTestStreams::RtspServer> server;
    VideoSourceAddress source;
    if (rtsp) {
        server = std::make_unique<VideoTestStreams::RtspServer>();
        QVERIFY(server->running());
        source = VideoSourceAddress::fromRtsp(server->url());
    } else {
        const quint16 port = VideoTestStreams::freeUdpPort();
        QVERIFY(port > 0);
        source = VideoSourceAddress::fromUdp(QStringLiteral("127.0.0.1:%1").arg(port));
        sender = std::make_unique<VideoTestStreams::UdpSender>(port);
        QVERIFY(sender->running());
    }
    QVERIFY(source.isValid());

    VideoStream stream;
    QSignalSpy sizeSpy(&stream, &VideoStream::videoSizeChanged);
    stream.start(source, 50);
    QVERIFY(stream.active());
    QTRY_VERIFY_WITH_TIMEOUT(stream.decoding(), decodeTimeoutMs);
    QCOMPARE(stream.videoSize(), QSize(320, 240));
    QVERIFY(sizeSpy.count() >= 1);
    const QImage frame = stream.latestFrame();
    QCOMPARE(frame.size(), QSize(320, 240));
    // The test picture is colour bars: not one flat colour.
    QVERIFY(frame.pixel(0, 0) != frame.pixel(160, 120) || frame.pixel(0, 0) != frame.pixel(319, 239));

    QTRY_VERIFY_WITH_TIMEOUT(stream.stats()->valid() && stream.stats()->fps() > 0, decodeTimeoutMs);
    if (!rtsp) {
        QTRY_VERIFY_WITH_TIMEOUT(stream.stats()->bitrateKbps() > 0, decodeTimeoutMs);
    }
    QVERIFY(stream.lastError().isEmpty());

    stream.stop();
    QVERIFY(!stream.active());
    QVERIFY(!stream.decoding());
    QVERIFY(!stream.stats()->valid());
}

void VideoReceiverTest::unreachableRtspReportsAndRetries()
{
    // A port nobody listens on: the error is shown and the stream keeps trying.
    const quint16 port = VideoTestStreams::freeUdpPort();
    VideoStream stream;
    stream.start(VideoSourceAddress::fromRtsp(QStringLiteral("rtsp://127.0.0.1:%1/none").arg(port)), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!stream.lastError().isEmpty(), decodeTimeoutMs);
    QVERIFY(stream.active());
    QVERIFY(!stream.decoding());
    stream.stop();
    QVERIFY(!stream.active());
}

void VideoReceiverTest::managerFollowsSettings()
{
    VideoSettings settings;
    settings.videoSource()->setRawValue(VideoSettings::disabledVideoSource());
    VideoManager manager(&settings);
    QVERIFY(!manager.hasVideo());
    manager.setFullScreen(true);
    QVERIFY(!manager.fullScreen());
    manager.startVideo();

    const quint16 port = VideoTestStreams::freeUdpPort();
    VideoTestStreams::UdpSender sender(port);
    QVERIFY(sender.running());
    QSignalSpy hasVideoSpy(&manager, &VideoManager::hasVideoChanged);
    settings.udpUrl()->setRawValue(QStringLiteral("127.0.0.1:%1").arg(port));
    settings.videoSource()->setRawValue(VideoSettings::udp264VideoSource());
    QCOMPARE(hasVideoSpy.count(), 1);
    QVERIFY(manager.hasVideo());
    QTRY_VERIFY_WITH_TIMEOUT(manager.decoding(), decodeTimeoutMs);
    manager.setFullScreen(true);
    QVERIFY(manager.fullScreen());

    // A source this build cannot play: no video, the reason given, full screen left.
    settings.videoSource()->setRawValue(VideoSettings::udp265VideoSource());
    QVERIFY(!manager.hasVideo());
    QVERIFY(!manager.fullScreen());
    QVERIFY(!manager.decoding());
    QVERIFY(!manager.sourceError().isEmpty());

    settings.videoSource()->setRawValue(VideoSettings::disabledVideoSource());
    QVERIFY(manager.sourceError().isEmpty());
    manager.stopVideo();
}

QTEST_GUILESS_MAIN(VideoReceiverTest)
#include "tst_VideoReceiver.moc"
