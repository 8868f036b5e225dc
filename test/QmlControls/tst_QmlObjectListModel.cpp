// QmlObjectListModel: list operations with their row and count notifications, the
// aggregated dirty flag, nested resets, roles and out-of-range handling.

#include "QmlObjectListModel.h"
#include "TestLogCapture.h"

#include <QtCore/QPointer>
#include <QtTest/QtTest>

// An item with the dirty property and change signal that the model follows and, on
// setDirty(false), resets.
class DirtyItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)

public:
    explicit DirtyItem(const QString &name = QString(), QObject *parent = nullptr)
        : QObject(parent)
    {
        setObjectName(name);
    }
    bool dirty() const { return _dirty; }
    // There is no check for an unchanged value, so cleaning an item that is already clean still
    // emits.
    void setDirty(bool dirty)
    {
        _dirty = dirty;
        emit dirtyChanged(dirty);
    }

signals:
    void dirtyChanged(bool dirty);

private:
    bool _dirty = false;
};

class tst_QmlObjectListModel : public QObject
{
    Q_OBJECT

private slots:
    void insertAppendsAndNotifiesOnce();
    void listInsertIsOneRowBlock();
    void dirtyFollowsItems();
    void setDirtyFalseCleansItems();
    void removeAtStopsFollowing();
    void clearAndDeleteContents();
    void swapObjectList();
    void assignKeepsSharedRows_data();
    void assignKeepsSharedRows();
    void nestedResetBatchesNotifications();
    void dataRolesAndIndexRules();
    void outOfRangeCallsAreHarmless();
    void exemptFirstItem();
};

