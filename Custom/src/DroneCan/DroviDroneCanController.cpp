/*
 * Runs one CAN forwarding session and, inside it, one operation at a time on a selected module.
 * start() asks the autopilot for forwarding, _tick() waits for the acknowledgement and then picks
 * a free node ID, and readNode() must complete a list before canWrite() allows writing, saving or
 * restarting. Requests go through _request() and _sendRequest() to _sendNextFrame(), and replies
 * come back through _mavlinkMessageReceived(), the node's listener callbacks and the pending
 * handler. _finish() ends an operation and _stopSession() ends the session. Raising _generation
 * makes delayed requests and replies from an earlier state lapse.
 */
#include "DroviDroneCanController.h"

#include "DroviDroneCanParameter.h"
#include "Fact.h"
#include "LinkInterface.h"
#include "MAVLinkLib.h"
#include "MAVLinkProtocol.h"
#include "MultiVehicleManager.h"
#include "ParameterManager.h"
#include "QmlObjectListModel.h"
#include "QtRuntimeScheduler.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QTimer>

#include <algorithm>
#include <chrono>

MOX_LOGGING_CATEGORY(DroviDroneCanControllerLog, "Drovi.DroneCan.DroviDroneCanController")

using namespace DroviDroneCan;

// Shared by all controllers and keyed by vehicle, so that a second controller cannot start
// forwarding on an aircraft that already has a session. The key serves for lookup alone and is not
// dereferenced, so it still works after the vehicle is gone.
QHash<Vehicle *, DroviDroneCanController *> DroviDroneCanController::_forwardingRegistry;

namespace {

constexpr int kNodeStatusType = 341;
constexpr int kGetNodeInfoType = 1;
constexpr int kRestartNodeType = 5;
constexpr int kExecuteOpcodeType = 10;
constexpr int kGetSetType = 11;
constexpr uint8_t kRequestPriority = 24;
constexpr int kModeOffline = 7;
// Handed to the node at construction and checked again in transferReceived() before a payload is
// used.
constexpr int kMaxReceivedPayload = 376;
constexpr int kArenaBytes = 32768;

// Used for both directions: _sendRequest() needs the signature to submit a request,
// acceptTransfer() to admit its response. A service missing here ends with the "Unsupported"
// message before anything is queued.
std::optional<uint64_t> signatureOf(int dataTypeId)
{
    switch (dataTypeId) {
    case kGetNodeInfoType:
        return 0xEE468A8121C46A9Eull;
    case kRestartNodeType:
        return 0x569E05394A3017F0ull;
    case kExecuteOpcodeType:
        return 0x3B131AC5EB69D2CDull;
    case kGetSetType:
        return 0xA7B622F939D1A4D5ull;
    default:
        return std::nullopt;
    }
}

// Kept out of signatureOf() because NodeStatus is an unsolicited broadcast, admitted without a
// pending request.
constexpr uint64_t kNodeStatusSignature = 0x0F0868D0C1A7C6F1ull;

/// RestartNode's magic number 0xACCE551B1E, least significant byte first.
const QByteArray &restartMagic()
{
    static const QByteArray magic = QByteArray::fromHex("1e1b55ceac");
    return magic;
}

} // namespace

DroviDroneCanController::DroviDroneCanController(QObject *parent)
    : DroviDroneCanController(Timings{}, parent)
{
}

// Members are initialised in the order of their declaration, so _scheduler must stay declared
// before _clockStartUs and the two tasks that use it.
DroviDroneCanController::DroviDroneCanController(const Timings &timings, QObject *parent, RuntimeScheduler *scheduler)
    : QObject(parent)
    , _timings(timings)
    , _node(kArenaBytes, kMaxReceivedPayload)
    , _scheduler(scheduler ? scheduler : new QtRuntimeScheduler(this))
    , _clockStartUs(_scheduler->nowUs())
    , _tickTask(_scheduler, this)
    , _transmitTask(_scheduler, this)
    , _parameters(new QmlObjectListModel(this))
{
    // A null sender installs the vehicle's own send, so _send is callable before any session can
    // start.
    setLinkSender(nullptr);
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    connect(manager, &MultiVehicleManager::activeVehicleChanged, this, &DroviDroneCanController::_setVehicle);
    connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, this,
            &DroviDroneCanController::_mavlinkMessageReceived);
    _node.init(0, this);
    _setVehicle(manager->activeVehicle());
    emit changed();
}

DroviDroneCanController::~DroviDroneCanController()
{
    stop();
    // stop() has already removed the entry of a running session. This sweep ensures that no entry
    // keeps pointing at a destroyed controller.
    _forwardingRegistry.removeIf([this](const auto &entry) { return entry.value() == this; });
}

void DroviDroneCanController::setLinkSender(LinkSender sender)
{
    if (!sender) {
        sender = [](Vehicle *vehicle, LinkInterface *link, const mavlink_message_t &message) {
            return vehicle->sendMessageOnLinkThreadSafe(link, message);
        };
    }
    _send = std::move(sender);
}

qint64 DroviDroneCanController::_now() const
{
    // Milliseconds since construction. The deadlines and node status times are on this clock,
    // while _lastFrameUs holds raw scheduler microseconds, so the two must not be mixed.
    return (_scheduler->nowUs() - _clockStartUs) / 1000;
}

