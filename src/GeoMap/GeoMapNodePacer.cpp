/*
 * Gathers the changes of several followers into one release. The first hold() under a leader
 * starts a clock and a single-shot timer; tick(), a late hold(), the timer or the loss of the
 * leader ends the hold through _release().
 */
#include "GeoMapNodePacer.h"

GeoMapNodePacer::GeoMapNodePacer(QObject *parent)
    : QObject(parent)
{
    _fallback.setSingleShot(true);
    _fallback.setInterval(2 * kDefaultFallbackInterval);
    connect(&_fallback, &QTimer::timeout, this, &GeoMapNodePacer::_release);
}

void GeoMapNodePacer::setLeading(bool leading)
{
    if (leading == _leading) {
        return;
    }
    _leading = leading;
    emit leadingChanged();
    if (!_leading) {
        _release();
    }
}

void GeoMapNodePacer::setFallbackInterval(int interval)
{
    interval = qMax(0, interval);
    if (interval == _fallbackInterval) {
        return;
    }
    _fallbackInterval = interval;
    _fallback.setInterval(2 * interval);
    emit fallbackIntervalChanged();
}

bool GeoMapNodePacer::hold()
{
    if (!_leading) {
        return false;
    }
    if (!_holding) {
        _holding = true;
        _heldSince.start();
        _fallback.start();
        emit holdingChanged();
        return true;
    }
    // With an interval of 500 ms, a call 300 ms after the first still waits, one at 600 releases
    // everybody; with no further call the timer does so at 1000.
    if (_heldSince.elapsed() >= _fallbackInterval) {
        _release();
        return false;
    }
    return true;
}

void GeoMapNodePacer::tick()
{
    _release();
}

void GeoMapNodePacer::_release()
{
    if (!_holding) {
        return;
    }
    // Cleared before the signals, so a hold() made from a handler begins a new hold.
    _holding = false;
    _fallback.stop();
    emit holdingChanged();
    emit released();
}
