// The fly view's map navigation in the main window with a flying scripted vehicle: the map tools
// strip (measure, map source, overview), the follow panel and map scale row, the occluder
// rectangles handed to the map, the vehicle brought out from under a widget, the small
// picture's zoom, the coordinate converter and each vehicle's plan on the map (built only for a
// vehicle holding a mission). A screenshot of the tools in use is kept in the
// build folder ("screenshots").

#include "ScreenshotTestSupport.h"
#include "../UI/MainWindowTestSupport.h"
#include "../Vehicle/VehicleTestSupport.h"
#include "AerivonQmlGlobal.h"
#include "MapPositionTracker.h"
#include "MultiVehicleManager.h"
#include "Vehicle.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleMission.h"
#include "ScriptedVehicleParameters.h"
#include "TileMapItem.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtPositioning/QGeoCoordinate>
#include <QtQuick/QQuickItem>
#include <QtCore/QPointer>
#include <QtTest/QTest>

class tst_FlyViewMapTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void measureFromTheToolsStrip();
    void overviewAndMapSourceDialogs();
    void followPanelAndNavigation();
    void fitsShowEverythingClearOfTheWidgets_data();
    void fitsShowEverythingClearOfTheWidgets();
    void occludersReachTheMap();
    void vehicleIsBroughtOutFromUnderAWidget();
    void pictureShowsMoreContext();
    void coordinateConverter();
    void planControllerOnlyForAVehicleWithAMission();

private:
    QQuickItem *_item(const char *objectName) const
    {
        QQuickItem *found = MainWindowTestSupport::findVisibleItem(_window->contentItem(), QLatin1String(objectName));
        // Popups live in the window's overlay.
        return found ? found : MainWindowTestSupport::findVisibleItem(QQuickWindowPrivateOverlay(), QLatin1String(objectName));
    }
    QQuickItem *QQuickWindowPrivateOverlay() const
    {
        // The overlay is a child of the content item's parent (the window's root item).
        return _window->contentItem()->parentItem();
    }
    // Dialogs are popups: objects, not items; open while visible.
    bool _popupOpen(const char *objectName) const
    {
        const QList<QObject *> found = _window->findChildren<QObject *>(QLatin1String(objectName));
        for (QObject *popup : found) {
            if (popup->property("visible").toBool()) {
                return true;
            }
        }
        return false;
    }
    QObject *_popup(const char *objectName) const
    {
        for (QObject *popup : _window->findChildren<QObject *>(QLatin1String(objectName))) {
            if (popup->property("visible").toBool()) {
                return popup;
            }
        }
        return nullptr;
    }
    void _click(QQuickItem *item)
    {
        QVERIFY(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    QVariant _call(QObject *object, const char *method, const QVariant &argument = QVariant())
    {
        QVariant result;
        if (argument.isValid()) {
            QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, argument));
        } else {
            QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result));
        }
        return result;
    }
    QPointF _vehiclePoint() const
    {
        return _map->fromCoordinate(MultiVehicleManager::instance()->activeVehicle()->coordinate(), false);
    }

    QString _outputDir;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    QQuickItem *_layer = nullptr;
    TileMapItem *_map = nullptr;
    VehicleTestSupport::LinkedVehicle _linked;
};

void tst_FlyViewMapTools::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "the test runs under a virtual X server (xvfb-run)");
    VehicleTestSupport::initApplication("tst_FlyViewMapTools");
    Vehicle::setInitialConnectEnabled(true);
    _outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(_outputDir));

    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->setWidth(1400);
    _window->setHeight(860);
    QVERIFY(QTest::qWaitForWindowExposed(_window));

    ScriptedVehicle::Options options;
    options.systemId = 1;
    options.heartbeatIntervalMs = 500;
    options.telemetryRateHz = 10;
    _linked.config = VehicleTestSupport::connectUdp(QStringLiteral("Map tools vehicle"));
    QVERIFY(_linked.config);
    _linked.scripted = std::make_unique<ScriptedVehicle>(options);
    ScriptedVehicle &scripted = *_linked.scripted;
    (void) ScriptedVehicleCommands::install(scripted);
    ScriptedVehicleMission::install(scripted)->addWaypoints(4);
    ScriptedVehicleParameters::install(scripted)->addDefaultParameters(20);
    VehicleTestSupport::serveFtpWithoutParameterPack(scripted);
    scripted.setArmed(true);
    scripted.flightState().customMode = 5;  // LOITER
    scripted.flightState().relativeAltitude = 30.0;
    scripted.flightState().systemStatus = MAV_STATE_ACTIVE;
    const quint16 stationPort = static_cast<UDPConfiguration *>(_linked.config.get())->localPort();
    QVERIFY(scripted.startUdp(stationPort));
    scripted.sendHeartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle() != nullptr, 10000);
    Vehicle *vehicle = MultiVehicleManager::instance()->activeVehicle();
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->isInitialConnectComplete(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->coordinate().isValid(), 10000);

    _layer = _item("flyViewWidgetLayer");
    QVERIFY(_layer);
    _map = qobject_cast<TileMapItem *>(_item("flyView_map"));
    QVERIFY(_map);
    // Fits and locates pause following; a short pause keeps the test quick.
    auto *tracker = qobject_cast<MapPositionTracker *>(_map->property("positionTracker").value<QObject *>());
    QVERIFY(tracker);
    tracker->setFollowPauseInterval(1000);
}

