#pragma once

#include "MOXState.h"

#include <functional>

/// Tries named strategies in order, one per event-loop pass, until one succeeds (advance); when
/// all have failed it emits error. An empty strategy action counts as a failure.
class FallbackChainState : public MOXState
{
    Q_OBJECT

public:
    using Strategy = std::function<bool()>;

    FallbackChainState(const QString &name, QState *parent);
    ~FallbackChainState() override;

    void addStrategy(const QString &strategyName, Strategy action);
    int strategyCount() const { return static_cast<int>(_strategies.size()); }
    QString successfulStrategy() const { return _successfulStrategy; }

signals:
    void tryingStrategy(const QString &name, int index, int total);
    void strategyFailed(const QString &name);
    void strategySucceeded(const QString &name);

protected:
    void onEnter() override;
    void onLeave() override;

private slots:
    void _tryNextStrategy();

private:
    QList<QPair<QString, Strategy>> _strategies;
    int _currentIndex = -1;
    QString _successfulStrategy;
    quint64 _run = 0;
};
