// Editing a plan on the plan view's map in the main window: the home and waypoints placed by
// clicks, the current waypoint dragged, the flight path and the mission figures shown, a new
// default altitude applied to the waypoints, a fence polygon added and reshaped by dragging a
// vertex, and a rally point added by a click. A picture of the view is kept in the build folder
// ("screenshots").

#include "GeoFenceController.h"
#include "MOXFencePolygon.h"
#include "MainWindowTestSupport.h"
#include "MOXMAVLink.h"
#include "MissionController.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "RallyPoint.h"
#include "RallyPointController.h"
#include "AppSettings.h"
#include "Fact.h"
#include "SettingsManager.h"
#include "SimpleMissionItem.h"
#include "Vehicle.h"
#include "VisualMissionItem.h"

#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

class PlanViewEditingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void editOnTheMap();

private:
    static QList<QQuickItem *> visibleNamed(QQuickItem *item, const QString &name);
    /// The items below `item`, shown or not, of a class.
    static QList<QQuickItem *> itemsOfClass(QQuickItem *item, const char *className);
    /// The window point of a coordinate on the map.
    QPoint windowPoint(const QGeoCoordinate &coordinate) const;
    void click(const QPoint &point);
    void drag(const QPoint &from, const QPoint &to);
    static void invoke(QQuickWindow *window, const QString &name);

    QQuickWindow *_window = nullptr;
    QQuickItem *_map = nullptr;
};

void PlanViewEditingTest::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("tst_PlanViewEditing"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings().clear();
    if (!SettingsManager::instance()->initialized()) {
        SettingsManager::instance()->init();
    }
}

QList<QQuickItem *> PlanViewEditingTest::visibleNamed(QQuickItem *item, const QString &name)
{
    QList<QQuickItem *> found;
    if (!item->isVisible()) {
        return found;
    }
    if (item->objectName() == name) {
        found << item;
    }
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        found << visibleNamed(child, name);
    }
    return found;
}

QList<QQuickItem *> PlanViewEditingTest::itemsOfClass(QQuickItem *item, const char *className)
{
    QList<QQuickItem *> found;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (child->inherits(className)) {
            found << child;
        }
        found << itemsOfClass(child, className);
    }
    return found;
}

QPoint PlanViewEditingTest::windowPoint(const QGeoCoordinate &coordinate) const
{
    QPointF point;
    QMetaObject::invokeMethod(_map, "fromCoordinate", Q_RETURN_ARG(QPointF, point), Q_ARG(QGeoCoordinate, coordinate), Q_ARG(bool, false));
    return _map->mapToScene(point).toPoint();
}

void PlanViewEditingTest::click(const QPoint &point)
{
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, point);
    QTest::qWait(50);
}

void PlanViewEditingTest::drag(const QPoint &from, const QPoint &to)
{
    QTest::mousePress(_window, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 5; step++) {
        QTest::mouseMove(_window, from + ((to - from) * step) / 5);
        QTest::qWait(20);
    }
    QTest::mouseRelease(_window, Qt::LeftButton, Qt::NoModifier, to);
    QTest::qWait(50);
}

void PlanViewEditingTest::invoke(QQuickWindow *window, const QString &name)
{
    const QList<QQuickItem *> items = visibleNamed(window->contentItem(), name);
    QVERIFY2(items.count() == 1, qPrintable(name));
    QVERIFY(QMetaObject::invokeMethod(items.first(), "clicked"));
}