void tst_QmlObjectListModel::insertAppendsAndNotifiesOnce()
{
    QmlObjectListModel model;
    DirtyItem a(QStringLiteral("a")), b(QStringLiteral("b"));
    model.append(&a);
    // Adding an item makes the model dirty. Cleaning it here lets the next insert show its own
    // single dirtyChanged.
    model.setDirty(false);

    QSignalSpy rows(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy count(&model, &ObjectItemModelBase::countChanged);
    QSignalSpy dirty(&model, &ObjectItemModelBase::dirtyChanged);
    // An index equal to the count is valid and means the end, so the new item gets row 1.
    model.insert(model.count(), &b);
    QCOMPARE(model.count(), 2);
    QCOMPARE(rows.count(), 1);
    // The arguments of rowsInserted are parent, first row and last row, so position 1 is the first
    // row.
    QCOMPARE(rows[0][1].toInt(), 1);
    QCOMPARE(count.count(), 1);
    QCOMPARE(dirty.count(), 1);
    QVERIFY(model.dirty());

    // Already dirty: no second dirtyChanged.
    DirtyItem c;
    model.insert(0, &c);
    QCOMPARE(dirty.count(), 1);
    QCOMPARE(model.objectAt(0), &c);
}

void tst_QmlObjectListModel::listInsertIsOneRowBlock()
{
    QmlObjectListModel model;
    DirtyItem a, b, c;
    QSignalSpy rows(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy count(&model, &ObjectItemModelBase::countChanged);
    // Three items at index 0 are announced as one block, rows 0 to 2, with a single countChanged
    // instead of three.
    model.insert(0, QList<QObject *>{&a, &b, &c});
    QCOMPARE(rows.count(), 1);
    QCOMPARE(rows[0][1].toInt(), 0);
    QCOMPARE(rows[0][2].toInt(), 2);
    QCOMPARE(count.count(), 1);
    QCOMPARE(model.objectList(), (QList<QObject *>{&a, &b, &c}));
}

void tst_QmlObjectListModel::dirtyFollowsItems()
{
    QmlObjectListModel model;
    DirtyItem item;
    model.append(&item);
    model.setDirty(false);
    QSignalSpy dirty(&model, &ObjectItemModelBase::dirtyChanged);

    item.setDirty(true);
    QVERIFY(model.dirty());
    // An item turning clean never cleans the model, but the signal repeats the OR.
    item.setDirty(false);
    QVERIFY(model.dirty());
    QCOMPARE(dirty.count(), 2);
    QCOMPARE(dirty[1][0].toBool(), true);

    // Items without a dirty signal are simply held.
    QObject plain;
    model.append(&plain);
    QVERIFY(model.contains(&plain));
}

void tst_QmlObjectListModel::setDirtyFalseCleansItems()
{
    QmlObjectListModel model;
    DirtyItem a, b;
    QObject plain;
    // The plain object has no dirty property and the third entry is null. Cleaning has to pass
    // over both to reach b at the end.
    model.append(QList<QObject *>{&a, &plain, nullptr, &b});
    a.setDirty(true);
    b.setDirty(true);
    QSignalSpy dirty(&model, &ObjectItemModelBase::dirtyChanged);
    model.setDirty(false);
    QVERIFY(!a.dirty());
    QVERIFY(!b.dirty());
    QVERIFY(!model.dirty());
    // Only the last signal is fixed. Each item emits while it is being cleaned, so the number of
    // signals before the final false is left open.
    QVERIFY(dirty.count() >= 1);
    QCOMPARE(dirty.last()[0].toBool(), false);

    dirty.clear();
    // Cleaning a model that is already clean stays silent, although the items' own setter would
    // emit on every call.
    model.setDirty(false);
    QCOMPARE(dirty.count(), 0);
}

void tst_QmlObjectListModel::removeAtStopsFollowing()
{
    QmlObjectListModel model;
    DirtyItem a, b;
    model.append(QList<QObject *>{&a, &b});
    model.setDirty(false);
    // The removed object is handed back alive, not deleted. The removal itself makes the model
    // dirty, so the flag is cleared again before testing that changes to a no longer arrive.
    QCOMPARE(model.removeAt(0), &a);
    QVERIFY(model.dirty());
    model.setDirty(false);
    a.setDirty(true);
    QVERIFY(!model.dirty());
    QCOMPARE(model.removeOne(&b), &b);
    QCOMPARE(model.count(), 0);
}

void tst_QmlObjectListModel::clearAndDeleteContents()
{
    QmlObjectListModel model;
    // A QPointer turns null when its object is destroyed, which is how the deletion is observed
    // below.
    QPointer<DirtyItem> a = new DirtyItem, b = new DirtyItem;
    DirtyItem kept;
    model.append(QList<QObject *>{a, b, nullptr});
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy count(&model, &ObjectItemModelBase::countChanged);
    model.clearAndDeleteContents();
    QCOMPARE(model.count(), 0);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(count.count(), 1);
    QCOMPARE(count[0][0].toInt(), 0);
    // The objects outlive the call because their deletion is deferred. QTRY_VERIFY then runs the
    // event loop until both pointers are null.
    QVERIFY(a);
    QTRY_VERIFY(!a && !b);

    model.append(&kept);
    // Unlike clearAndDeleteContents(), clear() only lets go of the items. This one is on the stack
    // and must not be deleted by the model.
    model.clear();
    QCOMPARE(model.count(), 0);
    QCOMPARE(kept.objectName(), QString());  // still alive
}

void tst_QmlObjectListModel::swapObjectList()
{
    QmlObjectListModel model;
    DirtyItem a, b, c, d;
    model.append(QList<QObject *>{&a, &b});
    model.setDirty(false);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    // The old list is returned to the caller, its objects untouched. The exchange is one reset,
    // and unlike an insert or a removal it does not make the model dirty by itself when the new
    // items are clean.
    const QList<QObject *> old = model.swapObjectList({&c, &d});
    QCOMPARE(old, (QList<QObject *>{&a, &b}));
    QCOMPARE(resets.count(), 1);
    QVERIFY(!model.dirty());
    a.setDirty(true);
    QVERIFY(!model.dirty());  // no longer followed
    c.setDirty(true);
    QVERIFY(model.dirty());

    // The item a became dirty while outside the model. Once the flag is cleared, swapping a back
    // in must make the model dirty at once, without waiting for a signal from it.
    model.setDirty(false);
    d.setDirty(true);
    model.setDirty(false);
    (void) model.swapObjectList({&a});  // a is dirty
    QVERIFY(model.dirty());
}

void tst_QmlObjectListModel::assignKeepsSharedRows_data()
{
    // Lists as letters, one item a letter; the rows the views are told of, as "first-last".
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("same list") << "abcd" << "abcd" << "" << "";
    // The lists share "ab" at the start and "cd" at the end, so only the row between them, row 2,
    // is announced.
    QTest::newRow("one in the middle") << "abcd" << "abxcd" << "" << "2-2";
    QTest::newRow("one appended") << "abc" << "abcd" << "" << "3-3";
    QTest::newRow("one removed") << "abcd" << "acd" << "1-1" << "";
    // A replaced item is a removal followed by an insertion at the same row, not a dataChanged.
    QTest::newRow("one replaced") << "abcd" << "abxd" << "2-2" << "2-2";
    QTest::newRow("all new") << "abc" << "xy" << "0-2" << "0-1";
    QTest::newRow("from empty") << "" << "ab" << "" << "0-1";
    QTest::newRow("to empty") << "ab" << "" << "0-1" << "";
    // All four old rows match from the start, which leaves row 4 as the new one. The two trailing
    // c's also match from the end, but rows already matched must not be counted twice: 4 + 2 would
    // exceed the four old rows.
    QTest::newRow("a repeated item") << "abcc" << "abccc" << "" << "4-4";
}

// A recomputed list (the mission's flight path after an edit) changes only the rows that changed,
// so views keep the delegates of every other row.
void tst_QmlObjectListModel::assignKeepsSharedRows()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, removed);
    QFETCH(QString, inserted);

    QList<DirtyItem *> items;
    // One object for each letter, so a letter found in both lists is the same pointer and counts
    // as a shared row.
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        items.append(new DirtyItem(QString(QLatin1Char(letter))));
    }
    const auto objects = [&items](const QString &letters) {
        QList<QObject *> list;
        for (const QChar letter : letters) {
            // The offset from 'a' picks the item, so 'c' gives items.at(2), and a repeated letter
            // gives the same object again. Only lowercase a to z is valid in the data rows.
            list.append(items.at(letter.toLatin1() - 'a'));
        }
        return list;
    };
    QmlObjectListModel model;
    model.append(objects(before));
    // The spies start after the first fill, so its insertion is not counted.
    QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Writes each signal as "first-last" and joins them with commas. Two separate blocks would
    // read "1-1,3-3" and no signal gives an empty string, so the comparison also checks how many
    // blocks were sent.
    const auto ranges = [](const QSignalSpy &spy) {
        QStringList list;
        for (const QList<QVariant> &arguments : spy) {
            list.append(QStringLiteral("%1-%2").arg(arguments.at(1).toInt()).arg(arguments.at(2).toInt()));
        }
        return list.join(QLatin1Char(','));
    };

    model.assign(objects(after));
    QCOMPARE(model.objectList(), objects(after));
    QCOMPARE(ranges(removes), removed);
    QCOMPARE(ranges(inserts), inserted);
    // A reset would also end with the right list, but views would then rebuild every delegate.
    QCOMPARE(resets.count(), 0);
    qDeleteAll(items);
}

