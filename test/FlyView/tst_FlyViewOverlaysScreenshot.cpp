// A screenshot of the fly view with two scripted vehicles: the obstacle-distance overlay around
// the active vehicle (from its OBSTACLE_DISTANCE), the azimuth wedges of two gimbals behind its
// marker, and the multi-vehicle panel on its camera page, in a 1400-pixel-wide window where the
// panel's card headers must not be cut off. The picture is kept in the build folder
// ("screenshots").

#include "ScreenshotTestSupport.h"
#include "../UI/MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "FlyViewSettings.h"
#include "MOXPalette.h"
#include "MultiVehicleManager.h"
#include "SettingsManager.h"
#include "Vehicle.h"
#include "VehicleObjectAvoidance.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

#include <cmath>

// Starts the main window on a virtual X display, feeds it MAVLink messages from scripted vehicles
// on one shared UDP link, and saves a grab of the result. The checks run as a single sequence in
// overlaysAndPanel(), because each stage builds on what the one before left on screen: first
// vehicle active, obstacles, gimbal wedges, camera page, picture, then a third vehicle in a
// smaller window. Gimbals and camera come from small QML stub objects that are written into the
// items' properties. Items are looked up by objectName, and main() moves the process under Xvfb
// before any of this starts.
class tst_FlyViewOverlaysScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void overlaysAndPanel();

private:
    // Depth-first search by objectName that drops an invisible item together with its whole
    // subtree. A non-null result therefore also says that the item and its ancestors up to the
    // start item are visible, which is why the tests wait on it instead of checking "visible"
    // separately. The first match in child order wins.
    static QQuickItem *_findItem(QQuickItem *item, const QString &name)
    {
        if (!item || !item->isVisible()) {
            return nullptr;
        }
        if (item->objectName() == name) {
            return item;
        }
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = _findItem(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    QQuickItem *_item(const QString &name) const { return _findItem(_window->contentItem(), name); }
    // Returns null when the UDP socket can't be started, so callers verify the result. northOffset
    // is added to the start latitude in degrees: 0.0006 is roughly 67 m, enough to keep the
    // markers apart.
    std::unique_ptr<ScriptedVehicle> _startVehicle(uint32_t systemId, const SharedLinkConfigurationPtr &config, double northOffset);
    void _sendObstacles(ScriptedVehicle &scripted);

    QString _outputDir;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    // Borrowed from the engine that loaded it, so it must not be used after cleanupTestCase()
    // resets _engine.
    QQuickWindow *_window = nullptr;
    // One link for the three vehicles; each reads the station's port from it and is told apart by
    // its system id.
    SharedLinkConfigurationPtr _config;
    std::unique_ptr<ScriptedVehicle> _first;
    std::unique_ptr<ScriptedVehicle> _second;
    std::unique_ptr<ScriptedVehicle> _third;
    // The two stubs are members rather than locals of the test because the marker and the camera
    // control keep pointing at them after the test function returns, until the engine is
    // destroyed.
    std::unique_ptr<QObject> _gimbalStub;
    std::unique_ptr<QObject> _cameraStub;
};

void tst_FlyViewOverlaysScreenshot::initTestCase()
{
    // main() re-runs the program under Xvfb, so another platform here means that step did not take
    // effect, and the window grab would not show what this test expects.
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the screenshot test runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_FlyViewOverlaysScreenshot");
    // Without the environment variable the pictures land below the current directory. mkpath()
    // also succeeds when the folder already exists, so repeated runs overwrite the same file.
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));
    // The obstacle overlay depends on this setting; with it off, the later lookup of the visible
    // overlay item would fail.
    SettingsManager::instance()->flyViewSettings()->showObstacleDistanceOverlay()->setRawValue(true);

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->setWidth(1400);
    _window->setHeight(860);
    // The scene graph renders only once the window is exposed, and both the paint counter and the
    // final grab need rendering.
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    MOXPalette::setGlobalTheme(MOXPalette::Dark);
}

void tst_FlyViewOverlaysScreenshot::cleanupTestCase()
{
    // The senders go first, so that no scripted vehicle is still talking while the station is
    // reset. The engine follows last, once the vehicles its items showed are gone. Resetting an
    // empty pointer does nothing, so this also works after a test that stopped early.
    _first.reset();
    _second.reset();
    _third.reset();
    (void) VehicleTestSupport::resetStation();
    _engine.reset();
}

