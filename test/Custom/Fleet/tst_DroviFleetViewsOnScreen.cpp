// The fleet views in the running main window under a virtual X server, with two scripted aircraft
// on loopback UDP links of their own: the fleet map drawing each aircraft's route with its start,
// landing and return labels, a failed check's leg and a focused issue; the fleet GNSS panel with
// an RTK-fixed and an RTK-float aircraft (the second also with GPS2 and RTK corrections); the
// attitude page with a live attitude next to one that a zero quaternion made invalid; and the
// active aircraft's attitude card in the flight view; the fleet page's stages, which list the
// aircraft with an issue of the chosen stage first, and its way to an aircraft's own route. Screenshots
// go to $MOX_TEST_BINARY_DIR/screenshots.

#include "../DroviOnScreenSupport.h"
#include "ScreenshotTestSupport.h"
#include "../../UI/MainWindowTestSupport.h"
#include "../../Vehicle/VehicleTestSupport.h"
#include "AutoConnectSettings.h"
#include "DroviCorePlugin.h"
#include "DroviFleetController.h"
#include "DroviSettings.h"
#include "MissionManager.h"
#include "ScriptedVehicleMission.h"
#include "ScreenToolsController.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QPointer>
#include <QtQml/QJSValue>
#include <QtQml/QQmlApplicationEngine>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QVector3D>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest/QSignalSpy>

class tst_DroviFleetViewsOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void flightViewShowsTheActiveAttitude();
    void fleetMapDrawsRoutes();
    void gnssPanelShowsEachReceiver();
    void attitudePageShowsEachAircraft();
    void stagesListIssuesFirst();

private:
    QQuickItem *_item(const QString &name) const { return MainWindowTestSupport::findVisibleItem(_window->contentItem(), name); }
    QString _text(const QString &name) const { QQuickItem *item = _item(name); return item ? item->property("text").toString() : QString(); }
    void _openPage(const QString &button, const QString &page);
    void _click(QQuickItem *item);
    bool _uploadMission(Vehicle *vehicle, int lastCommand);
    void _screenshot(const QString &name);

    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    DroviSettings *_drovi = nullptr;
    VehicleTestSupport::LinkedVehicle _fixed;
    VehicleTestSupport::LinkedVehicle _floating;
};

void tst_DroviFleetViewsOnScreen::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    QVERIFY(DroviCorePlugin::registerAsCorePlugin());
    VehicleTestSupport::initApplication("tst_DroviFleetViewsOnScreen");
    SettingsManager::instance()->autoConnectSettings()->autoConnectUDP()->setRawValue(false);
    auto *const plugin = qobject_cast<DroviCorePlugin *>(MOXCorePlugin::instance());
    QVERIFY(plugin);
    _drovi = plugin->droviSettings();
    QVERIFY(_drovi);

    _window = DroviOnScreenSupport::openMainWindow(plugin, _engine);
    QVERIFY(_window);
    QVERIFY(QTest::qWaitForWindowExposed(_window));

    // Aircraft 41 stands at Home with an RTK fixed GPS1; aircraft 42 stands 90 m north of Home
    // with an RTK float GPS1. Both stream their telemetry (attitude, position, GPS, Home).
    ScriptedVehicle::Options fixed;
    fixed.systemId = 41;
    QVERIFY(_fixed.start(fixed, QStringLiteral("Fleet view link A"), [](ScriptedVehicle &vehicle) {
        (void) ScriptedVehicleMission::install(vehicle);
        vehicle.flightState().gpsFixType = 6;
    }));
    ScriptedVehicle::Options floating;
    floating.systemId = 42;
    QVERIFY(_floating.start(floating, QStringLiteral("Fleet view link B"), [](ScriptedVehicle &vehicle) {
        (void) ScriptedVehicleMission::install(vehicle);
        vehicle.flightState().gpsFixType = 5;
        vehicle.flightState().latitude += 0.0008;
    }));
    for (VehicleTestSupport::LinkedVehicle *aircraft : {&_fixed, &_floating}) {
        aircraft->scripted->setTelemetryRate(4);
        Vehicle *const vehicle = aircraft->vehicle;
        QTRY_VERIFY_WITH_TIMEOUT(vehicle->coordinate().isValid() && vehicle->homePosition().isValid(), 10000);
    }
    QVERIFY(_uploadMission(_fixed.vehicle, MAV_CMD_NAV_LAND));
    QVERIFY(_uploadMission(_floating.vehicle, MAV_CMD_NAV_RETURN_TO_LAUNCH));
}

