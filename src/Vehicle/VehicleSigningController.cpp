/*
 * Carries one signing change at a time from request to result. enable() and disable() first have
 * the link's SigningController accept the operation, then store the pending state, connect the
 * one-shot results, send the message and start the retry timer. From there either a result signal
 * or the timer ends the operation, and both clear the pending key, direction and retransmission
 * count. The controller is held through a guarded pointer that is swapped when the primary link
 * changes, so it is tested before use. The status for QML is a cached copy, refreshed through one
 * slot.
 */
#include "VehicleSigningController.h"

#include "LinkInterface.h"
#include "MAVLinkProtocol.h"
#include "MAVLinkSigning.h"
#include "MAVLinkSigningKeys.h"
#include "MOXAppMessage.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

MOX_LOGGING_CATEGORY(VehicleSigningControllerLog, "Vehicle.SigningController")

VehicleSigningController::VehicleSigningController(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
    qCDebug(VehicleSigningControllerLog) << "VehicleSigningController ctor — vehicle" << vehicle->id();
    _retryTimer.setInterval(retryIntervalMs);
    (void) connect(&_retryTimer, &QTimer::timeout, this, &VehicleSigningController::_onRetryTimer);
    (void) connect(vehicle->vehicleLinkManager(), &VehicleLinkManager::primaryLinkChanged, this,
                   &VehicleSigningController::_onPrimaryLinkChanged);
    // primaryLinkChanged reports later changes only, so a link that is already primary is picked
    // up here. The vehicle's link manager must exist before this object is constructed.
    if (const SharedLinkInterfacePtr link = vehicle->vehicleLinkManager()->primaryLink()) {
        _attachSigningController(link->signingController());
    }
}

VehicleSigningController::~VehicleSigningController()
{
    qCDebug(VehicleSigningControllerLog) << "VehicleSigningController dtor — vehicle" << _vehicle->id();
    MAVLinkSigning::secureZero(_pendingKey.data(), static_cast<size_t>(_pendingKey.size()));
}

void VehicleSigningController::_attachSigningController(SigningController *controller)
{
    // Attaching the same controller again would connect its signals twice and deliver each alert
    // twice.
    if (!controller || (controller == _controller)) {
        return;
    }
    _controller = controller;
    (void) connect(controller, &SigningController::stateChanged, this, &VehicleSigningController::_onSigningStateChanged);
    (void) connect(controller, &SigningController::keyAutoDetected, this, &VehicleSigningController::_onSigningStateChanged);
    (void) connect(controller, &SigningController::alertRaised, this, &VehicleSigningController::_onSigningAlertRaised);
    // The signals tell of future changes only; this call publishes the state the controller is
    // already in.
    _onSigningStateChanged();
}

void VehicleSigningController::_onPrimaryLinkChanged()
{
    // The order matters: a running operation is cancelled while this object is still connected,
    // then all connections to the old controller go, the one-shot ones included. Clearing the
    // pointer before the refresh publishes a default status, which stays if there is no new
    // primary link.
    if (_controller) {
        const SigningStatus::State state = _controller->state();
        if ((state == SigningStatus::Enabling) || (state == SigningStatus::Disabling)) {
            // An operation belongs to the link it was started on, so it is ended rather than
            // carried over to the next link.
            _controller->cancelOperation(QString());
        }
        (void) _controller->disconnect(this);
        // Clearing also lets the attach step below accept the same controller again, because its
        // connections have just been removed.
        _controller.clear();
        _onSigningStateChanged();
    }
    if (const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager()->primaryLink()) {
        _attachSigningController(link->signingController());
    }
}

void VehicleSigningController::_onSigningStateChanged()
{
    // Reads a whole new snapshot whichever signal led here; without a controller the status falls
    // back to its default. The comparison keeps QML from being notified when nothing differs.
    const SigningStatus status = _controller ? _controller->statusInfo() : SigningStatus();
    if (!(status == _status)) {
        _status = status;
        emit signingStatusChanged();
    }
}

