#include <QtTest/QtTest>

#include "VideoSettings.h"
#include "VideoSourceAddress.h"
#include "VideoSourceTable.h"

// What reaches the decoding pipeline from the video settings and the vehicle camera's streams.
class VideoSourceAddressTest : public QObject
{
    Q_OBJECT

private slots:
    void udpAddress_data();
    void udpAddress();
    void rtspAddress_data();
    void rtspAddress();
    void sourceTable_data();
    void sourceTable();
    void cameraStream_data();
    void cameraStream();
    void badUriRefused_data();
    void badUriRefused();
};

void VideoSourceAddressTest::udpAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    QTest::newRow("default") << "0.0.0.0:5600" << true << "0.0.0.0" << 5600;
    QTest::newRow("scheme") << "udp://127.0.0.1:5601" << true << "127.0.0.1" << 5601;
    QTest::newRow("port only") << ":5602" << true << "0.0.0.0" << 5602;
    QTest::newRow("ipv6") << "[::1]:5603" << true << "::1" << 5603;
    QTest::newRow("spaces") << "  127.0.0.1:5604 " << true << "127.0.0.1" << 5604;
    QTest::newRow("no port") << "127.0.0.1" << false << "" << 0;
    QTest::newRow("port zero") << "127.0.0.1:0" << false << "" << 0;
    QTest::newRow("port too big") << "127.0.0.1:70000" << false << "" << 0;
    QTest::newRow("host name") << "camera.local:5600" << false << "" << 0;
    // Anything that looks like more pipeline is refused, not passed on.
    QTest::newRow("pipeline text") << "0.0.0.0:5600 ! filesink location=/tmp/x" << false << "" << 0;
    QTest::newRow("empty") << "" << false << "" << 0;
    QTest::newRow("password") << "udp://user:secret@127.0.0.1:5600" << false << "" << 0;
    QTest::newRow("password without scheme") << "user:secret@127.0.0.1:5600" << false << "" << 0;
    QTest::newRow("password, bad port") << "user:secret@127.0.0.1:0" << false << "" << 0;
}

void VideoSourceAddressTest::udpAddress()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const VideoSourceAddress address = VideoSourceAddress::fromUdp(text);
    QCOMPARE(address.isValid(), valid);
    if (valid) {
        QFETCH(QString, host);
        QFETCH(int, port);
        QCOMPARE(address.kind, VideoSourceAddress::Kind::UdpH264);
        QCOMPARE(address.host, host);
        QCOMPARE(int(address.port), port);
    } else {
        QVERIFY(!address.error.isEmpty());
        // The reason never carries the password.
        QVERIFY2(!address.error.contains(QLatin1String("secret")), qPrintable(address.error));
    }
}

void VideoSourceAddressTest::rtspAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << "rtsp://192.168.0.10:8554/live" << true;
    QTest::newRow("secure") << "rtsps://camera.example/stream" << true;
    QTest::newRow("http") << "http://camera.example/stream" << false;
    QTest::newRow("no host") << "rtsp:///stream" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("empty") << "" << false;
}

void VideoSourceAddressTest::rtspAddress()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const VideoSourceAddress address = VideoSourceAddress::fromRtsp(text);
    QCOMPARE(address.isValid(), valid);
    QCOMPARE(address.error.isEmpty(), valid);
}

void VideoSourceAddressTest::sourceTable_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<int>("timeoutS");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("transport");

    using Kind = VideoSourceAddress::Kind;
    QTest::newRow("disabled") << VideoSettings::disabledVideoSource() << QString() << 0 << int(Kind::None) << QString();
    QTest::newRow("unknown") << QStringLiteral("Some camera") << QString() << 0 << int(Kind::None) << QString();
    QTest::newRow("udp h264") << VideoSettings::udp264VideoSource() << "udp://127.0.0.1:5600" << 3 << int(Kind::UdpH264) << "RTP/UDP (H.264)";
    QTest::newRow("udp h265") << VideoSettings::udp265VideoSource() << "udp265://127.0.0.1:5600" << 3 << int(Kind::UdpH265) << "RTP/UDP (H.265)";
    QTest::newRow("mpegts") << VideoSettings::mpegtsVideoSource() << "mpegts://127.0.0.1:5600" << 3 << int(Kind::MpegTsUdp) << "MPEG-TS/UDP";
    QTest::newRow("rtsp") << VideoSettings::rtspVideoSource() << "rtsp://127.0.0.1:8554/x" << 9 << int(Kind::Rtsp) << "RTSP";
    QTest::newRow("tcp") << VideoSettings::tcpVideoSource() << "tcp://127.0.0.1:5700" << 3 << int(Kind::MpegTsTcp) << "MPEG-TS/TCP";
    QTest::newRow("solo") << "3DR Solo (requires restart)" << "udp://0.0.0.0:5600" << 3 << int(Kind::UdpH264) << "RTP/UDP (H.264)";
    QTest::newRow("discovery") << "Parrot Discovery" << "udp://0.0.0.0:8888" << 3 << int(Kind::UdpH264) << "RTP/UDP (H.264)";
    QTest::newRow("mantis") << "Yuneec Mantis G" << "rtsp://192.168.0.10:554/live" << 9 << int(Kind::Rtsp) << "RTSP";
    QTest::newRow("air unit") << "Herelink AirUnit" << "rtsp://192.168.0.11:8554/H264Video" << 9 << int(Kind::Rtsp) << "RTSP";
    QTest::newRow("hotspot") << "Herelink Hotspot" << "rtsp://192.168.0.12:8554/fpv_stream" << 9 << int(Kind::Rtsp) << "RTSP";
}

