// The USB camera with devices described by hand and synthetic frames: the frame relay (newest
// frame wins, rotation and mirror checked on pixels), the stream monitor with a clock the test
// moves, and the camera controller (format list, controls, error retries, unplug and replug,
// photos, recording through the recorder).

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtMultimedia/QCamera>
#include <QtMultimedia/QMediaCaptureSession>
#include <QtMultimedia/QMediaRecorder>
#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickItem>
#include <QtTest/QtTest>

#include "QtVideoRecorder.h"
#include "SettingsProviders.h"
#include "SharedVideoFrame.h"
#include "UVCCameraController.h"
#include "UVCFrameRelay.h"
#include "UVCStreamMonitor.h"
#include "VideoScreenshot.h"

namespace {

// A 4x2 RGBA frame whose pixels are all different: red grows to the right, green downwards.
QVideoFrame uvcPatternFrame(QSize size = QSize(4, 2))
{
    // The format constructor allocates the pixel memory, but it can be written only while the
    // frame is mapped. When mapping fails the caller gets an invalid frame, which the tests notice
    // through their isValid or delivery checks.
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_RGBA8888));
    if (!frame.map(QVideoFrame::WriteOnly)) {
        return QVideoFrame();
    }
    for (int y = 0; y < size.height(); ++y) {
        // Rows start at multiples of bytesPerLine, which may be larger than width * 4 because of
        // padding.
        uchar *line = frame.bits(0) + y * frame.bytesPerLine(0);
        for (int x = 0; x < size.width(); ++x) {
            // For the default 4x2 size, red is 10, 50, 90, 130 and green is 10, 110. The cast
            // wraps at 256, so x = 7 gives 290 - 256 = 34. Larger frames stay valid, but their
            // colours are no longer simple ramps; the photo tests look at their size alone.
            line[x * 4 + 0] = uchar(40 * x + 10);
            line[x * 4 + 1] = uchar(100 * y + 10);
            line[x * 4 + 2] = 0;
            line[x * 4 + 3] = 255;
        }
    }
    frame.unmap();
    return frame;
}

// What the fly view registers for the USB camera: an item with a "videoSink" property.
struct UvcOutput
{
    // Declared before the item so that it is destroyed after it: the item's property holds a plain
    // pointer to this sink.
    QVideoSink sink;
    QQuickItem item;
    // A bare QQuickItem has no such property, so this creates a dynamic one. The controller finds
    // the sink through it, as the check on the relay's target in unplugAndReplug shows.
    UvcOutput() { item.setProperty("videoSink", QVariant::fromValue(&sink)); }
};

UVCCameraFormat uvcFormat(int width, int height, float rate, QVideoFrameFormat::PixelFormat pixelFormat)
{
    return UVCCameraFormat{QSize(width, height), rate, pixelFormat, QCameraFormat()};
}

// Devices described by hand; a null device makes Qt Multimedia show its test picture.
struct UvcFakeDevices
{
    QList<UVCCameraDevice> devices;
    UvcFakeDevices()
    {
        // The hook captures this object and reads the list at each call, so a test can add or
        // clear devices after a controller exists. The object must stay where it is while the hook
        // is set.
        UVCCameraController::setDeviceList([this]() { return devices; });
    }
    // The hook is static and would otherwise keep pointing at a destroyed object in the next test.
    ~UvcFakeDevices() { UVCCameraController::setDeviceList(nullptr); }
    void add(const QByteArray &id, const QString &description, QList<UVCCameraFormat> formats = {})
    {
        devices.append(UVCCameraDevice{id, description, formats, QCameraDevice()});
    }
};

// Collects the messages meant for the user in order, so that tests can check both wording and
// count. The second argument of the hook is ignored. As with the device list, the destructor
// removes the static hook.
struct UvcAppMessages
{
    QStringList messages;
    UvcAppMessages()
    {
        SettingsProviders::setAppMessage([this](const QString &message, const QString &) { messages.append(message); });
    }
    ~UvcAppMessages() { SettingsProviders::setAppMessage(nullptr); }
};

} // namespace