void PlanViewEditingTest::editOnTheMap()
{
    auto engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*engine);
    QVERIFY(_window);
    _window->resize(1400, 900);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    QVERIFY(QMetaObject::invokeMethod(_window, "showPlanView"));

    _map = _window->findChild<QQuickItem *>(QStringLiteral("planView_map"));
    QVERIFY(_map);
    QQuickItem *planView = _map->parentItem();
    auto *master = qvariant_cast<PlanMasterController *>(QQmlProperty::read(planView, QStringLiteral("_planMasterController")));
    QVERIFY(master);
    MissionController *mission = master->missionController();
    QmlObjectListModel *items = mission->visualItems();

    const QGeoCoordinate centre(47.3977, 8.5456);
    QVERIFY(QQmlProperty::write(_map, QStringLiteral("zoomLevel"), 16.0));
    QVERIFY(QQmlProperty::write(_map, QStringLiteral("center"), QVariant::fromValue(centre)));
    QTest::qWait(100);

    // A click on the Plan tab sets home; on the Mission tab, with "Waypoint" on, each click adds
    // one waypoint.
    const QGeoCoordinate homeSpot = centre.atDistanceAndAzimuth(150, 200);
    click(windowPoint(homeSpot));
    QTRY_VERIFY(mission->homePositionSet());
    QVERIFY(mission->plannedHomePosition().distanceTo(homeSpot) < 5.0);
    QCOMPARE(items->count(), 1);
    invoke(_window, QStringLiteral("planPanel_missionTab"));

    invoke(_window, QStringLiteral("planToolStrip_waypoint"));
    const QGeoCoordinate first = centre.atDistanceAndAzimuth(200, 300);
    const QGeoCoordinate second = centre.atDistanceAndAzimuth(250, 60);
    click(windowPoint(first));
    click(windowPoint(second));
    QTRY_COMPARE(items->count(), 3);
    auto *firstItem = items->value<VisualMissionItem *>(1);
    auto *secondItem = items->value<VisualMissionItem *>(2);
    QVERIFY(firstItem->coordinate().distanceTo(first) < 5.0);
    QVERIFY(secondItem->coordinate().distanceTo(second) < 5.0);
    QVERIFY(secondItem->isCurrentItem());
    QTRY_COMPARE(visibleNamed(_window->contentItem(), QStringLiteral("simpleItemMapVisual_marker")).count(), 2);
    // A plain waypoint's visual makes no loiter circle, not even a hidden one; a fixed wing's
    // loiter shows its own.
    const auto circles = [this]() { return visibleNamed(_window->contentItem(), QStringLiteral("simpleItemMapVisual_loiterCircle")); };
    const auto markerCircles = [this]() {
        int count = 0;
        for (QQuickItem *marker : visibleNamed(_window->contentItem(), QStringLiteral("simpleItemMapVisual_marker"))) {
            count += itemsOfClass(marker->parentItem(), "MapCircle").count();
        }
        return count;
    };
    QCOMPARE(markerCircles(), 0);
    Vehicle *planVehicle = master->controllerVehicle();
    const int vehicleTypeBefore = planVehicle->vehicleType();
    planVehicle->setOfflineEditingTypes(planVehicle->firmwareType(), MOXMAVLink::VehicleClassFixedWing);
    auto *firstSimple = qobject_cast<SimpleMissionItem *>(firstItem);
    QVERIFY(firstSimple);
    firstSimple->setCommand(MAV_CMD_NAV_LOITER_UNLIM);
    QVERIFY(firstSimple->showLoiterRadius());
    QTRY_COMPARE(circles().count(), 1);
    QCOMPARE(qvariant_cast<QGeoCoordinate>(circles().first()->property("center")), firstItem->coordinate());
    firstSimple->setCommand(MAV_CMD_NAV_WAYPOINT);
    QTRY_COMPARE(circles().count(), 0);
    QCOMPARE(markerCircles(), 0);
    planVehicle->setOfflineEditingTypes(planVehicle->firmwareType(), vehicleTypeBefore);
    QTRY_COMPARE(visibleNamed(_window->contentItem(), QStringLiteral("flightPathVisuals_segments")).count(), 1);
    QTRY_COMPARE(visibleNamed(_window->contentItem(), QStringLiteral("flightPathVisuals_segments")).first()->property("lineCount").toInt(), 1);
    // Only the current item's editor is open.
    QTRY_COMPARE(visibleNamed(_window->contentItem(), QStringLiteral("simpleItemEditor_command")).count(), 1);

    // Dragging the current waypoint moves it; clicking the other marker selects it.
    invoke(_window, QStringLiteral("planToolStrip_waypoint"));
    const QGeoCoordinate moved = centre.atDistanceAndAzimuth(300, 100);
    drag(windowPoint(second), windowPoint(moved));
    QTRY_VERIFY(secondItem->coordinate().distanceTo(moved) < 5.0);
    QCOMPARE(items->count(), 3);
    click(windowPoint(first));
    QTRY_VERIFY(firstItem->isCurrentItem());

    // The figures follow: the leg between the two waypoints.
    const double leg = first.distanceTo(secondItem->coordinate());
    QTRY_VERIFY(std::abs(mission->missionTotalDistance() - leg) < 10.0);
    invoke(_window, QStringLiteral("planStatusArea_stats"));
    const QList<QQuickItem *> distance = visibleNamed(_window->contentItem(), QStringLiteral("missionStats_distance"));
    QCOMPARE(distance.count(), 1);
    QTRY_COMPARE(distance.first()->property("text").toString(), QStringLiteral("%1 m").arg(qRound(mission->missionPlannedDistance())));

    // A new default altitude on the Plan tab is offered to the planned waypoints; applying it
    // changes them and withdraws the offer.
    invoke(_window, QStringLiteral("planPanel_planTab"));
    QTRY_COMPARE(visibleNamed(_window->contentItem(), QStringLiteral("missionDefaultsEditor_altitude")).count(), 1);
    QCOMPARE(visibleNamed(_window->contentItem(), QStringLiteral("missionDefaultsEditor_applyRow")).count(), 0);
    Fact *defaultAltitude = SettingsManager::instance()->appSettings()->defaultMissionItemAltitude();
    defaultAltitude->setRawValue(defaultAltitude->rawValue().toDouble() + 17.0);
    QTRY_COMPARE(visibleNamed(_window->contentItem(), QStringLiteral("missionDefaultsEditor_applyRow")).count(), 1);
    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    QTest::qWait(200);
    QVERIFY(_window->grabWindow().save(outputDir + QStringLiteral("/planview_apply_altitude.png")));
    invoke(_window, QStringLiteral("missionDefaultsEditor_apply"));
    QTRY_COMPARE(visibleNamed(_window->contentItem(), QStringLiteral("missionDefaultsEditor_applyRow")).count(), 0);
    QCOMPARE(firstItem->editableAltitude(), defaultAltitude->rawValue().toDouble());
    QCOMPARE(secondItem->editableAltitude(), defaultAltitude->rawValue().toDouble());
    invoke(_window, QStringLiteral("planPanel_missionTab"));

    // The fence layer: a polygon over the visible map, reshaped by dragging a vertex.
    invoke(_window, QStringLiteral("planPanel_fenceTab"));
    invoke(_window, QStringLiteral("geoFenceEditor_addPolygon"));
    GeoFenceController *fence = master->geoFenceController();
    QTRY_COMPARE(fence->polygons()->count(), 1);
    auto *polygon = fence->polygons()->value<MOXFencePolygon *>(0);
    QTRY_COMPARE(visibleNamed(_window->contentItem(), QStringLiteral("mapPolygonVisuals_vertex")).count(), 4);
    const QGeoCoordinate vertex = polygon->vertexCoordinate(0);
    const QGeoCoordinate vertexTarget = vertex.atDistanceAndAzimuth(60, 135);
    drag(windowPoint(vertex), windowPoint(vertexTarget));
    QTRY_VERIFY(polygon->vertexCoordinate(0).distanceTo(vertexTarget) < 5.0);
    // A click on an edge's middle handle adds a vertex.
    const QList<QQuickItem *> splits = visibleNamed(_window->contentItem(), QStringLiteral("mapPolygonVisuals_split"));
    QCOMPARE(splits.count(), 4);
    QVERIFY(QMetaObject::invokeMethod(splits.first(), "clicked"));
    QTRY_COMPARE(polygon->count(), 5);
    // The editing toolbar sits over the map; while a vertex is dragged the edge lengths show.
    QTRY_COMPARE(visibleNamed(_window->contentItem(), QStringLiteral("mapPolygonVisuals_toolbar")).count(), 1);
    const QPoint grabbed = windowPoint(polygon->vertexCoordinate(2));
    QTest::mousePress(_window, Qt::LeftButton, Qt::NoModifier, grabbed);
    for (int step = 1; step <= 5; step++) {
        QTest::mouseMove(_window, grabbed + QPoint(step * 8, step * 6));
        QTest::qWait(20);
    }
    QTRY_COMPARE(visibleNamed(_window->contentItem(), QStringLiteral("mapPolygonVisuals_edgeLength")).count(), 5);
    QVERIFY(polygon->vertexDrag());
    QTest::mouseRelease(_window, Qt::LeftButton, Qt::NoModifier, grabbed + QPoint(40, 30));
    QTRY_VERIFY(!polygon->vertexDrag());
    QTRY_COMPARE(visibleNamed(_window->contentItem(), QStringLiteral("mapPolygonVisuals_edgeLength")).count(), 0);

    // The rally layer: a click adds a point.
    invoke(_window, QStringLiteral("planPanel_rallyTab"));
    const QGeoCoordinate rallySpot = centre.atDistanceAndAzimuth(100, 0);
    click(windowPoint(rallySpot));
    RallyPointController *rally = master->rallyPointController();
    QTRY_COMPARE(rally->count(), 1);
    QVERIFY(rally->pointAt(0)->coordinate().distanceTo(rallySpot) < 5.0);
    QTRY_COMPARE(visibleNamed(_window->contentItem(), QStringLiteral("rallyPointMapVisuals_point")).count(), 1);
    QCOMPARE(items->count(), 3);

    // A vehicle change with unsaved changes asks once what to do with the plan; keeping it
    // leaves the plan as it is.
    QQuickItem *overlay = _window->contentItem()->parentItem() ? _window->contentItem()->parentItem() : _window->contentItem();
    QVERIFY(QMetaObject::invokeMethod(master, "promptForPlanUsageOnVehicleChange"));
    QVERIFY(QMetaObject::invokeMethod(master, "promptForPlanUsageOnVehicleChange"));
    QTRY_COMPARE(visibleNamed(overlay, QStringLiteral("vehicleChangePrompt_keep")).count(), 1);
    QCOMPARE(visibleNamed(overlay, QStringLiteral("vehicleChangePrompt_load")).first()->property("text").toString(),
             QStringLiteral("Discard Unsaved Changes"));
    QVERIFY(QMetaObject::invokeMethod(visibleNamed(overlay, QStringLiteral("vehicleChangePrompt_keep")).first(), "clicked"));
    QTRY_COMPARE(visibleNamed(overlay, QStringLiteral("vehicleChangePrompt_keep")).count(), 0);
    QCOMPARE(items->count(), 3);

    invoke(_window, QStringLiteral("planPanel_missionTab"));
    QTest::qWait(200);
    QVERIFY(_window->grabWindow().save(outputDir + QStringLiteral("/planview_editing.png")));
}

QTEST_MAIN(PlanViewEditingTest)
#include "tst_PlanViewEditing.moc"