// ---- properties ----

bool DroviDroneCanController::available() const
{
    Vehicle *vehicle = _vehicle.data();
    return vehicle && !vehicle->armed() && vehicle->parameterManager() && vehicle->parameterManager()->parametersReady()
        && !vehicle->vehicleLinkManager()->communicationLost();
}

bool DroviDroneCanController::_uniqueIdUsable() const
{
    // A unique ID of the wrong length or made of zeros alone cannot tell one module from another.
    // Its parameters can still be read, but canWrite() stays false.
    return (_uniqueId.size() == kUniqueIdBytes) && (_uniqueId.count('\0') != kUniqueIdBytes);
}

bool DroviDroneCanController::canWrite() const
{
    // A complete list is required, so a timeout, a mismatch or a restart that clears _listComplete
    // blocks changes until the module is read again.
    return _sessionUsable() && !_busy && _listComplete && _nodeOnline(_selectedNode) && _uniqueIdUsable();
}

bool DroviDroneCanController::unsaved() const
{
    // Keyed by unique ID rather than node ID, so the mark follows the module if it returns under
    // another number. It outlasts the session but is dropped when the vehicle changes.
    return !_uniqueId.isEmpty() && _unsavedIds.contains(_uniqueId);
}

QString DroviDroneCanController::identity() const
{
    if (_selectedNode == 0) {
        return QString();
    }
    // The name and the unique ID are filled in by one call, so a "%4" inside a module's name is
    // not taken for a placeholder.
    return tr("CAN %1 / node %2 / %3 / UID %4")
        .arg(_port)
        .arg(_selectedNode)
        .arg(displayText(_nodeName), QString::fromLatin1(_uniqueId.toHex()));
}

QVariantList DroviDroneCanController::nodes() const
{
    QVariantList list;
    for (auto it = _nodeTable.cbegin(); it != _nodeTable.cend(); ++it) {
        const QString state = _nodeOnline(it.key()) ? tr("online") : tr("offline");
        list.append(QVariantMap{{QStringLiteral("nodeId"), it.key()},
                                {QStringLiteral("label"), tr("Node %1 (%2)").arg(it.key()).arg(state)}});
    }
    return list;
}

// ---- vehicle ----

void DroviDroneCanController::_setVehicle(Vehicle *vehicle)
{
    // Must run before _vehicle changes: the stop command goes to the old aircraft over the old
    // session link.
    if (_active) {
        _stopSession(tr("Aircraft changed. The previous session stopped; transmitted writes, saves or restarts remain unconfirmed."));
    }
    for (const QMetaObject::Connection &connection : std::as_const(_vehicleConnections)) {
        disconnect(connection);
    }
    _vehicleConnections.clear();
    _vehicle = vehicle;
    _unsavedIds.clear();
    if (vehicle) {
        // Qt clears QPointers before it emits destroyed, so _forwardingVehicle is already null
        // here. The stop then sends nothing to the dying vehicle but still removes the registry
        // entry through _registryKey.
        _vehicleConnections << connect(vehicle, &QObject::destroyed, this, [this]() { _setVehicle(nullptr); });
        _vehicleConnections << connect(vehicle, &Vehicle::armedChanged, this, &DroviDroneCanController::_vehicleStateChanged);
        VehicleLinkManager *links = vehicle->vehicleLinkManager();
        _vehicleConnections << connect(links, &VehicleLinkManager::primaryLinkChanged, this,
                                       &DroviDroneCanController::_vehicleStateChanged);
        _vehicleConnections << connect(links, &VehicleLinkManager::communicationLostChanged, this,
                                       &DroviDroneCanController::_vehicleStateChanged);
        if (ParameterManager *parameters = vehicle->parameterManager()) {
            _vehicleConnections << connect(parameters, &ParameterManager::parametersReadyChanged, this,
                                           &DroviDroneCanController::_vehicleStateChanged);
        }
    }
    emit changed();
}

void DroviDroneCanController::_vehicleStateChanged()
{
    if (_active && !_sessionUsable()) {
        _stopSession(tr("Aircraft armed or connection changed. Session stopped; transmitted changes may have completed."));
    }
    emit changed();
}

// Asked again before each delayed step, since the conditions checked by start() can change in
// between. It also fails when the port's driver or protocol parameter is edited, or when the
// vehicle moves to another primary link, even if the old link is still connected.
bool DroviDroneCanController::_sessionUsable() const
{
    if (!_active || !available()) {
        return false;
    }
    const SharedLinkInterfacePtr link = _sessionLink.lock();
    if (!link || !link->isConnected() || !_driverFact || !_protocolFact) {
        return false;
    }
    if ((_driverFact->rawValue().toInt() != _driverIndex) || (_protocolFact->rawValue().toInt() != 1)) {
        return false;
    }
    return (_vehicle.data() == MultiVehicleManager::instance()->activeVehicle())
        && (_vehicle->vehicleLinkManager()->primaryLink() == link);
}

bool DroviDroneCanController::_nodeOnline(int node) const
{
    // With the default 3000 ms window, a node last heard at 10000 is online up to and including
    // 13000. One that reports the offline mode counts as offline at once.
    const auto it = _nodeTable.constFind(node);
    return (it != _nodeTable.cend()) && (_now() - it->lastStatusMs <= _timings.onlineWindowMs) && (it->mode != kModeOffline);
}

