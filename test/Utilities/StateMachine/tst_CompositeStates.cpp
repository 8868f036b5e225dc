/*
 * Runs each composite state inside a small real state machine and compares the exact order of what
 * happened with an expected list. Outcome supplies the machine, the two final states and the event
 * list; a test adds its own signal handlers, calls run() and then finish(), which spins the event
 * loop until the machine stops. Handlers and additional transitions are set up before run(). Tests
 * of early exit leave the state through a trigger signal and then wait long enough to show that no
 * timer fires afterwards.
 */
#include "ConditionalState.h"
#include "ErrorRecoveryState.h"
#include "EventQueuedState.h"
#include "FallbackChainState.h"
#include "FunctionState.h"
#include "MOXFinalState.h"
#include "MOXStateMachine.h"
#include "ParallelState.h"
#include "RetryState.h"
#include "SequenceState.h"
#include "SubMachineState.h"
#include "TestLogCapture.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// A signal source outside the machine, used to drive transitions at a moment the test picks.
class CompositeTrigger : public QObject
{
    Q_OBJECT
signals:
    void fire();
    void other();
};

// Runs one state as the initial state of a machine whose outcome (advance, error, skipped)
// leads to final states, and records what happened in order.
struct Outcome {
    // The final states exist before a test builds its state, so additional transitions can target
    // done or failed before run() is called.
    explicit Outcome(const QString &name = QStringLiteral("Composite"))
        : machine(name, nullptr)
    {
        done = machine.addFinalState(QStringLiteral("Done"));
        failed = machine.addFinalState(QStringLiteral("Failed"));
    }

    // Takes a state already parented to the machine. The handlers append to events, so the Outcome
    // must stay alive while the state can still emit. Signals other than advance and error are not
    // wired here; a state that ends in another way needs its own transition from the test.
    void run(MOXAbstractState *state)
    {
        QObject::connect(state, &MOXAbstractState::advance, state, [this]() { events << QStringLiteral("advance"); });
        QObject::connect(state, &MOXAbstractState::error, state, [this]() { events << QStringLiteral("error"); });
        state->addTransition(state, &MOXAbstractState::advance, done);
        state->addTransition(state, &MOXAbstractState::error, failed);
        machine.setInitialState(state);
        // Starting is asynchronous: the initial state is entered once the event loop runs, which
        // is why tests wait for active() before sending a trigger.
        machine.start();
    }

    // Processes events until the machine stops and returns early when it does; false means it was
    // still running after 10 seconds.
    bool finish() { return QTest::qWaitFor([this]() { return !machine.inProgress(); }, 10000); }

    MOXStateMachine machine;
    MOXFinalState *done = nullptr;
    MOXFinalState *failed = nullptr;
    QStringList events;
};

} // namespace

class CompositeStatesTest : public QObject
{
    Q_OBJECT

private slots:
    void retryState_data();
    void retryState();
    void retryStateStopsWhenLeft();
    void fallbackChain();
    void fallbackChainEmpty();
    void sequence();
    void sequenceEmpty();
    void parallel();
    void conditional_data();
    void conditional();
    void eventQueued();
    void subMachine();
    void errorRecovery_data();
    void errorRecovery();
    void errorRecoveryStopsWhenLeft();
};

