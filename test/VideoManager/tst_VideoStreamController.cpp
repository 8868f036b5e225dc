// The stream slots against a receiver fake: the address follows the video settings (several
// changes in one turn give one apply), the reconnecting flag, the thermal slot's file names,
// the last failure passed on, and replacing the receiver.

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include "SettingsTestHelpers.h"
#include "VideoSettings.h"
#include "VideoStreamController.h"

namespace {

class FakeReceiver : public VideoReceiver
{
public:
    using VideoReceiver::_setDecoding;
    using VideoReceiver::_setLastError;
    using VideoReceiver::_setState;

    int sourceChanges = 0;
    int activeChanges = 0;
    int restarts = 0;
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
    void onStartRecording(const QString &, VideoReceiver::FileFormat) override {}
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

QTEST_GUILESS_MAIN(VideoStreamControllerTest)
#include "tst_VideoStreamController.moc"
