#pragma once

// A repeating tick shared by every object of one thread that asks for the same interval (the
// link-loss checks of every connected vehicle): one timer wakes the thread once an interval for
// all of them, where a timer of each would wake it once an interval for every one. Subscribing
// is connecting to tick(); a subscriber is called on every tick until it disconnects or is
// destroyed. Each subscriber is still called once an interval, so a deadline it checks on the
// tick is kept to the interval as with a timer of its own; only the phase is shared. The timer
// runs only while something is connected: the first connection starts it, and a tick that
// finds nothing connected stops it.

#include <QtCore/QObject>
#include <QtCore/QTimer>

class SharedTick : public QObject
{
    Q_OBJECT

public:
    /// The calling thread's tick of `intervalMs` (made on its first use; it lives as long as the
    /// application object, or the thread for a thread other than the application's).
    static SharedTick *forInterval(int intervalMs);

    int interval() const { return _timer.interval(); }
    bool isRunning() const { return _timer.isActive(); }

signals:
    void tick();

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    explicit SharedTick(int intervalMs, QObject *parent);
    void _fire();

    QTimer _timer;
};
