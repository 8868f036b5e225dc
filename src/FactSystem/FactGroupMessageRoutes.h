#pragma once

// The child groups of a fact group that take messages of one id, in the order of
// FactGroup::factGroups(): a group is listed for an id when its handlesMessage() says so. Built
// per id on first sight and rebuilt after a child group is added, so that each message visits
// only the groups it concerns instead of every group (with many vehicles, each visit of a cold
// group object costs a cache miss). Not thread-safe; used on the owner's thread.
//
// The ids telemetry uses are below directIds: their routes are found through a table inside
// this object and one flat list of groups, without following a hash's chain of pointers.

#include <QtCore/QHash>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class FactGroup;

class FactGroupMessageRoutes
{
public:
    static constexpr uint32_t directIds = 512;

    /// The children of `owner` that take messages of this id. Valid until the next call.
    std::span<FactGroup *const> groupsFor(const FactGroup &owner, uint32_t messageId);

private:
    /// Where an id's groups are in _groups.
    struct Slot
    {
        static constexpr uint32_t notBuilt = UINT32_MAX;
        uint32_t first = 0;
        uint32_t count = notBuilt;
    };

    void _clear();
    Slot _build(const FactGroup &owner, uint32_t messageId);

    std::array<Slot, directIds> _directSlots;
    QHash<uint32_t, Slot> _otherSlots;
    std::vector<FactGroup *> _groups;
    quint64 _builtForVersion = 0;
    bool _built = false;
};
