// A mission of thousands of items in the program as the user has it: the main window (under an
// X server of its own) with the program's own application object, the plan view shown with its map markers, mission
// lines, terrain profile and item list, and a scripted vehicle on UDP. Downloading the vehicle's
// mission, loading a plan file of the same size and the fly view showing the vehicle's mission
// all end with everything shown: every item, every leg and the whole terrain profile, with map
// marker visuals for no more markers than can be told apart. The
// longest stretch the GUI thread works without taking events is logged here; its bound is a
// speed target and lives in bench_PlanViewLargeMission (longest_stall_cpu_ms).

#include "../Vehicle/VehicleTestSupport.h"
#include "EventLoopWatch.h"
#include "IncrementalListModel.h"
#include "MOXApplication.h"
#include "MainWindowTestSupport.h"
#include "MemoryAllocatorTuning.h"
#include "MissionController.h"
#include "MissionManager.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "ScreenshotTestSupport.h"
#include "ScriptedVehicleMission.h"
#include "SettingsManager.h"
#include "TerrainProfile.h"
#include "VisualMissionItem.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>

namespace tst_PlanViewLargeMission_helpers {

// Large enough that the views build in steps; the benchmark takes 5000.
constexpr int itemCount = 1500;

QByteArray planFile(int count)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        items.append(QJsonObject{{"type", "SimpleItem"},
                                 {"frame", 3},
                                 {"command", 16},
                                 {"autoContinue", true},
                                 {"doJumpId", i + 1},
                                 {"params", QJsonArray{0, 0, 0, QJsonValue(), 47.40 + i * 2e-5, 8.55 + (i % 50) * 2e-4, 40}},
                                 {"AltitudeMode", 1},
                                 {"Altitude", 40},
                                 {"AMSLAltAboveTerrain", QJsonValue()}});
    }
    return QJsonDocument(QJsonObject{
                             {"fileType", "Plan"},
                             {"version", 1},
                             {"groundStation", "DroviStation"},
                             {"mission", QJsonObject{{"version", 2}, {"firmwareType", 12}, {"vehicleType", 2},
                                                     {"plannedHomePosition", QJsonArray{47.3977, 8.5456, 488}}, {"items", items}}},
                             {"geoFence", QJsonObject{{"version", 2}, {"polygons", QJsonArray()}, {"circles", QJsonArray()}}},
                             {"rallyPoints", QJsonObject{{"version", 3}, {"points", QJsonArray()}}},
                         })
        .toJson(QJsonDocument::Compact);
}

} // namespace tst_PlanViewLargeMission_helpers

using namespace tst_PlanViewLargeMission_helpers;

class tst_PlanViewLargeMission : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void download();
    void fileLoad();
    void flyViewShowsTheVehicleMission();

private:
    /// True once every view in the window built what its model holds.
    bool viewsComplete() const;
    /// Waits until `done` holds and the window has settled, watching the GUI thread meanwhile.
    void settleAndCheck(const std::function<bool()> &done, const char *what);

    QTemporaryDir _dir;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    PlanMasterController *_planView = nullptr;
    VehicleTestSupport::LinkedVehicle _linked;
    ScriptedVehicleMission *_mission = nullptr;
    EventLoopWatch _watch;
};

void tst_PlanViewLargeMission::initTestCase()
{
    VehicleTestSupport::initApplication("tst_PlanViewLargeMission");
    QVERIFY(moxApp());
    QVERIFY(_dir.isValid());
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_dir.path());
    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    _window->resize(1400, 900);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    QVERIFY(QMetaObject::invokeMethod(_window, "showPlanView"));
    QObject *bar = _window->findChild<QObject *>(QStringLiteral("planView_toolBarIndicators"));
    QVERIFY(bar);
    _planView = qvariant_cast<PlanMasterController *>(QQmlProperty::read(bar, QStringLiteral("planMasterController")));
    QVERIFY(_planView);

    ScriptedVehicle::Options options;
    options.autopilot = MAV_AUTOPILOT_PX4;
    options.heartbeatIntervalMs = 500;
    QVERIFY(_linked.start(options));
    _mission = ScriptedVehicleMission::install(*_linked.scripted);
    _linked.vehicle->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT);
    _mission->addWaypoints(itemCount);
    QTRY_COMPARE_WITH_TIMEOUT(_planView->managerVehicle(), _linked.vehicle.data(), 10000);
}

