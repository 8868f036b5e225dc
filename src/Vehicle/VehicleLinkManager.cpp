/*
 * Keeps one record per link on which a vehicle is heard and decides from those records which link
 * is primary. Messages enter through mavlinkMessageReceived, which adds an unknown link or
 * refreshes the silence clock of a known one; a shared tick runs _commLostCheck, which marks links
 * that stayed silent too long. Both paths, like a link's disconnection, end in
 * _refreshPrimaryLink, where a switch of the primary link is made and announced. Once the last
 * link goes, _signalAllLinksRemoved sets a flag that stops new links from being added.
 */
#include "VehicleLinkManager.h"
#include "SharedTick.h"
#include "SteadyClock.h"

#include "LinkManager.h"
#include "MavCommandQueue.h"
#include "Vehicle.h"
#include "VehicleNotices.h"

#include <QtCore/QCoreApplication>

MOX_LOGGING_CATEGORY(VehicleLinkManagerLog, "Vehicle.VehicleLinkManager")

VehicleLinkManager::VehicleLinkManager(Vehicle *vehicle)
    : QObject(vehicle)
    , _vehicle(vehicle)
{
    (void) connect(this, &VehicleLinkManager::linkNamesChanged, this, &VehicleLinkManager::linkStatusesChanged);
}

VehicleLinkManager::~VehicleLinkManager()
{
    // The records go without giving back their vehicle references (see the class notes).
    for (LinkInfo &info : _rgLinkInfo) {
        if (info.link) {
            (void) disconnect(info.link.get(), &LinkInterface::disconnected, this, &VehicleLinkManager::_linkDisconnected);
        }
    }
}

// The timeout is read at each check and so applies at once. The interval belongs to the tick that
// the checks are connected to, so a new one needs a fresh connection; if no checks are running,
// the next _startCommLostChecks picks it up.
void VehicleLinkManager::setCommLostTiming(int checkIntervalMs, int timeoutMs)
{
    _commLostTimeoutMs = timeoutMs;
    if (checkIntervalMs == _commLostCheckIntervalMs) {
        return;
    }
    _commLostCheckIntervalMs = checkIntervalMs;
    if (_commLostChecks) {
        _stopCommLostChecks();
        _startCommLostChecks();
    }
}

void VehicleLinkManager::_startCommLostChecks()
{
    // One connection at a time: a second one would run the check twice per tick, and the handle of
    // the first would be lost.
    if (!_commLostChecks) {
        _commLostChecks = connect(SharedTick::forInterval(_commLostCheckIntervalMs), &SharedTick::tick, this, &VehicleLinkManager::_commLostCheck);
    }
}

void VehicleLinkManager::_stopCommLostChecks()
{
    if (_commLostChecks) {
        (void) disconnect(_commLostChecks);
        // An empty handle tests as false, which is how _startCommLostChecks knows that it may
        // connect again.
        _commLostChecks = QMetaObject::Connection();
    }
}

bool VehicleLinkManager::_isHighLatency(const LinkInterface *link)
{
    // A null link, or one without a configuration, counts as an ordinary link.
    return link && link->linkConfiguration() && link->linkConfiguration()->isHighLatency();
}

// Compares link addresses and returns -1 for an unknown link. The index holds good until the list
// next changes.
int VehicleLinkManager::_linkIndex(const LinkInterface *link) const
{
    for (int i = 0; i < _rgLinkInfo.count(); ++i) {
        if (_rgLinkInfo[i].link.get() == link) {
            return i;
        }
    }
    return -1;
}

QString VehicleLinkManager::_vehiclePrefix() const
{
    return _vehicle->_vehicleIdSpeech();
}

void VehicleLinkManager::mavlinkMessageReceived(LinkInterface *link, const mavlink_message_t &message)
{
    // RADIO_STATUS is made by the telemetry radio, not by the vehicle. Counting it would keep the
    // silence clock fresh while the vehicle itself is no longer heard.
    if (message.msgid == MAVLINK_MSG_ID_RADIO_STATUS) {
        return;
    }

    if ((message.msgid == MAVLINK_MSG_ID_HEARTBEAT) && (message.sysid == _vehicle->id()) && (message.compid == MAV_COMP_ID_AUTOPILOT1)) {
        mavlink_heartbeat_t heartbeat;
        mavlink_msg_heartbeat_decode(&message, &heartbeat);
        if ((heartbeat.autopilot != MAV_AUTOPILOT_INVALID) && (heartbeat.type != MAV_TYPE_GCS)) {
            if (LinkManager *linkManager = LinkManager::instance()) {
                linkManager->noteVehicleHeartbeat(link, _vehicle->id());
            }
        }
    }

    // The first message on a link adds it. _addLink starts the silence clock itself, so there is
    // nothing left to do for this message here.
    const int index = _linkIndex(link);
    if (index == -1) {
        _addLink(link);
        return;
    }

    LinkInfo &info = _rgLinkInfo[index];
    // The time the link handed this turn of messages over: one clock reading for all of them.
    const qint64 turnMs = link->deliveryClockMs();
    // A delivery time of 0 means that the link gave none, and the clock is read instead.
    info.lastHeardMs = (turnMs != 0) ? turnMs : steadyClockNowMs();
    if (info.commLost) {
        _commRegained(link);
    }
}

