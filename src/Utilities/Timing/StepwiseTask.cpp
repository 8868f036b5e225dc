/*
 * Spreads long work over turns of the event loop by calling a task's part function until it
 * returns false, then its done function. A scheduler for each thread goes round the running tasks,
 * one part each, until the turn's time budget is spent, and arms a zero timer for the rest. Tasks
 * join it through start() and leave it when they end, are cancelled, run to their end at once or
 * are destroyed. The static helpers build tasks that delete themselves, for destroying objects and
 * cutting connections piece by piece.
 */
#include "StepwiseTask.h"

#include "EventLoopShare.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QThread>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Runs the parts of every running task of its thread from one zero-interval timer.
class StepwiseScheduler : public QObject
{
public:
    // Gives the scheduler without creating one, for callers that only want to leave it. The
    // guarded pointer becomes null when the application deletes the scheduler.
    static QPointer<StepwiseScheduler> &current()
    {
        thread_local QPointer<StepwiseScheduler> scheduler;
        return scheduler;
    }
    static StepwiseScheduler *instance()
    {
        QPointer<StepwiseScheduler> &scheduler = current();
        if (!scheduler) {
            QCoreApplication *application = QCoreApplication::instance();
            const bool mainThread = application && (application->thread() == QThread::currentThread());
            scheduler = new StepwiseScheduler(mainThread ? application : nullptr);
        }
        return scheduler.data();
    }

    void add(StepwiseTask *task)
    {
        // A task started again while it is listed gets no second share of the round.
        if (!_tasks.contains(task)) {
            _tasks.append(task);
        }
        if (!_timer.isActive()) {
            _timer.start(0);
        }
    }
    void remove(StepwiseTask *task) { _tasks.removeAll(task); }

private:
    explicit StepwiseScheduler(QObject *parent)
        : QObject(parent)
    {
        _timer.setSingleShot(true);
        _timer.setInterval(0);
        (void) connect(&_timer, &QTimer::timeout, this, &StepwiseScheduler::_turn);
    }

    void _turn()
    {
        // Right after other long work (a recalculation due at the same moment), this turn
        // waits for a later pass of the event loop; a few times in a row at most, so that it is
        // never starved.
        if (_giveWay.putOff(_timer)) {
            return;
        }
        const qint64 startNs = EventLoopShare::nowNs();
        QElapsedTimer clock;
        clock.start();
        // The smallest budget among the tasks, and at most the default, holds for the whole turn,
        // since all of them share it.
        int budgetMs = StepwiseTask::defaultBudgetMs;
        for (const QPointer<StepwiseTask> &task : std::as_const(_tasks)) {
            if (task) {
                budgetMs = std::min(budgetMs, task->_budget());
            }
        }
        // One part of each task in turn; a task started or ended by a part joins or leaves the
        // next round.
        bool ran = true;
        while (ran && (clock.elapsed() < budgetMs)) {
            // Stays false when a round finds no task to run; otherwise the loop would spin until
            // the budget was spent.
            ran = false;
            // A snapshot, because a part can change _tasks during the walk; the check below skips
            // tasks removed since it was taken.
            const QList<QPointer<StepwiseTask>> round = _tasks;
            for (const QPointer<StepwiseTask> &task : round) {
                if (!task || !_tasks.contains(task)) {
                    continue;
                }
                ran = true;
                (void) task->_runPart();
                // Checked after the part, which is not interrupted: one that takes longer than the
                // budget lengthens the turn.
                if (clock.elapsed() >= budgetMs) {
                    break;
                }
            }
        }
        _tasks.removeAll(nullptr);
        EventLoopShare::noteWork(startNs);
        // With no tasks left the timer stays idle, and add() arms it again.
        if (!_tasks.isEmpty()) {
            _timer.start(0);
        }
    }

    QList<QPointer<StepwiseTask>> _tasks;
    QTimer _timer;
    EventLoopShare::GiveWay _giveWay;
};

} // namespace

StepwiseTask::StepwiseTask(std::function<bool()> part, std::function<void()> done, QObject *parent, int budgetMs)
    : QObject(parent)
    , _part(std::move(part))
    , _done(std::move(done))
    , _budgetMs(budgetMs)
{
}

StepwiseTask::~StepwiseTask()
{
    // The scheduler holds its tasks by guarded pointer: one deleted while running drops out.
    if (StepwiseScheduler *scheduler = StepwiseScheduler::current().data()) {
        scheduler->remove(this);
    }
}

