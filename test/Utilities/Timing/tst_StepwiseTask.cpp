// StepwiseTask: parts run on later turns of the event loop until the task is done; cancel stops
// it; tasks running at the same time share one turn's budget instead of adding theirs up.

#include "BusyFor.h"
#include "StepwiseTask.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QtTest>

#include <memory>

class tst_StepwiseTask : public QObject
{
    Q_OBJECT

private slots:
    void partsRunUntilDone();
    void cancelStopsBothCallbacks();
    void concurrentTasksShareOneTurn();
    void deleteInStepsSkipsObjectsDeletedMeanwhile();
};

using TimingTest::busyFor;

void tst_StepwiseTask::partsRunUntilDone()
{
    int parts = 0;
    bool done = false;
    StepwiseTask task([&parts]() { return ++parts < 50; }, [&done]() { done = true; });
    task.start();
    // Nothing runs before the event loop turns.
    QCOMPARE(parts, 0);
    QTRY_VERIFY(done);
    QCOMPARE(parts, 50);
    QVERIFY(!task.isRunning());
}

void tst_StepwiseTask::cancelStopsBothCallbacks()
{
    int parts = 0;
    bool done = false;
    std::unique_ptr<StepwiseTask> task;
    task = std::make_unique<StepwiseTask>(
        [&parts, &task]() {
            if (++parts == 3) {
                task->cancel();
            }
            return true;
        },
        [&done]() { done = true; });
    task->start();
    QTRY_COMPARE(parts, 3);
    QTest::qWait(50);
    QCOMPARE(parts, 3);
    QVERIFY(!done);
    // A running task that is destroyed simply drops out.
    int otherParts = 0;
    auto *other = new StepwiseTask([&otherParts]() { return ++otherParts < 1000000; }, {});
    other->start();
    QTRY_VERIFY(otherParts > 0);
    delete other;
    const int seen = otherParts;
    QTest::qWait(50);
    QCOMPARE(otherParts, seen);
}

void tst_StepwiseTask::concurrentTasksShareOneTurn()
{
    // Two tasks whose every part uses up a whole budget: in one pass of the event loop only one
    // part may run, whichever task it belongs to (each with a turn of its own, two tasks kept
    // the loop waiting twice as long, four tasks four times).
    int pass = 0;
    QList<int> passOfPart;
    const auto part = [&pass, &passOfPart]() {
        passOfPart.append(pass);
        busyFor(StepwiseTask::defaultBudgetMs + 2);
        return passOfPart.count() < 12;
    };
    int finished = 0;
    StepwiseTask first(part, [&finished]() { ++finished; });
    StepwiseTask second(part, [&finished]() { ++finished; });
    first.start();
    second.start();
    QElapsedTimer timeout;
    timeout.start();
    while ((finished < 2) && (timeout.elapsed() < 30000)) {
        ++pass;
        QCoreApplication::processEvents();
    }
    QCOMPARE(finished, 2);
    for (qsizetype i = 1; i < passOfPart.count(); i++) {
        QVERIFY2(passOfPart.at(i) != passOfPart.at(i - 1), qPrintable(QStringLiteral("two parts in pass %1").arg(passOfPart.at(i))));
    }
}

void tst_StepwiseTask::deleteInStepsSkipsObjectsDeletedMeanwhile()
{
    QList<QPointer<QObject>> watched;
    QList<QObject *> objects;
    for (int i = 0; i < 500; i++) {
        auto *object = new QObject;
        objects.append(object);
        watched.append(object);
    }
    StepwiseTask::deleteInSteps(objects);
    delete objects.at(250);
    QVERIFY(!watched.at(0).isNull());
    QTRY_VERIFY(std::all_of(watched.cbegin(), watched.cend(), [](const QPointer<QObject> &object) { return object.isNull(); }));
}

QTEST_GUILESS_MAIN(tst_StepwiseTask)
#include "tst_StepwiseTask.moc"