void VehicleLinkManager::_addLink(LinkInterface *link)
{
    if (_linkIndex(link) != -1) {
        qCWarning(VehicleLinkManagerLog) << "_addLink call with link which is already in the list";
        return;
    }
    // A vehicle whose links are all gone waits for its deletion: messages of a new vehicle with
    // the same id, heard on a new link in the meantime, must not make it hold that link.
    if (_allLinksRemovedSent) {
        qCDebug(VehicleLinkManagerLog) << "_addLink ignored: all links already removed";
        return;
    }

    // The caller has a bare pointer, while the record must share ownership. A link that the link
    // manager can no longer supply a shared pointer for is on its way out and is not added.
    LinkManager *linkManager = LinkManager::instance();
    SharedLinkInterfacePtr shared = linkManager ? linkManager->sharedLinkInterfacePointerForLink(link) : SharedLinkInterfacePtr();
    if (!shared) {
        qCDebug(VehicleLinkManagerLog) << "_addLink stale link" << link;
        return;
    }

    qCDebug(VehicleLinkManagerLog) << "_addLink:" << link->linkConfiguration()->name() << QString::asprintf("%p", link);

    // This reference belongs to the record; _removeLink gives it back when it takes the record
    // out.
    shared->addVehicleReference();
    LinkInfo info;
    info.link = shared;
    // A high-latency link keeps the time 0, which does no harm because _commLostCheck skips such
    // links before comparing times.
    if (!_isHighLatency(link)) {
        info.lastHeardMs = steadyClockNowMs();
    }
    // The record has to be in the list before the primary link is refreshed, since the choice is
    // made among the listed links.
    _rgLinkInfo.append(info);

    (void) _refreshPrimaryLink();

    (void) connect(link, &LinkInterface::disconnected, this, &VehicleLinkManager::_linkDisconnected);
    emit linkNamesChanged();

    // A count of exactly 1 after the append means that the list was empty before, so the checks
    // start with the first link and not again with the second.
    if (_rgLinkInfo.count() == 1) {
        _startCommLostChecks();
    }
}

void VehicleLinkManager::_removeLink(LinkInterface *link)
{
    const int index = _linkIndex(link);
    if (index == -1) {
        qCWarning(VehicleLinkManagerLog) << "_removeLink called with link which is not in the list" << link;
        return;
    }

    qCDebug(VehicleLinkManagerLog) << "_removeLink:" << QString::asprintf("%p", link);

    // The primary is cleared without choosing another one. _linkDisconnected refreshes the choice
    // after this call, while closeVehicle goes on to remove the remaining links.
    if (_primaryLink.lock().get() == link) {
        _primaryLink.reset();
        emit primaryLinkChanged();
    }

    (void) disconnect(link, &LinkInterface::disconnected, this, &VehicleLinkManager::_linkDisconnected);
    link->removeVehicleReference();

    _rgLinkInfo.removeAt(index);
    emit linkNamesChanged();

    if (_rgLinkInfo.isEmpty()) {
        _stopCommLostChecks();
    }
}

void VehicleLinkManager::_linkDisconnected()
{
    qCDebug(VehicleLinkManagerLog) << "_linkDisconnected linkCount" << _rgLinkInfo.count();

    // sender() is null when the slot is called directly instead of through a signal, and then
    // there is no link to remove.
    auto *link = qobject_cast<LinkInterface *>(sender());
    if (!link) {
        return;
    }
    // Keep the link alive while it is taken out of the list.
    const SharedLinkInterfacePtr keepAlive = (_linkIndex(link) != -1) ? _rgLinkInfo[_linkIndex(link)].link : SharedLinkInterfacePtr();
    _removeLink(link);
    (void) _refreshPrimaryLink();

    // The flag is tested too, because closeVehicle may have announced the end already while the
    // links were being taken down.
    if (_rgLinkInfo.isEmpty() && !_allLinksRemovedSent) {
        qCDebug(VehicleLinkManagerLog) << "signalling allLinksRemoved";
        _signalAllLinksRemoved();
    }
}

