#include "DirtyTestItem.h"
#include "QmlObjectListModel.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {

// Three items owned by the fixture and a model over them. (No QAbstractItemModelTester: the
// list's rowCount() ignores its parent by design, which the tester reports.)
struct ObjectListFixture
{
    ObjectListFixture()
    {
        for (int i = 0; i < 3; ++i) {
            items.push_back(std::make_unique<DirtyTestItem>(QStringLiteral("item%1").arg(i)));
        }
    }

    void fill()
    {
        for (const auto &item : items) {
            model.append(item.get());
        }
        model.setDirty(false);
    }

    std::vector<std::unique_ptr<DirtyTestItem>> items;
    QmlObjectListModel model;
};

} // namespace

class QmlObjectListModelTest : public QObject
{
    Q_OBJECT

private slots:
    void getAndObjectAtOutsideTheList_data();
    void getAndObjectAtOutsideTheList();
    void appendNotifiesOnce();
    void listInsertIsOneNotification();
    void insertOutsideTheListIsRefused_data();
    void insertOutsideTheListIsRefused();
    void childDirtyIsOred();
    void setDirtyFalseCleansItems();
    void removeAtHandsTheItemBack();
    void removeOutsideTheList();
    void clearKeepsItemsAndStopsFollowing();
    void clearAndDeleteContents();
    void swapObjectList_data();
    void swapObjectList();
    void nestedResetBatchesInserts();
    void dataRoles();
    void nullEntries();
    void setDataReplacesThePointer();
    void exemptFirstItem();
    void itemsBecomeNativeOwned();
};

void QmlObjectListModelTest::getAndObjectAtOutsideTheList_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("-1") << -1;
    QTest::newRow("count") << 3;
}

void QmlObjectListModelTest::getAndObjectAtOutsideTheList()
{
    QFETCH(int, index);
    ObjectListFixture f;
    f.fill();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("InternalError: Invalid index - index:count %1 3").arg(index)));
    QVERIFY(!f.model.get(index));
    QVERIFY(!f.model.objectAt(index)); // silent
    QCOMPARE(f.model.get(1), f.items[1].get());
}

void QmlObjectListModelTest::appendNotifiesOnce()
{
    ObjectListFixture f;
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy count(&f.model, &ObjectItemModelBase::countChanged);
    QSignalSpy dirty(&f.model, &ObjectItemModelBase::dirtyChanged);
    f.model.insert(f.model.count(), f.items[0].get());
    f.model.insert(f.model.count(), f.items[1].get());
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(inserted.at(1).at(1).toInt(), 1);
    QCOMPARE(inserted.at(1).at(2).toInt(), 1);
    QCOMPARE(count.count(), 2);
    QCOMPARE(count.at(1).at(0).toInt(), 2);
    // The second insertion into an already dirty model does not announce dirty again.
    QCOMPARE(dirty.count(), 1);
    QCOMPARE(dirty.at(0).at(0).toBool(), true);
    QCOMPARE(f.model.objectList(), (QList<QObject *>{f.items[0].get(), f.items[1].get()}));
}

void QmlObjectListModelTest::listInsertIsOneNotification()
{
    ObjectListFixture f;
    QObject first;
    f.model.append(&first);
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy count(&f.model, &ObjectItemModelBase::countChanged);
    f.model.insert(0, QList<QObject *>{f.items[0].get(), f.items[1].get(), f.items[2].get()});
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 2);
    QCOMPARE(count.count(), 1);
    QCOMPARE(f.model.count(), 4);
    QCOMPARE(f.model.objectAt(3), &first);
    QCOMPARE(f.model.objectAt(2), f.items[2].get());
}

void QmlObjectListModelTest::insertOutsideTheListIsRefused_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("negative") << -1;
    QTest::newRow("past the end") << 4;
}

void QmlObjectListModelTest::insertOutsideTheListIsRefused()
{
    QFETCH(int, index);
    ObjectListFixture f;
    f.fill();
    QObject extra;
    QSignalSpy dirty(&f.model, &ObjectItemModelBase::dirtyChanged);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Invalid index - index:count %1 3").arg(index)));
    f.model.insert(index, &extra);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Invalid index - index:count %1 3").arg(index)));
    f.model.insert(index, QList<QObject *>{&extra});
    QCOMPARE(f.model.count(), 3);
    QCOMPARE(dirty.count(), 0);
}