std::unique_ptr<ScriptedVehicle> tst_FlyViewOverlaysScreenshot::_startVehicle(uint32_t systemId, const SharedLinkConfigurationPtr &config, double northOffset)
{
    ScriptedVehicle::Options options;
    options.systemId = systemId;
    options.heartbeatIntervalMs = 500;
    options.telemetryRateHz = 10;
    auto scripted = std::make_unique<ScriptedVehicle>(options);
    // Position and heading are set before the vehicle starts sending, so its first telemetry
    // already carries them.
    scripted->flightState().latitude += northOffset;
    scripted->flightState().headingDeg = 60.0;
    // The cast is unchecked: config has to be a UDP configuration, as connectUdp() is used to make
    // it.
    const quint16 stationPort = static_cast<UDPConfiguration *>(config.get())->localPort();
    if (!scripted->startUdp(stationPort)) {
        return nullptr;
    }
    // An immediate heartbeat lets the station discover the vehicle without waiting for the 500 ms
    // interval to pass.
    scripted->sendHeartbeat();
    return scripted;
}

void tst_FlyViewOverlaysScreenshot::_sendObstacles(ScriptedVehicle &scripted)
{
    // A wall ahead and to the right at 6-9 m, open space behind, nothing known on the left.
    mavlink_obstacle_distance_t obstacles{};
    obstacles.sensor_type = MAV_DISTANCE_SENSOR_LASER;
    // A non-zero increment_f takes precedence over the integer increment, which stays 0 here. 72
    // readings of 5 degrees cover the full 360.
    obstacles.increment_f = 5.0f;
    // In this frame the angles count clockwise from the vehicle's nose, not from north. With the
    // heading of 60 degrees, the reading at 90 degrees lies at compass bearing 150.
    obstacles.frame = MAV_FRAME_BODY_FRD;
    obstacles.min_distance = 20;
    // Distances are in centimetres, so the sensor's range is 0.2 m to 20 m.
    obstacles.max_distance = 2000;
    for (int i = 0; i < 72; ++i) {
        const int degrees = i * 5;
        if (degrees <= 100) {
            // The wall bulges away in the middle: 600 cm at 0 degrees, 900 cm at 50 and 600 cm
            // again at 100.
            obstacles.distances[i] = uint16_t(600 + 300 * std::sin(degrees * M_PI / 100.0));
        } else if (degrees >= 250 && degrees <= 300) {
            // UINT16_MAX marks a reading as unknown, which is different from "nothing there". It
            // fills indices 50 to 60.
            obstacles.distances[i] = UINT16_MAX;
        } else if (degrees >= 330) {
            obstacles.distances[i] = 1200;
        } else {
            // One more than max_distance means that no obstacle is in range. This covers 105 to
            // 245 degrees and the gaps at 305 to 325.
            obstacles.distances[i] = 2001;
        }
    }
    scripted.send([&obstacles](uint32_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *out) {
        mavlink_msg_obstacle_distance_encode_chan(systemId, componentId, channel, out, &obstacles);
    });
}

