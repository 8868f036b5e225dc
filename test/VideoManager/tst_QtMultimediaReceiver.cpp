// The Qt Multimedia receiver: the playable forms of addresses and the SDP it writes (checked by
// ffprobe against a running sender), playing MPEG-TS over UDP and RTSP from senders on loopback,
// the stall watchdog, the reconnect backoff and the published statistics.

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>

#include "QtMultimediaVideoReceiver.h"
#include "StreamSupervisor.h"
#include "VideoTestStreams.h"

#include <gst/gst.h>

namespace {

struct QtReceiverOutput
{
    QVideoSink sink;
    QQuickItem item;
    QtReceiverOutput() { item.setProperty("videoSink", QVariant::fromValue(&sink)); }
};

// gst-launch-1.0 sending a live test picture as MPEG-TS over UDP to 127.0.0.1:port.
struct MpegTsSender
{
    QProcess process;
    explicit MpegTsSender(quint16 port)
    {
        const QString encoder = VideoTestStreams::h264Encoder() == QLatin1String("x264enc")
                                    ? QStringLiteral("x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15")
                                    : VideoTestStreams::h264Encoder();
        const QString pipeline = QStringLiteral("videotestsrc is-live=true ! video/x-raw,width=320,height=240,framerate=15/1 ! %1 ! "
                                                "h264parse ! mpegtsmux ! udpsink host=127.0.0.1 port=%2")
                                     .arg(encoder)
                                     .arg(port);
        process.start(QStringLiteral("gst-launch-1.0"), QProcess::splitCommand(QString(QStringLiteral("-q ") + pipeline)));
    }
    ~MpegTsSender()
    {
        process.kill();
        (void) process.waitForFinished(5000);
    }
};

} // namespace

class QtMultimediaReceiverTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resolveSource_data();
    void resolveSource();
    void sdpLines();
    void sdpAcceptedByFfprobe();
    void unplayableAddress_data();
    void unplayableAddress();
    void plays_data();
    void plays();
    void watchdogAndBackoff();
    void autoReconnectOnlyKeepsPlayer();
    void recordingNotSupported();
    void unexpectedPayloadType();
};

void QtMultimediaReceiverTest::initTestCase()
{
    gst_init(nullptr, nullptr);
}

void QtMultimediaReceiverTest::resolveSource_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("sdp");
    QTest::addColumn<bool>("tcp");
    QTest::newRow("udp") << "udp://0.0.0.0:5600" << "stream.sdp" << true << false;
    QTest::newRow("udp265 upper case") << "UDP265://0.0.0.0:5601" << "stream.sdp" << true << false;
    QTest::newRow("mpegts") << "mpegts://0.0.0.0:5602" << "udp://0.0.0.0:5602" << false << false;
    QTest::newRow("rtsp") << "rtsp://192.168.1.2:8554/live" << "rtsp://192.168.1.2:8554/live" << false << false;
    QTest::newRow("rtspt") << "rtspt://192.168.1.2:8554/live" << "rtspt://192.168.1.2:8554/live" << false << true;
    QTest::newRow("tcp") << "tcp://192.168.1.2:5000" << "tcp://192.168.1.2:5000" << false << false;
}

void QtMultimediaReceiverTest::resolveSource()
{
    QFETCH(QString, uri);
    QFETCH(QString, url);
    QFETCH(bool, sdp);
    QFETCH(bool, tcp);
    const std::optional<QtMultimediaVideoReceiver::Source> source = QtMultimediaVideoReceiver::_resolveSource(uri);
    QVERIFY(source);
    QCOMPARE(source->url.toString(), url);
    QCOMPARE(!source->sdp.isEmpty(), sdp);
    QCOMPARE(source->rtspOverTcp, tcp);
}