void tst_DroviFleetViewsOnScreen::cleanupTestCase()
{
    _fixed.scripted.reset();
    _floating.scripted.reset();
    (void) VehicleTestSupport::resetStation();
    if (auto *const plugin = MOXCorePlugin::instance()) {
        plugin->deleteQmlEngine(_engine.release());
    }
}

void tst_DroviFleetViewsOnScreen::_openPage(const QString &button, const QString &page)
{
    QMetaObject::invokeMethod(_window, "closeIndicatorDrawer");
    QTRY_VERIFY(!_item("selectViewDropdown"));
    QMetaObject::invokeMethod(_window, "showToolSelectDialog");
    QTRY_VERIFY(_item("selectViewDropdown"));
    QQuickItem *const item = _item(button);
    QVERIFY2(item, qPrintable(button));
    QVERIFY(QMetaObject::invokeMethod(item, "clicked"));
    QTRY_VERIFY2(_item(page), qPrintable(page));
}

void tst_DroviFleetViewsOnScreen::_click(QQuickItem *item)
{
    QVERIFY(item);
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    DroviOnScreenSupport::clickCentre(_window, item);
}

/// Home, a takeoff to 20 m, two waypoints to the north-east and `lastCommand` (a landing beyond
/// them, or a return to launch).
bool tst_DroviFleetViewsOnScreen::_uploadMission(Vehicle *vehicle, int lastCommand)
{
    const QGeoCoordinate home = vehicle->homePosition();
    const QGeoCoordinate position = vehicle->coordinate();
    QList<MissionItem *> items;
    items << new MissionItem(0, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, 0, 0, 0, 0, home.latitude(), home.longitude(), home.altitude(), true, false);
    items << new MissionItem(1, MAV_CMD_NAV_TAKEOFF, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, 0, 0, 20, true, false);
    items << new MissionItem(2, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, position.latitude() + 0.0015,
                             position.longitude() + 0.001, 30, true, false);
    items << new MissionItem(3, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0, position.latitude() + 0.0025,
                             position.longitude() + 0.003, 30, true, false);
    items << new MissionItem(4, lastCommand, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, 0,
                             lastCommand == MAV_CMD_NAV_LAND ? position.latitude() + 0.003 : 0.0,
                             lastCommand == MAV_CMD_NAV_LAND ? position.longitude() + 0.004 : 0.0, 0, true, false);
    QSignalSpy done(vehicle->missionManager(), &PlanManager::sendComplete);
    vehicle->missionManager()->writeMissionItems(items);
    return done.wait(10000) && !done.first().first().toBool();
}

void tst_DroviFleetViewsOnScreen::_screenshot(const QString &name)
{
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    const QImage image = _window->grabWindow();
    QVERIFY(ScreenshotTestSupport::distinctColors(image) > 20);
    QVERIFY(image.save(outputDir + QLatin1Char('/') + name));
}

