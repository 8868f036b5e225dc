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

void DisplayPacer::setFact(Fact *fact)
{
    if (_fact == fact) {
        return;
    }
    if (_fact) {
        (void) disconnect(_fact, nullptr, this, nullptr);
    }
    _fact = fact;
    if (fact) {
        (void) connect(fact, &Fact::displayedRawValueChanged, this, &DisplayPacer::request);
        (void) connect(fact, &Fact::valueChanged, this, &DisplayPacer::request);
        (void) connect(fact, &Fact::cookedValuesChanged, this, &DisplayPacer::request);
    }
    emit factChanged();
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
