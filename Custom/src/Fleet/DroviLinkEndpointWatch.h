#pragma once

// Which network endpoint each aircraft's messages actually come from, and which hardware UIDs
// its autopilot reported: the evidence behind the fleet journal's endpoint, identity and radio
// texts.
//
// A fleet shares links: many aircraft can arrive through one UDP socket (one radio network), a
// TCP link normally carries one aircraft, and a misconfigured aircraft can share its system id
// with another or reach the station over two paths at once. The watch sees every message of
// every link (MAVLinkProtocol::messageReceived) and keeps, per tracked vehicle id:
//   - the endpoint text shown for the aircraft: "host:port" of a TCP configuration, the sender of
//     the last heartbeat on a UDP link, or the configuration's name for any other link;
//   - the endpoints its heartbeats came from, with the time each was last heard (at most 64);
//   - the distinct non-zero hardware UIDs of its AUTOPILOT_VERSION messages (at most 4).
//
// The sender of a UDP message is the one the link itself parsed it for (UDPLink keeps a parser
// per sender and names the sender whose bytes it is delivering), so every copy of a frame is
// credited to the socket it came through, also when two radios relay byte-identical frames.
// Nothing is parsed twice and nothing is allocated per message: a message of an untracked
// system costs one hash lookup; heartbeats of tracked vehicles (about one a second) do the rest.
//
// Everything runs on the GUI thread. The texts are translated in the context of the fleet
// journal ("DroviFleetAudit"), which shows them.

#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"
#include "UDPPeerTable.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <array>

#include "LinkInterface.h"

class MAVLinkProtocol;
class RuntimeScheduler;
class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(DroviLinkEndpointWatchLog)

class DroviLinkEndpointWatch : public QObject
{
    Q_OBJECT

public:
    /// How long a heartbeat or an endpoint sighting counts as fresh.
    static constexpr qint64 freshMs = 3000;
    /// Most endpoints remembered per aircraft; a new one beyond it is not recorded while the
    /// others are fresh.
    static constexpr int maxEndpoints = 64;
    /// Most distinct hardware UIDs remembered per aircraft.
    static constexpr int maxHardwareUids = 4;

    /// `clock` gives the monotonic time (a scheduler of the watch's own when null; it is not
    /// owned otherwise). Call watchProtocol() to start observing.
    explicit DroviLinkEndpointWatch(RuntimeScheduler *clock = nullptr, QObject *parent = nullptr);
    ~DroviLinkEndpointWatch() override;

    /// Observes every message of the protocol object from now on (null: nothing).
    void watchProtocol(MAVLinkProtocol *protocol);

    /// Starts the evidence of a vehicle. A record whose live vehicle is this very vehicle stays
    /// as it is; any other record of the id (an earlier vehicle object) is replaced by an empty
    /// one. A null vehicle is ignored. Records are never removed: a vehicle that goes keeps its
    /// last evidence, and its record no longer takes messages.
    void trackVehicle(Vehicle *vehicle);
    bool isTracked(uint vehicleId) const { return _records.contains(vehicleId); }

    /// The endpoint text shown for the aircraft; empty before its first message (or untracked).
    QString endpoint(uint vehicleId) const;
    /// Each endpoint its heartbeats came from, with the watch's clock time (ms) it was last heard.
    QMap<QString, qint64> endpointTimes(uint vehicleId) const;
    /// The distinct non-zero hardware UIDs it reported, in the order first seen.
    QList<quint64> hardwareUids(uint vehicleId) const;

    /// The identity warning of a vehicle, empty when there is none (or no vehicle):
    /// different hardware UIDs under one id; then heartbeats fresh from two or more endpoints;
    /// then, for a vehicle whose primary link is TCP, another freshly heard aircraft on the same
    /// endpoint.
    QString identityDiagnostic(const Vehicle *vehicle) const;
    /// The reachability text of a vehicle's radio path: a connected TCP primary link, UDP
    /// traffic with fresh telemetry (`telemetryFresh`, judged by the caller), or not probed.
    QString radioReachability(const Vehicle *vehicle, bool telemetryFresh) const;

    /// The watch's clock, in milliseconds.
    qint64 nowMs() const;

public slots:
    /// One message of a link (connected to MAVLinkProtocol::messageReceived).
    void observeMessage(LinkInterface *link, const mavlink_message_t &message);

private:
    struct Record {
        QPointer<Vehicle> vehicle;
        int componentId = 0;          ///< the vehicle's default component: only its messages count
        QPointer<LinkInterface> link; ///< the link of the last message ...
        int linkType = -1;            ///< ... and its configuration's type (-1: none)
        qint64 lastHeartbeatMs = -1;
        QString endpoint;
        QMap<QString, qint64> endpoints;
        QList<quint64> hardwareUids;
        // The text of the last TCP configuration and UDP sender seen, made again only when they
        // change.
        QString tcpHost;
        quint16 tcpPort = 0;
        QString tcpText;
        UDPEndpoint udpSender;
        QString udpText;
    };

    void _observeHeartbeat(Record &record, LinkInterface *link, bool tcp, qint64 now);
    void _forgetLink(QObject *link);
    bool _isFresh(qint64 stampMs, qint64 now) const { return (stampMs >= 0) && ((now - stampMs) <= freshMs); }

    RuntimeScheduler *_clock = nullptr;
    QHash<uint, Record> _records;
    // Per system id, the link over which its record has nothing more to learn from messages other
    // than heartbeats and autopilot versions (the endpoint is set for good: a link that is not
    // TCP, the record's last link). Those messages leave on this small table, which stays in the
    // cache, instead of a look-up of the record, which with many vehicles seldom is. Compared,
    // never followed: an entry goes with its link.
    std::array<const QObject *, 256> _settledLinks{};
};