// Retries come on top of the first attempt, so maxRetries 2 gives three attempts. The retrying
// signal carries the number of the coming attempt and the total: (2,3), then (3,3).
void CompositeStatesTest::retryState_data()
{
    QTest::addColumn<int>("maxRetries");
    QTest::addColumn<int>("succeedOnAttempt"); // 0: never
    QTest::addColumn<bool>("hasAction");
    QTest::addColumn<int>("behavior");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("skipped");

    QTest::newRow("two retries exhausted, error") << 2 << 0 << true << int(RetryState::EmitError)
        << QStringList{"action", "retrying(2,3)", "action", "retrying(3,3)", "action", "exhausted", "error"} << false;
    // Giving up with EmitAdvance follows the same exit as success; the skipped signal before it
    // and wasSkipped() are what tell the two apart.
    QTest::newRow("two retries exhausted, advance") << 2 << 0 << true << int(RetryState::EmitAdvance)
        << QStringList{"action", "retrying(2,3)", "action", "retrying(3,3)", "action", "exhausted", "skipped", "advance"} << true;
    QTest::newRow("no retries") << 0 << 0 << true << int(RetryState::EmitError)
        << QStringList{"action", "exhausted", "error"} << false;
    // Three retries allow four attempts, hence (2,4). Success on the second ends the sequence with
    // attempts left over.
    QTest::newRow("success on second") << 3 << 2 << true << int(RetryState::EmitError)
        << QStringList{"action", "retrying(2,4)", "action", "succeeded", "advance"} << false;
    // A missing action counts as a failed attempt, so the retries are still used up, without any
    // action entry in the list.
    QTest::newRow("no action fails") << 1 << 0 << false << int(RetryState::EmitError)
        << QStringList{"retrying(2,2)", "exhausted", "error"} << false;
}

void CompositeStatesTest::retryState()
{
    QFETCH(int, maxRetries);
    QFETCH(int, succeedOnAttempt);
    QFETCH(bool, hasAction);
    QFETCH(int, behavior);
    QFETCH(QStringList, expected);
    QFETCH(bool, skipped);

    Outcome outcome;
    int calls = 0;
    // Stays empty when the row has no action, which is the case under test there.
    std::function<bool()> action;
    if (hasAction) {
        action = [&]() {
            ++calls;
            outcome.events << QStringLiteral("action");
            // calls is at least 1 by now, so a succeedOnAttempt of 0 can never match and the
            // action fails on each attempt.
            return calls == succeedOnAttempt;
        };
    }
    auto *const state = new RetryState(QStringLiteral("Retry"), &outcome.machine, action, maxRetries, 5, RetryState::ExhaustedBehavior(behavior));
    // These handlers write to the same list as those in run(), which makes the order between the
    // different signals part of the comparison.
    QObject::connect(state, &RetryState::retrying, state, [&](int attempt, int max) { outcome.events << QStringLiteral("retrying(%1,%2)").arg(attempt).arg(max); });
    QObject::connect(state, &RetryState::succeeded, state, [&]() { outcome.events << QStringLiteral("succeeded"); });
    QObject::connect(state, &RetryState::exhausted, state, [&]() { outcome.events << QStringLiteral("exhausted"); });
    QObject::connect(state, &RetryState::skipped, state, [&]() { outcome.events << QStringLiteral("skipped"); });
    outcome.run(state);
    QVERIFY(outcome.finish());
    QCOMPARE(outcome.events, expected);
    QCOMPARE(state->wasSkipped(), skipped);
}

// Leaving the state while a retry is waiting must cancel that retry.
void CompositeStatesTest::retryStateStopsWhenLeft()
{
    Outcome outcome;
    CompositeTrigger trigger;
    int calls = 0;
    auto *const state = new RetryState(QStringLiteral("Retry"), &outcome.machine, [&calls]() { ++calls; return false; }, 5, 200);
    state->addTransition(&trigger, &CompositeTrigger::other, outcome.failed);
    outcome.run(state);
    QTRY_VERIFY(state->active());
    // The first attempt has already run by the time the state is active; the second is still
    // waiting.
    QCOMPARE(calls, 1);
    QVERIFY(state->isRetryPending());

    emit trigger.other();
    QVERIFY(outcome.finish());
    QVERIFY(!state->isRetryPending());
    // Twice the 200 handed to the state, so a retry that was not cancelled would have run and
    // raised calls to 2.
    QTest::qWait(400);
    QCOMPARE(calls, 1);
}

