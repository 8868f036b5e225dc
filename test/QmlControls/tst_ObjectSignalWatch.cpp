// ObjectSignalWatch: the named signals of every watched object reach the receiver's slot, a
// class lacking one of them is watched on the others, clear() ends it all, and objects deleted
// while watched are let go of safely. Thousands of connections let go of at once end in steps:
// an object watched again meanwhile keeps its new connection. The rows of a model are watched
// at once when few; thousands wait for catchUp(), which watches every row then held, once, or
// for catchUpInSteps(), which does so over several turns and then calls the slot once. Signals
// an object's announcer announces for it are followed through one connection to the announcer.

#include "ObjectSignalWatch.h"
#include "QmlObjectListModel.h"
#include "SharedChangeAnnouncement.h"

#include <QtTest/QTest>

#include <memory>
#include <vector>

namespace {

class Moving : public QObject
{
    Q_OBJECT
signals:
    void coordinateChanged(double latitude);
    void currentChanged(bool current);
};

// Has only one of the two signals.
class Still : public QObject
{
    Q_OBJECT
signals:
    void currentChanged(bool current);
};

class Announcer : public QObject
{
    Q_OBJECT
public:
    int followers() const { return receivers(SIGNAL(objectsChanged())); }
signals:
    void objectsChanged();
};

// Its place is announced by its announcer, its currentness only by itself.
class Announced : public Moving, public SharedChangeAnnouncement
{
public:
    QObject *announcer = nullptr;
    QObject *sharedChangeAnnouncer() const override { return announcer; }
    bool changeSharedlyAnnounced(const QMetaMethod &signal) const override { return signal == QMetaMethod::fromSignal(&Moving::coordinateChanged); }
};

class Receiver : public QObject
{
    Q_OBJECT
public slots:
    void changed() { ++calls; }

public:
    int calls = 0;
};

} // namespace

class tst_ObjectSignalWatch : public QObject
{
    Q_OBJECT

private slots:
    void watchedSignalsReachTheSlot();
    void clearAndDeletedObjects();
    void largeClearEndsInStepsAndKeepsNewWatches();
    void modelRowsWatchedAtOnceOrOnCatchUp();
    void catchUpInStepsEndsWithOneCall_data();
    void catchUpInStepsEndsWithOneCall();
    void announcedSignalsFollowTheAnnouncerOnce();
};

void tst_ObjectSignalWatch::watchedSignalsReachTheSlot()
{
    Receiver receiver;
    ObjectSignalWatch watch(&receiver, "changed()", {"coordinateChanged(double)", "currentChanged(bool)"});
    Moving first;
    Moving second;
    Still still;
    QObject plain;
    for (QObject *object : {static_cast<QObject *>(&first), static_cast<QObject *>(&second), static_cast<QObject *>(&still), &plain}) {
        watch.watch(object);
    }
    watch.watch(nullptr);
    QCOMPARE(watch.connectionCount(), 5);

    emit first.coordinateChanged(1.0);
    emit second.currentChanged(true);
    emit still.currentChanged(false);
    QCOMPARE(receiver.calls, 3);
}

void tst_ObjectSignalWatch::announcedSignalsFollowTheAnnouncerOnce()
{
    Receiver receiver;
    ObjectSignalWatch watch(&receiver, "changed()", {"coordinateChanged(double)", "currentChanged(bool)"});
    Announcer announcer;
    std::vector<std::unique_ptr<Announced>> objects;
    for (int i = 0; i < 3; ++i) {
        objects.push_back(std::make_unique<Announced>());
        objects.back()->announcer = &announcer;
        watch.watch(objects.back().get());
    }
    // One without an announcer is watched on both signals.
    Announced alone;
    watch.watch(&alone);
    QCOMPARE(watch.connectionCount(), 3 + 2);
    QCOMPARE(announcer.followers(), 1);

    emit announcer.objectsChanged();
    emit objects.at(1)->currentChanged(true);
    emit alone.coordinateChanged(2.0);
    QCOMPARE(receiver.calls, 3);
    // The object's own announced signal is not followed twice.
    emit objects.at(1)->coordinateChanged(3.0);
    QCOMPARE(receiver.calls, 3);

    watch.clear();
    QCOMPARE(announcer.followers(), 0);
    emit announcer.objectsChanged();
    QCOMPARE(receiver.calls, 3);
    // An announcer gone and another at work: followed anew.
    watch.watch(objects.at(0).get());
    QCOMPARE(announcer.followers(), 1);
}

void tst_ObjectSignalWatch::clearAndDeletedObjects()
{
    Receiver receiver;
    Moving kept;
    {
        ObjectSignalWatch watch(&receiver, "changed()", {"coordinateChanged(double)"});
        auto gone = std::make_unique<Moving>();
        watch.watch(gone.get());
        watch.watch(&kept);
        gone.reset();
        emit kept.coordinateChanged(2.0);
        QCOMPARE(receiver.calls, 1);
        watch.clear();
        QCOMPARE(watch.connectionCount(), 0);
        emit kept.coordinateChanged(3.0);
        QCOMPARE(receiver.calls, 1);
        // Watched again, then the watch itself goes: its connections go with it.
        watch.watch(&kept);
    }
    emit kept.coordinateChanged(4.0);
    QCOMPARE(receiver.calls, 1);
}