void QtMultimediaReceiverTest::sdpLines()
{
    const auto h264 = QtMultimediaVideoReceiver::_resolveSource(QStringLiteral("udp://0.0.0.0:5600"));
    QVERIFY(h264);
    QCOMPARE(h264->sdp, QByteArray("v=0\r\no=- 0 0 IN IP4 0.0.0.0\r\ns=Aerivon\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\n"
                                   "m=video 5600 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"));
    const auto h265 = QtMultimediaVideoReceiver::_resolveSource(QStringLiteral("udp265://:5601"));
    QVERIFY(h265);
    QVERIFY(h265->sdp.contains("c=IN IP4 0.0.0.0\r\n"));
    QVERIFY(h265->sdp.contains("m=video 5601 RTP/AVP 96\r\n"));
    QVERIFY(h265->sdp.contains("a=rtpmap:96 H265/90000\r\n"));
}

void QtMultimediaReceiverTest::sdpAcceptedByFfprobe()
{
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty()) {
        QSKIP("ffprobe is not installed");
    }
    if (VideoTestStreams::h264Encoder().isEmpty()) {
        QSKIP("No H.264 encoder");
    }
    const quint16 port = VideoTestStreams::freeUdpPort();
    const auto source = QtMultimediaVideoReceiver::_resolveSource(QStringLiteral("udp://127.0.0.1:%1").arg(port));
    QVERIFY(source);
    QTemporaryDir dir;
    const QString sdpPath = dir.filePath(QStringLiteral("stream.sdp"));
    QFile file(sdpPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(source->sdp);
    file.close();

    VideoTestStreams::UdpSender sender(port);
    QVERIFY(sender.running());
    QProcess probe;
    probe.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-protocol_whitelist"), QStringLiteral("file,udp,rtp"),
                          QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name,width,height"), QStringLiteral("-of"),
                          QStringLiteral("csv=p=0"), QStringLiteral("-analyzeduration"), QStringLiteral("5000000"), sdpPath});
    QVERIFY(probe.waitForFinished(60000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    QVERIFY2(probe.exitCode() == 0, qPrintable(QString::fromUtf8(probe.readAllStandardError())));
    QVERIFY2(out.contains(QStringLiteral("h264,320,240")), qPrintable(out));
}

void QtMultimediaReceiverTest::unplayableAddress_data()
{
    QTest::addColumn<QString>("uri");
    QTest::newRow("udp without port") << "udp://user:secret@0.0.0.0";
    QTest::newRow("bare port") << "5600";
    QTest::newRow("no scheme") << "//secret@host:5600";
    QTest::newRow("udp host with line breaks") << "udp://a%0D%0Aa=secret:5600";
}

void QtMultimediaReceiverTest::unplayableAddress()
{
    QFETCH(QString, uri);
    QtMultimediaVideoReceiver receiver;
    QSignalSpy errors(&receiver, &VideoReceiver::errorOccurred);
    VideoReceiver::SourceConfig config;
    config.uri = uri;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("can't play"));
    receiver.setSource(config);
    receiver.setActive(true);
    QCOMPARE(errors.count(), 1);
    const QString message = errors.at(0).at(0).toString();
    QVERIFY(message.startsWith(QStringLiteral("Unable to play the video stream")));
    QVERIFY2(!message.contains(QStringLiteral("secret")), qPrintable(message));
    QCOMPARE(receiver.state(), VideoReceiver::Stopped);
    QVERIFY(!receiver.supervisor()->reconnectPending());
    QTest::qWait(50);
    QVERIFY(!receiver.player());
}

void QtMultimediaReceiverTest::plays_data()
{
    QTest::addColumn<bool>("rtsp");
    QTest::addColumn<bool>("rtp");
    QTest::newRow("mpegts over udp") << false << false;
    QTest::newRow("rtsp") << true << false;
    QTest::newRow("rtp h264 over udp") << false << true;
}

