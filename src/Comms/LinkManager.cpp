/*
 * Creates, tracks and tears down the links that carry MAVLink traffic, and keeps the list of link
 * configurations and the last connection that brought a vehicle heartbeat. createConnectedLink is
 * the central path: it builds a link from a configuration, gives it a channel, wires its signals
 * to the protocol and to this manager, connects it and enters it in _links. _linkDisconnected
 * undoes this when the link reports its end, and a timer started by init() leads back into the
 * same path for automatic links. _links is guarded by _liveLinksMutex and the block owners by
 * _blockOwnersMutex, while _configurations has no lock of its own. Shutdown blocks automatic
 * connections first, then disconnects the links and waits, up to a limit, for links and vehicles
 * to go.
 */
#include "LinkManager.h"
#include "MultiVehicleManager.h"
#include "Vehicle.h"
#include "CommsSettings.h"
#include "MAVLinkFrame.h"
#include "MAVLinkProtocol.h"
#include "MOXAppMessage.h"
#include "QmlObjectListModel.h"
#include "BluetoothLink.h"
#include "LogReplayLink.h"
#include "SerialAutoConnect.h"
#include "SerialLink.h"
#include "SerialPortManager.h"
#include "TCPLink.h"
#include "UDPLink.h"

#include <QtBluetooth/QBluetoothLocalDevice>
#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QMutexLocker>
#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtQml/QJSEngine>

MOX_LOGGING_CATEGORY(LinkManagerLog, "Comms.LinkManager")

namespace LinkManagerDetail {
QMutex instanceMutex;
// A QPointer clears itself when the application deletes the manager, so instance() sees null
// instead of a dangling address.
QPointer<LinkManager> instance;
// Stays true after the manager is deleted. It lets instance() tell "no application yet" (a manager
// is made, without a parent) from "application already gone" (null is returned).
bool instanceCreated = false;
} // namespace LinkManagerDetail

// The link names below are also lookup keys: _findDynamicUdpConfiguration and _liveLinkNamed find
// a link by comparing its configuration's name with them.
const QString LinkManager::autoConnectUdpLinkName = QStringLiteral("UDP Link (AutoConnect)");
const QString LinkManager::forwardingLinkName = QStringLiteral("MAVLink Forwarding Link");
const QString LinkManager::supportForwardingLinkName = QStringLiteral("MAVLink Support Forwarding Link");
const QString LinkManager::linkConfigurationsGroup = QStringLiteral("LinkConfigurations");
// Keys under which the remembered connection is stored. The settings key lies beneath this one, so
// the transport's own values can be removed as a group without touching the name or vehicle
// number. Changing either string makes a stored connection unreadable.
const QString LinkManager::recentConnectionKey = QStringLiteral("RecentVehicleConnection/v1");
const QString LinkManager::recentConnectionSettingsKey = QStringLiteral("RecentVehicleConnection/v1/settings");

// Returns the one manager, making it on first use. The result can be null late in the exit, so
// callers running then have to check it. The mutex is not recursive and is held during
// construction, so nothing the constructor runs may call instance() again.
LinkManager *LinkManager::instance()
{
    QMutexLocker locker(&LinkManagerDetail::instanceMutex);
    if (!LinkManagerDetail::instance) {
        QCoreApplication *application = QCoreApplication::instance();
        if (!application && LinkManagerDetail::instanceCreated) {
            // The application is gone: no new manager is made during shutdown.
            return nullptr;
        }
        // Parented to the application object, so it goes when the application goes.
        LinkManagerDetail::instance = new LinkManager(application);
        LinkManagerDetail::instanceCreated = true;
    }
    return LinkManagerDetail::instance;
}

LinkManager::LinkManager(QObject *parent)
    : QObject(parent)
    , _autoConnectTimer(new QTimer(this))
    , _configurationModel(new QmlObjectListModel(this))
{
    // Registered under these names so that values of the types can travel through queued signal
    // connections.
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    qRegisterMetaType<LinkInterface *>("LinkInterface*");
    (void) connect(_autoConnectTimer, &QTimer::timeout, this, &LinkManager::_autoConnectTick);
    if (SerialPortManager *ports = SerialPortManager::instance()) {
        (void) connect(ports, &SerialPortManager::portsEnumerated, this, &LinkManager::_refreshSerialPortLists);
    }
}

// Empties the pending and remembered connections first, then lets go of the links and last of the
// configurations.
LinkManager::~LinkManager()
{
    _autoConnectTimer->stop();
    _pendingRecentConnections.clear();
    _recentConnection.reset();
    QList<SharedLinkInterfacePtr> links;
    {
        QMutexLocker locker(&_liveLinksMutex);
        // The list is swapped out under the lock but released outside it. A link destroyed while
        // the mutex is held would deadlock if its teardown came back to links() or to another
        // method that locks it.
        links.swap(_links);
    }
    links.clear();
    _configurations.clear();
}

// Loads the remembered connection and starts automatic connection. A repeated call neither builds
// a second SerialAutoConnect nor restarts a running timer, but it does read the remembered
// connection again.
void LinkManager::init()
{
    _loadRecentConnection();
    if (!_serialAutoConnect) {
        _serialAutoConnect = std::make_unique<SerialAutoConnect>(
            *SerialPortManager::instance(), [this](std::shared_ptr<LinkConfiguration> &config) { (void) createConnectedLink(config); });
    }
    if (!_autoConnectTimer->isActive()) {
        _autoConnectTimer->start(autoConnectIntervalMs);
    }
}

