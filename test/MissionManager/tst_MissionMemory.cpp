// What a large mission costs per item in the plan and fly views' controllers: a plan file of
// real shape (takeoff, waypoints in three altitude frames, speed, camera, gimbal, loiter, region
// of interest, jump and land commands) taken in through the file and through the vehicle's road,
// then the objects made per item, by class, and the heap they hold. Nothing the editor alone
// needs (facts, sections, editor lists) is made for an item nobody edits.

#include "MissionTestSupport.h"
#include "RealShapePlan.h"

#include "MissionController.h"
#include "MissionItem.h"
#include "MissionItemFold.h"
#include "PlanMasterController.h"
#include "QmlObjectListModel.h"
#include "SimpleMissionItem.h"
#include "TakeoffMissionItem.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <malloc.h>

// Qt's hooks for tools that follow objects (qhooks_p.h): called as each QObject is made and
// destroyed.
extern Q_CORE_EXPORT quintptr qtHookData[];

namespace tst_MissionMemory_helpers {

constexpr int addQObjectHook = 3;
constexpr int removeQObjectHook = 4;

// The objects made while it is open and still alive, by address.
QSet<QObject *> *followed = nullptr;
void objectMade(QObject *object)
{
    if (followed) {
        followed->insert(object);
    }
}
void objectGone(QObject *object)
{
    if (followed) {
        followed->remove(object);
    }
}

// The mission items a vehicle sends for the same plan (what the controller builds a download from).
QList<MissionItem *> vehicleItems(const QJsonArray &items)
{
    QList<MissionItem *> list;
    for (qsizetype i = 0; i < items.count(); ++i) {
        const QJsonObject object = items.at(i).toObject();
        const QJsonArray params = object.value("params").toArray();
        const auto param = [&params](int index) { return params.at(index).isNull() ? qQNaN() : params.at(index).toDouble(); };
        list.append(new MissionItem(int(i + 1), object.value("command").toInt(), object.value("frame").toInt(), param(0), param(1), param(2),
                                    param(3), param(4), param(5), param(6), true, false));
    }
    return list;
}

struct Costs
{
    double heapPerItem = 0;
    double objectsPerItem = 0;
    QHash<QByteArray, int> madeByClass;
};

} // namespace tst_MissionMemory_helpers

using namespace tst_MissionMemory_helpers;
using namespace RealShapePlan;

class tst_MissionMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void costPerItem_data();
    void costPerItem();

private:
    QTemporaryDir _dir;
};

void tst_MissionMemory::initTestCase()
{
    MissionTestSupport::initApplication("tst_MissionMemory");
    QVERIFY(_dir.isValid());
    qtHookData[addQObjectHook] = reinterpret_cast<quintptr>(&objectMade);
    qtHookData[removeQObjectHook] = reinterpret_cast<quintptr>(&objectGone);
}

void tst_MissionMemory::costPerItem_data()
{
    QTest::addColumn<bool>("flyView");
    QTest::addColumn<bool>("fromVehicle");
    QTest::newRow("plan view, plan file") << false << false;
    QTest::newRow("plan view, from the vehicle") << false << true;
    QTest::newRow("fly view, from the vehicle") << true << true;
}

// Items nobody edits make no fact, section or editor list: a few objects each (the item, its
// mission item, its flight path leg) and a few kilobytes of heap.
void tst_MissionMemory::costPerItem()
{
    QFETCH(bool, flyView);
    QFETCH(bool, fromVehicle);
    constexpr int count = 3000;
    const QJsonArray items = realShapeItems(count);
    const QString path = _dir.filePath(QStringLiteral("large.plan"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(planFile(items)) > 0);
    file.close();
    const QList<MissionItem *> downloaded = vehicleItems(items);

    MissionTestSupport::Plan plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR, flyView);
    MissionController *mission = plan.master->missionController();
    QTest::qWait(50);

    (void) malloc_trim(0);
    const size_t heapBefore = mallinfo2().uordblks;
    QSet<QObject *> made;
    followed = &made;
    if (fromVehicle) {
        // As the controller builds a download: the items, folded into what wrote them.
        auto *settings = new MissionSettingsItem(plan.master, flyView);
        settings->setCoordinate(QGeoCoordinate(47.3977, 8.5456, 488));
        QList<VisualMissionItem *> visualItems{settings};
        for (const MissionItem *source : downloaded) {
            if (source->command() == 22) {
                visualItems.append(new TakeoffMissionItem(*source, plan.master, flyView, settings));
            } else {
                visualItems.append(new SimpleMissionItem(plan.master, flyView, *source));
            }
        }
        mission->adoptVisualItems(MissionItemFold(visualItems, plan.master).take());
    } else {
        bool finished = false;
        QString error;
        QVERIFY(plan.master->loadFromFileThen(path, [&finished, &error](bool ok, const QString &text) {
            finished = true;
            error = ok ? QString() : text;
        }));
        QTRY_VERIFY_WITH_TIMEOUT(finished, 60000);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // Camera and speed items fold into the waypoints before them.
    QTRY_VERIFY_WITH_TIMEOUT(!mission->takingInItems() && (mission->visualItems()->count() > count / 2), 60000);
    // The flight path, its figures and the terrain lookups settle.
    QTest::qWait(1500);
    const size_t heapAfter = mallinfo2().uordblks;
    followed = nullptr;

    QHash<QByteArray, int> byClass;
    for (QObject *object : std::as_const(made)) {
        byClass[object->metaObject()->className()]++;
    }
    qDeleteAll(downloaded);
    const double heapPerItem = double(heapAfter - heapBefore) / count;
    const double objectsPerItem = double(made.count()) / count;
    qInfo().noquote() << QStringLiteral("%1 bytes of heap and %2 objects an item").arg(heapPerItem, 0, 'f', 0).arg(objectsPerItem, 0, 'f', 2);
    // The only facts are the plan's home and its settings' sections. A waypoint keeps the
    // camera or speed items its sections took (here one waypoint in ten each) as plain
    // commands until its editor asks for the sections.
    const int cameraSections = byClass.value("CameraSection");
    const int speedSections = byClass.value("SpeedSection");
    const int sectionsAtMost = 1;
    QVERIFY2(cameraSections <= sectionsAtMost, qPrintable(QString::number(cameraSections)));
    QVERIFY2(speedSections <= sectionsAtMost, qPrintable(QString::number(speedSections)));
    QVERIFY2(byClass.value("Fact") <= (6 * cameraSections) + speedSections + 8, qPrintable(QString::number(byClass.value("Fact"))));
    QCOMPARE(byClass.value("MOXGeoBoundingCube"), 0);
    QVERIFY2(objectsPerItem < 4.5, qPrintable(QString::number(objectsPerItem)));
    // What the program's budget of 8 KB an item leaves for the views: the plan view and the fly
    // view each hold a copy of a downloaded mission. The fly view, which edits nothing, does
    // not follow its items' dirty state; a plan file's items keep their altitude modes.
    const double heapAtMost = flyView ? 1550 : (fromVehicle ? 2500 : 3000);
    QVERIFY2(heapPerItem < heapAtMost, qPrintable(QString::number(heapPerItem)));
}

QTEST_GUILESS_MAIN(tst_MissionMemory)
#include "tst_MissionMemory.moc"