void VehicleLinkManager::_signalAllLinksRemoved()
{
    // Set before the signal goes out, so that anything its receivers set off already finds
    // _addLink refusing links and the message intake dropping messages.
    _allLinksRemovedSent = true;
    _vehicle->_stopCommandProcessing();
    emit allLinksRemoved(_vehicle);
}

// Prefers the first ordinary link that is not lost, then the current primary if it is a working
// high-latency link, then the first working high-latency link. With A ordinary but lost, B
// high-latency and C ordinary, the result is C; if C is lost as well, it is B. The result is empty
// when every link is lost.
SharedLinkInterfacePtr VehicleLinkManager::_chooseBestPrimaryLink() const
{
    // A USB-direct serial link would come first here; the station has no serial links yet.
    for (const LinkInfo &info : _rgLinkInfo) {
        if (!info.commLost && !_isHighLatency(info.link.get())) {
            return info.link;
        }
    }

    const SharedLinkInterfacePtr current = _primaryLink.lock();
    // Staying on the current high-latency link avoids hopping to another one merely because it
    // stands earlier in the list.
    if (current && _isHighLatency(current.get()) && (_linkIndex(current.get()) != -1) && !_rgLinkInfo[_linkIndex(current.get())].commLost) {
        return current;
    }

    for (const LinkInfo &info : _rgLinkInfo) {
        if (!info.commLost && _isHighLatency(info.link.get())) {
            return info.link;
        }
    }
    return SharedLinkInterfacePtr();
}

bool VehicleLinkManager::_refreshPrimaryLink()
{
    const SharedLinkInterfacePtr current = _primaryLink.lock();
    const int currentIndex = current ? _linkIndex(current.get()) : -1;
    // A working ordinary primary is kept even if an earlier link in the list has recovered, so the
    // primary does not swing back and forth.
    if ((currentIndex != -1) && !_rgLinkInfo[currentIndex].commLost && !_isHighLatency(current.get())) {
        return false;
    }

    const SharedLinkInterfacePtr best = _chooseBestPrimaryLink();
    // When all links are lost, best is empty and a primary that is still listed stays in place, so
    // there is still a link to send on. An empty choice replaces only a primary that is no longer
    // in the list.
    if (((currentIndex == -1) || best) && (best != current)) {
        // Parameter 0 ends high-latency transmission and 1 starts it. The stop is requested while
        // _primaryLink still names the old link, the start once it names the new one.
        if (current && _isHighLatency(current.get())) {
            _vehicle->sendCommandLong(MAV_COMP_ID_AUTOPILOT1, MAV_CMD_CONTROL_HIGH_LATENCY, true, 0.0f);
        }
        _primaryLink = best;
        emit primaryLinkChanged();
        if (best && _isHighLatency(best.get())) {
            _vehicle->sendCommandLong(MAV_COMP_ID_AUTOPILOT1, MAV_CMD_CONTROL_HIGH_LATENCY, true, 1.0f);
        }
        return true;
    }
    return false;
}

void VehicleLinkManager::_commLostCheck()
{
    // With detection disabled the check neither marks links as lost nor switches the primary.
    if (!_communicationLostEnabled) {
        return;
    }

    bool linkStatusChange = false;
    const SharedLinkInterfacePtr primary = _primaryLink.lock();
    for (LinkInfo &info : _rgLinkInfo) {
        // Skipping links already marked gives one announcement per loss; the mark stays until
        // _commRegained clears it.
        if (info.commLost || _isHighLatency(info.link.get())) {
            continue;
        }
        // The silence must exceed the timeout. With the defaults, a link last heard at 0 ms and
        // checked at 3000 and 4000 ms passes the first check and is lost at the second, as 4000 >
        // 3500.
        if (steadyClockNowMs() - info.lastHeardMs > _commLostTimeoutMs) {
            info.commLost = true;
            linkStatusChange = true;
            // With a single link, the general announcement further down says it all.
            if (_rgLinkInfo.count() > 1) {
                const QString which = (info.link == primary) ? QCoreApplication::translate("VehicleLinkManager", "primary")
                                                             : QCoreApplication::translate("VehicleLinkManager", "secondary");
                VehicleNotices::say(QCoreApplication::translate("VehicleLinkManager", "%1Communication lost on %2 link.")
                                        .arg(_vehiclePrefix(), which)
                                        .toLower());
            }
        }
    }
    if (linkStatusChange) {
        emit linkStatusesChanged();
    }

    // Runs after the whole loop, so the new primary cannot be a link that this same check is about
    // to mark as lost.
    if (_refreshPrimaryLink()) {
        const QString text = QCoreApplication::translate("VehicleLinkManager", "%1Switching communication to secondary link.").arg(_vehiclePrefix());
        VehicleNotices::say(text.toLower());
        VehicleNotices::showAppMessage(text);
    }

    if (_communicationLost) {
        return;
    }
    // An empty list does not count as lost communication. Nor does a list with a high-latency link
    // in it, as such a link is not marked above.
    bool allLost = !_rgLinkInfo.isEmpty();
    for (const LinkInfo &info : std::as_const(_rgLinkInfo)) {
        if (!info.commLost) {
            allLost = false;
            break;
        }
    }
    if (allLost) {
        if (_autoDisconnect) {
            closeVehicle();
        } else {
            VehicleNotices::say(QCoreApplication::translate("VehicleLinkManager", "%1Communication lost").arg(_vehiclePrefix()).toLower());
            _communicationLost = true;
            emit communicationLostChanged(true);
        }
    }
}