// Each slot builds its own relay, monitor or controller on the stack, and the helpers above undo
// the static hooks when they leave scope. No slot therefore relies on the order in which Qt Test
// runs them.
class UVCCameraTest : public QObject
{
    Q_OBJECT

private slots:
    void relayOrientation_data();
    void relayOrientation();
    void relayNewestFrameWins();
    void relayWithoutTarget();
    void sharedFrameKeepsSource();
    void monitorStatistics();
    void monitorAttachWithoutSink();
    void formatList_data();
    void formatList();
    void deviceSelection();
    void controlsClamped();
    void errorRetries();
    void unplugAndReplug();
    void recordingNeedsARunningCamera();
    void photoFromDisplayWithExif();
    void photoToUnwritablePath();
};

// The first pair of columns is what the frame carries, the second what the settings ask for, the
// third what the display must get. A frame is turned first and mirrored second, so the two
// orientations can't just be added when the source is mirrored.
void UVCCameraTest::relayOrientation_data()
{
    QTest::addColumn<int>("sourceRotation");
    QTest::addColumn<bool>("sourceMirrored");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("mirror");
    QTest::addColumn<int>("shownRotation");
    QTest::addColumn<bool>("shownMirrored");
    QTest::newRow("plain") << 0 << false << 0 << false << 0 << false;
    QTest::newRow("turned 90") << 0 << false << 90 << false << 90 << false;
    QTest::newRow("turned 270 mirrored") << 0 << false << 270 << true << 270 << true;
    // Without a source mirror the angles add up: 90 + 180 = 270.
    QTest::newRow("source turned 90, turned 180") << 90 << false << 180 << false << 270 << false;
    // A turn applied after a mirror equals the opposite turn applied before it. So the source's 0
    // becomes 0 - 90, which is 270, and the two mirrors cancel out.
    QTest::newRow("source mirrored, 90 and mirror") << 0 << true << 90 << true << 270 << false;
    // Same rule with an angle in the source: 90 - 90 = 0, and the single mirror remains.
    QTest::newRow("source mirrored and turned 90, 90") << 90 << true << 90 << false << 0 << true;
}

// Checks the relay twice: by the orientation fields of the delivered frame, then by the rendered
// pixels. The second check catches a table that agrees with the relay but not with the picture.
void UVCCameraTest::relayOrientation()
{
    QFETCH(int, sourceRotation);
    QFETCH(bool, sourceMirrored);
    QFETCH(int, rotation);
    QFETCH(bool, mirror);
    QFETCH(int, shownRotation);
    QFETCH(bool, shownMirrored);

    QVideoFrame source = uvcPatternFrame();
    source.setRotationAngle(QVideoFrame::RotationAngle(sourceRotation));
    source.setMirrored(sourceMirrored);

    UVCFrameRelay relay;
    QVideoSink display;
    relay.setTarget(&display);
    // Target and orientation are set before the frame, so its one delivery has to carry both. On
    // the GUI thread delivery is immediate, which is why the display can be read right afterwards
    // without running the event loop.
    relay.setOrientation(rotation, mirror);
    relay.inputSink()->setVideoFrame(source);

    const QVideoFrame shown = display.videoFrame();
    QVERIFY(shown.isValid());
    QCOMPARE(int(shown.rotationAngle()), shownRotation);
    QCOMPARE(shown.mirrored(), shownMirrored);
    // Copies of a QVideoFrame share their data, so an orientation written into a plain copy would
    // also change the source. These two checks show that the relay doesn't do that.
    QCOMPARE(int(source.rotationAngle()), sourceRotation);
    QCOMPARE(source.mirrored(), sourceMirrored);

    // On pixels: the shown frame is the source picture turned by the settings' rotation and
    // then mirrored by the setting, whatever the source carried.
    const QImage expected = VideoScreenshot::applyOrientation(VideoScreenshot::frameImage(source, QVideoFrame::Rotation0, false),
                                                              rotation, mirror);
    const QImage actual = VideoScreenshot::frameImage(shown, QVideoFrame::Rotation0, false);
    // Comparing sizes first gives a clear failure for a wrong quarter turn: 4x2 turned by 90 must
    // come out as 2x4.
    QCOMPARE(actual.size(), expected.size());
    // Images of different formats compare as unequal even when they show the same colours, so both
    // sides are converted to one format.
    QCOMPARE(actual.convertToFormat(QImage::Format_RGBA8888), expected.convertToFormat(QImage::Format_RGBA8888));
}

