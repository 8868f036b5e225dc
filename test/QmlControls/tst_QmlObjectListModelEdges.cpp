// QmlObjectListModel beyond the list operations themselves: refused insertions, the row
// notification order that proxy models rely on, items that leave the model through clear() or
// setData(), null entries and the ownership of inserted items.

#include "DirtyTestItem.h"
#include "QmlObjectListModel.h"

#include <QtCore/QRegularExpression>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Each slot builds its own model and items on the stack, so no state passes from one slot to the
// next. The items are declared after the model and are therefore destroyed first, while the model
// may still list them.
class QmlObjectListModelEdgesTest : public QObject
{
    Q_OBJECT

private slots:
    void insertOutsideTheListIsRefused_data();
    void insertOutsideTheListIsRefused();
    void rowsAnnouncedInModelOrder();
    void clearStopsFollowing();
    void nullEntries();
    void setDataFollowsTheNewItem();
    void setDirtyFalseWritesEveryItem();
    void itemsBecomeNativeOwned();
};

void QmlObjectListModelEdgesTest::insertOutsideTheListIsRefused_data()
{
    QTest::addColumn<int>("index");
    // Both rows are judged against a list of three items: -1 lies before the first row, and 4 lies
    // one beyond position 3, the place just after the last item.
    QTest::newRow("negative") << -1;
    QTest::newRow("past the end") << 4;
}

void QmlObjectListModelEdgesTest::insertOutsideTheListIsRefused()
{
    QFETCH(int, index);
    QmlObjectListModel model;
    DirtyTestItem a, b, c, extra;
    model.append(QList<QObject *>{&a, &b, &c});
    // Cleaned before the spies are attached, so any later signal or dirty flag can only come from
    // the refused insertions or from extra.
    model.setDirty(false);
    QSignalSpy dirty(&model, &ObjectItemModelBase::dirtyChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    const QRegularExpression warning(QStringLiteral("Invalid index - index:count %1 3").arg(index));
    // One ignoreMessage() call covers one message, so it is repeated for each insert() overload. A
    // warning that never arrives fails the test. For index -1 the pattern reads "index:count -1
    // 3".
    QTest::ignoreMessage(QtWarningMsg, warning);
    model.insert(index, &extra);
    QTest::ignoreMessage(QtWarningMsg, warning);
    model.insert(index, QList<QObject *>{&extra});
    QCOMPARE(model.count(), 3);
    QCOMPARE(dirty.count(), 0);
    QCOMPARE(inserted.count(), 0);
    extra.setDirty(true); // not followed
    QVERIFY(!model.dirty());
}

void QmlObjectListModelEdgesTest::rowsAnnouncedInModelOrder()
{
    QmlObjectListModel model;
    DirtyTestItem a, b, c;
    model.append(&a);
    QList<int> countsBefore;
    QList<int> countsAfter;
    (void)connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, this, [&] { countsBefore.append(model.rowCount()); });
    (void)connect(&model, &QAbstractItemModel::rowsInserted, this, [&] { countsAfter.append(model.rowCount()); });
    // Two rows go in as one insertion. A listener reads 1 row in rowsAboutToBeInserted and 3 in
    // rowsInserted, which is what a proxy needs to map old rows to new ones. The inserted pair
    // keeps its order and pushes a to row 2.
    model.insert(0, QList<QObject *>{&b, &c});
    QCOMPARE(countsBefore, QList<int>{1});
    QCOMPARE(countsAfter, QList<int>{3});
    QCOMPARE(model.objectList(), (QList<QObject *>{&b, &c, &a}));
}

void QmlObjectListModelEdgesTest::clearStopsFollowing()
{
    QmlObjectListModel model;
    DirtyTestItem a, b;
    model.append(QList<QObject *>{&a, &b});
    model.setDirty(false);
    QSignalSpy count(&model, &ObjectItemModelBase::countChanged);
    model.clear();
    QCOMPARE(count.count(), 1);
    // The signal carries the count after the change, here 0 and not the former 2.
    QCOMPARE(count.at(0).at(0).toInt(), 0);
    QVERIFY(!model.dirty());
    // Items that left the model no longer make it dirty.
    a.setDirty(true);
    QVERIFY(!model.dirty());
}

