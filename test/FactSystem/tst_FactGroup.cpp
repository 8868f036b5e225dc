#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtQml/QJSEngine>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include "DisplayUpdates.h"
#include "FactGroup.h"
#include "FactGroupMessageRoutes.h"

namespace {

const char *const metaDataJson = R"({
    "fileType": "FactMetaData", "version": 1,
    "MOX.MetaData.Facts": [
        { "name": "altitudeRelative", "type": "double", "label": "Altitude", "default": 12.5, "units": "m" },
        { "name": "id", "type": "uint32", "label": "Id", "default": 7 },
        { "name": "voltage", "type": "double", "label": "Voltage", "decimalPlaces": 2 }
    ]})";

class TestGroup : public FactGroup
{
public:
    TestGroup(int rate, const QString &file, QObject *parent = nullptr)
        : FactGroup(rate, file, parent)
        , altitudeRelative(0, QStringLiteral("altitudeRelative"), FactMetaData::valueTypeDouble, this)
        , voltage(0, QStringLiteral("voltage"), FactMetaData::valueTypeDouble, this)
        , UpperName(0, QStringLiteral("UpperName"), FactMetaData::valueTypeInt32, this)
    {
        _addFact(&altitudeRelative, QStringLiteral("altitudeRelative"));
        _addFact(&voltage, QStringLiteral("voltage"));
        _addFact(&UpperName, QStringLiteral("UpperName"));
    }
    void addChild(FactGroup *child, const QString &name) { _addFactGroup(child, name); }
    void addFact(Fact *fact, const QString &name) { _addFact(fact, name); }
    void tick() { _updateAllValues(); }
    bool scheduled() const { return _updatesScheduled(); }
    void setTelemetry(bool available) { _setTelemetryAvailable(available); }

    Fact altitudeRelative;
    Fact voltage;
    Fact UpperName;
};

// A child group that takes only the message ids it is given (none: no message at all).
class PickyGroup : public FactGroup
{
public:
    PickyGroup(QList<uint32_t> ids, QObject *parent)
        : FactGroup(0, QString(), parent)
        , _ids(std::move(ids))
    {
    }
    bool handlesMessage(uint32_t messageId) const override { return _ids.contains(messageId); }

private:
    QList<uint32_t> _ids;
};

QStringList groupNames(std::span<FactGroup *const> groups)
{
    QStringList names;
    for (const FactGroup *group : groups) {
        names << group->objectName();
    }
    return names;
}

} // namespace

class FactGroupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void metaDataAndDefaultsApplyOnAdd();
    void lookups();
    void duplicatesAreRefused();
    void batchedValueChanges();
    void liveUpdates();
    void timerRunsOnlyWithChanges();
    void groupsShareOneTimerPerRate();
    void immediateGroupIgnoresLiveUpdates();
    void telemetryAvailable();
    void groupWithId();
    void messageRoutes();
    void scriptNeverDeletesFacts();
    void displayedRawValueOncePerFrame();
    void slowDisplayLane();
    void batchEndAnnouncesAFrameThatIsNearlyOld_data();
    void batchEndAnnouncesAFrameThatIsNearlyOld();
    void timerFollowsTheSlowLaneOnceTheFrameIsAnnounced();
    void eachBatchAFrameApartShowsWhatItBrought();
    void groupTicksComeWithTheBatchEnd();
    void whatATickChangesJoinsItsBatchsFrame();
    void preparedWorkJoinsTheFrame();
    void timerWaitsForAHeldLinksBatch();

private:
    QTemporaryDir _dir;
    QString _metaDataFile;
};

