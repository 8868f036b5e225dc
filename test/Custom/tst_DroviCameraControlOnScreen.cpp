// The camera control of the fly view's aircraft panel with a zoom camera, in the running main
// window at the two window sizes operators use most, with one aircraft and with two: the zoom
// slider, the photo/video switch, the capture button, the free storage and the settings gear all
// lie inside the window and inside every clipping panel around them, and a click on the gear
// opens the camera settings inside the window. A picture of each case is kept in
// <build>/screenshots.

#include "DroviOnScreenSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "MOXCameraManager.h"
#include "MOXCorePlugin.h"
#include "MultiVehicleManager.h"
#include "ScreenshotTestSupport.h"
#include "ScriptedVehicleCamera.h"
#include "Vehicle.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <memory>

// Runs the full main window against scripted aircraft that talk to the station over UDP, then
// measures real item geometry. One window, one station and one link configuration are set up
// before the first row and shared by the rows, so a row inherits what earlier rows left behind.
// The first aircraft starts during set-up, and the second starts in the first row that asks for
// two and stays until clean-up. Each row resizes the window, waits for the camera control to fill,
// saves a picture, checks for clipping and finally clicks the gear.
class tst_DroviCameraControlOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void zoomCameraControlsInView_data();
    void zoomCameraControlsInView();

private:
    QQuickItem *_find(QQuickItem *root, const char *name) const { return MainWindowTestSupport::findVisibleItem(root, QLatin1String(name)); }
    QObject *_openPopup(const char *objectName) const;
    static QString _clippedBy(QQuickItem *item);
    std::unique_ptr<ScriptedVehicle> _startVehicle(uint32_t systemId, const SharedLinkConfigurationPtr &config);

    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    // Both aircraft send to the local UDP port of this one configuration, so they share a station
    // port and are told apart by system id.
    SharedLinkConfigurationPtr _config;
    std::unique_ptr<ScriptedVehicle> _first;
    std::unique_ptr<ScriptedVehicle> _second;
    QString _outputDir;
};

QObject *tst_DroviCameraControlOnScreen::_openPopup(const char *objectName) const
{
    // Several popups may carry the same object name, so the first one whose "opened" is true is
    // taken. In Qt Quick Controls that property turns true after the enter transition has
    // finished, so the geometry is read from a popup that has stopped moving.
    for (QObject *popup : _window->findChildren<QObject *>(QLatin1String(objectName))) {
        if (popup->property("opened").toBool()) {
            return popup;
        }
    }
    return nullptr;
}

// Empty when the whole item is inside the window and inside each clipping item above it;
// otherwise says what cuts it.
QString tst_DroviCameraControlOnScreen::_clippedBy(QQuickItem *item)
{
    // Both rectangles are in scene coordinates, where the window starts at (0,0). The item must
    // already belong to a window, because its size is read through item->window().
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF window(QPointF(0, 0), QSizeF(item->window()->size()));
    // The first placeholder is filled with an empty string so that the caller can put the item's
    // name in front. An item at (1200,600) of 100x40 in a 1280x720 window gives " at (1200,600
    // 100x40) is cut by the window at (0,0 1280x720)", since 1300 lies beyond 1280.5.
    const auto describe = [&rect](const QString &what, const QRectF &bounds) {
        return QStringLiteral("%1 at (%2,%3 %4x%5) is cut by %6 at (%7,%8 %9x%10)")
            .arg(QString()).arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())
            .arg(what).arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height());
    };
    // Half a pixel of rounding either way.
    const auto inside = [&rect](const QRectF &bounds) { return bounds.adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect); };
    if (!inside(window)) {
        return describe(QStringLiteral("the window"), window);
    }
    // Ancestors that do not clip are passed over, because a child may draw outside them and still
    // be seen. The walk goes outwards, so the innermost clipping item that cuts is the one
    // reported.
    for (QQuickItem *parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (parent->clip()) {
            const QRectF bounds = parent->mapRectToScene(QRectF(0, 0, parent->width(), parent->height()));
            if (!inside(bounds)) {
                return describe(parent->objectName().isEmpty() ? QString::fromLatin1(parent->metaObject()->className()) : parent->objectName(), bounds);
            }
        }
    }
    return QString();
}