void tst_PlanViewLargeMission::cleanupTestCase()
{
    _linked.scripted.reset();
    QVERIFY(VehicleTestSupport::resetStation());
}

bool tst_PlanViewLargeMission::viewsComplete() const
{
    const QList<IncrementalListModel *> models = _window->findChildren<IncrementalListModel *>();
    return std::all_of(models.cbegin(), models.cend(), [](const IncrementalListModel *model) { return model->complete(); });
}

void tst_PlanViewLargeMission::settleAndCheck(const std::function<bool()> &done, const char *what)
{
    // The views' models are looked up once (a walk through every object of a large mission
    // would itself keep the thread busy when done after each event).
    QList<QPointer<IncrementalListModel>> models;
    bool found = false;
    const auto settled = [this, &done, &models, &found]() {
        if (!done()) {
            return false;
        }
        if (!found) {
            found = true;
            for (IncrementalListModel *model : _window->findChildren<IncrementalListModel *>()) {
                models.append(model);
            }
        }
        return std::all_of(models.cbegin(), models.cend(), [](const QPointer<IncrementalListModel> &model) { return !model || model->complete(); });
    };
    QVERIFY2(_watch.waitUntilIdle(settled, 500, 300000), what);
    QVERIFY2(viewsComplete(), what);
    _watch.stop();
    qInfo("%s: the GUI thread worked at most %.1f ms without taking events", what, _watch.longestStretchCpuMs());
}

void tst_PlanViewLargeMission::download()
{
    MissionController *mission = _planView->missionController();
    auto *profile = _window->findChild<TerrainProfile *>(QStringLiteral("terrainStatus_profile"));
    QVERIFY(profile);
    _watch.start();
    _planView->loadFromVehicle();
    // Settled once the lines and the profile are worked out too: their paced recalculations
    // may wait longer than the quiet spell that ends the wait.
    settleAndCheck(
        [mission, profile]() {
            return (mission->visualItems()->count() == itemCount + 1) && (mission->simpleFlightPathSegments()->count() == itemCount)
                   && (profile->itemMarks()->rowCount() == itemCount);
        },
        "download");

    // Everything is shown: a line per leg (the first from home to the takeoff), the profile of
    // the whole path.
    QCOMPARE(mission->simpleFlightPathSegments()->count(), itemCount);
    QCOMPARE(profile->itemMarks()->rowCount(), itemCount);

    // The item list made rows for what it shows (and a little beyond, to scroll into), not
    // for every item of the mission.
    auto *list = _window->findChild<QQuickItem *>(QStringLiteral("missionTabPage_list"));
    QVERIFY(list);
    auto *content = qvariant_cast<QQuickItem *>(list->property("contentItem"));
    QVERIFY(content);
    int rows = 0;
    qreal rowHeight = 0;
    for (const QQuickItem *child : content->childItems()) {
        if (child->objectName() == QLatin1String("missionItemRow")) {
            ++rows;
            rowHeight = (rowHeight > 0) ? std::min(rowHeight, child->height()) : child->height();
        }
    }
    QVERIFY(rows > 0);
    QVERIFY(rowHeight > 0);
    // The rows of the replaced list come a pass later; the current item is the list's again.
    QCOMPARE(list->property("currentIndex").toInt(), mission->currentPlanViewVIIndex());
    // What of the list lies inside the window (a list sized to all its rows reaches far beyond).
    const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height())).intersected(QRectF(0, 0, _window->width(), _window->height()));
    const qreal reach = shown.height() + 2 * list->property("cacheBuffer").toReal();
    const int fitting = int(std::ceil(reach / rowHeight)) + 2;
    qInfo("the item list made %d rows; %d fit in it and its scroll margin", rows, fitting);
    QVERIFY2(rows <= fitting, qPrintable(QStringLiteral("%1 rows made, %2 fit").arg(rows).arg(fitting)));
}

