/*
 * Holds the settings and reconnect state shared by the transports' configurations, and creates or
 * copies the concrete class for a link type. Setters emit only on a real change, and those that
 * feed linkActive() also emit linkActiveChanged. The link is held weakly, so it can vanish while
 * the configuration lives on.
 */
#include "LinkConfiguration.h"
#include "LinkInterface.h"
#include "BluetoothConfiguration.h"
#include "LogReplayLink.h"
#include "SerialLink.h"
#include "TCPLink.h"
#include "UDPLink.h"

#include <algorithm>

MOX_LOGGING_CATEGORY(LinkConfigurationLog, "Comms.LinkConfiguration")

LinkConfiguration::LinkConfiguration(const QString &name, QObject *parent)
    : QObject(parent)
    , _name(name)
{
    qCDebug(LinkConfigurationLog) << this;
}

LinkConfiguration::LinkConfiguration(const LinkConfiguration *source, QObject *parent)
    : QObject(parent)
{
    // A null source leaves the defaults in place and leads to the warning below.
    if (source) {
        _link = source->_link;
        _name = source->_name;
        _dynamic = source->_dynamic;
        _forwarding = source->_forwarding;
        _autoConnect = source->_autoConnect;
        _highLatency = source->_highLatency;
    }
    if (_name.isEmpty()) {
        qCWarning(LinkConfigurationLog) << "Copied configuration has no name";
    }
    qCDebug(LinkConfigurationLog) << this;
}

LinkConfiguration::~LinkConfiguration()
{
    qCDebug(LinkConfigurationLog) << this;
}

void LinkConfiguration::setName(const QString &name)
{
    if (name != _name) {
        _name = name;
        emit nameChanged(_name);
    }
}

LinkInterface *LinkConfiguration::link() const
{
    // The temporary shared pointer ends with this statement, so the returned pointer does not keep
    // the link alive. Use sharedLink() to hold on to it.
    return _link.lock().get();
}

void LinkConfiguration::setLink(const std::shared_ptr<LinkInterface> &link)
{
    // Prevents a second connection to the same link's disconnected signal. Passing null when the
    // old link has already expired also returns here, without signals.
    if (_link.lock() == link) {
        return;
    }
    _link = link;
    emit linkChanged();
    emit linkActiveChanged();
    if (link) {
        // QML re-reads `link` once the link has gone.
        (void) connect(link.get(), &LinkInterface::disconnected, this, &LinkConfiguration::linkChanged, Qt::QueuedConnection);
    }
}

bool LinkConfiguration::linkActive() const
{
    // True while the link object exists, connected or not. With auto-connect it also stays true
    // between attempts, when no link exists, until the user disconnects.
    return !_link.expired() || (_autoConnect && _connectRequested && !_userDisconnected);
}

void LinkConfiguration::setDynamic(bool dynamic)
{
    if (dynamic != _dynamic) {
        _dynamic = dynamic;
        emit dynamicChanged();
    }
}

void LinkConfiguration::setAutoConnect(bool autoConnect)
{
    if (autoConnect != _autoConnect) {
        _autoConnect = autoConnect;
        emit autoConnectChanged();
        emit linkActiveChanged();
    }
}

void LinkConfiguration::setHighLatency(bool highLatency)
{
    if (highLatency != _highLatency) {
        _highLatency = highLatency;
        emit highLatencyChanged();
    }
}

void LinkConfiguration::setUserDisconnected(bool userDisconnected)
{
    if (userDisconnected != _userDisconnected) {
        _userDisconnected = userDisconnected;
        emit linkActiveChanged();
    }
}

void LinkConfiguration::setConnectRequested(bool connectRequested)
{
    if (connectRequested != _connectRequested) {
        _connectRequested = connectRequested;
        emit linkActiveChanged();
    }
}

void LinkConfiguration::scheduleRetry()
{
    const int previous = _retryAttempts;
    _retryAttempts = std::min(previous + 1, maxRetryAttempts);
    // Uses the count before this attempt: 0, 1 and 2 give 1000, 2000 and 4000 ms, and 3 gives
    // 8000, cut to 5000. The shift limit of 16 matches the count's cap of 17.
    const qint64 delay = std::min<qint64>(qint64(1000) << std::min(previous, 16), maxRetryDelayMs);
    _retryDeadline = QDeadlineTimer(delay, Qt::CoarseTimer);
}

void LinkConfiguration::resetRetry()
{
    _retryAttempts = 0;
    // A zero deadline has expired at once, so retryDue() is true straight away, as in a new
    // configuration.
    _retryDeadline = QDeadlineTimer(0, Qt::CoarseTimer);
}

void LinkConfiguration::copyFrom(const LinkConfiguration *source)
{
    if (!source) {
        qCWarning(LinkConfigurationLog) << "copyFrom called with null source";
        return;
    }
    // Goes through the setters so that listeners hear of changes, unlike the copy constructor.
    // This object's user-disconnect flag, connect request and retry state are left as they are.
    // Only the shared fields are copied; a transport's own keys need its override.
    setLink(source->_link.lock());
    setName(source->_name);
    setDynamic(source->_dynamic);
    setAutoConnect(source->_autoConnect);
    setHighLatency(source->_highLatency);
    _forwarding = source->_forwarding;
}

LinkConfiguration *LinkConfiguration::createOfType(LinkType type, const QString &name)
{
    // A new transport needs a case both here and in duplicate(); without one the result is null.
    switch (type) {
    case TypeUdp:
        return new UDPConfiguration(name);
    case TypeTcp:
        return new TCPConfiguration(name);
    case TypeSerial:
        return new SerialConfiguration(name);
    case TypeLogReplay:
        return new LogReplayConfiguration(name);
    case TypeBluetooth:
        return new BluetoothConfiguration(name);
    case TypeLast:
        break;
    }
    return nullptr;
}

LinkConfiguration *LinkConfiguration::duplicate(const LinkConfiguration *source)
{
    if (!source) {
        return nullptr;
    }
    // The casts below are unchecked, so type() must match the object's real class; a wrong value
    // would make the copy constructor read a different class's layout.
    switch (source->type()) {
    case TypeUdp:
        return new UDPConfiguration(static_cast<const UDPConfiguration *>(source));
    case TypeTcp:
        return new TCPConfiguration(static_cast<const TCPConfiguration *>(source));
    case TypeSerial:
        return new SerialConfiguration(static_cast<const SerialConfiguration *>(source));
    case TypeLogReplay:
        return new LogReplayConfiguration(static_cast<const LogReplayConfiguration *>(source));
    case TypeBluetooth:
        return new BluetoothConfiguration(static_cast<const BluetoothConfiguration *>(source));
    case TypeLast:
        break;
    }
    return nullptr;
}