void CompositeStatesTest::fallbackChain()
{
    Outcome outcome;
    auto *const state = new FallbackChainState(QStringLiteral("Chain"), &outcome.machine);
    state->addStrategy(QStringLiteral("A"), []() { return false; });
    state->addStrategy(QStringLiteral("B"), []() { return true; });
    // Would succeed as well, but must not be tried because B already did.
    state->addStrategy(QStringLiteral("C"), []() { return true; });
    // The index is zero-based while the total is a count, so the first of three shows as 0/3.
    // RetryState counts its attempts from 1.
    QObject::connect(state, &FallbackChainState::tryingStrategy, state, [&](const QString &name, int index, int total) {
        outcome.events << QStringLiteral("trying %1 %2/%3").arg(name).arg(index).arg(total);
    });
    QObject::connect(state, &FallbackChainState::strategyFailed, state, [&](const QString &name) { outcome.events << QStringLiteral("failed %1").arg(name); });
    QObject::connect(state, &FallbackChainState::strategySucceeded, state, [&](const QString &name) { outcome.events << QStringLiteral("succeeded %1").arg(name); });
    QStringList atEntry;
    // Takes a copy of the list when entry is complete, to separate what happened during entry from
    // what followed later.
    QObject::connect(state, &QAbstractState::entered, state, [&]() { atEntry = outcome.events; });
    outcome.run(state);
    QVERIFY(outcome.finish());

    // The second strategy is tried on a later event-loop pass, not inside the entry.
    QCOMPARE(atEntry, (QStringList{"trying A 0/3", "failed A"}));
    QCOMPARE(outcome.events, (QStringList{"trying A 0/3", "failed A", "trying B 1/3", "succeeded B", "advance"}));
    QCOMPARE(state->successfulStrategy(), QStringLiteral("B"));
}

// A strategy without a function counts as failed, and a chain without strategies ends in error.
// SequenceState treats both cases the opposite way.
void CompositeStatesTest::fallbackChainEmpty()
{
    Outcome outcome;
    auto *const allFail = new FallbackChainState(QStringLiteral("Chain"), &outcome.machine);
    allFail->addStrategy(QStringLiteral("Only"), {});
    outcome.run(allFail);
    QVERIFY(outcome.finish());
    QCOMPARE(outcome.events, QStringList{QStringLiteral("error")});

    Outcome empty;
    empty.run(new FallbackChainState(QStringLiteral("Empty"), &empty.machine));
    QVERIFY(empty.finish());
    QCOMPARE(empty.events, QStringList{QStringLiteral("error")});
}

// The sequence stops at the first step that fails. Completed steps are reported with a zero-based
// index; the failing one is not reported as completed but is available from failedStep().
void CompositeStatesTest::sequence()
{
    Outcome outcome;
    auto *const state = new SequenceState(QStringLiteral("Seq"), &outcome.machine);
    int thirdRuns = 0;
    state->addStep(QStringLiteral("one"), []() { return true; });
    state->addStep(QStringLiteral("two"), []() { return false; });
    state->addStep(QStringLiteral("three"), [&thirdRuns]() { ++thirdRuns; return true; });
    QObject::connect(state, &SequenceState::stepCompleted, state, [&](const QString &name, int index) {
        outcome.events << QStringLiteral("completed %1 %2").arg(name).arg(index);
    });
    outcome.run(state);
    QVERIFY(outcome.finish());
    QCOMPARE(outcome.events, (QStringList{"completed one 0", "error"}));
    QCOMPARE(state->failedStep(), QStringLiteral("two"));
    // Shows that the step after the failure was not run, which the event list alone would not
    // prove, since the action does not write to it.
    QCOMPARE(thirdRuns, 0);
}

