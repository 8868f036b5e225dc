#include "MOXFinalState.h"
#include "MOXState.h"
#include "MOXStateMachine.h"
#include "StateHistoryRecorder.h"
#include "StateMachineLogger.h"
#include "StateMachineProfiler.h"
#include "TestLogCapture.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

class DiagnosticsTrigger : public QObject
{
    Q_OBJECT
signals:
    void fire();
};

const QString esc = QString(QChar(27));

} // namespace

class StateMachineDiagnosticsTest : public QObject
{
    Q_OBJECT

private slots:
    void formatEntry_data();
    void formatEntry();
    void loggerFollowsNestedStates();
    void loggerExcludedStatesAndLevels();
    void loggerWritesItsFileAndBuffer();
    void profilerStatistics();
    void historyRecorderIsBounded();
};

void StateMachineDiagnosticsTest::formatEntry_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("colors");
    QTest::addColumn<bool>("timestamps");
    QTest::addColumn<bool>("indentation");
    QTest::addColumn<QString>("expected");

    QTest::newRow("exit with duration") << 2 << qint64(2500) << qint64(1200) << 1 << QString() << QString() << false << true << true
        << QStringLiteral("[+  2.500]   ◀ Exited RequestMission (duration: 1200ms)");
    QTest::newRow("exit without duration") << 2 << qint64(1234) << qint64(0) << 0 << QString() << QString() << false << true << true
        << QStringLiteral("[+  1.234] ◀ Exited RequestMission");
    QTest::newRow("wide timestamp") << 1 << qint64(123456) << qint64(0) << 0 << QString() << QString() << false << true << true
        << QStringLiteral("[+123.456] ▶ Entered RequestMission");
    QTest::newRow("indentation off") << 1 << qint64(0) << qint64(0) << 3 << QString() << QString() << false << false << false
        << QStringLiteral("▶ Entered RequestMission");
    QTest::newRow("transition without trigger") << 4 << qint64(0) << qint64(0) << 0 << QString() << QString() << false << false << true
        << QStringLiteral("→ Transition Previous -> RequestMission");
    QTest::newRow("transition with trigger") << 4 << qint64(0) << qint64(0) << 0 << QString() << QStringLiteral("advance") << false << false << true
        << QStringLiteral("→ Transition Previous -> RequestMission [advance]");
    QTest::newRow("error without message") << 32 << qint64(0) << qint64(0) << 0 << QString() << QString() << false << false << true
        << QStringLiteral("✖ Error in RequestMission");
    QTest::newRow("error with message") << 32 << qint64(0) << qint64(0) << 0 << QStringLiteral("no link") << QString() << false << false << true
        << QStringLiteral("✖ Error in RequestMission: no link");
    QTest::newRow("retry") << 256 << qint64(0) << qint64(0) << 0 << QStringLiteral("2 of 3") << QString() << false << false << true
        << QStringLiteral("↻ Retry in RequestMission: 2 of 3");
    QTest::newRow("signal") << 8 << qint64(0) << qint64(0) << 0 << QStringLiteral("advance") << QString() << false << false << true
        << QStringLiteral("⚡ Signal: advance");
    QTest::newRow("timeout") << 16 << qint64(0) << qint64(0) << 0 << QString() << QString() << false << false << true
        << QStringLiteral("⏱ Timeout in RequestMission");
    QTest::newRow("progress") << 512 << qint64(0) << qint64(0) << 0 << QStringLiteral("50%") << QString() << false << false << true
        << QStringLiteral("◐ Progress: 50%");
    QTest::newRow("machine started") << 64 << qint64(0) << qint64(0) << 0 << QString() << QString() << false << false << true
        << QStringLiteral("▷ Machine started: Machine");
    QTest::newRow("machine stopped") << 128 << qint64(0) << qint64(0) << 0 << QString() << QString() << false << false << true
        << QStringLiteral("□ Machine stopped: Machine");
    QTest::newRow("unknown kind") << 4096 << qint64(0) << qint64(0) << 0 << QStringLiteral("raw text") << QString() << false << false << true
        << QStringLiteral("raw text");
    QTest::newRow("colours") << 32 << qint64(1000) << qint64(0) << 0 << QString() << QString() << true << true << true
        << (esc + QStringLiteral("[90m[+  1.000]") + esc + QStringLiteral("[0m ") + esc + QStringLiteral("[1;31m✖ Error in RequestMission") + esc + QStringLiteral("[0m"));
}

