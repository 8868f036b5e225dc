/*
 * Turns the body of a radio's state reply into nodes and directed links whose identities have been
 * cross-checked. parseMeshState collects the raw text of the records while streaming the XML, and
 * interprets it only once the whole document has proved well-formed. The reporting radio's own
 * identity seeds the node table, node records extend it, and link records count only between nodes
 * in that table. Failures have two weights: an unusable record is skipped alone, whereas a
 * contradiction between usable records refuses the whole document and leaves an empty state.
 */
#include "DroviMeshState.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMap>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QXmlStreamReader>

namespace {

/// The first three octets of the radio LAN (a private /24 of the radios' own).
constexpr char kRadioNetworkPrefix[] = "10.10.10.";
constexpr int kHostOffset = 20;

QString meshText(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

// A missing or unreadable age arrives here as -1 from meshIntField and is refused, so a record
// without an age is skipped.
bool validAge(int seconds)
{
    return (seconds >= 0) && (seconds <= DroviMeshLimits::kMaxAgeSeconds);
}

/// Reads the children of a "nodes" or "topology" element: each `recordName` child is read as a
/// record, any other child is skipped whole, and the record counts are checked after each child.
void readRecords(QXmlStreamReader &reader, QStringView recordName, QList<QHash<QString, QString>> &records,
                 const QList<QHash<QString, QString>> &nodeRecords, const QList<QHash<QString, QString>> &edgeRecords)
{
    while (reader.readNextStartElement()) {
        if (reader.name() == recordName) {
            records.append(readMeshFields(reader));
        } else {
            reader.skipCurrentElement();
        }
        // `records` is one of the two lists, so checking both covers either call. The check runs
        // during reading, so collecting stops one record past a limit, and the raised error also
        // ends the loops in parseMeshState.
        if ((nodeRecords.size() > DroviMeshLimits::kMaxNodeRecords) || (edgeRecords.size() > DroviMeshLimits::kMaxEdgeRecords)) {
            reader.raiseError(QStringLiteral("Too many topology records"));
            return;
        }
    }
}

} // namespace

QString meshNodeAddress(int nodeId)
{
    return QLatin1String(kRadioNetworkPrefix) + QString::number(nodeId + kHostOffset);
}

// Consumes one record up to its end tag, leaving the reader ready for the next sibling. After an
// error the fields read so far are returned, so the caller has to look at hasError() before using
// them.
QHash<QString, QString> readMeshFields(QXmlStreamReader &reader)
{
    QHash<QString, QString> fields;
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        const QString text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
        if (reader.hasError()) {
            break;
        }
        if (fields.contains(name)) {
            reader.raiseError(QStringLiteral("Duplicate field"));
            break;
        }
        fields.insert(name, text);
    }
    return fields;
}

// Returns -1 both for an absent field and for text that is not an int; the callers' own tests
// treat that as invalid.
int meshIntField(const QHash<QString, QString> &fields, const QString &name)
{
    const auto it = fields.constFind(name);
    if (it == fields.constEnd()) {
        return -1;
    }
    bool ok = false;
    const int value = it->trimmed().toInt(&ok, 10);
    return ok ? value : -1;
}

// Expects the MAC in lower case, since the pattern has no A to F; the callers convert it first.
// The address is not free either: it has to be the one derived from the node id.
bool validMeshIdentity(int nodeId, const QString &ip, const QString &mac)
{
    // Anchored to the whole text: a plain "$" would also match before a final line feed.
    static const QRegularExpression macPattern(QRegularExpression::anchoredPattern(QStringLiteral("(?:[0-9a-f]{2}:){5}[0-9a-f]{2}")));
    if ((nodeId < 1) || (nodeId > DroviMeshLimits::kMaxNodeId)) {
        return false;
    }
    if (ip != meshNodeAddress(nodeId)) {
        return false;
    }
    if (!macPattern.match(mac).hasMatch()) {
        return false;
    }
    // The lowest bit of the first octet marks a multicast address, which cannot identify a single
    // radio: 02 passes, 01 and 03 are refused.
    bool ok = false;
    const int firstOctet = mac.left(2).toInt(&ok, 16);
    if (!ok || ((firstOctet & 1) != 0)) {
        return false;
    }
    return mac != QLatin1String("00:00:00:00:00:00");
}

