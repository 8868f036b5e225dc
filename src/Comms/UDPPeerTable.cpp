/*
 * Learns UDP endpoints from incoming frames and answers which of them a send should reach. A
 * sender has to pass through noteSender before noteSystem or noteVehicleHeartbeat has any effect,
 * since both ignore endpoints that are not in the peer list. Ageing has no timer: lookups and most
 * updates first run _expire, which drops silent peers together with the vehicles tied to them.
 * Public instance methods take the mutex themselves, while _expire and _forget rely on the caller
 * holding it.
 */
#include "UDPPeerTable.h"
#include "UDPLink.h"

#include <QtCore/QMutexLocker>

#include <algorithm>
#include <limits>

namespace UDPPeerTableDetail {

std::atomic<int> maxPeers{256};
std::atomic<int> silenceTimeoutMs{60000};

} // namespace UDPPeerTableDetail

void UDPPeerTable::setLimits(int maxPeers, int silenceTimeoutMs)
{
    // At least 1, because noteSender evicts while the count reaches the limit: with 0 it would
    // index into an empty list.
    UDPPeerTableDetail::maxPeers = qMax(1, maxPeers);
    UDPPeerTableDetail::silenceTimeoutMs = qMax(1, silenceTimeoutMs);
}

int UDPPeerTable::maxPeers()
{
    return UDPPeerTableDetail::maxPeers.load();
}

int UDPPeerTable::silenceTimeoutMs()
{
    return UDPPeerTableDetail::silenceTimeoutMs.load();
}

