// IncrementalListModel over a QmlObjectListModel: small changes pass through in the same call;
// a large reset or insertion reaches the views in steps on later turns of the event loop; at
// every moment the rows shown are the head of the source, in order; removals, data changes and
// moves follow the source. A model tester watches every notification.

#include "IncrementalListModel.h"
#include "QmlObjectListModel.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QtTest>

#include <memory>

class tst_IncrementalListModel : public QObject
{
    Q_OBJECT

private slots:
    void changes_data();
    void changes();
    void headOfTheSourceThroughout();
    void resetLetsGoOfOldRowsInSteps();
    void delegatesLetGoOfAreDestroyedInTheirStep();

private:
    static QList<QObject *> objects(int count, QList<std::shared_ptr<QObject>> &keep)
    {
        QList<QObject *> list;
        for (int i = 0; i < count; i++) {
            keep.append(std::make_shared<QObject>());
            keep.last()->setObjectName(QString::number(keep.count()));
            list.append(keep.last().get());
        }
        return list;
    }
    static bool showsHeadOfSource(const IncrementalListModel &model, const QmlObjectListModel &source)
    {
        for (int row = 0; row < model.rowCount(); row++) {
            if (model.data(model.index(row, 0), QmlObjectListModel::ObjectRole).value<QObject *>() != source.objectAt(row)) {
                return false;
            }
        }
        return model.rowCount() <= source.count();
    }
};

void tst_IncrementalListModel::changes_data()
{
    QTest::addColumn<int>("initial");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("argument");
    QTest::addColumn<bool>("atOnce"); // shown completely without a turn of the event loop
    QTest::newRow("small reset") << 0 << "reset" << 10 << true;
    QTest::newRow("large reset") << 0 << "reset" << 2000 << false;
    QTest::newRow("small append") << 5 << "append" << 3 << true;
    QTest::newRow("large append") << 5 << "append" << 500 << false;
    QTest::newRow("small insert at the front") << 20 << "insertFront" << 2 << true;
    QTest::newRow("large insert at the front") << 20 << "insertFront" << 300 << false;
    QTest::newRow("removal") << 20 << "remove" << 7 << true;
    QTest::newRow("move") << 20 << "move" << 4 << true;
}

void tst_IncrementalListModel::changes()
{
    QFETCH(int, initial);
    QFETCH(QString, change);
    QFETCH(int, argument);
    QFETCH(bool, atOnce);

    QList<std::shared_ptr<QObject>> keep;
    QmlObjectListModel source;
    source.append(objects(initial, keep));
    IncrementalListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSourceModel(&source);
    QCOMPARE(model.rowCount(), initial);
    QVERIFY(model.complete());
    QCOMPARE(model.roleNames(), source.roleNames());

    if (change == QLatin1String("reset")) {
        (void) source.swapObjectList(objects(argument, keep));
    } else if (change == QLatin1String("append")) {
        source.append(objects(argument, keep));
    } else if (change == QLatin1String("insertFront")) {
        source.insert(0, objects(argument, keep));
    } else if (change == QLatin1String("remove")) {
        (void) source.removeAt(argument);
    } else if (change == QLatin1String("move")) {
        QObject *moved = source.removeAt(argument);
        source.insert(0, moved);
    }
    QVERIFY(showsHeadOfSource(model, source));
    QCOMPARE(model.complete(), atOnce);
    if (!atOnce) {
        QVERIFY(model.rowCount() < source.count());
        QTRY_VERIFY(model.complete());
    }
    QCOMPARE(model.rowCount(), source.count());
    QVERIFY(showsHeadOfSource(model, source));
}

