#pragma once

#include "MOXState.h"

#include <QtCore/QTimer>

#include <functional>

class MOXStateMachine;

/// Runs a primary action with a bounded number of retries, then an optional fallback, then an
/// optional rollback, under an optional overall timeout; ends with advance or error according to
/// the exhausted behaviour. Leaving the state stops its timers, so no retry, timeout or rollback
/// happens after the machine has moved on. Build it with ErrorRecoveryBuilder.
class ErrorRecoveryState : public MOXState
{
    Q_OBJECT

public:
    enum ExhaustedBehavior {
        EmitError = 0,
        EmitAdvance = 1,
        WarnAndEmitError = 2,
        WarnAndEmitAdvance = 3,
    };
    Q_ENUM(ExhaustedBehavior)

    using Action = std::function<bool()>;
    using Rollback = std::function<void()>;

    ErrorRecoveryState(const QString &name, QState *parent);
    ~ErrorRecoveryState() override;

    void setAction(Action action) { _action = std::move(action); }
    void setFallback(Action fallback) { _fallback = std::move(fallback); }
    void setRollback(Rollback rollback) { _rollback = std::move(rollback); }
    void setMaxRetries(int maxRetries) { _maxRetries = maxRetries; }
    void setRetryDelay(int retryDelayMs) { _retryDelayMs = retryDelayMs; }
    void setTimeout(int timeoutMs) { _timeoutMs = timeoutMs; }
    void setExhaustedBehavior(ExhaustedBehavior behavior) { _exhaustedBehavior = behavior; }

    int maxRetries() const { return _maxRetries; }
    int retryDelay() const { return _retryDelayMs; }
    int timeout() const { return _timeoutMs; }
    ExhaustedBehavior exhaustedBehavior() const { return _exhaustedBehavior; }
    int attempt() const { return _attempt; }
    QString successfulStrategy() const { return _successfulStrategy; }
    bool isRetryPending() const { return _retryTimer.isActive(); }
    bool isTimeoutPending() const { return _timeoutTimer.isActive(); }

signals:
    void retrying(int attempt, int maxAttempts);
    void tryingFallback();
    void rollingBack();
    void succeeded();
    void exhausted();

protected:
    void onEnter() override;
    void onLeave() override;

private slots:
    void _executeAction();
    void _onTimeout();

private:
    void _handlePrimaryFailure();
    void _exhaust();

    Action _action;
    Action _fallback;
    Rollback _rollback;
    int _maxRetries = 0;
    int _retryDelayMs = 1000;
    int _timeoutMs = 0;
    ExhaustedBehavior _exhaustedBehavior = EmitError;
    int _attempt = 0;
    bool _fallbackTried = false;
    QString _successfulStrategy;
    QTimer _retryTimer;
    QTimer _timeoutTimer;
};

/// Collects the settings of an ErrorRecoveryState and creates it as a child of the machine,
/// wired to the machine's global error state.
class ErrorRecoveryBuilder
{
public:
    ErrorRecoveryBuilder(MOXStateMachine *machine, const QString &name);

    ErrorRecoveryBuilder &withAction(ErrorRecoveryState::Action action);
    ErrorRecoveryBuilder &withFallback(ErrorRecoveryState::Action fallback);
    ErrorRecoveryBuilder &withRollback(ErrorRecoveryState::Rollback rollback);
    ErrorRecoveryBuilder &withRetries(int maxRetries, int retryDelayMs = 1000);
    ErrorRecoveryBuilder &withTimeout(int timeoutMs);
    ErrorRecoveryBuilder &onExhausted(ErrorRecoveryState::ExhaustedBehavior behavior);

    ErrorRecoveryState *build() const;

private:
    MOXStateMachine *_machine = nullptr;
    QString _name;
    ErrorRecoveryState::Action _action;
    ErrorRecoveryState::Action _fallback;
    ErrorRecoveryState::Rollback _rollback;
    int _maxRetries = 0;
    int _retryDelayMs = 1000;
    int _timeoutMs = 0;
    ErrorRecoveryState::ExhaustedBehavior _exhaustedBehavior = ErrorRecoveryState::EmitError;
};
