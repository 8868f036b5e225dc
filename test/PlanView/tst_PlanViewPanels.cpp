// The plan view in the main window: the plan tree panel (groups, the layer groups opening one
// at a time, mission item rows that select, reorder and delete, rally point rows), the
// measuring tool picking two points on the map, and the status area switching between the
// terrain profile and the figures and hiding. A picture of the view is kept in the build folder
// ("screenshots").

#include "../UI/MainWindowTestSupport.h"
#include "DroviMapMeasurement.h"
#include "MissionController.h"
#include "PlanMasterController.h"
#include "PlanViewSettings.h"
#include "QmlObjectListModel.h"
#include "RallyPointController.h"
#include "SettingsManager.h"
#include "VisualMissionItem.h"

#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtGui/QColor>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

class PlanViewPanelsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void treeMeasureAndStatus();

private:
    QList<QQuickItem *> visible(const QString &name) const { return visibleNamed(_window->contentItem(), name); }
    static QList<QQuickItem *> visibleNamed(QQuickItem *item, const QString &name);
    QPoint windowPoint(const QGeoCoordinate &coordinate) const;
    void click(const QPoint &point);
    void invoke(const QString &name, int index = 0);
    void tap(const QString &name, int index = 0);

    QQuickWindow *_window = nullptr;
    QQuickItem *_map = nullptr;
};

void PlanViewPanelsTest::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("tst_PlanViewPanels"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings().clear();
    if (!SettingsManager::instance()->initialized()) {
        SettingsManager::instance()->init();
    }
    // The tree panel instead of the tabbed one.
    SettingsManager::instance()->planViewSettings()->useNewPlanPanel()->setRawValue(false);
}

QList<QQuickItem *> PlanViewPanelsTest::visibleNamed(QQuickItem *item, const QString &name)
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

QPoint PlanViewPanelsTest::windowPoint(const QGeoCoordinate &coordinate) const
{
    QPointF point;
    QMetaObject::invokeMethod(_map, "fromCoordinate", Q_RETURN_ARG(QPointF, point), Q_ARG(QGeoCoordinate, coordinate), Q_ARG(bool, false));
    return _map->mapToScene(point).toPoint();
}

void PlanViewPanelsTest::click(const QPoint &point)
{
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, point);
    QTest::qWait(50);
}

void PlanViewPanelsTest::invoke(const QString &name, int index)
{
    QList<QQuickItem *> items;
    QTRY_VERIFY2((items = visible(name)).count() > index, qPrintable(name));
    QVERIFY(QMetaObject::invokeMethod(items.at(index), "clicked"));
}

