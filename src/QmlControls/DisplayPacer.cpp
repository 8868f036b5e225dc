/*
 * Merges repeated change notices into single due() signals, with _pending marking that a callback
 * is outstanding. request() registers with DisplayUpdates, which later calls _announce(); cancel()
 * and the destructor withdraw that registration. Watched facts feed the same request() through
 * connections that _followFacts() rebuilds whenever the set changes.
 */
#include "DisplayPacer.h"

#include "DisplayUpdates.h"

DisplayPacer::DisplayPacer(QObject *parent)
    : QObject(parent)
{
}

DisplayPacer::~DisplayPacer()
{
    // A waiting registration holds this object's pointer, so it is withdrawn before the object
    // goes away.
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
        // With no updates object, the signal is emitted inside this call and _pending stays false.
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
    _fact = fact;
    // Reconnecting does not itself request a turn; factChanged is the notice that a different fact
    // is now followed.
    _followFacts();
    emit factChanged();
}

QList<QObject *> DisplayPacer::facts() const
{
    QList<QObject *> facts;
    for (const QPointer<Fact> &fact : _facts) {
        if (fact) {
            facts.append(fact.data());
        }
    }
    return facts;
}

void DisplayPacer::setFacts(const QList<QObject *> &objects)
{
    QList<QPointer<Fact>> facts;
    for (QObject *object : objects) {
        if (auto *fact = qobject_cast<Fact *>(object)) {
            facts.append(fact);
        }
    }
    if (facts == _facts) {
        return;
    }
    _facts = facts;
    _followFacts();
    emit factsChanged();
}

void DisplayPacer::_followFacts()
{
    for (const QPointer<Fact> &fact : std::as_const(_followed)) {
        if (fact) {
            (void) disconnect(fact, nullptr, this, nullptr);
        }
    }
    _followed.clear();
    QList<QPointer<Fact>> wanted = _facts;
    wanted.prepend(_fact);
    for (const QPointer<Fact> &fact : std::as_const(wanted)) {
        // A fact named both singly and in the list, or listed twice, is connected once; a null or
        // destroyed one is skipped.
        if (!fact || _followed.contains(fact)) {
            continue;
        }
        _followed.append(fact);
        (void) connect(fact, &Fact::displayedRawValueChanged, this, &DisplayPacer::request);
        (void) connect(fact, &Fact::valueChanged, this, &DisplayPacer::request);
        (void) connect(fact, &Fact::cookedValuesChanged, this, &DisplayPacer::request);
    }
}

void DisplayPacer::_announce(QObject *object)
{
    auto *pacer = static_cast<DisplayPacer *>(object);
    // Cleared before due() so that a handler calling request() can queue another turn instead of
    // being turned away as already pending.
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