// Clears the mark, prepares the texts, refreshes the primary link and then speaks. The overall
// lost state ends as soon as one link works again.
void VehicleLinkManager::_commRegained(LinkInterface *link)
{
    const int index = _linkIndex(link);
    if (index == -1) {
        return;
    }
    _rgLinkInfo[index].commLost = false;

    QString regained;
    if (_rgLinkInfo.count() < 2) {
        regained = QCoreApplication::translate("VehicleLinkManager", "%1Communication regained").arg(_vehiclePrefix());
    } else {
        // Worded before the refresh below, which may make this very link the primary: the text
        // names the role it had on its return.
        const QString which = (_primaryLink.lock().get() == link) ? QCoreApplication::translate("VehicleLinkManager", "primary")
                                                                   : QCoreApplication::translate("VehicleLinkManager", "secondary");
        regained = QCoreApplication::translate("VehicleLinkManager", "%1Communication regained on %2 link").arg(_vehiclePrefix(), which);
    }
    QString switching;
    if (_refreshPrimaryLink()) {
        switching = QCoreApplication::translate("VehicleLinkManager", "%1Switching communication to new primary link").arg(_vehiclePrefix());
    }

    VehicleNotices::say(regained.toLower());
    if (!switching.isEmpty()) {
        VehicleNotices::say(switching.toLower());
        VehicleNotices::showAppMessage(switching);
    }
    emit linkStatusesChanged();

    if (_communicationLost) {
        for (const LinkInfo &info : std::as_const(_rgLinkInfo)) {
            if (!info.commLost) {
                _communicationLost = false;
                emit communicationLostChanged(false);
                break;
            }
        }
    }
}

void VehicleLinkManager::closeVehicle()
{
    // _removeLink shortens the member list, so the loop runs over a copy. The copy's shared
    // pointers also keep the links alive while they are being removed.
    const QList<LinkInfo> links = _rgLinkInfo;
    for (const LinkInfo &info : links) {
        _removeLink(info.link.get());
    }
    _rgLinkInfo.clear();
    _signalAllLinksRemoved();
}

QString VehicleLinkManager::primaryLinkName() const
{
    const SharedLinkInterfacePtr primary = _primaryLink.lock();
    return primary ? primary->linkConfiguration()->name() : QString();
}

QStringList VehicleLinkManager::linkNames() const
{
    QStringList names;
    for (const LinkInfo &info : _rgLinkInfo) {
        names.append(info.link->linkConfiguration()->name());
    }
    return names;
}

// Entries stand in the same order as those of linkNames, so an index means the same link in both;
// an empty string means that the link is not lost.
QStringList VehicleLinkManager::linkStatuses() const
{
    QStringList statuses;
    for (const LinkInfo &info : _rgLinkInfo) {
        statuses.append(info.commLost ? QCoreApplication::translate("VehicleLinkManager", "Comm Lost") : QString());
    }
    return statuses;
}

// An unknown name changes nothing. The link chosen here is subject to later refreshes: it gives
// way when it is lost or high-latency and a better link is found.
void VehicleLinkManager::setPrimaryLinkName(const QString &name)
{
    for (const LinkInfo &info : std::as_const(_rgLinkInfo)) {
        if (info.link->linkConfiguration()->name() == name) {
            _primaryLink = info.link;
            emit primaryLinkChanged();
        }
    }
}

void VehicleLinkManager::setCommunicationLostEnabled(bool enabled)
{
    if (_communicationLostEnabled != enabled) {
        _communicationLostEnabled = enabled;
        emit communicationLostEnabledChanged(enabled);
    }
}

void VehicleLinkManager::setAutoDisconnect(bool autoDisconnect)
{
    if (_autoDisconnect != autoDisconnect) {
        _autoDisconnect = autoDisconnect;
        emit autoDisconnectChanged(autoDisconnect);
    }
}