// Shared precondition check of enable() and disable(). The operation text is used in the warning
// only, and null tells the caller to give up before any state has changed.
LinkInterface *VehicleSigningController::_activeLink(const char *operation) const
{
    if (!_controller) {
        qCWarning(VehicleSigningControllerLog) << "[veh" << _vehicle->id() << "]" << operation << ": no signing controller";
        return nullptr;
    }
    const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager()->primaryLink();
    if (!link) {
        qCWarning(VehicleSigningControllerLog) << "[veh" << _vehicle->id() << "]" << operation << ": no primary link";
        return nullptr;
    }
    return link.get();
}

void VehicleSigningController::enable(const QString &keyName)
{
    LinkInterface *link = _activeLink("enable");
    if (!link) {
        return;
    }
    const std::optional<QByteArray> key = MAVLinkSigningKeys::instance()->keyBytesByName(keyName);
    if (!key) {
        qCCritical(VehicleSigningControllerLog) << "[veh" << _vehicle->id() << "] enable: unknown signing key:" << keyName;
        return;
    }
    // Asked before the pending fields are touched: if the controller refuses, the key and the
    // count of an operation still being retried stay as they are.
    if (const std::optional<SigningFailure> failure = _controller->tryBeginEnable(_vehicle->id(), keyName, *key)) {
        MOX::showAppMessage(failure->detail);
        emit signingFailed(*failure);
        return;
    }
    _clearPending();
    _pendingKey = *key;
    _pendingEnable = true;
    // Connected before sending, so a result that arrives straight after transmission finds its
    // handler.
    _connectOneShotResults();
    if (_sendSetupSigning(link, _pendingKey)) {
        _retryTimer.start();
        qCDebug(VehicleSigningControllerLog) << "[veh" << _vehicle->id() << "] SETUP_SIGNING sent — key" << keyName
                                             << "awaiting signed HEARTBEAT";
    } else {
        // The controller has already accepted the operation, so it must be told that nothing will
        // follow; otherwise it would go on waiting for the vehicle.
        _controller->cancelOperation(tr("Failed to transmit SETUP_SIGNING to vehicle"));
        _clearPending();
    }
}

void VehicleSigningController::disable()
{
    LinkInterface *link = _activeLink("disable");
    if (!link) {
        return;
    }
    // Same sequence as enable(), but with no key to look up: an empty key given to the send step
    // stands for switching signing off.
    if (const std::optional<SigningFailure> failure = _controller->tryBeginDisable(_vehicle->id())) {
        MOX::showAppMessage(failure->detail);
        emit signingFailed(*failure);
        return;
    }
    _clearPending();
    _pendingEnable = false;
    _connectOneShotResults();
    if (_sendSetupSigning(link, QByteArray())) {
        _retryTimer.start();
        qCDebug(VehicleSigningControllerLog) << "[veh" << _vehicle->id() << "] disable SETUP_SIGNING sent — awaiting unsigned HEARTBEAT";
    } else {
        _controller->cancelOperation(tr("Failed to transmit SETUP_SIGNING to vehicle"));
        _clearPending();
    }
}

bool VehicleSigningController::_sendSetupSigning(LinkInterface *link, const QByteArray &key)
{
    if (!_controller) {
        return false;
    }
    mavlink_message_t message{};
    // No key (a disable), or one too short to be a key: an all-zero key with timestamp 0.
    const QByteArrayView sentKey = (key.size() >= MAVLinkSigning::keyLength) ? QByteArrayView(key).first(MAVLinkSigning::keyLength) : QByteArrayView();
    // Packing goes through the link's signing controller. If it fails, nothing is sent and the
    // caller sees the same false as for a failed transmission.
    if (!_controller->packSetupSigning(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), _vehicle->id(),
                                       static_cast<uint8_t>(_vehicle->defaultComponentId()), sentKey, message)) {
        qCWarning(VehicleSigningControllerLog) << "[veh" << _vehicle->id() << "] failed to encode SETUP_SIGNING (channel"
                                               << link->mavlinkChannel() << ")";
        return false;
    }
    // Sent twice in a row: one lost frame does not cost a whole retry interval.
    const bool sent = _vehicle->sendMessageOnLinkThreadSafe(link, message) && _vehicle->sendMessageOnLinkThreadSafe(link, message);
    // The packed message contains the key bytes, so the local copy is wiped, but only after both
    // sends have read it.
    MAVLinkSigning::secureZero(&message, sizeof(message));
    return sent;
}