// With no steps there is nothing to fail, so the state advances; steps without an action likewise
// count as done.
void CompositeStatesTest::sequenceEmpty()
{
    Outcome outcome;
    outcome.run(new SequenceState(QStringLiteral("Empty"), &outcome.machine));
    QVERIFY(outcome.finish());
    QCOMPARE(outcome.events, QStringList{QStringLiteral("advance")});

    Outcome noActions;
    auto *const state = new SequenceState(QStringLiteral("NoActions"), &noActions.machine);
    state->addStep(QStringLiteral("a"), {});
    state->addStep(QStringLiteral("b"), {});
    noActions.run(state);
    QVERIFY(noActions.finish());
    QCOMPARE(noActions.events, QStringList{QStringLiteral("advance")});
}

void CompositeStatesTest::parallel()
{
    Outcome outcome;
    CompositeTrigger left;
    CompositeTrigger right;
    auto *const state = new ParallelState(QStringLiteral("Both"), &outcome.machine);
    for (CompositeTrigger *trigger : {&left, &right}) {
        // Each region is a small compound state: Work waits for its own trigger and then enters
        // the final state, which makes the region finished. The two regions can therefore complete
        // independently.
        auto *const region = new QState(state);
        auto *const work = new MOXState(QStringLiteral("Work"), region);
        auto *const end = new QFinalState(region);
        work->addTransition(trigger, &CompositeTrigger::fire, end);
        // A compound state needs an initial state; without one the region would be entered with no
        // Work active to react to the trigger.
        region->setInitialState(work);
        state->addParallelChild(region);
    }
    QSignalSpy allCompleteSpy(state, &ParallelState::allComplete);
    outcome.run(state);
    // Signal transitions listen only while their source state is active, so firing before this
    // point would be lost.
    QTRY_VERIFY(state->active());

    emit left.fire();
    QTRY_COMPARE(state->finishedCount(), 1);
    // One of two regions is done, so completion must not be announced yet.
    QCOMPARE(allCompleteSpy.count(), 0);
    emit right.fire();
    QVERIFY(outcome.finish());
    QCOMPARE(allCompleteSpy.count(), 1);
    QCOMPARE(outcome.events, QStringList{QStringLiteral("advance")});

    // Nothing to wait for: never complete.
    ParallelState none(QStringLiteral("None"), nullptr);
    QSignalSpy noneSpy(&none, &ParallelState::allComplete);
    // Called directly, with no machine involved. Zero finished of zero children must not be taken
    // as all complete.
    none.childFinished();
    QCOMPARE(noneSpy.count(), 0);
}

void CompositeStatesTest::conditional_data()
{
    QTest::addColumn<int>("condition"); // -1: none, 0: false, 1: true
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("met") << 1 << QStringList{"action", "advance"};
    QTest::newRow("not met") << 0 << QStringList{"skipped"};
    // A missing condition behaves like one that is false: the action does not run and the state
    // reports skipped.
    QTest::newRow("no condition") << -1 << QStringList{"skipped"};
}

void CompositeStatesTest::conditional()
{
    QFETCH(int, condition);
    QFETCH(QStringList, expected);

    Outcome outcome;
    std::function<bool()> predicate;
    // For -1 the predicate stays an empty std::function, which is passed on as it is.
    if (condition >= 0) {
        predicate = [condition]() { return condition == 1; };
    }
    auto *const state = new ConditionalState(QStringLiteral("If"), &outcome.machine, predicate, [&]() { outcome.events << QStringLiteral("action"); });
    QObject::connect(state, &ConditionalState::skipped, state, [&]() { outcome.events << QStringLiteral("skipped"); });
    // run() wires just advance and error, so without this transition the skipped rows would leave
    // the machine running until finish() times out.
    state->addTransition(state, &ConditionalState::skipped, outcome.done);
    QStringList atEntry;
    QObject::connect(state, &QAbstractState::entered, state, [&]() { atEntry = outcome.events; });
    outcome.run(state);
    QVERIFY(outcome.finish());
    QCOMPARE(outcome.events, expected);
    // Both outcome signals have to come after entry is complete. The action is left out of this
    // check because it may already run during entry.
    QVERIFY(!atEntry.contains(QStringLiteral("advance")) && !atEntry.contains(QStringLiteral("skipped")));
}

