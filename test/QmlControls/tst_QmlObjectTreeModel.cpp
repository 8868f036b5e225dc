/*
 * Builds small trees from plain QObjects and DirtyTestItems, changes them through the model's
 * append, insert, remove, reset and setData calls, and checks the resulting values together with
 * the signals sent. Nodes are addressed by model index, and an invalid index stands for the
 * invisible root above the top-level nodes. The count covers nodes at every depth, while
 * childCount() covers one level. Appending leaves the model dirty, so tests that look at the dirty
 * flag afterwards first call setDirty(false), and spies are attached once the setup they should
 * not see is done. Several tests also attach a QAbstractItemModelTester, which checks the model's
 * consistency as it changes.
 */
#include "DirtyTestItem.h"
#include "QmlObjectTreeModel.h"

#include <QtCore/QRegularExpression>
#include <QtQml/QQmlEngine>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Held as an int so that it compares directly with the QList<int> of roles carried by dataChanged.
constexpr int kTreeSeparatorRole = QmlObjectTreeModel::SeparatorRole;

// Reads the role through data(), the way a view does. An invalid variant also converts to false,
// so a false result alone does not prove that the role is served.
bool treeSeparatorOf(const QmlObjectTreeModel &model, const QModelIndex &index)
{
    return model.data(index, kTreeSeparatorRole).toBool();
}

} // namespace

class QmlObjectTreeModelTest : public QObject
{
    Q_OBJECT

private slots:
    void appendToAnEmptyTree();
    void separatorFollowsTheLastChild();
    void appendItemsIsOneInsertion();
    void insertRowLimits();
    void removeItemTakesTheSubtree();
    void invalidRemovals();
    void indexForObjectIsPreOrder();
    void removeChildrenAndClear();
    void rowOperationsAreRefused();
    void nestedResetPublishesTheFinalCount();
    void dirtyFollowing();
    void setDataReplacesTheObject();
    void navigation();
};

void QmlObjectTreeModelTest::appendToAnEmptyTree()
{
    QmlObjectTreeModel model;
    // The tester listens to the model and turns any broken model rule into a failure of the
    // running test. It is declared after the model so that it is destroyed first.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy count(&model, &ObjectItemModelBase::countChanged);
    QSignalSpy dirty(&model, &ObjectItemModelBase::dirtyChanged);
    QObject a;
    a.setObjectName(QStringLiteral("a"));
    const QModelIndex index = model.appendItem(&a);
    QVERIFY(index.isValid());
    QCOMPARE(index.row(), 0);
    QCOMPARE(index.column(), 0);
    // A top-level node reports an invalid parent, since the root has no index of its own.
    QVERIFY(!model.parentIndex(index).isValid());
    QCOMPARE(model.count(), 1);
    QCOMPARE(count.count(), 1);
    QCOMPARE(count.at(0).at(0).toInt(), 1); // the new count, not the old one
    QVERIFY(model.dirty());
    QCOMPARE(dirty.count(), 1);
    QCOMPARE(model.depth(index), 0);
    QCOMPARE(model.data(index, ObjectItemModelBase::TextRole).toString(), QStringLiteral("a"));
    // The node type was left out of the appendItem() call, and it reads back as an empty string.
    QCOMPARE(model.data(index, QmlObjectTreeModel::NodeTypeRole).toString(), QString());
    QCOMPARE(QQmlEngine::objectOwnership(&a), QQmlEngine::CppOwnership);
    // The role numbers are pinned on purpose as literals: 258 and 259 are Qt::UserRole (256) plus
    // 2 and plus 3. Reordering the roles would fail here even if the enumerators still matched
    // their names.
    QCOMPARE(model.roleNames().value(258), QByteArray("nodeType"));
    QCOMPARE(model.roleNames().value(259), QByteArray("separator"));
}

void QmlObjectTreeModelTest::separatorFollowsTheLastChild()
{
    QmlObjectTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QObject a;
    QObject b;
    QObject child;
    const QModelIndex aIndex = model.appendItem(&a);
    // An only child is also the last child, so it has no separator.
    QVERIFY(!treeSeparatorOf(model, aIndex));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex bIndex = model.appendItem(&b, QModelIndex(), QStringLiteral("missionItem"));
    QVERIFY(treeSeparatorOf(model, model.index(0, 0)));
    QVERIFY(!treeSeparatorOf(model, bIndex));
    QCOMPARE(model.data(bIndex, QmlObjectTreeModel::NodeTypeRole).toString(), QStringLiteral("missionItem"));
    // Appending b changes the separator of the former last row. One dataChanged spans rows 0 to 1
    // and names only the separator role, so views need not refresh anything else.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 1);
    QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{kTreeSeparatorRole});

    // A node with children has no separator, wherever it stands.
    model.appendItem(&child, model.index(0, 0));
    // b still follows a, so a is not the last child. Gaining a child is what takes its separator
    // away.
    QVERIFY(!treeSeparatorOf(model, model.index(0, 0)));
    QVERIFY(!treeSeparatorOf(model, model.index(0, 0, model.index(0, 0))));

    // Removing the last child makes the new last child lose its separator.
    changed.clear();
    (void)model.removeItem(model.index(1, 0));
    // The change is announced for row 0 even though a, which has a child, reads false both before
    // and after the removal. The signal depends on the position and not on a comparison of values.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
}