// ---- session ----

bool DroviDroneCanController::start(int port)
{
    if (_active || !available() || (port < 1) || (port > 3)) {
        return false;
    }
    Vehicle *vehicle = _vehicle.data();
    ParameterManager *parameters = vehicle->parameterManager();
    const int component = vehicle->defaultComponentId();
    // The port names a driver and the driver names the protocol. For port 2 with CAN_P2_DRIVER =
    // 1, the parameter checked is CAN_D1_PROTOCOL, which must be 1. A driver below 1 means that
    // the port has none.
    const QString driverName = QStringLiteral("CAN_P%1_DRIVER").arg(port);
    if (!parameters->parameterExists(component, driverName)) {
        _finish(tr("This CAN port is unavailable. Configure device interfaces first."));
        return false;
    }
    Fact *driver = parameters->getParameter(component, driverName);
    const int driverIndex = driver->rawValue().toInt();
    const QString protocolName = QStringLiteral("CAN_D%1_PROTOCOL").arg(driverIndex);
    if ((driverIndex < 1) || !parameters->parameterExists(component, protocolName)
        || (parameters->getParameter(component, protocolName)->rawValue().toInt() != 1)) {
        _finish(tr("Enable a DroneCAN protocol driver on this port, then restart the flight controller if required."));
        return false;
    }
    // The registry catches other controllers. The pending command check catches a forwarding
    // request that is already in flight to this autopilot from elsewhere in the program.
    if (_forwardingRegistry.contains(vehicle)
        || vehicle->isMavCommandPending(vehicle->defaultComponentId(), MAV_CMD(DroviCanTunnel::kForwardCommand))) {
        _finish(tr("Another CAN forwarding session is using this aircraft."));
        return false;
    }
    const SharedLinkInterfacePtr link = vehicle->vehicleLinkManager()->primaryLink();
    if (!link || !link->isConnected()) {
        return false;
    }

    // Parameters and nodes of the previous session stay visible after a stop and are cleared only
    // here, once the checks have passed. A refused start therefore leaves them in place.
    _resetNode();
    _nodeTable.clear();
    _transferIds.clear();
    _sessionLink = link;
    _driverFact = driver;
    _protocolFact = parameters->getParameter(component, protocolName);
    _driverIndex = driverIndex;
    _port = port;
    _active = true;
    _acknowledged = false;
    // Stays set through acknowledgement and node ID choice, and is released by the _finish() call
    // in _tick() that reports discovery as ready.
    _busy = true;
    _node.init(0, this);
    _inputDrops.fill(0);
    // Held apart from _vehicle so that the stop command reaches the aircraft where forwarding was
    // started.
    _forwardingVehicle = vehicle;
    _registryKey = vehicle;
    _forwardingRegistry.insert(vehicle, this);
    _message = tr("Requesting CAN forwarding, then listening for occupied node IDs.");
    qCDebug(DroviDroneCanControllerLog) << "start: port" << port << "driver" << driverIndex;
    _sendForwarding(port);
    _tickTask.scheduleRepeating(std::chrono::milliseconds(_timings.tickMs), [this]() { _tick(); });
    emit changed();
    return true;
}

void DroviDroneCanController::stop()
{
    if (_active) {
        _stopSession(tr("Session stopped. Transmitted writes, saves or restarts may have completed; read the module again to confirm."));
    }
}

DroviCanTunnel::Addressing DroviDroneCanController::_addressing() const
{
    DroviCanTunnel::Addressing to;
    to.stationSystemId = MAVLinkProtocol::getSystemId();
    to.stationComponentId = MAVLinkProtocol::getComponentId();
    if (const SharedLinkInterfacePtr link = _sessionLink.lock()) {
        to.channel = link->mavlinkChannel();
    }
    // Prefers the vehicle that is forwarding and falls back to the current one when there is none.
    if (Vehicle *vehicle = _forwardingVehicle ? _forwardingVehicle.data() : _vehicle.data()) {
        to.vehicleId = vehicle->id();
        to.vehicleComponentId = uint8_t(vehicle->defaultComponentId());
    }
    return to;
}

// Starts or renews forwarding when bus is a port number and ends it when bus is 0. The send result
// is ignored: a lost first request shows up as an acknowledgement timeout. Without a connected
// link or a vehicle it does nothing and leaves the timestamp as it was.
void DroviDroneCanController::_sendForwarding(int bus)
{
    const SharedLinkInterfacePtr link = _sessionLink.lock();
    Vehicle *vehicle = _forwardingVehicle.data();
    if (!link || !vehicle || !link->isConnected()) {
        return;
    }
    (void) _send(vehicle, link.get(), DroviCanTunnel::forwardingCommand(_addressing(), bus));
    _lastForwardingMs = _now();
}