// The state waits for any one of several named events that are sent through its machine's
// machineEvent signal.
void CompositeStatesTest::eventQueued()
{
    TestLogCapture log({QStringLiteral("Utilities.MOXStateMachine")});
    Outcome outcome(QStringLiteral("Events"));
    // Either name is enough; the order in the list does not say which has to come first.
    auto *const state = new EventQueuedState(QStringLiteral("Await"), &outcome.machine, {QStringLiteral("a"), QStringLiteral("b")});
    QSignalSpy receivedSpy(state, &EventQueuedState::eventReceived);
    outcome.run(state);
    QTRY_VERIFY(state->active());

    // A name that is not in the list must be ignored and leave the state waiting.
    emit outcome.machine.machineEvent(QStringLiteral("c"));
    QCOMPARE(receivedSpy.count(), 0);
    emit outcome.machine.machineEvent(QStringLiteral("b"));
    // Sent directly after b, before the event loop can carry out the transition, so the state is
    // still active. It must nevertheless keep b and report a single event.
    emit outcome.machine.machineEvent(QStringLiteral("a"));
    QVERIFY(outcome.finish());
    QCOMPARE(receivedSpy.count(), 1);
    QCOMPARE(state->receivedEvent(), QStringLiteral("b"));
    QCOMPARE(outcome.events, QStringList{QStringLiteral("advance")});
    // The logged name joins machine and state, which is why this Outcome is given the name Events.
    QVERIFY(log.contains(QStringLiteral("\"Events:Await\" received expected event: \"b\"")));
}

void CompositeStatesTest::subMachine()
{
    {
        Outcome outcome;
        // With no parent, the child becomes the property of the wrapper state, as the deletion
        // below shows.
        auto *const child = new MOXStateMachine(QStringLiteral("Child"), nullptr);
        FunctionState *const work = child->addFunctionState(QStringLiteral("Work"), []() {});
        work->addTransition(work, &MOXAbstractState::advance, child->addFinalState());
        child->setInitialState(work);
        // A QPointer turns null when its object is destroyed, so it can be tested after the child
        // is gone.
        QPointer<MOXStateMachine> guard(child);
        {
            auto *const state = new SubMachineState(QStringLiteral("Wrapped"), &outcome.machine, child);
            outcome.run(state);
            QVERIFY(outcome.finish());
            QCOMPARE(outcome.events, QStringList{QStringLiteral("advance")});
        }
        // Cleared first so that the machine does not keep the state deleted on the next line as
        // its initial state.
        outcome.machine.setInitialState(nullptr);
        delete outcome.machine.findChild<SubMachineState *>();
        QVERIFY(guard.isNull()); // owned by the state
    }
    {
        Outcome outcome;
        QObject holder; // a parent that is not a state: the wrapper only references the child
        auto *const child = new MOXStateMachine(QStringLiteral("FailingChild"), nullptr, &holder);
        // The child reports its error from inside a running state and has no final state, so it
        // does not stop by itself.
        FunctionState *const work = child->addFunctionState(QStringLiteral("Work"), [child]() { emit child->error(); });
        child->setInitialState(work);
        auto *const state = new SubMachineState(QStringLiteral("Wrapped"), &outcome.machine, child);
        QSignalSpy childErrorSpy(state, &SubMachineState::childError);
        outcome.run(state);
        QVERIFY(outcome.finish());
        QCOMPARE(childErrorSpy.count(), 1);
        QCOMPARE(outcome.events, QStringList{QStringLiteral("error")});
        // Since the child cannot finish alone, its stopping must come from the wrapper being left.
        // The stop may take further event-loop passes, hence the retrying check.
        QTRY_VERIFY(!child->isRunning()); // stopped when the wrapper was left
    }
}

