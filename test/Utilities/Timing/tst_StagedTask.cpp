// StagedTask: one stage per pass of the event loop, never in the pass that started it; finish
// runs the stages still to come at once and in order (also from within a stage); cancel drops
// them; once ended (so, or cancelled) it holds on to nothing its stages captured.

#include "EventLoopShare.h"
#include "StagedTask.h"

#include <QtTest/QtTest>

#include <memory>

class tst_StagedTask : public QObject
{
    Q_OBJECT

private slots:
    void stagesTakeAPassEach();
    void finishAndCancel_data();
    void finishAndCancel();
    void endedTaskHoldsNothing_data();
    void endedTaskHoldsNothing();
};

void tst_StagedTask::stagesTakeAPassEach()
{
    QList<quint64> passes;
    const auto stage = [&passes]() { passes.append(EventLoopShare::currentPass()); };
    StagedTask task({stage, stage, stage});
    const quint64 startPass = EventLoopShare::currentPass();
    task.start();
    QVERIFY(task.isRunning());
    QCOMPARE(passes.count(), 0);
    QTRY_VERIFY(!task.isRunning());
    QCOMPARE(passes.count(), 3);
    QVERIFY(passes.at(0) > startPass);
    QVERIFY(passes.at(1) > passes.at(0));
    QVERIFY(passes.at(2) > passes.at(1));
}

void tst_StagedTask::finishAndCancel_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("afterStage");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("finish before the first stage") << "finish" << -1 << QList<int>{0, 1, 2, 3};
    QTest::newRow("finish from within a stage") << "finish" << 1 << QList<int>{0, 1, 2, 3};
    QTest::newRow("cancel before the first stage") << "cancel" << -1 << QList<int>{};
    QTest::newRow("cancel from within a stage") << "cancel" << 1 << QList<int>{0, 1};
}

void tst_StagedTask::finishAndCancel()
{
    QFETCH(QString, action);
    QFETCH(int, afterStage);
    QFETCH(QList<int>, expected);
    QList<int> ran;
    StagedTask *task = nullptr;
    const auto act = [&]() {
        if (action == QLatin1String("finish")) {
            task->finish();
            // Whole when finish returns.
            QVERIFY(!task->isRunning());
        } else {
            task->cancel();
        }
    };
    QList<std::function<void()>> stages;
    for (int i = 0; i < 4; i++) {
        stages.append([&ran, &act, i, afterStage]() {
            ran.append(i);
            if (i == afterStage) {
                act();
            }
        });
    }
    StagedTask staged(stages);
    task = &staged;
    staged.start();
    if (afterStage < 0) {
        act();
    }
    QTRY_VERIFY(!staged.isRunning());
    QTest::qWait(20);
    QCOMPARE(ran, expected);
}

void tst_StagedTask::endedTaskHoldsNothing_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("every stage run in its pass") << "run";
    QTest::newRow("finished") << "finish";
    QTest::newRow("cancelled") << "cancel";
}

void tst_StagedTask::endedTaskHoldsNothing()
{
    QFETCH(QString, end);
    // What a stage captured (a whole plan file's contents, say) goes with the task's end, not
    // with the task, which its owner may keep until the next one.
    auto held = std::make_shared<QByteArray>(QByteArray(1024, 'x'));
    const std::weak_ptr<QByteArray> watch = held;
    int ran = 0;
    StagedTask task({[held, &ran]() { ran++; }, [held, &ran]() { ran++; }});
    held.reset();
    task.start();
    if (end == QLatin1String("finish")) {
        task.finish();
    } else if (end == QLatin1String("cancel")) {
        task.cancel();
    }
    QTRY_VERIFY(!task.isRunning());
    QCOMPARE(ran, (end == QLatin1String("cancel")) ? 0 : 2);
    QVERIFY(watch.expired());
}

QTEST_GUILESS_MAIN(tst_StagedTask)
#include "tst_StagedTask.moc"