void tst_FlyViewMapTools::cleanupTestCase()
{
    _linked.scripted.reset();
    (void) VehicleTestSupport::resetStation();
    _engine.reset();
}

void tst_FlyViewMapTools::measureFromTheToolsStrip()
{
    QQuickItem *measure = _item("drovi_flyMeasureAction");
    QVERIFY(_item("drovi_flyMapSourceAction"));
    QVERIFY(_item("drovi_flyOverviewAction"));
    // The map tools sit under the guided-action strip.
    QQuickItem *strip = _item("flyToolStrip");
    QQuickItem *tools = _item("flyMapToolStrip");
    QVERIFY(strip && tools);
    QVERIFY(tools->mapToScene(QPointF(0, 0)).y() >= strip->mapToScene(QPointF(0, strip->height())).y());

    _click(measure);
    QObject *measurement = _layer->property("mapNavigation").value<QObject *>()->property("measurement").value<QObject *>();
    QVERIFY(measurement);
    QTRY_VERIFY(measurement->property("active").toBool());
    QVERIFY(measure->property("checked").toBool());
    QTRY_VERIFY(_item("drovi_flyMeasurementPanel") != nullptr);
    QCOMPARE(_item("drovi_flyMeasurementResult")->property("text").toString(), QStringLiteral("Select start point A on the map"));

    // Two clicks on the map pick A and B; no guided action panel opens meanwhile.
    const QPointF a = _map->mapToScene(QPointF(_map->width() * 0.45, _map->height() * 0.55));
    const QPointF b = _map->mapToScene(QPointF(_map->width() * 0.65, _map->height() * 0.45));
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, a.toPoint());
    QTRY_COMPARE(_item("drovi_flyMeasurementResult")->property("text").toString(), QStringLiteral("Select endpoint B on the map"));
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, b.toPoint());
    QTRY_VERIFY(measurement->property("complete").toBool());
    QVERIFY(_item("mapClickGoto") == nullptr);
    const QString result = _item("drovi_flyMeasurementResult")->property("text").toString();
    QVERIFY2(result.startsWith(QStringLiteral("Distance ")) && result.contains(QStringLiteral(" m · Initial bearing ")) && result.endsWith(QChar(0x00b0)),
             qPrintable(result));
    QVERIFY(_item("flyView_measurement") != nullptr);

    // The scale shows again for a while after each recalculation.
    QQuickItem *scale = _item("flyViewMapScale");
    QVERIFY(scale);
    QMetaObject::invokeMethod(scale, "calculateScale");
    QTRY_COMPARE(scale->opacity(), 1.0);
    QVERIFY(!scale->property("scaleLabel").toString().isEmpty());
    QTest::qWait(400);
    QVERIFY(_window->grabWindow().save(_outputDir + QStringLiteral("/flyview_map_tools.png")));

    // "Clear" keeps measuring from scratch; "Finish" ends it and unchecks the tool.
    _click(_item("drovi_flyClearMeasurement"));
    QTRY_COMPARE(_item("drovi_flyMeasurementResult")->property("text").toString(), QStringLiteral("Select start point A on the map"));
    _click(_item("drovi_flyFinishMeasurement"));
    QTRY_VERIFY(!measurement->property("active").toBool());
    QTRY_VERIFY(!measure->property("checked").toBool());
    QTRY_VERIFY(_item("drovi_flyMeasurementPanel") == nullptr);
}

