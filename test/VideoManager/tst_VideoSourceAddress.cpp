#include <QtTest/QtTest>

#include "GstVideoReceiver.h"
#include "VideoFrameItem.h"
#include "VideoManager.h"
#include "VideoSettings.h"
#include "VideoSourceAddress.h"

// What reaches the decoding pipeline from the video settings, and how frames fit their view.
class VideoSourceAddressTest : public QObject
{
    Q_OBJECT

private slots:
    void udpAddress_data();
    void udpAddress();
    void rtspAddress_data();
    void rtspAddress();
    void sourceFromSettings_data();
    void sourceFromSettings();
    void fitRect_data();
    void fitRect();
    void copyFrame_data();
    void copyFrame();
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

void VideoSourceAddressTest::sourceFromSettings_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("error");

    QTest::newRow("none") << QString() << int(VideoSourceAddress::Kind::None) << false;
    QTest::newRow("disabled") << VideoSettings::disabledVideoSource() << int(VideoSourceAddress::Kind::None) << false;
    QTest::newRow("udp h264") << VideoSettings::udp264VideoSource() << int(VideoSourceAddress::Kind::UdpH264) << false;
    QTest::newRow("rtsp") << VideoSettings::rtspVideoSource() << int(VideoSourceAddress::Kind::Rtsp) << false;
    QTest::newRow("udp h265") << VideoSettings::udp265VideoSource() << int(VideoSourceAddress::Kind::None) << true;
    QTest::newRow("mpegts") << VideoSettings::mpegtsVideoSource() << int(VideoSourceAddress::Kind::None) << true;
}

void VideoSourceAddressTest::sourceFromSettings()
{
    QFETCH(QString, source);
    QFETCH(int, kind);
    QFETCH(bool, error);
    QString message;
    const VideoSourceAddress address =
        VideoManager::sourceFromSettings(source, QStringLiteral("127.0.0.1:5600"), QStringLiteral("rtsp://127.0.0.1:8554/x"), message);
    QCOMPARE(int(address.kind), kind);
    QCOMPARE(!message.isEmpty(), error);

    // A bad address of the chosen kind gives no video and says why.
    if (kind != int(VideoSourceAddress::Kind::None)) {
        const VideoSourceAddress bad = VideoManager::sourceFromSettings(source, QStringLiteral("nowhere"), QStringLiteral("nowhere"), message);
        QCOMPARE(bad.kind, VideoSourceAddress::Kind::None);
        QVERIFY(!message.isEmpty());
    }
}

void VideoSourceAddressTest::fitRect_data()
{
    QTest::addColumn<QSizeF>("frame");
    QTest::addColumn<QSizeF>("bounds");
    QTest::addColumn<QRectF>("expected");

    QTest::newRow("same aspect") << QSizeF(320, 240) << QSizeF(640, 480) << QRectF(0, 0, 640, 480);
    QTest::newRow("pillarbox") << QSizeF(640, 480) << QSizeF(1000, 480) << QRectF(180, 0, 640, 480);
    QTest::newRow("letterbox") << QSizeF(1280, 720) << QSizeF(640, 640) << QRectF(0, 140, 640, 360);
    QTest::newRow("no frame") << QSizeF(0, 0) << QSizeF(640, 480) << QRectF();
    QTest::newRow("no room") << QSizeF(320, 240) << QSizeF(0, 480) << QRectF();
}

void VideoSourceAddressTest::fitRect()
{
    QFETCH(QSizeF, frame);
    QFETCH(QSizeF, bounds);
    QFETCH(QRectF, expected);
    QCOMPARE(VideoFrameItem::fitRect(frame, bounds), expected);
}

void VideoSourceAddressTest::copyFrame_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("stride");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("exact") << 4 * 4 * 3 << 4 << 3 << 16 << true;
    QTest::newRow("padded rows") << 20 * 2 + 16 << 4 << 3 << 20 << true;
    QTest::newRow("one byte short") << 4 * 4 * 3 - 1 << 4 << 3 << 16 << false;
    QTest::newRow("stride below width") << 4 * 4 * 3 << 4 << 3 << 12 << false;
    QTest::newRow("no width") << 64 << 0 << 3 << 16 << false;
    QTest::newRow("negative height") << 64 << 4 << -3 << 16 << false;
}

void VideoSourceAddressTest::copyFrame()
{
    QFETCH(int, bytes);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, stride);
    QFETCH(bool, accepted);
    QByteArray data(bytes, char(0x40));
    const QImage frame = GstVideoReceiver::copyFrame(reinterpret_cast<const uchar *>(data.constData()), data.size(), width, height, stride);
    QCOMPARE(!frame.isNull(), accepted);
    if (accepted) {
        QCOMPARE(frame.size(), QSize(width, height));
        // A copy: the decoder's buffer may go away.
        QVERIFY(frame.constBits() != reinterpret_cast<const uchar *>(data.constData()));
        QCOMPARE(qRed(frame.pixel(width - 1, height - 1)), 0x40);
    }
}

QTEST_GUILESS_MAIN(VideoSourceAddressTest)
#include "tst_VideoSourceAddress.moc"