void QmlObjectTreeModelTest::appendItemsIsOneInsertion()
{
    QmlObjectTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QObject group;
    QObject first;
    const QModelIndex groupIndex = model.appendItem(&group);
    (void)model.appendItem(&first, groupIndex, QStringLiteral("missionItem"));
    DirtyTestItem a;
    DirtyTestItem b;
    DirtyTestItem c;
    // Clears the flag set by the two single appends, so that the dirty state checked later must
    // come from appendItems().
    model.setDirty(false);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy counted(&model, &ObjectItemModelBase::countChanged);
    model.appendItems({&a, &b, &c}, groupIndex, QStringLiteral("missionItem"));

    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(0).toModelIndex(), groupIndex);
    // The group already holds one child in row 0, so three new ones take rows 1 to 3. That makes 4
    // children, and 5 nodes in all with the group itself.
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(inserted.at(0).at(2).toInt(), 3);
    QCOMPARE(model.childCount(groupIndex), 4);
    QCOMPARE(model.count(), 5);
    QCOMPARE(counted.count(), 1);
    QCOMPARE(model.getObject(model.index(3, 0, groupIndex)), &c);
    QCOMPARE(model.data(model.index(2, 0, groupIndex), QmlObjectTreeModel::NodeTypeRole).toString(), QStringLiteral("missionItem"));
    QCOMPARE(QQmlEngine::objectOwnership(&b), QQmlEngine::CppOwnership);
    // The separators: every child but the new last one has one; one change covers them.
    QVERIFY(treeSeparatorOf(model, model.index(0, 0, groupIndex)));
    QVERIFY(treeSeparatorOf(model, model.index(2, 0, groupIndex)));
    QVERIFY(!treeSeparatorOf(model, model.index(3, 0, groupIndex)));
    QCOMPARE(changed.count(), 1);
    // The appended objects' dirty flags are followed as for a single append.
    QVERIFY(model.dirty());
    // The append itself made the model dirty, so the flag is cleared before b changes. Otherwise
    // the next check would pass without b being followed.
    model.setDirty(false);
    b.setDirty(true);
    QVERIFY(model.dirty());
    QCOMPARE(model.indexForObject(&b), model.index(2, 0, groupIndex));

    // Nothing to append: no notification.
    inserted.clear();
    // With 4 children an empty batch would describe rows 4 to 3, a range that beginInsertRows()
    // does not allow, so the call has to end before any notification.
    model.appendItems({}, groupIndex, QString());
    QCOMPARE(inserted.count(), 0);
}

void QmlObjectTreeModelTest::insertRowLimits()
{
    QmlObjectTreeModel model;
    QObject group;
    QObject children[3];
    QObject extra;
    const QModelIndex groupIndex = model.appendItem(&group);
    for (QObject &child : children) {
        model.appendItem(&child, groupIndex);
    }
    // With three children the valid rows are 0 to 3. The warning names the refused row and the
    // child count, and the caller gets an invalid index back.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("insertItem: invalid row 5 count: 3")));
    QVERIFY(!model.insertItem(5, &extra, groupIndex).isValid());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("insertItem: invalid row -1 count: 3")));
    QVERIFY(!model.insertItem(-1, &extra, groupIndex).isValid());
    QCOMPARE(model.count(), 4);
    // A row equal to the child count is the upper limit and acts as an append.
    const QModelIndex appended = model.insertItem(3, &extra, groupIndex);
    QCOMPARE(appended.row(), 3);
    QCOMPARE(model.getObject(model.childIndex(3, groupIndex)), &extra);
    QCOMPARE(model.childCount(groupIndex), 4);
    // The same object is inserted a second time, so two nodes now refer to it, in rows 0 and 4.
    // The former first child moves to row 1.
    const QModelIndex first = model.insertItem(0, &extra, groupIndex, QStringLiteral("rallyItem"));
    QCOMPARE(first.row(), 0);
    QCOMPARE(model.getObject(model.childIndex(1, groupIndex)), &children[0]);
}