void tst_FlyViewMapTools::overviewAndMapSourceDialogs()
{
    _click(_item("drovi_flyOverviewAction"));
    QTRY_VERIFY(_popupOpen("drovi_mapOverviewDialog"));
    QQuickItem *allAircraft = _item("drovi_fitAllAircraft");
    QVERIFY(allAircraft);
    QTRY_COMPARE(allAircraft->property("text").toString(), QStringLiteral("All aircraft (1)"));
    QCOMPARE(_item("drovi_mapOverviewNote")->property("text").toString(), QStringLiteral("Following pauses for 10 seconds."));
    QTest::qWait(300);
    QVERIFY(_window->grabWindow().save(_outputDir + QStringLiteral("/flyview_map_overview.png")));

    // Moved far away, the fit brings the aircraft back into view and closes the dialog.
    _map->setCenter(QGeoCoordinate(10, 10));
    _click(allAircraft);
    QTRY_VERIFY(!_popupOpen("drovi_mapOverviewDialog"));
    const QPointF vehicle = _vehiclePoint();
    QVERIFY2(QRectF(0, 0, _map->width(), _map->height()).contains(vehicle), qPrintable(QStringLiteral("%1,%2").arg(vehicle.x()).arg(vehicle.y())));

    _click(_item("drovi_flyMapSourceAction"));
    QTRY_VERIFY(_popupOpen("drovi_mapSourceDialog"));
    QVERIFY(_item("drovi_mapProviderSelector") != nullptr);
    QVERIFY(_item("drovi_mapTypeSelector") != nullptr);
    QVERIFY(_item("drovi_mapElevationProviderSelector") == nullptr);
    QTest::qWait(300);
    QVERIFY(_window->grabWindow().save(_outputDir + QStringLiteral("/flyview_map_source.png")));
    QMetaObject::invokeMethod(_popup("drovi_mapSourceDialog"), "close");
    QTRY_VERIFY(!_popupOpen("drovi_mapSourceDialog"));
}

void tst_FlyViewMapTools::followPanelAndNavigation()
{
    QVERIFY(_item("drovi_mapFollowPanel"));
    QTRY_COMPARE(_item("drovi_followActiveAircraft")->property("text").toString(), QStringLiteral("Follow aircraft 1"));
    QVERIFY(_item("flyViewMapScale") != nullptr);

    // Locate: the vehicle comes to the middle of the map, the zoom stays.
    _map->setCenter(QGeoCoordinate(10, 10));
    const double zoom = _map->zoomLevel();
    _click(_item("drovi_flyLocateAircraft"));
    QTRY_VERIFY(QLineF(_vehiclePoint(), QPointF(_map->width() / 2, _map->height() / 2)).length() < 2);
    QCOMPARE(_map->zoomLevel(), zoom);

    // Zoom buttons, disabled at the limit; zooming past the limit reports failure.
    _click(_item("drovi_flyZoomIn"));
    QTRY_COMPARE(_map->zoomLevel(), zoom + 0.5);
    _map->setZoomLevel(_map->maximumZoomLevel());
    QTRY_VERIFY(!_item("drovi_flyZoomIn")->isEnabled());
    QVERIFY(_item("drovi_flyZoomOut")->isEnabled());
    QCOMPARE(_call(_layer, "zoomMapBy", 0.5).toBool(), false);
    _map->setZoomLevel(zoom);

    // Invalid places and a missing route are refused.
    QCOMPARE(_call(_layer, "inspectMapAt", QVariant::fromValue(QGeoCoordinate())).toBool(), false);
    QCOMPARE(_call(_layer, "fitCoordinates", QVariantList{}).toBool(), false);
    // The vehicle's mission was read: the route start is the first waypoint.
    QTRY_VERIFY(_item("drovi_flyLocateRoute")->isEnabled());
    QVERIFY(_call(_layer, "fitCompleteRoute").toBool());
    QVERIFY(_call(_layer, "locateRouteStart").toBool());
}

void tst_FlyViewMapTools::fitsShowEverythingClearOfTheWidgets_data()
{
    QTest::addColumn<QString>("shape");
    QTest::newRow("the route") << QStringLiteral("route");
    QTest::newRow("a line east to west") << QStringLiteral("wide");
    QTest::newRow("a line north to south") << QStringLiteral("tall");
    QTest::newRow("a box") << QStringLiteral("box");
}

