/*
 * Checks MOXStateMachine from the outside, through its signals, getters and captured log text. A
 * typical test builds a chain of plain states that ends in a final state, attaches signal spies,
 * starts the machine and moves it on by emitting next() on a Stepper. Starting and stopping
 * complete only while events are processed, so the tests wait for a state or a count before they
 * go on. They share no fixture: each creates its own machine, and the one that sets environment
 * variables removes them again.
 */
#include "ErrorRecoveryState.h"
#include "FunctionState.h"
#include "MOXFinalState.h"
#include "MOXState.h"
#include "MOXStateMachine.h"
#include "StateHistoryRecorder.h"
#include "StateMachineLogger.h"
#include "StateMachineProfiler.h"
#include "TestLogCapture.h"

#include <QtCore/QEvent>
#include <QtStateMachine/QAbstractTransition>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Drives a chain of plain states: every next() moves the machine one state on.
class Stepper : public QObject
{
    Q_OBJECT
signals:
    // All states of a chain listen to this one signal, but only the transition of the active state
    // can fire, so one emission moves the machine by one state.
    void next();
};

struct Chain {
    QList<MOXState *> states;
    MOXFinalState *finalState = nullptr;
};

// Links the states in list order and the last one to a new final state: {A, B} gives A to B to
// final. The list must not be empty, because first() picks the initial state from it. The states
// belong to the machine, so the returned pointers are valid only while it lives.
Chain buildChain(MOXStateMachine &machine, Stepper &stepper, const QStringList &names)
{
    Chain chain;
    for (const QString &name : names) {
        chain.states.append(new MOXState(name, &machine));
    }
    chain.finalState = machine.addFinalState();
    for (int i = 0; i < chain.states.size(); ++i) {
        // The last index has no successor and takes the final state. The cast gives both branches
        // a common pointer type, which the conditional operator needs.
        QAbstractState *const target = (i + 1 < chain.states.size()) ? static_cast<QAbstractState *>(chain.states.at(i + 1)) : chain.finalState;
        chain.states.at(i)->addTransition(&stepper, &Stepper::next, target);
    }
    machine.setInitialState(chain.states.first());
    return chain;
}

bool waitForState(MOXStateMachine &machine, QAbstractState *state)
{
    // qWaitFor() runs the event loop while it polls, which is what lets a queued start happen. It
    // gives false after 5000 ms, so callers wrap the result in QVERIFY.
    return QTest::qWaitFor([&]() { return machine.configuration().contains(state); }, 5000);
}

} // namespace

class MOXStateMachineTest : public QObject
{
    Q_OBJECT

private slots:
    void startIsGuarded();
    void startWithoutInitialStateIsRefused();
    void platformStartIsReportedAndTolerated();
    void weightedProgressNeverMovesBackwards();
    void subProgressIsClamped_data();
    void subProgressIsClamped();
    void noWeightsNoProgress();
    void historyKeepsTwentyNames();
    void unnamedStateChangesProgressButNotHistory();
    void eventHandlerSeesOnlyUserEvents();
    void timeoutsAreCountedPerStateName();
    void addedStatesFollowTheGlobalErrorState();
    void deleteOnStop();
    void diagnosticsFollowTheEnvironment();
};

void MOXStateMachineTest::startIsGuarded()
{
    TestLogCapture log({QStringLiteral("Utilities.MOXStateMachine")});
    MOXStateMachine machine(QStringLiteral("Guarded"), nullptr);
    Stepper stepper;
    const Chain chain = buildChain(machine, stepper, {QStringLiteral("A")});
    QSignalSpy inProgressSpy(&machine, &MOXStateMachine::inProgressChanged);
    QSignalSpy startedSpy(&machine, &QStateMachine::started);

    machine.start();
    // The flag is set before the event loop has run, so the second start() below is caught even
    // though started() has not been emitted yet.
    QVERIFY(machine.inProgress());
    machine.start();
    QCOMPARE(log.count(QStringLiteral("start() called but already in progress - check signal connections"), QtCriticalMsg), 1);

    QTRY_COMPARE(startedSpy.count(), 1);
    QCOMPARE(inProgressSpy.count(), 1);
    QVERIFY(waitForState(machine, chain.states.first()));
    QCOMPARE(machine.currentStateName(), QStringLiteral("A"));

    emit stepper.next();
    QTRY_VERIFY(!machine.inProgress());
    QCOMPARE(inProgressSpy.count(), 2);

    // A finished machine can be started again.
    machine.start();
    QVERIFY(machine.inProgress());
    QTRY_COMPARE(startedSpy.count(), 2);
}

