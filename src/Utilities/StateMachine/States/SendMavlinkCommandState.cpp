#include "SendMavlinkCommandState.h"

#include "MOXStateMachine.h"
#include "MavCommandQueue.h"
#include "Vehicle.h"

SendMavlinkCommandState::SendMavlinkCommandState(QState *parent, MAV_CMD command, int timeoutMs, int compId)
    : WaitStateBase(QStringLiteral("SendMavlinkCommandState"), parent, timeoutMs)
    , _command(command)
    , _compId(compId)
{
}

SendMavlinkCommandState::~SendMavlinkCommandState() = default;

void SendMavlinkCommandState::setParams(float param1, float param2, float param3, float param4, float param5, float param6, float param7)
{
    const float params[7] = {param1, param2, param3, param4, param5, param6, param7};
    std::copy(std::begin(params), std::end(params), std::begin(_params));
}

void SendMavlinkCommandState::connectWaitSignal()
{
    if (_connection) {
        return;
    }
    if (Vehicle *vehicle = this->vehicle()) {
        _connection = connect(vehicle, &Vehicle::mavCommandResult, this, &SendMavlinkCommandState::_mavCommandResult);
    }
}

void SendMavlinkCommandState::disconnectWaitSignal()
{
    if (_connection) {
        (void) disconnect(_connection);
        _connection = QMetaObject::Connection();
    }
}

void SendMavlinkCommandState::onWaitEntered()
{
    Vehicle *vehicle = this->vehicle();
    if (!vehicle) {
        qCWarning(MOXStateMachineLog) << logName() << "No vehicle available";
        waitFailed();
        return;
    }
    const int compId = (_compId < 0) ? vehicle->defaultComponentId() : _compId;
    // Without a result handler every ending arrives through the vehicle's mavCommandResult,
    // possibly before this call returns.
    vehicle->sendCommandLong(compId, static_cast<MAV_CMD>(_command), false, _params[0], _params[1], _params[2], _params[3], _params[4],
                             _params[5], _params[6]);
}

void SendMavlinkCommandState::_mavCommandResult(uint vehicleId, int targetComponent, int command, int ackResult, int failureCode)
{
    Q_UNUSED(vehicleId);
    Q_UNUSED(targetComponent);

    Vehicle *senderVehicle = qobject_cast<Vehicle *>(sender());
    if (!senderVehicle) {
        qWarning() << "Vehicle dynamic cast on sender() failed!";
        return;
    }
    if (!moxStateMachine() || (senderVehicle != vehicle()) || (command != _command)) {
        return;
    }

    const QString name = MavCommandQueue::friendlyCommandName(static_cast<MAV_CMD>(command));
    if (failureCode == VehicleTypes::NoResponseToCommand) {
        qCDebug(MOXStateMachineLog).noquote() << QStringLiteral("%1 Command - No response from vehicle").arg(name);
        waitFailed();
    } else if (failureCode == VehicleTypes::DuplicateCommand) {
        qCWarning(MOXStateMachineLog).noquote() << QStringLiteral("%1 Command - Duplicate command pending").arg(name);
        waitFailed();
    } else if (ackResult == MAV_RESULT_ACCEPTED) {
        qCDebug(MOXStateMachineLog).noquote() << QStringLiteral("%1 Command succeeded").arg(name);
        emit success();
        waitComplete();
    } else {
        qCWarning(MOXStateMachineLog).noquote() << QStringLiteral("%1 Command failed = ack.result: %2").arg(name).arg(ackResult);
        waitFailed();
    }
}