// Returns null when the UDP start fails, which callers turn into a test failure with QVERIFY. The
// system id must differ between aircraft, as the station looks vehicles up by it.
std::unique_ptr<ScriptedVehicle> tst_DroviCameraControlOnScreen::_startVehicle(uint32_t systemId, const SharedLinkConfigurationPtr &config)
{
    ScriptedVehicle::Options options;
    options.systemId = systemId;
    options.autopilot = MAV_AUTOPILOT_PX4;
    options.mavType = MAV_TYPE_QUADROTOR;
    options.heartbeatIntervalMs = 500;
    auto scripted = std::make_unique<ScriptedVehicle>(options);
    const quint16 stationPort = static_cast<UDPConfiguration *>(config.get())->localPort();
    if (!scripted->startUdp(stationPort)) {
        return nullptr;
    }
    // The scripted camera's own identity: video and photos, modes, basic zoom and focus, a
    // ready storage card.
    ScriptedVehicleCamera *camera = ScriptedVehicleCamera::install(*scripted);
    camera->setHeartbeatInterval(200);
    // The first heartbeats go out by hand, so discovery does not have to wait for the 500 ms and
    // 200 ms timers.
    scripted->sendHeartbeat();
    camera->sendHeartbeat();
    return scripted;
}

void tst_DroviCameraControlOnScreen::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    // Registration comes before the first use of MOXCorePlugin::instance() here; the cast below
    // then proves that the instance really is the registered class.
    QVERIFY(DroviCorePlugin::registerAsCorePlugin());
    VehicleTestSupport::initApplication("tst_DroviCameraControlOnScreen");
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));
    auto *const plugin = qobject_cast<DroviCorePlugin *>(MOXCorePlugin::instance());
    QVERIFY(plugin);
    _window = DroviOnScreenSupport::openMainWindow(plugin, _engine);
    QVERIFY(_window);
    _window->resize(1280, 720);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    QMetaObject::invokeMethod(_window, "showFlyView");

    _config = VehicleTestSupport::connectUdp(QStringLiteral("Camera control vehicles"));
    QVERIFY(_config);
    _first = _startVehicle(1, _config);
    QVERIFY(_first);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(1) != nullptr, 10000);
    Vehicle *vehicle = MultiVehicleManager::instance()->getVehicleById(1);
    // The vehicle must exist before this call, hence the wait above. The active vehicle is awaited
    // afterwards because the fly view's panel is tested for that one.
    VehicleTestSupport::announceConnectComplete(vehicle);
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() == vehicle, 10000);
}

void tst_DroviCameraControlOnScreen::cleanupTestCase()
{
    // The aircraft stop first, so they are not sending heartbeats to a station that is being
    // reset.
    _first.reset();
    _second.reset();
    (void) VehicleTestSupport::resetStation();
    if (auto *const plugin = MOXCorePlugin::instance()) {
        // release() gives the engine up to the plugin, so the unique_ptr does not delete it a
        // second time.
        plugin->deleteQmlEngine(_engine.release());
    }
}

void tst_DroviCameraControlOnScreen::zoomCameraControlsInView_data()
{
    QTest::addColumn<int>("vehicles");
    QTest::addColumn<QSize>("windowSize");
    // The one-aircraft rows must come first: the second aircraft is not stopped between rows, so a
    // later one-aircraft row would run with two.
    QTest::newRow("one aircraft, 1280x720") << 1 << QSize(1280, 720);
    QTest::newRow("one aircraft, 1600x900") << 1 << QSize(1600, 900);
    QTest::newRow("two aircraft, 1600x900") << 2 << QSize(1600, 900);
    QTest::newRow("two aircraft, 1280x720") << 2 << QSize(1280, 720);
}

