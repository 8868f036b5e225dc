#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <optional>

/// The pure computation behind the decoder choice: for an option of "forceVideoDecoder", the
/// installed video decoders and the renderer's Direct3D preference, which decoder factories get
/// which new rank. Reads and changes nothing else.
namespace GStreamer {

struct DecoderInfo
{
    QByteArray factoryName;
    quint32 rank = 0;
    bool hardware = false;
    qint32 family = 0;  ///< a VideoDecoder::Options value 2..7, or 0
};

struct DecoderPlanContext
{
    /// Set: Direct3D 12 decoders preferred (true) or Direct3D 11 decoders (false).
    std::optional<bool> preferD3D12;
};

struct RankChange
{
    QByteArray factoryName;
    quint16 rank = 0;

    friend bool operator==(const RankChange &, const RankChange &) = default;
};

struct DecoderPlan
{
    QList<RankChange> changes;
    QStringList warnings;
};

DecoderPlan planDecoderRanks(int option, const QList<DecoderInfo> &decoders, const DecoderPlanContext &context);

} // namespace GStreamer