void MOXStateMachineTest::startWithoutInitialStateIsRefused()
{
    TestLogCapture log;
    MOXStateMachine machine(QStringLiteral("NoInitial"), nullptr);
    (void) new MOXState(QStringLiteral("Orphan"), &machine);
    QSignalSpy inProgressSpy(&machine, &MOXStateMachine::inProgressChanged);

    machine.start();
    QVERIFY(!machine.inProgress());
    QCOMPARE(inProgressSpy.count(), 0);
    QCOMPARE(log.count(QStringLiteral("start() called without an initial state"), QtCriticalMsg), 1);
    // The platform start is asynchronous. The event loop gets 20 ms in which a start that slipped
    // through would show up; checking isRunning() straight after start() would prove nothing.
    QTest::qWait(20);
    QVERIFY(!machine.isRunning());
}

void MOXStateMachineTest::platformStartIsReportedAndTolerated()
{
    TestLogCapture log;
    MOXStateMachine machine(QStringLiteral("Bypassed"), nullptr);
    Stepper stepper;
    (void) buildChain(machine, stepper, {QStringLiteral("A")});

    // The qualified name calls the base class version and so passes by the checks in
    // MOXStateMachine::start(). The machine has to notice this by itself once it runs: it still
    // reports progress, but logs one critical message.
    machine.QStateMachine::start();
    QTRY_VERIFY(machine.inProgress());
    QCOMPARE(log.count(QStringLiteral("started without MOXStateMachine::start() - QStateMachine::start() or setRunning() was used"), QtCriticalMsg), 1);

    machine.stop();
    QTRY_VERIFY(!machine.inProgress());
}

void MOXStateMachineTest::weightedProgressNeverMovesBackwards()
{
    MOXStateMachine machine(QStringLiteral("Weighted"), nullptr);
    Stepper stepper;
    const QStringList names = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                               QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("G"), QStringLiteral("H")};
    const Chain chain = buildChain(machine, stepper, names);
    // The weights add up to 17, the divisor in the expected values. Progress is (weights of the
    // states passed + current weight x sub-progress) / 17.
    const QList<int> weights = {1, 1, 5, 5, 2, 1, 1, 1};
    MOXStateMachine::ProgressWeights pairs;
    for (int i = 0; i < names.size(); ++i) {
        pairs.append(qMakePair(static_cast<QAbstractState *>(chain.states.at(i)), weights.at(i)));
    }
    machine.setProgressWeights(pairs);
    machine.resetProgress();

    QSignalSpy progressSpy(&machine, &MOXStateMachine::progressUpdate);
    machine.start();
    QVERIFY(waitForState(machine, chain.states.at(0)));
    QCOMPARE(progressSpy.count(), 0); // (0 + 1 x 0) / 17 is not above 0

    emit stepper.next();
    QVERIFY(waitForState(machine, chain.states.at(1)));
    emit stepper.next();
    QVERIFY(waitForState(machine, chain.states.at(2)));
    // C is active with weight 5, and A and B put 2 behind it, so half of C gives (2 + 5 x 0.5) /
    // 17 = 4.5 / 17. The 0.25 after it would mean 3.25 / 17, a step back.
    machine.setSubProgress(0.5f);
    machine.setSubProgress(0.25f); // lower: nothing
    for (int i = 3; i < names.size(); ++i) {
        emit stepper.next();
        QVERIFY(waitForState(machine, chain.states.at(i)));
    }
    emit stepper.next();
    QTRY_VERIFY(!machine.inProgress());

    // One value per signal: entering B and C, the sub-progress in C, entering D to H, and 1.0 at
    // the finish. Entering D counts C in full, (1 + 1 + 5) / 17 = 7 / 17, although C only reported
    // half.
    const QList<float> expected = {1.0f / 17, 2.0f / 17, 4.5f / 17, 7.0f / 17, 12.0f / 17, 14.0f / 17, 15.0f / 17, 16.0f / 17, 1.0f};
    QCOMPARE(progressSpy.count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY2(qFuzzyCompare(progressSpy.at(i).at(0).toFloat(), expected.at(i)), qPrintable(QString::number(i)));
    }
    QCOMPARE(machine.progress(), 1.0f);
    QCOMPARE(machine.stateHistory(), names);
}