void QmlObjectTreeModelTest::removeItemTakesTheSubtree()
{
    QmlObjectTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QObject other;
    // These objects live on the heap because the test deletes them itself after the removal.
    auto *group = new DirtyTestItem(QStringLiteral("group"));
    auto *one = new DirtyTestItem();
    auto *two = new DirtyTestItem();
    model.appendItem(&other);
    const QModelIndex groupIndex = model.appendItem(group);
    model.appendItem(one, groupIndex);
    model.appendItem(two, groupIndex);
    QCOMPARE(model.count(), 4);
    model.setDirty(false);

    QSignalSpy count(&model, &ObjectItemModelBase::countChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // Only the group's object is returned. The objects of its children are not handed back, so a
    // caller who wants to delete them needs pointers of its own. Three nodes leave at once, taking
    // the count from 4 to 1.
    QCOMPARE(model.removeItem(groupIndex), group);
    QCOMPARE(model.count(), 1);
    QCOMPARE(count.count(), 1);
    QCOMPARE(count.at(0).at(0).toInt(), 1);
    // One rowsRemoved for the group covers its descendants as well; they get no signals of their
    // own.
    QCOMPARE(removed.count(), 1);
    QVERIFY(model.dirty());
    // No object was deleted, and the removed objects are no longer followed.
    model.setDirty(false);
    // The removal had made the model dirty, so it was cleaned first. If it still followed either
    // removed object, these changes would set the flag again.
    one->setDirty(true);
    group->setDirty(true);
    QVERIFY(!model.dirty());
    // Removal ends the model's interest in the objects but not their lifetime, so deleting them
    // falls to the test.
    delete group;
    delete one;
    delete two;
}

void QmlObjectTreeModelTest::invalidRemovals()
{
    QmlObjectTreeModel model;
    QTest::ignoreMessage(QtWarningMsg, "removeItem: invalid index");
    // A refused removal returns null and must leave the dirty flag untouched.
    QVERIFY(!model.removeItem(QModelIndex()));
    QVERIFY(!model.dirty());
}

void QmlObjectTreeModelTest::indexForObjectIsPreOrder()
{
    QmlObjectTreeModel model;
    QObject first;
    QObject middle;
    QObject shared;
    QObject later;
    const QModelIndex firstIndex = model.appendItem(&first);
    const QModelIndex middleIndex = model.appendItem(&middle, firstIndex);
    model.appendItem(&later);
    model.appendItem(&shared); // top level, second branch
    const QModelIndex deep = model.appendItem(&shared, middleIndex);
    // The search goes down each branch before moving to the next: first, middle, then the shared
    // object at depth 2. The top-level node with the same object was appended earlier but is
    // reached later, so the deep one wins. A level-by-level search would return the other.
    QCOMPARE(model.indexForObject(&shared), deep);
    QCOMPARE(model.depth(deep), 2);
    QCOMPARE(model.indexForObject(&later).row(), 1);
    QVERIFY(!model.indexForObject(nullptr).isValid());
    QObject absent;
    QVERIFY(!model.indexForObject(&absent).isValid());
}

void QmlObjectTreeModelTest::removeChildrenAndClear()
{
    QmlObjectTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    DirtyTestItem a;
    QObject b;
    QObject c;
    const QModelIndex aIndex = model.appendItem(&a);
    model.appendItem(&b, aIndex);
    model.appendItem(&c);
    model.setDirty(false);

    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy count(&model, &ObjectItemModelBase::countChanged);
    // An invalid index selects the root, so both top-level nodes go in a single removal of rows 0
    // to 1. b goes with its parent a, and the count drops from 3 to 0 with one signal.
    model.removeChildren(QModelIndex());
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(removed.at(0).at(2).toInt(), 1);
    QCOMPARE(count.count(), 1);
    QCOMPARE(model.count(), 0);
    // Unlike removeItem(), removeChildren() does not set the dirty flag.
    QVERIFY(!model.dirty());
    a.setDirty(true);
    QVERIFY(!model.dirty());

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Clearing a tree that is already empty is silent: there is no reset and no further
    // countChanged.
    model.clear();
    QCOMPARE(reset.count(), 0);
    QCOMPARE(count.count(), 1);

    model.appendItem(&a);
    model.appendItem(&b);
    model.setDirty(false);
    model.clear();
    // A filled tree is cleared by a model reset rather than by row removals, and it ends up clean.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.count(), 0);
    QVERIFY(!model.dirty());
}

void QmlObjectTreeModelTest::rowOperationsAreRefused()
{
    QmlObjectTreeModel model;
    // Callers must use the item functions instead, since a row number and a count carry no object
    // to insert. The expected text is compared in full, so it must match the warning exactly.
    QTest::ignoreMessage(QtWarningMsg, "insertRows() not supported — use insertItem()");
    QVERIFY(!model.insertRows(0, 1));
    QTest::ignoreMessage(QtWarningMsg, "removeRows() not supported — use removeItem()");
    QVERIFY(!model.removeRows(0, 1));
}

void QmlObjectTreeModelTest::nestedResetPublishesTheFinalCount()
{
    QmlObjectTreeModel model;
    QObject a;
    QObject b;
    QObject c;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy count(&model, &ObjectItemModelBase::countChanged);
    // Between the begin and end calls the structure changes normally, but row and count signals
    // are held back. Listeners rebuild at the end of a reset, so they need only the final state.
    model.beginResetModel();
    const QModelIndex aIndex = model.appendItem(&a);
    model.appendItem(&b, aIndex);
    model.appendItem(&c);
    (void)model.removeItem(model.index(1, 0));
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(count.count(), 0);
    model.endResetModel();
    QCOMPARE(count.count(), 1);
    // Three nodes were added and c, in top-level row 1, was removed, which leaves a and b. The one
    // signal carries 2 and none of the counts in between.
    QCOMPARE(count.at(0).at(0).toInt(), 2);
}

void QmlObjectTreeModelTest::dirtyFollowing()
{
    QmlObjectTreeModel model;
    DirtyTestItem item;
    model.appendItem(&item);
    model.setDirty(false);
    QSignalSpy dirty(&model, &ObjectItemModelBase::dirtyChanged);
    item.setDirty(true);
    QVERIFY(model.dirty());
    // An item that turns clean does not make the model clean, yet the change is still passed on.
    // The two changes of the item together give two dirtyChanged signals.
    item.setDirty(false);
    QVERIFY(model.dirty());
    QCOMPARE(dirty.count(), 2);
    // Unlike the list model, cleaning the tree leaves the objects' own flags alone.
    item.setDirty(true);
    model.setDirty(false);
    QVERIFY(item.dirty());
    dirty.clear();
    // The flag is already false, so setting it again must not send a signal.
    model.setDirty(false);
    QCOMPARE(dirty.count(), 0);
}

void QmlObjectTreeModelTest::setDataReplacesTheObject()
{
    QmlObjectTreeModel model;
    DirtyTestItem before;
    DirtyTestItem after;
    const QModelIndex index = model.appendItem(&before);
    model.setDirty(false);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setData(index, QVariant::fromValue<QObject *>(&after), ObjectItemModelBase::ObjectRole));
    // The node keeps its place and its index stays usable; only the object behind it changes.
    QCOMPARE(model.getObject(index), &after);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!model.dirty());
    before.setDirty(true);
    QVERIFY(!model.dirty());
    after.setDirty(true);
    QVERIFY(model.dirty());
    // The text role cannot be written and an invalid index has no node, so both calls return
    // false.
    QVERIFY(!model.setData(index, QVariant(), ObjectItemModelBase::TextRole));
    QVERIFY(!model.setData(QModelIndex(), QVariant(), ObjectItemModelBase::ObjectRole));
}