void QmlObjectListModelEdgesTest::nullEntries()
{
    QmlObjectListModel model;
    DirtyTestItem item;
    model.append(QList<QObject *>{nullptr, &item});
    QVERIFY(!model.data(model.index(0, 0), ObjectItemModelBase::ObjectRole).value<QObject *>());
    QCOMPARE(model.data(model.index(0, 0), ObjectItemModelBase::TextRole).toString(), QString());
    model.setDirty(false);
    QVERIFY(!model.dirty());
    // The return value alone cannot tell a removed null entry from a failed removal, so the count
    // falling from 2 to 1 is the real proof.
    QCOMPARE(model.removeAt(0), nullptr);
    QCOMPARE(model.count(), 1);
    QCOMPARE(model.removeOne(nullptr), nullptr);
    model.clearAndDeleteContents();
    QCOMPARE(model.count(), 0);
}

void QmlObjectListModelEdgesTest::setDataFollowsTheNewItem()
{
    QmlObjectListModel model;
    DirtyTestItem before, after;
    model.append(&before);
    model.setDirty(false);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The variant is built explicitly as QObject *, the type the tests read back from this role,
    // rather than as DirtyTestItem *.
    QVERIFY(model.setData(model.index(0, 0), QVariant::fromValue<QObject *>(&after), ObjectItemModelBase::ObjectRole));
    QCOMPARE(changed.count(), 1);
    // An empty role list in dataChanged means that every role may have changed, which fits a row
    // whose whole object was swapped.
    QVERIFY(changed.at(0).at(2).value<QList<int>>().isEmpty());
    QVERIFY(!model.dirty()); // setData leaves the flag alone
    QCOMPARE(QQmlEngine::objectOwnership(&after), QQmlEngine::CppOwnership);
    // The replaced item is no longer followed, the new one is.
    before.setDirty(true);
    QVERIFY(!model.dirty());
    after.setDirty(true);
    QVERIFY(model.dirty());
    QVERIFY(!model.setData(QModelIndex(), QVariant::fromValue<QObject *>(&after), ObjectItemModelBase::ObjectRole));
}

void QmlObjectListModelEdgesTest::setDirtyFalseWritesEveryItem()
{
    QmlObjectListModel model;
    // Set before the append, so the first item is already exempt when the model takes in the list
    // and only a and b are followed.
    model.setExemptFirstItem(true);
    DirtyTestItem exempt, a, b;
    model.append(QList<QObject *>{&exempt, &a, &b});
    exempt.setDirty(true);
    a.setDirty(true);
    QSignalSpy dirty(&model, &ObjectItemModelBase::dirtyChanged);
    // b is clean at this point, so the extra write counted below shows that setDirty(false) does
    // not skip items that are already clean.
    const int writesBefore = b.writes;
    model.setDirty(false);
    // Every item with a "dirty" property is written, the exempt one included.
    QVERIFY(!exempt.dirty());
    QVERIFY(!a.dirty());
    QCOMPARE(b.writes, writesBefore + 1);
    // Two followed items re-announce false, then the model announces itself.
    QCOMPARE(dirty.count(), 3);
    QVERIFY(!dirty.last().at(0).toBool());
}

void QmlObjectListModelEdgesTest::itemsBecomeNativeOwned()
{
    QmlObjectListModel model;
    QObject single;
    QObject listed;
    QCOMPARE(QQmlEngine::objectOwnership(&model), QQmlEngine::CppOwnership);
    // Both append() overloads are covered, one object and a list. An item under JavaScript
    // ownership could be collected by the QML engine while the model still holds its pointer.
    model.append(&single);
    model.append(QList<QObject *>{&listed});
    QCOMPARE(QQmlEngine::objectOwnership(&single), QQmlEngine::CppOwnership);
    QCOMPARE(QQmlEngine::objectOwnership(&listed), QQmlEngine::CppOwnership);
}

QTEST_GUILESS_MAIN(QmlObjectListModelEdgesTest)

#include "tst_QmlObjectListModelEdges.moc"
