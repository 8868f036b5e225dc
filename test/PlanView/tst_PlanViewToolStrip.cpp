// The plan view's tool strip, KML route import and mission defaults in the main window, used with
// pointer clicks: "Map" opens the map source (provider and type, no elevation provider) and it
// closes when the layer leaves the mission; "Pattern" offers the plan's pattern types and inserts
// the chosen one after the current item at the map centre; takeoff and land follow the vehicle
// type (VTOL asks for the takeoff mode); a ".kml" file asks before its route replaces the mission;
// the defaults editor chooses the altitude frame (only the current one once the mission has
// items), the mission's flight speed and the expected speeds of the vehicle type.

#include "../UI/MainWindowTestSupport.h"
#include "MapFitCheck.h"
#include "AerivonQmlGlobal.h"
#include "AppSettings.h"
#include "FlightMapSettings.h"
#include "MissionController.h"
#include "MissionSettingsItem.h"
#include "PlanMasterController.h"
#include "PlanViewSettings.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"
#include "SimpleMissionItem.h"
#include "SpeedSection.h"
#include "VisualMissionItem.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

namespace PlanViewToolStripTestDetail {

// The values of the offline-editing firmware and vehicle settings.
enum VehicleClass { FixedWing = 1, MultiRotor = 2, Rover = 10, Vtol = 20 };
enum FirmwareClass { ArduPilot = 3, PX4 = 12 };

} // namespace PlanViewToolStripTestDetail

using namespace PlanViewToolStripTestDetail;

class PlanViewToolStripTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void mapSourcePicker();
    void zoomButtonsStepHalfALevel();
    void patternPanelInsertsAtMapCentre();
    void takeoffAndLandFollowVehicleType_data();
    void takeoffAndLandFollowVehicleType();
    void vtolTakeoffAsksForMode();
    void altLandWithSeveralLandings();
    void kmlRouteAsksBeforeReplacing();
    void planOpenedFitsVisibleArea_data();
    void planOpenedFitsVisibleArea();
    void surveyShapesStayInVisibleArea();
    void defaultsAltitudeFrame();
    void defaultsFlightSpeedAndExpectedSpeeds_data();
    void defaultsFlightSpeedAndExpectedSpeeds();
    void terrainFrameDroppedForFirmwareWithoutIt();

private:
    QList<QQuickItem *> visible(const QString &name) const { return visibleNamed(_window->contentItem(), name); }
    static QList<QQuickItem *> visibleNamed(QQuickItem *item, const QString &name);
    QQuickItem *one(const QString &name) const { return visible(name).value(0); }
    QString outsideVisibleArea(const QVariantList &coordinates) const;
    static void scrollIntoView(QQuickItem *item);
    bool tap(const QString &name);
    QString text(const QString &name) const;
    void setVehicle(int firmwareClass, int vehicleClass);
    void resetPlan(int firmwareClass, int vehicleClass);
    bool toMissionLayer();

    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    QQuickItem *_map = nullptr;
    QQuickItem *_planView = nullptr;
    PlanMasterController *_master = nullptr;
    MissionController *_mission = nullptr;
    QTemporaryDir _dir;
    const QGeoCoordinate _centre{47.3977, 8.5456};
};

void PlanViewToolStripTest::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("tst_PlanViewToolStrip"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings().clear();
    if (!SettingsManager::instance()->initialized()) {
        SettingsManager::instance()->init();
    }
    QVERIFY(_dir.isValid());
    SettingsManager::instance()->planViewSettings()->useNewPlanPanel()->setRawValue(true);
    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->resize(1400, 900);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    QVERIFY(QMetaObject::invokeMethod(_window, "showPlanView"));
    _map = _window->findChild<QQuickItem *>(QStringLiteral("planView_map"));
    QVERIFY(_map);
    _planView = _map->parentItem();
    _master = qvariant_cast<PlanMasterController *>(QQmlProperty::read(_planView, QStringLiteral("_planMasterController")));
    QVERIFY(_master);
    _mission = _master->missionController();
    QVERIFY(QQmlProperty::write(_map, QStringLiteral("zoomLevel"), 16.0));
    QVERIFY(QQmlProperty::write(_map, QStringLiteral("center"), QVariant::fromValue(_centre)));
}

void PlanViewToolStripTest::cleanupTestCase()
{
    _engine.reset();
}

// Every test starts from an empty plan for a PX4 multi-rotor, with home set.
void PlanViewToolStripTest::init()
{
    resetPlan(PX4, MultiRotor);
}

void PlanViewToolStripTest::resetPlan(int firmwareClass, int vehicleClass)
{
    _master->removeAll();
    setVehicle(firmwareClass, vehicleClass);
    _mission->setGlobalAltitudeFrame(AerivonQmlGlobal::AltitudeFrameRelative);
    _mission->setHomePosition(_centre);
    QTRY_VERIFY(_mission->homePositionSet());
    // The panel picks its tab for the emptied plan once the events of the reset are through.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(QQmlProperty::write(_map, QStringLiteral("center"), QVariant::fromValue(_centre)));
}

