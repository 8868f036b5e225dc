/*
 * Sends a command once the result signal is connected, then ends the wait from the vehicle's
 * answer. connectWaitSignal() has to run before onWaitEntered(), since the result can come while
 * the send is still in progress. _mavCommandResult() can also receive results of other commands,
 * so it filters by sender and command number before it calls waitComplete() or waitFailed().
 * disconnectWaitSignal() ends the listening and clears the handle, which lets a later entry
 * connect again.
 */
#include "SendMavlinkCommandState.h"

#include "MAVLinkStateVehicle.h"
#include "MOXStateMachine.h"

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
    // A second connection would handle one result twice.
    if (_connection) {
        return;
    }
    const MAVLinkStateVehicle *access = MAVLinkStateVehicle::instance();
    if (Vehicle *vehicle = this->vehicle(); vehicle && access) {
        // Connected by signature text, which is matched at run time: a changed parameter list on
        // either side still compiles but no longer connects.
        _connection = connect(access->object(vehicle), SIGNAL(mavCommandResult(uint, int, int, int, int)), this,
                              SLOT(_mavCommandResult(uint, int, int, int, int)));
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
    const MAVLinkStateVehicle *access = MAVLinkStateVehicle::instance();
    Vehicle *vehicle = this->vehicle();
    if (!vehicle || !access) {
        qCWarning(MOXStateMachineLog) << logName() << "No vehicle available";
        waitFailed();
        return;
    }
    // Any negative id selects the default component; 0 is passed on as it is.
    const int compId = (_compId < 0) ? access->defaultComponentId(vehicle) : _compId;
    // Without a result handler every ending arrives through the vehicle's mavCommandResult,
    // possibly before this call returns.
    access->sendCommand(vehicle, compId, static_cast<MAV_CMD>(_command), _params);
}

void SendMavlinkCommandState::_mavCommandResult(uint vehicleId, int targetComponent, int command, int ackResult, int failureCode)
{
    Q_UNUSED(vehicleId);
    Q_UNUSED(targetComponent);

    const MAVLinkStateVehicle *access = MAVLinkStateVehicle::instance();
    Vehicle *ownVehicle = vehicle();
    if (!sender() || !access) {
        qWarning() << "Vehicle dynamic cast on sender() failed!";
        return;
    }
    if (!moxStateMachine() || !ownVehicle || (sender() != access->object(ownVehicle)) || (command != _command)) {
        return;
    }

    const QString name = access->commandName(static_cast<MAV_CMD>(command));
    // The failure codes come first because MAV_RESULT_ACCEPTED is 0: an ackResult of 0 without a
    // real answer would otherwise read as success.
    if (failureCode == VehicleTypes::NoResponseToCommand) {
        qCDebug(MOXStateMachineLog).noquote() << QStringLiteral("%1 Command - No response from vehicle").arg(name);
        waitFailed();
    } else if (failureCode == VehicleTypes::DuplicateCommand) {
        qCWarning(MOXStateMachineLog).noquote() << QStringLiteral("%1 Command - Duplicate command pending").arg(name);
        waitFailed();
    } else if (ackResult == MAV_RESULT_ACCEPTED) {
        qCDebug(MOXStateMachineLog).noquote() << QStringLiteral("%1 Command succeeded").arg(name);
        // Directly connected receivers of success run before waitComplete() lets the machine go
        // on.
        emit success();
        waitComplete();
    } else {
        qCWarning(MOXStateMachineLog).noquote() << QStringLiteral("%1 Command failed = ack.result: %2").arg(name).arg(ackResult);
        waitFailed();
    }
}