void tst_FlyViewMapTools::fitsShowEverythingClearOfTheWidgets()
{
    QFETCH(QString, shape);

    // After the fit every point lies on the map below the toolbar, under none of the widgets.
    QList<QGeoCoordinate> points;
    if (shape == QLatin1String("route")) {
        QObject *plan = _layer->property("planMasterController").value<QObject *>();
        QVERIFY(plan);
        auto *items = plan->property("missionController").value<QObject *>()->property("visualItems").value<QAbstractItemModel *>();
        QVERIFY(items);
        const int objectRole = items->roleNames().key(QByteArrayLiteral("object"));
        for (int row = 1; row < items->rowCount(); ++row) {
            const QObject *item = items->data(items->index(row, 0), objectRole).value<QObject *>();
            if (item->property("specifiesCoordinate").toBool()) {
                points.append(item->property("coordinate").value<QGeoCoordinate>());
            }
        }
        QVERIFY(points.size() >= 2);
        QVERIFY(_call(_layer, "fitCompleteRoute").toBool());
    } else {
        const QGeoCoordinate centre = MultiVehicleManager::instance()->activeVehicle()->coordinate();
        const double east = (shape == QLatin1String("tall")) ? 0 : 0.05;
        const double north = (shape == QLatin1String("wide")) ? 0 : 0.03;
        points = {QGeoCoordinate(centre.latitude() + north, centre.longitude() - east),
                  QGeoCoordinate(centre.latitude() - north, centre.longitude() + east)};
        if (shape == QLatin1String("box")) {
            points += {QGeoCoordinate(centre.latitude() + north, centre.longitude() + east),
                       QGeoCoordinate(centre.latitude() - north, centre.longitude() - east)};
        }
        QVariantList list;
        for (const QGeoCoordinate &point : std::as_const(points)) {
            list.append(QVariant::fromValue(point));
        }
        QVERIFY(_call(_layer, "fitCoordinates", list).toBool());
    }
    const QVariantList covers = _map->property("occluders").toList();
    QVERIFY(!covers.isEmpty());
    const QRectF map(0, 0, _map->width(), _map->height());
    for (const QGeoCoordinate &point : std::as_const(points)) {
        const QPointF shown = _map->fromCoordinate(point, false);
        const QString where = QStringLiteral("%1,%2").arg(shown.x()).arg(shown.y());
        QVERIFY2(map.contains(shown) && shown.y() >= _layer->y(), qPrintable(where));
        for (const QVariant &cover : covers) {
            QVERIFY2(!cover.toRectF().contains(shown), qPrintable(where));
        }
    }
}

void tst_FlyViewMapTools::occludersReachTheMap()
{
    QObject *occluders = _layer->property("occluders").value<QObject *>();
    QVERIFY(occluders);
    // The guided strip and the map tools below it are one rectangle.
    QQuickItem *tools = _item("flyMapToolStrip");
    const QRectF strip = occluders->property("toolStrip").toRectF();
    QCOMPARE(strip.bottom(), tools->y() + tools->height());
    QVERIFY(strip.height() > tools->height());
    // The scale row sits to the right of the strip.
    const QRectF scale = occluders->property("mapScale").toRectF();
    QVERIFY(scale.width() > 0);
    QVERIFY(scale.x() >= strip.right());

    // The map gets the same rectangles in its own coordinates.
    const QVariantList all = occluders->property("all").toList();
    const QVariantList onMap = _map->property("occluders").toList();
    QCOMPARE(onMap.size(), all.size());
    const QPointF offset(_layer->x(), _layer->y());
    for (int i = 0; i < all.size(); ++i) {
        QCOMPARE(onMap.at(i).toRectF(), all.at(i).toRectF().translated(offset));
    }

    // The measurement panel lengthens the scale's rectangle while it shows.
    QVERIFY(_call(_layer, "toggleMeasurement").toBool());
    QTRY_VERIFY(occluders->property("mapScale").toRectF().height() > scale.height());
    QVERIFY(_call(_layer, "toggleMeasurement").toBool());
    QTRY_COMPARE(occluders->property("mapScale").toRectF().height(), scale.height());

    // The custom layer lies over the widget layer, learns the same occluders and the map, and
    // what its own controls cover joins the map's rectangles after the widgets'.
    QQuickItem *custom = _item("flyView_customLayer");
    QCOMPARE(QRectF(custom->position(), custom->size()), QRectF(_layer->position(), _layer->size()));
    QVERIFY(custom->z() >= _layer->z());
    QCOMPARE(custom->property("occluders").value<QObject *>(), occluders);
    QCOMPARE(custom->property("mapControl").value<QObject *>(), static_cast<QObject *>(_map));
    const QRectF panel(40, 60, 120, 80);
    custom->setProperty("customOccluders", QVariantList{panel});
    QTRY_COMPARE(_map->property("occluders").toList().size(), all.size() + 1);
    QCOMPARE(_map->property("occluders").toList().constLast().toRectF(), panel.translated(offset));
    custom->setProperty("customOccluders", QVariantList{});
    QTRY_COMPARE(_map->property("occluders").toList().size(), all.size());
}

