// The list watcher the mission views walk a plan's items by: one notice per batch of changes,
// whatever the batch held (rows inserted, removed, replaced, reset; watched properties of
// listed objects), and nothing from objects no longer listed or properties not watched.

#include "GeoMapListWatcher.h"
#include "QmlObjectListModel.h"
#include "SharedChangeAnnouncement.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {

// One property the watcher is told to follow and one it is mostly not. The setters emit even when
// the value stays the same, so a call counts as a change whatever number it passes.
class Item : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int watched READ watched WRITE setWatched NOTIFY watchedChanged)
    Q_PROPERTY(int other READ other WRITE setOther NOTIFY otherChanged)

public:
    using QObject::QObject;
    int watched() const { return _watched; }
    void setWatched(int value)
    {
        _watched = value;
        emit watchedChanged();
    }
    int other() const { return _other; }
    void setOther(int value)
    {
        _other = value;
        emit otherChanged();
    }

signals:
    void watchedChanged();
    void otherChanged();

private:
    int _watched = 0;
    int _other = 0;
};

// An item of a large list whose "watched" changes its announcer announces; counts the connections
// made to it, signal by signal.
class AnnouncedItem : public Item, public SharedChangeAnnouncement
{
    Q_OBJECT

public:
    AnnouncedItem(QObject *announcer, QObject *parent)
        : Item(parent)
        , _announcer(announcer)
    {
    }
    QObject *sharedChangeAnnouncer() const override { return _announcer; }
    // Answers for one signal only: watchedChanged is left to the announcer, while otherChanged
    // still has to be followed on the item itself.
    bool changeSharedlyAnnounced(const QMetaMethod &signal) const override
    {
        return signal == QMetaMethod::fromSignal(&Item::watchedChanged);
    }
    // Qt calls connectNotify() and disconnectNotify() as connections come and go, so this is the
    // number open now, with 0 for a signal that was never connected.
    int connections(const QMetaMethod &signal) const { return _connections.value(signal.methodIndex()); }

protected:
    void connectNotify(const QMetaMethod &signal) override { ++_connections[signal.methodIndex()]; }
    void disconnectNotify(const QMetaMethod &signal) override { --_connections[signal.methodIndex()]; }

private:
    // Not owned. The announcer is a local of the test and is gone before these items, which are
    // children of the list and live until cleanup().
    QObject *_announcer;
    QHash<int, int> _connections;
};

class Announcer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // receivers() is protected in QObject, so the count has to be handed out by a member.
    int listeners() const { return receivers(SIGNAL(objectsChanged())); }

signals:
    void objectsChanged();
};

} // namespace

// Each test, and each data row, starts from a new list of five items and a watcher whose first
// notice has already been taken.
class tst_GeoMapListWatcher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void oneNoticePerBatch_data();
    void oneNoticePerBatch();
    void followsTheObjectsListedNow_data();
    void followsTheObjectsListedNow();
    void slowHandlersAreSpacedOut();
    void announcedChangesFollowedThroughTheAnnouncer_data();
    void announcedChangesFollowedThroughTheAnnouncer();

private:
    // Lets the watcher tell what it gathered; the number of notices since the last call.
    int settle();
    Item *item(int row) const { return _list->value<Item *>(row); }

    std::unique_ptr<QmlObjectListModel> _list;
    std::unique_ptr<GeoMapListWatcher> _watcher;
    std::unique_ptr<QSignalSpy> _changed;
};

void tst_GeoMapListWatcher::init()
{
    _list = std::make_unique<QmlObjectListModel>();
    for (int i = 0; i < 5; ++i) {
        _list->append(new Item(_list.get()));
    }
    _watcher = std::make_unique<GeoMapListWatcher>();
    // No item has a property called "missing", so the tests also show that an unknown name does
    // not keep the other one from being followed.
    _watcher->setProperties({QStringLiteral("watched"), QStringLiteral("missing")});
    _watcher->setModel(_list.get());
    _changed = std::make_unique<QSignalSpy>(_watcher.get(), &GeoMapListWatcher::changed);
    // The spy was connected after setModel() and still sees one notice, because the watcher sends
    // it from the event loop and not inside the call. Taking it here keeps it out of the tests'
    // counts.
    QCOMPARE(settle(), 1);
}