void DroviDroneCanController::_tick()
{
    // Polling also catches changes that no connected signal reports, such as an edited CAN
    // parameter.
    if (!_sessionUsable()) {
        _stopSession(tr("Aircraft connection is unavailable. Session stopped."));
        return;
    }
    const qint64 now = _now();
    _node.cleanupStaleTransfers(uint64_t(now) * 1000);
    if (!_acknowledged) {
        // Renewals start only after the acknowledgement, so until then _lastForwardingMs is the
        // time of the first request and the timeout counts from there.
        if (now - _lastForwardingMs > _timings.acknowledgementTimeoutMs) {
            _stopSession(tr("CAN forwarding was not acknowledged. This firmware or hardware may not support it."));
        }
        return;
    }
    if (now - _lastForwardingMs >= _timings.renewalMs) {
        _sendForwarding(_port);
    }
    // The wait counts from the first acknowledgement, because frames are ignored before it. The
    // search runs down from the highest ID: if the top two are in the table, the third highest is
    // taken. Nodes heard earlier but now offline keep their IDs reserved, since entries are not
    // removed during a session.
    if ((_node.localNodeId() == 0) && (now - _firstAcknowledgementMs >= _timings.nodeIdChoiceMs)) {
        int free = 0;
        for (int id = DroviCan::kMaxNodeId; id >= 1; --id) {
            if (!_nodeTable.contains(id)) {
                free = id;
                break;
            }
        }
        if (free == 0) {
            _stopSession(tr("No free DroneCAN node ID was observed. Session stopped."));
            return;
        }
        _node.setLocalNodeId(uint8_t(free));
        _finish(tr("Discovery ready. Select a node and read its parameters."));
        return;
    }
    // The deadline is cleared by _finish() or by a detected uptime reset, so reaching it means
    // that no reset was seen in time.
    if ((_restartDeadlineMs != 0) && (now >= _restartDeadlineMs)) {
        _selectedNode = 0;
        _finish(tr("Restart outcome is unconfirmed. Read the module again before further changes."));
    }
    // While a restart is awaited the node is expected to fall silent, so being offline counts as a
    // failure only when no restart deadline is running.
    if ((_restartDeadlineMs == 0) && (_selectedNode != 0) && !_nodeOnline(_selectedNode)) {
        _listComplete = false;
        ++_generation;
        _selectedNode = 0;
        _finish(tr("Selected node is offline. Read it again when it returns."));
    }
    // The clock starts when the last frame of the request has left, not when it is queued, so a
    // long request is not charged for its own transmission time.
    if ((_pending.dataTypeId != 0) && (_pending.sentMs >= 0) && (now - _pending.sentMs > _timings.responseTimeoutMs)) {
        _listComplete = false;
        if (_pending.dataTypeId == kRestartNodeType) {
            // Only the request is dropped. _busy and the restart deadline stay, because the module
            // may have restarted without answering; _nodeStatus() or the deadline settles the
            // outcome.
            _pending = PendingRequest{};
            _message = tr("No restart acknowledgement. Waiting for the node to restart; the request will not be repeated.");
        } else if (_pending.mutating) {
            _finish(tr("Write or save timed out. Its result is unconfirmed; read the module again."));
        } else {
            _finish(tr("Node response timed out. The parameter list may be incomplete; read again."));
        }
    }
    // Whether a node is online depends on elapsed time, so views must be refreshed even when no
    // message arrives.
    emit changed();
}

void DroviDroneCanController::_mavlinkMessageReceived(LinkInterface *link, const mavlink_message_t &message)
{
    Vehicle *vehicle = _vehicle.data();
    const SharedLinkInterfacePtr sessionLink = _sessionLink.lock();
    if (!_active || !vehicle || !sessionLink || (link != sessionLink.get()) || (message.sysid != vehicle->id())
        || (message.compid != vehicle->defaultComponentId())) {
        return;
    }
    if ((message.msgid != MAVLINK_MSG_ID_COMMAND_ACK) && (message.msgid != DroviCanTunnel::kCanFrameMessage)) {
        return;
    }
    if (!DroviCanTunnel::addressedToStation(message, MAVLinkProtocol::getSystemId())) {
        _dropInput(InputDrop::WrongTarget);
        return;
    }
    if (message.msgid == MAVLINK_MSG_ID_COMMAND_ACK) {
        mavlink_command_ack_t ack{};
        mavlink_msg_command_ack_decode(&message, &ack);
        if (ack.command != DroviCanTunnel::kForwardCommand) {
            return;
        }
        // Renewals are acknowledged too. Only the first acceptance sets the time, otherwise each
        // renewal would postpone the node ID choice. A refusal ends the session even if it answers
        // a renewal.
        if (ack.result == MAV_RESULT_ACCEPTED) {
            if (!_acknowledged) {
                _acknowledged = true;
                _firstAcknowledgementMs = _now();
                emit changed();
            }
        } else if (ack.result != MAV_RESULT_IN_PROGRESS) {
            _stopSession(tr("Flight controller rejected CAN forwarding (%1).").arg(int(ack.result)));
        }
        return;
    }
    if (!_acknowledged || !_sessionUsable()) {
        return;
    }
    if (const std::optional<DroviCan::Frame> frame = DroviCanTunnel::receivedFrame(message, _port)) {
        // Uses the same microsecond clock as cleanupStaleTransfers() in _tick(), so transfer ages
        // are comparable.
        const DroviCan::RxResult result = _node.handleFrame(*frame, uint64_t(_now()) * 1000);
        if ((result != DroviCan::RxResult::Buffered) && (result != DroviCan::RxResult::Completed)) {
            qCDebug(DroviDroneCanControllerLog) << "frame dropped:" << int(result) << Qt::hex << frame->id;
        }
    } else {
        _dropInput(InputDrop::Filtered);
    }
}

