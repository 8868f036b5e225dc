// Pattern items in the plan view of the main window: each is added from the list's pattern
// menu after the current item, draws a starting area from its editor, shows its editor and its
// map visual (through the item's own editor and map visual files), and follows edits. A picture of the view with every kind of pattern is kept in the build folder
// ("screenshots").

#include "CorridorScanComplexItem.h"
#include "FixedWingLandingComplexItem.h"
#include "MainWindowTestSupport.h"
#include "MissionController.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"
#include "StructureScanComplexItem.h"
#include "SurveyComplexItem.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtPositioning/QGeoCoordinate>
#include <QtCore/QSettings>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

class PlanViewPatternsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void addAndEditPatterns();

private:
    static QQuickItem *firstNamed(QQuickItem *item, const QString &name);
    static int countNamed(QQuickItem *item, const QString &name);
};

void PlanViewPatternsTest::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("tst_PlanViewPatterns"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings().clear();
    if (!SettingsManager::instance()->initialized()) {
        SettingsManager::instance()->init();
    }
}

QQuickItem *PlanViewPatternsTest::firstNamed(QQuickItem *item, const QString &name)
{
    if (!item->isVisible()) {
        return nullptr;
    }
    if (item->objectName() == name) {
        return item;
    }
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = firstNamed(child, name)) {
            return found;
        }
    }
    return nullptr;
}

int PlanViewPatternsTest::countNamed(QQuickItem *item, const QString &name)
{
    if (!item->isVisible()) {
        return 0;
    }
    int count = (item->objectName() == name) ? 1 : 0;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        count += countNamed(child, name);
    }
    return count;
}

void PlanViewPatternsTest::addAndEditPatterns()
{
    auto engine = MainWindowTestSupport::loadMainWindow();
    QQuickWindow *window = MainWindowTestSupport::rootWindow(*engine);
    QVERIFY(window);
    window->resize(1500, 950);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(QMetaObject::invokeMethod(window, "showPlanView"));

    QObject *list = window->findChild<QObject *>(QStringLiteral("planView_missionItemList"));
    QVERIFY(list);
    auto *master = qvariant_cast<PlanMasterController *>(QQmlProperty::read(list, QStringLiteral("planMasterController")));
    QVERIFY(master);
    MissionController *mission = master->missionController();
    QmlObjectListModel *items = mission->visualItems();
    QQuickItem *content = window->contentItem();
    // Home is placed first (the Plan tab); items then open on the Mission tab.
    mission->setHomePosition(QGeoCoordinate(47.3977, 8.5456));

    // The pattern menu offers the vehicle's patterns; a survey starts waiting for its area.
    QObject *patternButton = window->findChild<QObject *>(QStringLiteral("missionItemList_addPattern"));
    QVERIFY(patternButton);
    QVERIFY(QMetaObject::invokeMethod(patternButton, "clicked"));
    QObject *surveyEntry = nullptr;
    QTRY_VERIFY((surveyEntry = window->findChild<QObject *>(QStringLiteral("patternInsert_Survey"))) != nullptr);
    QVERIFY(QMetaObject::invokeMethod(surveyEntry, "triggered"));
    QTRY_COMPARE(items->count(), 2);
    auto *survey = items->value<SurveyComplexItem *>(1);
    QVERIFY(survey);
    QVERIFY(survey->wizardMode());

    // "Basic" draws a starting polygon around the map centre: the editor's tabs and the map's
    // transects appear.
    QQuickItem *basic = nullptr;
    QTRY_VERIFY((basic = firstNamed(content, QStringLiteral("transectEditor_basicArea"))) != nullptr);
    QVERIFY(QMetaObject::invokeMethod(basic, "clicked"));
    QTRY_VERIFY(!survey->wizardMode());
    QVERIFY(survey->transects().count() > 3);
    QTRY_VERIFY(firstNamed(content, QStringLiteral("transectVisual_transects")) != nullptr);
    QTRY_VERIFY(firstNamed(content, QStringLiteral("transectEditor_photoCount")) != nullptr);
    QCOMPARE(QQmlProperty::read(firstNamed(content, QStringLiteral("transectEditor_photoCount")), QStringLiteral("text")).toString(),
             QString::number(survey->cameraShots()));
    const QVariantList before = survey->visualTransectPoints();
    survey->gridAngle()->setRawValue(45.0);
    QVERIFY(survey->visualTransectPoints() != before);

    // The other patterns from the same menu.
    for (const QString &name : {QStringLiteral("CorridorScan"), QStringLiteral("StructureScan")}) {
        QVERIFY(QMetaObject::invokeMethod(patternButton, "clicked"));
        QObject *entry = nullptr;
        QTRY_VERIFY((entry = window->findChild<QObject *>(QStringLiteral("patternInsert_") + name)) != nullptr);
        QVERIFY(QMetaObject::invokeMethod(entry, "triggered"));
    }
    QTRY_COMPARE(items->count(), 4);
    auto *corridor = items->value<CorridorScanComplexItem *>(2);
    auto *structure = items->value<StructureScanComplexItem *>(3);
    QVERIFY(corridor && structure);
    // Each new pattern went after the current item and became current.
    QCOMPARE(mission->currentPlanViewItem(), structure);
    // Move the two starting shapes apart from the survey before drawing them; only the current
    // item shows its editor.
    mission->setCurrentPlanViewSeqNum(corridor->sequenceNumber(), true);
    QQuickItem *corridorBasic = nullptr;
    QTRY_VERIFY((corridorBasic = firstNamed(content, QStringLiteral("transectEditor_basicArea"))) != nullptr);
    QVERIFY(QMetaObject::invokeMethod(corridorBasic, "clicked"));
    QTRY_VERIFY(!corridor->wizardMode());
    corridor->setCoordinate(corridor->coordinate().atDistanceAndAzimuth(400, 200));
    QTRY_VERIFY(corridor->transects().count() >= 1);
    mission->setCurrentPlanViewSeqNum(structure->sequenceNumber(), true);
    QQuickItem *structureBasic = nullptr;
    QTRY_VERIFY((structureBasic = firstNamed(content, QStringLiteral("structureScanEditor_basicArea"))) != nullptr);
    QVERIFY(QMetaObject::invokeMethod(structureBasic, "clicked"));
    QTRY_VERIFY(!structure->wizardMode());
    structure->setCoordinate(structure->coordinate().atDistanceAndAzimuth(350, 330));
    QTRY_VERIFY(firstNamed(content, QStringLiteral("corridorVisual_path")) != nullptr);
    QTRY_VERIFY(firstNamed(content, QStringLiteral("structureVisual_flight")) != nullptr);
    QTRY_VERIFY(firstNamed(content, QStringLiteral("structureScanEditor_layers")) != nullptr);
    QCOMPARE(structure->readyForSaveState(), VisualMissionItem::ReadyForSave);

    const QString outputDir = qEnvironmentVariable("MOX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(outputDir));
    QTest::qWait(300);
    QVERIFY(window->grabWindow().save(outputDir + QStringLiteral("/planview_patterns.png")));
}

QTEST_MAIN(PlanViewPatternsTest)
#include "tst_PlanViewPatterns.moc"
