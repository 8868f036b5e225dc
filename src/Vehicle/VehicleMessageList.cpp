// Vehicle: the message list the operator reads. The status-text handler keeps it; the vehicle
// publishes its counters and lines and shows its critical texts as critical vehicle messages.
// formattedMessagesChanged announces a rewritten list (read, cleared); a new line comes with
// newFormattedMessage alone.

#include "Vehicle.h"

#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "StatusTextHandler.h"
#include "VehicleNotices.h"
#include "VehicleStatusTexts.h"

// Needs _statusTexts to be set already, since it is dereferenced here without the null test the
// getters below make. Call it once per handler: these are plain connections, so a second call
// would deliver every signal twice.
void Vehicle::_connectMessageList()
{
    // The connections up to newFormattedMessage join signal to signal, so the handler's emissions
    // leave the vehicle directly, with no slot or cached copy in between.
    StatusTextHandler *messages = _statusTexts->messages();
    (void) connect(messages, &StatusTextHandler::unreadCriticalMessageCountChanged, this, &Vehicle::unreadCriticalMessageCountChanged);
    (void) connect(messages, &StatusTextHandler::unreadWarningMessageCountChanged, this, &Vehicle::unreadWarningMessageCountChanged);
    (void) connect(messages, &StatusTextHandler::unreadMessageCountChanged, this, &Vehicle::unreadMessageCountChanged);
    (void) connect(messages, &StatusTextHandler::hasUnreadMessagesChanged, this, &Vehicle::hasUnreadMessagesChanged);
    (void) connect(messages, &StatusTextHandler::formattedMessagesChanged, this, &Vehicle::formattedMessagesChanged);
    (void) connect(messages, &StatusTextHandler::newFormattedMessage, this, &Vehicle::newFormattedMessage);
    (void) connect(_statusTexts, &VehicleStatusTexts::criticalMessageReceived, this, &Vehicle::_errorMessageReceived);
}

void Vehicle::_errorMessageReceived(const QString &message)
{
    const MultiVehicleManager *manager = MultiVehicleManager::instance();
    // A missing manager or vehicle list counts as a single vehicle, so the text is still shown,
    // just without a prefix.
    const bool severalVehicles = manager && manager->vehicles() && (manager->vehicles()->count() > 1);
    // With two vehicles and _id 2, "Low battery" becomes "Vehicle 2: Low battery". arg() runs on
    // the prefix before the message is appended, so a "%1" inside the message stays as it is.
    VehicleNotices::showCriticalVehicleMessage(severalVehicles ? tr("Vehicle %1: ").arg(_id) + message : message);
}

// The getters read through to the handler on each call; while _statusTexts is null they report an
// empty list: 0, false or an empty string.
int Vehicle::unreadCriticalMessageCount() const { return _statusTexts ? _statusTexts->messages()->unreadCriticalMessageCount() : 0; }
int Vehicle::unreadWarningMessageCount() const { return _statusTexts ? _statusTexts->messages()->unreadWarningMessageCount() : 0; }
int Vehicle::unreadMessageCount() const { return _statusTexts ? _statusTexts->messages()->unreadMessageCount() : 0; }
bool Vehicle::hasUnreadMessages() const { return _statusTexts && _statusTexts->messages()->hasUnreadMessages(); }
QString Vehicle::formattedMessages() const { return _statusTexts ? _statusTexts->messages()->formattedMessages() : QString(); }

void Vehicle::clearMessages()
{
    // Without _statusTexts there is nothing to clear, and the call does nothing. The vehicle emits
    // no signal itself; listeners hear of changes through the forwarded handler signals.
    if (_statusTexts) {
        _statusTexts->messages()->clearMessages();
    }
}

void Vehicle::markMessagesRead()
{
    if (_statusTexts) {
        _statusTexts->messages()->markMessagesRead();
    }
}