void FactGroupTest::initTestCase()
{
    QVERIFY(_dir.isValid());
    _metaDataFile = _dir.filePath(QStringLiteral("Group.FactMetaData.json"));
    QFile file(_metaDataFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(metaDataJson);
}

void FactGroupTest::metaDataAndDefaultsApplyOnAdd()
{
    TestGroup group(0, _metaDataFile);
    QCOMPARE(group.altitudeRelative.rawValue().toDouble(), 12.5);
    QCOMPARE(group.altitudeRelative.label(), QStringLiteral("Altitude"));
    QCOMPARE(group.voltage.decimalPlaces(), 2);
    QCOMPARE(group.UpperName.metaData()->parent(), &group.UpperName);
    QCOMPARE(group.factNames(), QStringList({ QStringLiteral("altitudeRelative"), QStringLiteral("voltage"), QStringLiteral("UpperName") }));
}

void FactGroupTest::lookups()
{
    TestGroup group(0, _metaDataFile);
    TestGroup child(0, _metaDataFile);
    group.addChild(&child, QStringLiteral("battery0"));
    QCOMPARE(group.factGroupNames(), QStringList({ QStringLiteral("battery0") }));

    QCOMPARE(group.getFact(QStringLiteral("altitudeRelative")), &group.altitudeRelative);
    QCOMPARE(group.getFact(QStringLiteral("AltitudeRelative")), &group.altitudeRelative);
    QCOMPARE(group.getFact(QStringLiteral("battery0.voltage")), &child.voltage);
    QCOMPARE(group.getFact(QStringLiteral("Battery0.Voltage")), &child.voltage);
    QVERIFY(group.factExists(QStringLiteral("battery0.voltage")));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Only single level of hierarchy supported")));
    QVERIFY(!group.getFact(QStringLiteral("a.b.c")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unknown FactGroup \"gps\"")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unknown FactGroup \"Gps\"")));
    QVERIFY(!group.getFact(QStringLiteral("Gps.count")));

    // A name registered with an upper-case first letter cannot be found by name.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unknown Fact \"upperName\"")));
    QVERIFY(!group.getFact(QStringLiteral("UpperName")));

    QVERIFY(!group.factExists(QStringLiteral("missing")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unknown Fact \"missing\"")));
    QVERIFY(!group.getFact(QStringLiteral("missing")));
}

void FactGroupTest::duplicatesAreRefused()
{
    TestGroup group(0, _metaDataFile);
    Fact second(0, QStringLiteral("voltage"), FactMetaData::valueTypeDouble);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Duplicate Fact \"voltage\"")));
    group.addFact(&second, QStringLiteral("voltage"));
    QCOMPARE(group.getFact(QStringLiteral("voltage")), &group.voltage);

    TestGroup child(0, QString());
    group.addChild(&child, QStringLiteral("c"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Duplicate FactGroup \"c\"")));
    group.addChild(&child, QStringLiteral("c"));
}

void FactGroupTest::batchedValueChanges()
{
    // A long period: the test drives the ticks itself.
    TestGroup group(3600000, _metaDataFile);
    QVERIFY(!group.voltage.sendValueChangedSignals());
    QSignalSpy rawSpy(&group.voltage, &Fact::rawValueChanged);
    QSignalSpy valueSpy(&group.voltage, &Fact::valueChanged);
    for (int i = 1; i <= 10; i++) {
        group.voltage.containerSetRawValue(static_cast<double>(i));
    }
    QCOMPARE(rawSpy.count(), 10);
    QCOMPARE(valueSpy.count(), 0);
    group.tick();
    QCOMPARE(valueSpy.count(), 1);
    QCOMPARE(valueSpy.at(0).at(0).toDouble(), 10.0);
    group.tick();
    QCOMPARE(valueSpy.count(), 1);
}

void FactGroupTest::liveUpdates()
{
    TestGroup group(3600000, _metaDataFile);
    QVERIFY(group.scheduled());
    QSignalSpy valueSpy(&group.voltage, &Fact::valueChanged);
    group.setLiveUpdates(true);
    QVERIFY(!group.scheduled());
    group.voltage.containerSetRawValue(1.0);
    group.voltage.containerSetRawValue(2.0);
    QCOMPARE(valueSpy.count(), 2);
    group.setLiveUpdates(false);
    QVERIFY(group.scheduled());
    group.voltage.containerSetRawValue(3.0);
    QCOMPARE(valueSpy.count(), 2);
}

void FactGroupTest::timerRunsOnlyWithChanges()
{
    TestGroup group(3600000, _metaDataFile);
    QSignalSpy valueSpy(&group.voltage, &Fact::valueChanged);
    // The defaults set on adding are announced by the first tick; a tick with nothing to
    // announce stops the timer.
    group.tick();
    group.tick();
    QVERIFY(!group.scheduled());
    valueSpy.clear();

    // A deferred change starts it again; the value is announced once, at the tick.
    group.voltage.setRawValue(3.5);
    group.voltage.setRawValue(4.5);
    QVERIFY(group.scheduled());
    QCOMPARE(valueSpy.count(), 0);
    group.tick();
    QCOMPARE(valueSpy.count(), 1);
    QCOMPARE(valueSpy.at(0).at(0).toDouble(), 4.5);
    QVERIFY(group.scheduled());
    group.tick();
    QVERIFY(!group.scheduled());

    // An unchanged value starts nothing.
    group.voltage.setRawValue(4.5);
    QVERIFY(!group.scheduled());
    QCOMPARE(valueSpy.count(), 1);
}