bool parseMeshState(const QByteArray &body, DroviMeshState &state, QString &error)
{
    state = DroviMeshState();
    error.clear();

    if (body.isEmpty() || (body.size() > DroviMeshLimits::kMaxBodyBytes) || body.contains("<!DOCTYPE")
        || body.contains("<!ENTITY")) {
        error = meshText("Mesh state is empty, too large, or contains an unsupported XML declaration");
        return false;
    }

    QXmlStreamReader reader(body);
    while (!reader.atEnd() && !reader.isStartElement()) {
        reader.readNext();
    }
    if (!reader.isStartElement() || (reader.name() != QLatin1String("state"))) {
        error = meshText("The node did not return Mesh state. Check its address and firmware");
        return false;
    }

    QHash<QString, QString> stateFields;
    QSet<QString> seen;
    QList<QHash<QString, QString>> nodeRecords;
    QList<QHash<QString, QString>> edgeRecords;
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        if (seen.contains(name)) {
            reader.raiseError(QStringLiteral("Duplicate state field"));
            break;
        }
        seen.insert(name);
        if (name == QLatin1String("nodes")) {
            readRecords(reader, u"node", nodeRecords, nodeRecords, edgeRecords);
        } else if (name == QLatin1String("topology")) {
            // Set even when the element is empty, so that the controller's status() can tell a
            // network without links from a node that reports no topology.
            state.topologyReported = true;
            readRecords(reader, u"edge", edgeRecords, nodeRecords, edgeRecords);
        } else {
            stateFields.insert(name, reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement));
        }
    }
    // The loop above stops at the root's end tag. Reading on to the end of the body makes the
    // reader report anything malformed behind it.
    while (!reader.atEnd()) {
        reader.readNext();
    }
    if (reader.hasError()) {
        state = DroviMeshState();
        error = meshText("Invalid Mesh state XML");
        return false;
    }

    if (stateFields.value(QStringLiteral("mode")).trimmed().toUpper() != QLatin1String("MESH")) {
        state = DroviMeshState();
        error = meshText("The selected node is not in Mesh mode");
        return false;
    }

    const int ownId = meshIntField(stateFields, QStringLiteral("own_node_id"));
    const QString ownIp = stateFields.value(QStringLiteral("own_ip")).trimmed();
    const QString ownMac = stateFields.value(QStringLiteral("own_mac")).trimmed().toLower();
    if (!validMeshIdentity(ownId, ownIp, ownMac)) {
        state = DroviMeshState();
        error = meshText("Invalid source Mesh identity; node IDs must be 1–16");
        return false;
    }

    QMap<int, DroviMeshNode> table;
    table.insert(ownId, DroviMeshNode{ownId, ownIp, ownMac, 0});
    for (const QHash<QString, QString> &record : std::as_const(nodeRecords)) {
        if ((meshIntField(record, QStringLiteral("online")) != 1) || (meshIntField(record, QStringLiteral("ip_verified")) != 1)) {
            continue;
        }
        const int nodeId = meshIntField(record, QStringLiteral("index"));
        const QString ip = record.value(QStringLiteral("ip"));
        const QString mac = record.value(QStringLiteral("mac")).toLower();
        const int age = meshIntField(record, QStringLiteral("age_seconds"));
        if (!validAge(age) || !validMeshIdentity(nodeId, ip, mac)) {
            continue;
        }
        const auto known = table.constFind(nodeId);
        if ((known != table.constEnd()) && ((known->mac != mac) || (known->ip != ip))) {
            state = DroviMeshState();
            error = meshText("Conflicting Mesh node identities");
            return false;
        }
        // The reporting radio may list itself: with own id 3, a record for node 3 of the same
        // identity passes the check above but leaves the age at 0. For another node, a repeated
        // record of the same identity replaces the earlier one.
        if (nodeId != ownId) {
            table.insert(nodeId, DroviMeshNode{nodeId, ip, mac, age * 1000});
        }
    }

    QSet<QString> macs;
    for (const DroviMeshNode &node : std::as_const(table)) {
        if (macs.contains(node.mac)) {
            state = DroviMeshState();
            error = meshText("Duplicate Mesh node MAC addresses");
            return false;
        }
        macs.insert(node.mac);
        state.nodes.append(node);
    }

    QSet<QPair<int, int>> pairs;
    for (const QHash<QString, QString> &record : std::as_const(edgeRecords)) {
        const int from = meshIntField(record, QStringLiteral("from_node"));
        const int to = meshIntField(record, QStringLiteral("to_node"));
        const int age = meshIntField(record, QStringLiteral("age_seconds"));
        const auto fromNode = table.constFind(from);
        const auto toNode = table.constFind(to);
        if ((from == to) || (fromNode == table.constEnd()) || (toNode == table.constEnd()) || !validAge(age)) {
            continue;
        }
        if ((record.value(QStringLiteral("from_mac")).toLower() != fromNode->mac)
            || (record.value(QStringLiteral("to_mac")).toLower() != toNode->mac)) {
            continue;
        }
        // Direction is part of the key: 3 to 7 and 7 to 3 are two links, whereas a second 3 to 7
        // refuses the document. Links skipped above do not count as duplicates.
        if (pairs.contains({from, to})) {
            state = DroviMeshState();
            error = meshText("Duplicate directed Mesh links");
            return false;
        }
        pairs.insert({from, to});
        int snr = meshIntField(record, QStringLiteral("snr"));
        // An SNR that is missing or out of range does not discard the link; it is kept with -1 for
        // unknown.
        if ((snr < 0) || (snr > DroviMeshLimits::kMaxSnr)) {
            snr = -1;
        }
        state.links.append(DroviMeshLink{from, to, snr, age * 1000});
    }

    state.ownNodeId = ownId;
    return true;
}
