// The fleet model with scripted aircraft heartbeating to loopback UDP links: the rows and their
// roles, the leader, the batch selection limit and the status tick on a manual clock.

#include "../Vehicle/VehicleTestSupport.h"
#include "DroviFleetController.h"
#include "FirmwarePlugin.h"
#include "ManualRuntimeScheduler.h"
#include "MissionManager.h"
#include "ScriptedVehicleMission.h"

#include <QtTest/QSignalSpy>

class DroviFleetControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void rowsFollowTheAircraft();
    void missionCountLeavesOutHome_data();
    void missionCountLeavesOutHome();
    void statusTickEvery250Ms();
    void statusTickOnlyWhileRowsWatched();
    void refusalsChangeNothing();
    void selectionIsLimitedTo16();
    void leaderFollowsConnections();

private:
    QVariant _role(int row, const char *role) const;
    /// Another scripted aircraft on the shared station link; waits for its Vehicle.
    Vehicle *_addAircraft(uint32_t systemId, uint8_t autopilot = MAV_AUTOPILOT_ARDUPILOTMEGA);

    ManualRuntimeScheduler _clock;
    std::unique_ptr<DroviFleetController> _fleet;
    VehicleTestSupport::LinkedVehicle _first;
    VehicleTestSupport::LinkedVehicle _second;
    std::vector<std::unique_ptr<ScriptedVehicle>> _others;
};

void DroviFleetControllerTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_DroviFleetController");
    _fleet = std::make_unique<DroviFleetController>(MultiVehicleManager::instance(), nullptr, &_clock);

    // Two aircraft, each on a station link of its own: an ArduPilot quadrotor and a PX4 one.
    ScriptedVehicle::Options ardupilot;
    ardupilot.systemId = 7;
    QVERIFY(_first.start(ardupilot, QStringLiteral("Fleet link A")));
    ScriptedVehicleMission::install(*_first.scripted)->addWaypoints(6);
    ScriptedVehicle::Options px4;
    px4.systemId = 3;
    px4.autopilot = MAV_AUTOPILOT_PX4;
    QVERIFY(_second.start(px4, QStringLiteral("Fleet link B")));
    ScriptedVehicleMission::install(*_second.scripted)->addWaypoints(6);
}

void DroviFleetControllerTest::cleanupTestCase()
{
    _fleet.reset();
    _others.clear();
    QVERIFY(VehicleTestSupport::resetStation());
}

QVariant DroviFleetControllerTest::_role(int row, const char *role) const
{
    return _fleet->data(_fleet->index(row), _fleet->roleNames().key(role));
}

Vehicle *DroviFleetControllerTest::_addAircraft(uint32_t systemId, uint8_t autopilot)
{
    ScriptedVehicle::Options options;
    options.systemId = systemId;
    options.autopilot = autopilot;
    auto scripted = std::make_unique<ScriptedVehicle>(options);
    if (!scripted->startUdp(CommsTestSupport::udpLocalPort(_second.config))) {
        return nullptr;
    }
    scripted->sendHeartbeat();
    _others.push_back(std::move(scripted));
    (void) QTest::qWaitFor([systemId]() { return MultiVehicleManager::instance()->getVehicleById(systemId); }, 10000);
    return MultiVehicleManager::instance()->getVehicleById(systemId);
}