void tst_PlanViewLargeMission::fileLoad()
{
    const QString path = _dir.filePath(QStringLiteral("large.plan"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(planFile(itemCount)) > 0);
    file.close();

    MissionController *mission = _planView->missionController();
    _watch.start();
    QVERIFY(_planView->loadFromFile(path));
    settleAndCheck(
        [mission]() {
            const auto *last = mission->visualItems()->value<VisualMissionItem *>(itemCount);
            return last && (last->sequenceNumber() == itemCount) && (mission->missionTotalDistance() > 0);
        },
        "file load");
    QCOMPARE(mission->simpleFlightPathSegments()->count(), itemCount - 1);

    // Fitted in the view, the map made marker visuals for no more markers than can be told
    // apart, not for each of the thousands it shows (each visual costs its items, bindings and
    // a share of every frame).
    auto *fit = _window->findChild<QObject *>(QStringLiteral("planToolStrip_fit"));
    QVERIFY(fit);
    _watch.start();
    QVERIFY(QMetaObject::invokeMethod(fit, "clicked"));
    settleAndCheck([]() { return true; }, "fit");
    auto *visuals = _window->findChild<QObject *>(QStringLiteral("planView_missionItemVisuals"));
    QVERIFY(visuals);
    auto *made = qvariant_cast<IncrementalListModel *>(QQmlProperty::read(visuals, QStringLiteral("model")));
    QVERIFY(made);
    const int atMost = QQmlProperty::read(visuals, QStringLiteral("markerVisualsAtMost")).toInt();
    qInfo("the map made %d marker visuals for %d items", made->rowCount(), itemCount);
    QVERIFY(made->rowCount() > 0);
    QVERIFY2(made->rowCount() <= atMost, qPrintable(QStringLiteral("%1 visuals made, at most %2").arg(made->rowCount()).arg(atMost)));
}

void tst_PlanViewLargeMission::flyViewShowsTheVehicleMission()
{
    QVERIFY(QMetaObject::invokeMethod(_window, "showFlyView"));
    // The fly view's plan of the vehicle follows its mission manager.
    PlanMasterController *flyPlan = nullptr;
    const auto findFlyPlan = [&flyPlan, this]() {
        for (PlanMasterController *master : _window->findChildren<PlanMasterController *>()) {
            if (master->flyView() && (master->managerVehicle() == _linked.vehicle.data())) {
                flyPlan = master;
            }
        }
        return flyPlan != nullptr;
    };
    QTRY_VERIFY(findFlyPlan());
    MissionController *mission = flyPlan->missionController();
    _mission->items(MAV_MISSION_TYPE_MISSION).removeLast();
    _watch.start();
    _linked.vehicle->missionManager()->loadFromVehicle();
    // A line per leg between the vehicle's items, and one from home when the vehicle told it.
    const auto expectedLegs = [mission]() { return itemCount - 2 + (mission->plannedHomePosition().isValid() ? 1 : 0); };
    settleAndCheck(
        [mission, expectedLegs]() {
            return (mission->visualItems()->count() == itemCount) && (mission->simpleFlightPathSegments()->count() == expectedLegs());
        },
        "fly view");
    QCOMPARE(mission->simpleFlightPathSegments()->count(), expectedLegs());
}

int main(int argc, char *argv[])
{
    // Under an X server of its own with OpenGL, as the program runs: the scene graph renders on
    // its own thread, and the GUI thread is what the test watches.
    if (const int rc = ScreenshotTestSupport::rerunUnderXvfb(argc, argv); rc >= 0) {
        return rc;
    }
    // Map and elevation tiles come from the cache only: no tile server is ever asked.
    qputenv("MOX_MAP_TILES_OFFLINE", "1");
    // As the program does before its first window.
    (void) MemoryAllocatorTuning::keepFrameSizedBlocks();
    (void) MemoryAllocatorTuning::freeSmallBlocksAtOnce();
    // The program's own application object: it merges bursts of queued recalculations.
    MOXCommandLineParser::CommandLineParseResult args;
    MOXApplication app(argc, argv, args);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    tst_PlanViewLargeMission test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PlanViewLargeMission.moc"