// ---------------------------------------------------------------------------------------------
// Links

bool LinkManager::createConnectedLink(const SharedLinkConfigurationPtr &config)
{
    if (!config) {
        return false;
    }
    // Connecting revokes an earlier disconnection by the user; otherwise
    // _reconnectAutoConnectLinks would keep passing this configuration over.
    config->setUserDisconnected(false);

    SharedLinkInterfacePtr link;
    switch (config->type()) {
    case LinkConfiguration::TypeUdp:
        link = std::make_shared<UDPLink>(config);
        break;
    case LinkConfiguration::TypeTcp:
        link = std::make_shared<TCPLink>(config);
        break;
    case LinkConfiguration::TypeSerial: {
        const auto *serial = static_cast<const SerialConfiguration *>(config.get());
        // The port is reserved before the link exists, so two links cannot be built on one port.
        // The reservation is then moved into the link; a port that is already taken ends the
        // attempt with false and nothing to undo.
        SerialPortManager::ReservationPtr reservation = SerialPortManager::instance()->reservePort(serial->portName());
        if (!reservation) {
            qCDebug(LinkManagerLog) << "Serial port is already reserved:" << serial->portName();
            return false;
        }
        link = std::make_shared<SerialLink>(config, std::move(reservation));
        break;
    }
    case LinkConfiguration::TypeLogReplay:
        link = std::make_shared<LogReplayLink>(config);
        break;
    case LinkConfiguration::TypeBluetooth:
        link = std::make_shared<BluetoothLink>(config);
        break;
    case LinkConfiguration::TypeLast:
        return false;
    }

    // The channel is needed before the signals are wired and the link is opened, since bytes may
    // arrive as soon as _connect runs. A failure here needs no cleanup of signals, as none are
    // connected yet.
    if (!link->_allocateMavlinkChannel()) {
        qCWarning(LinkManagerLog) << "Link failed to setup mavlink channels";
        return false;
    }

    MAVLinkProtocol *protocol = MAVLinkProtocol::instance();
    (void) connect(link.get(), &LinkInterface::communicationError, this, &LinkManager::_communicationError);
    (void) connect(link.get(), &LinkInterface::bytesReceived, protocol, &MAVLinkProtocol::receiveBytes);
    (void) connect(link.get(), &LinkInterface::bytesSent, protocol, &MAVLinkProtocol::logSentBytes);
    (void) connect(link.get(), &LinkInterface::connected, this, &LinkManager::_linkConnected);
    (void) connect(link.get(), &LinkInterface::disconnected, this, &LinkManager::_linkDisconnected);

    // Channel numbers are reused, so the counts of a former link on this channel must not carry
    // over to the new one.
    protocol->resetChannelStatistics(link.get());

    // On failure the steps above are undone: signals, then channel, then the configuration's link.
    // The link is not in _links yet, so it goes with the local pointer on return.
    if (!link->_connect()) {
        _disconnectLinkSignals(link.get());
        link->_freeMavlinkChannel();
        config->setLink(nullptr);
        return false;
    }

    {
        QMutexLocker locker(&_liveLinksMutex);
        _links.append(link);
    }

    // Only a listed, non-dynamic, non-forwarding configuration with a transport key can become the
    // remembered connection; a Bluetooth or log replay link has an empty key and is left out. It
    // is only a candidate until noteVehicleHeartbeat sees a vehicle on the link. A copy is kept,
    // so that edits made in between do not change what is remembered as having worked.
    if (!config->isDynamic() && !config->isForwarding() && _configurations.contains(config) && !_transportKey(config->type()).isEmpty()) {
        _pendingRecentConnections.insert(link.get(), SharedLinkConfigurationPtr(LinkConfiguration::duplicate(config.get())));
    }

    config->setLink(link);
    return true;
}

bool LinkManager::createConnectedLink(const LinkConfiguration *config)
{
    // The raw pointer is exchanged for the shared one in _configurations. A configuration that was
    // never added, such as an editing copy, is refused, because wrapping it in a new shared
    // pointer would give it a second owner.
    const SharedLinkConfigurationPtr shared = _sharedConfiguration(config);
    if (!shared) {
        return false;
    }
    // Set before the attempt, so that _reconnectAutoConnectLinks goes on trying an auto-connect
    // configuration even if this first attempt fails.
    shared->setConnectRequested(true);
    shared->resetRetry();
    return createConnectedLink(shared);
}

// Mirror of the connections made in createConnectedLink: a signal added there must be removed here
// too. The protocol object is tested for null, so the manager's own connections are cut even when
// it is absent.
void LinkManager::_disconnectLinkSignals(LinkInterface *link)
{
    MAVLinkProtocol *protocol = MAVLinkProtocol::instance();
    (void) QObject::disconnect(link, &LinkInterface::communicationError, this, &LinkManager::_communicationError);
    if (protocol) {
        (void) QObject::disconnect(link, &LinkInterface::bytesReceived, protocol, &MAVLinkProtocol::receiveBytes);
        (void) QObject::disconnect(link, &LinkInterface::bytesSent, protocol, &MAVLinkProtocol::logSentBytes);
    }
    (void) QObject::disconnect(link, &LinkInterface::connected, this, &LinkManager::_linkConnected);
    (void) QObject::disconnect(link, &LinkInterface::disconnected, this, &LinkManager::_linkDisconnected);
}