void VideoSourceAddressTest::sourceTable()
{
    QFETCH(QString, source);
    QFETCH(QString, uri);
    QFETCH(int, timeoutS);
    QFETCH(int, kind);
    QFETCH(QString, transport);
    VideoSourceSettings settings;
    settings.videoSource = source;
    settings.udpUrl = QStringLiteral("127.0.0.1:5600");
    settings.tcpUrl = QStringLiteral("127.0.0.1:5700");
    settings.rtspUrl = QStringLiteral("rtsp://127.0.0.1:8554/x");
    settings.rtspTimeout = 9;
    settings.rtpJitterLatencyMs = 120;
    QCOMPARE(VideoSources::sourceUriFor(settings), uri);
    const std::optional<VideoReceiver::SourceConfig> config = VideoSources::sourceConfigFor(uri, settings);
    QCOMPARE(config.has_value(), !uri.isEmpty());
    if (config) {
        QCOMPARE(config->timeoutS, timeoutS);
        QCOMPARE(config->jitterLatencyMs, 120);
    }
    QCOMPARE(int(VideoSourceAddress::fromUri(uri).kind), kind);
    QCOMPARE(VideoSources::transportLabel(uri), transport);

    // An empty URL setting gives no address at all.
    settings.udpUrl.clear();
    settings.tcpUrl.clear();
    settings.rtspUrl.clear();
    const VideoSource *row = VideoSources::findVideoSource(source);
    if (row && row->urlField != VideoSource::UrlField::None) {
        QVERIFY(VideoSources::sourceUriFor(settings).isEmpty());
    }
}

void VideoSourceAddressTest::cameraStream_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("uri");

    // MAVLink VIDEO_STREAM_TYPE: 0 RTSP, 1 RTP/UDP, 2 TCP MPEG, 3 MPEG-TS; encoding 1 H.264, 2 H.265.
    QTest::newRow("rtsp") << "rtsp://10.0.0.2/live" << 0 << 1 << "rtsp://10.0.0.2/live";
    QTest::newRow("udp port h264") << "5600" << 1 << 1 << "udp://0.0.0.0:5600";
    QTest::newRow("udp port h265") << "5601" << 1 << 2 << "udp265://0.0.0.0:5601";
    QTest::newRow("udp full") << "udp://10.0.0.2:5600" << 1 << 1 << "udp://10.0.0.2:5600";
    QTest::newRow("tcp") << "tcp://10.0.0.2:5700" << 2 << 0 << "tcp://10.0.0.2:5700";
    QTest::newRow("mpegts port") << "5602" << 3 << 0 << "mpegts://0.0.0.0:5602";
    QTest::newRow("empty") << "" << 1 << 1 << "";
    // An unknown type or encoding: the text as it stands, which no bare port passes as an address.
    QTest::newRow("unknown type") << "5600" << 9 << 1 << "5600";
    QTest::newRow("unknown encoding") << "5603" << 1 << 7 << "udp://0.0.0.0:5603";
}

void VideoSourceAddressTest::cameraStream()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(int, encoding);
    QFETCH(QString, uri);
    QCOMPARE(VideoSources::cameraStreamUri(text, type, encoding), uri);
}

void VideoSourceAddressTest::badUriRefused_data()
{
    QTest::addColumn<QString>("uri");

    QTest::newRow("unknown scheme") << "http://user:secret@10.0.0.2/x";
    QTest::newRow("no port") << "udp://10.0.0.2";
    QTest::newRow("port too big") << "udp265://10.0.0.2:99999";
    QTest::newRow("tcp without port") << "tcp://user:secret@10.0.0.2";
    QTest::newRow("tcp with path") << "tcp://10.0.0.2:5700/x";
    QTest::newRow("rtsp without host") << "rtsp://user:secret@/x";
    QTest::newRow("no scheme") << "10.0.0.2:5600";
    QTest::newRow("no scheme, user information") << "user:secret@10.0.0.2:5600";
    QTest::newRow("udp, user information and bad port") << "udp://user:secret@10.0.0.2:0";
}

void VideoSourceAddressTest::badUriRefused()
{
    QFETCH(QString, uri);
    const VideoSourceAddress address = VideoSourceAddress::fromUri(uri);
    QCOMPARE(address.kind, VideoSourceAddress::Kind::None);
    QVERIFY(!address.isValid());
    QVERIFY(!address.error.isEmpty());
    // The reason never carries the password.
    QVERIFY2(!address.error.contains(QLatin1String("secret")), qPrintable(address.error));
}

QTEST_GUILESS_MAIN(VideoSourceAddressTest)
#include "tst_VideoSourceAddress.moc"