void tst_DroviFleetViewsOnScreen::flightViewShowsTheActiveAttitude()
{
    // The flight view's aircraft panel: a compact card of the active aircraft, following it.
    QMetaObject::invokeMethod(_window, "showFlyView");
    QTRY_VERIFY(_item("flyViewTopRightPanel"));
    MultiVehicleManager::instance()->setActiveVehicle(_fixed.vehicle);
    QTRY_VERIFY(_item("drovi_osdAttitudeCard"));
    QTRY_COMPARE(_text("drovi_attitudeStatus_41"), QStringLiteral("Live attitude"));
    QVERIFY(!_item("drovi_attitudeViewAircraft_41"));
    // The buttons to the fleet pages show their whole texts.
    for (const char *name : {"drovi_openAttitudes", "drovi_openFleet"}) {
        QQuickItem *button = _item(name);
        QVERIFY2(button, name);
        const QList<QQuickItem *> texts = button->findChildren<QQuickItem *>();
        bool labelFound = false;
        for (QQuickItem *text : texts) {
            if (text->inherits("QQuickText") && text->isVisible()) {
                labelFound = true;
                QTRY_VERIFY2(!text->property("truncated").toBool(), qPrintable(text->property("text").toString()));
                QVERIFY(text->height() <= button->height());
            }
        }
        QVERIFY2(labelFound, name);
    }
    // The numbers are written a display turn after a change, and then show the values the card
    // holds; another aircraft's card shows its own values at once.
    const auto cardValues = [this]() {
        QVariant text;
        (void) QMetaObject::invokeMethod(_item("drovi_osdAttitudeCard"), "valuesText", Q_RETURN_ARG(QVariant, text));
        return text.toString();
    };
    QTRY_COMPARE(_text("drovi_attitudeValues_41"), cardValues());
    QVERIFY(_text("drovi_attitudeValues_41").startsWith(QStringLiteral("Roll ")));
    QVERIFY(!_text("drovi_attitudeValues_41").contains(QStringLiteral("—")));
    MultiVehicleManager::instance()->setActiveVehicle(_floating.vehicle);
    QTRY_COMPARE(_text("drovi_attitudeStatus_42"), QStringLiteral("Live attitude"));
    QVERIFY(!_item("drovi_attitudeStatus_41"));
    QTRY_COMPARE(_text("drovi_attitudeValues_42"), cardValues());
    QVERIFY(!_text("drovi_attitudeValues_42").contains(QStringLiteral("—")));
}