QList<QQuickItem *> PlanViewToolStripTest::visibleNamed(QQuickItem *item, const QString &name)
{
    QList<QQuickItem *> found;
    if (!item || !item->isVisible()) {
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

// Scrolls the flickables around an item so that the item is in view, as the operator would.
void PlanViewToolStripTest::scrollIntoView(QQuickItem *item)
{
    for (QQuickItem *parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (!parent->inherits("QQuickFlickable")) {
            continue;
        }
        auto *content = parent->property("contentItem").value<QQuickItem *>();
        const double top = item->mapToItem(content, QPointF(0, 0)).y();
        const double height = parent->height();
        const double contentHeight = parent->property("contentHeight").toDouble();
        const double contentY = parent->property("contentY").toDouble();
        if (top < contentY || top + item->height() > contentY + height) {
            parent->setProperty("contentY", qBound(0.0, top - height / 3, qMax(0.0, contentHeight - height)));
        }
    }
}

// A pointer click at the middle of a visible, enabled item.
bool PlanViewToolStripTest::tap(const QString &name)
{
    QQuickItem *item = nullptr;
    if (!QTest::qWaitFor([&] { return (item = one(name)) != nullptr && item->isEnabled(); }, 10000)) {
        qWarning() << "not shown or not enabled:" << name;
        return false;
    }
    scrollIntoView(item);
    // A change just made (the plan's firmware, a tab) may still be laying the panel out: tap
    // where the control has come to rest, as a hand would.
    QRectF placed;
    for (int settle = 0; settle < 40; ++settle) {
        item = one(name);
        if (!item) {
            return false;
        }
        const QRectF now = item->mapRectToScene(item->boundingRect());
        if (now == placed) {
            break;
        }
        placed = now;
        QTest::qWait(50);
    }
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, placed.center().toPoint());
    return true;
}

QString PlanViewToolStripTest::text(const QString &name) const
{
    QQuickItem *item = one(name);
    return item ? item->property("text").toString() : QString();
}

// The plan's vehicle while offline, as the Plan tab's firmware and vehicle boxes set it.
void PlanViewToolStripTest::setVehicle(int firmwareClass, int vehicleClass)
{
    AppSettings *app = SettingsManager::instance()->appSettings();
    app->offlineEditingFirmwareClass()->setRawValue(firmwareClass);
    app->offlineEditingVehicleClass()->setRawValue(vehicleClass);
}

bool PlanViewToolStripTest::toMissionLayer()
{
    return tap(QStringLiteral("planPanel_missionTab"))
           && QTest::qWaitFor([this] { return QQmlProperty::read(_planView, QStringLiteral("editLayer")).toInt() == 1; }, 5000)
           && QTest::qWaitFor([this] { return one(QStringLiteral("planView_toolStrip")) != nullptr; }, 5000);
}

// ---- tests ------------------------------------------------------------------------------------

void PlanViewToolStripTest::mapSourcePicker()
{
    QVERIFY(toMissionLayer());
    QVERIFY(tap(QStringLiteral("planToolStrip_map")));
    QTRY_COMPARE(text(QStringLiteral("popupDialog_title")), QStringLiteral("Map source"));
    QVERIFY(one(QStringLiteral("drovi_mapProviderSelector")));
    QVERIFY(one(QStringLiteral("drovi_mapTypeSelector")));
    QVERIFY(!one(QStringLiteral("drovi_mapElevationProviderSelector")));

    // Choosing a provider gives the plan map that provider's first map type.
    QQuickItem *provider = one(QStringLiteral("drovi_mapProviderSelector"));
    const QStringList providers = QQmlProperty::read(provider, QStringLiteral("model")).toStringList();
    const int index = providers.indexOf(QStringLiteral("Esri"));
    QVERIFY(index >= 0);
    QVERIFY(QMetaObject::invokeMethod(provider, "activated", Q_ARG(int, index)));
    FlightMapSettings *mapSettings = SettingsManager::instance()->flightMapSettings();
    QCOMPARE(mapSettings->mapProvider()->rawValue().toString(), QStringLiteral("Esri"));
    QObject *activeType = QQmlProperty::read(_map, QStringLiteral("activeMapType")).value<QObject *>();
    QVERIFY(activeType);
    QTRY_COMPARE(QQmlProperty::read(_map, QStringLiteral("activeMapType")).value<QObject *>()->property("name").toString(),
                 QStringLiteral("Esri ") + mapSettings->mapType()->rawValue().toString());

    // The dialog goes when the layer leaves the mission, and when the view hides; on another
    // layer "Map" opens nothing.
    QObject *panel = _window->findChild<QObject *>(QStringLiteral("planView_panel"));
    QVERIFY(QMetaObject::invokeMethod(panel, "selectTab", Q_ARG(QVariant, QStringLiteral("fence"))));
    QTRY_VERIFY(!one(QStringLiteral("drovi_mapProviderSelector")));
    QVERIFY(QMetaObject::invokeMethod(panel, "selectTab", Q_ARG(QVariant, QStringLiteral("mission"))));
    QVERIFY(tap(QStringLiteral("planToolStrip_map")));
    QTRY_VERIFY(one(QStringLiteral("drovi_mapProviderSelector")));
    QVERIFY(QMetaObject::invokeMethod(_window, "showFlyView"));
    QTRY_VERIFY(!_planView->isVisible());
    QVERIFY(QMetaObject::invokeMethod(_window, "showPlanView"));
    QTRY_VERIFY(_planView->isVisible());
    QVERIFY(!one(QStringLiteral("drovi_mapProviderSelector")));
    QVERIFY(QMetaObject::invokeMethod(panel, "selectTab", Q_ARG(QVariant, QStringLiteral("fence"))));
    QVariant opened;
    QVERIFY(QMetaObject::invokeMethod(_planView, "openMapSourcePicker", Q_RETURN_ARG(QVariant, opened)));
    QVERIFY(opened.value<QObject *>() == nullptr);
}

void PlanViewToolStripTest::zoomButtonsStepHalfALevel()
{
    QVERIFY(one(QStringLiteral("planView_mapScale")));
    QVERIFY(QQmlProperty::write(_map, QStringLiteral("zoomLevel"), 15.0));
    QVERIFY(tap(QStringLiteral("planView_zoomIn")));
    QTRY_COMPARE(QQmlProperty::read(_map, QStringLiteral("zoomLevel")).toDouble(), 15.5);
    QVERIFY(tap(QStringLiteral("planView_zoomOut")));
    QVERIFY(tap(QStringLiteral("planView_zoomOut")));
    QTRY_COMPARE(QQmlProperty::read(_map, QStringLiteral("zoomLevel")).toDouble(), 14.5);
    // At the map's largest zoom there is nothing to zoom in to.
    const double maximum = QQmlProperty::read(_map, QStringLiteral("maximumZoomLevel")).toDouble();
    QVERIFY(QQmlProperty::write(_map, QStringLiteral("zoomLevel"), maximum));
    QTRY_VERIFY(!one(QStringLiteral("planView_zoomIn"))->isEnabled());
    QVERIFY(one(QStringLiteral("planView_zoomOut"))->isEnabled());
    QVERIFY(QQmlProperty::write(_map, QStringLiteral("zoomLevel"), 16.0));
}

void PlanViewToolStripTest::patternPanelInsertsAtMapCentre()
{
    QVERIFY(toMissionLayer());
    QmlObjectListModel *items = _mission->visualItems();
    // Patterns fly through: a multi-rotor's mission takes off first.
    QVERIFY(tap(QStringLiteral("planToolStrip_takeoff")));
    QTRY_COMPARE(items->count(), 2);
    QVERIFY(QQmlProperty::write(_map, QStringLiteral("center"), QVariant::fromValue(_centre.atDistanceAndAzimuth(400, 45))));
    // A multi-rotor has three pattern types: the button offers them in a panel.
    QCOMPARE(text(QStringLiteral("planToolStrip_pattern")), QStringLiteral("Pattern"));
    QVERIFY(tap(QStringLiteral("planToolStrip_pattern")));
    QTRY_VERIFY(one(QStringLiteral("planToolStrip_patternPanel_Survey")));
    QVERIFY(one(QStringLiteral("planToolStrip_patternPanel_CorridorScan")));
    QVERIFY(one(QStringLiteral("planToolStrip_patternPanel_StructureScan")));
    QVERIFY(tap(QStringLiteral("planToolStrip_patternPanel_Survey")));
    QTRY_COMPARE(items->count(), 3);
    QVERIFY(!one(QStringLiteral("planToolStrip_patternPanel_Survey")));
    VisualMissionItem *survey = items->value<VisualMissionItem *>(2);
    QCOMPARE(QString::fromLatin1(survey->metaObject()->className()), QStringLiteral("SurveyComplexItem"));
    QVERIFY(survey->isCurrentItem());
    // The survey is laid out around the map centre.
    QVERIFY(survey->coordinate().distanceTo(_centre.atDistanceAndAzimuth(400, 45)) < 400);
    // The polygon tools' first area lies in the part of the map the panels leave visible (above
    // the status area, left of the right panel).
    QVERIFY(tap(QStringLiteral("mapPolygonVisuals_basic")));
    {
        auto *map = _planView->property("editorMap").value<QQuickItem *>();
        QVERIFY(map);
        QVariant area;
        QVERIFY(QMetaObject::invokeMethod(_planView, "visibleMapArea", Q_RETURN_ARG(QVariant, area)));
        const QRectF visibleArea = area.toRectF();
        QVERIFY2(visibleArea.bottom() < map->height(), "the status area takes part of the map");
        auto *polygon = survey->property("surveyAreaPolygon").value<QObject *>();
        QVERIFY(polygon);
        QTRY_COMPARE(polygon->property("count").toInt(), 4);
        const QVariantList path = polygon->property("path").toList();
        for (const QVariant &vertex : path) {
            QPointF shown;
            QVERIFY(QMetaObject::invokeMethod(map, "fromCoordinate", Q_RETURN_ARG(QPointF, shown),
                                              Q_ARG(QGeoCoordinate, vertex.value<QGeoCoordinate>()), Q_ARG(bool, false)));
            QVERIFY2(visibleArea.contains(shown), qPrintable(QStringLiteral("vertex at %1,%2 outside %3,%4 %5x%6")
                                                                 .arg(shown.x()).arg(shown.y()).arg(visibleArea.x()).arg(visibleArea.y())
                                                                 .arg(visibleArea.width()).arg(visibleArea.height())));
        }
    }

    // A fixed-wing plan has no structure scan.
    resetPlan(PX4, FixedWing);
    QVERIFY(toMissionLayer());
    QVERIFY(tap(QStringLiteral("planToolStrip_takeoff")));
    QTRY_COMPARE(items->count(), 2);
    QVERIFY(tap(QStringLiteral("planToolStrip_pattern")));
    QTRY_VERIFY(one(QStringLiteral("planToolStrip_patternPanel_CorridorScan")));
    QVERIFY(!one(QStringLiteral("planToolStrip_patternPanel_StructureScan")));
    QTest::keyClick(_window, Qt::Key_Escape);
    QTRY_VERIFY(!one(QStringLiteral("planToolStrip_patternPanel_CorridorScan")));
}

void PlanViewToolStripTest::takeoffAndLandFollowVehicleType_data()
{
    QTest::addColumn<int>("firmwareClass");
    QTest::addColumn<int>("vehicleClass");
    QTest::addColumn<bool>("takeoffShown");
    QTest::addColumn<QString>("landText");

    QTest::newRow("multi-rotor") << int(PX4) << int(MultiRotor) << true << QStringLiteral("Return");
    QTest::newRow("rover") << int(ArduPilot) << int(Rover) << false << QStringLiteral("Return");
    QTest::newRow("fixed wing") << int(PX4) << int(FixedWing) << true << QStringLiteral("Land");
    QTest::newRow("VTOL") << int(PX4) << int(Vtol) << true << QStringLiteral("Land");
}

void PlanViewToolStripTest::takeoffAndLandFollowVehicleType()
{
    QFETCH(int, firmwareClass);
    QFETCH(int, vehicleClass);
    QFETCH(bool, takeoffShown);
    QFETCH(QString, landText);
    setVehicle(firmwareClass, vehicleClass);
    QVERIFY(toMissionLayer());
    QTRY_COMPARE(one(QStringLiteral("planToolStrip_takeoff")) != nullptr, takeoffShown);
    QTRY_COMPARE(text(QStringLiteral("planToolStrip_land")), landText);
}

void PlanViewToolStripTest::vtolTakeoffAsksForMode()
{
    setVehicle(PX4, Vtol);
    QVERIFY(toMissionLayer());
    QmlObjectListModel *items = _mission->visualItems();
    QVERIFY(tap(QStringLiteral("planToolStrip_takeoff")));
    QTRY_VERIFY(one(QStringLiteral("planToolStrip_takeoffPanel_multicopter")));
    QVERIFY(one(QStringLiteral("planToolStrip_takeoffPanel_vtol")));
    QCOMPARE(items->count(), 1);
    QVERIFY(tap(QStringLiteral("planToolStrip_takeoffPanel_multicopter")));
    QTRY_COMPARE(items->count(), 2);
    auto *takeoff = qobject_cast<SimpleMissionItem *>(items->value<VisualMissionItem *>(1));
    QVERIFY(takeoff);
    QCOMPARE(takeoff->command(), 22); // MAV_CMD_NAV_TAKEOFF: the multicopter takeoff of a VTOL

}

void PlanViewToolStripTest::altLandWithSeveralLandings()
{
    // An ArduPilot plane with several landings allowed: after the first, the tool adds another.
    resetPlan(ArduPilot, FixedWing);
    SettingsManager::instance()->planViewSettings()->allowMultipleLandingPatterns()->setRawValue(true);
    QVERIFY(toMissionLayer());
    QVERIFY(tap(QStringLiteral("planToolStrip_takeoff")));
    QTRY_COMPARE(_mission->visualItems()->count(), 2);
    QCOMPARE(text(QStringLiteral("planToolStrip_land")), QStringLiteral("Land"));
    QVERIFY(tap(QStringLiteral("planToolStrip_land")));
    QTRY_VERIFY(_mission->hasLandItem());
    QTRY_COMPARE(text(QStringLiteral("planToolStrip_land")), QStringLiteral("Alt Land"));
    SettingsManager::instance()->planViewSettings()->allowMultipleLandingPatterns()->setRawValue(false);
    QTRY_COMPARE(text(QStringLiteral("planToolStrip_land")), QStringLiteral("Land"));
}

void PlanViewToolStripTest::kmlRouteAsksBeforeReplacing()
{
    QVERIFY(toMissionLayer());
    QmlObjectListModel *items = _mission->visualItems();
    _mission->insertSimpleMissionItem(_centre.atDistanceAndAzimuth(100, 10), -1, false);
    QCOMPARE(items->count(), 2);

    const QString file = _dir.filePath(QStringLiteral("route.KML"));
    QFile kml(file);
    QVERIFY(kml.open(QIODevice::WriteOnly));
    kml.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark>"
              "<LineString><altitudeMode>absolute</altitudeMode><coordinates>8.5456,47.3977,520 8.5470,47.3990,530 8.5490,47.4000,540"
              "</coordinates></LineString></Placemark></Document></kml>\n");
    kml.close();

    // The dialog shows the file and the notes; Cancel keeps the mission.
    QVERIFY(QMetaObject::invokeMethod(_planView, "loadPlanOrKml", Q_ARG(QVariant, file)));
    QTRY_VERIFY(one(QStringLiteral("kmlImport_file")));
    QCOMPARE(text(QStringLiteral("popupDialog_title")), QStringLiteral("Import KML Route"));
    QCOMPARE(text(QStringLiteral("kmlImport_file")), file);
    const QList<QQuickItem *> notes = visible(QStringLiteral("kmlImport_note"));
    QCOMPARE(notes.count(), 3);
    QVERIFY(notes.at(1)->property("text").toString().contains(QStringLiteral("Absolute heights are kept as AMSL.")));
    QVERIFY(tap(QStringLiteral("popupDialog_rejectButton")));
    QTRY_VERIFY(!one(QStringLiteral("kmlImport_file")));
    QCOMPARE(items->count(), 2);

    // Hiding the plan view closes the question.
    QVERIFY(QMetaObject::invokeMethod(_planView, "loadPlanOrKml", Q_ARG(QVariant, file)));
    QTRY_VERIFY(one(QStringLiteral("kmlImport_file")));
    QVERIFY(QMetaObject::invokeMethod(_window, "showFlyView"));
    QTRY_VERIFY(!one(QStringLiteral("kmlImport_file")));
    QVERIFY(QMetaObject::invokeMethod(_window, "showPlanView"));
    QTRY_VERIFY(_planView->isVisible());
    QCOMPARE(items->count(), 2);

    // Ok replaces the mission by the route, heights kept as AMSL; item 0 becomes current.
    QVERIFY(QMetaObject::invokeMethod(_planView, "loadPlanOrKml", Q_ARG(QVariant, file)));
    QTRY_VERIFY(one(QStringLiteral("kmlImport_file")));
    QVERIFY(tap(QStringLiteral("popupDialog_acceptButton")));
    QTRY_COMPARE(items->count(), 4);
    auto *first = qobject_cast<SimpleMissionItem *>(items->value<VisualMissionItem *>(1));
    QVERIFY(first);
    QCOMPARE(first->altitudeFrame(), int(AerivonQmlGlobal::AltitudeFrameAbsolute));
    QCOMPARE(first->altitude()->rawValue().toDouble(), 520.0);
    QVERIFY(items->value<VisualMissionItem *>(0)->isCurrentItem());

    // The fit puts the route into the part of the map the panels leave visible.
    auto *map = _planView->property("editorMap").value<QQuickItem *>();
    QVERIFY(map);
    QVariant area;
    QVERIFY(QMetaObject::invokeMethod(_planView, "visibleMapArea", Q_RETURN_ARG(QVariant, area)));
    const QRectF visibleArea = area.toRectF();
    QVERIFY2(visibleArea.width() < map->width(), "the right panel takes part of the map");
    for (int i = 1; i < items->count(); ++i) {
        const QGeoCoordinate coordinate = items->value<VisualMissionItem *>(i)->coordinate();
        QPointF shown;
        QTRY_VERIFY_WITH_TIMEOUT((QMetaObject::invokeMethod(map, "fromCoordinate", Q_RETURN_ARG(QPointF, shown),
                                                            Q_ARG(QGeoCoordinate, coordinate), Q_ARG(bool, false)),
                                  visibleArea.contains(shown)), 5000);
    }
}