// The groups of one rate are ticked by one timer of their thread: each changed fact is announced
// once per tick with its latest value, a group that goes away (also in the middle of a tick) is
// simply no longer ticked, and the timer stops once no group has anything to announce.
void FactGroupTest::groupsShareOneTimerPerRate()
{
    constexpr int rate = 20;
    FactGroupUpdateLane *const lane = FactGroupUpdateLane::forCurrentThread(rate);
    QCOMPARE(lane->intervalMSecs(), rate);
    QCOMPARE(FactGroupUpdateLane::forCurrentThread(rate), lane);
    QVERIFY(FactGroupUpdateLane::forCurrentThread(rate + 1) != lane);

    TestGroup first(rate, _metaDataFile);
    auto *second = new TestGroup(rate, _metaDataFile);
    auto *third = new TestGroup(rate, _metaDataFile);
    QPointer<TestGroup> thirdGuard(third);
    // The defaults set on adding are announced by the first tick; then the lane goes quiet.
    QVERIFY(first.scheduled() && second->scheduled() && third->scheduled());
    QVERIFY(lane->ticking());
    QTRY_VERIFY_WITH_TIMEOUT(!lane->ticking(), 10000);
    QVERIFY(!first.scheduled() && !second->scheduled() && !third->scheduled());

    QSignalSpy firstSpy(&first.voltage, &Fact::valueChanged);
    QSignalSpy secondSpy(&second->voltage, &Fact::valueChanged);
    for (int i = 1; i <= 5; i++) {
        first.voltage.setRawValue(static_cast<double>(i));
        second->voltage.setRawValue(static_cast<double>(10 * i));
    }
    QVERIFY(lane->ticking());
    QTRY_COMPARE_WITH_TIMEOUT(firstSpy.count(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(secondSpy.count(), 1, 10000);
    QCOMPARE(firstSpy.at(0).at(0).toDouble(), 5.0);
    QCOMPARE(secondSpy.at(0).at(0).toDouble(), 50.0);
    QTRY_VERIFY_WITH_TIMEOUT(!lane->ticking(), 10000);
    QCOMPARE(firstSpy.count(), 1);
    QCOMPARE(secondSpy.count(), 1);

    // A group destroyed while it waits for its tick, and one destroyed by a slot in the middle of
    // a tick, are not ticked; the others are.
    first.voltage.setRawValue(6.0);
    second->voltage.setRawValue(1.0);
    third->voltage.setRawValue(1.0);
    delete second;
    (void) connect(&first.voltage, &Fact::valueChanged, third, [third] { delete third; });
    QTRY_COMPARE_WITH_TIMEOUT(firstSpy.count(), 2, 10000);
    QVERIFY(thirdGuard.isNull());
    first.voltage.setRawValue(7.0);
    QTRY_COMPARE_WITH_TIMEOUT(firstSpy.count(), 3, 10000);
    QCOMPARE(firstSpy.at(2).at(0).toDouble(), 7.0);
    QTRY_VERIFY_WITH_TIMEOUT(!lane->ticking(), 10000);
}

void FactGroupTest::immediateGroupIgnoresLiveUpdates()
{
    TestGroup group(0, _metaDataFile);
    QSignalSpy sendSpy(&group.voltage, &Fact::sendValueChangedSignalsChanged);
    group.setLiveUpdates(false);
    QVERIFY(group.voltage.sendValueChangedSignals());
    QCOMPARE(sendSpy.count(), 0);
    QVERIFY(!group.scheduled());
}

void FactGroupTest::telemetryAvailable()
{
    TestGroup group(0, QString());
    QSignalSpy spy(&group, &FactGroup::telemetryAvailableChanged);
    group.setTelemetry(true);
    group.setTelemetry(true);
    QCOMPARE(spy.count(), 1);
    QVERIFY(group.telemetryAvailable());
}

void FactGroupTest::groupWithId()
{
    FactGroupWithId group(_metaDataFile);
    QCOMPARE(group.updateRateMSecs(), 1000);
    QCOMPARE(group.id()->name(), QStringLiteral("id"));
    QCOMPARE(group.id()->type(), FactMetaData::valueTypeUint32);
    QCOMPARE(group.id()->rawValue().toUInt(), 7u);
    QVERIFY(!group.id()->sendValueChangedSignals());
    QCOMPARE(group.getFact(QStringLiteral("id")), group.id());
}

// Each message id reaches the child groups that take it, in name order; a group that does not
// say takes every id; a group added later is routed from then on.
void FactGroupTest::messageRoutes()
{
    TestGroup owner(0, QString());
    const auto add = [&owner](FactGroup *group, const QString &name) {
        group->setObjectName(name);
        owner.addChild(group, name);
    };
    add(new PickyGroup({30, 33}, &owner), QStringLiteral("b_attitude"));
    add(new FactGroup(0, QString(), &owner), QStringLiteral("c_everything"));
    add(new PickyGroup({}, &owner), QStringLiteral("a_nothing"));

    FactGroupMessageRoutes routes;
    QCOMPARE(groupNames(routes.groupsFor(owner, 30)), (QStringList{QStringLiteral("b_attitude"), QStringLiteral("c_everything")}));
    QCOMPARE(groupNames(routes.groupsFor(owner, 0)), QStringList{QStringLiteral("c_everything")});
    QCOMPARE(groupNames(routes.groupsFor(owner, 30)), (QStringList{QStringLiteral("b_attitude"), QStringLiteral("c_everything")}));

    add(new PickyGroup({0}, &owner), QStringLiteral("a_heartbeat"));
    QCOMPARE(groupNames(routes.groupsFor(owner, 0)), (QStringList{QStringLiteral("a_heartbeat"), QStringLiteral("c_everything")}));
    QCOMPARE(groupNames(routes.groupsFor(owner, 33)), (QStringList{QStringLiteral("b_attitude"), QStringLiteral("c_everything")}));
    QCOMPARE(groupNames(routes.groupsFor(owner, 12345)), QStringList{QStringLiteral("c_everything")});

    // Every id seen once, from the table and from the hash: the routes built first still hold.
    for (uint32_t id = 0; id < FactGroupMessageRoutes::directIds + 64; ++id) {
        QCOMPARE(routes.groupsFor(owner, id).size(), ((id == 0) || (id == 30) || (id == 33)) ? 2u : 1u);
    }
    QCOMPARE(groupNames(routes.groupsFor(owner, 33)), (QStringList{QStringLiteral("b_attitude"), QStringLiteral("c_everything")}));
    QCOMPARE(groupNames(routes.groupsFor(owner, 0)), (QStringList{QStringLiteral("a_heartbeat"), QStringLiteral("c_everything")}));
    QCOMPARE(groupNames(routes.groupsFor(owner, 12345)), QStringList{QStringLiteral("c_everything")});
    QCOMPARE(groupNames(routes.groupsFor(owner, 12346)), QStringList{QStringLiteral("c_everything")});
}

void FactGroupTest::scriptNeverDeletesFacts()
{
    // Facts and groups without a parent, as most of the vehicle's are (members of their group).
    auto group = std::make_unique<TestGroup>(0, _metaDataFile);
    Fact loose(0, QStringLiteral("loose"), FactMetaData::valueTypeDouble);
    group->addFact(&loose, QStringLiteral("loose"));
    TestGroup child(0, _metaDataFile);
    group->addChild(&child, QStringLiteral("child"));
    QPointer<Fact> looseGuard(&loose);
    QPointer<FactGroup> childGuard(&child);

    QJSEngine engine;
    QJSEngine::setObjectOwnership(group.get(), QJSEngine::CppOwnership);
    engine.globalObject().setProperty(QStringLiteral("group"), engine.newQObject(group.get()));
    const QJSValue result = engine.evaluate(QStringLiteral("group.getFact('loose').rawValue; group.getFactGroup('child').getFact('voltage'); 1"));
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    engine.collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(looseGuard);
    QVERIFY(childGuard);
}

void FactGroupTest::displayedRawValueOncePerFrame()
{
    // A batching group's fact: C++ hears of every change, QML (the rawValue property's
    // notification) once for all the changes of a frame, and then reads the latest value.
    TestGroup batching(3600000, _metaDataFile);
    QSignalSpy rawSpy(&batching.altitudeRelative, &Fact::rawValueChanged);
    QSignalSpy shownSpy(&batching.altitudeRelative, &Fact::displayedRawValueChanged);
    const QMetaProperty property = batching.altitudeRelative.metaObject()->property(batching.altitudeRelative.metaObject()->indexOfProperty("rawValue"));
    QCOMPARE(property.notifySignal(), QMetaMethod::fromSignal(&Fact::displayedRawValueChanged));
    for (int i = 1; i <= 50; ++i) {
        batching.altitudeRelative.containerSetRawValue(double(i));
    }
    QCOMPARE(rawSpy.count(), 50);
    QCOMPARE(shownSpy.count(), 0);
    QVERIFY(shownSpy.wait(5000));
    QCOMPARE(shownSpy.count(), 1);
    QCOMPARE(batching.altitudeRelative.rawValue().toDouble(), 50.0);
    // Changes after the announcement wait for the next one.
    batching.altitudeRelative.containerSetRawValue(51.0);
    DisplayUpdates::instance()->announceNow();
    QCOMPARE(shownSpy.count(), 2);

    // A fact that goes away while its change waits is forgotten.
    auto *gone = new Fact(0, QStringLiteral("gone"), FactMetaData::valueTypeDouble);
    batching.addFact(gone, QStringLiteral("gone"));
    gone->setRawValue(3.0);
    delete gone;
    DisplayUpdates::instance()->announceNow();

    // A group that announces at once: QML hears of every change as it happens.
    TestGroup immediate(0, _metaDataFile);
    QSignalSpy immediateSpy(&immediate.voltage, &Fact::displayedRawValueChanged);
    immediate.voltage.setRawValue(1.5);
    immediate.voltage.setRawValue(2.5);
    QCOMPARE(immediateSpy.count(), 2);
}

void FactGroupTest::slowDisplayLane()
{
    // The slow lane (a vehicle other than the active one) applies to the group and its child
    // groups, those added before and after; its changes still reach QML once.
    TestGroup group(3600000, _metaDataFile);
    TestGroup before(3600000, _metaDataFile);
    group.addChild(&before, QStringLiteral("before"));
    group.setSlowDisplay(true);
    TestGroup after(3600000, _metaDataFile);
    group.addChild(&after, QStringLiteral("after"));
    QVERIFY(before.slowDisplay());
    QVERIFY(after.slowDisplay());
    QSignalSpy shownSpy(&after.voltage, &Fact::displayedRawValueChanged);
    after.voltage.setRawValue(7.0);
    after.voltage.setRawValue(8.0);
    QVERIFY(shownSpy.wait(5000));
    QCOMPARE(shownSpy.count(), 1);
    group.setSlowDisplay(false);
    QVERIFY(!before.slowDisplay() && !after.slowDisplay());
}

QTEST_GUILESS_MAIN(FactGroupTest)
namespace {

/// An object the display updates announce: counts its announcements; `waiting` while noted.
struct Shown : QObject {
    int announced = 0;
    bool waiting = false;
    static void announce(QObject *object)
    {
        auto *shown = static_cast<Shown *>(object);
        ++shown->announced;
        shown->waiting = false;
    }
};

} // namespace

void FactGroupTest::batchEndAnnouncesAFrameThatIsNearlyOld_data()
{
    // Links hand their messages over once a frame: the batch a frame after the last
    // announcement may end a fraction of a millisecond before the frame is over, and still
    // announces it.
    QTest::addColumn<double>("waitedMs");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<bool>("due");
    QTest::newRow("frame just begun") << 0.0 << int(DisplayUpdates::frameIntervalMs) << false;
    QTest::newRow("frame three quarters old") << 25.0 << int(DisplayUpdates::frameIntervalMs) << false;
    QTest::newRow("frame 0.4 ms short") << 32.6 << int(DisplayUpdates::frameIntervalMs) << true;
    QTest::newRow("frame 3 ms short") << 30.0 << int(DisplayUpdates::frameIntervalMs) << true;
    QTest::newRow("frame over") << 40.0 << int(DisplayUpdates::frameIntervalMs) << true;
    QTest::newRow("slow lane one frame in") << 33.0 << int(DisplayUpdates::slowIntervalMs) << false;
    QTest::newRow("slow lane seven frames in") << 231.0 << int(DisplayUpdates::slowIntervalMs) << true;
    QTest::newRow("slow lane 40 ms short") << 210.0 << int(DisplayUpdates::slowIntervalMs) << false;
}

void FactGroupTest::batchEndAnnouncesAFrameThatIsNearlyOld()
{
    QFETCH(double, waitedMs);
    QFETCH(int, intervalMs);
    QFETCH(bool, due);
    QCOMPARE(DisplayUpdates::dueAtBatchEnd(qint64(waitedMs * 1e6), intervalMs), due);
}

void FactGroupTest::timerFollowsTheSlowLaneOnceTheFrameIsAnnounced()
{
    // Both lanes wait; the end of a batch announces the frame lane. The timer must then wait for
    // the slow lane, not wake the thread at the frame lane's latest moment for nothing.
    DisplayUpdates *updates = DisplayUpdates::instance();
    QVERIFY(updates);
    updates->announceNow();
    Shown onFrame;
    Shown onSlow;
    // The slow lane has just announced (otherwise its next change would be shown at once).
    updates->noteChanged(&onSlow, &Shown::announce, DisplayUpdates::Lane::Slow);
    updates->announceNow();
    onSlow.announced = 0;
    QElapsedTimer sinceNoted;
    sinceNoted.start();
    updates->noteChanged(&onSlow, &Shown::announce, DisplayUpdates::Lane::Slow);
    updates->noteChanged(&onFrame, &Shown::announce, DisplayUpdates::Lane::Frame);
    // A batch of received messages ends a frame later (the thread, busy meanwhile, has run no
    // timer).
    QTest::qSleep(DisplayUpdates::frameIntervalMs);
    updates->announceIfDue();
    const qint64 waited = sinceNoted.elapsed();
    if (waited > DisplayUpdates::slowIntervalMs / 2) {
        QSKIP("the machine held the test back too long to tell the lanes' moments apart");
    }
    QCOMPARE(onFrame.announced, 1);
    QCOMPARE(onSlow.announced, 0);
    // The slow lane's moment, not what was left of the frame lane's.
    const int untilTimer = updates->msUntilTimer();
    QVERIFY2(untilTimer > DisplayUpdates::slowIntervalMs - waited - 20, qPrintable(QString::number(untilTimer)));
    QTRY_COMPARE_WITH_TIMEOUT(onSlow.announced, 1, 5000);
    QCOMPARE(onFrame.announced, 1);
    QCOMPARE(updates->msUntilTimer(), -1);
}

void FactGroupTest::eachBatchAFrameApartShowsWhatItBrought()
{
    // A busy link hands its messages over once a frame. Each of those batches shows the changes
    // it brought (a frame has passed since the last announcement); none waits for the batch after
    // it, which would show telemetry a frame late and at half the frame rate.
    DisplayUpdates *updates = DisplayUpdates::instance();
    QVERIFY(updates);
    updates->announceNow();
    Shown shown;
    const auto batch = [&] {
        if (!shown.waiting) {
            shown.waiting = true;
            updates->noteChanged(&shown, &Shown::announce, DisplayUpdates::Lane::Frame);
        }
        updates->announceIfDue();
    };
    // After a quiet moment, the batch that brings a change shows it.
    QTest::qSleep(DisplayUpdates::latestMs);
    batch();
    QCOMPARE(shown.announced, 1);
    QElapsedTimer sinceShown;
    sinceShown.start();
    // A batch soon after waits for the frame to be over.
    batch();
    if (sinceShown.elapsed() < DisplayUpdates::frameIntervalMs / 2) {
        QCOMPARE(shown.announced, 1);
    }
    for (int frame = 0; frame < 5; ++frame) {
        const int before = shown.announced;
        QTest::qSleep(DisplayUpdates::frameIntervalMs);
        batch();
        QCOMPARE(shown.announced, before + 1);
    }
    updates->announceNow();
}

void FactGroupTest::groupTicksComeWithTheBatchEnd()
{
    // On the GUI thread a group's update tick comes at the end of a batch of received messages
    // once its interval is (nearly) over, as the display's frames do; no timer of the lane runs
    // (this test runs no event loop until the end). Without batches, the display's one timer
    // takes the tick a little after the interval.
    DisplayUpdates *updates = DisplayUpdates::instance();
    QVERIFY(updates);
    updates->announceNow();
    // Longer than the frames' latest moment: the timer is seen to follow the lane.
    constexpr int rate = 60;
    static_assert(rate > DisplayUpdates::latestMs);
    TestGroup group(rate, _metaDataFile);
    group.tick();
    group.tick();
    QVERIFY(!group.scheduled());
    FactGroupUpdateLane *const lane = FactGroupUpdateLane::forCurrentThread(rate);
    QVERIFY(!lane->ticking());

    QSignalSpy valueSpy(&group.voltage, &Fact::valueChanged);
    QElapsedTimer sinceChange;
    sinceChange.start();
    group.voltage.setRawValue(1.5);
    QVERIFY(lane->ticking());
    updates->announceIfDue();
    if (sinceChange.elapsed() > rate / 2) {
        QSKIP("the machine held the test back too long to tell the moments apart");
    }
    QCOMPARE(valueSpy.count(), 0);
    QTest::qSleep(rate);
    group.voltage.setRawValue(2.5);
    updates->announceIfDue();
    QCOMPARE(valueSpy.count(), 1);
    QCOMPARE(valueSpy.at(0).at(0).toDouble(), 2.5);

    // Nothing more comes: the next tick finds nothing and the lane stops; the display timer
    // follows the interval (with its lateness), not the frames.
    const int untilTimer = updates->msUntilTimer();
    QVERIFY2(untilTimer >= rate, qPrintable(QString::number(untilTimer)));
    // (A coarse timer may move by 5 %.)
    QVERIFY2(untilTimer <= (rate + DisplayUpdates::tickerLatenessMs) * 105 / 100 + 1, qPrintable(QString::number(untilTimer)));
    QTRY_VERIFY_WITH_TIMEOUT(!lane->ticking(), 5000);
    QCOMPARE(valueSpy.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(updates->msUntilTimer(), -1, 5000);
}

void FactGroupTest::whatATickChangesJoinsItsBatchsFrame()
{
    // A ticker's tick that changes something shown (a fact group announcing its values) comes
    // before the lanes announce at the same batch end: the change is shown with that batch's
    // frame, not the next batch's.
    struct NotingTicker : DisplayUpdates::Ticker {
        DisplayUpdates *updates = nullptr;
        Shown *shown = nullptr;
        int ticks = 0;
        void displayTick() override
        {
            ++ticks;
            if (!shown->waiting) {
                shown->waiting = true;
                updates->noteChanged(shown, &Shown::announce, DisplayUpdates::Lane::Frame);
            }
        }
    };
    DisplayUpdates *updates = DisplayUpdates::instance();
    QVERIFY(updates);
    updates->announceNow();
    Shown shown;
    NotingTicker ticker;
    ticker.updates = updates;
    ticker.shown = &shown;
    constexpr int intervalMs = 60;
    updates->startTicker(&ticker, intervalMs);
    const auto stop = qScopeGuard([&] {
        updates->stopTicker(&ticker);
        updates->forget(&shown);
    });
    QTest::qSleep(intervalMs);
    updates->announceIfDue();
    QCOMPARE(ticker.ticks, 1);
    QCOMPARE(shown.announced, 1);
    QVERIFY(!shown.waiting);
}

namespace {

/// Made once a frame from the latest of many changes (a text of a position): it notes a shown
/// object as it does its work, which must then be announced with that same frame.
struct Prepared : QObject {
    DisplayUpdates *updates = nullptr;
    Shown *result = nullptr;
    int prepared = 0;
    bool asked = false;
    int resultAnnouncedWhenPrepared = -1;
    void ask()
    {
        if (!asked) {
            asked = true;
            updates->prepareForFrame(this, &Prepared::prepare);
        }
    }
    static void prepare(QObject *object)
    {
        auto *self = static_cast<Prepared *>(object);
        self->asked = false;
        ++self->prepared;
        self->resultAnnouncedWhenPrepared = self->result->announced;
        if (!self->result->waiting) {
            self->result->waiting = true;
            self->updates->noteChanged(self->result, &Shown::announce, DisplayUpdates::Lane::Frame);
        }
    }
};

} // namespace

void FactGroupTest::preparedWorkJoinsTheFrame()
{
    DisplayUpdates *updates = DisplayUpdates::instance();
    QVERIFY(updates);
    updates->announceNow();
    Shown result;
    Prepared work;
    work.updates = updates;
    work.result = &result;

    // Asked many times within a frame: done once, at the frame's end of batch, and what it
    // changed is announced with that frame, not the next.
    QTest::qSleep(DisplayUpdates::frameIntervalMs);
    for (int change = 0; change < 5; ++change) {
        work.ask();
    }
    QCOMPARE(work.prepared, 0);
    updates->announceIfDue();
    QCOMPARE(work.prepared, 1);
    QCOMPARE(work.resultAnnouncedWhenPrepared, 0);
    QCOMPARE(result.announced, 1);

    // A batch soon after does nothing; the next frame's batch prepares again.
    QElapsedTimer sinceFrame;
    sinceFrame.start();
    work.ask();
    updates->announceIfDue();
    if (sinceFrame.elapsed() < DisplayUpdates::frameIntervalMs / 2) {
        QCOMPARE(work.prepared, 1);
    }
    QTest::qSleep(DisplayUpdates::frameIntervalMs);
    updates->announceIfDue();
    QCOMPARE(work.prepared, 2);
    QCOMPARE(result.announced, 2);

    // Without batches the display's timer takes it.
    work.ask();
    QTRY_COMPARE_WITH_TIMEOUT(work.prepared, 3, 5000);
    QCOMPARE(result.announced, 3);

    // An object that goes away before its turn is forgotten.
    {
        Prepared gone;
        gone.updates = updates;
        gone.result = &result;
        gone.ask();
        updates->forget(&gone);
    }
    updates->announceNow();
    QCOMPARE(result.announced, 3);
    QCOMPARE(updates->msUntilTimer(), -1);
}

void FactGroupTest::timerWaitsForAHeldLinksBatch()
{
    // A link that holds its reads brings its next batch within the time it said; a change noted
    // between two batches waits for that batch's end instead of a wake-up of the thread just
    // before it. When the batch does not come, the timer announces a little after it was due.
    DisplayUpdates *updates = DisplayUpdates::instance();
    QVERIFY(updates);
    updates->announceNow();
    constexpr int heldMs = 66;
    static_assert(heldMs > DisplayUpdates::latestMs);
    Shown shown;
    QTest::qSleep(DisplayUpdates::latestMs);
    QElapsedTimer sinceBatch;
    sinceBatch.start();
    updates->announceIfDue(heldMs);
    shown.waiting = true;
    updates->noteChanged(&shown, &Shown::announce, DisplayUpdates::Lane::Frame);
    const int untilTimer = updates->msUntilTimer();
    if (sinceBatch.elapsed() > 10) {
        QSKIP("the machine held the test back too long to tell the moments apart");
    }
    QVERIFY2(untilTimer >= heldMs - 10, qPrintable(QString::number(untilTimer)));
    // The display's timer is a coarse one: Qt may move its moment by up to 5 % of its interval.
    QVERIFY2(untilTimer <= (heldMs + DisplayUpdates::batchLatenessMs) * 105 / 100 + 1, qPrintable(QString::number(untilTimer)));
    // The batch comes: it announces the change, and no timer is left.
    QTest::qSleep(heldMs - 10);
    updates->announceIfDue(heldMs);
    QCOMPARE(shown.announced, 1);
    QCOMPARE(updates->msUntilTimer(), -1);

    // Reads no longer held (the stream stopped): the change is announced by the timer once the
    // promised batch is overdue.
    shown.waiting = true;
    QElapsedTimer sinceNoted;
    sinceNoted.start();
    updates->noteChanged(&shown, &Shown::announce, DisplayUpdates::Lane::Frame);
    QTRY_COMPARE_WITH_TIMEOUT(shown.announced, 2, 5000);
    QVERIFY2(sinceNoted.elapsed() >= heldMs - 10 - 1, qPrintable(QString::number(sinceNoted.elapsed())));

    // Without a held link, the frame's latest moment holds as before.
    updates->announceNow();
    shown.waiting = true;
    updates->noteChanged(&shown, &Shown::announce, DisplayUpdates::Lane::Frame);
    QVERIFY2(updates->msUntilTimer() <= DisplayUpdates::latestMs * 105 / 100 + 1, qPrintable(QString::number(updates->msUntilTimer())));
    updates->announceNow();
}

#include "tst_FactGroup.moc"
