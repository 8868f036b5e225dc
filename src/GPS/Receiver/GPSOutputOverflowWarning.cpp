/*
 * A new non-zero count sets the text and schedules the task that empties it; textChanged() fires
 * only when the text differs.
 */
#include "GPSOutputOverflowWarning.h"

GPSOutputOverflowWarning::GPSOutputOverflowWarning(RuntimeScheduler *scheduler, QObject *parent)
    : QObject(parent)
    , _clearTask(scheduler, this)
{
}

void GPSOutputOverflowWarning::update(quint64 droppedCount, GPSReceiverStatusText::OverflowSession session)
{
    if ((droppedCount == 0) || (droppedCount == _lastDropped)) {
        return;
    }
    _lastDropped = droppedCount;
    _setText(GPSReceiverStatusText::overflowWarning(session));
    (void) _clearTask.schedule(kHold, [this]() { _setText(QString()); });
}

void GPSOutputOverflowWarning::reset()
{
    // Zeroing the count lets the next session warn even if it reaches the same number.
    _lastDropped = 0;
    _clearTask.cancel();
    _setText(QString());
}

void GPSOutputOverflowWarning::_setText(const QString &text)
{
    if (_text != text) {
        _text = text;
        emit textChanged();
    }
}
