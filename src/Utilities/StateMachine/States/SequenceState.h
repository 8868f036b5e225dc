#pragma once

#include "MOXState.h"

#include <functional>

/// Runs named steps in order, one per event-loop pass, and stops at the first failing step
/// (error); advance when all have run. A step without an action counts as a success.
class SequenceState : public MOXState
{
    Q_OBJECT

public:
    using Step = std::function<bool()>;

    SequenceState(const QString &name, QState *parent);
    ~SequenceState() override;

    void addStep(const QString &stepName, Step action);
    int stepCount() const { return static_cast<int>(_steps.size()); }
    QString failedStep() const { return _failedStep; }

signals:
    void stepCompleted(const QString &stepName, int index);

protected:
    void onEnter() override;
    void onLeave() override;

private slots:
    void _executeNextStep();

private:
    QList<QPair<QString, Step>> _steps;
    int _currentIndex = -1;
    QString _failedStep;
    quint64 _run = 0;
};