void QtMultimediaReceiverTest::plays()
{
    if (VideoTestStreams::h264Encoder().isEmpty()) {
        QSKIP("No H.264 encoder");
    }
    QFETCH(bool, rtsp);
    QFETCH(bool, rtp);
    std::unique_ptr<MpegTsSender> sender;
    std::unique_ptr<VideoTestStreams::UdpSender> rtpSender;
    std::unique_ptr<VideoTestStreams::RtspServer> server;
    VideoReceiver::SourceConfig config;
    config.timeoutS = 10;
    if (rtsp) {
        server = std::make_unique<VideoTestStreams::RtspServer>();
        QVERIFY(server->running());
        config.uri = server->url();
    } else if (rtp) {
        const quint16 port = VideoTestStreams::freeUdpPort();
        config.uri = QStringLiteral("udp://127.0.0.1:%1").arg(port);
        rtpSender = std::make_unique<VideoTestStreams::UdpSender>(port);
        QVERIFY(rtpSender->running());
    } else {
        const quint16 port = VideoTestStreams::freeUdpPort();
        config.uri = QStringLiteral("mpegts://127.0.0.1:%1").arg(port);
        sender = std::make_unique<MpegTsSender>(port);
        QVERIFY(sender->process.waitForStarted(10000));
    }
    QtReceiverOutput output;
    QtMultimediaVideoReceiver receiver;
    QSignalSpy stats(&receiver, &VideoReceiver::statsChanged);
    receiver.setVideoOutput(&output.item);
    receiver.setSource(config);
    receiver.setActive(true);
    QCOMPARE(receiver.state(), VideoReceiver::Connecting);
    QTRY_VERIFY_WITH_TIMEOUT(receiver.decoding(), 60000);
    QCOMPARE(receiver.state(), VideoReceiver::Streaming);
    QCOMPARE(receiver.videoSize(), QSize(320, 240));
    QTRY_VERIFY_WITH_TIMEOUT(receiver.stats().valid && receiver.stats().fps > 0, 20000);
    QCOMPARE(receiver.stats().decoder, QStringLiteral("Qt Multimedia"));

    receiver.setActive(false);
    QCOMPARE(receiver.state(), VideoReceiver::Stopped);
    QVERIFY(!receiver.decoding());
    QVERIFY(!receiver.stats().valid);
}

void QtMultimediaReceiverTest::watchdogAndBackoff()
{
    // Nothing sends on this port: the watchdog fails the stream after its time-out plus the
    // first-frame allowance, and each failure waits longer before the next attempt.
    const quint16 port = VideoTestStreams::freeUdpPort();
    QtReceiverOutput output;
    QtMultimediaVideoReceiver receiver;
    VideoReceiver::SourceConfig config;
    config.uri = QStringLiteral("mpegts://127.0.0.1:%1").arg(port);
    config.timeoutS = 1;
    receiver.setVideoOutput(&output.item);
    receiver.setSource(config);

    QList<QPair<qint64, VideoReceiver::State>> states;
    QElapsedTimer clock;
    clock.start();
    (void) connect(&receiver, &VideoReceiver::stateChanged, &receiver,
                   [&](VideoReceiver::State state) { states.append({clock.elapsed(), state}); });
    receiver.setActive(true);
    QTRY_VERIFY_WITH_TIMEOUT(states.size() >= 4, 60000);
    // Connecting, Reconnecting (after more than 6 s), Connecting (1 s later), Reconnecting (6 s).
    QCOMPARE(states.at(0).second, VideoReceiver::Connecting);
    QCOMPARE(states.at(1).second, VideoReceiver::Reconnecting);
    QVERIFY2(states.at(1).first - states.at(0).first > 6000, qPrintable(QString::number(states.at(1).first)));
    QCOMPARE(states.at(2).second, VideoReceiver::Connecting);
    QVERIFY(states.at(2).first - states.at(1).first >= 900);
    QCOMPARE(states.at(3).second, VideoReceiver::Reconnecting);
    QVERIFY(states.at(3).first - states.at(2).first > 6000);
    QTRY_VERIFY_WITH_TIMEOUT(states.size() >= 5, 30000);
    QCOMPARE(states.at(4).second, VideoReceiver::Connecting);
    QVERIFY2(states.at(4).first - states.at(3).first >= 1900, qPrintable(QString::number(states.at(4).first - states.at(3).first)));

    // Without auto-reconnect a failure stops the stream with a message.
    QSignalSpy errors(&receiver, &VideoReceiver::errorOccurred);
    config.autoReconnect = false;
    receiver.setSource(config);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 30000);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Video stream failed: no video for 6 s"));
    QCOMPARE(receiver.state(), VideoReceiver::Stopped);
}