// Sends the queued frames one by one, rescheduling itself until the queue is empty. Called by
// _sendRequest() for the first frame and by _transmitTask for the rest.
void DroviDroneCanController::_sendNextFrame()
{
    // At most one frame per transmit period, counted from the frame that left last: a late timer
    // does not catch up, and the first frame of a new transfer waits out the period as well.
    const qint64 periodUs = qint64(_timings.transmitMs) * 1000;
    // With the default 5 ms period and a last frame 2000 µs ago, the next try is scheduled in 3000
    // µs. A negative _lastFrameUs means that nothing has been sent yet, so there is no wait.
    const qint64 sinceLastUs = _scheduler->nowUs() - _lastFrameUs;
    if (_node.peekTx() && (_lastFrameUs >= 0) && (sinceLastUs < periodUs)) {
        _transmitTask.schedule(std::chrono::microseconds(periodUs - sinceLastUs), [this]() { _sendNextFrame(); });
        return;
    }
    if (const DroviCan::Frame *frame = _node.peekTx()) {
        const SharedLinkInterfacePtr link = _sessionLink.lock();
        Vehicle *vehicle = _vehicle.data();
        if (!_sessionUsable() || !vehicle || !link) {
            _stopSession(tr("CAN transmission stopped because the aircraft connection changed."));
            return;
        }
        _lastFrameUs = _scheduler->nowUs();
        const bool sent = _send(vehicle, link.get(), DroviCanTunnel::canFrame(_addressing(), _port, *frame));
        // Removed only after sending, because frame points at the entry in the queue. It is
        // removed even when the send failed, so that the frame is not tried again.
        _node.popTx();
        if (!sent) {
            _stopSession(tr("CAN transmission failed. Any transmitted changes remain unconfirmed."));
            return;
        }
    }
    if (_node.peekTx()) {
        _transmitTask.schedule(std::chrono::microseconds(periodUs), [this]() { _sendNextFrame(); });
    } else {
        _transmitTask.cancel();
        // The queue is empty, so the request is fully out. Setting sentMs starts the response
        // timeout and lets acceptTransfer() admit the reply.
        if (_pending.dataTypeId != 0 && _pending.sentMs < 0) {
            _pending.sentMs = _now();
        }
    }
}

// Delays the request by the spacing time and drops it silently if the situation has changed by
// then. Callers must set _busy first. If the node has merely gone offline, _tick() notices and
// ends the operation.
void DroviDroneCanController::_request(int dataTypeId, const QByteArray &payload, bool mutating, const Handler &handler)
{
    const quint64 generation = _generation;
    (void) _scheduler->schedule(this, std::chrono::milliseconds(_timings.requestSpacingMs),
                                [this, generation, dataTypeId, payload, mutating, handler]() {
        if ((generation != _generation) || !_sessionUsable() || !_busy || !_nodeOnline(_selectedNode)
            || (_pending.dataTypeId != 0)) {
            return;
        }
        _sendRequest(dataTypeId, payload, mutating, handler);
    });
}

void DroviDroneCanController::_sendRequest(int dataTypeId, const QByteArray &payload, bool mutating, const Handler &handler)
{
    // Each node and service pair has its own counter, starting at 0: node 5 with service 11 uses
    // key 5 * 256 + 11 = 1291. The service IDs used here are below 256, so keys do not collide.
    // The pending copy is taken before the submission, so that the reply is compared with the ID
    // this request was given.
    uint8_t &transferId = _transferIds[_selectedNode * 256 + dataTypeId];
    _pending = PendingRequest{dataTypeId, transferId, -1, mutating, handler};
    const std::optional<uint64_t> signature = signatureOf(dataTypeId);
    if (!signature) {
        _finish(tr("Unsupported DroneCAN service."));
        return;
    }
    if ((_node.localNodeId() == 0)
        || !_node.submitRequest(uint8_t(_selectedNode), *signature, uint16_t(dataTypeId), transferId, kRequestPriority, payload)) {
        _finish(tr("DroneCAN request could not be queued. Read the module again."));
        return;
    }
    // The generation rises before any reply can arrive, so parameters read before the restart can
    // no longer be written. The restart reply itself still gets through, because
    // transferReceived() captures the generation on arrival.
    if (dataTypeId == kRestartNodeType) {
        _restartDeadlineMs = _now() + _timings.restartDeadlineMs;
        ++_generation;
        _listComplete = false;
    } else if (mutating && _uniqueIdUsable()) {
        _unsavedIds.insert(_uniqueId);
    }
    _sendNextFrame();
}

// Ends an operation, whether it succeeded or failed: drops unsent frames, the pending request and
// the restart deadline. It leaves the session, the generation and _listComplete alone, so callers
// that invalidate the list must do so themselves.
void DroviDroneCanController::_finish(const QString &message)
{
    _transmitTask.cancel();
    _node.clearTx();
    _pending = PendingRequest{};
    _restartDeadlineMs = 0;
    _busy = false;
    _message = message;
    emit changed();
}