// Rows give the builder settings and the expected trace. Behaviour 0 emits an error, 1 advances, 2
// warns and emits an error, 3 warns and advances. A timeout of 0 means none, and an empty strategy
// means that nothing succeeded.
void CompositeStatesTest::errorRecovery_data()
{
    QTest::addColumn<int>("maxRetries");
    QTest::addColumn<int>("retryDelay");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("behavior");
    QTest::addColumn<int>("succeedOnAttempt"); // 0: never
    QTest::addColumn<int>("fallback");         // -1: none, 0: fails, 1: succeeds
    QTest::addColumn<bool>("rollback");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("strategy");
    QTest::addColumn<QString>("logLine");

    // The rollback is set but must not appear in the trace: a success leaves nothing to roll back.
    QTest::newRow("primary succeeds") << 0 << 0 << 1000 << 0 << 1 << -1 << true
        << QStringList{"action", "succeeded", "advance"} << "primary" << "primary action succeeded";
    QTest::newRow("failing, nothing else") << 0 << 0 << 0 << 0 << 0 << -1 << false
        << QStringList{"action", "exhausted", "error"} << "" << "all options exhausted, emitting error";
    // The order is all attempts first, then the fallback: three failed actions for two retries,
    // then a fallback that succeeds and ends in advance.
    QTest::newRow("retries then fallback") << 2 << 5 << 0 << 0 << 0 << 1 << false
        << QStringList{"action", "retrying(2,3)", "action", "retrying(3,3)", "action", "tryingFallback", "fallback", "succeeded", "advance"}
        << "fallback" << "fallback succeeded";
    // A failing fallback leads to the rollback, and exhausted is emitted after the rollback has
    // run.
    QTest::newRow("all fail, rollback, warn and advance") << 0 << 0 << 0 << 3 << 0 << 0 << true
        << QStringList{"action", "tryingFallback", "fallback", "rollingBack", "rollback", "exhausted", "advance"}
        << "" << "all recovery options exhausted, continuing";
    QTest::newRow("exhausted, advance anyway") << 0 << 0 << 0 << 1 << 0 << -1 << false
        << QStringList{"action", "exhausted", "advance"} << "" << "all options exhausted, continuing anyway";
    QTest::newRow("exhausted, warn and error") << 0 << 0 << 0 << 2 << 0 << -1 << false
        << QStringList{"action", "exhausted", "error"} << "" << "all recovery options exhausted";
    // The retry is due after 60000 ms but the timeout after 30 ms, so the action runs once. The
    // timeout goes straight to the rollback: the fallback would succeed here, yet it must not be
    // tried.
    QTest::newRow("timeout beats the retry") << 3 << 60000 << 30 << 0 << 0 << 1 << true
        << QStringList{"action", "retrying(2,4)", "rollingBack", "rollback", "exhausted", "error"} << "" << "operation timed out";
    // 7 is outside the handled values and is forced in by the cast in the test, which checks that
    // such a value ends in an error and not in a silent stop.
    QTest::newRow("unknown behaviour is an error") << 0 << 0 << 0 << 7 << 0 << -1 << false
        << QStringList{"action", "exhausted", "error"} << "" << "unknown exhausted behavior 7 - emitting error";
}