void PlanViewToolStripTest::planOpenedFitsVisibleArea_data()
{
    QTest::addColumn<bool>("fromPlanTab");
    QTest::addColumn<int>("waypoints");
    QTest::newRow("Plan tab, small file") << true << 1;
    // Large enough to be read on a worker thread and taken in over several passes: the fit
    // waits for the items, not for the open call to return.
    QTest::newRow("Plan tab, large file") << true << 2000;
    QTest::newRow("Mission tab, large file") << false << 2000;
}

// A plan opened while the Plan tab shows: the panel turns to the Mission tab afterwards, which
// brings the tool strip and the status area; home and every item end up clear of them. Opened
// from the Mission tab, nothing else moves: the fit alone brings the new items into view.
void PlanViewToolStripTest::planOpenedFitsVisibleArea()
{
    QFETCH(bool, fromPlanTab);
    QFETCH(int, waypoints);
    _master->removeAll();
    _mission->setHomePosition(QGeoCoordinate());
    QTRY_VERIFY(!_mission->homePositionSet());
    if (fromPlanTab) {
        QVERIFY(tap(QStringLiteral("planPanel_planTab")));
        QTRY_COMPARE(QQmlProperty::read(_planView, QStringLiteral("editLayer")).toInt(), 0);
        QVERIFY(!one(QStringLiteral("planView_statusArea")));
    } else {
        // A plan of one waypoint at the centre, shown on the Mission tab.
        _mission->insertSimpleMissionItem(_centre, -1, false);
        QVERIFY(toMissionLayer());
        QTRY_VERIFY(one(QStringLiteral("planView_statusArea")));
    }
    // From the Mission tab the new plan lies far from the one shown, where only a fit shows it.
    const QGeoCoordinate middle = fromPlanTab ? _centre : _centre.atDistanceAndAzimuth(80000, 90);
    const QGeoCoordinate home = middle.atDistanceAndAzimuth(20000, 225);
    const QGeoCoordinate far = middle.atDistanceAndAzimuth(20000, 45);
    const auto item = [](int command, const QGeoCoordinate &at, int id) {
        return QStringLiteral("{\"AMSLAltAboveTerrain\":null,\"Altitude\":50,\"AltitudeMode\":1,\"autoContinue\":true,"
                              "\"command\":%1,\"doJumpId\":%4,\"frame\":3,\"params\":[0,0,0,null,%2,%3,50],\"type\":\"SimpleItem\"}")
            .arg(command).arg(at.latitude(), 0, 'f', 7).arg(at.longitude(), 0, 'f', 7).arg(id);
    };
    // The waypoints lie on the way from home to `far`, the last one on it.
    const auto waypointsToward = [&](const QGeoCoordinate &end) {
        QStringList out;
        for (int i = 1; i <= waypoints; ++i) {
            out.append(item(16, home.atDistanceAndAzimuth(home.distanceTo(end) * i / waypoints, home.azimuthTo(end)), i + 1));
        }
        return out.join(QLatin1Char(','));
    };
    const QString plan = QStringLiteral("{\"fileType\":\"Plan\",\"geoFence\":{\"circles\":[],\"polygons\":[],\"version\":2},"
                                        "\"groundStation\":\"Aerivon\",\"mission\":{\"cruiseSpeed\":15,\"firmwareType\":12,"
                                        "\"globalPlanAltitudeMode\":1,\"hoverSpeed\":5,\"items\":[%1,%2],"
                                        "\"plannedHomePosition\":[%3,%4,0],\"vehicleType\":2,\"version\":2},"
                                        "\"rallyPoints\":{\"points\":[],\"version\":3},\"version\":1}")
                             .arg(item(22, home, 1), waypointsToward(far))
                             .arg(home.latitude(), 0, 'f', 7).arg(home.longitude(), 0, 'f', 7);
    const QString file = _dir.filePath(QStringLiteral("diagonal.plan"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(plan.toUtf8());
    out.close();

    QVERIFY(QMetaObject::invokeMethod(_planView, "loadPlanOrKml", Q_ARG(QVariant, file)));
    QTRY_COMPARE_WITH_TIMEOUT(_mission->visualItems()->count(), waypoints + 2, 10000);
    QTRY_VERIFY(one(QStringLiteral("planView_statusArea")));
    QTRY_VERIFY(one(QStringLiteral("planView_toolStrip")));
    auto *map = _planView->property("editorMap").value<QQuickItem *>();
    QVERIFY(map);
    // Both ends fitted into the part the panels leave visible, once the status area takes its own.
    const auto fitShortfall = [&]() -> QString {
        QVariant area;
        QMetaObject::invokeMethod(_planView, "visibleMapArea", Q_RETURN_ARG(QVariant, area));
        const QRectF visibleArea = area.toRectF();
        if (visibleArea.height() >= map->height()) {
            return QStringLiteral("the visible area is the whole map");
        }
        QList<QPointF> ends;
        for (const QGeoCoordinate &coordinate : {home, far}) {
            QPointF shown;
            QMetaObject::invokeMethod(map, "fromCoordinate", Q_RETURN_ARG(QPointF, shown), Q_ARG(QGeoCoordinate, coordinate), Q_ARG(bool, false));
            ends.append(shown);
        }
        return MapFitCheck::shortfall(visibleArea, ends);
    };
    QString shortfall;
    QTRY_VERIFY2_WITH_TIMEOUT((shortfall = fitShortfall()).isEmpty(), qPrintable(shortfall), 5000);
}

// The first coordinate of `coordinates` the map shows outside the part the panels leave visible
// (empty when all are inside).
QString PlanViewToolStripTest::outsideVisibleArea(const QVariantList &coordinates) const
{
    auto *map = _planView->property("editorMap").value<QQuickItem *>();
    QVariant area;
    if (!map || !QMetaObject::invokeMethod(_planView, "visibleMapArea", Q_RETURN_ARG(QVariant, area))) {
        return QStringLiteral("no map");
    }
    const QRectF visibleArea = area.toRectF();
    for (const QVariant &coordinate : coordinates) {
        QPointF shown;
        QMetaObject::invokeMethod(map, "fromCoordinate", Q_RETURN_ARG(QPointF, shown), Q_ARG(QGeoCoordinate, coordinate.value<QGeoCoordinate>()),
                                  Q_ARG(bool, false));
        if (!visibleArea.contains(shown)) {
            return QStringLiteral("%1,%2 outside %3,%4 %5x%6").arg(shown.x()).arg(shown.y()).arg(visibleArea.x()).arg(visibleArea.y())
                .arg(visibleArea.width()).arg(visibleArea.height());
        }
        // Not under anything drawn over the map either (the area is the view's own reckoning,
        // which could leave one of them out): a vertex's handle is clicked where it shows.
        const QPointF scenePoint = map->mapToScene(shown);
        for (const char *name : {"planView_toolBar", "planView_toolStrip", "planView_panel", "planView_statusArea", "mapPolygonVisuals_toolbar",
                                 "mapPolylineVisuals_toolbar"}) {
            QQuickItem *overlay = one(QLatin1String(name));
            if (overlay && overlay->mapRectToScene(QRectF(0, 0, overlay->width(), overlay->height())).contains(scenePoint)) {
                return QStringLiteral("%1,%2 under %3").arg(scenePoint.x()).arg(scenePoint.y()).arg(QLatin1String(name));
            }
        }
    }
    return QString();
}

// The survey editor's "Basic" lays its polygon in the visible part of the map, zoomed in as it
// is; a polygon loaded from a KML file east of the plan is shown with the plan there too.
void PlanViewToolStripTest::surveyShapesStayInVisibleArea()
{
    QVERIFY(toMissionLayer());
    QmlObjectListModel *items = _mission->visualItems();
    QVERIFY(tap(QStringLiteral("planToolStrip_takeoff")));
    QTRY_COMPARE(items->count(), 2);
    QVERIFY(tap(QStringLiteral("planToolStrip_pattern")));
    QVERIFY(tap(QStringLiteral("planToolStrip_patternPanel_Survey")));
    QTRY_COMPARE(items->count(), 3);
    VisualMissionItem *survey = items->value<VisualMissionItem *>(2);
    auto *polygon = survey->property("surveyAreaPolygon").value<QObject *>();
    QVERIFY(polygon);
    QVERIFY(QQmlProperty::write(_map, QStringLiteral("zoomLevel"), 19.0));
    QVERIFY(QQmlProperty::write(_map, QStringLiteral("center"), QVariant::fromValue(_centre)));
    QVERIFY(tap(QStringLiteral("transectEditor_basicArea")));
    QTRY_COMPARE(polygon->property("count").toInt(), 4);
    QString outside = outsideVisibleArea(polygon->property("path").toList());
    QVERIFY2(outside.isEmpty(), qPrintable(outside));

    const QString file = _dir.filePath(QStringLiteral("area.kml"));
    QFile kml(file);
    QVERIFY(kml.open(QIODevice::WriteOnly));
    const QGeoCoordinate east = _centre.atDistanceAndAzimuth(3000, 90);
    kml.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
                             "<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>"
                             "%1,%2,0 %3,%2,0 %3,%4,0 %1,%4,0 %1,%2,0"
                             "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark></Document></kml>\n")
                  .arg(east.longitude(), 0, 'f', 6).arg(east.latitude() + 0.004, 0, 'f', 6)
                  .arg(east.longitude() + 0.006, 0, 'f', 6).arg(east.latitude() - 0.004, 0, 'f', 6).toUtf8());
    kml.close();
    QQuickItem *areaVisuals = one(QStringLiteral("transectVisual_area"));
    QVERIFY(areaVisuals);
    QVERIFY(QMetaObject::invokeMethod(areaVisuals, "_loadFile", Q_ARG(QVariant, file)));
    QTRY_VERIFY(polygon->property("path").toList().value(0).value<QGeoCoordinate>().distanceTo(east) < 1000);
    QVariantList shown = polygon->property("path").toList();
    shown << QVariant::fromValue(_mission->plannedHomePosition());
    QTRY_VERIFY2((outside = outsideVisibleArea(shown)).isEmpty(), qPrintable(outside));
}

