/*
 * Keeps a list of rules, one per owner, and runs them on the reading thread to collect bytes to
 * send. Changing the rules and running them share one mutex, while atomic counts let the reading
 * thread skip the lock when no rule applies. Runs that gather bytes record which rules gave them,
 * so that notSent can tell those rules before the next run replaces the record.
 */
#include "LinkWorkerAnswers.h"

#include "LinkEarlyAnswers.h"

#include <algorithm>

// Empty functions become null pointers, so later code tests the pointer alone. A replaced rule
// keeps its place in the order but gets a new unsent pointer, which is how notSent tells it from
// the old one.
void LinkWorkerAnswers::set(const void *owner, Answer answer, BurstPacketSeen seen, Due due, Unsent unsent)
{
    auto sharedUnsent = unsent ? std::make_shared<Unsent>(std::move(unsent)) : std::shared_ptr<Unsent>();
    auto shared = std::make_shared<Answer>(std::move(answer));
    auto sharedSeen = seen ? std::make_shared<BurstPacketSeen>(std::move(seen)) : std::shared_ptr<BurstPacketSeen>();
    auto sharedDue = due ? std::make_shared<Due>(std::move(due)) : std::shared_ptr<Due>();
    QMutexLocker locker(&_mutex);
    bool replaced = false;
    for (Rule &rule : _rules) {
        if (rule.owner == owner) {
            rule.answer = std::move(shared);
            rule.seen = std::move(sharedSeen);
            rule.due = std::move(sharedDue);
            rule.unsent = std::move(sharedUnsent);
            replaced = true;
            break;
        }
    }
    if (!replaced) {
        _rules.push_back(Rule{owner, std::move(shared), std::move(sharedSeen), std::move(sharedDue), std::move(sharedUnsent)});
    }
    _countLocked();
}

// Waits for a rule that is running to finish, so none of the owner's functions is called once this
// returns.
void LinkWorkerAnswers::clear(const void *owner)
{
    QMutexLocker locker(&_mutex);
    std::erase_if(_rules, [owner](const Rule &rule) { return rule.owner == owner; });
    _countLocked();
}

// Called with the mutex held after each change of the rules, or the unlocked checks would go by
// old counts.
void LinkWorkerAnswers::_countLocked()
{
    _followers.store(int(std::count_if(_rules.cbegin(), _rules.cend(), [](const Rule &rule) { return bool(rule.seen); })),
                     std::memory_order_release);
    _timed.store(int(std::count_if(_rules.cbegin(), _rules.cend(), [](const Rule &rule) { return bool(rule.due); })), std::memory_order_release);
    _count.store(int(_rules.size()), std::memory_order_release);
}

QByteArray LinkWorkerAnswers::runDue(qint64 nowNs, qint64 &nextDueNs)
{
    nextDueNs = -1;
    QByteArray sent;
    if (!hasDue()) {
        return sent;
    }
    QMutexLocker locker(&_mutex);
    _lastAnswered.clear();
    for (const Rule &rule : _rules) {
        if (!rule.due) {
            continue;
        }
        qint64 next = -1;
        const QByteArray bytes = (*rule.due)(nowNs, next);
        if (!bytes.isEmpty()) {
            sent.append(bytes);
            // Recorded even when null; notSent skips those.
            _lastAnswered.push_back(rule.unsent);
        }
        // Keeps the earliest time asked for: answers of 500, -1 and 300 give 300, and -1 stays
        // only when no rule wants another call.
        if ((next >= 0) && ((nextDueNs < 0) || (next < nextDueNs))) {
            nextDueNs = next;
        }
    }
    return sent;
}

void LinkWorkerAnswers::showBurstPacket(const char *data, qsizetype size)
{
    if (!followsBurstPackets()) {
        return;
    }
    QMutexLocker locker(&_mutex);
    for (const Rule &rule : _rules) {
        if (rule.seen) {
            (*rule.seen)(data, size);
        }
    }
}

QByteArray LinkWorkerAnswers::offer(const char *data, qsizetype size)
{
    QByteArray sent;
    if (isEmpty()) {
        return sent;
    }
    // Held while the rules run: a rule cleared on another thread is not called afterwards.
    QMutexLocker locker(&_mutex);
    _lastAnswered.clear();
    (void) LinkEarlyAnswers::forEachAnswer(data, size, [&](const mavlink_message_t &message) {
        // The first rule in the list to return bytes takes the frame, and later ones are not
        // asked. A rule that answers two frames is recorded twice and told twice by notSent.
        for (const Rule &rule : _rules) {
            const QByteArray bytes = (*rule.answer)(message);
            if (!bytes.isEmpty()) {
                sent.append(bytes);
                _lastAnswered.push_back(rule.unsent);
                return true;
            }
        }
        return false;
    });
    return sent;
}

void LinkWorkerAnswers::notSent()
{
    // The unsent functions run under this lock too, so one that set or cleared a rule would
    // deadlock.
    QMutexLocker locker(&_mutex);
    for (auto it = _lastAnswered.crbegin(); it != _lastAnswered.crend(); ++it) {
        const std::shared_ptr<Unsent> &unsent = *it;
        // A rule cleared or set anew since has nothing of it noted any more.
        const bool stillSet = unsent && std::any_of(_rules.cbegin(), _rules.cend(), [&unsent](const Rule &rule) { return rule.unsent == unsent; });
        if (stillSet) {
            (*unsent)();
        }
    }
    // A second call for the same send then tells nobody.
    _lastAnswered.clear();
}