void MOXStateMachineTest::subProgressIsClamped_data()
{
    QTest::addColumn<float>("subProgress");
    QTest::addColumn<float>("expected");
    QTest::newRow("above one") << 2.0f << 1.0f;
    QTest::newRow("negative") << -1.0f << 0.0f;
    // NaN needs its own row because ordered comparisons with it are false, so a plain min/max
    // clamp can let it through or pick a bound by argument order. It has to count as 0.
    QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << 0.0f;
    QTest::newRow("half") << 0.5f << 0.5f;
}

void MOXStateMachineTest::subProgressIsClamped()
{
    QFETCH(float, subProgress);
    QFETCH(float, expected);

    MOXStateMachine machine(QStringLiteral("Clamp"), nullptr);
    Stepper stepper;
    const Chain chain = buildChain(machine, stepper, {QStringLiteral("Only")});
    // With a single state of weight 4 the progress is 4 x sub-progress / 4, so progress() gives
    // back the clamped value itself: 2.0 reads as 1.0.
    machine.setProgressWeights({qMakePair(static_cast<QAbstractState *>(chain.states.first()), 4)});
    machine.start();
    QVERIFY(waitForState(machine, chain.states.first()));

    machine.setSubProgress(subProgress);
    QCOMPARE(machine.progress(), expected);
    machine.stop();
    QTRY_VERIFY(!machine.inProgress());
}

void MOXStateMachineTest::noWeightsNoProgress()
{
    MOXStateMachine machine(QStringLiteral("Unweighted"), nullptr);
    Stepper stepper;
    (void) buildChain(machine, stepper, {QStringLiteral("A"), QStringLiteral("B")});
    QSignalSpy progressSpy(&machine, &MOXStateMachine::progressUpdate);
    QSignalSpy finishedSpy(&machine, &QState::finished);

    machine.start();
    QTRY_VERIFY(machine.isRunning());
    machine.setSubProgress(1.0f);
    emit stepper.next();
    emit stepper.next();
    QTRY_COMPARE(finishedSpy.count(), 1);
    QCOMPARE(progressSpy.count(), 0);
    // Both states have names and were entered, yet nothing was recorded: a test of the history has
    // to set weights first.
    QVERIFY(machine.stateHistory().isEmpty());
}

void MOXStateMachineTest::historyKeepsTwentyNames()
{
    MOXStateMachine machine(QStringLiteral("History"), nullptr);
    Stepper stepper;
    QStringList names;
    for (int i = 1; i <= 21; ++i) {
        names.append(QStringLiteral("S%1").arg(i));
    }
    const Chain chain = buildChain(machine, stepper, names);
    MOXStateMachine::ProgressWeights pairs;
    for (MOXState *state : chain.states) {
        pairs.append(qMakePair(static_cast<QAbstractState *>(state), 1));
    }
    machine.setProgressWeights(pairs);
    QSignalSpy historySpy(&machine, &MOXStateMachine::stateHistoryChanged);

    machine.start();
    for (int i = 0; i < 21; ++i) {
        QVERIFY(waitForState(machine, chain.states.at(i)));
        if (i < 20) {
            emit stepper.next();
        }
    }
    // One signal per named entry, not per change in length: the 21st entry drops S1 and appends
    // S21, so the size stays at 20.
    QCOMPARE(historySpy.count(), 21);
    QCOMPARE(machine.stateHistory().size(), 20);
    QCOMPARE(machine.stateHistory().first(), QStringLiteral("S2"));
    QCOMPARE(machine.stateHistory().last(), QStringLiteral("S21"));
    machine.stop();
    QTRY_VERIFY(!machine.inProgress());
}

