#pragma once

#include "MOXState.h"

/// A state whose children run side by side (parallel child mode). It emits allComplete and
/// advance once the watched number of children have finished in one entry. Children added with
/// addParallelChild() are watched through their finished signal; other work can report through
/// childFinished().
class ParallelState : public MOXState
{
    Q_OBJECT

public:
    ParallelState(const QString &name, QState *parent);
    ~ParallelState() override;

    /// Watches a child state (created with this state as parent) and counts it.
    void addParallelChild(QState *child);
    void setChildrenCount(int count) { _childrenCount = count; }
    int childrenCount() const { return _childrenCount; }
    int finishedCount() const { return _finishedCount; }

public slots:
    /// Reports one finished child.
    void childFinished() { _onChildFinished(); }

signals:
    void allComplete();

protected:
    void onEnter() override;

private slots:
    void _onChildFinished();

private:
    int _childrenCount = 0;
    int _finishedCount = 0;
};
