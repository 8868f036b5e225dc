/*
 * Checks the single state types: wait states with their timeouts, asynchronous, skippable and
 * function states, and the entry, exit and event callbacks. Most tests put one state into a
 * Harness, which makes it the initial state, gives it a way out through leave() and starts the
 * machine. The test then completes, fails or times out the state and compares signal counts, call
 * order and log text. Spies and extra transitions are set up before the start, so that nothing
 * emitted on entry is missed.
 */
#include "AsyncFunctionState.h"
#include "FunctionState.h"
#include "MOXFinalState.h"
#include "MOXState.h"
#include "MOXStateMachine.h"
#include "SkippableAsyncState.h"
#include "TestLogCapture.h"
#include "WaitStateBase.h"

#include <QtStateMachine/QFinalState>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// There are two signals so that a test can move between its own states with fire() without taking
// the leave() transition that Harness::run() adds.
class Trigger : public QObject
{
    Q_OBJECT
signals:
    void fire();
    void leave();
};

// A wait state whose failure path the test can reach.
class TestWaitState : public WaitStateBase
{
    Q_OBJECT
public:
    using WaitStateBase::WaitStateBase;
    void fail() { waitFailed(); }
    int connects = 0;
    int disconnects = 0;

protected:
    // Both overrides only count calls and connect nothing, so the state completes or fails just
    // when the test calls waitComplete() or fail().
    void connectWaitSignal() override { ++connects; }
    void disconnectWaitSignal() override { ++disconnects; }
};

// Machine with the state under test as initial state and a final state reached on leave().
struct Harness {
    explicit Harness(const QString &name = QStringLiteral("Harness"))
        : machine(name, nullptr)
    {
    }

    // Call it once per harness, with a state that belongs to this machine, and after adding what
    // has to be in place on entry. It returns before the state is entered, so follow it with
    // waitActive() or a QTRY check.
    void run(QState *state)
    {
        finalState = machine.addFinalState();
        state->addTransition(&trigger, &Trigger::leave, finalState);
        machine.setInitialState(state);
        machine.start();
    }

    bool waitActive(QAbstractState *state)
    {
        return QTest::qWaitFor([state]() { return state->active(); }, 5000);
    }

    MOXStateMachine machine;
    Trigger trigger;
    MOXFinalState *finalState = nullptr;
};

} // namespace

class MOXStatesTest : public QObject
{
    Q_OBJECT

private slots:
    void noTimerWithoutPositiveTimeout_data();
    void noTimerWithoutPositiveTimeout();
    void timeoutIsLoggedCountedAndSignalled();
    void timeoutDoesNotDisarmCompletion();
    void completeAndFailActOncePerEntry();
    void timeoutOverride_data();
    void timeoutOverride();
    void asyncStateCompletesThroughItsConnection();
    void asyncStateWithoutCompletionPathWarnsEachEntry();
    void skippableStateSkipsAfterTheEntry();
    void skippableStateRunsItsAction();
    void functionStateRunsThenAdvances();
    void stateCallbacksAndLogNames();
    void stateEventHandlerSwallowsEvents();
    void machineCallbacksRunWhenNested();
};

void MOXStatesTest::noTimerWithoutPositiveTimeout_data()
{
    QTest::addColumn<int>("timeout");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -25;
}

void MOXStatesTest::noTimerWithoutPositiveTimeout()
{
    QFETCH(int, timeout);
    Harness harness;
    auto *const state = new TestWaitState(QStringLiteral("Wait"), &harness.machine, timeout);
    // A negative timeout is already stored as 0 by the constructor, so both rows describe a wait
    // without a time limit. The wait signal must still be connected in that case.
    QCOMPARE(state->timeoutMs(), 0);
    harness.run(state);
    QVERIFY(harness.waitActive(state));
    QVERIFY(!state->isTimerActive());
    QCOMPARE(state->connects, 1);
}