// Three frames arrive from another thread before the GUI thread can handle any. They must end as
// one delivery of the last frame, not as a queue of three.
void UVCCameraTest::relayNewestFrameWins()
{
    UVCFrameRelay relay;
    QVideoSink display;
    relay.setTarget(&display);
    QSignalSpy shown(&display, &QVideoSink::videoFrameChanged);

    QVideoFrame frames[3] = {uvcPatternFrame(), uvcPatternFrame(), uvcPatternFrame()};
    // The pixels of the three frames are identical, so the start times 1000, 2000 and 3000 tell
    // them apart.
    for (int i = 0; i < 3; ++i) {
        frames[i].setStartTime(1000 * (i + 1));
    }
    // Frames arrive on a delivery thread while the GUI thread is busy.
    QThread *delivery = QThread::create([&]() {
        for (const QVideoFrame &frame : frames) {
            relay.inputSink()->setVideoFrame(frame);
        }
    });
    delivery->start();
    // Waiting here blocks the GUI thread without running its event loop, so nothing posted to it
    // can run yet. That makes the count of 0 below certain rather than a matter of timing.
    QVERIFY(delivery->wait(10000));
    delete delivery;
    QCOMPARE(shown.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 5000);
    // Gives a surplus delivery time to show up; without this pause the count of 1 could be read
    // before a second one arrives.
    QTest::qWait(50);
    QCOMPARE(shown.count(), 1);
    // 3000 is the start time of the last frame sent, so the single delivery wasn't the first frame
    // held back.
    QCOMPARE(display.videoFrame().startTime(), qint64(3000));
}

void UVCCameraTest::relayWithoutTarget()
{
    UVCFrameRelay relay;
    QVideoSink display;
    QSignalSpy shown(&display, &QVideoSink::videoFrameChanged);
    // With no target set the frame is dropped.
    relay.inputSink()->setVideoFrame(uvcPatternFrame());
    QCOMPARE(shown.count(), 0);

    // An invalid frame reaches the display unchanged.
    relay.setTarget(&display);
    relay.setOrientation(90, true);
    relay.inputSink()->setVideoFrame(uvcPatternFrame());
    // The count is 1 and not 2: setting the target doesn't replay the frame that came before it.
    QCOMPARE(shown.count(), 1);
    relay.inputSink()->setVideoFrame(QVideoFrame());
    QCOMPARE(shown.count(), 2);
    // The orientation of 90 with mirror is still set here, yet the empty frame arrives as empty,
    // which lets a display be cleared.
    QVERIFY(!display.videoFrame().isValid());

    // The display sink going away only stops delivery.
    {
        // The inner scope destroys the sink while it is still the relay's target. The next frame
        // must not reach it, and target() must then report null.
        QVideoSink shortLived;
        relay.setTarget(&shortLived);
    }
    relay.inputSink()->setVideoFrame(uvcPatternFrame());
    QVERIFY(!relay.target());
}

// The relay's promise not to touch its input rests on a frame that shares the picture but has an
// orientation of its own. Times and orientation start as copies of the source's and can then be
// changed independently.
void UVCCameraTest::sharedFrameKeepsSource()
{
    QVideoFrame source = uvcPatternFrame();
    source.setStartTime(42);
    source.setEndTime(84);
    source.setRotationAngle(QVideoFrame::Rotation90);
    QVideoFrame shared = shareVideoFrame(source);
    QCOMPARE(shared.startTime(), qint64(42));
    QCOMPARE(shared.endTime(), qint64(84));
    QCOMPARE(shared.rotationAngle(), QVideoFrame::Rotation90);
    shared.setRotationAngle(QVideoFrame::Rotation180);
    shared.setMirrored(true);
    QCOMPARE(source.rotationAngle(), QVideoFrame::Rotation90);
    QVERIFY(!source.mirrored());
    // A half turn keeps 4x2, whereas the source's own quarter turn would give 2x4, so the size
    // shows which orientation is in use.
    QCOMPARE(VideoScreenshot::frameImage(shared, QVideoFrame::Rotation0, false).size(), QSize(4, 2));
    QVERIFY(!shareVideoFrame(QVideoFrame()).isValid());
}

