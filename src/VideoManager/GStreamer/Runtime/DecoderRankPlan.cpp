/*
 * Works out which decoder factories should get a new rank for a chosen option, and returns the
 * changes and warnings without applying them. Each decoder has a slot at the same index; the
 * option fills slots first, then the Direct3D preference may overwrite them. Only slots that were
 * assigned become changes.
 */
#include "DecoderRankPlan.h"

#include <algorithm>

namespace GStreamer {

namespace {

constexpr quint16 primaryPlusOne = 257;
constexpr quint16 primaryPlusTwo = 258;
constexpr quint32 marginalRank = 64;

// The flag is needed beside the rank because 0 is a real assignment, the one that demotes a
// decoder.
struct Slot
{
    quint16 rank = 0;
    bool assigned = false;
};

void _assign(QList<Slot> &rankSlots, qsizetype index, quint16 rank)
{
    rankSlots[index].rank = rank;
    rankSlots[index].assigned = true;
}

void _preferGroup(bool wantHardware, const QList<DecoderInfo> &decoders, QList<Slot> &rankSlots, QStringList &warnings)
{
    int matched = 0;
    for (qsizetype i = 0; i < decoders.size(); ++i) {
        if (decoders[i].hardware == wantHardware) {
            _assign(rankSlots, i, primaryPlusOne);
            ++matched;
        }
    }
    if (!decoders.isEmpty() && (matched == 0)) {
        warnings << QStringLiteral("No %1 video decoder factories found to reprioritize.")
                        .arg(wantHardware ? QStringLiteral("hardware") : QStringLiteral("software"));
    }
    // Decoders of the other kind that rank below 64 are left alone: preferring software, a
    // hardware decoder at 256 drops to 0, while one at 63 gets no change.
    for (qsizetype i = 0; i < decoders.size(); ++i) {
        if ((decoders[i].hardware != wantHardware) && (decoders[i].rank >= marginalRank)) {
            _assign(rankSlots, i, 0);
        }
    }
}

void _boostFamily(int family, const QList<DecoderInfo> &decoders, QList<Slot> &rankSlots)
{
    quint32 highestOther = 0;
    for (const DecoderInfo &decoder : decoders) {
        if (decoder.family != family) {
            highestOther = std::max(highestOther, decoder.rank);
        }
    }
    // One above the best decoder outside the family, but at least 257: a best of 300 gives 301, a
    // best of 100 gives 257. Capping at 65534 before adding 1 keeps the result within quint16.
    const quint32 target = std::max<quint32>(std::min<quint32>(highestOther, 65534) + 1, primaryPlusOne);
    for (qsizetype i = 0; i < decoders.size(); ++i) {
        if (decoders[i].family == family) {
            _assign(rankSlots, i, static_cast<quint16>(std::min<quint32>(target, 65535)));
        }
    }
}

} // namespace

DecoderPlan planDecoderRanks(int option, const QList<DecoderInfo> &decoders, const DecoderPlanContext &context)
{
    DecoderPlan plan;
    QList<Slot> rankSlots(decoders.size());
    // A negative option turns into a huge unsigned value and so matches no case below.
    const auto value = static_cast<unsigned int>(option);
    if (value == 1) {
        _preferGroup(false, decoders, rankSlots, plan.warnings);
    } else if (value == 8) {
        _preferGroup(true, decoders, rankSlots, plan.warnings);
    } else if ((value >= 2) && (value <= 6)) {
        _boostFamily(static_cast<int>(value), decoders, rankSlots);
    } else if (value == 7) {
        plan.warnings << QStringLiteral("Forcing Vulkan video decoders: zero-copy import is dormant (foreign VkDevice → CPU fallback), so decode "
                                        "will not be zero-copy.");
        _boostFamily(7, decoders, rankSlots);
    }

    if (context.preferD3D12.has_value()) {
        const QByteArray preferred = *context.preferD3D12 ? QByteArrayLiteral("d3d12") : QByteArrayLiteral("d3d11");
        const QByteArray other = *context.preferD3D12 ? QByteArrayLiteral("d3d11") : QByteArrayLiteral("d3d12");
        // With option 8 this lifts the preferred API from 257 to 258, above the rest of the
        // hardware group.
        if ((value == 0) || (value == 8)) {
            for (qsizetype i = 0; i < decoders.size(); ++i) {
                if (decoders[i].factoryName.startsWith(preferred)) {
                    _assign(rankSlots, i, primaryPlusTwo);
                }
            }
        }
        // Runs for every option and after the boosts, so it also overrides a rank that
        // _boostFamily has just given to the other API.
        for (qsizetype i = 0; i < decoders.size(); ++i) {
            if (decoders[i].factoryName.startsWith(other)) {
                _assign(rankSlots, i, 0);
            }
        }
    }

    for (qsizetype i = 0; i < decoders.size(); ++i) {
        if (rankSlots[i].assigned) {
            plan.changes << RankChange{decoders[i].factoryName, rankSlots[i].rank};
        }
    }
    return plan;
}

} // namespace GStreamer
