#pragma once

// Long work on the GUI thread done a part at a time, so that the event loop (input, painting)
// gets its turn in between. `part` does one small part and tells whether more remain; it is
// called again and again until `budgetMs` of time are spent, then the task goes on at the next
// turn of the event loop. `done` follows the last part. cancel() (or destroying the task) stops
// it; neither callback is called afterwards.

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <functional>

class StepwiseTask : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultBudgetMs = 10;

    StepwiseTask(std::function<bool()> part, std::function<void()> done, QObject *parent = nullptr, int budgetMs = defaultBudgetMs);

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

private:
    void _turn();

    std::function<bool()> _part;
    std::function<void()> _done;
    int _budgetMs;
    bool _running = false;
    QTimer _timer;
};