// Changes of the source while the rows are still coming: what is shown is always the head of
// the source, and in the end all of it.
void tst_IncrementalListModel::headOfTheSourceThroughout()
{
    QList<std::shared_ptr<QObject>> keep;
    QmlObjectListModel source;
    IncrementalListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSourceModel(&source);
    QSignalSpy completed(&model, &IncrementalListModel::completeChanged);
    (void) source.swapObjectList(objects(3000, keep));
    QCOMPARE(model.rowCount(), 0);
    while (!model.complete()) {
        QVERIFY(QTest::qWaitFor([&model, shown = model.rowCount()]() { return model.rowCount() > shown; }, 10000));
        QVERIFY(showsHeadOfSource(model, source));
        // Edits at the front, in the middle and past what is shown.
        source.insert(0, objects(1, keep));
        (void) source.removeAt(model.rowCount() / 2);
        source.append(objects(2, keep));
        (void) source.removeAt(source.count() - 1);
        emit source.dataChanged(source.index(0, 0), source.index(source.count() - 1, 0));
        QVERIFY(showsHeadOfSource(model, source));
    }
    QCOMPARE(model.rowCount(), source.count());
    QVERIFY(showsHeadOfSource(model, source));
    QVERIFY(completed.count() >= 1);
    source.setDirty(false);
}

// A reset while many rows are shown: the views keep the old rows (with their old objects, or
// nothing once an object is gone) and let go of them in steps before the new rows come.
void tst_IncrementalListModel::resetLetsGoOfOldRowsInSteps()
{
    QList<std::shared_ptr<QObject>> keep;
    QmlObjectListModel source;
    IncrementalListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSourceModel(&source);
    source.append(objects(10, keep));
    source.append(objects(490, keep));
    QTRY_VERIFY(model.complete());
    QCOMPARE(model.rowCount(), 500);
    const QList<QObject *> old = source.objectList();

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    (void) source.swapObjectList(objects(300, keep));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(model.rowCount(), 500);
    QVERIFY(!model.complete());
    const auto objectAt = [&model](int row) { return model.data(model.index(row, 0), QmlObjectListModel::ObjectRole).value<QObject *>(); };
    QCOMPARE(objectAt(0), old.at(0));
    QCOMPARE(objectAt(499), old.at(499));
    // An old object destroyed meanwhile is never handed out.
    keep[3].reset();
    QCOMPARE(objectAt(3), nullptr);

    QTRY_VERIFY(model.complete());
    QCOMPARE(model.rowCount(), 300);
    QVERIFY(showsHeadOfSource(model, source));
    source.setDirty(false);
}

// The delegates a view holds, counted from their creation to their destruction (not to their
// release, which is earlier: a view hands them to deleteLater).
class DelegateCount : public QObject
{
    Q_OBJECT

public:
    int alive = 0;
    Q_INVOKABLE void add(QObject *delegate)
    {
        alive++;
        (void) connect(delegate, &QObject::destroyed, this, [this]() { alive--; });
    }
};

// A reset of a long list under a Repeater: the delegates each step lets go of are destroyed in
// that step, so that no later pass of the event loop destroys thousands at once.
void tst_IncrementalListModel::delegatesLetGoOfAreDestroyedInTheirStep()
{
    QList<std::shared_ptr<QObject>> keep;
    QmlObjectListModel source;
    IncrementalListModel model;
    model.setSourceModel(&source);
    DelegateCount delegates;
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("delegateCount"), &delegates);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "Item { property alias model: repeater.model\n"
                      "  Repeater { id: repeater; delegate: Item { Component.onCompleted: delegateCount.add(this) } } }",
                      QUrl());
    std::unique_ptr<QObject> view(component.create());
    QVERIFY2(view, qPrintable(component.errorString()));
    view->setProperty("model", QVariant::fromValue(&model));
    source.append(objects(600, keep));
    QTRY_VERIFY(model.complete());
    QCOMPARE(delegates.alive, 600);

    int steps = 0;
    int mostLeftOver = 0;
    (void) connect(&model, &IncrementalListModel::countChanged, &delegates, [&]() {
        steps++;
        mostLeftOver = std::max(mostLeftOver, delegates.alive - model.rowCount());
    });
    (void) source.swapObjectList(objects(100, keep));
    QTRY_VERIFY(model.complete());
    QVERIFY(steps > 0);
    QCOMPARE(mostLeftOver, 0);
    QTRY_COMPARE(delegates.alive, 100);
    source.setDirty(false);
}

QTEST_MAIN(tst_IncrementalListModel)
#include "tst_IncrementalListModel.moc"