void MOXStatesTest::timeoutIsLoggedCountedAndSignalled()
{
    TestLogCapture log;
    Harness harness(QStringLiteral("Timing"));
    auto *const state = new TestWaitState(QStringLiteral("Slow"), &harness.machine, 30);
    QStringList order;
    QObject::connect(state, &WaitStateBase::timeout, state, [&order]() { order << QStringLiteral("timeout"); });
    QObject::connect(state, &WaitStateBase::timedOut, state, [&order]() { order << QStringLiteral("timedOut"); });
    harness.run(state);

    QTRY_COMPARE(order.size(), 2);
    // The order matters to listeners: a slot on timeout() runs before one on timedOut().
    QCOMPARE(order, (QStringList{QStringLiteral("timeout"), QStringLiteral("timedOut")}));
    QCOMPARE(harness.machine.timeoutCount(QStringLiteral("Slow")), 1);
    QCOMPARE(log.count(QStringLiteral("Timeout \"Timing:Slow\" after 30 ms"), QtWarningMsg), 1);
    // The test does not emit leave(), so this disconnect comes from the timeout and not from
    // taking the transition to the final state.
    QCOMPARE(state->disconnects, 1);
}

void MOXStatesTest::timeoutDoesNotDisarmCompletion()
{
    Harness harness;
    auto *const state = new TestWaitState(QStringLiteral("Late"), &harness.machine, 20);
    QSignalSpy timeoutSpy(state, &WaitStateBase::timeout);
    QSignalSpy completedSpy(state, &WaitStateBase::completed);
    harness.run(state);
    QTRY_COMPARE(timeoutSpy.count(), 1);
    // The timeout only reports; the state stays open and a late answer still completes it. Code
    // that listens to both signals must therefore expect timeout() and completed() from the same
    // entry.
    state->waitComplete();
    QCOMPARE(completedSpy.count(), 1);
}

void MOXStatesTest::completeAndFailActOncePerEntry()
{
    Harness harness;
    auto *const state = new TestWaitState(QStringLiteral("Once"), &harness.machine, 10000);
    auto *const back = new MOXState(QStringLiteral("Back"), &harness.machine);
    state->addTransition(&harness.trigger, &Trigger::fire, back);
    back->addTransition(&harness.trigger, &Trigger::fire, state);
    QSignalSpy completedSpy(state, &WaitStateBase::completed);
    QSignalSpy advanceSpy(state, &MOXAbstractState::advance);
    QSignalSpy errorSpy(state, &MOXAbstractState::error);
    harness.run(state);
    QVERIFY(harness.waitActive(state));
    QVERIFY(state->isTimerActive());

    // The first result of an entry wins. After the first waitComplete(), the second one and the
    // failure are ignored, and the timer stops. No transition listens to completed() or advance()
    // here, so the state remains active and it is not leaving it that blocks the later calls.
    state->waitComplete();
    state->waitComplete();
    state->fail();
    QCOMPARE(completedSpy.count(), 1);
    QCOMPARE(advanceSpy.count(), 1);
    QCOMPARE(errorSpy.count(), 0);
    QVERIFY(!state->isTimerActive());

    // A new entry re-arms the state.
    emit harness.trigger.fire();
    QVERIFY(harness.waitActive(back));
    emit harness.trigger.fire();
    QVERIFY(harness.waitActive(state));
    QVERIFY(state->isTimerActive());
    state->fail();
    state->waitComplete();
    // Now the failure comes first and the completion is ignored. The spies count across both
    // entries, so the 1 for completed() is still the one from the first entry.
    QCOMPARE(errorSpy.count(), 1);
    QCOMPARE(completedSpy.count(), 1);
}

void MOXStatesTest::timeoutOverride_data()
{
    QTest::addColumn<int>("override");
    QTest::addColumn<bool>("timerActive");
    QTest::addColumn<int>("interval");
    QTest::newRow("zero disables") << 0 << false << 0;
    // The state itself is built with 5000 ms. An override of 0 turns the timer off, -1 is ignored
    // and leaves 5000, and 7000 takes its place. Only the ignored one is not logged as an
    // override, which the last check derives from override >= 0.
    QTest::newRow("negative ignored") << -1 << true << 5000;
    QTest::newRow("positive replaces") << 7000 << true << 7000;
}

