#pragma once

// Long work on the GUI thread done a part at a time, so that the event loop (input, painting)
// gets its turn in between. `part` does one small part and tells whether more remain; it is
// called again and again until `budgetMs` of time are spent, then the task goes on at the next
// turn of the event loop. `done` follows the last part. cancel() (or destroying the task) stops
// it; neither callback is called afterwards.
//
// Tasks running at the same time (a mission being built while the one it replaces is deleted)
// share one turn: their parts take turns until the smallest budget among them is spent, so any
// number of tasks keeps the event loop waiting no longer than one would.

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <functional>

class StepwiseTask : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultBudgetMs = 10;

    StepwiseTask(std::function<bool()> part, std::function<void()> done, QObject *parent = nullptr, int budgetMs = defaultBudgetMs);
    ~StepwiseTask() override;

    /// Starts on the next turn of the event loop.
    void start();
    /// Runs every part and the end now.
    void runToEnd();
    void cancel();
    bool isRunning() const { return _running; }

    /// Deletes the objects a few at a time, starting on the next turn of the event loop (an
    /// object deleted meanwhile by someone else is skipped). For thousands of objects let go of
    /// at once, whose destruction in one go would hold the GUI thread.
    static void deleteInSteps(const QList<QObject *> &objects);
    /// As deleteLater, for objects let go of one at a time by the thousand (the items a large
    /// plan's sections take in): those let go of before the next turn of the event loop are
    /// deleted there a few at a time, not all in the one pass that runs deferred deletions.
    static void deleteSoonInSteps(QObject *object);
    /// Ends the connections a batch at a time, starting on the next turn of the event loop (one
    /// whose sender or receiver is gone meanwhile is skipped). Until then the old connections
    /// still deliver: for watches of thousands of objects let go of at once, whose slots only
    /// ask for later work.
    static void disconnectInSteps(QList<QMetaObject::Connection> connections);

    /// For the turn all running tasks share: runs one part; false when the task has ended
    /// (done, or cancelled by its part).
    bool _runPart();
    int _budget() const { return _budgetMs; }

private:

    std::function<bool()> _part;
    std::function<void()> _done;
    int _budgetMs;
    bool _running = false;
};