void PlanViewToolStripTest::defaultsAltitudeFrame()
{
    // The Plan tab's defaults: the frame button opens the frame choice.
    QVERIFY(tap(QStringLiteral("planPanel_planTab")));
    QTRY_COMPARE(text(QStringLiteral("missionDefaultsEditor_altFrame")),
                 AerivonQmlGlobal::altitudeFrameShortDescription(AerivonQmlGlobal::AltitudeFrameRelative));
    QVERIFY(tap(QStringLiteral("missionDefaultsEditor_altFrame")));
    QTRY_VERIFY(one(QStringLiteral("altFrameDialog_frame%1").arg(int(AerivonQmlGlobal::AltitudeFrameCalcAboveTerrain))));
    const auto offered = [this](AerivonQmlGlobal::AltitudeFrame frame) {
        return one(QStringLiteral("altFrameDialog_frame%1").arg(int(frame))) != nullptr;
    };
    // An empty PX4 plan: no terrain frame (PX4 has none) and no mixed frame.
    QVERIFY(offered(AerivonQmlGlobal::AltitudeFrameRelative));
    QVERIFY(offered(AerivonQmlGlobal::AltitudeFrameAbsolute));
    QVERIFY(offered(AerivonQmlGlobal::AltitudeFrameCalcAboveTerrain));
    QVERIFY(!offered(AerivonQmlGlobal::AltitudeFrameTerrain));
    QVERIFY(!offered(AerivonQmlGlobal::AltitudeFrameMixed));
    QVERIFY(tap(QStringLiteral("altFrameDialog_frame%1").arg(int(AerivonQmlGlobal::AltitudeFrameCalcAboveTerrain))));
    QTRY_COMPARE(_mission->globalAltitudeFrame(), int(AerivonQmlGlobal::AltitudeFrameCalcAboveTerrain));
    QTRY_VERIFY(!one(QStringLiteral("altFrameDialog_frame%1").arg(int(AerivonQmlGlobal::AltitudeFrameCalcAboveTerrain))));
    QTRY_COMPARE(text(QStringLiteral("missionDefaultsEditor_altFrame")),
                 AerivonQmlGlobal::altitudeFrameShortDescription(AerivonQmlGlobal::AltitudeFrameCalcAboveTerrain));

    // An ArduPilot plan offers the terrain frame.
    setVehicle(ArduPilot, MultiRotor);
    QVERIFY(tap(QStringLiteral("missionDefaultsEditor_altFrame")));
    QTRY_VERIFY(one(QStringLiteral("altFrameDialog_frame%1").arg(int(AerivonQmlGlobal::AltitudeFrameCalcAboveTerrain))));
    QVERIFY(offered(AerivonQmlGlobal::AltitudeFrameTerrain));
    QTest::keyClick(_window, Qt::Key_Escape);
    QTRY_VERIFY(!one(QStringLiteral("altFrameDialog_frame%1").arg(int(AerivonQmlGlobal::AltitudeFrameCalcAboveTerrain))));

    // Once the mission has items, the frame can only be kept.
    _mission->insertSimpleMissionItem(_centre.atDistanceAndAzimuth(100, 10), -1, false);
    QVERIFY(tap(QStringLiteral("planPanel_planTab")));
    QVERIFY(tap(QStringLiteral("missionDefaultsEditor_altFrame")));
    QTRY_VERIFY(one(QStringLiteral("altFrameDialog_frame%1").arg(int(AerivonQmlGlobal::AltitudeFrameCalcAboveTerrain))));
    QVERIFY(offered(AerivonQmlGlobal::AltitudeFrameCalcAboveTerrain));
    QVERIFY(!offered(AerivonQmlGlobal::AltitudeFrameRelative));
    QVERIFY(!offered(AerivonQmlGlobal::AltitudeFrameAbsolute));
    QVERIFY(!offered(AerivonQmlGlobal::AltitudeFrameTerrain));
    QTest::keyClick(_window, Qt::Key_Escape);
    QTRY_VERIFY(!one(QStringLiteral("altFrameDialog_frame%1").arg(int(AerivonQmlGlobal::AltitudeFrameCalcAboveTerrain))));
}