void MOXStatesTest::timeoutOverride()
{
    QFETCH(int, override);
    QFETCH(bool, timerActive);
    QFETCH(int, interval);

    TestLogCapture log({QStringLiteral("Utilities.MOXStateMachine")});
    Harness harness(QStringLiteral("Override"));
    auto *const state = new TestWaitState(QStringLiteral("Wait"), &harness.machine, 5000);
    // The override is set before the run because the timer is armed on entry.
    harness.machine.setTimeoutOverride(QStringLiteral("Wait"), override);
    harness.run(state);
    QVERIFY(harness.waitActive(state));
    QCOMPARE(state->isTimerActive(), timerActive);
    QCOMPARE(state->armedTimeoutMs(), interval);
    QCOMPARE(log.contains(QStringLiteral("using timeout override:")), override >= 0);
}

void MOXStatesTest::asyncStateCompletesThroughItsConnection()
{
    Harness harness;
    Trigger work;
    int completions = 0;
    auto *const state = new AsyncFunctionState(QStringLiteral("Async"), &harness.machine, [&](AsyncFunctionState *self) {
        // The setup function hands its connection to the state, which drops it on completion. That
        // is why the second fire() finds no slot and completions stays at 1. Passing self as
        // context also ends the connection if the state is destroyed first.
        self->setCompletionConnection(QObject::connect(&work, &Trigger::fire, self, [self, &completions]() {
            ++completions;
            self->waitComplete();
        }));
    }, 10000);
    QSignalSpy completedSpy(state, &WaitStateBase::completed);
    harness.run(state);
    QVERIFY(harness.waitActive(state));

    emit work.fire();
    emit work.fire(); // the connection was dropped by the completion
    QCOMPARE(completions, 1);
    QCOMPARE(completedSpy.count(), 1);
}

void MOXStatesTest::asyncStateWithoutCompletionPathWarnsEachEntry()
{
    TestLogCapture log;
    Harness harness(QStringLiteral("Hang"));
    // The setup function stores no connection and the timeout is 0, so nothing could end this
    // wait. The check is made on each entry, and going to Back and returning gives the two
    // messages expected below.
    auto *const state = new AsyncFunctionState(QStringLiteral("NoPath"), &harness.machine, [](AsyncFunctionState *) {}, 0);
    auto *const back = new MOXState(QStringLiteral("Back"), &harness.machine);
    state->addTransition(&harness.trigger, &Trigger::fire, back);
    back->addTransition(&harness.trigger, &Trigger::fire, state);
    harness.run(state);
    QVERIFY(harness.waitActive(state));
    emit harness.trigger.fire();
    QVERIFY(harness.waitActive(back));
    emit harness.trigger.fire();
    QVERIFY(harness.waitActive(state));

    QCOMPARE(log.count(QStringLiteral("\"Hang:NoPath\" has no completion connection and no timeout - state may hang indefinitely"), QtCriticalMsg), 2);

    // A state completed inside its setup function has nothing to warn about.
    log.clear();
    Harness direct(QStringLiteral("Direct"));
    auto *const immediate = new AsyncFunctionState(QStringLiteral("Immediate"), &direct.machine, [](AsyncFunctionState *self) { self->waitComplete(); }, 0);
    // The state completes while it is still being entered, so the spy has to exist before run().
    QSignalSpy completedSpy(immediate, &WaitStateBase::completed);
    direct.run(immediate);
    QTRY_COMPARE(completedSpy.count(), 1);
    QVERIFY(!log.contains(QStringLiteral("may hang")));
}

