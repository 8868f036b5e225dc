#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

#include <gst/gst.h>

#include "DecoderRankPlan.h"
#include "MOXLoggingCategory.h"
#include "VideoDecoderOptions.h"

MOX_DECLARE_LOGGING_CATEGORY(DecoderRanksLog)

/// The decoder choice of the settings carried out through GStreamer's feature ranks, which
/// decodebin3 follows: the plan for the option (DecoderRankPlan) applied to the registry and
/// undone again, the decoder families, and the hardware classification of decoders.
namespace GStreamer {

struct DecoderFamilyRule
{
    const char *namePrefix;
    int family;
    bool hardware;
};

/// The first row whose prefix the lower-cased factory name starts with, or null.
const DecoderFamilyRule *decoderFamilyRule(const QByteArray &factoryName);
bool isHardwareDecoder(GstElementFactory *factory);
/// "[HW|SW] plugin/feature rank=N (klass)".
QString describeDecoder(GstElementFactory *factory);
/// Calls `visit` for each installed video decoder factory, in registry order.
void forEachVideoDecoder(const std::function<void(GstElementFactory *)> &visit);
QList<DecoderInfo> installedDecoders();
/// The decoder factories and their ranks, highest first (debug lines).
void logDecoderRanks();

class DecoderRankApplier
{
public:
    static DecoderRankApplier *instance();

    /// Puts back the saved ranks, applies the plan for the option and remembers it.
    void apply(VideoDecoder::Options option);
    bool setRank(GstRegistry *registry, const QByteArray &factoryName, quint16 rank);
    void resetRanks(GstRegistry *registry);
    /// With an option: apply it; without: back to the ranks GStreamer loaded.
    void restore(std::optional<VideoDecoder::Options> option);
    std::optional<VideoDecoder::Options> currentOption() const { return _currentOption; }

    static GstRegistry *_registry();

private:
    QHash<QByteArray, quint32> _savedRanks;
    std::optional<VideoDecoder::Options> _currentOption;
};

} // namespace GStreamer
