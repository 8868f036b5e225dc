#pragma once

#include "WaitStateBase.h"

#include <functional>

/// An asynchronous wait that is skipped when its predicate holds on entry: the skip action runs
/// and skipped is emitted from the event loop (never completed or advance). Otherwise the action
/// starts the work, which completes the state through waitComplete().
class SkippableAsyncState : public WaitStateBase
{
    Q_OBJECT

public:
    using SkipPredicate = std::function<bool()>;
    using Action = std::function<void(SkippableAsyncState *)>;
    using SkipAction = std::function<void()>;

    SkippableAsyncState(const QString &name, QState *parent, SkipPredicate skipPredicate, Action action,
                        SkipAction skipAction = {}, int timeoutMs = 0);
    ~SkippableAsyncState() override;

    void setCompletionConnection(const QMetaObject::Connection &connection) { _completionConnection = connection; }
    bool wasSkipped() const { return _skipped; }

signals:
    void skipped();

protected:
    void onWaitEntered() override;
    void connectWaitSignal() override {}
    void disconnectWaitSignal() override;

private:
    SkipPredicate _skipPredicate;
    Action _action;
    SkipAction _skipAction;
    QMetaObject::Connection _completionConnection;
    bool _skipped = false;
};