void MOXStatesTest::skippableStateSkipsAfterTheEntry()
{
    TestLogCapture log({QStringLiteral("Utilities.MOXStateMachine")});
    Harness harness(QStringLiteral("Skip"));
    int actions = 0;
    int skipActions = 0;
    auto *const state = new SkippableAsyncState(QStringLiteral("Maybe"), &harness.machine,
        []() { return true; },
        [&actions](SkippableAsyncState *) { ++actions; },
        [&skipActions]() { ++skipActions; },
        10000);
    QSignalSpy skippedSpy(state, &SkippableAsyncState::skipped);
    QSignalSpy completedSpy(state, &WaitStateBase::completed);
    QSignalSpy advanceSpy(state, &MOXAbstractState::advance);
    // Starts at -1 so that a slot that was not called cannot be mistaken for a count of 0.
    int skippedDuringEntry = -1;
    bool timerRunningAtEntry = false;
    // Takes a snapshot at the moment of entered(). It shows that skipped() comes only after the
    // entry is done, when the timer is already running, even though the condition was true from
    // the start.
    QObject::connect(state, &QAbstractState::entered, state, [&]() {
        skippedDuringEntry = skippedSpy.count();
        timerRunningAtEntry = state->isTimerActive();
    });
    auto *const next = new MOXState(QStringLiteral("Next"), &harness.machine);
    // A skip is reported by skipped() alone, without completed() or advance(). A machine that
    // connects just those two would stay in the state when it is skipped, so the skip needs its
    // own transition.
    state->addTransition(state, &SkippableAsyncState::skipped, next);
    harness.run(state);

    QVERIFY(harness.waitActive(next));
    QCOMPARE(skippedDuringEntry, 0);
    QVERIFY(timerRunningAtEntry);
    QCOMPARE(skippedSpy.count(), 1);
    QVERIFY(state->wasSkipped());
    QCOMPARE(skipActions, 1);
    QCOMPARE(actions, 0);
    QCOMPARE(completedSpy.count(), 0);
    QCOMPARE(advanceSpy.count(), 0);
    QVERIFY(log.contains(QStringLiteral("Skip condition met, skipping \"Skip:Maybe\"")));
}

void MOXStatesTest::skippableStateRunsItsAction()
{
    TestLogCapture log({QStringLiteral("Utilities.MOXStateMachine")});
    Harness harness(QStringLiteral("Run"));
    Trigger work;
    auto *const state = new SkippableAsyncState(QStringLiteral("Work"), &harness.machine,
        []() { return false; },
        [&work](SkippableAsyncState *self) {
            self->setCompletionConnection(QObject::connect(&work, &Trigger::fire, self, &WaitStateBase::waitComplete));
        });
    QSignalSpy skippedSpy(state, &SkippableAsyncState::skipped);
    QSignalSpy advanceSpy(state, &MOXAbstractState::advance);
    harness.run(state);
    QVERIFY(harness.waitActive(state));
    emit work.fire();
    QCOMPARE(advanceSpy.count(), 1);
    // A skip is emitted some time after the entry, so the event loop gets a chance to deliver one
    // before the count of 0 is checked.
    QTest::qWait(10);
    QCOMPARE(skippedSpy.count(), 0);
    QVERIFY(!state->wasSkipped());
    QVERIFY(log.contains(QStringLiteral("Condition not met, executing \"Run:Work\"")));
}

void MOXStatesTest::functionStateRunsThenAdvances()
{
    Harness harness;
    QStringList order;
    FunctionState *const state = harness.machine.addFunctionState(QStringLiteral("Fn"), [&order]() { order << QStringLiteral("function"); });
    QObject::connect(state, &MOXAbstractState::advance, state, [&order]() { order << QStringLiteral("advance"); });
    MOXFinalState *const done = harness.machine.addFinalState(QStringLiteral("Done"));
    // The function runs during entry and advance() follows it, so this transition alone carries
    // the machine to the end without any outside signal.
    state->addTransition(state, &MOXAbstractState::advance, done);
    harness.machine.setInitialState(state);
    harness.machine.start();
    QTRY_VERIFY(!harness.machine.inProgress());
    QCOMPARE(order, (QStringList{QStringLiteral("function"), QStringLiteral("advance")}));
}