void tst_DroviFleetViewsOnScreen::fleetMapDrawsRoutes()
{
    _openPage(QStringLiteral("drovi_fleetMenu"), QStringLiteral("drovi_fleetView"));
    QTRY_VERIFY(_item("drovi_fleetMap"));
    QCOMPARE(_text("drovi_fleetMapLegend"), QStringLiteral("Plan: thin lines · Actual track: green · Check issue: red"));

    // Each aircraft's route: start, the point above it, two waypoints and the landing for 41;
    // the return to Home for 42.
    QTRY_VERIFY(_item("drovi_fleetMapRoute_41") && _item("drovi_fleetMapRoute_42"));
    QTRY_COMPARE(_item("drovi_fleetMapRoute_41")->property("path").toList().size(), 5);
    QCOMPARE(_item("drovi_fleetMapRoute_42")->property("path").toList().size(), 5);
    QCOMPARE(_item("drovi_fleetMapRoute_42")->property("path").toList().last().value<QGeoCoordinate>().distanceTo(_floating.vehicle->homePosition()) < 0.5,
             true);
    QCOMPARE(_text("drovi_fleetMapMarkerText_41_0"), QStringLiteral("41 · Start"));
    QCOMPARE(_text("drovi_fleetMapMarkerText_41_1"), QStringLiteral("41 · Land"));
    QCOMPARE(_text("drovi_fleetMapMarkerText_42_1"), QStringLiteral("42 · RTL"));
    QVERIFY(_item("drovi_fleetMapVehicle_41"));
    QVERIFY(_item("drovi_fleetMapVehicle_42"));
    QVERIFY(!_item("drovi_fleetMapIssueLeg_41_3"));

    // The view has fitted itself to the fleet: both aircraft are inside it.
    QQuickItem *const map = _item("drovi_fleetMapView");
    QVERIFY(map);
    QTRY_VERIFY(_item("drovi_fleetMap")->property("centred").toBool());
    for (Vehicle *vehicle : {_fixed.vehicle.data(), _floating.vehicle.data()}) {
        QPointF point;
        QVERIFY(QMetaObject::invokeMethod(map, "fromCoordinate", Q_RETURN_ARG(QPointF, point), Q_ARG(QGeoCoordinate, vehicle->coordinate()),
                                          Q_ARG(bool, true)));
        QVERIFY2(!qIsNaN(point.x()) && !qIsNaN(point.y()), qPrintable(QString::number(vehicle->id())));
    }

    // A click on the status panel beside the map reaches it, also on cards made again by its filter.
    QVERIFY(_item("drovi_statusFilter")->setProperty("currentIndex", 2));
    QTRY_VERIFY(_item("drovi_statusEmpty"));
    QVERIFY(_item("drovi_statusFilter")->setProperty("currentIndex", 0));
    QTRY_VERIFY(_item("drovi_statusCard_41"));
    QQuickItem *const details = _item("drovi_statusDetails_41");
    QVERIFY(details);
    // Where the user sees it: once the window has laid out the new card.
    QVERIFY(QQuickTest::qWaitForPolish(_window));
    const QPoint centre = details->mapToScene(QPointF(details->width() / 2, details->height() / 2)).toPoint();
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, centre);
    QTRY_COMPARE(details->property("text").toString(), QStringLiteral("Hide details"));

    // A failed check at item 3 of aircraft 41 marks that leg.
    QQuickItem *const fleetMap = _item("drovi_fleetMap");
    const QVariantList rows{QVariantMap{{"vehicleId", 41}, {"checkState", "failed"}, {"uploadState", "uploaded"}, {"issueItem", 3}}};
    QVERIFY(fleetMap->setProperty("statusRows", rows));
    QTRY_VERIFY(_item("drovi_fleetMapIssueLeg_41_3"));
    QVERIFY(!_item("drovi_fleetMapIssueLeg_41_2"));

    // The status panel's issue centres the map on it, close in, with the ring.
    const QVariantList segment = _item("drovi_fleetMapIssueLeg_41_3")->property("path").toList();
    const QGeoCoordinate issue = segment.last().value<QGeoCoordinate>();
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_fleetStatusPanel"), "showIssue", Q_ARG(int, 41), Q_ARG(QVariant, QVariant::fromValue(issue))));
    QTRY_VERIFY(_item("drovi_fleetMapFocus"));
    QVERIFY(map->property("zoomLevel").toDouble() >= 17.0);
    QVERIFY(map->property("center").value<QGeoCoordinate>().distanceTo(issue) < 1.0);
    _screenshot(QStringLiteral("drovi_fleet_map.png"));

    // Fitting again shows the whole fleet, where the two badges stand apart.
    const auto inView = [map](const QGeoCoordinate &coordinate) {
        QPointF point;
        return QMetaObject::invokeMethod(map, "fromCoordinate", Q_RETURN_ARG(QPointF, point), Q_ARG(QGeoCoordinate, coordinate), Q_ARG(bool, true))
               && !qIsNaN(point.x()) && !qIsNaN(point.y());
    };
    QVERIFY(map->setProperty("zoomLevel", 19.0));
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_fleetMapFit"), "clicked"));
    QTRY_VERIFY(inView(_fixed.vehicle->coordinate()) && inView(_floating.vehicle->coordinate()) && inView(issue));
    QTRY_COMPARE(_text("drovi_fleetMapVehicleText_41"), QStringLiteral("41"));
    QTRY_COMPARE(_text("drovi_fleetMapVehicleText_42"), QStringLiteral("42"));
    // No route label covers a badge or another label: they are placed together.
    const auto coveredOnMap = [map](int atLeast) {
        QList<QPair<QString, QRectF>> shown;
        QList<QQuickItem *> pending{map};
        while (!pending.isEmpty()) {
            QQuickItem *const item = pending.takeLast();
            pending.append(item->childItems());
            const QString name = item->objectName();
            if ((name.startsWith(QLatin1String("drovi_fleetMapMarkerText_")) || name.startsWith(QLatin1String("drovi_fleetMapVehicleText_")))
                && item->isVisible() && item->parentItem()) {
                QQuickItem *const frame = item->parentItem();
                shown.append({name, frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()))});
            }
        }
        for (qsizetype i = 0; i < shown.size(); ++i) {
            for (qsizetype j = i + 1; j < shown.size(); ++j) {
                if (shown.at(i).second.intersects(shown.at(j).second)) {
                    return QStringLiteral("%1 covers %2").arg(shown.at(i).first, shown.at(j).first);
                }
            }
        }
        QStringList names;
        for (const auto &entry : std::as_const(shown)) {
            names << entry.first;
        }
        return shown.size() >= atLeast ? QString() : QStringLiteral("only %1 shown").arg(names.join(QLatin1Char(' ')));
    };
    // Both badges and the four labels apart.
    QTRY_COMPARE(coveredOnMap(6), QString());
    // Each badge is drawn over the routes that meet beneath it: its middle holds only its own
    // colour, its white text and the shades between them.
    QVERIFY(QQuickTest::qWaitForPolish(_window));
    const QImage picture = _window->grabWindow();
    for (const QString &name : {QStringLiteral("drovi_fleetMapVehicleText_41"), QStringLiteral("drovi_fleetMapVehicleText_42")}) {
        QQuickItem *const badge = _item(name)->parentItem();
        const QRectF area = badge->mapRectToScene(QRectF(0, 0, badge->width(), badge->height()));
        const qreal ratio = picture.devicePixelRatio();
        const QRect middle = QRectF(area.center().x() - area.height() / 4, area.center().y() - area.height() / 4, area.height() / 2,
                                    area.height() / 2)
                                 .toAlignedRect();
        const QColor own = badge->property("color").value<QColor>();
        const QVector3D from(own.red(), own.green(), own.blue());
        const QVector3D towardWhite = QVector3D(255, 255, 255) - from;
        double farthest = 0;
        for (int y = middle.top(); y <= middle.bottom(); ++y) {
            for (int x = middle.left(); x <= middle.right(); ++x) {
                const QColor seen = picture.pixelColor(QPoint(qRound(x * ratio), qRound(y * ratio)));
                const QVector3D offset = QVector3D(seen.red(), seen.green(), seen.blue()) - from;
                const float along = qBound(0.0f, QVector3D::dotProduct(offset, towardWhite) / towardWhite.lengthSquared(), 1.0f);
                farthest = qMax(farthest, double((offset - along * towardWhite).length()));
            }
        }
        // (The text's edges stray some way off that line of shades; a route's colour much farther.)
        QVERIFY2(farthest < 100, qPrintable(QStringLiteral("%1: a colour %2 away from the badge's own").arg(name).arg(farthest, 0, 'f', 0)));
    }
    // Zoomed out so far that they would overlap, one badge stands for both; the labels still
    // cover neither it nor each other.
    QVERIFY(map->setProperty("zoomLevel", 9.0));
    QTRY_COMPARE(_text("drovi_fleetMapVehicleText_41"), QStringLiteral("41 +1"));
    QTRY_VERIFY(!_item("drovi_fleetMapVehicle_42"));
    QTRY_COMPARE(coveredOnMap(1), QString());
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_fleetMapFit"), "clicked"));
    QTRY_VERIFY(_item("drovi_fleetMapVehicle_42"));

    // The aircraft list is the left column beside the map, as tall as the map.
    QQuickItem *const column = _item("drovi_fleetListColumn");
    QVERIFY(column);
    const QRectF columnArea = column->mapRectToScene(QRectF(0, 0, column->width(), column->height()));
    const QRectF mapArea = fleetMap->mapRectToScene(QRectF(0, 0, fleetMap->width(), fleetMap->height()));
    QVERIFY2(columnArea.right() <= mapArea.left(), qPrintable(QStringLiteral("%1 %2").arg(columnArea.right()).arg(mapArea.left())));
    QCOMPARE(columnArea.top(), mapArea.top());
    QCOMPARE(columnArea.height(), mapArea.height());
    QQuickItem *const card = _item("drovi_fleetRow_41");
    QVERIFY(card);
    const QRectF cardArea = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    QVERIFY(columnArea.contains(cardArea.topLeft()) && (cardArea.right() <= columnArea.right()));
    QQuickItem *const route = _item("drovi_fleetIndependentRoute_41");
    QVERIFY(route);
    QVERIFY2(route->mapRectToScene(QRectF(0, 0, route->width(), route->height())).right() <= columnArea.right(),
             qPrintable(QStringLiteral("%1 %2 %3").arg(route->mapRectToScene(QRectF(0, 0, route->width(), route->height())).right()).arg(columnArea.right()).arg(cardArea.right())));
}