void DroviDroneCanController::_stopSession(const QString &message)
{
    // The stop command needs the link and the vehicle, so it goes out before they are cleared
    // below. The registry check ensures that a controller ends only the forwarding it registered.
    if (_active && (_forwardingRegistry.value(_registryKey) == this)) {
        _sendForwarding(0);
        _forwardingRegistry.remove(_registryKey);
    }
    _forwardingVehicle = nullptr;
    _registryKey = nullptr;
    _active = false;
    _acknowledged = false;
    _tickTask.cancel();
    _transmitTask.cancel();
    _sessionLink.reset();
    // Voids requests and handlers that are already scheduled, so none of them can act in a later
    // session.
    ++_generation;
    _listComplete = false;
    _finish(message);
}

// Forgets the selected module. The list and _nameIndex must be cleared together, since the index
// holds plain pointers to the parameters deleted here. _busy and _pending are untouched.
void DroviDroneCanController::_resetNode()
{
    ++_generation;
    _parameters->clearAndDeleteContents();
    _nameIndex.clear();
    _listComplete = false;
    _selectedNode = 0;
    _uniqueId.clear();
    _nodeName.clear();
}

// ---- DroneCAN reception ----

std::optional<uint64_t> DroviDroneCanController::acceptTransfer(const DroviCan::TransferHeader &header)
{
    if (!_active || (header.sourceNodeId < 1) || (header.sourceNodeId > DroviCan::kMaxNodeId)) {
        return std::nullopt;
    }
    if (header.kind == DroviCan::TransferKind::Broadcast) {
        return header.dataTypeId == kNodeStatusType ? std::optional<uint64_t>(kNodeStatusSignature) : std::nullopt;
    }
    if ((header.kind != DroviCan::TransferKind::Response) || (header.sourceNodeId != _selectedNode)
        || (header.dataTypeId != _pending.dataTypeId) || (_pending.sentMs < 0)) {
        return std::nullopt;
    }
    return signatureOf(header.dataTypeId);
}

void DroviDroneCanController::transferReceived(const DroviCan::Transfer &transfer)
{
    if (transfer.payload.size() > kMaxReceivedPayload) {
        _dropInput(InputDrop::UnwantedTransfer);
        return;
    }
    if (transfer.header.kind == DroviCan::TransferKind::Broadcast) {
        _nodeStatus(transfer.header.sourceNodeId, transfer.payload);
        return;
    }
    // Checked again because the pending request may have changed since the transfer was admitted.
    // Here the transfer ID must match too, which keeps a late reply to an earlier request from
    // being taken for the current one.
    if ((transfer.header.sourceNodeId != _selectedNode) || (transfer.header.dataTypeId != _pending.dataTypeId)
        || (transfer.transferId != _pending.transferId) || (_pending.sentMs < 0)) {
        _dropInput(InputDrop::UnwantedTransfer);
        return;
    }
    const Handler handler = _pending.handler;
    // Cleared before the handler runs, because handlers start follow-up requests and _request()
    // drops those made while one is pending.
    _pending = PendingRequest{};
    const quint64 generation = _generation;
    const QByteArray payload = transfer.payload;
    // Runs the handler from the event loop instead of inside the node's frame handling, so it can
    // queue or clear frames freely. The state is tested again, since a stop or restart may come
    // first.
    QTimer::singleShot(0, this, [this, handler, generation, payload]() {
        if ((generation == _generation) && _sessionUsable() && _busy && handler) {
            handler(payload);
        }
    });
}

void DroviDroneCanController::_nodeStatus(int node, const QByteArray &payload)
{
    if (payload.size() != 7) {
        _dropInput(InputDrop::MalformedStatus);
        return;
    }
    // A local ID of 0 cannot match here, because acceptTransfer() admits only sources from 1
    // upwards.
    if (node == _node.localNodeId()) {
        _stopSession(tr("Another node is using the client node ID. Session stopped."));
        return;
    }
    // Uptime is little-endian: bytes 10 0E 00 00 give 0x0E10 = 3600. The mode sits in bits 3 to 5
    // of byte 4, so 0x38 >> 3 gives 7, the offline mode.
    const uint32_t uptime = uint32_t(uint8_t(payload.at(0))) | (uint32_t(uint8_t(payload.at(1))) << 8)
        | (uint32_t(uint8_t(payload.at(2))) << 16) | (uint32_t(uint8_t(payload.at(3))) << 24);
    const uint8_t mode = (uint8_t(payload.at(4)) >> 3) & 0x7;
    const auto previous = _nodeTable.constFind(node);
    // Must be worked out before the insert below overwrites the old entry. Uptime falling from
    // 3600 to 2, for example, means the node has restarted.
    const bool restarted = (node == _selectedNode) && (previous != _nodeTable.cend()) && (previous->uptime > uptime);
    _nodeTable.insert(node, NodeState{_now(), uptime, mode});
    if (!restarted) {
        return;
    }
    ++_generation;
    _listComplete = false;
    // A requested restart has happened. The deadline and any unanswered restart request are
    // dropped, then the unique ID is checked under the generation raised above. _busy is still set
    // from restart(), which _request() relies on.
    if (_restartDeadlineMs != 0) {
        _restartDeadlineMs = 0;
        _pending = PendingRequest{};
        _message = tr("Node uptime reset. Checking its unique ID after restart…");
        _challenge([this]() { _finish(tr("The same module returned after restart. Read its parameters again.")); });
        emit changed();
    } else {
        // An unrequested restart may have reverted values that were not saved, so the module is
        // deselected and any running operation ends.
        _selectedNode = 0;
        _finish(tr("Selected node restarted. Its parameters must be read again."));
    }
}

