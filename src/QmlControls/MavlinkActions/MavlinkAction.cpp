/*
 * Turns one stored action definition into a command on a vehicle's queue, doing nothing when the
 * vehicle or its queue is null.
 */
#include "MavlinkAction.h"

#include "MavCommandQueue.h"
#include "Vehicle.h"

MavlinkAction::MavlinkAction(QObject *parent)
    : QObject(parent)
{
}

MavlinkAction::MavlinkAction(const Definition &definition, QObject *parent)
    : QObject(parent)
    , _definition(definition)
{
}

void MavlinkAction::sendTo(Vehicle *vehicle) const
{
    if (!vehicle || !vehicle->mavCommandQueue()) {
        return;
    }
    const auto &p = _definition.params;
    // The array is zero-based, so p[0] is the file's param1; p[4] and p[5] are widened to double
    // while the others stay float.
    vehicle->mavCommandQueue()->sendWorker(false /* COMMAND_LONG */, true /* show errors */, nullptr, _definition.componentId,
                                           static_cast<MAV_CMD>(_definition.command), static_cast<MAV_FRAME>(0), p[0], p[1], p[2], p[3],
                                           static_cast<double>(p[4]), static_cast<double>(p[5]), p[6]);
}
