#include "LinkWorkerAnswers.h"

#include "LinkEarlyAnswers.h"

#include <algorithm>

void LinkWorkerAnswers::set(const void *owner, Answer answer)
{
    auto shared = std::make_shared<Answer>(std::move(answer));
    QMutexLocker locker(&_mutex);
    for (Rule &rule : _rules) {
        if (rule.owner == owner) {
            rule.answer = std::move(shared);
            return;
        }
    }
    _rules.push_back(Rule{owner, std::move(shared)});
    _count.store(int(_rules.size()), std::memory_order_release);
}

void LinkWorkerAnswers::clear(const void *owner)
{
    QMutexLocker locker(&_mutex);
    std::erase_if(_rules, [owner](const Rule &rule) { return rule.owner == owner; });
    _count.store(int(_rules.size()), std::memory_order_release);
}

QByteArray LinkWorkerAnswers::offer(const char *data, qsizetype size)
{
    QByteArray sent;
    if (isEmpty()) {
        return sent;
    }
    // Held while the rules run: a rule cleared on another thread is not called afterwards.
    QMutexLocker locker(&_mutex);
    (void) LinkEarlyAnswers::forEachAnswer(data, size, [&](const mavlink_message_t &message) {
        for (const Rule &rule : _rules) {
            const QByteArray bytes = (*rule.answer)(message);
            if (!bytes.isEmpty()) {
                sent.append(bytes);
                return true;
            }
        }
        return false;
    });
    return sent;
}