void DroviDroneCanController::_dropInput(InputDrop reason)
{
    _inputDrops[size_t(reason)] += 1;
    qCDebug(DroviDroneCanControllerLog) << "input dropped:" << int(reason);
}

// ---- node operations ----

bool DroviDroneCanController::readNode(int node)
{
    if (!_sessionUsable() || _busy || (_node.localNodeId() == 0) || !_nodeOnline(node)) {
        return false;
    }
    // Must come before the selection, because _resetNode() sets _selectedNode back to 0. The read
    // then runs as a chain: identity first, then one request per index until _indexResponse() sees
    // the end. 100 parameters take 102 requests, over 8 s at the default 80 ms spacing.
    _resetNode();
    _selectedNode = node;
    _busy = true;
    _nextIndex = 0;
    _message = tr("Reading node identity and parameters. Stop remains available.");
    _request(kGetNodeInfoType, QByteArray(), false, [this](const QByteArray &payload) { _identityResponse(payload); });
    emit changed();
    return true;
}

void DroviDroneCanController::_identityResponse(const QByteArray &payload)
{
    const std::optional<NodeInfo> info = decodeNodeInfo(payload);
    if (!info) {
        _finish(tr("Malformed node identity response. Parameters were not read."));
        return;
    }
    _uniqueId = info->uniqueId;
    _nodeName = info->name;
    emit changed();
    _readIndex();
}

void DroviDroneCanController::_readIndex()
{
    // An empty name asks by index and an empty value makes it a read. The qMin keeps the 16-bit
    // cast from wrapping before the range test below rejects the index.
    const std::optional<QByteArray> request = encodeGetSetRequest(quint16(qMin(_nextIndex, 0xFFFF)), QByteArray(), Value{});
    if (!request || (_nextIndex > kMaxIndex)) {
        _finish(tr("Parameter index could not be encoded."));
        return;
    }
    _request(kGetSetType, *request, false, [this](const QByteArray &payload) { _indexResponse(payload); });
}

void DroviDroneCanController::_indexResponse(const QByteArray &payload)
{
    const std::optional<Parameter> parameter = decodeGetSetResponse(payload);
    if (!parameter) {
        _finish(tr("Malformed parameter response. The list is incomplete."));
        return;
    }
    // A reply without a name or value marks the end of the list, not an error. Only this and
    // reaching the last index set _listComplete.
    if (parameter->name.isEmpty() || (parameter->value.kind == KindEmpty)) {
        _listComplete = true;
        _finish(tr("Read %1 parameters. Values can be written and independently read back; strings support UTF-8 or HEX.")
                    .arg(_parameters->count()));
        return;
    }
    // The same name under two indices means that the order shifted during reading, so entries may
    // have been missed. _listComplete stays false, which blocks writing.
    if (_nameIndex.contains(parameter->name)) {
        _finish(tr("Duplicate parameter name. The node list changed; read again."));
        return;
    }
    // Carries the current generation, which writeParameter() compares to refuse parameters from an
    // outdated list.
    auto *fact = new DroviDroneCanParameter(*parameter, _generation, this);
    _nameIndex.insert(parameter->name, fact);
    _parameters->append(fact);
    ++_nextIndex;
    if (_nextIndex <= kMaxIndex) {
        _readIndex();
    } else {
        _listComplete = true;
        _finish(tr("All 8192 parameter indices were read."));
    }
}

// Reads the node's identity again and runs next only if the unique ID matches the one from
// readNode(). A node ID can pass to another module, and without this step a change could reach the
// wrong one. On a mismatch, the new generation makes the displayed parameters unwritable.
void DroviDroneCanController::_challenge(const std::function<void()> &next)
{
    _request(kGetNodeInfoType, QByteArray(), false, [this, next](const QByteArray &payload) {
        const std::optional<NodeInfo> info = decodeNodeInfo(payload);
        if (info && _uniqueIdUsable() && (info->uniqueId == _uniqueId)) {
            next();
            return;
        }
        _listComplete = false;
        ++_generation;
        _finish(tr("Node unique ID is unknown or changed. Read its parameters again before writing."));
    });
}

// Addresses a parameter by name, so the index is just 0. An empty value reads; any other value
// writes and marks the request as mutating. The handler runs only if the reply has the same name
// and the same value kind as the listed parameter.
void DroviDroneCanController::_get(const QByteArray &name, const std::function<void(const Parameter &)> &handler, const Value &value)
{
    const std::optional<QByteArray> request = encodeGetSetRequest(0, name, value);
    if (!request) {
        _finish(tr("Parameter request is invalid."));
        return;
    }
    _request(kGetSetType, *request, value.kind != KindEmpty, [this, name, handler](const QByteArray &payload) {
        const std::optional<Parameter> parameter = decodeGetSetResponse(payload);
        DroviDroneCanParameter *known = _nameIndex.value(name);
        if (!parameter || (parameter->name != name) || !known || (known->kind() != parameter->value.kind)) {
            _listComplete = false;
            _finish(tr("Parameter response did not match the requested name. Read the module again."));
            return;
        }
        handler(*parameter);
    });
}

