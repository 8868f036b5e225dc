/*
 * Drives a fallible action through attempts, fallback and rollback until one outcome signal is
 * emitted. Entry resets the run's bookkeeping, starts the overall timer and makes the first
 * attempt at once; later attempts come from the retry timer. When the attempts are used up the
 * fallback gets one try, and if that fails too, the exhausted path rolls back and picks advance or
 * error. The overall timer can enter that same path while a retry is pending. The builder at the
 * end gathers settings and produces configured states.
 */
#include "ErrorRecoveryState.h"

#include "MOXStateMachine.h"

ErrorRecoveryState::ErrorRecoveryState(const QString &name, QState *parent)
    : MOXState(name, parent)
{
    // Single shot, because a failed attempt schedules its own successor; a repeating timer would
    // go on running the action.
    _retryTimer.setSingleShot(true);
    _timeoutTimer.setSingleShot(true);
    (void) connect(&_retryTimer, &QTimer::timeout, this, &ErrorRecoveryState::_executeAction);
    (void) connect(&_timeoutTimer, &QTimer::timeout, this, &ErrorRecoveryState::_onTimeout);
}

ErrorRecoveryState::~ErrorRecoveryState() = default;

void ErrorRecoveryState::onEnter()
{
    _attempt = 0;
    _fallbackTried = false;
    _successfulStrategy.clear();
    // Started before the first attempt, so the limit spans all attempts and the delays between
    // them. A value of 0 or less means no limit. The action runs synchronously, so the timer can
    // fire only once control is back in the event loop.
    if (_timeoutMs > 0) {
        _timeoutTimer.start(_timeoutMs);
    }
    _executeAction();
}

void ErrorRecoveryState::onLeave()
{
    // Nothing of this run may happen after the machine has moved on: no late retry, no late
    // timeout and with it no late rollback.
    _retryTimer.stop();
    _timeoutTimer.stop();
}

void ErrorRecoveryState::_executeAction()
{
    // Counts the first try as well as the retries. With _maxRetries 2, attempts 1 and 2 schedule
    // another on failure, and attempt 3 exceeds 2 and moves on to the fallback.
    ++_attempt;
    qCDebug(MOXStateMachineLog) << logName() << "attempt" << _attempt << "of" << (_maxRetries + 1);

    // An empty action counts as a failed attempt and still uses up the retries.
    if (_action && _action()) {
        // Stopped before the signals go out, so a run that has succeeded cannot time out
        // afterwards.
        _timeoutTimer.stop();
        _successfulStrategy = QStringLiteral("primary");
        qCDebug(MOXStateMachineLog) << logName() << "primary action succeeded";
        emit succeeded();
        emit advance();
        return;
    }

    if (_attempt > _maxRetries) {
        _handlePrimaryFailure();
        return;
    }

    qCDebug(MOXStateMachineLog) << logName() << "retrying in" << _retryDelayMs << "ms";
    // Announces the attempt to come, not the one that failed: after attempt 1 with two retries it
    // reports 2 of 3.
    emit retrying(_attempt + 1, _maxRetries + 1);
    _retryTimer.start(_retryDelayMs);
}

void ErrorRecoveryState::_handlePrimaryFailure()
{
    // The flag is cleared only on entry, which limits the fallback to one call per visit.
    if (_fallback && !_fallbackTried) {
        _fallbackTried = true;
        qCDebug(MOXStateMachineLog) << logName() << "trying fallback";
        emit tryingFallback();
        if (_fallback()) {
            _timeoutTimer.stop();
            _successfulStrategy = QStringLiteral("fallback");
            qCDebug(MOXStateMachineLog) << logName() << "fallback succeeded";
            emit succeeded();
            emit advance();
            return;
        }
    }
    _exhaust();
}

void ErrorRecoveryState::_exhaust()
{
    // Both timers stop before the rollback, so neither can fire into this run if the rollback
    // processes events.
    _timeoutTimer.stop();
    _retryTimer.stop();

    if (_rollback) {
        qCDebug(MOXStateMachineLog) << logName() << "executing rollback";
        emit rollingBack();
        _rollback();
    }

    emit exhausted();

    // The Warn variants emit the same signal as their plain counterparts and differ only in
    // logging at warning level.
    switch (_exhaustedBehavior) {
    case EmitError:
        qCDebug(MOXStateMachineLog) << logName() << "all options exhausted, emitting error";
        emit error();
        break;
    case EmitAdvance:
        qCDebug(MOXStateMachineLog) << logName() << "all options exhausted, continuing anyway";
        emit advance();
        break;
    case WarnAndEmitError:
        qCWarning(MOXStateMachineLog) << logName() << "all recovery options exhausted";
        emit error();
        break;
    case WarnAndEmitAdvance:
        qCWarning(MOXStateMachineLog) << logName() << "all recovery options exhausted, continuing";
        emit advance();
        break;
    default:
        // An unknown behaviour must not leave the machine waiting in this state for ever.
        qCWarning(MOXStateMachineLog) << logName() << "unknown exhausted behavior" << static_cast<int>(_exhaustedBehavior) << "- emitting error";
        emit error();
        break;
    }
}

void ErrorRecoveryState::_onTimeout()
{
    qCDebug(MOXStateMachineLog) << logName() << "operation timed out";
    _retryTimer.stop();
    // Goes straight to the exhausted path: a fallback that has not run yet is skipped, while the
    // rollback still runs.
    _exhaust();
}

ErrorRecoveryBuilder::ErrorRecoveryBuilder(MOXStateMachine *machine, const QString &name)
    : _machine(machine)
    , _name(name)
{
}

ErrorRecoveryBuilder &ErrorRecoveryBuilder::withAction(ErrorRecoveryState::Action action)
{
    _action = std::move(action);
    return *this;
}

ErrorRecoveryBuilder &ErrorRecoveryBuilder::withFallback(ErrorRecoveryState::Action fallback)
{
    _fallback = std::move(fallback);
    return *this;
}

ErrorRecoveryBuilder &ErrorRecoveryBuilder::withRollback(ErrorRecoveryState::Rollback rollback)
{
    _rollback = std::move(rollback);
    return *this;
}

ErrorRecoveryBuilder &ErrorRecoveryBuilder::withRetries(int maxRetries, int retryDelayMs)
{
    // Counts retries after the first try, so 3 allows up to four calls of the action.
    _maxRetries = maxRetries;
    _retryDelayMs = retryDelayMs;
    return *this;
}

ErrorRecoveryBuilder &ErrorRecoveryBuilder::withTimeout(int timeoutMs)
{
    _timeoutMs = timeoutMs;
    return *this;
}

ErrorRecoveryBuilder &ErrorRecoveryBuilder::onExhausted(ErrorRecoveryState::ExhaustedBehavior behavior)
{
    _exhaustedBehavior = behavior;
    return *this;
}

ErrorRecoveryState *ErrorRecoveryBuilder::build() const
{
    // The settings are copied and the builder stays unchanged, so each call yields a new,
    // independent state.
    ErrorRecoveryState *const state = new ErrorRecoveryState(_name, _machine);
    state->setAction(_action);
    state->setFallback(_fallback);
    state->setRollback(_rollback);
    state->setMaxRetries(_maxRetries);
    state->setRetryDelay(_retryDelayMs);
    state->setTimeout(_timeoutMs);
    state->setExhaustedBehavior(_exhaustedBehavior);
    // Without a machine the state is still configured, but gets no global error routing.
    if (_machine) {
        _machine->connectGlobalErrorState(state);
    }
    return state;
}