// Follows one measuring period by hand: attach, a first sample as the starting point, one second
// of frames, a second sample, detach. The test calls _sample itself and moves the clock, so the
// expected figures are exact.
void UVCCameraTest::monitorStatistics()
{
    qint64 now = 10000;
    // The clock is captured by reference, so changing the variable moves the monitor's time.
    UVCStreamMonitor monitor(nullptr, [&now]() { return now; });
    QVideoSink display;
    QSignalSpy changed(&monitor, &UVCStreamMonitor::statsChanged);
    monitor.attach(nullptr, &display);
    QVERIFY(!monitor.stats().valid);

    QVideoFrameFormat format(QSize(4, 2), QVideoFrameFormat::Format_RGBA8888);
    // The declared rate of 30 differs from the 25 frames shown later, so a mix-up of declared and
    // measured rate would be seen.
    format.setFrameRate(30);
    auto showFrames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            QVideoFrame frame(format);
            display.setVideoFrame(frame);
        }
    };
    showFrames(5);
    // Drops signals from attaching and from the first frames, so that the counts below belong to
    // the samples alone.
    changed.clear();
    monitor._sample();
    // The first sample with frames only records.
    QCOMPARE(changed.count(), 0);
    QVERIFY(!monitor.stats().valid);

    now += 1000;
    // 25 frames over 1000 ms give 25.0 fps. The 5 frames from before the first sample must not
    // count; with them the result would be 30.
    showFrames(25);
    monitor._sample();
    QCOMPARE(changed.count(), 1);
    const VideoStreamStats stats = monitor.stats();
    QVERIFY(stats.valid);
    QCOMPARE(stats.fps, 25.0);
    QCOMPARE(stats.codec, QVideoFrameFormat::pixelFormatToString(QVideoFrameFormat::Format_RGBA8888));
    QCOMPARE(stats.gpuPath, QStringLiteral("CPU"));
    QCOMPARE(stats.uptimeMs, qint64(1000));
    // A value of -1 means not measured, here for bitrate and lost packets; a 0 would read as a
    // real measurement.
    QCOMPARE(stats.bitrateKbps, -1.0);
    QCOMPARE(stats.packetsLost, qint64(-1));
    QCOMPARE(monitor.videoSize(), QSize(4, 2));
    QCOMPARE(monitor.cameraFrameRate(), 30.0);

    // The sink going away returns the monitor to idle.
    monitor.detach();
    QVERIFY(!monitor.stats().valid);
    // A default QSize is -1 x -1, the invalid size, and not 0 x 0.
    QCOMPARE(monitor.videoSize(), QSize());
}

// A call without a sink must be refused with a warning and leave the earlier attachment in place.
void UVCCameraTest::monitorAttachWithoutSink()
{
    UVCStreamMonitor monitor;
    QVideoSink display;
    monitor.attach(nullptr, &display);
    // The expected warning has to be announced before the call that prints it, and the test fails
    // if it doesn't come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("attach without a video sink"));
    monitor.attach(nullptr, nullptr);
    QVERIFY(monitor.attached());
}

void UVCCameraTest::formatList_data()
{
    QTest::addColumn<QList<UVCCameraFormat>>("formats");
    QTest::addColumn<QStringList>("expected");
    using F = QVideoFrameFormat;
    // The pixel count decides first, then the rate: both 1920x1080 entries come before 640x480
    // although one has just 5 fps.
    QTest::newRow("largest, then fastest")
        << QList<UVCCameraFormat>{uvcFormat(640, 480, 30, F::Format_YUYV), uvcFormat(1920, 1080, 5, F::Format_YUYV),
                                  uvcFormat(1920, 1080, 30, F::Format_Jpeg)}
        << QStringList{"1920x1080 30 fps MJPEG", "1920x1080 5 fps YUYV", "640x480 30 fps YUYV"};
    // Entries count as duplicates when size, rate and pixel format all agree, so the YUYV entry
    // stays beside the MJPEG one.
    QTest::newRow("duplicates once")
        << QList<UVCCameraFormat>{uvcFormat(640, 480, 30, F::Format_Jpeg), uvcFormat(640, 480, 30, F::Format_Jpeg),
                                  uvcFormat(640, 480, 30, F::Format_YUYV)}
        << QStringList{"640x480 30 fps MJPEG", "640x480 30 fps YUYV"};
    // Rates are written with up to two decimals and no trailing zeros. 29.97 has no exact float
    // value, so it needs rounding to read this way. A rate of 0 is kept and sorts last.
    QTest::newRow("zero and fractional rates")
        << QList<UVCCameraFormat>{uvcFormat(320, 240, 0, F::Format_YUYV), uvcFormat(320, 240, 7.5F, F::Format_YUYV),
                                  uvcFormat(320, 240, 29.97F, F::Format_YUYV)}
        << QStringList{"320x240 29.97 fps YUYV", "320x240 7.5 fps YUYV", "320x240 0 fps YUYV"};
    QTest::newRow("nothing offered") << QList<UVCCameraFormat>{} << QStringList{};
}