/// A real mouse click in the middle of a visible item.
void PlanViewPanelsTest::tap(const QString &name, int index)
{
    QList<QQuickItem *> items;
    QTRY_VERIFY2((items = visible(name)).count() > index, qPrintable(name));
    QQuickItem *item = items.at(index);
    click(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

void PlanViewPanelsTest::treeMeasureAndStatus()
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

    // ---- the tree: six groups; an empty plan opens plan information and defaults ----
    QTRY_COMPARE(visible(QStringLiteral("planView_treePanel")).count(), 1);
    QCOMPARE(visible(QStringLiteral("planView_panel")).count(), 0);
    for (const char *group : {"planFileGroup", "defaultsGroup", "missionGroup", "fenceGroup", "rallyGroup", "transformGroup"}) {
        QTRY_VERIFY2(visible(QStringLiteral("planTreeView_header_%1").arg(QLatin1String(group))).count() == 1, group);
    }
    QTRY_COMPARE(visible(QStringLiteral("planInfoEditor_file")).count(), 1);
    QCOMPARE(visible(QStringLiteral("planInfoEditor_file")).first()->property("text").toString(), QStringLiteral("<Untitled>"));
    QCOMPARE(visible(QStringLiteral("missionDefaultsEditor_altitude")).count(), 1);

    // Home by a map click, then items: the mission group opens with one row per item and the
    // plan information closes.
    click(windowPoint(centre.atDistanceAndAzimuth(150, 200)));
    QTRY_VERIFY(mission->homePositionSet());
    master->setUserSelectedManualCreation(true);
    VisualMissionItem *first = mission->insertSimpleMissionItem(centre.atDistanceAndAzimuth(200, 300), -1, false);
    VisualMissionItem *second = mission->insertSimpleMissionItem(centre.atDistanceAndAzimuth(250, 60), -1, false);
    VisualMissionItem *third = mission->insertSimpleMissionItem(centre.atDistanceAndAzimuth(300, 120), -1, false);
    QTRY_COMPARE(visible(QStringLiteral("planTreeView_missionItem")).count(), 4);
    QTRY_COMPARE(visible(QStringLiteral("planInfoEditor_file")).count(), 0);
    QCOMPARE(visible(QStringLiteral("planTreeView_subtitle_missionGroup")).first()->property("text").toString(), QStringLiteral("3 items"));

    // A click on a row makes its item current; the current row moves down and deletes.
    mission->setCurrentPlanViewSeqNum(3, true);
    QTest::qWait(100);
    tap(QStringLiteral("planTreeView_missionItem"), 1);
    QTRY_VERIFY(first->isCurrentItem());
    invoke(QStringLiteral("missionItemEditor_moveDown"));
    QTRY_COMPARE(items->value<VisualMissionItem *>(2), first);
    QCOMPARE(items->value<VisualMissionItem *>(1), second);
    QTRY_COMPARE(visible(QStringLiteral("missionItemEditor_title")).at(2)->property("text").toString().left(1), QStringLiteral("2"));
    const int deleteIndex = visible(QStringLiteral("missionItemEditor_delete")).indexOf(
        visible(QStringLiteral("planTreeView_missionItem")).at(3)->findChild<QQuickItem *>(QStringLiteral("missionItemEditor_delete")));
    QVERIFY(deleteIndex >= 0);
    invoke(QStringLiteral("missionItemEditor_delete"), deleteIndex);
    QTRY_COMPARE(items->count(), 3);
    QVERIFY(!items->contains(third));
    QTRY_COMPARE(visible(QStringLiteral("planTreeView_missionItem")).count(), 3);

    // ---- layer groups open one at a time and choose the edited layer ----
    tap(QStringLiteral("planTreeView_header_rallyGroup"));
    QTRY_COMPARE(QQmlProperty::read(planView, QStringLiteral("editLayer")).toInt(), 3);
    QTRY_COMPARE(visible(QStringLiteral("planTreeView_missionItem")).count(), 0);
    // A second click keeps it open.
    tap(QStringLiteral("planTreeView_header_rallyGroup"));
    QTest::qWait(50);
    QCOMPARE(QQmlProperty::read(planView, QStringLiteral("editLayer")).toInt(), 3);
    const QGeoCoordinate rallySpot = centre.atDistanceAndAzimuth(100, 0);
    click(windowPoint(rallySpot));
    RallyPointController *rally = master->rallyPointController();
    QTRY_COMPARE(rally->count(), 1);
    QTRY_COMPARE(visible(QStringLiteral("planTreeView_rallyItem")).count(), 1);
    QCOMPARE(visible(QStringLiteral("planTreeView_subtitle_rallyGroup")).first()->property("text").toString(), QStringLiteral("1 points"));

    tap(QStringLiteral("planTreeView_header_missionGroup"));
    QTRY_COMPARE(QQmlProperty::read(planView, QStringLiteral("editLayer")).toInt(), 1);
    QTRY_COMPARE(visible(QStringLiteral("planTreeView_rallyItem")).count(), 0);
    QTRY_COMPARE(visible(QStringLiteral("planTreeView_missionItem")).count(), 3);

    // ---- the status area: terrain profile first, figures on request, hidden and back ----
    QTRY_COMPARE(visible(QStringLiteral("planStatusArea_terrainStatus")).count(), 1);
    QCOMPARE(visible(QStringLiteral("terrainStatus_title")).first()->property("text").toString(), QStringLiteral("Height AMSL (m)"));
    // One label per item along the path, in flying order; a click on a label makes its item
    // the current one, and the labels show which one is.
    QTRY_COMPARE(visible(QStringLiteral("terrainStatus_marks")).count(), 1);
    QQuickItem *marks = visible(QStringLiteral("terrainStatus_marks")).first();
    const auto label = [marks](int index) { return marks->property("labels").toList().value(index).toMap(); };
    QTRY_COMPARE(marks->property("labelCount").toInt(), 2);
    QCOMPARE(label(0).value(QStringLiteral("sequenceNumber")).toInt(), second->sequenceNumber());
    QCOMPARE(label(1).value(QStringLiteral("sequenceNumber")).toInt(), first->sequenceNumber());
    mission->setCurrentPlanViewSeqNum(0, true);
    QTRY_VERIFY(!label(0).value(QStringLiteral("current")).toBool() && !label(1).value(QStringLiteral("current")).toBool());
    for (int index : {1, 0}) {
        const QVariantMap target = label(index);
        const QRectF rect(target.value(QStringLiteral("x")).toDouble(), target.value(QStringLiteral("y")).toDouble(),
                          target.value(QStringLiteral("width")).toDouble(), target.value(QStringLiteral("height")).toDouble());
        click(marks->mapToScene(rect.center()).toPoint());
        QTRY_COMPARE(mission->currentPlanViewSeqNum(), target.value(QStringLiteral("sequenceNumber")).toInt());
        QTRY_VERIFY(label(index).value(QStringLiteral("current")).toBool());
        QVERIFY(!label(1 - index).value(QStringLiteral("current")).toBool());
    }
    invoke(QStringLiteral("planStatusArea_stats"));
    QTRY_COMPARE(visible(QStringLiteral("missionStats_distance")).count(), 1);
    QCOMPARE(visible(QStringLiteral("planStatusArea_terrainStatus")).count(), 0);
    invoke(QStringLiteral("planStatusArea_hide"));
    QTRY_COMPARE(visible(QStringLiteral("planView_statusArea")).count(), 0);
    invoke(QStringLiteral("planToolStrip_stats"));
    QTRY_COMPARE(visible(QStringLiteral("planView_statusArea")).count(), 1);
    QCOMPARE(visible(QStringLiteral("planToolStrip_stats")).count(), 0);
    invoke(QStringLiteral("planStatusArea_terrain"));

    // ---- measuring: two map clicks give A and B and add nothing to the mission ----
    auto *measurement = qvariant_cast<DroviMapMeasurement *>(QQmlProperty::read(planView, QStringLiteral("measurement")));
    QVERIFY(measurement);
    invoke(QStringLiteral("planToolStrip_measure"));
    QTRY_VERIFY(measurement->active());
    QTRY_COMPARE(visible(QStringLiteral("measurementPanel_status")).count(), 1);
    const QGeoCoordinate a = centre.atDistanceAndAzimuth(100, 250);
    const QGeoCoordinate b = centre.atDistanceAndAzimuth(350, 45);
    click(windowPoint(a));
    click(windowPoint(b));
    QTRY_VERIFY(measurement->complete());
    QVERIFY(measurement->pointA().distanceTo(a) < 5.0);
    QVERIFY(measurement->pointB().distanceTo(b) < 5.0);
    QCOMPARE(items->count(), 3);
    QCOMPARE(rally->count(), 1);
    QTRY_COMPARE(visible(QStringLiteral("measurementMapVisuals_pointB")).count(), 1);
    QVERIFY(visible(QStringLiteral("measurementPanel_status")).first()->property("text").toString().startsWith(QStringLiteral("Distance ")));

    // The panels over the map let it show through their background only: what they hold is drawn
    // opaque, not blended over the map as the panel's own opacity would draw it.
    const auto drawnOpacity = [](const QQuickItem *item) {
        qreal opacity = 1.0;
        for (; item; item = item->parentItem()) {
            opacity *= item->opacity();
        }
        return opacity;
    };
    for (const char *panel : {"planView_treePanel", "planView_toolStrip", "planStatusArea_terrainStatus", "planView_measurementPanel"}) {
        const QList<QQuickItem *> shown = visible(QLatin1String(panel));
        QVERIFY2(shown.count() == 1, panel);
        QVERIFY2(drawnOpacity(shown.first()) == 1.0, panel);
        const qreal backgroundAlpha = shown.first()->property("color").value<QColor>().alphaF();
        QVERIFY2((backgroundAlpha > 0.5) && (backgroundAlpha < 1.0), panel);
    }

    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    QTest::qWait(200);
    QVERIFY(_window->grabWindow().save(outputDir + QStringLiteral("/planview_tree.png")));

    // Changing the layer ends measuring.
    tap(QStringLiteral("planTreeView_header_fenceGroup"));
    QTRY_VERIFY(!measurement->active());
    QTRY_COMPARE(visible(QStringLiteral("measurementPanel_status")).count(), 0);
}

QTEST_MAIN(PlanViewPanelsTest)
#include "tst_PlanViewPanels.moc"
