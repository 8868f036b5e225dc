// The stream slots against a receiver fake: the address follows the video settings (several
// changes in one turn give one apply), the reconnecting flag, the thermal slot's file names,
// the last failure passed on, and replacing the receiver.

#include <QtMultimedia/QVideoFrame>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <memory>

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

    int sourceChanges = 0;
    int activeChanges = 0;
    int restarts = 0;
    int recordingStarts = 0;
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
    void onVideoOutputChanged() override {}
    void onStartRecording(const QString &, VideoReceiver::FileFormat) override { ++recordingStarts; }
    void onStopRecording() override {}
};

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

QTEST_GUILESS_MAIN(VideoStreamControllerTest)
#include "tst_VideoStreamController.moc"