void tst_FlyViewMapTools::vehicleIsBroughtOutFromUnderAWidget()
{
    QObject *tracker = _map->property("positionTracker").value<QObject *>();
    QVERIFY(tracker);
    // Let any follow pause of the previous steps run out.
    QTRY_VERIFY_WITH_TIMEOUT(!qobject_cast<MapPositionTracker *>(tracker)->followPaused(), 15000);
    // With the vehicle (holding its altitude) and the map standing still, nothing checks whether
    // the vehicle is in view.
    ScriptedVehicle::FlightState &flight = _linked.scripted->flightState();
    flight.targetRelativeAltitude = flight.relativeAltitude;
    QObject *followCheck = _map->findChild<QObject *>(QStringLiteral("flyViewMap_followCheck"));
    QVERIFY(followCheck);
    QTRY_VERIFY_WITH_TIMEOUT(!followCheck->property("running").toBool(), 30000);

    // Put the vehicle under the bottom-right instruments: moving the map makes the check run.
    QObject *occluders = _layer->property("occluders").value<QObject *>();
    const QRectF bottomRight = occluders->property("bottomRight").toRectF().translated(_layer->x(), _layer->y());
    QVERIFY(bottomRight.width() > 0);
    _map->alignCoordinateToPoint(MultiVehicleManager::instance()->activeVehicle()->coordinate(), bottomRight.center());
    QVERIFY(followCheck->property("running").toBool());
    auto covered = [&]() {
        const QPointF point = _vehiclePoint();
        for (const QVariant &rect : _map->property("occluders").toList()) {
            if (rect.toRectF().contains(point)) {
                return true;
            }
        }
        return false;
    };
    QVERIFY(covered());
    // Within the check period and the 1 s animation.
    QTRY_VERIFY_WITH_TIMEOUT(!covered(), 15000);
}

void tst_FlyViewMapTools::pictureShowsMoreContext()
{
    _map->setZoomLevel(15);
    QTRY_COMPARE(AerivonQmlGlobal::flightMapZoom(), 15.0);
    _map->setProperty("pipMode", true);
    QCOMPARE(_map->zoomLevel(), 12.0);
    QCOMPARE(AerivonQmlGlobal::flightMapZoom(), 15.0);
    _map->setProperty("pipMode", false);
    QCOMPARE(_map->zoomLevel(), 15.0);
    // At a low zoom the picture keeps it.
    _map->setZoomLevel(2.5);
    _map->setProperty("pipMode", true);
    QCOMPARE(_map->zoomLevel(), 2.5);
    _map->setProperty("pipMode", false);
    _map->setZoomLevel(15);
}

// The converter comes from the plan view module when it is there; without it the fly view says
// so in the log and carries on.
void tst_FlyViewMapTools::coordinateConverter()
{
    _map->setCenter(QGeoCoordinate(47.1, 8.2));
    const QVariant opened = _call(_layer, "openCoordinateConverter");
    QObject *converter = opened.value<QObject *>();
    if (!converter) {
        QVERIFY(_item("flyViewWidgetLayer") != nullptr);
        return;
    }
    const QGeoCoordinate initial = converter->property("initialCoordinate").value<QGeoCoordinate>();
    QVERIFY(qAbs(initial.latitude() - 47.1) < 1e-6 && qAbs(initial.longitude() - 8.2) < 1e-6);
    const QGeoCoordinate target(46.5, 7.5);
    QVERIFY(QMetaObject::invokeMethod(converter, "centerRequested", Q_ARG(QGeoCoordinate, target))
            || QMetaObject::invokeMethod(converter, "centerRequested", Q_ARG(QVariant, QVariant::fromValue(target))));
    QTRY_VERIFY(qAbs(_map->center().latitude() - 46.5) < 1e-6);
}

