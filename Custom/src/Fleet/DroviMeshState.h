#pragma once

// The state document of a reruzaraz mesh radio: the queried radio (the source node), the other
// radio nodes it knows and the directed radio links it has measured, with their signal-to-noise
// ratio. parseMeshState turns the XML answer into a DroviMeshState or refuses it with one
// translated message.
//
// Nothing in the document is trusted: bodies with a document type or entity declaration are
// refused before any XML is read (so no entity can expand), the size and the record counts are
// bounded, every node's identity is checked against the fixed addressing of the radio LAN, and
// inconsistent identities and duplicate links refuse the whole document. Stale, offline or
// incomplete records are dropped without a message.
//
// Pure functions without state; safe on any thread.

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

class QXmlStreamReader;

struct DroviMeshNode {
    int nodeId = 0;   ///< 1 to 16
    QString ip;       ///< the node's radio-LAN address as the document writes it
    QString mac;      ///< lower case, six two-digit groups separated by colons
    int ageMs = 0;    ///< since the node was last heard, 0 to 5000; 0 for the source node

    bool operator==(const DroviMeshNode &) const = default;
};

struct DroviMeshLink {
    int fromNode = 0;
    int toNode = 0;
    int snr = -1;     ///< dB, 0 to 80; -1 when missing or out of range
    int ageMs = 0;    ///< 0 to 5000

    bool operator==(const DroviMeshLink &) const = default;
};

struct DroviMeshState {
    int ownNodeId = 0;
    bool topologyReported = false;  ///< the document had a "topology" element, even an empty one
    QList<DroviMeshNode> nodes;     ///< ascending node number, the source node included; at most 16
    QList<DroviMeshLink> links;     ///< document order; no (from, to) pair twice

    bool operator==(const DroviMeshState &) const = default;
};

namespace DroviMeshLimits {
/// Bodies longer than this are refused unread (and the poller stops downloading beyond it).
constexpr qsizetype kMaxBodyBytes = 131072;
constexpr int kMaxNodeRecords = 64;
constexpr int kMaxEdgeRecords = 240;   ///< every ordered pair of 16 nodes
constexpr int kMaxNodeId = 16;
constexpr int kMaxAgeSeconds = 5;
constexpr int kMaxSnr = 80;
} // namespace DroviMeshLimits

/// The radio-LAN address of node 1 to 16: host number n + 20 in the radio network (the same
/// network as the default of the setting "meshEndpoint").
QString meshNodeAddress(int nodeId);

/// Parses a state document. Resets `state` and clears `error` first; returns false with one
/// message in `error` when the document is refused (then `state` must not be used).
bool parseMeshState(const QByteArray &body, DroviMeshState &state, QString &error);

/// Reads the child elements of the record element the reader is on into a map from element name
/// to trimmed text. A name that occurs twice stops the reader ("Duplicate field").
QHash<QString, QString> readMeshFields(QXmlStreamReader &reader);

/// The named field as a base-10 integer, or -1 when it is missing or not an integer.
int meshIntField(const QHash<QString, QString> &fields, const QString &name);

/// True when the node number is 1 to 16, the address is exactly that node's radio-LAN address,
/// and the MAC (already lower-cased) is six lower-case hex groups, individual (first octet even)
/// and not all zeros.
bool validMeshIdentity(int nodeId, const QString &ip, const QString &mac);