void UVCCameraTest::formatList()
{
    QFETCH(QList<UVCCameraFormat>, formats);
    QFETCH(QStringList, expected);
    UVCCameraDevice device{"id", "Camera", formats, QCameraDevice()};
    QCOMPARE(UVCCameraController::formatList(device), expected);
}

// Goes through the choices in order: a format without a device, an unknown name, a known name, and
// an empty name. Only the known name may leave a camera behind.
void UVCCameraTest::deviceSelection()
{
    UvcFakeDevices fake;
    fake.add("usb-1", "Front camera", {uvcFormat(640, 480, 30, QVideoFrameFormat::Format_YUYV)});
    QCOMPARE(UVCCameraController::videoInputList(), QStringList{"Front camera"});

    UVCCameraController controller;
    QSignalSpy formats(&controller, &UVCCameraController::formatsChanged);
    controller.setFormat(QStringLiteral("640x480 30 fps YUYV"));
    QVERIFY(!controller.camera());
    // A format chosen before any device is remembered, so settings can be applied in either order.
    QCOMPARE(controller.format(), QStringLiteral("640x480 30 fps YUYV"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No camera named.*Rear"));
    controller.setDevice(QStringLiteral("Rear camera"));
    QVERIFY(!controller.camera());
    QVERIFY(controller.formats().isEmpty());

    controller.setDevice(QStringLiteral("Front camera"));
    QVERIFY(controller.camera());
    QVERIFY(controller.session());
    QCOMPARE(controller.cameraId(), QByteArray("usb-1"));
    QCOMPARE(controller.formats(), QStringList{"640x480 30 fps YUYV"});
    // One signal in total: the unknown name left an empty list empty, which is no change.
    QCOMPARE(formats.count(), 1);
    // Inactive until an output shows it.
    QVERIFY(!controller.camera()->isActive());
    QVERIFY(!controller.isRunning());

    // An empty name means no camera and releases the current one along with its formats.
    controller.setDevice(QString());
    QVERIFY(!controller.camera());
    QVERIFY(controller.formats().isEmpty());
}

void UVCCameraTest::controlsClamped()
{
    UVCCameraController controller;
    // Without a camera the zoom range is the single point 1.0.
    QCOMPARE(controller.minimumZoom(), 1.0);
    QCOMPARE(controller.maximumZoom(), 1.0);
    QVERIFY(!controller.whiteBalanceAdjustable());
    UVCCameraController::Controls controls;
    controls.zoom = 50.0F;
    // NaN compares false with every number, so an ordinary range check may let it through.
    controls.exposureCompensation = std::numeric_limits<float>::quiet_NaN();
    controller.setControls(controls);
    // The controller keeps the request as given. Limits apply when the values go to a camera,
    // since the range is known only then.
    QCOMPARE(controller.controls().zoom, 50.0F);

    UvcFakeDevices fake;
    fake.add("usb-1", "Front camera");
    controller.setDevice(QStringLiteral("Front camera"));
    QVERIFY(controller.camera());
    QVERIFY(controller.maximumZoom() >= controller.minimumZoom());
    // Whatever the camera offers, its zoom lies within its range (no NaN, no 50x).
    QVERIFY(controller.camera()->zoomFactor() <= float(controller.maximumZoom()));
    // The lower bound is waived when the range is a single point, as for a camera that offers no
    // zoom.
    QVERIFY(controller.camera()->zoomFactor() >= float(controller.minimumZoom()) || controller.maximumZoom() == controller.minimumZoom());
    QCOMPARE(controller.recordingCodecName(QStringLiteral("H264")), QMediaFormat::videoCodecDescription(QMediaFormat::VideoCodec::H264));
    // The codec name is case sensitive; a name that isn't known falls back to the unspecified
    // codec.
    QCOMPARE(controller.recordingCodecName(QStringLiteral("h264")), QMediaFormat::videoCodecDescription(QMediaFormat::VideoCodec::Unspecified));
}

// Errors are raised by emitting the camera's own signal. Three in a row each start a retry, the
// fourth gives up, and the user hears about the first and the last of them.
void UVCCameraTest::errorRetries()
{
    UvcFakeDevices fake;
    fake.add("usb-1", "Front camera");
    // Declared before the controller, so the message hook is still in place while the controller
    // is destroyed.
    UvcAppMessages messages;
    UVCCameraController controller;
    controller.setDevice(QStringLiteral("Front camera"));
    QVERIFY(controller.camera());
    QCOMPARE(controller.retryTimer()->interval(), 2000);
    QVERIFY(controller.retryTimer()->isSingleShot());
    // Shortens the wait of 2000 ms checked above, so that three retries take milliseconds.
    controller.retryTimer()->setInterval(20);

    for (int retry = 1; retry <= 3; ++retry) {
        // Fetched again in each round, because the retry replaces the camera and an older pointer
        // would no longer be valid.
        QCamera *camera = controller.camera();
        QVERIFY(camera);
        emit camera->errorOccurred(QCamera::CameraError, QStringLiteral("device busy"));
        QCOMPARE(controller.errorRetries(), retry);
        QVERIFY(controller.retryTimer()->isActive());
        // The timer recreates the camera.
        QTRY_VERIFY_WITH_TIMEOUT(!controller.retryTimer()->isActive(), 5000);
        QVERIFY(controller.camera());
    }
    // Three errors but one message: the second and third retry stay silent.
    QCOMPARE(messages.messages, QStringList{"USB camera Front camera: device busy. Retrying."});
    // The fourth error finds the three retries used up. No timer starts, and the message no longer
    // ends in "Retrying."
    emit controller.camera()->errorOccurred(QCamera::CameraError, QStringLiteral("device busy"));
    QVERIFY(!controller.retryTimer()->isActive());
    QCOMPARE(messages.messages.size(), 2);
    QCOMPARE(messages.messages.last(), QStringLiteral("USB camera Front camera: device busy"));

    // The same device keeps the count; a new one starts a new series.
    controller.setDevice(QStringLiteral("Front camera"));
    // If choosing the same device again reset the count, a broken camera could be retried without
    // end.
    QCOMPARE(controller.errorRetries(), 3);
    fake.add("usb-2", "Rear camera");
    controller.setDevice(QStringLiteral("Rear camera"));
    QCOMPARE(controller.errorRetries(), 0);
}

// The chosen name outlives the device: unplugging removes the camera and its formats, and the same
// device coming back restores both without a new choice by the user.
void UVCCameraTest::unplugAndReplug()
{
    UvcFakeDevices fake;
    fake.add("usb-1", "Front camera", {uvcFormat(640, 480, 30, QVideoFrameFormat::Format_YUYV)});
    UvcAppMessages messages;
    UVCCameraController controller;
    UvcOutput output;
    controller.setDevice(QStringLiteral("Front camera"));
    controller.registerVideoOutput(&output.item);
    QVERIFY(controller.camera());
    QSignalSpy cameras(&controller, &UVCCameraController::camerasChanged);

    fake.devices.clear();
    // The list described by hand has no change signal of its own, so the test calls the handler
    // directly after each edit.
    controller._onVideoInputsChanged();
    QVERIFY(!controller.camera());
    QVERIFY(controller.formats().isEmpty());
    QCOMPARE(controller.deviceName(), QStringLiteral("Front camera"));
    QCOMPARE(messages.messages, QStringList{"USB camera Front camera was disconnected"});
    // Another change while it is away says nothing more.
    controller._onVideoInputsChanged();
    QCOMPARE(messages.messages.size(), 1);

    fake.add("usb-1", "Front camera", {uvcFormat(640, 480, 30, QVideoFrameFormat::Format_YUYV)});
    controller._onVideoInputsChanged();
    QVERIFY(controller.camera());
    QCOMPARE(controller.formats(), QStringList{"640x480 30 fps YUYV"});
    // Still the one message from the unplugging; coming back is not announced.
    QCOMPARE(messages.messages.size(), 1);
    // Three calls of the handler since the spy was created, three signals, including the call that
    // found nothing new.
    QCOMPARE(cameras.count(), 3);
    // Routed to the registered output again (a device described by hand never becomes active).
    QCOMPARE(controller.session()->videoSink(), controller.relay()->inputSink());
    // The output was registered once, before the unplugging. The new camera's session must find it
    // without a second registration.
    QCOMPARE(controller.relay()->target(), &output.sink);
}

// A refused recording still has to report its end, otherwise a caller waiting for
// recordingFinished would hang.
void UVCCameraTest::recordingNeedsARunningCamera()
{
    UVCCameraController controller;
    QSignalSpy finished(&controller, &UVCCameraController::recordingFinished);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Can't record the camera now"));
    controller.startRecording(QStringLiteral("/tmp/never.mkv"), QMediaFormat::Matroska, QMediaFormat::VideoCodec::Unspecified);
    QCOMPARE(finished.count(), 1);
    // The second argument of the signal is the error text.
    QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("The USB camera isn't running"));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/never.mkv")));
    // The recorder is the capture session's once a camera exists.
    UvcFakeDevices fake;
    fake.add("usb-1", "Front camera");
    controller.setDevice(QStringLiteral("Front camera"));
    // The recorder exists before any camera; choosing a device must connect that same object to
    // the new session.
    QCOMPARE(controller.session()->recorder(), controller.recorder()->recorder());
}

// The photo is taken from what the display shows, so it needs an output with a frame but no
// camera. The path runs from the relay through the display sink to a JPEG with position and time
// in its tags.
void UVCCameraTest::photoFromDisplayWithExif()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    UVCCameraController controller;
    UvcOutput output;
    controller.registerVideoOutput(&output.item);
    // No device is chosen in this test, so the relay's target is set by hand.
    controller.relay()->setTarget(&output.sink);
    controller.relay()->setOrientation(90, false);
    controller.relay()->inputSink()->setVideoFrame(uvcPatternFrame(QSize(64, 32)));
    QVERIFY(output.sink.videoFrame().isValid());

    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    VideoScreenshot::Exif exif;
    exif.time = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    exif.coordinate = QGeoCoordinate(47.5, 8.25, 420);
    QSignalSpy saved(&controller, &UVCCameraController::photoSaved);
    controller.capturePhoto(path, exif);
    // The result comes later through photoSaved, so the event loop has to run before the file can
    // be read.
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 10000);
    QVERIFY(saved.at(0).at(1).toBool());
    const QImage photo(path);
    // The 64x32 frame turned by 90 is saved as 32x64: the photo has the orientation of the
    // display.
    QCOMPARE(photo.size(), QSize(32, 64));

    const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    // The picture itself is already checked at this point; a missing tool skips just the tags.
    if (exiftool.isEmpty()) {
        QSKIP("exiftool is not installed");
    }
    QProcess process;
    // The -n option prints plain numbers, so the latitude appears as 47.5 and not in degrees and
    // minutes.
    process.start(exiftool, {QStringLiteral("-n"), QStringLiteral("-s"), QStringLiteral("-GPSLatitude"), QStringLiteral("-DateTimeOriginal"), path});
    QVERIFY(process.waitForFinished(30000));
    const QString tags = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(tags.contains(QStringLiteral("47.5")), qPrintable(tags));
    QVERIFY2(tags.contains(QStringLiteral("2026:03:04 05:06:07")), qPrintable(tags));
}