qint64 UDPPeerTable::_nowMs()
{
    // Started once, on the first call from any table, so times count from that moment.
    static const QElapsedTimer clock = []() {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

void UDPPeerTable::_forget(qsizetype index)
{
    // A copy, not a reference: removeAt shifts or destroys the element, and the endpoint is still
    // compared below.
    const UDPEndpoint endpoint = _peers[index].endpoint;
    _peers.removeAt(index);
    for (auto it = _vehicleEndpoints.begin(); it != _vehicleEndpoints.end();) {
        it = (it.value() == endpoint) ? _vehicleEndpoints.erase(it) : std::next(it);
    }
}

void UDPPeerTable::_expire(qint64 nowMs)
{
    const int timeoutMs = silenceTimeoutMs();
    // Nothing can have gone silent while even the earliest heard peer is within the timeout:
    // every frame would otherwise walk the whole table.
    if (nowMs - _earliestHeardMs <= timeoutMs) {
        return;
    }
    qint64 earliest = std::numeric_limits<qint64>::max();
    // Backwards, so that removing entry i only shifts entries already visited. With a timeout of
    // 60000, a peer last heard at 1000 survives at 61000 and goes at 61001.
    for (qsizetype i = _peers.count() - 1; i >= 0; --i) {
        if (nowMs - _peers[i].lastHeardMs > timeoutMs) {
            qCDebug(UDPLinkLog) << "UDP peer silent, forgetting:" << _peers[i].endpoint.address << _peers[i].endpoint.port;
            _forget(i);
        } else {
            earliest = std::min(earliest, _peers[i].lastHeardMs);
        }
    }
    _earliestHeardMs = earliest;
}

quint64 UDPPeerTable::noteSender(const UDPEndpoint &sender)
{
    QMutexLocker locker(&_mutex);
    const qint64 nowMs = _nowMs();
    _expire(nowMs);
    for (Peer &peer : _peers) {
        if (peer.endpoint == sender) {
            // _earliestHeardMs may now be too low, which is harmless: it costs one extra walk in
            // _expire, which then recomputes it.
            peer.lastHeardMs = nowMs;
            return peer.serial;
        }
    }
    const int limit = maxPeers();
    // A loop, since setLimits may have lowered the limit meanwhile: with 10 peers and a limit of
    // 4, seven go and the new one makes four.
    while (_peers.count() >= limit) {
        // Forget the peer that has been silent longest.
        qsizetype oldest = 0;
        for (qsizetype i = 1; i < _peers.count(); ++i) {
            if (_peers[i].lastHeardMs < _peers[oldest].lastHeardMs) {
                oldest = i;
            }
        }
        _forget(oldest);
    }
    qCDebug(UDPLinkLog) << "UDP Adding target:" << sender.address << sender.port;
    Peer peer;
    peer.endpoint = sender;
    peer.lastHeardMs = nowMs;
    // Never reused, not even after clear(), so a sender learned again gets a different serial and
    // starts with no systems.
    peer.serial = _nextSerial++;
    _peers.append(peer);
    _earliestHeardMs = std::min(_earliestHeardMs, nowMs);
    return peer.serial;
}

void UDPPeerTable::noteSystem(uint8_t systemId, const UDPEndpoint &sender)
{
    QMutexLocker locker(&_mutex);
    for (Peer &peer : _peers) {
        if (peer.endpoint == sender) {
            peer.systems.set(systemId);
            return;
        }
    }
}

void UDPPeerTable::noteVehicleHeartbeat(uint32_t systemId, const UDPEndpoint &sender)
{
    QMutexLocker locker(&_mutex);
    _expire(_nowMs());
    const auto it = _vehicleEndpoints.constFind(systemId);
    if (it != _vehicleEndpoints.cend()) {
        // Established: kept while it is a peer (forgetting a peer drops its vehicles).
        return;
    }
    // Only a current peer is recorded, so every entry in the hash has a peer whose removal also
    // removes it.
    for (const Peer &peer : std::as_const(_peers)) {
        if (peer.endpoint == sender) {
            qCDebug(UDPLinkLog) << "Vehicle" << systemId << "established at" << sender.address << sender.port;
            _vehicleEndpoints.insert(systemId, sender);
            return;
        }
    }
}

std::optional<UDPEndpoint> UDPPeerTable::vehicleEndpoint(uint32_t systemId)
{
    QMutexLocker locker(&_mutex);
    _expire(_nowMs());
    const auto it = _vehicleEndpoints.constFind(systemId);
    if (it == _vehicleEndpoints.cend()) {
        return std::nullopt;
    }
    return it.value();
}

QList<UDPEndpoint> UDPPeerTable::peers()
{
    QMutexLocker locker(&_mutex);
    _expire(_nowMs());
    QList<UDPEndpoint> endpoints;
    endpoints.reserve(_peers.count());
    for (const Peer &peer : std::as_const(_peers)) {
        endpoints.append(peer.endpoint);
    }
    return endpoints;
}

QList<UDPEndpoint> UDPPeerTable::recipients(uint8_t targetSystem)
{
    Endpoints found;
    // Called without the lock: the overload takes the mutex, which is not recursive.
    recipients(targetSystem, found);
    return QList<UDPEndpoint>(found.cbegin(), found.cend());
}

void UDPPeerTable::recipients(uint8_t targetSystem, Endpoints &endpoints)
{
    endpoints.clear();
    QMutexLocker locker(&_mutex);
    _expire(_nowMs());
    if (targetSystem != 0) {
        for (const Peer &peer : std::as_const(_peers)) {
            if (peer.systems.test(targetSystem)) {
                endpoints.append(peer.endpoint);
            }
        }
        if (!endpoints.isEmpty()) {
            return;
        }
    }
    // Reached with the list still empty, so no peer is added twice.
    for (const Peer &peer : std::as_const(_peers)) {
        endpoints.append(peer.endpoint);
    }
}

bool UDPPeerTable::isPeer(const UDPEndpoint &endpoint)
{
    QMutexLocker locker(&_mutex);
    _expire(_nowMs());
    for (const Peer &peer : std::as_const(_peers)) {
        if (peer.endpoint == endpoint) {
            return true;
        }
    }
    return false;
}

void UDPPeerTable::clear()
{
    // _earliestHeardMs can stay, as an old value is still a valid lower bound.
    QMutexLocker locker(&_mutex);
    _peers.clear();
    _vehicleEndpoints.clear();
}
