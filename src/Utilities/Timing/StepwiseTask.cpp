#include "StepwiseTask.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>

#include <memory>

StepwiseTask::StepwiseTask(std::function<bool()> part, std::function<void()> done, QObject *parent, int budgetMs)
    : QObject(parent)
    , _part(std::move(part))
    , _done(std::move(done))
    , _budgetMs(budgetMs)
{
    _timer.setSingleShot(true);
    _timer.setInterval(0);
    (void) connect(&_timer, &QTimer::timeout, this, &StepwiseTask::_turn);
}

void StepwiseTask::start()
{
    _running = true;
    _timer.start();
}

void StepwiseTask::runToEnd()
{
    _timer.stop();
    _running = true;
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
    _timer.stop();
}

void StepwiseTask::_turn()
{
    QElapsedTimer clock;
    clock.start();
    bool more = true;
    while (_running && more && (clock.elapsed() < _budgetMs)) {
        more = _part();
    }
    if (!_running) {
        return;
    }
    if (more) {
        _timer.start();
        return;
    }
    _running = false;
    _done();
}

void StepwiseTask::deleteInSteps(const QList<QObject *> &objects)
{
    if (objects.isEmpty()) {
        return;
    }
    auto pending = std::make_shared<QList<QPointer<QObject>>>();
    pending->reserve(objects.size());
    for (QObject *object : objects) {
        pending->append(object);
    }
    auto next = std::make_shared<qsizetype>(0);
    auto *task = new StepwiseTask(
        [pending, next]() {
            if (*next < pending->size()) {
                delete pending->at((*next)++).data();
            }
            return *next < pending->size();
        },
        {}, QCoreApplication::instance());
    task->_done = [task]() { task->deleteLater(); };
    task->start();
}
