// StagedTask: one stage per pass of the event loop, never in the pass that started it; finish
// runs the stages still to come at once and in order (also from within a stage); cancel drops
// them.

#include "EventLoopShare.h"
#include "StagedTask.h"

#include <QtTest/QtTest>

class tst_StagedTask : public QObject
{
    Q_OBJECT

private slots:
    void stagesTakeAPassEach();
    void finishAndCancel_data();
    void finishAndCancel();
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

QTEST_GUILESS_MAIN(tst_StagedTask)
#include "tst_StagedTask.moc"