void tst_DroviFleetViewsOnScreen::gnssPanelShowsEachReceiver()
{
    // Aircraft 42's second receiver and its RTK corrections.
    _floating.scripted->send([](uint32_t system, uint8_t component, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_gps2_raw_pack_chan(system, component, channel, message, 0, 6, 473985000, 85455940, 488000, 60, 100, 0, 0, 17, 2, 0,
                                              0, 0, 0, 0, 0, 0);
    });
    _floating.scripted->send([](uint32_t system, uint8_t component, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_gps_rtk_pack_chan(system, component, channel, message, 0, 0, 0, 0, 2, 1, 5, 0, 0, 0, 0, 0, 1500);
    });

    _openPage(QStringLiteral("drovi_fleetMenu"), QStringLiteral("drovi_fleetView"));
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_fleetRtkStatus"), "clicked"));
    QTRY_VERIFY(_item("drovi_gnssPanel"));
    QTRY_COMPARE(_text("drovi_gnssSummary"), QStringLiteral("Aircraft 2 · Online 2 · GPS1 RTK fixed 1 · Float 1 · Stale 0"));
    QTRY_COMPARE(_text("drovi_gnssReceiver_41_1"), QStringLiteral("GPS1 · RTK fixed"));
    QCOMPARE(_text("drovi_gnssReceiver_42_1"), QStringLiteral("GPS1 · RTK float"));
    QTRY_VERIFY(_item("drovi_gnssReceiver_42_2"));
    QVERIFY(!_item("drovi_gnssReceiver_41_2"));
    QVERIFY(_text("drovi_gnssDetails_41_1").startsWith(QStringLiteral("Satellites 12 · HDOP 0.80 · ")));
    QVERIFY(_text("drovi_gnssDetails_41_1").contains(QStringLiteral("Corrections — Hz")));
    QVERIFY(_text("drovi_gnssDetails_41_1").contains(QStringLiteral(" · Updated ")));
    // A refresh (the reports' age moves on every second) changes the receiver's texts, not its
    // lines: they are not made anew at each refresh. (Waited for by the model's changes: the
    // shown age, to a tenth of a second, can read the same for a while when the reports come
    // in step with the refresh.)
    const QPointer<QQuickItem> details = _item("drovi_gnssDetails_41_1");
    auto *const gnssModel = _item("drovi_gnssPanel")->property("model").value<QAbstractItemModel *>();
    QVERIFY(gnssModel);
    QSignalSpy refreshed(gnssModel, &QAbstractItemModel::dataChanged);
    QTRY_VERIFY(refreshed.count() >= 2 * gnssModel->rowCount());
    QVERIFY(QQuickTest::qWaitForPolish(_window));
    QVERIFY(details);
    QCOMPARE(_item("drovi_gnssDetails_41_1"), details.data());
    QVERIFY(details->property("text").toString().contains(QStringLiteral(" · Updated ")));
    _screenshot(QStringLiteral("drovi_fleet_gnss.png"));

    // "GPS1 not RTK fixed" leaves the float aircraft alone; "GPS1 reports stale" none.
    QQuickItem *const filter = _item("drovi_gnssFilter");
    QVERIFY(filter->setProperty("currentIndex", 1));
    QTRY_VERIFY(!_item("drovi_gnssCard_41"));
    QVERIFY(_item("drovi_gnssCard_42"));
    QVERIFY(!_item("drovi_gnssEmpty"));
    QVERIFY(filter->setProperty("currentIndex", 2));
    QTRY_COMPARE(_text("drovi_gnssEmpty"), QStringLiteral("No aircraft match this filter"));

    // "View aircraft" makes it the active aircraft.
    QVERIFY(filter->setProperty("currentIndex", 0));
    QTRY_VERIFY(_item("drovi_gnssView_42"));
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_gnssView_42"), "clicked"));
    QTRY_COMPARE(MultiVehicleManager::instance()->activeVehicle(), _floating.vehicle.data());
    QObject *dialog = _item("drovi_gnssPanel");
    while (dialog && !dialog->inherits("QQuickPopup")) {
        dialog = dialog->parent();
    }
    QVERIFY(dialog);
    QVERIFY(QMetaObject::invokeMethod(dialog, "close"));
    QTRY_VERIFY(!_item("drovi_gnssPanel"));
}