void QmlObjectListModelTest::childDirtyIsOred()
{
    ObjectListFixture f;
    f.fill();
    QSignalSpy dirty(&f.model, &ObjectItemModelBase::dirtyChanged);
    f.items[1]->setDirty(true);
    QVERIFY(f.model.dirty());
    QCOMPARE(dirty.count(), 1);
    f.items[1]->setDirty(false); // a clean item never clears the model
    QVERIFY(f.model.dirty());
    QCOMPARE(dirty.count(), 2);
    QCOMPARE(dirty.at(1).at(0).toBool(), true);
}

void QmlObjectListModelTest::setDirtyFalseCleansItems()
{
    ObjectListFixture f;
    f.fill();
    QObject plain; // no dirty protocol: held like any other item
    f.model.append(&plain);
    f.items[0]->setDirty(true);
    QSignalSpy dirty(&f.model, &ObjectItemModelBase::dirtyChanged);
    f.model.setDirty(false);
    QVERIFY(!f.model.dirty());
    for (const auto &item : f.items) {
        QVERIFY(!item->dirty());
    }
    QCOMPARE(dirty.count(), 4); // three items re-announce false, then the model itself
    QVERIFY(!dirty.last().at(0).toBool());

    // Cleaning a clean model does nothing.
    const int writes = f.items[0]->writes;
    dirty.clear();
    f.model.setDirty(false);
    QCOMPARE(dirty.count(), 0);
    QCOMPARE(f.items[0]->writes, writes);
}

void QmlObjectListModelTest::removeAtHandsTheItemBack()
{
    ObjectListFixture f;
    f.fill();
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy count(&f.model, &ObjectItemModelBase::countChanged);
    QCOMPARE(f.model.removeAt(1), f.items[1].get());
    QCOMPARE(removed.count(), 1);
    QCOMPARE(count.count(), 1);
    QCOMPARE(count.at(0).at(0).toInt(), 2);
    QVERIFY(f.model.dirty());
    f.model.setDirty(false);
    f.items[1]->setDirty(true); // no longer followed
    QVERIFY(!f.model.dirty());
    QCOMPARE(f.model.removeOne(f.items[2].get()), f.items[2].get());
    QVERIFY(!f.model.contains(f.items[2].get()));
    QCOMPARE(f.model.count(), 1);
}

void QmlObjectListModelTest::removeOutsideTheList()
{
    ObjectListFixture f;
    f.fill();
    QObject stranger;
    QVERIFY(!f.model.removeOne(&stranger));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Invalid index - index:count 3 3")));
    QVERIFY(!f.model.removeAt(3));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Invalid position - position:count -1 3")));
    QVERIFY(!f.model.removeRows(-1, 1));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Invalid rows - position:rows:count 2 2 3")));
    QVERIFY(!f.model.removeRows(2, 2));
    QCOMPARE(f.model.count(), 3);
    QVERIFY(!f.model.dirty());
}

void QmlObjectListModelTest::clearKeepsItemsAndStopsFollowing()
{
    ObjectListFixture f;
    f.fill();
    QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
    QSignalSpy count(&f.model, &ObjectItemModelBase::countChanged);
    f.model.clear();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(count.count(), 1);
    QCOMPARE(count.at(0).at(0).toInt(), 0);
    QCOMPARE(f.model.count(), 0);
    QVERIFY(!f.model.dirty()); // clearing leaves the flag as it was
    // Items that left the model no longer make it dirty.
    f.items[0]->setDirty(true);
    QVERIFY(!f.model.dirty());
}

void QmlObjectListModelTest::clearAndDeleteContents()
{
    QmlObjectListModel model;
    QPointer<QObject> first = new DirtyTestItem();
    QPointer<QObject> second = new QObject();
    model.append(QList<QObject *>{first.data(), nullptr, second.data()});
    model.clearAndDeleteContents();
    QCOMPARE(model.count(), 0);
    QVERIFY(first && second); // deferred
    QTRY_VERIFY(first.isNull() && second.isNull());
}

void QmlObjectListModelTest::swapObjectList_data()
{
    QTest::addColumn<bool>("newItemDirty");
    QTest::newRow("clean items") << false;
    QTest::newRow("a dirty item") << true;
}

void QmlObjectListModelTest::swapObjectList()
{
    QFETCH(bool, newItemDirty);
    ObjectListFixture f;
    f.model.append(f.items[0].get());
    f.model.setDirty(false);
    DirtyTestItem a;
    DirtyTestItem b;
    b.setDirty(newItemDirty);
    QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
    QSignalSpy dirty(&f.model, &ObjectItemModelBase::dirtyChanged);
    const QList<QObject *> previous = f.model.swapObjectList(QList<QObject *>{&a, &b});
    QCOMPARE(previous, QList<QObject *>{f.items[0].get()});
    QCOMPARE(reset.count(), 1);
    QCOMPARE(f.model.count(), 2);
    QCOMPARE(f.model.dirty(), newItemDirty);
    QCOMPARE(dirty.count(), newItemDirty ? 1 : 0);
    // The new items are followed, the old one no longer.
    f.model.setDirty(false);
    f.items[0]->setDirty(true);
    QVERIFY(!f.model.dirty());
    a.setDirty(true);
    QVERIFY(f.model.dirty());
}