void tst_QmlObjectListModel::nestedResetBatchesNotifications()
{
    QmlObjectListModel model;
    DirtyItem a, b;
    QSignalSpy rows(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy count(&model, &ObjectItemModelBase::countChanged);
    model.beginResetModel();
    model.beginResetModel();
    // Changes made inside a reset send no row signals, since the reset already tells views to read
    // everything again. Two appends and one removal leave one row, the count reported at the outer
    // end.
    model.append(&a);
    model.append(&b);
    (void) model.removeAt(0);
    model.endResetModel();
    QCOMPARE(count.count(), 0);
    model.endResetModel();
    QCOMPARE(rows.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(count.count(), 1);
    QCOMPARE(count[0][0].toInt(), 1);
}

void tst_QmlObjectListModel::dataRolesAndIndexRules()
{
    QmlObjectListModel model;
    DirtyItem a(QStringLiteral("alpha"));
    model.append(QList<QObject *>{&a, nullptr});
    QCOMPARE(model.data(model.index(0, 0), ObjectItemModelBase::TextRole).toString(), QStringLiteral("alpha"));
    QCOMPARE(model.data(model.index(0, 0), ObjectItemModelBase::ObjectRole).value<QObject *>(), &a);
    // Role 0 is Qt::DisplayRole, which this model answers with an invalid variant.
    QVERIFY(!model.data(model.index(0, 0), 0).isValid());
    // A null entry still takes up a row, and its text is simply empty.
    QCOMPARE(model.data(model.index(1, 0), ObjectItemModelBase::TextRole).toString(), QString());
    QVERIFY(!model.index(0, 1).isValid());
    QCOMPARE(model.rowCount(model.index(0, 0)), 2);
    QCOMPARE(model.roleNames().value(ObjectItemModelBase::ObjectRole), QByteArray("object"));

    DirtyItem b;
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Writing under ObjectRole replaces the object held in that row and sends one dataChanged.
    // Under TextRole the write is refused.
    QVERIFY(model.setData(model.index(1, 0), QVariant::fromValue<QObject *>(&b), ObjectItemModelBase::ObjectRole));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.objectAt(1), &b);
    QVERIFY(!model.setData(model.index(1, 0), QVariant::fromValue<QObject *>(&a), ObjectItemModelBase::TextRole));
}

void tst_QmlObjectListModel::outOfRangeCallsAreHarmless()
{
    QmlObjectListModel model;
    DirtyItem a, b, c;
    model.append(QList<QObject *>{&a, &b, &c});
    // Created before the lookups so that their warnings can be read back from it.
    TestLogCapture log;
    QCOMPARE(model.get(-1), nullptr);
    QCOMPARE(model.get(3), nullptr);
    QCOMPARE(model.objectAt(3), nullptr);
    int warnings = 0;
    for (const auto &message : log.messages()) {
        if (message.text.contains(QStringLiteral("InternalError: Invalid index - index:count"))) {
            ++warnings;
        }
    }
    // Three lookups miss but only two such warnings are expected, so one of them returns null
    // without this message.
    QCOMPARE(warnings, 2);

    // With three rows, index 7 lies beyond the end position 3. The insert is dropped, not moved to
    // the end, as the final count shows.
    model.insert(7, &a);
    QCOMPARE(model.removeAt(5), nullptr);
    DirtyItem stranger;
    QCOMPARE(model.removeOne(&stranger), nullptr);
    // Row 2 exists, but four rows from there would end at row 5. The whole removal is refused and
    // not cut down to the row that exists.
    QVERIFY(!model.removeRows(2, 4));
    QCOMPARE(model.count(), 3);
}

void tst_QmlObjectListModel::exemptFirstItem()
{
    QmlObjectListModel model;
    model.setExemptFirstItem(true);
    DirtyItem first, second;
    model.append(QList<QObject *>{&first, &second});
    // The append has made the model dirty, so it is cleaned first. After that a change in the
    // first row is ignored, while one in the second still counts.
    model.setDirty(false);
    first.setDirty(true);
    QVERIFY(!model.dirty());
    second.setDirty(true);
    QVERIFY(model.dirty());
}

QTEST_GUILESS_MAIN(tst_QmlObjectListModel)
#include "tst_QmlObjectListModel.moc"