void tst_FlyViewMapTools::planControllerOnlyForAVehicleWithAMission()
{
    // A second vehicle that flies no mission joins the first (four waypoints).
    ScriptedVehicle::Options options;
    options.systemId = 2;
    options.heartbeatIntervalMs = 500;
    ScriptedVehicle second(options);
    (void) ScriptedVehicleMission::install(second);
    ScriptedVehicleParameters::install(second)->addDefaultParameters(20);
    VehicleTestSupport::serveFtpWithoutParameterPack(second);
    QVERIFY(second.startUdp(static_cast<UDPConfiguration *>(_linked.config.get())->localPort()));
    second.sendHeartbeat();
    Vehicle *secondVehicle = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((secondVehicle = MultiVehicleManager::instance()->getVehicleById(2)) != nullptr, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(secondVehicle->isInitialConnectComplete(), 30000);

    QQuickItem *withMission = nullptr;
    QQuickItem *without = nullptr;
    // Without a plan the vehicle's layer is there but hidden (out of the scene that is drawn).
    QTRY_VERIFY_WITH_TIMEOUT((withMission = _item("drovi_flyPlanItems_1"))
                                 && (without = MainWindowTestSupport::findItem(_window->contentItem(), QStringLiteral("drovi_flyPlanItems_2"))), 10000);
    QVERIFY(!without->isVisible());
    QObject *plan = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((plan = withMission->property("planMasterController").value<QObject *>()), 10000);
    QCOMPARE(plan->property("managerVehicle").value<QObject *>(), MultiVehicleManager::instance()->getVehicleById(1));
    // The active vehicle's mission is the fly view's own plan: it is not taken in a second time.
    QObject *flyViewPlan = _window->findChild<QObject *>(QStringLiteral("flyView_planMasterController"));
    QVERIFY(flyViewPlan);
    QCOMPARE(plan, flyViewPlan);
    QObject *mission = plan->property("missionController").value<QObject *>();
    // Home (item 0 of this autopilot's missions) and the three items after it.
    QTRY_COMPARE_WITH_TIMEOUT(mission->property("visualItems").value<QObject *>()->property("count").toInt(), 4, 10000);
    QVERIFY(!without->property("planMasterController").value<QObject *>());

    // Asked for, the controller of the vehicle without a mission is built and holds its (empty) plan.
    QVariant asked;
    QVERIFY(QMetaObject::invokeMethod(without, "ensurePlanMasterController", Q_RETURN_ARG(QVariant, asked)));
    QObject *built = asked.value<QObject *>();
    QVERIFY(built);
    QCOMPARE(without->property("planMasterController").value<QObject *>(), built);
    QCOMPARE(built->property("managerVehicle").value<QObject *>(), secondVehicle);
    QVERIFY(!built->property("containsItems").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(without->isVisible(), 10000);
    QVERIFY(QMetaObject::invokeMethod(without, "ensurePlanMasterController", Q_RETURN_ARG(QVariant, asked)));
    QCOMPARE(asked.value<QObject *>(), built);

    // The second vehicle becomes the active one: the fly view's plan serves it now, and the
    // controller of its own goes (kept, it would take in every download of the same mission a
    // second time). The first vehicle's mission, no longer the fly view's, gets one of its own.
    const QPointer<QObject> ownOfSecond(built);
    Vehicle *firstVehicle = MultiVehicleManager::instance()->getVehicleById(1);
    MultiVehicleManager::instance()->setActiveVehicle(secondVehicle);
    QTRY_COMPARE_WITH_TIMEOUT(without->property("planMasterController").value<QObject *>(), flyViewPlan, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(ownOfSecond.isNull(), 10000);
    QPointer<QObject> ownOfFirst;
    QTRY_VERIFY_WITH_TIMEOUT((ownOfFirst = withMission->property("planMasterController").value<QObject *>()) && (ownOfFirst != flyViewPlan), 10000);
    QCOMPARE(ownOfFirst->property("managerVehicle").value<QObject *>(), firstVehicle);
    // And back: the first vehicle's own controller goes in turn; the second, without a mission,
    // has none.
    MultiVehicleManager::instance()->setActiveVehicle(firstVehicle);
    QTRY_COMPARE_WITH_TIMEOUT(withMission->property("planMasterController").value<QObject *>(), flyViewPlan, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(ownOfFirst.isNull(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(without->property("planMasterController").value<QObject *>(), static_cast<QObject *>(nullptr), 10000);
}

int main(int argc, char **argv)
{
    if (const int code = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); code >= 0) {
        return code;
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_FlyViewMapTools"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    tst_FlyViewMapTools test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FlyViewMapTools.moc"