void QtMultimediaReceiverTest::autoReconnectOnlyKeepsPlayer()
{
    const quint16 port = VideoTestStreams::freeUdpPort();
    QtMultimediaVideoReceiver receiver;
    VideoReceiver::SourceConfig config;
    config.uri = QStringLiteral("mpegts://127.0.0.1:%1").arg(port);
    receiver.setSource(config);
    // Many changes in one pass open one player.
    receiver.setActive(true);
    receiver.restart();
    receiver.restart();
    QTRY_VERIFY(receiver.player());
    QMediaPlayer *player = receiver.player();
    QCOMPARE(receiver.findChildren<QMediaPlayer *>().size(), 1);
    config.autoReconnect = false;
    receiver.setSource(config);
    QCOMPARE(receiver.player(), player);
    config.timeoutS = 7;
    receiver.setSource(config);
    QVERIFY(!receiver.player());
    QTRY_VERIFY(receiver.player());
}

void QtMultimediaReceiverTest::recordingNotSupported()
{
    QtMultimediaVideoReceiver receiver;
    VideoReceiver::SourceConfig config;
    config.uri = QStringLiteral("mpegts://127.0.0.1:%1").arg(VideoTestStreams::freeUdpPort());
    receiver.setSource(config);
    receiver.setActive(true);
    QSignalSpy finished(&receiver, &VideoReceiver::recordingFinished);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Not recording"));
    receiver.startRecording(QStringLiteral("/tmp/never.mkv"), VideoReceiver::Mkv);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!finished.at(0).at(1).toString().isEmpty());
    QVERIFY(!receiver.recording());
}

void QtMultimediaReceiverTest::unexpectedPayloadType()
{
    if (VideoTestStreams::h264Encoder().isEmpty()) {
        QSKIP("No H.264 encoder");
    }
    // The description announces payload type 96; a sender using 100 gives no picture: the
    // stream fails with a message, without a crash.
    const quint16 port = VideoTestStreams::freeUdpPort();
    QProcess sender;
    const QString encoder = VideoTestStreams::h264Encoder() == QLatin1String("x264enc")
                                ? QStringLiteral("x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15")
                                : VideoTestStreams::h264Encoder();
    sender.start(QStringLiteral("gst-launch-1.0"),
                 QProcess::splitCommand(QStringLiteral("-q videotestsrc is-live=true ! video/x-raw,width=320,height=240,framerate=15/1 ! %1 ! "
                                                       "rtph264pay pt=100 config-interval=1 ! udpsink host=127.0.0.1 port=%2")
                                            .arg(encoder)
                                            .arg(port)));
    QVERIFY(sender.waitForStarted(10000));
    QtReceiverOutput output;
    QtMultimediaVideoReceiver receiver;
    QSignalSpy errors(&receiver, &VideoReceiver::errorOccurred);
    VideoReceiver::SourceConfig config;
    config.uri = QStringLiteral("udp://127.0.0.1:%1").arg(port);
    config.timeoutS = 1;
    config.autoReconnect = false;
    receiver.setVideoOutput(&output.item);
    receiver.setSource(config);
    receiver.setActive(true);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 30000);
    QVERIFY2(errors.at(0).at(0).toString().startsWith(QStringLiteral("Video stream failed: ")), qPrintable(errors.at(0).at(0).toString()));
    QVERIFY(!receiver.decoding());
    QCOMPARE(receiver.state(), VideoReceiver::Stopped);
    sender.kill();
    (void) sender.waitForFinished(5000);
}

QTEST_MAIN(QtMultimediaReceiverTest)
#include "tst_QtMultimediaReceiver.moc"