void StepwiseTask::start()
{
    _running = true;
    StepwiseScheduler::instance()->add(this);
}

void StepwiseTask::runToEnd()
{
    // Taken out first, so that a part which runs an event loop is not entered again from a
    // scheduler turn. A task that was not started can be run this way too.
    if (StepwiseScheduler *scheduler = StepwiseScheduler::current().data()) {
        scheduler->remove(this);
    }
    _running = true;
    // Testing _running before each part lets a cancel() made inside one end the loop, and _done()
    // is then skipped.
    while (_running && _part()) {
    }
    if (_running) {
        _running = false;
        _done();
    }
}

void StepwiseTask::cancel()
{
    _running = false;
    if (StepwiseScheduler *scheduler = StepwiseScheduler::current().data()) {
        scheduler->remove(this);
    }
}

bool StepwiseTask::_runPart()
{
    if (!_running) {
        return false;
    }
    const bool more = _part();
    // The part may have called cancel() or runToEnd(). Going on would call _done() after a cancel,
    // or a second time after runToEnd().
    if (!_running) {
        return false;
    }
    if (more) {
        return true;
    }
    _running = false;
    if (StepwiseScheduler *scheduler = StepwiseScheduler::current().data()) {
        // Removed before _done(), so that a start() made there puts the task back in the list to
        // stay.
        scheduler->remove(this);
    }
    _done();
    return false;
}

void StepwiseTask::deleteInSteps(const QList<QObject *> &objects)
{
    if (objects.isEmpty()) {
        return;
    }
    // Guarded pointers, because deleting one object may take others with it, such as its children;
    // those become null, and deleting null does nothing.
    auto pending = std::make_shared<QList<QPointer<QObject>>>();
    pending->reserve(objects.size());
    for (QObject *object : objects) {
        pending->append(object);
    }
    auto next = std::make_shared<qsizetype>(0);
    auto *task = new StepwiseTask(
        [pending, next]() {
            if (*next < pending->size()) {
                // One object per part, with the index moved on before its destructor runs. For
                // three objects the parts return true, true and false.
                delete pending->at((*next)++).data();
            }
            return *next < pending->size();
        },
        {}, QCoreApplication::instance());
    // Set after construction because the function needs the task's own pointer. deleteLater()
    // keeps the task alive until _done() has returned.
    task->_done = [task]() { task->deleteLater(); };
    task->start();
}

void StepwiseTask::deleteSoonInSteps(QObject *object)
{
    if (!object) {
        return;
    }
    QCoreApplication *application = QCoreApplication::instance();
    // The list below is shared and has no lock, so only the application's thread uses it.
    if (!application || (QThread::currentThread() != application->thread())) {
        object->deleteLater();
        return;
    }
    // Followed from now: one deleted meanwhile with its parent is skipped.
    static QList<QPointer<QObject>> pending;
    pending.append(object);
    // Only the first object queues the call, and those added before it runs join it: three objects
    // handed over in one turn make one list of three.
    if (pending.size() == 1) {
        QMetaObject::invokeMethod(
            application,
            []() {
                QList<QObject *> objects;
                objects.reserve(pending.size());
                // Emptied before the walk, so the next object handed over counts as the first
                // again and queues a new call.
                for (const QPointer<QObject> &pendingObject : std::exchange(pending, {})) {
                    if (pendingObject) {
                        objects.append(pendingObject.data());
                    }
                }
                deleteInSteps(objects);
            },
            Qt::QueuedConnection);
    }
}

void StepwiseTask::disconnectInSteps(QList<QMetaObject::Connection> connections)
{
    if (connections.isEmpty()) {
        return;
    }
    // A disconnection is cheap: a batch of them per part keeps the clock out of the way.
    constexpr qsizetype batch = 32;
    auto pending = std::make_shared<QList<QMetaObject::Connection>>(std::move(connections));
    auto next = std::make_shared<qsizetype>(0);
    auto *task = new StepwiseTask(
        [pending, next]() {
            // For 70 connections the parts cut 32, 32 and 6, and the last returns false.
            const qsizetype end = std::min(pending->size(), *next + batch);
            for (; *next < end; ++*next) {
                (void) QObject::disconnect(pending->at(*next));
            }
            return *next < pending->size();
        },
        {}, QCoreApplication::instance());
    task->_done = [task]() { task->deleteLater(); };
    task->start();
}