// Chains identity check, fresh read, write and separate read back, each started by the previous
// reply. Suppose the list shows 10 and 20 is entered. If the fresh read gives 12, nothing is
// written and 12 is shown. If it gives 10, then 20 is written, and a read back of 20 counts as
// verified while 15 is reported as different.
bool DroviDroneCanController::writeParameter(DroviDroneCanParameter *fact, const QString &text, quint64 generation, bool hex)
{
    // Both generations are tested: the caller's covers an input opened before the list changed,
    // the parameter's covers an outdated entry. The index lookup confirms that this very object is
    // still the listed one.
    if (!canWrite() || !fact || (generation != _generation) || (fact->generation() != _generation)
        || (_nameIndex.value(fact->rawName()) != fact) || fact->readOnly()) {
        return false;
    }
    QString error;
    const std::optional<Value> requested = fact->parseInput(text, hex, error);
    if (!requested) {
        _finish(tr("Invalid value: %1").arg(error));
        return false;
    }
    // The value the user saw when asking for the write, kept so that a change made on the module
    // in the meantime is not overwritten unseen.
    const Value observed = fact->value();
    // The parameter may be deleted while replies are awaited, so each step tests this guarded
    // pointer first.
    const QPointer<DroviDroneCanParameter> parameter(fact);
    const QByteArray name = fact->rawName();
    _busy = true;
    _message = tr("Checking node identity and current value before writing.");
    _challenge([this, parameter, name, observed, requested]() {
        if (!parameter) {
            return;
        }
        _get(name, [this, parameter, name, observed, requested](const Parameter &current) {
            if (!parameter) {
                return;
            }
            parameter->setReported(current.value);
            if (!sameValue(current.value, observed)) {
                _finish(tr("The module value changed. Review the new value before retrying."));
                return;
            }
            _get(name, [this, parameter, name, requested](const Parameter &written) {
                if (!parameter) {
                    return;
                }
                // Shows what the write reply reports, but the verdict waits for the separate read
                // below.
                parameter->setReported(written.value);
                _get(name, [this, parameter, requested](const Parameter &readBack) {
                    if (!parameter) {
                        return;
                    }
                    parameter->setReported(readBack.value);
                    if (sameValue(readBack.value, *requested)) {
                        _finish(tr("Value verified by a separate read. Use Save to persist the module's current parameters."));
                    } else {
                        _finish(tr("Readback differs from the requested value. Review the module before saving."));
                    }
                }, Value{});
            }, *requested);
        }, Value{});
    });
    emit changed();
    return true;
}

bool DroviDroneCanController::save()
{
    if (!canWrite()) {
        return false;
    }
    _busy = true;
    _message = tr("Checking identity, then saving all current module parameters.");
    _challenge([this]() {
        // One opcode byte and a 48-bit argument, all zero; opcode 0 is save in DroneCAN. It covers
        // the module's whole parameter set, not just the last one written.
        _request(kExecuteOpcodeType, QByteArray(7, '\0'), true, [this](const QByteArray &payload) { _saveResponse(payload); });
    });
    emit changed();
    return true;
}

void DroviDroneCanController::_saveResponse(const QByteArray &payload)
{
    // The reply is a 48-bit argument followed by one success bit, the top bit of byte 6. So 0x80
    // means saved, 0x00 not saved, and 0x81 is malformed because a padding bit is set.
    if ((payload.size() != 7) || ((uint8_t(payload.at(6)) & 0x7F) != 0)) {
        _finish(tr("Save response is malformed. Persistence is unconfirmed."));
        return;
    }
    if (uint8_t(payload.at(6)) & 0x80) {
        _unsavedIds.remove(_uniqueId);
        _finish(tr("Module confirmed saving its current parameters."));
    } else {
        _finish(tr("Module did not confirm saving. Parameters may remain volatile."));
    }
}

// The caller passes the generation it displayed, so a confirmation given for an earlier list or
// module is refused.
bool DroviDroneCanController::restart(quint64 generation)
{
    if (!canWrite() || (generation != _generation)) {
        return false;
    }
    _busy = true;
    _message = tr("Checking module identity before requesting restart…");
    _challenge([this]() {
        _request(kRestartNodeType, restartMagic(), true, [this](const QByteArray &payload) { _restartResponse(payload); });
    });
    emit changed();
    return true;
}

void DroviDroneCanController::_restartResponse(const QByteArray &payload)
{
    // One success bit in the top position, the rest padding: 0x80 accepts, 0x00 rejects, anything
    // else is malformed.
    if ((payload.size() != 1) || ((uint8_t(payload.at(0)) & 0x7F) != 0)) {
        _finish(tr("Restart response is malformed. The outcome is unconfirmed; read the module again."));
        return;
    }
    if (uint8_t(payload.at(0)) & 0x80) {
        // Acceptance does not end the operation. _busy and the deadline stay until _nodeStatus()
        // sees the uptime fall or _tick() reaches the deadline.
        _message = tr("The module accepted restart. Waiting for its uptime to reset…");
        emit changed();
    } else {
        // _finish() cancels the restart deadline. The list was already marked incomplete when the
        // request was queued, so a new read is needed before another attempt.
        _finish(tr("The module rejected the restart request. Read its parameters before retrying."));
    }
}