void StateMachineDiagnosticsTest::formatEntry()
{
    QFETCH(int, kind);
    QFETCH(qint64, elapsed);
    QFETCH(qint64, duration);
    QFETCH(int, depth);
    QFETCH(QString, message);
    QFETCH(QString, trigger);
    QFETCH(bool, colors);
    QFETCH(bool, timestamps);
    QFETCH(bool, indentation);
    QFETCH(QString, expected);

    StateMachineLogger::LogEntry entry;
    entry.kind = kind;
    entry.elapsedMs = elapsed;
    entry.durationMs = duration;
    entry.depth = depth;
    entry.machineName = QStringLiteral("Machine");
    entry.stateName = QStringLiteral("RequestMission");
    entry.previousState = QStringLiteral("Previous");
    entry.message = message;
    entry.trigger = trigger;
    QCOMPARE(StateMachineLogger::formatEntry(entry, colors, timestamps, indentation), expected);
}

void StateMachineDiagnosticsTest::loggerFollowsNestedStates()
{
    TestLogCapture log({QStringLiteral("Utilities.MOXStateMachine")});
    MOXStateMachine machine(QStringLiteral("Nested"), nullptr);
    DiagnosticsTrigger trigger;
    auto *const outer = new MOXState(QStringLiteral("Outer"), &machine);
    auto *const inner = new MOXState(QStringLiteral("Inner"), outer);
    outer->setInitialState(inner);
    MOXFinalState *const done = machine.addFinalState(QStringLiteral("Done"));
    outer->addTransition(&trigger, &DiagnosticsTrigger::fire, done);
    machine.setInitialState(outer);

    qint64 now = 1000;
    StateMachineLogger *const logger = machine.enableLogger();
    logger->setClock([&now]() { return now; });

    machine.start();
    QTRY_VERIFY(inner->active());
    now += 1500;
    emit trigger.fire();
    QTRY_VERIFY(!machine.inProgress());

    QStringList lines;
    for (const QString &text : log.texts()) {
        if (text.startsWith(QStringLiteral("[+"))) {
            lines.append(text);
        }
    }
    QCOMPARE(lines, (QStringList{
        QStringLiteral("[+  0.000] ▷ Machine started: Nested"),
        QStringLiteral("[+  0.000] ▶ Entered Outer"),
        QStringLiteral("[+  0.000]   ▶ Entered Inner"),
        QStringLiteral("[+  1.500]   ◀ Exited Inner (duration: 1500ms)"),
        QStringLiteral("[+  1.500] ◀ Exited Outer (duration: 1500ms)"),
        QStringLiteral("[+  1.500] ▶ Entered Done"),
        QStringLiteral("[+  1.500] □ Machine stopped: Nested"),
    }));
    QCOMPARE(logger->eventCount(StateMachineLogger::StateEntered), 3);
    QCOMPARE(logger->eventCount(StateMachineLogger::StateExited), 2);
}

void StateMachineDiagnosticsTest::loggerExcludedStatesAndLevels()
{
    MOXStateMachine machine(QStringLiteral("Excluded"), nullptr);
    DiagnosticsTrigger trigger;
    auto *const hidden = new MOXState(QStringLiteral("Hidden"), &machine);
    auto *const child = new MOXState(QStringLiteral("Child"), hidden);
    hidden->setInitialState(child);
    auto *const quiet = new MOXState(QStringLiteral("Quiet"), &machine);
    hidden->addTransition(&trigger, &DiagnosticsTrigger::fire, quiet);
    quiet->addTransition(&trigger, &DiagnosticsTrigger::fire, machine.addFinalState());
    machine.setInitialState(hidden);

    StateMachineLogger *const logger = machine.enableLogger();
    logger->excludeState(QStringLiteral("Hidden"));
    logger->setStateLogLevel(QStringLiteral("Quiet"), StateMachineLogger::Error);
    QList<StateMachineLogger::LogEntry> entries;
    logger->setOutputHandler([&entries](const StateMachineLogger::LogEntry &entry) { entries.append(entry); });

    machine.start();
    QTRY_VERIFY(child->active());
    emit trigger.fire();
    QTRY_VERIFY(quiet->active());
    emit trigger.fire();
    QTRY_VERIFY(!machine.inProgress());

    QStringList seen;
    for (const auto &entry : std::as_const(entries)) {
        seen.append(QStringLiteral("%1 %2 %3").arg(entry.kind).arg(entry.stateName).arg(entry.depth));
    }
    // Hidden does not deepen the nesting on entry; its exit still lowers it, not below 0.
    QCOMPARE(seen, (QStringList{"64  0", "1 Child 0", "2 Child 0", "1 Final 0", "128  0"}));
}

