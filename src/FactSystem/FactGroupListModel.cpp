/*
 * Keeps one fact group per id reported in a vehicle's messages. A message yields its ids, and each
 * id is looked up and, if new, given a group inserted by ascending id and added to the vehicle.
 */
#include "FactGroupListModel.h"

#include "FactGroup.h"
#include "MAVLinkLib.h"
#include "Vehicle.h"

FactGroupListModel::FactGroupListModel(const char *factGroupNamePrefix, QObject *parent)
    : QmlObjectListModel(parent)
    , _factGroupNamePrefix(factGroupNamePrefix)
{
}

void FactGroupListModel::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    QList<uint> ids;
    if (!_shouldHandleMessage(message, ids)) {
        return;
    }
    for (const uint id : std::as_const(ids)) {
        (void) _findOrAddFactGroupById(vehicle, id);
    }
}

FactGroupWithId *FactGroupListModel::_findOrAddFactGroupById(Vehicle *vehicle, uint id)
{
    // Most vehicles report one battery or one set of ESCs: the group found last is asked first.
    if (_lastFound && (_lastFoundId == id)) {
        return _lastFound;
    }
    FactGroupWithId *const group = _findOrAddInList(vehicle, id);
    // Held through a QPointer, so the shortcut above fails by itself once the group is destroyed.
    _lastFound = group;
    _lastFoundId = id;
    return group;
}

FactGroupWithId *FactGroupListModel::_findOrAddInList(Vehicle *vehicle, uint id)
{
    // Stays at the end unless a larger id turns up: with ids 0 and 2, id 1 goes in at index 1.
    int insertIndex = count();
    for (int index = 0; index < count(); ++index) {
        auto *group = qobject_cast<FactGroupWithId *>(get(index));
        if (!group) {
            continue;
        }
        const uint groupId = group->id()->rawValue().toUInt();
        if (groupId == id) {
            return group;
        }
        if (groupId > id) {
            insertIndex = index;
            break;
        }
    }

    FactGroupWithId *group = _createFactGroupWithId(id);
    insert(insertIndex, group);
    if (vehicle) {
        // The cast is needed because FactGroup, not Vehicle, grants this class access.
        static_cast<FactGroup *>(vehicle)->_addFactGroup(group, QStringLiteral("%1%2").arg(QLatin1String(_factGroupNamePrefix)).arg(id));
    }
    return group;
}
