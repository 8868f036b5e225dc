#pragma once

#include "MOXState.h"

#include <QtCore/QTimer>

#include <functional>

/// Runs an action until it succeeds, up to maximum retries + 1 times per entry with a delay in
/// between. When the retries run out it emits exhausted and then error, or skipped and advance,
/// as chosen. Leaving the state stops a pending retry.
class RetryState : public MOXState
{
    Q_OBJECT

public:
    enum ExhaustedBehavior {
        EmitError = 0,
        EmitAdvance = 1,
    };
    Q_ENUM(ExhaustedBehavior)

    RetryState(const QString &name, QState *parent, std::function<bool()> action, int maxRetries = 0,
               int retryDelayMs = 1000, ExhaustedBehavior exhaustedBehavior = EmitError);
    ~RetryState() override;

    int attempt() const { return _attempt; }
    bool wasSkipped() const { return _skipped; }
    bool isRetryPending() const { return _retryTimer.isActive(); }

signals:
    void retrying(int attempt, int maxAttempts);
    void succeeded();
    void exhausted();
    void skipped();

protected:
    void onEnter() override;
    void onLeave() override;

private slots:
    void _executeAction();

private:
    std::function<bool()> _action;
    int _maxRetries = 0;
    int _retryDelayMs = 1000;
    ExhaustedBehavior _exhaustedBehavior = EmitError;
    int _attempt = 0;
    bool _skipped = false;
    QTimer _retryTimer;
};