void tst_DroviFleetViewsOnScreen::attitudePageShowsEachAircraft()
{
    _drovi->advancedSettings()->setRawValue(true);
    _openPage(QStringLiteral("drovi_attitudeMenu"), QStringLiteral("drovi_attitudeView"));
    QTRY_COMPARE(_text("drovi_attitudeTitle"), QStringLiteral("All attitudes · 2 connected"));
    QVERIFY(!_item("drovi_attitudeWaiting"));
    QTRY_COMPARE(_text("drovi_attitudeStatus_41"), QStringLiteral("Live attitude"));
    QTRY_VERIFY(_item("drovi_attitudeCard_41") && MainWindowTestSupport::findVisibleItem(_item("drovi_attitudeCard_41"), QStringLiteral("drovi_attitudeIndicator")));
    QVERIFY(!_item("drovi_attitudeNoLive_41"));
    QVERIFY(_text("drovi_attitudeValues_41").startsWith(QStringLiteral("Roll ")));
    QVERIFY(!_text("drovi_attitudeValues_41").contains(QStringLiteral("—")));

    QTRY_COMPARE(_text("drovi_attitudeStatus_42"), QStringLiteral("Live attitude"));

    // Aircraft 42 turns to quaternions with a zero one: its attitude is not live from then on,
    // although its ATTITUDE messages go on.
    _floating.scripted->send([](uint32_t system, uint8_t component, uint8_t channel, mavlink_message_t *message) {
        const float zero[4] = {0, 0, 0, 0};
        (void) mavlink_msg_attitude_quaternion_pack_chan(system, component, channel, message, 0, 0, 0, 0, 0, 0, 0, 0, zero);
    });
    QTRY_COMPARE(_text("drovi_attitudeStatus_42"), QStringLiteral("Attitude stale / invalid"));
    QVERIFY(_item("drovi_attitudeNoLive_42"));
    QCOMPARE(_text("drovi_attitudeValues_42"), QStringLiteral("Roll — · Pitch — · Heading —"));
    _screenshot(QStringLiteral("drovi_fleet_attitudes.png"));

    // "View aircraft" makes the card's aircraft active and shows the flight view.
    QVERIFY(QMetaObject::invokeMethod(_item("drovi_attitudeViewAircraft_41"), "clicked"));
    QTRY_COMPARE(MultiVehicleManager::instance()->activeVehicle(), _fixed.vehicle.data());
    QTRY_VERIFY(!_item("drovi_attitudeView"));
    _drovi->advancedSettings()->setRawValue(false);
}

