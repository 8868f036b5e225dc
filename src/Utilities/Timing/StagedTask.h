#pragma once

// Work made of a few stages of some milliseconds each on the GUI thread (a large plan taken into
// its views, then announced), one stage per pass of the event loop, so that input and painting
// get their turn between two stages. The first stage runs in a later pass than the one that
// started the task, and a stage waits for a later pass when other long work has just run in this
// one. finish() runs the stages still to come at once, for a caller that needs the work whole
// before it goes on; cancel() (or destroying the task) drops them.

#include "EventLoopShare.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <functional>

class StagedTask : public QObject
{
    Q_OBJECT

public:
    explicit StagedTask(QList<std::function<void()>> stages, QObject *parent = nullptr);

    /// The first stage runs on a later pass of the event loop.
    void start();
    /// Runs every stage still to come now (also from within a stage).
    void finish();
    void cancel();
    bool isRunning() const { return _next < _stages.count(); }

private:
    void _runNextStage();
    /// Once no stage is to come: the stages, and what they hold on to, are let go of (a task
    /// kept after its end keeps nothing of the work it did).
    void _releaseIfEnded();

    QList<std::function<void()>> _stages;
    qsizetype _next = 0;
    QTimer _timer;
    EventLoopShare::GiveWay _giveWay;
};