// A failed save must be reported twice: to the program through photoSaved with false, and to the
// user through one message that names the path.
void UVCCameraTest::photoToUnwritablePath()
{
    QTemporaryDir dir;
    UvcAppMessages messages;
    UVCCameraController controller;
    UvcOutput output;
    controller.registerVideoOutput(&output.item);
    // The frame goes straight into the display sink, since the relay plays no part in saving.
    output.sink.setVideoFrame(uvcPatternFrame(QSize(16, 16)));
    // The temporary folder exists but missing/folder doesn't, and the save isn't expected to
    // create it.
    const QString path = dir.filePath(QStringLiteral("missing/folder/photo.jpg"));
    QSignalSpy saved(&controller, &UVCCameraController::photoSaved);
    controller.capturePhoto(path, VideoScreenshot::Exif{QDateTime::currentDateTime(), QGeoCoordinate(1, 2)});
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 10000);
    QVERIFY(!saved.at(0).at(1).toBool());
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(messages.messages.size(), 1);
    QVERIFY(messages.messages.first().contains(path));

    // Without an output there is nothing to take a photo from.
    controller.unregisterVideoOutput(&output.item);
    // With the output unregistered the call ends in this warning, although the sink still holds a
    // frame.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No video output to take a photo from"));
    controller.capturePhoto(dir.filePath(QStringLiteral("b.jpg")), VideoScreenshot::Exif{});
}

// Supplies main() with an application object, whose event loop the waiting checks above depend on.
QTEST_MAIN(UVCCameraTest)
#include "tst_UVCCamera.moc"
