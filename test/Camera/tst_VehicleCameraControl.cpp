// The MAVLink camera's own rules, without a vehicle: firmware version text, capability flags,
// capture status handling and its poll intervals, storage, battery and tracking status.

#include "CameraTiming.h"
#include "MavlinkCameraControlInterface.h"
#include "VehicleCameraControl.h"

#include <QtTest/QtTest>

#include <memory>

namespace {

// No vehicle stands behind the camera: the second constructor argument is null, so a test drives
// it by its flags and by handing messages straight to the handle methods.
std::unique_ptr<VehicleCameraControl> makeCamera(uint32_t flags)
{
    mavlink_camera_information_t info{};
    info.flags = flags;
    // Four bytes go in without a terminator; the value-initialised struct has already zeroed the
    // rest of the field, so the name ends after "Unit".
    std::memcpy(info.model_name, "Unit", 4);
    return std::make_unique<VehicleCameraControl>(info, nullptr, MAV_COMP_ID_CAMERA);
}

} // namespace

class VehicleCameraControlTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs once before the first test function, so paths taken from QStandardPaths lead to
        // test locations and not to the user's own folders.
        QStandardPaths::setTestModeEnabled(true);
        // A default-constructed QSettings is keyed by the organization name, so this one keeps
        // entries apart from those of the application.
        QCoreApplication::setOrganizationName(QStringLiteral("tst_VehicleCameraControl"));
    }

    void firmwareVersionText_data()
    {
        QTest::addColumn<uint>("encoded");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0u << QString();
        // The lowest byte is the first part: 0x01, 0x02, 0x03 read as 1.2.3. The top byte is zero
        // here and is left out of the text.
        QTest::newRow("three parts") << 0x00030201u << QStringLiteral("1.2.3");
        // With a top byte of 0x04 the fourth part appears at the end.
        QTest::newRow("with dev") << 0x04030201u << QStringLiteral("1.2.3.4");
    }
    void firmwareVersionText()
    {
        QFETCH(uint, encoded);
        QFETCH(QString, text);
        QCOMPARE(VehicleCameraControl::firmwareVersionText(encoded), text);
    }

    // Neither capture flag is set, yet both kinds of capture are expected: a stream alone implies
    // them. Without the modes flag the mode stays undefined instead of defaulting to photo or
    // video.
    void streamFlagAloneCapturesBoth()
    {
        auto camera = makeCamera(CAMERA_CAP_FLAGS_HAS_VIDEO_STREAM);
        QVERIFY(camera->capturesVideo());
        QVERIFY(camera->capturesPhotos());
        QVERIFY(camera->hasVideoStream());
        QVERIFY(!camera->hasModes());
        QCOMPARE(camera->cameraMode(), MavlinkCameraControlInterface::CAM_MODE_UNDEFINED);
        QCOMPARE(camera->photoLapse(), 1.0);
    }

    // Qt Test pairs this table with captureStatus() by the _data suffix and runs that function
    // once for each row.
    void captureStatus_data()
    {
        QTest::addColumn<int>("imageStatus");
        QTest::addColumn<int>("videoStatus");
        QTest::addColumn<int>("pollMs");
        QTest::addColumn<int>("photosState");
        QTest::addColumn<int>("videoState");
        using I = MavlinkCameraControlInterface;
        QTest::newRow("video running") << 0 << 1 << 5000 << int(I::CapturePhotosStateIdle) << int(I::CaptureVideoStateCapturing);
        // A single photo is soon over, so it is polled at 1000 ms; running video and interval
        // shooting use 5000 ms, and an idle camera gives 0.
        QTest::newRow("single photo") << 1 << 0 << 1000 << int(I::CapturePhotosStateCapturingSinglePhoto) << int(I::CaptureVideoStateDisabled);
        QTest::newRow("interval") << 2 << 0 << 5000 << int(I::CapturePhotosStateCapturingMultiplePhotos) << int(I::CaptureVideoStateDisabled);
        QTest::newRow("idle") << 0 << 0 << 0 << int(I::CapturePhotosStateIdle) << int(I::CaptureVideoStateIdle);
        // Values outside the known range end as disabled on both sides and ask for no polling, so
        // a strange status can't look like a capture in progress.
        QTest::newRow("unknown values") << 9 << 7 << 0 << int(I::CapturePhotosStateDisabled) << int(I::CaptureVideoStateDisabled);
    }
    void captureStatus()
    {
        QFETCH(int, imageStatus);
        QFETCH(int, videoStatus);
        QFETCH(int, pollMs);
        QFETCH(int, photosState);
        QFETCH(int, videoState);
        auto camera = makeCamera(CAMERA_CAP_FLAGS_CAPTURE_VIDEO | CAMERA_CAP_FLAGS_CAPTURE_IMAGE);
        mavlink_camera_capture_status_t status{};
        status.image_status = static_cast<uint8_t>(imageStatus);
        status.video_status = static_cast<uint8_t>(videoStatus);
        // The fraction shows how the float becomes an integer: 1234.7 must give 1234, where
        // rounding would give 1235.
        status.available_capacity = 1234.7f;
        camera->handleCameraCaptureStatus(status);
        QCOMPARE(camera->captureStatusPollMs(), pollMs);
        QCOMPARE(int(camera->capturePhotosState()), photosState);
        QCOMPARE(int(camera->captureVideoState()), videoState);
        QCOMPARE(camera->storageFree(), 1234u);
    }

    void storageAndBattery()
    {
        auto camera = makeCamera(CAMERA_CAP_FLAGS_CAPTURE_IMAGE);
        mavlink_storage_information_t storage{};
        storage.status = STORAGE_STATUS_UNFORMATTED;
        // Non-zero capacities come with an unformatted card on purpose: the status is taken over,
        // but the total must stay 0.
        storage.total_capacity = 1000;
        storage.available_capacity = 900;
        camera->handleStorageInformation(storage);
        QCOMPARE(camera->storageStatus(), MavlinkCameraControlInterface::STORAGE_UNFORMATTED);
        QCOMPARE(camera->storageTotal(), 0u);

        // The expected "57 %" is the English form, so the default locale is fixed before the text
        // is built; another one on the host could format it differently.
        QLocale::setDefault(QLocale(QLocale::English));
        mavlink_battery_status_t battery{};
        // In MAVLink -1 means the charge is not known. The number passes through unchanged, while
        // the text is empty and not "-1 %".
        battery.battery_remaining = -1;
        camera->handleBatteryStatus(battery);
        QCOMPARE(camera->batteryRemaining(), -1);
        QVERIFY(camera->batteryRemainingStr().isEmpty());
        battery.battery_remaining = 57;
        camera->handleBatteryStatus(battery);
        QCOMPARE(camera->batteryRemainingStr(), QStringLiteral("57 %"));
    }

    void trackingStatus()
    {
        auto camera = makeCamera(CAMERA_CAP_FLAGS_HAS_TRACKING_POINT | CAMERA_CAP_FLAGS_HAS_TRACKING_RECTANGLE);
        mavlink_camera_tracking_image_status_t status{};
        status.tracking_status = CAMERA_TRACKING_STATUS_FLAGS_ACTIVE;
        status.tracking_mode = CAMERA_TRACKING_MODE_POINT;
        // Out of the 0 to 1 range on purpose: x is limited to 1.0 below, while y = 0.25 passes
        // unchanged.
        status.point_x = 1.5f;
        status.point_y = 0.25f;
        // NaN marks a radius the camera does not give; the expected result is then the fallback of
        // 0.05.
        status.radius = std::numeric_limits<float>::quiet_NaN();
        // Not enabled: the status is not shown.
        camera->handleTrackingImageStatus(status);
        QVERIFY(!camera->trackingImageIsActive());
        camera->setTrackingEnabled(true);
        camera->handleTrackingImageStatus(status);
        QVERIFY(camera->trackingImageIsActive() && camera->trackingImageIsPoint());
        QCOMPARE(camera->trackingImagePoint(), QPointF(1.0, 0.25));
        QCOMPARE(camera->trackingImageRadius(), 0.05);
        status.tracking_mode = CAMERA_TRACKING_MODE_RECTANGLE;
        // The corners are given in reverse, top at (0.8, 0.6) and bottom at (0.2, 0.1). The
        // resulting rectangle must be put in order, running from (0.2, 0.1) to (0.8, 0.6).
        status.rec_top_x = 0.8f;
        status.rec_top_y = 0.6f;
        status.rec_bottom_x = 0.2f;
        status.rec_bottom_y = 0.1f;
        camera->handleTrackingImageStatus(status);
        QVERIFY(!camera->trackingImageIsPoint());
        // The corners travel as floats: compare against the same float values widened.
        QCOMPARE(camera->trackingImageRect(), QRectF(QPointF(0.2f, 0.1f), QPointF(0.8f, 0.6f)));
    }

    void textsOutsideTheirTables()
    {
        // 255 and 4 lie past the ends of their tables and must give a text, not an out-of-range
        // read. The mode value 2 is the contrast, an entry that exists.
        QCOMPARE(photoCaptureStatusText(255), QStringLiteral("Unknown"));
        QCOMPARE(storageStatusText(4), QStringLiteral("Unknown"));
        QCOMPARE(cameraModeText(2), QStringLiteral("CAM_MODE_SURVEY"));
    }
};

QTEST_GUILESS_MAIN(VehicleCameraControlTest)
#include "tst_VehicleCameraControl.moc"