void tst_GeoMapListWatcher::cleanup()
{
    // The reverse of the order in init(): the spy goes before the watcher it listens to, and the
    // watcher before the list it follows.
    _changed.reset();
    _watcher.reset();
    _list.reset();
}

int tst_GeoMapListWatcher::settle()
{
    // Counts what arrives during the wait below. A notice sent inside the changing call itself
    // would be missing from the result, so a test that expects 1 also shows that notices are
    // deferred.
    const int before = int(_changed ? _changed->count() : 0);
    QTest::qWait(20);
    return int(_changed ? _changed->count() : 0) - before;
}

void tst_GeoMapListWatcher::oneNoticePerBatch_data()
{
    QTest::addColumn<int>("batch");
    QTest::addColumn<int>("notices");
    QTest::newRow("nothing") << 0 << 0;
    QTest::newRow("a property not watched") << 1 << 0;
    QTest::newRow("every item's watched property") << 2 << 1;
    QTest::newRow("rows inserted and a watched property") << 3 << 1;
    QTest::newRow("rows removed") << 4 << 1;
    QTest::newRow("a row's object replaced") << 6 << 1;
    QTest::newRow("the list reset") << 7 << 1;
}

void tst_GeoMapListWatcher::oneNoticePerBatch()
{
    QFETCH(int, batch);
    QFETCH(int, notices);
    switch (batch) {
    case 1:
        item(0)->setOther(1);
        break;
    case 2:
        for (int row = 0; row < _list->count(); ++row) {
            item(row)->setWatched(row + 1);
        }
        break;
    case 3:
        _list->append(QList<QObject *>{new Item(_list.get()), new Item(_list.get())});
        // Row 5 is the first of the two items just appended, changed before the event loop runs
        // again. Both changes have to end up in the same notice.
        item(5)->setWatched(3);
        break;
    case 4:
        (void) _list->removeAt(1);
        (void) _list->removeAt(1);
        break;
    case 6:
        QVERIFY(_list->setData(_list->index(2, 0), QVariant::fromValue<QObject *>(new Item(_list.get())), QmlObjectListModel::ObjectRole));
        break;
    case 7:
        (void) _list->swapObjectList({new Item(_list.get())});
        break;
    }
    QCOMPARE(settle(), notices);
}

void tst_GeoMapListWatcher::followsTheObjectsListedNow_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("inserted in the middle") << 0;
    QTest::newRow("removed") << 1;
    QTest::newRow("replaced") << 3;
    QTest::newRow("reset") << 4;
    QTest::newRow("listed twice, removed once") << 5;
}

void tst_GeoMapListWatcher::followsTheObjectsListedNow()
{
    QFETCH(int, change);
    // Stays null in the cases where no object leaves the list. Where it is set, the object is a
    // child of the list and can still be changed after its row is gone.
    Item *gone = nullptr;
    switch (change) {
    case 0:
        _list->insert(2, QList<QObject *>{new Item(_list.get()), new Item(_list.get())});
        break;
    case 1:
        gone = item(3);
        (void) _list->removeAt(3);
        break;
    case 3:
        gone = item(4);
        QVERIFY(_list->setData(_list->index(4, 0), QVariant::fromValue<QObject *>(new Item(_list.get())), QmlObjectListModel::ObjectRole));
        break;
    case 4:
        gone = item(0);
        (void) _list->swapObjectList({item(1), item(2), new Item(_list.get())});
        break;
    case 5:
        // The object of row 2 is now in row 5 as well. Removing row 2 must not end the following
        // of the object, which the loop below finds in its remaining row.
        _list->append(item(2));
        (void) _list->removeAt(2);
        break;
    }
    (void) settle();
    if (gone) {
        gone->setWatched(42);
        QCOMPARE(settle(), 0);
    }
    // Every object listed now is followed, each in its row.
    for (int row = 0; row < _list->count(); ++row) {
        item(row)->setWatched(100 + row);
        // Settling after each row gives every object a notice of its own; one that is not followed
        // would otherwise be hidden by its neighbours.
        QVERIFY2(settle() == 1, qPrintable(QStringLiteral("row %1").arg(row)));
    }
    // Removing every row leaves nothing followed.
    QList<Item *> last;
    // The pointers are kept because the list can no longer give them once the rows are removed.
    for (int row = 0; row < _list->count(); ++row) {
        last << item(row);
    }
    while (_list->count() > 0) {
        (void) _list->removeAt(0);
    }
    (void) settle();
    for (Item *object : std::as_const(last)) {
        object->setWatched(7);
    }
    QCOMPARE(settle(), 0);
}