void CompositeStatesTest::errorRecovery()
{
    QFETCH(int, maxRetries);
    QFETCH(int, retryDelay);
    QFETCH(int, timeout);
    QFETCH(int, behavior);
    QFETCH(int, succeedOnAttempt);
    QFETCH(int, fallback);
    QFETCH(bool, rollback);
    QFETCH(QStringList, expected);
    QFETCH(QString, strategy);
    QFETCH(QString, logLine);

    TestLogCapture log({QStringLiteral("Utilities.MOXStateMachine")});
    Outcome outcome;
    int calls = 0;
    ErrorRecoveryBuilder builder(&outcome.machine, QStringLiteral("Recover"));
    builder.withAction([&]() {
               outcome.events << QStringLiteral("action");
               // Counting before the comparison numbers the first call 1, so the row value 0 means
               // that no call succeeds.
               return ++calls == succeedOnAttempt;
           })
        .withRetries(maxRetries, retryDelay)
        .withTimeout(timeout)
        .onExhausted(ErrorRecoveryState::ExhaustedBehavior(behavior));
    // Without a fallback the builder call is left out altogether, so such rows must show no
    // tryingFallback entry.
    if (fallback >= 0) {
        builder.withFallback([&outcome, fallback]() {
            outcome.events << QStringLiteral("fallback");
            return fallback == 1;
        });
    }
    if (rollback) {
        builder.withRollback([&outcome]() { outcome.events << QStringLiteral("rollback"); });
    }
    // The state must be built before its signals can be connected, and connected before run() so
    // that the first attempt is recorded.
    ErrorRecoveryState *const state = builder.build();
    QObject::connect(state, &ErrorRecoveryState::retrying, state, [&](int attempt, int max) { outcome.events << QStringLiteral("retrying(%1,%2)").arg(attempt).arg(max); });
    QObject::connect(state, &ErrorRecoveryState::tryingFallback, state, [&]() { outcome.events << QStringLiteral("tryingFallback"); });
    QObject::connect(state, &ErrorRecoveryState::rollingBack, state, [&]() { outcome.events << QStringLiteral("rollingBack"); });
    QObject::connect(state, &ErrorRecoveryState::succeeded, state, [&]() { outcome.events << QStringLiteral("succeeded"); });
    QObject::connect(state, &ErrorRecoveryState::exhausted, state, [&]() { outcome.events << QStringLiteral("exhausted"); });
    outcome.run(state);
    QVERIFY(outcome.finish());

    QCOMPARE(outcome.events, expected);
    QCOMPARE(state->successfulStrategy(), strategy);
    // However the state ended, no timer may outlive it. The first row succeeds with a 1000 ms
    // timeout still pending, and the timeout row ends with its 60000 ms retry pending.
    QVERIFY(!state->isTimeoutPending());
    QVERIFY(!state->isRetryPending());
    // On failure the captured messages are printed, so a changed wording can be spotted at once.
    QVERIFY2(log.contains(logLine), qPrintable(log.texts().join(QLatin1Char('\n'))));
}

// Leaving through an outside transition counts neither as failure nor as timeout: both timers stop
// and the rollback is not run.
void CompositeStatesTest::errorRecoveryStopsWhenLeft()
{
    Outcome outcome;
    CompositeTrigger trigger;
    int calls = 0;
    int rollbacks = 0;
    // The builder is a temporary that is gone after this statement; the state it returns stays
    // usable with the machine.
    ErrorRecoveryState *const state = ErrorRecoveryBuilder(&outcome.machine, QStringLiteral("Left"))
        .withAction([&calls]() { ++calls; return false; })
        .withRollback([&rollbacks]() { ++rollbacks; })
        .withRetries(3, 150)
        .withTimeout(250)
        .build();
    state->addTransition(&trigger, &CompositeTrigger::other, outcome.done);
    outcome.run(state);
    QTRY_VERIFY(state->active());
    // The first attempt has failed, so the retry and the overall timeout are waiting at the same
    // time and both have to be cancelled.
    QVERIFY(state->isRetryPending());
    QVERIFY(state->isTimeoutPending());

    emit trigger.other();
    QVERIFY(outcome.finish());
    QVERIFY(!state->isRetryPending());
    QVERIFY(!state->isTimeoutPending());
    // Longer than both the 150 ms retry delay and the 250 ms timeout, so either timer, if still
    // running, would have raised one of the counters.
    QTest::qWait(500);
    QCOMPARE(calls, 1);
    QCOMPARE(rollbacks, 0);
}

QTEST_GUILESS_MAIN(CompositeStatesTest)
#include "tst_CompositeStates.moc"