void tst_DroviCameraControlOnScreen::zoomCameraControlsInView()
{
    QFETCH(int, vehicles);
    QFETCH(QSize, windowSize);

    // The check on _second lets the last row reuse the aircraft that the third row started.
    if (vehicles == 2 && !_second) {
        _second = _startVehicle(2, _config);
        QVERIFY(_second);
        QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->getVehicleById(2) != nullptr, 10000);
        VehicleTestSupport::announceConnectComplete(MultiVehicleManager::instance()->getVehicleById(2));
    }
    _window->resize(windowSize);
    // The resize goes through the X server and takes effect later, so the size is polled.
    QTRY_COMPARE(_window->size(), windowSize);

    Vehicle *vehicle = MultiVehicleManager::instance()->activeVehicle();
    QVERIFY(vehicle);
    QTRY_VERIFY_WITH_TIMEOUT(MOXCameraManager::forVehicle(vehicle)->currentCameraInstance() != nullptr, 20000);

    QQuickItem *root = _window->contentItem();
    QTRY_VERIFY_WITH_TIMEOUT(_find(root, "flyViewTopRightPanel") != nullptr, 20000);
    // The waiting macro keeps no result, so the item is looked up again once it is known to be
    // there.
    QQuickItem *panel = _find(root, "flyViewTopRightPanel");
    QTRY_VERIFY_WITH_TIMEOUT(_find(panel, "photoVideoControl") != nullptr, 20000);
    QQuickItem *control = _find(panel, "photoVideoControl");
    // The camera's settings, capture status and storage have arrived.
    QTRY_VERIFY_WITH_TIMEOUT(_find(control, "photoVideoControl_modeSelector") && _find(control, "photoVideoControl_zoomSlider")
                                 && _find(control, "photoVideoControl_storageFree"),
                             20000);
    DroviOnScreenSupport::scrollIntoView(control);
    (void) QQuickTest::qWaitForPolish(_window);
    QTest::qWait(300);

    // The picture is taken before the checks, so a failing row leaves one too. The first row's
    // file ends in "_1_aircraft_1280x720.png". A failed save does not fail the test.
    const QString picture = QStringLiteral("%1/drovi_camera_control_%2_aircraft_%3x%4.png").arg(_outputDir).arg(vehicles).arg(windowSize.width()).arg(windowSize.height());
    (void) _window->grabWindow().save(picture);

    // Lookup finds visible items, so a hidden control fails here by name before its geometry is
    // measured.
    for (const char *name : {"photoVideoControl_zoomSlider", "photoVideoControl_modeSelector", "photoVideoControl_photoCaptureButton",
                             "photoVideoControl_photoCount", "photoVideoControl_storageFree", "photoVideoControl_settingsButton"}) {
        QQuickItem *item = _find(control, name);
        QVERIFY2(item, name);
        const QString cut = _clippedBy(item);
        QVERIFY2(cut.isEmpty(), qPrintable(QString::fromLatin1(name) + cut));
    }
    // The free storage text fits its label.
    QQuickItem *storage = _find(control, "photoVideoControl_storageFree");
    QVERIFY2(storage->property("contentWidth").toReal() <= storage->width() + 0.5,
             qPrintable(QStringLiteral("text %1 wide in a %2 label").arg(storage->property("contentWidth").toReal()).arg(storage->width())));

    // A click on the gear opens the settings, inside the window.
    QQuickItem *gear = _find(control, "photoVideoControl_settingsButton");
    const QPointF centre = gear->mapToScene(QPointF(gear->width() / 2, gear->height() / 2));
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QTRY_VERIFY(_openPopup("photoVideoControlSettings") != nullptr);
    QObject *dialog = _openPopup("photoVideoControlSettings");
    // A Popup is not itself a QQuickItem, so its background item stands for the dialog's outline.
    auto *dialogItem = dialog->property("background").value<QQuickItem *>();
    QVERIFY(dialogItem);
    QTRY_VERIFY(_clippedBy(dialogItem).isEmpty());
    (void) QMetaObject::invokeMethod(dialog, "close");
    // Waiting for the close keeps this row's dialog from being found, or from covering the gear,
    // in the next row.
    QTRY_VERIFY(_openPopup("photoVideoControlSettings") == nullptr);
}

// The test runs itself again under xvfb-run, so it always has an X server of its own.
int main(int argc, char **argv)
{
    // A code of zero or more is the outcome of the run under xvfb-run and ends this process before
    // a QGuiApplication is made. A negative code means the tests run here.
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_DroviCameraControlOnScreen"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    tst_DroviCameraControlOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DroviCameraControlOnScreen.moc"