void DroviFleetControllerTest::rowsFollowTheAircraft()
{
    // Rows in order of arrival, not of system id.
    QCOMPARE(_fleet->rowCount(), 2);
    QCOMPARE(_fleet->rowCount(_fleet->index(0)), 0);
    QCOMPARE(_role(0, "vehicleId").toInt(), 7);
    QCOMPARE(_role(1, "vehicleId").toInt(), 3);

    const QList<QByteArray> roles = {"vehicleId", "selected", "online", "ready", "armed", "flightMode", "missionCount", "currentItem"};
    QCOMPARE(_fleet->roleNames().size(), roles.size());
    for (int i = 0; i < roles.size(); ++i) {
        QCOMPARE(_fleet->roleNames().value(Qt::UserRole + 1 + i), roles.at(i));
    }
    for (int row = 0; row < 2; ++row) {
        const Vehicle *const vehicle = MultiVehicleManager::instance()->getVehicleById(_role(row, "vehicleId").toUInt());
        QVERIFY(vehicle);
        QCOMPARE(_role(row, "online").toBool(), true);
        QCOMPARE(_role(row, "selected").toBool(), false);
        QCOMPARE(_role(row, "armed").toBool(), false);
        QCOMPARE(_role(row, "ready").toBool(), vehicle->isInitialConnectComplete());
        QVERIFY(!_role(row, "flightMode").toString().isEmpty());
        QCOMPARE(_role(row, "flightMode").toString(), vehicle->flightMode());
        QCOMPARE(_role(row, "missionCount").toInt(), 0);
        QCOMPARE(_role(row, "currentItem").toInt(), vehicle->missionManager()->currentIndex());
    }
    QCOMPARE(_role(2, "vehicleId"), QVariant());
    QCOMPARE(_fleet->data(_fleet->index(0), Qt::DisplayRole), QVariant());

    // The first aircraft to connect leads.
    QCOMPARE(_fleet->leaderId(), 7);

    // A controller made later lists the manager's aircraft in the manager's order.
    DroviFleetController late(MultiVehicleManager::instance(), nullptr, &_clock);
    QCOMPARE(late.rowCount(), 2);
    QCOMPARE(late.data(late.index(0), DroviFleetController::VehicleIdRole).toInt(), 7);
    QCOMPARE(late.leaderId(), 7);
}

void DroviFleetControllerTest::missionCountLeavesOutHome_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("missionCount");
    // Both vehicles hold six items; ArduPilot keeps Home as item 0, PX4 does not.
    QTest::newRow("ArduPilot: Home and 5 items") << 0 << 5;
    QTest::newRow("PX4: 6 items") << 1 << 6;
}

void DroviFleetControllerTest::missionCountLeavesOutHome()
{
    QFETCH(int, row);
    QFETCH(int, missionCount);
    Vehicle *const vehicle = MultiVehicleManager::instance()->getVehicleById(_role(row, "vehicleId").toUInt());
    QVERIFY(vehicle);
    MissionManager *const missions = vehicle->missionManager();
    QSignalSpy read(missions, &PlanManager::newMissionItemsAvailable);
    missions->loadFromVehicle();
    QVERIFY(read.wait(10000));
    QCOMPARE(missions->missionItems().size(), 6);
    QCOMPARE(_role(row, "missionCount").toInt(), missionCount);
}

void DroviFleetControllerTest::statusTickEvery250Ms()
{
    QSignalSpy ticks(_fleet.get(), &QAbstractItemModel::dataChanged);
    _clock.advanceMs(DroviFleetController::kStatusIntervalMs - 1);
    QCOMPARE(ticks.count(), 0);
    _clock.advanceMs(1);
    QCOMPARE(ticks.count(), 1);
    // Every row, every role.
    QCOMPARE(ticks.at(0).at(0).value<QModelIndex>(), _fleet->index(0));
    QCOMPARE(ticks.at(0).at(1).value<QModelIndex>(), _fleet->index(_fleet->rowCount() - 1));
    QVERIFY(ticks.at(0).at(2).value<QList<int>>().isEmpty());
    _clock.advanceMs(1000);
    QCOMPARE(ticks.count(), 5);
}

void DroviFleetControllerTest::statusTickOnlyWhileRowsWatched()
{
    // Nothing watches the rows: the tick that finds so stops, and leaves no task pending.
    _clock.advanceMs(DroviFleetController::kStatusIntervalMs);
    const int unwatched = _clock.pendingTasks();
    {
        QSignalSpy ticks(_fleet.get(), &QAbstractItemModel::dataChanged);
        QCOMPARE(_clock.pendingTasks(), unwatched + 1);
        _clock.advanceMs(DroviFleetController::kStatusIntervalMs);
        QCOMPARE(ticks.count(), 1);
        QCOMPARE(_clock.pendingTasks(), unwatched + 1);
    }
    _clock.advanceMs(DroviFleetController::kStatusIntervalMs);
    QCOMPARE(_clock.pendingTasks(), unwatched);
}