void tst_FlyViewOverlaysScreenshot::overlaysAndPanel()
{
    _config = VehicleTestSupport::connectUdp(QStringLiteral("Overlay vehicles"));
    QVERIFY(_config);
    _first = _startVehicle(1, _config, 0.0);
    QVERIFY(_first);
    // The station creates its vehicle object only after it has handled a heartbeat, so the pointer
    // is fetched after this wait.
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(1) != nullptr, 10000);
    Vehicle *vehicle = MultiVehicleManager::instance()->getVehicleById(1);
    // The second vehicle is started only after the first is active, because the obstacles, the
    // gimbals and the marker checked below belong to vehicle 1.
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == vehicle, 10000);
    _first->sendTelemetry();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->coordinate().isValid(), 10000);
    _second = _startVehicle(2, _config, 0.0006);
    QVERIFY(_second);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(2) != nullptr, 10000);
    _second->sendTelemetry();

    _sendObstacles(*_first);
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->objectAvoidance()->available(), 10000);

    // Two gimbals on the active vehicle: the active one looking right-forward, the other back left.
    QQmlComponent stubs(_engine.get());
    // The stub has just the members set out here. "gimbals" imitates a list model through count
    // and get(i), and activeGimbal is the same object as entry 0. The yaw is absolute: 100 degrees
    // against a heading of 60 points 40 degrees to the right of the nose.
    stubs.setData(R"(
        import QtQuick
        QtObject {
            property var first: ({ absoluteYaw: { rawValue: 100 } })
            property var second: ({ absoluteYaw: { rawValue: 230 } })
            property var activeGimbal: first
            property var gimbals: ({ count: 2, get: function(i) { return i === 0 ? first : second } })
        })", QUrl());
    _gimbalStub.reset(stubs.create());
    QVERIFY2(_gimbalStub, qPrintable(stubs.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("flyView_vehicleMarker_1")) != nullptr, 10000);
    QQuickItem *marker = _item(QStringLiteral("flyView_vehicleMarker_1"));
    // setProperty() returns false for a name the item does not declare, so this check also catches
    // a renamed property instead of silently adding a dynamic one.
    QVERIFY(marker->setProperty("gimbalController", QVariant::fromValue(_gimbalStub.get())));
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("gimbalAzimuthWedge_0")) != nullptr, 10000);
    QVERIFY(_item(QStringLiteral("gimbalAzimuthWedge_1")) != nullptr);

    // The markers have the size the fly map gives them: three line heights.
    QQmlComponent lineHeightComponent(_engine.get());
    lineHeightComponent.setData("import QtQuick\nimport Aerivon.Controls\nQtObject { property real lineHeight: ScreenTools.defaultFontPixelHeight }", QUrl());
    std::unique_ptr<QObject> lineHeight(lineHeightComponent.create());
    QVERIFY2(lineHeight, qPrintable(lineHeightComponent.errorString()));
    // QCOMPARE compares doubles with a relative tolerance, so rounding in the product does no
    // harm. With a line height of 16 the marker would have to be 48.
    QCOMPARE(marker->property("size").toDouble(), 3.0 * lineHeight->property("lineHeight").toDouble());

    // The camera page of the multi-vehicle panel with a camera in photo mode.
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("flyViewTopRightPanel")) != nullptr, 10000);
    QQmlComponent cameraComponent(_engine.get());
    cameraComponent.setData(R"(
        import QtQuick
        QtObject {
            property string modelName: "Survey camera"
            property bool capturesVideo: true
            property bool capturesPhotos: true
            property bool hasModes: true
            property bool hasZoom: true
            property real zoomLevel: 40
            property bool hasTracking: true
            property bool trackingEnabled: false
            property bool hasVideoStream: true
            property int cameraMode: 0
            property int captureVideoState: 1
            property int capturePhotosState: 1
            property int storageStatus: 2
            property string storageFreeStr: "12.4 GiB"
            property int batteryRemaining: 81
            property string batteryRemainingStr: "81 %"
        })", QUrl());
    _cameraStub.reset(cameraComponent.create());
    QVERIFY2(_cameraStub, qPrintable(cameraComponent.errorString()));
    QObject *panel = _item(QStringLiteral("flyViewTopRightPanel"));
    // findChild() ignores visibility, unlike _item(), so the control is found even while its page
    // is not the current one.
    QObject *cameraControl = panel->findChild<QObject *>(QStringLiteral("multiVehicle_cameraControl"));
    QVERIFY(cameraControl);
    QVERIFY(cameraControl->setProperty("camera", QVariant::fromValue(_cameraStub.get())));
    QQuickItem *swipe = nullptr;
    for (QQuickItem *candidate : panel->findChildren<QQuickItem *>()) {
        // A type defined in QML gets a generated suffix on its class name, so the name is searched
        // for the part that stays constant. The loop does not stop at a hit; with several matches
        // the last one would be used.
        if (QByteArray(candidate->metaObject()->className()).contains("SwipeView")) {
            swipe = candidate;
        }
    }
    QVERIFY(swipe);
    QVERIFY(swipe->setProperty("currentIndex", 1));

    // No card header is cut off.
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("multiVehicleCard_2")) != nullptr, 10000);
    for (const QString &name : {QStringLiteral("multiVehicleCard_1"), QStringLiteral("multiVehicleCard_2")}) {
        QQuickItem *card = _item(name);
        QVERIFY(card);
        // Half a pixel of slack absorbs fractional layout widths: a header needing 300 passes in a
        // card of 299.6 but not in one of 299.4. The check is retried because the layout may still
        // be settling after the page change.
        QTRY_VERIFY2_WITH_TIMEOUT(card->width() + 0.5 >= card->property("headerImplicitWidth").toDouble(),
                                  qPrintable(QStringLiteral("%1: %2 < %3 (list header width %4, panel %5)")
                                                .arg(name)
                                                .arg(card->width())
                                                .arg(card->property("headerImplicitWidth").toDouble())
                                                .arg(_item(QStringLiteral("multiVehicleList"))->property("headerWidth").toDouble())
                                                .arg(_item(QStringLiteral("flyViewTopRightPanel"))->width())),
                                  10000);
    }

    // The overlay paints while the vehicle keeps sending.
    QQuickItem *overlay = _item(QStringLiteral("obstacleDistanceOverlayMap"));
    QVERIFY(overlay);
    QObject *canvas = overlay->findChild<QObject *>(QStringLiteral("obstacleDistanceCanvas"));
    QVERIFY(canvas);
    // The count so far is the baseline, so paints from before this point can't satisfy the check
    // after the loop.
    const int painted = canvas->property("paintCount").toInt();
    // Six rounds of 200 ms give about 1.2 s of live traffic, with qWait() running the event loop
    // so that messages are handled and frames drawn.
    for (int tick = 0; tick < 6; ++tick) {
        _first->sendTelemetry();
        _second->sendTelemetry();
        _sendObstacles(*_first);
        QTest::qWait(200);
    }
    QTRY_VERIFY_WITH_TIMEOUT(canvas->property("paintCount").toInt() > painted, 10000);

    const QImage image = _window->grabWindow();
    // The file is written before the colours are counted, so a picture that fails that check is
    // still there to look at.
    QVERIFY(image.save(_outputDir + QStringLiteral("/flyview_overlays.png")));
    // The band's red and green and the wedges' white stand out from the blank dark map.
    QVERIFY2(ScreenshotTestSupport::distinctColors(image) > 60, qPrintable(QString::number(ScreenshotTestSupport::distinctColors(image))));

    // A third vehicle in a 1280x720 window: the cards no longer fit the panel, so the list shows
    // a scroll bar beside them (a card cut at the panel's bottom gave no hint of the rest).
    _third = _startVehicle(3, _config, -0.0006);
    QVERIFY(_third);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(3) != nullptr, 10000);
    _third->sendTelemetry();
    // Back to the page with the vehicle list, since _item() finds the cards only while they are
    // visible.
    QVERIFY(swipe->setProperty("currentIndex", 0));
    _window->resize(1280, 720);
    QTRY_VERIFY_WITH_TIMEOUT(_item(QStringLiteral("multiVehicleCard_3")) != nullptr, 10000);
    QQuickItem *list = _item(QStringLiteral("multiVehicleList"));
    QVERIFY(list);
    // The content has to be more than a pixel taller than the list; a rounding difference alone
    // would not make it scroll.
    QTRY_VERIFY_WITH_TIMEOUT(list->property("contentHeight").toDouble() > list->height() + 1, 10000);
    QQuickItem *scrollBar = list->findChild<QQuickItem *>(QStringLiteral("multiVehicleList_scrollBar"));
    QVERIFY(scrollBar);
    // Visible alone is not enough: a bar that is faded out or has no width gives no hint that
    // there is more to scroll to.
    QTRY_VERIFY_WITH_TIMEOUT(scrollBar->isVisible() && scrollBar->width() > 0 && scrollBar->opacity() > 0.5, 10000);
    // The bar and the cards have different parents, so both edges are converted to scene
    // coordinates before they are compared.
    const qreal barLeft = scrollBar->mapToScene(QPointF(0, 0)).x();
    for (const QString &name : {QStringLiteral("multiVehicleCard_1"), QStringLiteral("multiVehicleCard_2")}) {
        QQuickItem *card = _item(name);
        QVERIFY(card);
        QTRY_VERIFY2_WITH_TIMEOUT(card->mapToScene(QPointF(card->width(), 0)).x() <= barLeft + 0.5,
                                  qPrintable(QStringLiteral("%1 runs under the scroll bar").arg(name)), 5000);
    }
}

int main(int argc, char **argv)
{
    // A result of 0 or more is the exit code to return at once; a negative one means to carry on
    // in this process. It has to come before QGuiApplication, which picks its platform when it is
    // constructed.
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_FlyViewOverlaysScreenshot"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    tst_FlyViewOverlaysScreenshot test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FlyViewOverlaysScreenshot.moc"