void tst_GeoMapListWatcher::slowHandlersAreSpacedOut()
{
    // Handlers of 30 ms: while changes keep coming, the next notice waits four times that after
    // the last one was handled.
    QElapsedTimer sinceHandled;
    QList<qint64> gaps;
    (void) connect(_watcher.get(), &GeoMapListWatcher::changed, this, [&]() {
        gaps << (sinceHandled.isValid() ? sinceHandled.elapsed() : -1);
        // Blocks the event loop as a slow handler would. The timer is started after it, so the gap
        // does not include the handler's own time.
        QTest::qSleep(30);
        sinceHandled.start();
    });
    item(0)->setWatched(1);
    QTRY_COMPARE(gaps.size(), 1);
    item(0)->setWatched(2);
    QTRY_COMPARE_WITH_TIMEOUT(gaps.size(), 2, 2000);
    // Four times 30 ms is 120 ms; the limit of 100 leaves room for a timer that fires early.
    QVERIFY2(gaps.at(1) >= 100, qPrintable(QString::number(gaps.at(1))));
}

void tst_GeoMapListWatcher::announcedChangesFollowedThroughTheAnnouncer_data()
{
    QTest::addColumn<QStringList>("properties");
    QTest::newRow("only announced properties") << QStringList{QStringLiteral("watched")};
    QTest::newRow("an announced one and one of the item's own") << QStringList{QStringLiteral("watched"), QStringLiteral("other")};
}

// A plan's thousands of items: what their plan announces costs no connection to each item, and the
// announcement reaches the watcher as a change of the list; what it does not announce is followed
// on the item as before.
void tst_GeoMapListWatcher::announcedChangesFollowedThroughTheAnnouncer()
{
    QFETCH(QStringList, properties);
    const bool followsOther = properties.contains(QStringLiteral("other"));
    const QMetaMethod watchedSignal = QMetaMethod::fromSignal(&Item::watchedChanged);
    const QMetaMethod otherSignal = QMetaMethod::fromSignal(&Item::otherChanged);
    const QMetaMethod destroyedSignal = QMetaMethod::fromSignal(&QObject::destroyed);
    Announcer announcer;
    QList<QObject *> objects;
    for (int i = 0; i < 300; ++i) {
        objects << new AnnouncedItem(&announcer, _list.get());
    }
    (void) _list->swapObjectList(objects);
    _watcher->setProperties(properties);
    (void) settle();
    const auto announced = [&](int row) { return static_cast<AnnouncedItem *>(_list->get(row)); };
    for (int row = 0; row < _list->count(); ++row) {
        QCOMPARE(announced(row)->connections(watchedSignal), 0);
        QCOMPARE(announced(row)->connections(otherSignal), followsOther ? 1 : 0);
        // An item's destruction is followed only where the item itself has a connection, so with
        // announced properties alone the 300 items cost none at all and the announcer one.
        QCOMPARE(announced(row)->connections(destroyedSignal), followsOther ? 1 : 0);
    }
    QCOMPARE(announcer.listeners(), 1);

    // The item's own signal reaches nobody here. The notice comes from the announcement on the
    // next line.
    announced(7)->setWatched(1);
    emit announcer.objectsChanged();
    QCOMPARE(settle(), 1);
    announced(8)->setOther(1);
    // The announcer stays silent this time, so a notice can only come from a connection to the
    // item, which exists only if "other" is followed.
    QCOMPARE(settle(), followsOther ? 1 : 0);

    // Another list: the announcer is let go of with the rows.
    _watcher->setModel(nullptr);
    (void) settle();
    // The items are still in the list; it is the watcher that has no model now and has to drop
    // both the announcer and its connections to the items.
    QCOMPARE(announcer.listeners(), 0);
    for (int row = 0; row < _list->count(); ++row) {
        QCOMPARE(announced(row)->connections(otherSignal), 0);
    }
    emit announcer.objectsChanged();
    QCOMPARE(settle(), 0);
}

QTEST_GUILESS_MAIN(tst_GeoMapListWatcher)
#include "tst_GeoMapListWatcher.moc"