void tst_ObjectSignalWatch::largeClearEndsInStepsAndKeepsNewWatches()
{
    Receiver receiver;
    ObjectSignalWatch watch(&receiver, "changed()", {"coordinateChanged(double)"});
    const int count = int(ObjectSignalWatch::immediateDisconnects) * 4;
    std::vector<std::unique_ptr<Moving>> objects;
    for (int i = 0; i < count; ++i) {
        objects.push_back(std::make_unique<Moving>());
        watch.watch(objects.back().get());
    }
    QCOMPARE(watch.connectionCount(), count);
    watch.clear();
    QCOMPARE(watch.connectionCount(), 0);
    // The first object is watched again before the old connections have ended; some of the
    // others are deleted meanwhile.
    watch.watch(objects.front().get());
    objects.at(1).reset();
    objects.at(count / 2).reset();
    // Once the steps are through, only the new connection is left.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&]() {
            const int before = receiver.calls;
            emit objects.back()->coordinateChanged(1.0);
            return receiver.calls == before;
        }(),
        10000);
    const int before = receiver.calls;
    emit objects.front()->coordinateChanged(2.0);
    QCOMPARE(receiver.calls, before + 1);
    for (int i = 2; i < count; ++i) {
        if (objects.at(i)) {
            emit objects.at(i)->coordinateChanged(3.0);
        }
    }
    QCOMPARE(receiver.calls, before + 1);
}

void tst_ObjectSignalWatch::modelRowsWatchedAtOnceOrOnCatchUp()
{
    Receiver receiver;
    ObjectSignalWatch watch(&receiver, "changed()", {"coordinateChanged(double)"});
    std::vector<std::unique_ptr<Moving>> objects;
    const auto list = [&objects](int count) {
        QList<QObject *> result;
        for (int i = 0; i < count; ++i) {
            objects.push_back(std::make_unique<Moving>());
            result.append(objects.back().get());
        }
        return result;
    };
    QmlObjectListModel model;
    const int role = model.roleNames().key(QByteArrayLiteral("object"));

    // A few rows: watched at once; catchUp() has nothing left to do.
    model.append(list(3));
    watch.watchAllRows(&model, role);
    QCOMPARE(watch.connectionCount(), 3);
    watch.catchUp();
    QCOMPARE(watch.connectionCount(), 3);

    // Many rows: none yet. Rows arriving meanwhile are left to catchUp(), which watches every
    // row the model then holds, each once.
    watch.clear();
    const int many = ObjectSignalWatch::immediateRows * 2;
    (void) model.swapObjectList(list(many));
    watch.watchAllRows(&model, role);
    QCOMPARE(watch.connectionCount(), 0);
    model.append(list(2));
    watch.watchRows(&model, role, many, many + 1);
    QCOMPARE(watch.connectionCount(), 0);
    watch.catchUp();
    QCOMPARE(watch.connectionCount(), many + 2);
    emit qobject_cast<Moving *>(model.get(many + 1))->coordinateChanged(1.0);
    QCOMPARE(receiver.calls, 1);
    watch.catchUp();
    QCOMPARE(watch.connectionCount(), many + 2);

    // Let go of before catching up: nothing is watched later.
    watch.clear();
    watch.watchAllRows(&model, role);
    watch.clear();
    watch.catchUp();
    QCOMPARE(watch.connectionCount(), 0);
}

void tst_ObjectSignalWatch::catchUpInStepsEndsWithOneCall_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("nothing") << QString();
    QTest::newRow("an object deleted") << QStringLiteral("delete");
    QTest::newRow("let go of") << QStringLiteral("clear");
    QTest::newRow("a new list") << QStringLiteral("replace");
}

void tst_ObjectSignalWatch::catchUpInStepsEndsWithOneCall()
{
    // Thousands of rows are watched over several turns of the event loop. Whatever changed
    // before an object was watched is read again: the slot is called once at the end. An
    // object deleted meanwhile is skipped; a watch let go of or given a new list meanwhile
    // makes no connection of the old rows afterwards.
    QFETCH(QString, meanwhile);
    auto receiver = std::make_unique<Receiver>();
    ObjectSignalWatch watch(receiver.get(), "changed()", {"coordinateChanged(double)"});
    std::vector<std::unique_ptr<Moving>> objects;
    QList<QObject *> rows;
    const int many = ObjectSignalWatch::immediateRows * 8;
    for (int i = 0; i < many; ++i) {
        objects.push_back(std::make_unique<Moving>());
        rows.append(objects.back().get());
    }
    QmlObjectListModel model;
    const int role = model.roleNames().key(QByteArrayLiteral("object"));
    (void) model.swapObjectList(rows);
    watch.watchAllRows(&model, role);
    watch.catchUpInSteps();
    // Nothing is connected in the call itself.
    QCOMPARE(watch.connectionCount(), 0);
    qsizetype expected = many;
    QmlObjectListModel replacement;
    if (meanwhile == QStringLiteral("delete")) {
        objects.back().reset();
        expected--;
    } else if (meanwhile == QStringLiteral("clear")) {
        watch.clear();
        expected = 0;
    } else if (meanwhile == QStringLiteral("replace")) {
        objects.push_back(std::make_unique<Moving>());
        replacement.append(objects.back().get());
        watch.clear();
        watch.watchAllRows(&replacement, role);
        expected = 1;
    }
    QTRY_COMPARE(watch.connectionCount(), expected);
    if (expected == many) {
        QTRY_COMPARE(receiver->calls, 1);
        emit objects.front()->coordinateChanged(2.0);
        QCOMPARE(receiver->calls, 2);
    }
    // More turns than a whole catch-up takes (a batch at least per turn): nothing more was
    // connected, and the end was announced at most once.
    for (int turn = 0; turn < 2 * many / int(ObjectSignalWatch::catchUpBatch); ++turn) {
        QCoreApplication::processEvents();
    }
    QCOMPARE(watch.connectionCount(), expected);
    QVERIFY(receiver->calls <= 2);
}

QTEST_GUILESS_MAIN(tst_ObjectSignalWatch)
#include "tst_ObjectSignalWatch.moc"
