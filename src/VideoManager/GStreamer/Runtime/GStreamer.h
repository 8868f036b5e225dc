#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

#include <gst/gst.h>

#include "MOXLoggingCategory.h"
#include "VideoDecoderOptions.h"

MOX_DECLARE_LOGGING_CATEGORY(GStreamerLog)

class MOXQVideoSinkController;
class QObject;
class QQuickWindow;
class QVideoSink;

/// GStreamer's start-up inside the station (after gst_init: the log bridge and threshold, the
/// version check, the static plugin "mox", the check of the elements the pipelines need, the
/// udpsrc workaround, the decoder ranks), the display sink bin and its binding to a QVideoSink.
namespace GStreamer {

struct VideoSinkConfig
{
    QByteArray conversionElement;
    bool disablePar = false;
    bool gpuZeroCopy = false;
};

struct FeatureRequirement
{
    const char *label;
    bool required;
    const char *elements;  ///< groups separated by a blank; alternatives inside a group by "|"
    const char *hint;      ///< or null
};

struct MissingFeature
{
    QString label;
    QStringList missing;
    bool required = false;
    QString hint;
};

/// The eight rows the pipelines need, in order.
const QList<FeatureRequirement> &featureTable();
/// The rows with unsatisfied groups, the groups as written in the table.
QList<MissingFeature> collectMissingFeatures(const std::function<bool(const QByteArray &)> &elementExists);
bool elementExists(const QByteArray &factory);
/// "%1 unavailable, GStreamer elements not found: %2%3".
QString missingFeatureText(const MissingFeature &feature);

/// The part of initialisation after a successful gst_init_check.
bool completeInit(std::optional<int> debugLevel);
/// Whether the run time is older than the headers the station was built against (then a
/// warning at start-up).
bool runtimeOlderThanBuild(guint major, guint minor);

/// A new "moxvideosinkbin" (one non-floating reference the caller owns), or null.
GstElement *createVideoSink(const VideoSinkConfig &config);
/// Binds the bin's inner "moxqvideosink" to `videoSink` through a controller owned by `parent`.
MOXQVideoSinkController *setupQVideoSinkElement(GstElement *sinkBin, QVideoSink *videoSink, QObject *parent);
void onMainWindowReady(QQuickWindow *window);
/// The decoder families 2..6 with an installed decoder, first seen first (never Vulkan).
QList<VideoDecoder::Options> availableDecoderFamilies();
/// Options 0..8 re-rank the decoders; anything else only warns.
void setCodecPriorities(int option);

} // namespace GStreamer