void MOXStateMachineTest::unnamedStateChangesProgressButNotHistory()
{
    MOXStateMachine machine(QStringLiteral("Unnamed"), nullptr);
    Stepper stepper;
    const Chain chain = buildChain(machine, stepper, {QStringLiteral("First"), QString()});
    machine.setProgressWeights({qMakePair(static_cast<QAbstractState *>(chain.states.at(0)), 1),
                                qMakePair(static_cast<QAbstractState *>(chain.states.at(1)), 1)});
    QSignalSpy historySpy(&machine, &MOXStateMachine::stateHistoryChanged);
    QSignalSpy nameSpy(&machine, &MOXStateMachine::currentStateNameChanged);
    QSignalSpy progressSpy(&machine, &MOXStateMachine::progressUpdate);

    machine.start();
    QVERIFY(waitForState(machine, chain.states.at(0)));
    emit stepper.next();
    QVERIFY(waitForState(machine, chain.states.at(1)));

    // Only the named state reaches the history and the name signal. Progress follows the weights
    // instead: entering the first state gives 0 / 2 and emits nothing, entering the second gives 1
    // / 2.
    QCOMPARE(historySpy.count(), 1);
    QCOMPARE(nameSpy.count(), 1);
    QCOMPARE(progressSpy.count(), 1);
    QCOMPARE(progressSpy.first().first().toFloat(), 0.5f);
    QCOMPARE(machine.stateHistory(), QStringList{QStringLiteral("First")});
    machine.stop();
    QTRY_VERIFY(!machine.inProgress());
}

void MOXStateMachineTest::eventHandlerSeesOnlyUserEvents()
{
    MOXStateMachine machine(QStringLiteral("Events"), nullptr);
    QList<int> seen;
    machine.setEventHandler([&seen](QEvent *event) {
        seen.append(static_cast<int>(event->type()));
        return event->type() == QEvent::Type(QEvent::User + 1);
    });

    QEvent handled(QEvent::Type(QEvent::User + 1));
    QVERIFY(QCoreApplication::sendEvent(&machine, &handled));
    QEvent unhandled(QEvent::Type(QEvent::User + 2));
    (void) QCoreApplication::sendEvent(&machine, &unhandled);
    // This type lies below QEvent::User, and the machine keeps it from the handler. The handler of
    // a single MOXState does receive such events.
    QEvent platform(QEvent::DynamicPropertyChange);
    (void) QCoreApplication::sendEvent(&machine, &platform);

    QCOMPARE(seen, (QList<int>{QEvent::User + 1, QEvent::User + 2}));
}

void MOXStateMachineTest::timeoutsAreCountedPerStateName()
{
    TestLogCapture log({QStringLiteral("Utilities.MOXStateMachine")});
    MOXStateMachine machine(QStringLiteral("Counter"), nullptr);
    machine.recordTimeout(QStringLiteral("Wait"));
    machine.recordTimeout(QStringLiteral("Wait"));
    machine.recordTimeout(QStringLiteral("Other"));
    QCOMPARE(machine.timeoutCount(QStringLiteral("Wait")), 2);
    QCOMPARE(machine.timeoutCount(QStringLiteral("Other")), 1);
    QCOMPARE(machine.timeoutCount(QStringLiteral("Never")), 0);
    QVERIFY(log.contains(QStringLiteral("\"Counter\" timeout recorded for \"Wait\" total: 2")));

    machine.setTimeoutOverride(QStringLiteral("Wait"), 0);
    // An override of 0 is a stored value and differs from having no override, hence the optional:
    // it holds 0 here and is empty after the removal.
    QCOMPARE(machine.timeoutOverride(QStringLiteral("Wait")), std::optional<int>(0));
    machine.removeTimeoutOverride(QStringLiteral("Wait"));
    QVERIFY(!machine.timeoutOverride(QStringLiteral("Wait")).has_value());
}

