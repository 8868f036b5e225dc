#include "FactGroupMessageRoutes.h"

#include "FactGroup.h"

const std::vector<FactGroup *> &FactGroupMessageRoutes::groupsFor(const FactGroup &owner, uint32_t messageId)
{
    if (!_built || (_builtForVersion != owner.factGroupsVersion())) {
        _byMessageId.clear();
        _builtForVersion = owner.factGroupsVersion();
        _built = true;
    }
    auto it = _byMessageId.find(messageId);
    if (it == _byMessageId.end()) {
        std::vector<FactGroup *> takers;
        for (FactGroup *group : owner.factGroups()) {
            if (group->handlesMessage(messageId)) {
                takers.push_back(group);
            }
        }
        it = _byMessageId.insert(messageId, std::move(takers));
    }
    return it.value();
}