void QmlObjectListModelTest::nestedResetBatchesInserts()
{
    ObjectListFixture f;
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy count(&f.model, &ObjectItemModelBase::countChanged);
    QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
    f.model.beginResetModel();
    f.model.append(f.items[0].get());
    f.model.append(f.items[1].get());
    f.model.clear(); // nested reset
    f.model.append(f.items[2].get());
    f.model.append(f.items[0].get());
    (void)f.model.removeAt(0);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(count.count(), 0);
    f.model.endResetModel();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(count.count(), 1);
    QCOMPARE(count.at(0).at(0).toInt(), 1);
    QCOMPARE(f.model.objectAt(0), f.items[0].get());
}

void QmlObjectListModelTest::dataRoles()
{
    ObjectListFixture f;
    f.fill();
    const QModelIndex index = f.model.index(1, 0);
    QCOMPARE(f.model.data(index, ObjectItemModelBase::TextRole).toString(), QStringLiteral("item1"));
    QCOMPARE(f.model.data(index, ObjectItemModelBase::ObjectRole).value<QObject *>(), f.items[1].get());
    QVERIFY(!f.model.data(index, Qt::DisplayRole).isValid());
    QCOMPARE(f.model.roleNames().value(256), QByteArray("object"));
    QCOMPARE(f.model.roleNames().value(257), QByteArray("text"));
    QCOMPARE(f.model.rowCount(f.model.index(0, 0)), 3); // the parent is ignored
    QVERIFY(!f.model.index(0, 1).isValid());
    QVERIFY(!f.model.index(3, 0).isValid());
}

void QmlObjectListModelTest::nullEntries()
{
    QmlObjectListModel model;
    DirtyTestItem item;
    model.append(QList<QObject *>{nullptr, &item});
    QCOMPARE(model.count(), 2);
    QCOMPARE(model.data(model.index(0, 0), ObjectItemModelBase::TextRole).toString(), QString());
    QVERIFY(!model.data(model.index(0, 0), ObjectItemModelBase::ObjectRole).value<QObject *>());
    model.setDirty(false);
    QVERIFY(!model.dirty());
    QCOMPARE(model.removeAt(0), nullptr);
    QCOMPARE(model.count(), 1);
}

void QmlObjectListModelTest::setDataReplacesThePointer()
{
    ObjectListFixture f;
    f.fill();
    QObject replacement;
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    QVERIFY(f.model.setData(f.model.index(0, 0), QVariant::fromValue<QObject *>(&replacement), ObjectItemModelBase::ObjectRole));
    QCOMPARE(f.model.objectAt(0), &replacement);
    QCOMPARE(changed.count(), 1);
    QVERIFY(changed.at(0).at(2).value<QList<int>>().isEmpty());
    QVERIFY(!f.model.dirty());
    QVERIFY(!f.model.setData(f.model.index(0, 0), QVariant::fromValue<QObject *>(&replacement), ObjectItemModelBase::TextRole));
    QVERIFY(!f.model.setData(QModelIndex(), QVariant::fromValue<QObject *>(&replacement), ObjectItemModelBase::ObjectRole));
}

void QmlObjectListModelTest::exemptFirstItem()
{
    ObjectListFixture f;
    f.model.setExemptFirstItem(true);
    f.fill();
    f.items[0]->setDirty(true);
    QVERIFY(!f.model.dirty());
    f.items[1]->setDirty(true);
    QVERIFY(f.model.dirty());
    // setDirty(false) still cleans the exempt item.
    f.model.setDirty(false);
    QVERIFY(!f.items[0]->dirty());
}

void QmlObjectListModelTest::itemsBecomeNativeOwned()
{
    QmlObjectListModel model;
    QObject item;
    QCOMPARE(QQmlEngine::objectOwnership(&model), QQmlEngine::CppOwnership);
    model.append(&item);
    QCOMPARE(QQmlEngine::objectOwnership(&item), QQmlEngine::CppOwnership);
}

QTEST_GUILESS_MAIN(QmlObjectListModelTest)

#include "tst_QmlObjectListModel.moc"