void PlanViewToolStripTest::defaultsFlightSpeedAndExpectedSpeeds_data()
{
    QTest::addColumn<int>("vehicleClass");
    QTest::addColumn<QString>("cruise");
    QTest::addColumn<QString>("hover");
    QTest::addColumn<QString>("ascent");

    // An empty label: the row is not shown for that vehicle type.
    QTest::newRow("multi-rotor") << int(MultiRotor) << QString() << QStringLiteral("Flight speed") << QStringLiteral("Ascent speed");
    QTest::newRow("fixed wing") << int(FixedWing) << QStringLiteral("Flight speed") << QString() << QString();
    QTest::newRow("VTOL") << int(Vtol) << QStringLiteral("FW - Flight speed") << QStringLiteral("MR - Flight speed") << QStringLiteral("MR - Ascent speed");
}

void PlanViewToolStripTest::defaultsFlightSpeedAndExpectedSpeeds()
{
    QFETCH(int, vehicleClass);
    QFETCH(QString, cruise);
    QFETCH(QString, hover);
    QFETCH(QString, ascent);
    setVehicle(PX4, vehicleClass);
    QVERIFY(tap(QStringLiteral("planPanel_planTab")));
    QTRY_VERIFY(one(QStringLiteral("missionDefaultsEditor_altFrame")));
    // The expected speeds open with their section header.
    if (!one(QStringLiteral("missionDefaultsEditor_speeds"))) {
        QVERIFY(tap(QStringLiteral("missionDefaultsEditor_speedsHeader")));
        QTRY_VERIFY(one(QStringLiteral("missionDefaultsEditor_speeds")));
    }
    const auto label = [this](const QString &name) {
        QQuickItem *row = one(name);
        return row ? row->property("label").toString() : QString();
    };
    QTRY_COMPARE(label(QStringLiteral("missionDefaultsEditor_cruiseSpeed")), cruise);
    QCOMPARE(label(QStringLiteral("missionDefaultsEditor_hoverSpeed")), hover);
    QCOMPARE(label(QStringLiteral("missionDefaultsEditor_ascentSpeed")), ascent);

    // The mission's own flight speed: its box sets the start item's speed, and the expected
    // flight speeds no longer apply.
    SpeedSection *speed = _mission->settingsItem()->speedSectionObject();
    QVERIFY(speed);
    QVERIFY(!speed->specifyFlightSpeed());
    QVERIFY(tap(QStringLiteral("missionDefaultsEditor_specifySpeed")));
    QTRY_VERIFY(speed->specifyFlightSpeed());
    QQuickItem *flightRow = one(cruise.isEmpty() ? QStringLiteral("missionDefaultsEditor_hoverSpeed") : QStringLiteral("missionDefaultsEditor_cruiseSpeed"));
    QVERIFY(flightRow);
    QTRY_VERIFY(!flightRow->isEnabled());
    QVERIFY(one(QStringLiteral("missionDefaultsEditor_flightSpeed"))->isEnabled());
    QVERIFY(tap(QStringLiteral("missionDefaultsEditor_specifySpeed")));
    QTRY_VERIFY(!speed->specifyFlightSpeed());
    QTRY_VERIFY(flightRow->isEnabled());
}

void PlanViewToolStripTest::terrainFrameDroppedForFirmwareWithoutIt()
{
    setVehicle(ArduPilot, MultiRotor);
    _mission->setGlobalAltitudeFrame(AerivonQmlGlobal::AltitudeFrameTerrain);
    // The plan's firmware becomes PX4, which has no terrain frame.
    setVehicle(PX4, MultiRotor);
    QTRY_COMPARE(_mission->globalAltitudeFrame(), int(AerivonQmlGlobal::AltitudeFrameCalcAboveTerrain));
    // Other frames are left alone.
    setVehicle(ArduPilot, MultiRotor);
    _mission->setGlobalAltitudeFrame(AerivonQmlGlobal::AltitudeFrameAbsolute);
    setVehicle(PX4, MultiRotor);
    QCOMPARE(_mission->globalAltitudeFrame(), int(AerivonQmlGlobal::AltitudeFrameAbsolute));
}

QTEST_MAIN(PlanViewToolStripTest)
#include "tst_PlanViewToolStrip.moc"