void MOXStateMachineTest::addedStatesFollowTheGlobalErrorState()
{
    MOXStateMachine machine(QStringLiteral("Global"), nullptr);
    MOXFinalState *const errorState = machine.addFinalState(QStringLiteral("Error"));
    machine.setGlobalErrorState(errorState);

    // The error state is set before this call, so the new state comes back with its transition to
    // it already in place.
    FunctionState *const functionState = machine.addFunctionState(QStringLiteral("Fn"), []() {});
    QCOMPARE(functionState->transitions().size(), 1);
    QCOMPARE(functionState->transitions().first()->targetState(), errorState);

    // A state with its own error state gets no transition to the global one. It has no parent, so
    // the machine does not try to delete this stack object.
    MOXState local(QStringLiteral("Local"), nullptr);
    local.setLocalErrorState(errorState);
    machine.connectGlobalErrorState(&local);
    QVERIFY(local.transitions().isEmpty());

    // A failing recovery state created by the machine ends in the global error state.
    ErrorRecoveryState *const failing = machine.addErrorRecoveryState(QStringLiteral("Failing"), []() { return false; });
    machine.setInitialState(failing);
    QSignalSpy errorEntered(errorState, &QAbstractState::entered);
    machine.start();
    QTRY_COMPARE(errorEntered.count(), 1);
    QTRY_VERIFY(!machine.inProgress());
}

void MOXStateMachineTest::deleteOnStop()
{
    // QPointer becomes null when its object is destroyed, so it can watch a machine that deletes
    // itself, which has to be on the heap.
    QPointer<MOXStateMachine> machine = new MOXStateMachine(QStringLiteral("Doomed"), nullptr);
    Stepper stepper;
    (void) buildChain(*machine, stepper, {QStringLiteral("A")});
    machine->setDeleteOnStop(true);
    machine->start();
    QTRY_VERIFY(machine->isRunning());
    machine->stop();
    QTRY_VERIFY(machine.isNull());
}

void MOXStateMachineTest::diagnosticsFollowTheEnvironment()
{
    {
        // Expects the three variables to be unset in the environment the test is run from; one
        // exported there would make these checks fail.
        MOXStateMachine plain(QStringLiteral("Plain"), nullptr);
        QVERIFY(!plain.logger());
        QVERIFY(!plain.profiler());
        QVERIFY(!plain.historyRecorder());
    }

    qputenv("MOX_STATEMACHINE_LOG", QByteArray());
    qputenv("MOX_STATEMACHINE_PROFILE", QByteArray("1"));
    qputenv("MOX_STATEMACHINE_HISTORY", QByteArray("yes"));
    MOXStateMachine machine(QStringLiteral("Observed"), nullptr);
    // The variables are read during construction: the objects checked below exist although the
    // variables are gone by then. They are removed before the first QVERIFY because a failing
    // QVERIFY returns from the function and would leave them set for later tests.
    qunsetenv("MOX_STATEMACHINE_LOG");
    qunsetenv("MOX_STATEMACHINE_PROFILE");
    qunsetenv("MOX_STATEMACHINE_HISTORY");

    QVERIFY(machine.logger() && machine.logger()->isEnabled());
    QVERIFY(machine.profiler() && machine.profiler()->isEnabled());
    QVERIFY(machine.historyRecorder() && machine.historyRecorder()->isRecording());
    QCOMPARE(machine.historyRecorder()->maxEntries(), 1000);
    QCOMPARE(machine.logger()->parent(), &machine);

    // States created after the base construction are observed once the machine starts.
    Stepper stepper;
    const Chain chain = buildChain(machine, stepper, {QStringLiteral("Late")});
    machine.start();
    QVERIFY(waitForState(machine, chain.states.first()));
    emit stepper.next();
    QTRY_VERIFY(!machine.inProgress());
    QCOMPARE(machine.profiler()->statistics().value(QStringLiteral("Late")).entryCount, 1);
    QCOMPARE(machine.logger()->eventCount(StateMachineLogger::StateEntered), 2); // Late and Final
    QCOMPARE(machine.historyRecorder()->entries().first().stateName, QStringLiteral("Late"));
}

QTEST_GUILESS_MAIN(MOXStateMachineTest)
#include "tst_MOXStateMachine.moc"