namespace {

/// Whether a status row has an issue of a stage of the fleet page, told from the row's keys.
bool hasStageIssue(const QVariantMap &row, int stage)
{
    const bool connected = row.value("connected").toBool();
    const QString upload = row.value("uploadState").toString();
    const QString check = row.value("checkState").toString();
    switch (stage) {
    case 0: // Connection
        return !connected || !row.value("fresh").toBool() || !row.value("identity").toString().isEmpty()
               || !row.value("parametersReady").toBool();
    case 1: // Planning
        return connected && (row.value("missionCount").toInt() == 0);
    case 2: // Upload / readback
        return (upload == "failed") || (upload == "mismatch") || (upload == "missing");
    case 3: // Preflight
        return (check == "failed") || (check == "invalid");
    case 4: // Execution
        return row.value("unsentStopped").toBool()
               || (row.value("attention").toBool() && row.value("fresh").toBool() && row.value("identity").toString().isEmpty()
                   && (check != "failed"));
    case 5: // Recovery
        return row.value("inBatch").toBool() && row.value("canRecover").toBool() && !row.value("recovered").toBool();
    }
    return false;
}

} // namespace

void tst_DroviFleetViewsOnScreen::stagesListIssuesFirst()
{
    auto *const plugin = qobject_cast<DroviCorePlugin *>(MOXCorePlugin::instance());
    DroviFleetAudit *const audit = plugin->fleetController()->audit();
    // Aircraft 42's check failed at a waypoint 200 m north of it.
    const QGeoCoordinate issue = _floating.vehicle->coordinate().atDistanceAndAzimuth(200, 0);
    audit->recordPreflight(42, QStringLiteral("failed"), QStringLiteral("Segment 3 passes too close to aircraft 41"), 3, issue);

    _openPage(QStringLiteral("drovi_fleetMenu"), QStringLiteral("drovi_fleetView"));
    MultiVehicleManager::instance()->setActiveVehicle(_fixed.vehicle);
    QTRY_COMPARE(_text("drovi_fleetViewing"), QStringLiteral("Viewing: Aircraft 41"));
    QCOMPARE(_item("drovi_fleetAddSimulated") != nullptr, ScreenToolsController::isDebug());

    // Each stage as the user picks it: its count and the cards, those with an issue first, then
    // by id, as the journal's rows give them; the stage's own buttons in the action bar.
    const QStringList stages{"Connection", "Planning", "Upload / readback", "Preflight", "Execution", "Recovery"};
    for (int stage = 0; stage < stages.size(); ++stage) {
        QQuickItem *const button = _item(QStringLiteral("drovi_fleetStage_%1").arg(stage));
        _click(button);
        QTRY_VERIFY2(button->property("checked").toBool(), qPrintable(stages.at(stage)));

        QList<int> withIssue;
        QList<int> without;
        for (const QVariant &entry : audit->rows()) {
            const QVariantMap row = entry.toMap();
            (hasStageIssue(row, stage) ? withIssue : without).append(row.value("vehicleId").toInt());
        }
        QCOMPARE(withIssue.size() + without.size(), 2);
        if (stage == 3) {
            QCOMPARE(withIssue, QList<int>{42});
        }
        QTRY_COMPARE(_text(button->objectName()), stages.at(stage) + QStringLiteral(" · %1 issues").arg(withIssue.size()));
        const QList<int> order = withIssue + without;
        QTRY_VERIFY2(_item(QStringLiteral("drovi_fleetRow_%1").arg(order.first())) && _item(QStringLiteral("drovi_fleetRow_%1").arg(order.last()))
                         && (_item(QStringLiteral("drovi_fleetRow_%1").arg(order.first()))->y()
                             < _item(QStringLiteral("drovi_fleetRow_%1").arg(order.last()))->y()),
                     qPrintable(stages.at(stage)));
        for (const int id : withIssue) {
            QTRY_VERIFY(_item(QStringLiteral("drovi_fleetStageIssue_%1").arg(id)));
        }
        QTRY_COMPARE(_item("drovi_fleetStageNoIssues") != nullptr, withIssue.isEmpty());
        QCOMPARE(_item("drovi_fleetConfigureConnections") != nullptr, stage == 0);
        QCOMPARE(_item("drovi_fleetReadback") != nullptr, stage == 2);
    }

    // The preflight issue centres the map on the failed waypoint.
    _click(_item(QStringLiteral("drovi_fleetStage_3")));
    QTRY_COMPARE(_text("drovi_fleetStageIssue_42"),
                 QStringLiteral("Aircraft 42 · Check failed · Segment 3 passes too close to aircraft 41"));
    _click(_item("drovi_fleetStageIssue_42"));
    QTRY_VERIFY(_item("drovi_fleetMapFocus"));
    QTRY_VERIFY(_item("drovi_fleetMapView")->property("center").value<QGeoCoordinate>().distanceTo(issue) < 1.0);
    _screenshot(QStringLiteral("drovi_fleet_stages.png"));

    // "Independent route" makes the card's aircraft active and shows the plan view.
    _click(_item("drovi_fleetIndependentRoute_42"));
    QTRY_COMPARE(MultiVehicleManager::instance()->activeVehicle(), _floating.vehicle.data());
    QTRY_VERIFY(_item("mainView_plan"));
    QTRY_VERIFY(!_item("drovi_fleetView"));
}

int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    tst_DroviFleetViewsOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DroviFleetViewsOnScreen.moc"
