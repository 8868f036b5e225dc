// The shared base of the QML object models: nested resets, dirty propagation and the flat-list
// index rules, through a minimal list model.

#include "ObjectListModelBase.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Rows live in a public list that the tests change directly, which sends no row or count signals
// of its own. What the spies count during a reset therefore comes from the base's begin/end
// handling.
class TestListModel : public ObjectListModelBase
{
public:
    using ObjectListModelBase::ObjectListModelBase;

    int count() const override { return int(items.size()); }
    // Emits on every call, even when the value stays the same.
    void setDirty(bool dirty) override
    {
        _dirty = dirty;
        emit dirtyChanged(dirty);
    }
    void clear() override
    {
        beginResetModel();
        items.clear();
        endResetModel();
    }
    // A valid parent is itself a row, and rows of a flat list have no children.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : count(); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The row is not checked against the list here, so an index must be taken from index()
        // while the list still holds that row.
        if (!index.isValid() || role != ObjectRole) {
            return {};
        }
        return QVariant::fromValue(items.at(index.row()));
    }
    void clearAndDeleteContents() override { clear(); }
    QObject *removeOne(QObject *object) override { return items.removeOne(object) ? object : nullptr; }
    bool contains(QObject *object) const override { return items.contains(object); }
    // Plays a child's dirty change without needing a child object.
    void childDirty(bool dirty) { _childDirtyChanged(dirty); }

    QList<QObject *> items;
};

} // namespace

class TestObjectItemModelBase : public QObject
{
    Q_OBJECT

private slots:
    void nestedReset();
    void unbalancedEnd();
    void childDirty();
    void indexRules();
    void roleNames();
};

void TestObjectItemModelBase::nestedReset()
{
    TestListModel model;
    QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy count(&model, &ObjectItemModelBase::countChanged);

    // Two begins need two ends: the nesting goes 1, 2, then back to 1 at the first end, where the
    // model still counts as resetting, and to 0 at the second.
    model.beginResetModel();
    model.beginResetModel();
    QObject a;
    model.items << &a;
    model.endResetModel();
    QCOMPARE(aboutToReset.count(), 1);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(count.count(), 0);
    QVERIFY(model.isResetting());

    model.endResetModel();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(count.count(), 1);
    // The signal carries the row count at the outermost end, here the one item added in between.
    QCOMPARE(count.first().first().toInt(), 1);
    QVERIFY(!model.isResetting());
}

void TestObjectItemModelBase::unbalancedEnd()
{
    TestListModel model;
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy count(&model, &ObjectItemModelBase::countChanged);
    // The expected message has to be registered before the call that logs it, and the test fails
    // if it never arrives.
    QTest::ignoreMessage(QtWarningMsg, "endResetModel called without prior beginResetModel");
    model.endResetModel();
    QCOMPARE(reset.count(), 0);
    QCOMPARE(count.count(), 0);

    // Allocated on the heap so that the destructor runs at a chosen point, with one begin still
    // open.
    auto *leaky = new TestListModel;
    leaky->beginResetModel();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Destroyed with unbalanced nesting of begin/endResetModel calls - _resetModelNestingCount: 1"));
    delete leaky;
}

void TestObjectItemModelBase::childDirty()
{
    TestListModel model;
    QSignalSpy dirty(&model, &ObjectItemModelBase::dirtyChanged);
    model.childDirty(true);
    QVERIFY(model.dirty());
    // A clean child does not clean the model, yet the signal is sent again with the combined
    // value: false or true gives true.
    model.childDirty(false);
    QVERIFY(model.dirty());
    QCOMPARE(dirty.count(), 2);
    QCOMPARE(dirty.last().first().toBool(), true);
    QCOMPARE(model.property("dirty").toBool(), true);
    // Writing the property, unlike a child's change, does clear the flag.
    model.setProperty("dirty", false);
    QVERIFY(!model.dirty());
}

void TestObjectItemModelBase::indexRules()
{
    TestListModel model;
    QVERIFY(!model.hasChildren());
    QVERIFY(model.isEmpty());
    QObject a;
    QObject b;
    model.items << &a << &b;
    QVERIFY(model.hasChildren());
    QCOMPARE(model.property("count").toInt(), 2);
    QCOMPARE(model.columnCount(), 1);

    const QModelIndex first = model.index(0, 0);
    QVERIFY(first.isValid());
    QVERIFY(!model.parent(first).isValid());
    QVERIFY(!model.hasChildren(first));
    QCOMPARE(model.data(model.index(1, 0), ObjectItemModelBase::ObjectRole).value<QObject *>(), &b);
    // With two rows and one column, row 2 and column 1 are each one past the end. The last check
    // asks for a child of a row.
    QVERIFY(!model.index(2, 0).isValid());
    QVERIFY(!model.index(-1, 0).isValid());
    QVERIFY(!model.index(0, 1).isValid());
    QVERIFY(!model.index(0, 0, first).isValid());
}

void TestObjectItemModelBase::roleNames()
{
    TestListModel model;
    const QHash<int, QByteArray> roles = model.roleNames();
    QCOMPARE(roles.size(), 2);
    // Roles are given as bare numbers, so renumbering one fails here even if its enumerator keeps
    // its name.
    QCOMPARE(roles.value(256), QByteArray("object"));
    QCOMPARE(roles.value(257), QByteArray("text"));
}

QTEST_GUILESS_MAIN(TestObjectItemModelBase)
#include "tst_ObjectItemModelBase.moc"
