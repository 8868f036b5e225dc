/*
 * Hands out one repeating timer per thread and interval, started by a connection to tick() and
 * stopped by a firing that finds none. Each thread has its own table of guarded pointers, so a
 * tick that was destroyed is replaced at the next request.
 */
#include "SharedTick.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QMetaMethod>
#include <QtCore/QPointer>
#include <QtCore/QThread>

SharedTick *SharedTick::forInterval(int intervalMs)
{
    thread_local QHash<int, QPointer<SharedTick>> ticks;
    QPointer<SharedTick> &tick = ticks[intervalMs];
    if (!tick) {
        QCoreApplication *application = QCoreApplication::instance();
        const bool applicationThread = application && (application->thread() == QThread::currentThread());
        tick = new SharedTick(intervalMs, applicationThread ? application : nullptr);
        if (!applicationThread) {
            (void) connect(QThread::currentThread(), &QThread::finished, tick.data(), &QObject::deleteLater);
        }
    }
    return tick.data();
}

SharedTick::SharedTick(int intervalMs, QObject *parent)
    : QObject(parent)
{
    _timer.setInterval(intervalMs);
    (void) connect(&_timer, &QTimer::timeout, this, &SharedTick::_fire);
}

void SharedTick::connectNotify(const QMetaMethod &signal)
{
    QObject::connectNotify(signal);
    // Connections to other signals, such as destroyed(), do not start the timer.
    if ((signal == QMetaMethod::fromSignal(&SharedTick::tick)) && !_timer.isActive()) {
        _timer.start();
    }
}

void SharedTick::_fire()
{
    // Checked here and not on disconnecting, so the timer wakes once more after the last
    // subscriber leaves.
    if (!isSignalConnected(QMetaMethod::fromSignal(&SharedTick::tick))) {
        _timer.stop();
        return;
    }
    emit tick();
}
