#include "DisplayUpdates.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QThread>

#include <algorithm>

namespace DisplayUpdatesDetail {

QPointer<DisplayUpdates> updates;

} // namespace DisplayUpdatesDetail

DisplayUpdates *DisplayUpdates::existing()
{
    return DisplayUpdatesDetail::updates;
}

DisplayUpdates *DisplayUpdates::instance()
{
    QPointer<DisplayUpdates> &updates = DisplayUpdatesDetail::updates;
    if (!updates) {
        QCoreApplication *application = QCoreApplication::instance();
        if (!application || (QThread::currentThread() != application->thread())) {
            return nullptr;
        }
        updates = new DisplayUpdates(application);
    }
    return updates;
}

DisplayUpdates *DisplayUpdates::forObject(const QObject *object)
{
    QThread *current = QThread::currentThread();
    if (object->thread() != current) {
        return nullptr;
    }
    DisplayUpdates *updates = instance();
    return (updates && updates->thread() == current) ? updates : nullptr;
}

DisplayUpdates::DisplayUpdates(QObject *parent)
    : QObject(parent)
{
    _timer.setSingleShot(true);
    _timer.setInterval(latestMs);
    (void) connect(&_timer, &QTimer::timeout, this, &DisplayUpdates::announceNow);
}

void DisplayUpdates::noteChanged(QObject *object, Announce announce)
{
    if (_waiting.empty()) {
        _firstNoted.start();
    }
    _waiting.push_back(Waiting{object, announce});
    if (!_timer.isActive()) {
        _timer.start();
    }
}

void DisplayUpdates::announceIfDue()
{
    if (!_waiting.empty() && _firstNoted.isValid() && _firstNoted.elapsed() >= frameIntervalMs) {
        announceNow();
    }
}

void DisplayUpdates::forget(QObject *object)
{
    _waiting.erase(std::remove_if(_waiting.begin(), _waiting.end(), [object](const Waiting &waiting) { return waiting.object == object; }),
                   _waiting.end());
    for (Waiting &waiting : _announcing) {
        if (waiting.object == object) {
            waiting.object = nullptr;
        }
    }
}

void DisplayUpdates::announceNow()
{
    _timer.stop();
    // A receiver may change values again meanwhile (they wait for the next frame) or delete
    // objects (forget() clears them from the list being announced).
    _announcing.swap(_waiting);
    for (size_t i = 0; i < _announcing.size(); ++i) {
        const Waiting waiting = _announcing[i];
        if (waiting.object) {
            waiting.announce(waiting.object);
        }
    }
    _announcing.clear();  // its memory is kept for the next frame
}