void StateMachineDiagnosticsTest::loggerWritesItsFileAndBuffer()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("machine.log"));

    MOXStateMachine machine(QStringLiteral("Filed"), nullptr);
    auto *const only = new MOXState(QStringLiteral("Only"), &machine);
    machine.setInitialState(only);
    StateMachineLogger *const logger = machine.enableLogger();
    logger->setColorsEnabled(true);
    logger->setTimestampsEnabled(false);
    logger->setBufferSize(2);
    QVERIFY(logger->setLogFile(path));
    logger->setEventFilter(StateMachineLogger::StateEntered | StateMachineLogger::MachineStopped);

    machine.start();
    QTRY_VERIFY(only->active());
    machine.stop();
    QTRY_VERIFY(!machine.inProgress());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QCOMPARE(text, QStringLiteral("▶ Entered Only\n□ Machine stopped: Filed\n")); // no colours in the file
    QCOMPARE(logger->bufferedEntries().size(), 2);
    QCOMPARE(logger->eventCount(StateMachineLogger::MachineStarted), 0);
}

void StateMachineDiagnosticsTest::profilerStatistics()
{
    TestLogCapture log({QStringLiteral("Utilities.MOXStateMachine")});
    MOXStateMachine machine(QStringLiteral("Profiled"), nullptr);
    DiagnosticsTrigger trigger;
    auto *const work = new MOXState(QStringLiteral("Work"), &machine);
    auto *const pause = new MOXState(QStringLiteral("Pause"), &machine);
    work->addTransition(&trigger, &DiagnosticsTrigger::fire, pause);
    pause->addTransition(&trigger, &DiagnosticsTrigger::fire, work);
    machine.setInitialState(work);

    qint64 now = 5000;
    StateMachineProfiler *const profiler = machine.enableProfiler();
    profiler->setClock([&now]() { return now; });

    machine.start();
    QTRY_VERIFY(work->active());
    now += 10;
    emit trigger.fire();
    QTRY_VERIFY(pause->active());
    now += 5;
    emit trigger.fire();
    QTRY_VERIFY(work->active());
    now += 30;
    emit trigger.fire();
    QTRY_VERIFY(pause->active());
    machine.stop();
    QTRY_VERIFY(!machine.inProgress());

    const StateMachineProfiler::StateStats stats = profiler->statistics().value(QStringLiteral("Work"));
    QCOMPARE(stats.entryCount, 2);
    QCOMPARE(stats.totalTimeMs, qint64(40));
    QCOMPARE(stats.minTimeMs, qint64(10));
    QCOMPARE(stats.maxTimeMs, qint64(30));
    QCOMPARE(stats.lastEntryTimeMs, qint64(15));
    QCOMPARE(profiler->transitionCount(), 4);
    QCOMPARE(profiler->totalRuntimeMs(), qint64(45));
    QVERIFY(log.contains(QStringLiteral("Profiler: Machine stopped - \"Profiled\" total runtime: 45 ms")));
}

void StateMachineDiagnosticsTest::historyRecorderIsBounded()
{
    MOXStateMachine machine(QStringLiteral("Recorded"), nullptr);
    DiagnosticsTrigger trigger;
    auto *const a = new MOXState(QStringLiteral("A"), &machine);
    auto *const b = new MOXState(QStringLiteral("B"), &machine);
    a->addTransition(&trigger, &DiagnosticsTrigger::fire, b);
    b->addTransition(&trigger, &DiagnosticsTrigger::fire, a);
    machine.setInitialState(a);
    StateHistoryRecorder *const recorder = machine.enableHistoryRecorder();
    recorder->setMaxEntries(4);

    machine.start();
    QTRY_VERIFY(a->active());
    emit trigger.fire(); // exit A, enter B
    QTRY_VERIFY(b->active());
    emit trigger.fire(); // exit B, enter A
    QTRY_VERIFY(a->active());

    const QList<StateHistoryRecorder::Entry> entries = recorder->entries();
    QCOMPARE(entries.size(), 4);
    // The first entry (A entered) was dropped by the limit.
    QCOMPARE(entries.first().stateName, QStringLiteral("A"));
    QCOMPARE(entries.first().reason, StateHistoryRecorder::Exited);
    QCOMPARE(entries.last().stateName, QStringLiteral("A"));
    QCOMPARE(entries.last().reason, StateHistoryRecorder::Entered);

    recorder->setMaxEntries(2);
    QCOMPARE(recorder->entries().size(), 2);
    machine.stop();
    QTRY_VERIFY(!machine.inProgress());
}

QTEST_GUILESS_MAIN(StateMachineDiagnosticsTest)
#include "tst_StateMachineDiagnostics.moc"
