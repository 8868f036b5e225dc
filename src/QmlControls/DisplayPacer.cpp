#include "DisplayPacer.h"

#include "DisplayUpdates.h"

DisplayPacer::DisplayPacer(QObject *parent)
    : QObject(parent)
{
}

DisplayPacer::~DisplayPacer()
{
    if (_pending) {
        if (DisplayUpdates *updates = DisplayUpdates::existing()) {
            updates->forget(this);
        }
    }
}

void DisplayPacer::request()
{
    if (_pending) {
        return;
    }
    DisplayUpdates *updates = DisplayUpdates::forObject(this);
    if (!updates) {
        emit due();
        return;
    }
    _setPending(true);
    updates->noteChanged(this, &DisplayPacer::_announce, DisplayUpdates::Lane::Slow);
}

void DisplayPacer::cancel()
{
    if (!_pending) {
        return;
    }
    if (DisplayUpdates *updates = DisplayUpdates::existing()) {
        updates->forget(this);
    }
    _setPending(false);
}

void DisplayPacer::_announce(QObject *object)
{
    auto *pacer = static_cast<DisplayPacer *>(object);
    pacer->_setPending(false);
    emit pacer->due();
}

void DisplayPacer::_setPending(bool pending)
{
    if (_pending != pending) {
        _pending = pending;
        emit pendingChanged();
    }
}