void QmlObjectTreeModelTest::navigation()
{
    QmlObjectTreeModel model;
    QObject top;
    QObject mid;
    QObject leaf;
    const QModelIndex topIndex = model.appendItem(&top);
    const QModelIndex midIndex = model.appendItem(&mid, topIndex);
    const QModelIndex leafIndex = model.appendItem(&leaf, midIndex);
    QCOMPARE(model.parentIndex(leafIndex), midIndex);
    QCOMPARE(model.parentIndex(midIndex), topIndex);
    QCOMPARE(model.depth(leafIndex), 2);
    // The root level counts as -1, which gives top-level nodes depth 0 and the leaf, two levels
    // further down, depth 2.
    QCOMPARE(model.depth(QModelIndex()), -1);
    QVERIFY(model.hasChildren(topIndex));
    QVERIFY(!model.hasChildren(leafIndex));
    // Without a parent argument only the top-level nodes are counted: 1 here, although the tree
    // holds 3 nodes.
    QCOMPARE(model.childCount(), 1);
    QCOMPARE(model.childIndex(0), topIndex);
    QVERIFY(!model.childIndex(1).isValid());
    // The tree has a single column, so column 1 gives an invalid index even for an existing row.
    QVERIFY(!model.index(0, 1).isValid());
    QVERIFY(!model.getObject(QModelIndex()));
    QVERIFY(!model.data(QModelIndex(), ObjectItemModelBase::ObjectRole).isValid());
    // A node without an object.
    const QModelIndex empty = model.appendItem(nullptr, topIndex, QStringLiteral("rallyHeader"));
    // Both roles return an invalid variant for a null object, not a variant that holds a null
    // pointer or an empty string.
    QVERIFY(!model.data(empty, ObjectItemModelBase::ObjectRole).isValid());
    QVERIFY(!model.data(empty, ObjectItemModelBase::TextRole).isValid());
    // A node without an object counts like any other: three nodes plus this one.
    QCOMPARE(model.count(), 4);
}

QTEST_GUILESS_MAIN(QmlObjectTreeModelTest)

#include "tst_QmlObjectTreeModel.moc"
