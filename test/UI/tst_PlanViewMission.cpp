// The plan view's mission list in the main window: items are added with the list's buttons,
// the current item shows the editor its item names, and the editor follows the item's command. A picture
// of the view is kept in the build folder ("screenshots").

#include "MainWindowTestSupport.h"
#include "MissionController.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"
#include "SimpleMissionItem.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtPositioning/QGeoCoordinate>
#include <QtCore/QSettings>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

class PlanViewMissionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void addItemsAndEditThem();

private:
    /// Visible items of that object name in the window's item tree.
    static int countNamed(QQuickWindow *window, const QString &name);
    static int countNamedBelow(QQuickItem *item, const QString &name);
    static QQuickItem *_firstNamed(QQuickItem *item, const QString &name);
};

void PlanViewMissionTest::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("tst_PlanViewMission"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings().clear();
    if (!SettingsManager::instance()->initialized()) {
        SettingsManager::instance()->init();
    }
}

int PlanViewMissionTest::countNamedBelow(QQuickItem *item, const QString &name)
{
    if (!item->isVisible()) {
        return 0;
    }
    int count = (item->objectName() == name) ? 1 : 0;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        count += countNamedBelow(child, name);
    }
    return count;
}

int PlanViewMissionTest::countNamed(QQuickWindow *window, const QString &name)
{
    return countNamedBelow(window->contentItem(), name);
}

void PlanViewMissionTest::addItemsAndEditThem()
{
    auto engine = MainWindowTestSupport::loadMainWindow();
    QQuickWindow *window = MainWindowTestSupport::rootWindow(*engine);
    QVERIFY(window);
    window->resize(1400, 900);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(QMetaObject::invokeMethod(window, "showPlanView"));

    QObject *list = window->findChild<QObject *>(QStringLiteral("planView_missionItemList"));
    QVERIFY(list);
    auto *master = qvariant_cast<PlanMasterController *>(QQmlProperty::read(list, QStringLiteral("planMasterController")));
    QVERIFY(master);
    QmlObjectListModel *items = master->missionController()->visualItems();
    QCOMPARE(items->count(), 1);
    // Home is placed first (the Plan tab); the Mission tab then shows the mission start's editor.
    master->missionController()->setHomePosition(QGeoCoordinate(47.3977, 8.5456));
    QObject *panel = window->findChild<QObject *>(QStringLiteral("planView_panel"));
    QVERIFY(panel);
    QVERIFY(QMetaObject::invokeMethod(panel, "showItemInspector"));
    QTRY_COMPARE(countNamed(window, QStringLiteral("missionSettingsEditor_homeAltitude")), 1);

    QObject *addTakeoff = window->findChild<QObject *>(QStringLiteral("missionItemList_addTakeoff"));
    QObject *addWaypoint = window->findChild<QObject *>(QStringLiteral("missionItemList_addWaypoint"));
    QVERIFY(addTakeoff && addWaypoint);
    QVERIFY(QMetaObject::invokeMethod(addTakeoff, "clicked"));
    QVERIFY(QMetaObject::invokeMethod(addWaypoint, "clicked"));
    QVERIFY(QMetaObject::invokeMethod(addWaypoint, "clicked"));
    QCOMPARE(items->count(), 4);
    // Each new item is the current one, and only the current item's editor is open.
    QTRY_COMPARE(countNamed(window, QStringLiteral("simpleItemEditor_command")), 1);
    QVERIFY(items->value<SimpleMissionItem *>(3)->isCurrentItem());
    QCOMPARE(countNamed(window, QStringLiteral("missionSettingsEditor_homeAltitude")), 0);
    QCOMPARE(items->value<SimpleMissionItem *>(1)->command(), 22);
    QCOMPARE(items->value<SimpleMissionItem *>(2)->sequenceNumber(), 2);

    // A waypoint offers its camera and speed settings; a delay does not.
    auto *waypoint = items->value<SimpleMissionItem *>(3);
    QTRY_COMPARE(countNamed(window, QStringLiteral("sectionEditors_camera")), 1);
    waypoint->setCommand(112);
    QTRY_COMPARE(countNamed(window, QStringLiteral("sectionEditors_camera")), 0);
    waypoint->setCommand(16);
    QTRY_COMPARE(countNamed(window, QStringLiteral("sectionEditors_camera")), 1);
    // With the mission start current nothing flown may go in before the takeoff: the panel's
    // Waypoint and Pattern are both off, as the tool strip's are.
    QObject *addPattern = window->findChild<QObject *>(QStringLiteral("missionItemList_addPattern"));
    QVERIFY(addPattern);
    master->missionController()->setCurrentPlanViewSeqNum(0, false);
    QTRY_VERIFY(!addWaypoint->property("enabled").toBool());
    QVERIFY(!addPattern->property("enabled").toBool());
    master->missionController()->setCurrentPlanViewSeqNum(3, false);
    QTRY_VERIFY(addPattern->property("enabled").toBool());
    QVERIFY(addWaypoint->property("enabled").toBool());
    // The takeoff item, made current, shows its own editor and no camera settings.
    master->missionController()->setCurrentPlanViewSeqNum(1, false);
    QTRY_COMPARE(countNamed(window, QStringLiteral("sectionEditors_camera")), 0);
    QTRY_COMPARE(countNamed(window, QStringLiteral("simpleItemEditor_command")), 1);
    master->missionController()->setCurrentPlanViewSeqNum(3, false);

    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    QTest::qWait(200);
    const QImage picture = window->grabWindow();
    QVERIFY(!picture.isNull());
    QVERIFY(picture.save(outputDir + QStringLiteral("/planview_mission.png")));

    // The command button opens the command choice, which lists the commands the plan's vehicle
    // is offered.
    QQuickItem *commandButton = _firstNamed(window->contentItem(), QStringLiteral("simpleItemEditor_command"));
    QVERIFY(commandButton);
    QVERIFY(QMetaObject::invokeMethod(commandButton, "clicked"));
    QQuickItem *root = window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem();
    QTRY_VERIFY(_firstNamed(root, QStringLiteral("missionCommandDialog_command_22")) != nullptr);
    QTest::qWait(200);
    QVERIFY(window->grabWindow().save(outputDir + QStringLiteral("/planview_commanddialog.png")));
}

QQuickItem *PlanViewMissionTest::_firstNamed(QQuickItem *item, const QString &name)
{
    if (!item->isVisible()) {
        return nullptr;
    }
    if (item->objectName() == name) {
        return item;
    }
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = _firstNamed(child, name)) {
            return found;
        }
    }
    return nullptr;
}

QTEST_MAIN(PlanViewMissionTest)
#include "tst_PlanViewMission.moc"
