#pragma once

// The child groups of a fact group that take messages of one id, in the order of
// FactGroup::factGroups(): a group is listed for an id when its handlesMessage() says so. Built
// per id on first sight and rebuilt after a child group is added, so that each message visits
// only the groups it concerns instead of every group (with many vehicles, each visit of a cold
// group object costs a cache miss). Not thread-safe; used on the owner's thread.

#include <QtCore/QHash>

#include <cstdint>
#include <vector>

class FactGroup;

class FactGroupMessageRoutes
{
public:
    /// The children of `owner` that take messages of this id. Valid until the next call.
    const std::vector<FactGroup *> &groupsFor(const FactGroup &owner, uint32_t messageId);

private:
    QHash<uint32_t, std::vector<FactGroup *>> _byMessageId;
    quint64 _builtForVersion = 0;
    bool _built = false;
};