void LinkManager::disconnectLink(LinkInterface *link)
{
    if (!link) {
        return;
    }
    if (const SharedLinkConfigurationPtr config = link->linkConfiguration()) {
        // Marked before the link is closed, so the reconnect pass already sees the user's wish
        // when the link goes. The mark lasts until the next createConnectedLink for this
        // configuration.
        config->setUserDisconnected(true);
    }
    link->disconnect();
}

// Unlike disconnectLink, this also works while no link exists: an auto-connect configuration that
// is waiting for its next retry stops being retried.
void LinkManager::disconnectLinkConfiguration(LinkConfiguration *config)
{
    if (!config) {
        return;
    }
    config->setUserDisconnected(true);
    if (LinkInterface *link = config->link()) {
        link->disconnect();
    }
}

void LinkManager::disconnectAllLinks()
{
    // Works on a copy, because disconnecting can lead to _linkDisconnected, which removes entries
    // from _links and takes the same mutex. User disconnection is not marked here, so auto-connect
    // links come back on a later tick unless connections are blocked.
    const QList<SharedLinkInterfacePtr> copy = links();
    for (const SharedLinkInterfacePtr &link : copy) {
        link->disconnect();
    }
}

// Returns at once; the end is announced by shutdownFinished, which _checkShutdownProgress emits.
void LinkManager::startShutdown()
{
    // The main window's close and the application's own exit both ask for it; once is enough.
    if (_shutdownState != ShutdownState::NotStarted) {
        qCDebug(LinkManagerLog) << "Shutdown already started";
        return;
    }
    _shutdownState = ShutdownState::Running;
    // Must come before the disconnections: a timer tick in between could otherwise reopen a link
    // that has just been closed.
    blockConnections();
    disconnectAllLinks();
    // Bounded: a link that never reports its disconnection does not hold up the exit. Every
    // vehicle goes once its last link has gone (two steps, 20 ms apart). Progress is checked on
    // a timer, never by processing events here.
    _shutdownDeadline = QDeadlineTimer(shutdownTimeoutMs);
    if (!_shutdownProgressTimer) {
        _shutdownProgressTimer = new QTimer(this);
        _shutdownProgressTimer->setInterval(20);
        (void) connect(_shutdownProgressTimer, &QTimer::timeout, this, &LinkManager::_checkShutdownProgress);
    }
    _shutdownProgressTimer->start();
}

// Runs on each tick of the progress timer. It waits while a link or a vehicle is left and the
// deadline has not passed, then ends the shutdown either way. With links gone but one vehicle
// left, it keeps waiting until that vehicle goes or time runs out, and logs what remained.
void LinkManager::_checkShutdownProgress()
{
    const MultiVehicleManager *vehicleManager = MultiVehicleManager::instance();
    const int vehiclesLeft = vehicleManager ? vehicleManager->vehicles()->count() : 0;
    const bool linksLeft = !links().isEmpty();
    if ((linksLeft || (vehiclesLeft > 0)) && !_shutdownDeadline.hasExpired()) {
        return;
    }
    if (vehiclesLeft > 0) {
        qCWarning(LinkManagerLog) << "Shutdown: vehicles still present after" << shutdownTimeoutMs << "ms:" << vehiclesLeft;
    }
    if (linksLeft) {
        qCWarning(LinkManagerLog) << "Shutdown: links still open after" << shutdownTimeoutMs << "ms:" << links().count();
    }
    _shutdownProgressTimer->stop();
    _shutdownState = ShutdownState::Finished;
    emit shutdownFinished();
}

