/*
 * Caches which child groups take a message id. A lookup first drops all routes if the owner's
 * version has changed, then builds the id's route if it is missing.
 */
#include "FactGroupMessageRoutes.h"

#include "FactGroup.h"

void FactGroupMessageRoutes::_clear()
{
    _directSlots.fill(Slot());
    _otherSlots.clear();
    _groups.clear();
}

FactGroupMessageRoutes::Slot FactGroupMessageRoutes::_build(const FactGroup &owner, uint32_t messageId)
{
    Slot slot;
    // A slot stores an offset, not a pointer, because _groups may reallocate as further ids append
    // to it.
    slot.first = uint32_t(_groups.size());
    for (FactGroup *group : owner.factGroups()) {
        if (group->handlesMessage(messageId)) {
            _groups.push_back(group);
        }
    }
    slot.count = uint32_t(_groups.size()) - slot.first;
    return slot;
}

std::span<FactGroup *const> FactGroupMessageRoutes::groupsFor(const FactGroup &owner, uint32_t messageId)
{
    if (!_built || (_builtForVersion != owner.factGroupsVersion())) {
        _clear();
        _builtForVersion = owner.factGroupsVersion();
        _built = true;
    }
    Slot slot;
    if (messageId < directIds) {
        slot = _directSlots[messageId];
        // notBuilt differs from a count of 0, which records that no group wants the id and spares
        // asking again.
        if (slot.count == Slot::notBuilt) {
            slot = _build(owner, messageId);
            _directSlots[messageId] = slot;
        }
    } else {
        const auto found = _otherSlots.constFind(messageId);
        if (found != _otherSlots.cend()) {
            slot = found.value();
        } else {
            slot = _build(owner, messageId);
            _otherSlots.insert(messageId, slot);
        }
    }
    if (slot.count == 0) {
        return {};
    }
    return std::span<FactGroup *const>(_groups.data() + slot.first, slot.count);
}
