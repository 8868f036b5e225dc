// libFuzzer target for the reruzaraz mesh radio's state document (the answer of a radio on the
// network): any bytes are parsed. A refused document gives one message and an empty state; an
// accepted one holds at most 16 distinct nodes in ascending order with valid identities and
// distinct MACs, the source node among them, and links between two different known nodes with
// their SNR and age in range and no directed pair twice.

#include "Fleet/DroviMeshState.h"

#include <QtCore/QByteArray>
#include <QtCore/QSet>

#include <cstdlib>

namespace DroviMeshStateFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void checkAccepted(const DroviMeshState &state)
{
    check(state.nodes.size() <= DroviMeshLimits::kMaxNodeId);
    QSet<int> ids;
    QSet<QString> macs;
    int previous = 0;
    for (const DroviMeshNode &node : state.nodes) {
        check(node.nodeId > previous);
        previous = node.nodeId;
        check(validMeshIdentity(node.nodeId, node.ip, node.mac));
        check((node.ageMs >= 0) && (node.ageMs <= 5000) && (node.ageMs % 1000 == 0));
        check(!macs.contains(node.mac));
        ids.insert(node.nodeId);
        macs.insert(node.mac);
    }
    check(ids.contains(state.ownNodeId));
    check(state.topologyReported || state.links.isEmpty());
    QSet<QPair<int, int>> pairs;
    for (const DroviMeshLink &link : state.links) {
        check((link.fromNode != link.toNode) && ids.contains(link.fromNode) && ids.contains(link.toNode));
        check((link.snr == -1) || ((link.snr >= 0) && (link.snr <= 80)));
        check((link.ageMs >= 0) && (link.ageMs <= 5000));
        check(!pairs.contains({link.fromNode, link.toNode}));
        pairs.insert({link.fromNode, link.toNode});
    }
}

} // namespace DroviMeshStateFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    DroviMeshState state;
    QString error;
    if (parseMeshState(body, state, error)) {
        DroviMeshStateFuzzer::check(error.isEmpty());
        DroviMeshStateFuzzer::checkAccepted(state);
    } else {
        DroviMeshStateFuzzer::check(!error.isEmpty() && (state == DroviMeshState()));
    }
    return 0;
}