// Blocking form of startShutdown. It can join a shutdown that is already running, in which case it
// only waits for the end.
void LinkManager::shutdown()
{
    if (_shutdownState == ShutdownState::Finished) {
        qCDebug(LinkManagerLog) << "Shutdown already done";
        return;
    }
    startShutdown();
    // A nested event loop is needed because the progress timer and the links' queued work run only
    // while events are processed. User input is held back, so the user cannot start new actions
    // halfway through the exit.
    QEventLoop loop;
    (void) connect(this, &LinkManager::shutdownFinished, &loop, &QEventLoop::quit);
    if (_shutdownState != ShutdownState::Finished) {
        (void) loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

// The copy shares ownership, so a caller can walk it without the lock while links are being
// removed, and each link in it stays alive until the copy is dropped.
QList<SharedLinkInterfacePtr> LinkManager::links() const
{
    QMutexLocker locker(&_liveLinksMutex);
    return _links;
}

// Compares addresses only and never dereferences the argument, so it can be asked about a link
// that may already be gone. The result keeps the link alive for the caller; null means it is no
// longer listed.
SharedLinkInterfacePtr LinkManager::sharedLinkInterfacePointerForLink(const LinkInterface *link) const
{
    {
        QMutexLocker locker(&_liveLinksMutex);
        for (const SharedLinkInterfacePtr &shared : _links) {
            if (shared.get() == link) {
                return shared;
            }
        }
    }
    qCDebug(LinkManagerLog) << "link not in list (likely disconnected)";
    return SharedLinkInterfacePtr();
}

// Starts the clock that _linkDisconnected later reads to judge whether the connection lasted.
void LinkManager::_linkConnected()
{
    auto *link = qobject_cast<LinkInterface *>(sender());
    if (link && link->linkConfiguration()) {
        link->linkConfiguration()->startConnectedTimer();
    }
}

void LinkManager::_linkDisconnected()
{
    auto *link = qobject_cast<LinkInterface *>(sender());
    if (!link) {
        return;
    }
    // The entry is keyed by the link's address. Left behind, it could be matched to a later link
    // that happens to get the same address.
    _pendingRecentConnections.remove(link);

    SharedLinkInterfacePtr removed;
    {
        QMutexLocker locker(&_liveLinksMutex);
        for (qsizetype i = 0; i < _links.count(); ++i) {
            if (_links[i].get() == link) {
                removed = _links.takeAt(i);
                break;
            }
        }
    }
    // The signal can arrive more than once for a link. Only the call that finds it in the list
    // goes on, so the channel is given up once.
    if (!removed) {
        qCDebug(LinkManagerLog) << "link already removed";
        return;
    }
    const SharedLinkConfigurationPtr config = link->linkConfiguration();
    qCDebug(LinkManagerLog) << (config ? config->name() : QStringLiteral("<null config>")) << "use_count:" << removed.use_count();

    if (config) {
        // A connection that held for at least 2000 ms counts as a success and clears the retry
        // delay. One that dropped after 1500 ms leaves the delay in place, so a link that opens
        // and fails at once is not retried in quick succession.
        if (config->connectedElapsedMs() > 1999) {
            config->resetRetry();
        }
        config->invalidateConnectedTimer();
        config->setLink(nullptr);
        // The support forwarding state is true only while its link is up, so it is cleared here
        // for whatever reason the link ended.
        if (config->isDynamic() && config->name() == supportForwardingLinkName && _mavlinkSupportForwardingEnabled) {
            _mavlinkSupportForwardingEnabled = false;
            emit mavlinkSupportForwardingEnabledChanged();
        }
    }
    // The signals are cut before the channel is given up, so the protocol gets no further bytes
    // from a link that no longer holds a channel.
    _disconnectLinkSignals(link);
    link->_freeMavlinkChannel();

    // The link is inside its own signal emission: it is released once control is back in
    // the event loop.
    QMetaObject::invokeMethod(this, [keep = std::move(removed)]() mutable { keep.reset(); }, Qt::QueuedConnection);
}

// Decides whether an error is shown or only logged. Auto-connect links fail routinely, for
// instance while no vehicle is present, so theirs are logged unless the user has disconnected. For
// others a message is shown while retryAttempts() is 0 or 1; from 2 on it is only logged, so a
// link retried by the timer does not repeat it.
void LinkManager::_communicationError(const QString &title, const QString &error)
{
    auto *link = qobject_cast<LinkInterface *>(sender());
    const SharedLinkConfigurationPtr config = link ? link->linkConfiguration() : SharedLinkConfigurationPtr();
    if (!config) {
        MOX::showAppMessage(error, title);
        return;
    }
    if (config->isAutoConnect() && !config->userDisconnected()) {
        qCDebug(LinkManagerLog) << "Auto-connect link error (will retry):" << title << error;
    } else if (config->retryAttempts() <= 1) {
        MOX::showAppMessage(error, title);
    } else {
        qCDebug(LinkManagerLog) << "Link error on retry:" << title << error;
    }
}

// ---------------------------------------------------------------------------------------------
// Channels

uint8_t LinkManager::allocateMavlinkChannel()
{
    // Takes the lowest free channel. With _channelMask at binary 0111, channels 0 to 2 are in use,
    // so 3 is returned and the mask becomes 1111. The mask has 64 bits, which bounds the number of
    // channels it can track.
    for (uint8_t channel = 0; channel < MAVLINK_COMM_NUM_BUFFERS; ++channel) {
        const uint64_t bit = uint64_t(1) << channel;
        if (_channelMask & bit) {
            continue;
        }
        mavlink_status_t *status = mavlink_get_channel_status(channel);
        // The status record belongs to the channel and outlives its user. Resetting the parser
        // drops a half-read packet of the former link, and the flag makes the channel start out
        // sending MAVLink 1 frames.
        status->parse_state = MAVLINK_PARSE_STATE_IDLE;
        status->flags |= MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
        // A free channel has no signing; never leave a record of a former user attached.
        status->signing = nullptr;
        status->signing_streams = nullptr;
        _channelMask |= bit;
        qCDebug(LinkManagerLog) << "allocateMavlinkChannel" << channel;
        return channel;
    }
    qCWarning(LinkManagerLog) << "allocateMavlinkChannel: all channels reserved!";
    return invalidMavlinkChannel;
}

void LinkManager::freeMavlinkChannel(uint8_t channel)
{
    qCDebug(LinkManagerLog) << "freeMavlinkChannel" << channel;
    if (channel == 0 || channel >= MAVLINK_COMM_NUM_BUFFERS) {
        return;
    }
    _channelMask &= ~(uint64_t(1) << channel);
}

// ---------------------------------------------------------------------------------------------
// Automatic connection and forwarding

void LinkManager::blockConnections(const void *owner)
{
    const void *key = owner ? owner : this;
    QMutexLocker locker(&_blockOwnersMutex);
    if (_blockOwners.contains(key)) {
        return;
    }
    _blockOwners.append(key);
    _connectionsBlocked = static_cast<int>(_blockOwners.size());
}

void LinkManager::unblockConnections(const void *owner)
{
    const void *key = owner ? owner : this;
    QMutexLocker locker(&_blockOwnersMutex);
    if (_blockOwners.removeOne(key)) {
        // The number of owners is mirrored here under the lock. With two owners, the first unblock
        // lowers it from 2 to 1 and connections stay blocked.
        _connectionsBlocked = static_cast<int>(_blockOwners.size());
    }
}

bool LinkManager::connectionsBlockedBy(const void *owner) const
{
    QMutexLocker locker(&_blockOwnersMutex);
    return _blockOwners.contains(owner ? owner : this);
}

void LinkManager::_autoConnectTick()
{
    // The port list is refreshed even while connections are blocked.
    const QList<SerialPortManager::Port> ports = SerialPortManager::instance()->availablePorts();
    if (connectionsBlocked()) {
        return;
    }
    _serialAutoConnectTick(ports);
    if (CommsSettings::autoConnectUDP()) {
        _retryDynamicUdpLink(autoConnectUdpLinkName, [](UDPConfiguration &config) {
            // Marked auto-connect so that _communicationError logs its failures instead of showing
            // them. _reconnectAutoConnectLinks still leaves it alone, because it is dynamic.
            config.setAutoConnect(true);
            config.setRequireResolvedHosts(false);
            config.setLocalPort(CommsSettings::udpListenPort());
            const QString target = CommsSettings::udpTargetHostIP();
            if (!target.isEmpty()) {
                config.addHost(target, CommsSettings::udpTargetHostPort());
            }
        });
    }
    if (CommsSettings::forwardMavlink()) {
        _retryDynamicUdpLink(forwardingLinkName, [](UDPConfiguration &config) {
            // Not marked auto-connect, so the first failure of a forwarding link can be shown to
            // the user.
            config.setForwarding(true);
            config.addHost(CommsSettings::forwardMavlinkHostName());
        });
    }
    _reconnectAutoConnectLinks();
}

SharedLinkConfigurationPtr LinkManager::_findDynamicUdpConfiguration(const QString &name) const
{
    for (const SharedLinkConfigurationPtr &config : _configurations) {
        if (config && config->isDynamic() && config->type() == LinkConfiguration::TypeUdp && config->name() == name) {
            return config;
        }
    }
    return SharedLinkConfigurationPtr();
}

// Makes sure the named dynamic UDP link exists, or tries it again. Its configuration stays in the
// list after the link is lost, so the retry state survives from one attempt to the next.
void LinkManager::_retryDynamicUdpLink(const QString &name, const UDPConfigure &configure)
{
    SharedLinkConfigurationPtr existing = _findDynamicUdpConfiguration(name);
    // A link that is up is left as it is, so changed settings take effect only once it has gone
    // and a retry is due.
    if (existing && (existing->link() || !existing->retryDue())) {
        return;
    }
    // Built afresh from the current settings on each attempt, then copied into the existing
    // configuration or used for a new one.
    UDPConfiguration temporary(name);
    temporary.setDynamic(true);
    configure(temporary);
    if (existing) {
        existing->copyFrom(&temporary);
        qCDebug(LinkManagerLog) << "Retrying dynamic UDP link:" << name;
    } else {
        existing = addConfiguration(new UDPConfiguration(&temporary));
        qCDebug(LinkManagerLog) << "New dynamic UDP link added:" << name << temporary.hostList();
    }
    // Scheduled before the attempt, so that a failure already has its waiting time and the next
    // tick does not try again at once.
    existing->scheduleRetry();
    (void) createConnectedLink(existing);
}

void LinkManager::_reconnectAutoConnectLinks()
{
    // Iterates over a copy, since connecting may run handlers that change _configurations.
    const QList<SharedLinkConfigurationPtr> configurations = _configurations;
    for (const SharedLinkConfigurationPtr &config : configurations) {
        // Dynamic links have their own retry path. The others qualify only if a connection was
        // once asked for, the user has not ended it, no link exists and the waiting time is over.
        if (!config || config->isDynamic() || !config->isAutoConnect() || config->link() || config->userDisconnected()
            || !config->connectRequested() || !config->retryDue()) {
            continue;
        }
        qCDebug(LinkManagerLog) << "Reconnecting auto-connect link" << config->name();
        config->scheduleRetry();
        (void) createConnectedLink(config);
    }
}

void LinkManager::connectAutoConnectConfigurations()
{
    const QList<SharedLinkConfigurationPtr> configurations = _configurations;
    for (const SharedLinkConfigurationPtr &config : configurations) {
        if (config && config->isAutoConnect()) {
            // Besides connecting now, this admits the configuration to the periodic retries, which
            // skip configurations nobody has asked to connect.
            config->setConnectRequested(true);
            (void) createConnectedLink(config);
        }
    }
}

// Opens the support forwarding link on request. In contrast to the normal forwarding link it is
// not retried by the timer: each call makes at most one attempt, and a call while the link is up
// does nothing.
void LinkManager::createMavlinkForwardingSupportLink()
{
    SharedLinkConfigurationPtr existing = _findDynamicUdpConfiguration(supportForwardingLinkName);
    if (existing && existing->link()) {
        return;
    }
    const QString target = CommsSettings::forwardMavlinkAPMSupportHostName();
    if (target.trimmed().isEmpty()) {
        qCWarning(LinkManagerLog) << "No support forwarding host is configured";
        return;
    }
    UDPConfiguration temporary(supportForwardingLinkName);
    temporary.setDynamic(true);
    temporary.setForwarding(true);
    temporary.addHost(target);
    if (existing) {
        existing->copyFrom(&temporary);
    } else {
        existing = addConfiguration(new UDPConfiguration(&temporary));
    }
    // The state turns true only after a successful connection; _linkDisconnected turns it back.
    if (createConnectedLink(existing)) {
        _mavlinkSupportForwardingEnabled = true;
        emit mavlinkSupportForwardingEnabledChanged();
    }
}

// Looks among live links, not configurations, so a forwarding link that is waiting for a retry
// gives null. The returned pointer keeps the link alive after the lock is released.
SharedLinkInterfacePtr LinkManager::_liveLinkNamed(const QString &name) const
{
    QMutexLocker locker(&_liveLinksMutex);
    for (const SharedLinkInterfacePtr &link : _links) {
        const SharedLinkConfigurationPtr config = link->linkConfiguration();
        if (config && config->type() == LinkConfiguration::TypeUdp && config->name() == name) {
            return link;
        }
    }
    return SharedLinkInterfacePtr();
}

SharedLinkInterfacePtr LinkManager::_mavlinkForwardingLink() const
{
    return _liveLinkNamed(forwardingLinkName);
}

SharedLinkInterfacePtr LinkManager::_mavlinkForwardingSupportLink() const
{
    return _liveLinkNamed(supportForwardingLinkName);
}

// ---------------------------------------------------------------------------------------------
// Configurations

SharedLinkConfigurationPtr LinkManager::_sharedConfiguration(const LinkConfiguration *config) const
{
    for (const SharedLinkConfigurationPtr &shared : _configurations) {
        if (shared.get() == config) {
            return shared;
        }
    }
    return SharedLinkConfigurationPtr();
}

// Takes ownership of the raw pointer, so it must not be held by another shared pointer or be
// deleted by the caller afterwards. The model for QML and _configurations have to hold the same
// objects; _removeConfiguration takes them out of both.
SharedLinkConfigurationPtr LinkManager::addConfiguration(LinkConfiguration *config)
{
    if (!config) {
        return SharedLinkConfigurationPtr();
    }
    _configurationModel->insert(_configurationModel->count(), config);
    SharedLinkConfigurationPtr shared(config);
    _configurations.append(shared);
    return shared;
}

void LinkManager::saveLinkConfigurationList()
{
    QSettings settings;
    // The whole group is cleared first. Otherwise a list that shrank from four entries to two
    // would leave the values of Link2 and Link3 behind.
    settings.remove(linkConfigurationsGroup);
    int count = 0;
    for (const SharedLinkConfigurationPtr &config : std::as_const(_configurations)) {
        if (!config) {
            qCWarning(LinkManagerLog) << "Internal error for link configuration in LinkManager";
            continue;
        }
        if (config->isDynamic()) {
            continue;
        }
        // The number advances only for entries that are written, which keeps them contiguous. Of
        // three configurations with a dynamic one in the middle, the others become Link0 and Link1
        // and the stored count is 2.
        const QString root = linkConfigurationsGroup + QStringLiteral("/Link%1").arg(count++);
        settings.setValue(root + QStringLiteral("/name"), config->name());
        settings.setValue(root + QStringLiteral("/type"), static_cast<int>(config->type()));
        settings.setValue(root + QStringLiteral("/auto"), config->isAutoConnect());
        settings.setValue(root + QStringLiteral("/high_latency"), config->isHighLatency());
        config->saveSettings(settings, root);
    }
    settings.setValue(linkConfigurationsGroup + QStringLiteral("/count"), count);
}

// Appends the stored configurations to the list without clearing it, so a second call would add
// them again. A defective entry is skipped by itself and the rest still load.
void LinkManager::loadLinkConfigurationList()
{
    QSettings settings;
    const QString countKey = linkConfigurationsGroup + QStringLiteral("/count");
    if (!settings.contains(countKey)) {
        return;
    }
    const int count = settings.value(countKey).toInt();
    for (int i = 0; i < count; ++i) {
        const QString root = linkConfigurationsGroup + QStringLiteral("/Link%1").arg(i);
        if (!settings.contains(root + QStringLiteral("/type"))) {
            qCWarning(LinkManagerLog) << "Link Configuration" << root << "has no type.";
            continue;
        }
        const int type = settings.value(root + QStringLiteral("/type")).toInt();
        // The stored number must lie from 0 to below TypeLast before it is cast to the enum. The
        // upper bound is checked here, and negative values are dropped further down.
        if (type >= LinkConfiguration::TypeLast) {
            qCWarning(LinkManagerLog) << "Link Configuration" << root << "an invalid type:" << static_cast<LinkConfiguration::LinkType>(type);
            continue;
        }
        if (!settings.contains(root + QStringLiteral("/name"))) {
            qCWarning(LinkManagerLog) << "Link Configuration" << root << "has no name.";
            continue;
        }
        const QString name = settings.value(root + QStringLiteral("/name")).toString();
        if (name.isEmpty()) {
            qCWarning(LinkManagerLog) << "Link Configuration" << root << "has an empty name.";
            continue;
        }
        if (type < 0) {
            continue;
        }
        LinkConfiguration *config = LinkConfiguration::createOfType(static_cast<LinkConfiguration::LinkType>(type), name);
        if (!config) {
            qCDebug(LinkManagerLog) << "Link Configuration" << root << "has a type this build cannot open:" << type;
            continue;
        }
        config->setAutoConnect(settings.value(root + QStringLiteral("/auto")).toBool());
        config->setHighLatency(settings.value(root + QStringLiteral("/high_latency")).toBool());
        config->loadSettings(settings, root);
        (void) addConfiguration(config);
    }
}

namespace {

// Configurations handed to QML stay owned by the native side: the link manager (or the editor's
// cancel and save calls) deletes them, never the QML garbage collector.
LinkConfiguration *keptByCpp(LinkConfiguration *config)
{
    if (config) {
        // Without this, QML may take ownership of an object without a parent that a method returns
        // to it, and delete it while native code still uses it.
        QJSEngine::setObjectOwnership(config, QJSEngine::CppOwnership);
    }
    return config;
}

} // namespace

// The new configuration is in no list yet. The caller passes it on either to
// endCreateConfiguration, which adds and saves it, or to cancelConfigurationEditing, which deletes
// it.
LinkConfiguration *LinkManager::createConfiguration(int type, const QString &name)
{
    if (type < 0 || type >= LinkConfiguration::TypeLast) {
        return nullptr;
    }
    return keptByCpp(LinkConfiguration::createOfType(static_cast<LinkConfiguration::LinkType>(type), name));
}

// Editing is done on a copy, so the listed configuration stays unchanged until
// endConfigurationEditing copies the values back.
LinkConfiguration *LinkManager::startConfigurationEditing(LinkConfiguration *config)
{
    if (!config) {
        qCWarning(LinkManagerLog) << "Internal error";
        return nullptr;
    }
    return keptByCpp(LinkConfiguration::duplicate(config));
}

void LinkManager::cancelConfigurationEditing(LinkConfiguration *config)
{
    // Deferred: the editor that hands the copy back may still be bound to it.
    if (config) {
        config->deleteLater();
    }
}

void LinkManager::endConfigurationEditing(LinkConfiguration *config, LinkConfiguration *editedConfig)
{
    if (!config || !editedConfig) {
        qCWarning(LinkManagerLog) << "Internal error";
        return;
    }
    // The values are copied into the existing object rather than swapping objects, so the list,
    // the model and a live link keep pointing at the same configuration.
    config->copyFrom(editedConfig);
    saveLinkConfigurationList();
    emit config->nameChanged(config->name());
    editedConfig->deleteLater();
}

void LinkManager::endCreateConfiguration(LinkConfiguration *config)
{
    if (!config) {
        qCWarning(LinkManagerLog) << "Internal error";
        return;
    }
    (void) addConfiguration(config);
    saveLinkConfigurationList();
}

void LinkManager::removeConfiguration(LinkConfiguration *config)
{
    if (!config) {
        qCWarning(LinkManagerLog) << "Internal error";
        return;
    }
    // The link is closed while the configuration is still listed, since the removal below may
    // destroy the object.
    if (LinkInterface *link = config->link()) {
        link->disconnect();
    }
    _removeConfiguration(config);
    saveLinkConfigurationList();
}

void LinkManager::_removeConfiguration(const LinkConfiguration *config)
{
    // The model entry goes first: dropping the shared pointer below can delete the configuration,
    // and the model would be left with a dead object.
    if (_configurationModel->contains(const_cast<LinkConfiguration *>(config))) {
        (void) _configurationModel->removeOne(const_cast<LinkConfiguration *>(config));
    }
    for (qsizetype i = 0; i < _configurations.count(); ++i) {
        if (_configurations[i].get() == config) {
            _configurations.removeAt(i);
            return;
        }
    }
    qCWarning(LinkManagerLog) << "called with unknown config";
}

// ---------------------------------------------------------------------------------------------
// Remembered connection

QString LinkManager::_transportKey(int type)
{
    switch (type) {
    case LinkConfiguration::TypeSerial:
        return QStringLiteral("serial");
    case LinkConfiguration::TypeUdp:
        return QStringLiteral("udp");
    case LinkConfiguration::TypeTcp:
        return QStringLiteral("tcp");
    default:
        return QString();
    }
}

void LinkManager::noteVehicleHeartbeat(LinkInterface *link, uint vehicleId)
{
    if (!link) {
        return;
    }
    if (auto *udpLink = qobject_cast<UDPLink *>(link)) {
        udpLink->noteVehicleHeartbeat(vehicleId);
    }
    // Taking the entry out makes only the first heartbeat on a link write settings; later ones
    // find nothing and return. The entry is used up even if saving fails, so the next chance comes
    // with a new connection.
    const SharedLinkConfigurationPtr copy = _pendingRecentConnections.take(link);
    if (!copy) {
        return;
    }
    QSettings settings;
    // Values of a formerly remembered transport are removed, so that, for example, serial settings
    // do not remain beside those of a UDP link.
    settings.remove(recentConnectionSettingsKey);
    copy->saveSettings(settings, recentConnectionSettingsKey);
    settings.setValue(recentConnectionKey + QStringLiteral("/transport"), _transportKey(copy->type()));
    settings.setValue(recentConnectionKey + QStringLiteral("/name"), copy->name());
    settings.setValue(recentConnectionKey + QStringLiteral("/high_latency"), copy->isHighLatency());
    settings.setValue(recentConnectionKey + QStringLiteral("/vehicle"), vehicleId);
    // Writing is normally deferred. The sync forces it now, so that the status read next reflects
    // whether it worked; the connection in memory is replaced only if it did.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        qCWarning(LinkManagerLog) << "Could not save the recent successful connection";
        return;
    }
    _recentConnection = copy;
    _recentConnectionVehicleId = vehicleId;
    emit recentConnectionChanged();
}

// Restores the remembered connection only if the stored values are complete. On a gap or an
// out-of-range value it returns without changing the current state or emitting a signal.
void LinkManager::_loadRecentConnection()
{
    QSettings settings;
    const QString transport = settings.value(recentConnectionKey + QStringLiteral("/transport")).toString();
    const QString name = settings.value(recentConnectionKey + QStringLiteral("/name")).toString();
    const uint vehicleId = settings.value(recentConnectionKey + QStringLiteral("/vehicle")).toUInt();
    // MAVLink system ids fit in one byte and 0 is not a single vehicle, so 1 to 255 is accepted. A
    // missing value reads as 0 and is rejected as well.
    if (transport.isEmpty() || name.trimmed().isEmpty() || vehicleId < 1 || vehicleId > 255) {
        return;
    }
    int type = -1;
    // Reverse lookup of _transportKey. Types with an empty key are passed over, so they can never
    // match.
    for (int candidate = 0; candidate < LinkConfiguration::TypeLast; ++candidate) {
        if (!_transportKey(candidate).isEmpty() && _transportKey(candidate) == transport) {
            type = candidate;
            break;
        }
    }
    if (type < 0) {
        return;
    }

    settings.beginGroup(recentConnectionSettingsKey);
    bool complete = false;
    switch (type) {
    case LinkConfiguration::TypeSerial:
        complete = !settings.value(QStringLiteral("portName")).toString().isEmpty() && settings.value(QStringLiteral("baud")).toInt() > 0;
        break;
    case LinkConfiguration::TypeUdp: {
        bool portOk = false;
        bool countOk = false;
        const uint port = settings.value(QStringLiteral("port")).toUInt(&portOk);
        const uint hostCount = settings.value(QStringLiteral("hostCount")).toUInt(&countOk);
        // The key count gives an upper limit for the number of hosts, which stops a corrupt count
        // from being used. With four keys directly in the group, a stored hostCount of up to 2
        // passes and 3 is refused. Port 0 is accepted here, whereas TCP needs at least 1.
        complete = portOk && port <= 65535 && countOk && hostCount <= static_cast<uint>(settings.childKeys().count() / 2);
        break;
    }
    case LinkConfiguration::TypeTcp: {
        bool portOk = false;
        const int port = settings.value(QStringLiteral("port")).toInt(&portOk);
        complete = portOk && port >= 1 && port <= 65535 && !settings.value(QStringLiteral("host")).toString().trimmed().isEmpty();
        break;
    }
    default:
        break;
    }
    // The group must be closed before loadSettings, which is given the full key path; with the
    // group still open, the path would be applied twice.
    settings.endGroup();
    if (!complete) {
        return;
    }
    LinkConfiguration *config = LinkConfiguration::createOfType(static_cast<LinkConfiguration::LinkType>(type), name);
    if (!config) {
        return;
    }
    config->loadSettings(settings, recentConnectionSettingsKey);
    config->setHighLatency(settings.value(recentConnectionKey + QStringLiteral("/high_latency")).toBool());
    _recentConnection.reset(config);
    _recentConnectionVehicleId = vehicleId;
    emit recentConnectionChanged();
}

QString LinkManager::recentConnectionDescription() const
{
    if (!_recentConnection) {
        return QString();
    }
    const QStringList types = linkTypeStrings();
    const int type = _recentConnection->type();
    // The type indexes the list from linkTypeStrings. A value outside it yields an empty type name
    // instead of an access out of bounds.
    const QString typeName = (type >= 0 && type < types.count()) ? types[type] : QString();
    return tr("%1 · %2 · Vehicle %3").arg(typeName, _recentConnection->name()).arg(_recentConnectionVehicleId);
}

LinkConfiguration *LinkManager::createRecentConnectionDraft()
{
    if (!_recentConnection) {
        return nullptr;
    }
    LinkConfiguration *draft = LinkConfiguration::duplicate(_recentConnection.get());
    if (draft) {
        // The draft takes over the transport settings but neither the name nor automatic
        // connection. A name has to be set before it is saved, because loadLinkConfigurationList
        // skips entries with an empty one.
        draft->setName(QString());
        draft->setAutoConnect(false);
        draft->setDynamic(false);
    }
    return keptByCpp(draft);
}

// ---------------------------------------------------------------------------------------------
// QML lists

QStringList LinkManager::linkTypeStrings() const
{
    if (_linkTypeStrings.isEmpty()) {
        // The order has to follow the LinkType values, since recentConnectionDescription uses the
        // type as an index. The check below compares only the number of entries, not their order.
        // The list is built once, so it keeps the language that was active at the first call.
        _linkTypeStrings = {tr("Serial"), tr("UDP"), tr("TCP"), tr("Bluetooth"), tr("Log Replay")};
        if (_linkTypeStrings.count() != LinkConfiguration::TypeLast) {
            qCWarning(LinkManagerLog) << "Internal error";
        }
    }
    return _linkTypeStrings;
}

bool LinkManager::isBluetoothAvailable() const
{
    // True as soon as the system reports one local Bluetooth adapter; whether it is switched on is
    // not looked at.
    return !QBluetoothLocalDevice::allDevices().isEmpty();
}
