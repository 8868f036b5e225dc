#pragma once

// The remote endpoints a UDP link has learned, shared between the link (GUI thread), which
// learns a sender once the receiver has accepted a MAVLink frame from it, and the link's worker
// thread, which sends to them. The list is bounded and peers that stay silent age out.
//
// Each peer also keeps the system ids whose frames it has carried: a message addressed to one
// system goes only to the peers that carry that system (the MAVLink routing rule), and to every
// peer when none does.
//
// Each vehicle's own endpoint is kept as well: the endpoint from which that vehicle's autopilot
// heartbeats first arrived. It stays the vehicle's endpoint while that peer is known; another
// sender using the same system id (from any component) does not take it over. Only this
// endpoint may receive a SETUP_SIGNING, which carries a signing key.

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QVarLengthArray>
#include <QtNetwork/QHostAddress>

#include <atomic>
#include <bitset>
#include <cstdint>
#include <limits>
#include <optional>

/// One UDP endpoint: an address and a port.
struct UDPEndpoint {
    QHostAddress address;
    quint16 port = 0;

    friend bool operator==(const UDPEndpoint &a, const UDPEndpoint &b) { return a.port == b.port && a.address == b.address; }
    friend bool operator!=(const UDPEndpoint &a, const UDPEndpoint &b) { return !(a == b); }
};

inline size_t qHash(const UDPEndpoint &endpoint, size_t seed = 0) noexcept
{
    return qHashMulti(seed, endpoint.address, endpoint.port);
}

class UDPPeerTable
{
public:
    /// Most learned peers kept (the least recently heard goes first) and how long a peer may
    /// stay silent before it is forgotten. Process-wide; read at each use.
    static void setLimits(int maxPeers, int silenceTimeoutMs);
    static int maxPeers();
    static int silenceTimeoutMs();

    /// A frame from this sender was accepted: it becomes (or stays) a peer. Returns the peer's
    /// serial number, which changes whenever the sender becomes a peer anew (so that a caller
    /// that remembers what it noted of a peer knows when to note it again).
    quint64 noteSender(const UDPEndpoint &sender);
    /// A frame of this system arrived from the sender: messages addressed to the system go to
    /// it. Nothing happens when the sender is not a peer.
    void noteSystem(uint8_t systemId, const UDPEndpoint &sender);
    /// An autopilot heartbeat of this vehicle arrived from the sender: the sender becomes the
    /// vehicle's endpoint unless the vehicle already has one that is still a peer.
    void noteVehicleHeartbeat(uint32_t systemId, const UDPEndpoint &sender);
    /// The vehicle's own endpoint, none when the vehicle has no live one.
    std::optional<UDPEndpoint> vehicleEndpoint(uint32_t systemId);

    /// The live peers, in the order they were learned (silent ones are dropped first).
    QList<UDPEndpoint> peers();
    /// The live peers a message addressed to the system goes to: those that carry it, or all of
    /// them when none does or the message has no target (0).
    QList<UDPEndpoint> recipients(uint8_t targetSystem);
    /// The same into `endpoints` (emptied first), which a sender keeps from one send to the next.
    using Endpoints = QVarLengthArray<UDPEndpoint, 4>;
    void recipients(uint8_t targetSystem, Endpoints &endpoints);
    bool isPeer(const UDPEndpoint &endpoint);
    void clear();

private:
    struct Peer {
        UDPEndpoint endpoint;
        qint64 lastHeardMs = 0;  ///< on the table's monotonic clock
        quint64 serial = 0;
        std::bitset<256> systems;  ///< the system ids whose frames it carried
    };

    /// Milliseconds on a monotonic clock shared by all tables; read once per call, so that
    /// every frame does not cost a clock read per peer.
    static qint64 _nowMs();
    void _expire(qint64 nowMs);
    void _forget(qsizetype index);

    QMutex _mutex;
    QList<Peer> _peers;
    quint64 _nextSerial = 1;
    /// No peer was last heard before this (a lower bound; the largest value without peers).
    qint64 _earliestHeardMs = std::numeric_limits<qint64>::max();
    QHash<uint32_t, UDPEndpoint> _vehicleEndpoints;
};