// A single-shot connection removes itself only when its own signal fires. After a confirmation the
// failure connection would remain, and the next operation would then handle one failure twice;
// hence the old pair is dropped first. Disconnecting one that has already fired does nothing.
void VehicleSigningController::_connectOneShotResults()
{
    for (const QMetaObject::Connection &connection : std::as_const(_oneShotConnections)) {
        (void) disconnect(connection);
    }
    _oneShotConnections.clear();
    _oneShotConnections.append(connect(_controller, &SigningController::signingConfirmed, this, &VehicleSigningController::_onSigningConfirmed,
                                       Qt::SingleShotConnection));
    _oneShotConnections.append(
        connect(_controller, &SigningController::signingFailed, this, &VehicleSigningController::_onSigningFailed, Qt::SingleShotConnection));
}

void VehicleSigningController::_onRetryTimer()
{
    // With a 1500 ms interval and 4 retransmissions, repeats go out at about 1.5, 3, 4.5 and 6 s.
    // The tick at 7.5 s finds the limit reached, stops the timer and drops the key, while the
    // controller may still be waiting for its result.
    const bool pending = _controller && ((_controller->state() == SigningStatus::Enabling) || (_controller->state() == SigningStatus::Disabling));
    if (!pending || (_retransmissions >= maxRetransmissions)) {
        _retryTimer.stop();
        _clearPending();
        return;
    }
    const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager()->primaryLink();
    // A tick without a link is skipped without being counted, and the timer keeps running.
    if (!link) {
        return;
    }
    ++_retransmissions;
    (void) _sendSetupSigning(link.get(), _pendingEnable ? _pendingKey : QByteArray());
    qCDebug(VehicleSigningControllerLog) << "[veh" << _vehicle->id() << "] retransmitted SETUP_SIGNING (" << (_pendingEnable ? "enable" : "disable")
                                         << ")";
}

// Run before a new operation stores its values and after one ends, so that each operation starts
// with a full allowance of retransmissions and no key outlasts its use here.
void VehicleSigningController::_clearPending()
{
    MAVLinkSigning::secureZero(_pendingKey.data(), static_cast<size_t>(_pendingKey.size()));
    _pendingKey.clear();
    _pendingEnable = false;
    _retransmissions = 0;
}

void VehicleSigningController::_onSigningConfirmed(const QString &confirmedKey)
{
    // Retrying stops first, so no further SETUP_SIGNING follows a confirmed change. The link's
    // channel statistics then start afresh.
    _retryTimer.stop();
    _clearPending();
    if (const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager()->primaryLink()) {
        MAVLinkProtocol::instance()->resetChannelStatistics(link.get());
    }
    // An empty key name means that the confirmed change was a disable.
    qCDebug(VehicleSigningControllerLog) << "[veh" << _vehicle->id() << "] signing confirmed — key"
                                         << (confirmedKey.isEmpty() ? QStringLiteral("<disabled>") : confirmedKey);
}

void VehicleSigningController::_onSigningFailed(const SigningFailure &failure)
{
    _retryTimer.stop();
    _clearPending();
    qCWarning(VehicleSigningControllerLog) << "[veh" << _vehicle->id() << "] signing failed:" << failure.reason << failure.detail;
    emit signingFailed(failure);
    MOX::showAppMessage(failure.detail);
}

void VehicleSigningController::_onSigningAlertRaised(const QString &detail)
{
    qCWarning(VehicleSigningControllerLog) << "[veh" << _vehicle->id() << "] signing alert:" << detail;
    MOX::showAppMessage(tr("Vehicle %1: %2").arg(_vehicle->id()).arg(detail));
}