void MOXStatesTest::stateCallbacksAndLogNames()
{
    TestLogCapture log({QStringLiteral("Utilities.MOXStateMachine")});
    MOXStateMachine machine(QStringLiteral("PARAM_REQUEST_READ"), nullptr);
    auto *const send = new MOXState(QStringLiteral("Send"), &machine);
    auto *const unnamedFinal = new MOXFinalState(&machine);
    // The two ways to get an unnamed final state give different default names: the constructor
    // uses FinalState, addFinalState() uses Final.
    QCOMPARE(unnamedFinal->objectName(), QStringLiteral("FinalState"));
    QCOMPARE(machine.addFinalState()->objectName(), QStringLiteral("Final"));
    QCOMPARE(send->logName(), QStringLiteral("PARAM_REQUEST_READ:Send"));
    // Final states put their own name first, while other states put the machine name first.
    // Without a machine, as with Loose below, only the state name is left.
    QCOMPARE(unnamedFinal->logName(), QStringLiteral("FinalState:PARAM_REQUEST_READ"));
    MOXState loose(QStringLiteral("Loose"), nullptr);
    QCOMPARE(loose.logName(), QStringLiteral("Loose"));
    QCOMPARE(send->vehicle(), nullptr);

    QStringList order;
    send->setOnEntry([&order]() { order << QStringLiteral("entry"); });
    send->setOnExit([&order]() { order << QStringLiteral("exit"); });
    Trigger trigger;
    send->addTransition(&trigger, &Trigger::leave, unnamedFinal);
    machine.setInitialState(send);
    machine.start();
    QTRY_VERIFY(send->active());
    emit trigger.leave();
    QTRY_VERIFY(!machine.inProgress());

    QCOMPARE(order, (QStringList{QStringLiteral("entry"), QStringLiteral("exit")}));
    QVERIFY(log.contains(QStringLiteral("Entered \"PARAM_REQUEST_READ:Send\"")));
    QVERIFY(log.contains(QStringLiteral("Exited \"PARAM_REQUEST_READ:Send\"")));
    QVERIFY(log.contains(QStringLiteral("Entered \"FinalState:PARAM_REQUEST_READ\"")));
}

void MOXStatesTest::stateEventHandlerSwallowsEvents()
{
    MOXState state(QStringLiteral("Handler"), nullptr);
    int seen = 0;
    state.setEventHandler([&seen](QEvent *event) {
        ++seen;
        return event->type() == QEvent::Type(QEvent::User + 7);
    });
    QEvent swallowed(QEvent::Type(QEvent::User + 7));
    QVERIFY(QCoreApplication::sendEvent(&state, &swallowed));
    QEvent platform(QEvent::DynamicPropertyChange);
    (void) QCoreApplication::sendEvent(&state, &platform);
    // Both events reach the handler, including the one below QEvent::User, which the machine's own
    // handler would not be given.
    QCOMPARE(seen, 2);
}

void MOXStatesTest::machineCallbacksRunWhenNested()
{
    // A machine's own entry and exit run when it is a state of another machine.
    QStateMachine outer;
    // The third argument makes the machine a child of outer and thereby one of its states.
    // inner->start() is not called: entering it as a state of outer is what runs it and its entry
    // callback, and the leave() transition runs the exit callback.
    auto *const inner = new MOXStateMachine(QStringLiteral("Inner"), nullptr, &outer);
    auto *const innerState = new MOXState(QStringLiteral("Step"), inner);
    inner->setInitialState(innerState);
    auto *const after = new QFinalState(&outer);
    Trigger trigger;
    inner->addTransition(&trigger, &Trigger::leave, after);
    outer.setInitialState(inner);

    QStringList order;
    inner->setOnEntry([&order]() { order << QStringLiteral("entry"); });
    inner->setOnExit([&order]() { order << QStringLiteral("exit"); });
    outer.start();
    QTRY_VERIFY(innerState->active());
    emit trigger.leave();
    // The outer machine is a plain QStateMachine without inProgress(), so its end is read from
    // isRunning().
    QTRY_VERIFY(!outer.isRunning());
    QCOMPARE(order, (QStringList{QStringLiteral("entry"), QStringLiteral("exit")}));
}

// Supplies main() with a QCoreApplication, whose event loop the machines and timers need, but no
// GUI. The moc output is included after it because classes with Q_OBJECT are defined in this
// source file.
QTEST_GUILESS_MAIN(MOXStatesTest)
#include "tst_MOXStates.moc"