void DroviFleetControllerTest::refusalsChangeNothing()
{
    QSignalSpy leader(_fleet.get(), &DroviFleetController::leaderChanged);
    QSignalSpy selection(_fleet.get(), &DroviFleetController::selectionChanged);
    MultiVehicleManager *const manager = MultiVehicleManager::instance();

    // Unknown ids: no change, no message.
    _fleet->setLeaderId(99);
    _fleet->setSelected(99, true);
    QCOMPARE(_fleet->leaderId(), 7);
    QCOMPARE(_fleet->selectedCount(), 0);
    QCOMPARE(leader.count(), 0);
    QCOMPARE(selection.count(), 0);
    QCOMPARE(_fleet->lastError(), QString());

    QVERIFY(!_fleet->activate(99));
    QCOMPARE(_fleet->lastError(), QStringLiteral("Aircraft disconnected."));
    QVERIFY(_fleet->activate(3));
    QTRY_COMPARE(manager->activeVehicle(), manager->getVehicleById(3));

    QVERIFY(!_fleet->addSimulatedAircraft());
    QCOMPARE(_fleet->lastError(), QStringLiteral("Simulated aircraft are available only in Debug builds."));
    _fleet->stopSimulation();

    // A real choice of leader.
    _fleet->setLeaderId(3);
    QCOMPARE(_fleet->leaderId(), 3);
    QCOMPARE(leader.count(), 1);
    _fleet->setLeaderId(7);
}

void DroviFleetControllerTest::selectionIsLimitedTo16()
{
    // Seventeen aircraft: the two above and 15 more on the second link.
    for (uint32_t id = 10; id < 25; ++id) {
        QVERIFY(_addAircraft(id));
    }
    QTRY_COMPARE(_fleet->rowCount(), 17);

    QSignalSpy selection(_fleet.get(), &DroviFleetController::selectionChanged);
    const QList<int> order = {24, 3, 7, 10, 23, 11, 22, 12, 21, 13, 20, 14, 19, 15, 18, 16};
    for (int id : order) {
        _fleet->setSelected(id, true);
    }
    QCOMPARE(_fleet->selectedCount(), 16);
    QCOMPARE(selection.count(), 16);
    QList<int> ascending = order;
    std::sort(ascending.begin(), ascending.end());
    QCOMPARE(_fleet->selectedIds(), ascending);
    QVERIFY(_role(0, "selected").toBool());

    // The 17th fails and leaves the selection as it was.
    _fleet->setSelected(17, true);
    QCOMPARE(_fleet->lastError(), QStringLiteral("Select no more than 16 aircraft."));
    QCOMPARE(_fleet->selectedIds(), ascending);
    QCOMPARE(selection.count(), 16);

    // Making room lets it in.
    _fleet->setSelected(24, false);
    _fleet->setSelected(17, true);
    QCOMPARE(_fleet->selectedCount(), 16);
    QVERIFY(_fleet->selectedIds().contains(17));
    QVERIFY(!_fleet->selectedIds().contains(24));

    // Select all with 17 rows is refused; clearing always works.
    _fleet->selectAll(true);
    QCOMPARE(_fleet->lastError(), QStringLiteral("More than 16 aircraft are online. Select fleet members manually."));
    QCOMPARE(_fleet->selectedCount(), 16);
    _fleet->selectAll(false);
    QCOMPARE(_fleet->selectedCount(), 0);
}

void DroviFleetControllerTest::leaderFollowsConnections()
{
    QCOMPARE(_fleet->leaderId(), 7);
    _fleet->setSelected(7, true);
    QSignalSpy leader(_fleet.get(), &DroviFleetController::leaderChanged);
    QSignalSpy rowsRemoved(_fleet.get(), &QAbstractItemModel::rowsRemoved);

    // The leader's link goes: its row, its selection and the leader go with it.
    _first.scripted->stop();
    LinkManager::instance()->disconnectLinkConfiguration(_first.config.get());
    QTRY_COMPARE_WITH_TIMEOUT(rowsRemoved.count(), 1, 10000);
    QCOMPARE(_fleet->leaderId(), 0);
    QCOMPARE(leader.count(), 1);
    QCOMPARE(_fleet->selectedCount(), 0);
    QCOMPARE(_fleet->rowCount(), 16);
    QCOMPARE(_role(0, "vehicleId").toInt(), 3);

    // Select all now takes every one of the 16 rows.
    _fleet->selectAll(true);
    QCOMPARE(_fleet->selectedCount(), 16);

    // The next aircraft to connect leads.
    QVERIFY(_addAircraft(30));
    QTRY_COMPARE(_fleet->leaderId(), 30);
    QCOMPARE(leader.count(), 2);
}

QTEST_MAIN(DroviFleetControllerTest)
#include "tst_DroviFleetController.moc"
