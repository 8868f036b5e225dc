/*
 * Sorts video decoders into families by factory name and steers decoder selection by changing
 * feature ranks in the registry. forEachVideoDecoder is the common walk behind the log and
 * installedDecoders, whose list goes to planDecoderRanks; DecoderRankApplier then writes the
 * planned ranks through setRank. It saves a rank before first changing it, and apply puts the
 * saved ones back first, so options replace one another instead of adding up. Its members have no
 * lock, so calls must not overlap.
 */
#include "GStreamerDecoderRanks.h"

#include "GstHwBuffers.h"

#include <algorithm>

MOX_LOGGING_CATEGORY(DecoderRanksLog, "Video.GStreamer.DecoderRanks")

namespace GStreamer {

namespace {

// Order matters, since the first match wins. "vaapih264dec" stops at "vaapi" and gets family 0,
// while "vah264dec" goes on to "va" and gets 3; with "va" first both would get 3. Likewise the two
// software amcviddec rows have to stay above the general one.
constexpr DecoderFamilyRule familyTable[] = {
    {"amcviddec-omxgoogle", 0, false},
    {"amcviddec-c2android", 0, false},
    {"amcviddec-", 0, true},
    {"vaapi", 0, true},
    {"va", 3, true},
    {"nv", 2, true},
    {"d3d11", 4, true},
    {"d3d12", 4, true},
    {"dxva", 4, true},
    {"vtdec", 5, true},
    {"qsv", 6, true},
    {"msdk", 6, true},
    {"vulkan", 7, true},
};

QString _metadata(GstElementFactory *factory, const char *key)
{
    return QString::fromUtf8(gst_element_factory_get_metadata(factory, key));
}

} // namespace

const DecoderFamilyRule *decoderFamilyRule(const QByteArray &factoryName)
{
    // Only the name is lowered, so a prefix with a capital letter in the table would match
    // nothing.
    const QByteArray name = factoryName.toLower();
    for (const DecoderFamilyRule &rule : familyTable) {
        if (name.startsWith(rule.namePrefix)) {
            return &rule;
        }
    }
    return nullptr;
}

bool isHardwareDecoder(GstElementFactory *factory)
{
    if (!factory) {
        return false;
    }
    const gchar *name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    if (!name) {
        return false;
    }
    // A table row decides alone, even when it says software. The metadata is searched only for
    // names without a row, where a klass such as "Codec/Decoder/Video/Hardware" gives true.
    if (const DecoderFamilyRule *rule = decoderFamilyRule(QByteArray(name))) {
        return rule->hardware;
    }
    return _metadata(factory, GST_ELEMENT_METADATA_KLASS).toLower().contains(QLatin1String("hardware"))
           || _metadata(factory, GST_ELEMENT_METADATA_DESCRIPTION).toLower().contains(QLatin1String("hardware"));
}

QString describeDecoder(GstElementFactory *factory)
{
    GstPluginFeature *feature = GST_PLUGIN_FEATURE(factory);
    const gchar *pluginName = gst_plugin_feature_get_plugin_name(feature);
    return QStringLiteral("[%1] %2/%3 rank=%4 (%5)")
        .arg(isHardwareDecoder(factory) ? QStringLiteral("HW") : QStringLiteral("SW"), QString::fromUtf8(pluginName ? pluginName : "?"),
             QString::fromUtf8(gst_plugin_feature_get_name(feature)))
        .arg(gst_plugin_feature_get_rank(feature))
        .arg(_metadata(factory, GST_ELEMENT_METADATA_KLASS));
}

void forEachVideoDecoder(const std::function<void(GstElementFactory *)> &visit)
{
    // GST_RANK_NONE is the lowest minimum, so decoders of rank 0 are visited too and do not drop
    // out of plan and log. The list owns the references: a visitor that keeps a factory beyond its
    // call needs a reference of its own.
    GList *factories = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO, GST_RANK_NONE);
    for (GList *item = factories; item; item = item->next) {
        visit(GST_ELEMENT_FACTORY(item->data));
    }
    gst_plugin_feature_list_free(factories);
}

QList<DecoderInfo> installedDecoders()
{
    QList<DecoderInfo> decoders;
    forEachVideoDecoder([&decoders](GstElementFactory *factory) {
        DecoderInfo info;
        info.factoryName = QByteArray(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)));
        info.rank = gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory));
        info.hardware = isHardwareDecoder(factory);
        const DecoderFamilyRule *rule = decoderFamilyRule(info.factoryName);
        info.family = rule ? rule->family : 0;
        decoders << info;
    });
    return decoders;
}

void logDecoderRanks()
{
    struct Entry
    {
        quint32 rank;
        QByteArray name;
        QString description;
    };
    QList<Entry> entries;
    forEachVideoDecoder([&entries](GstElementFactory *factory) {
        entries << Entry{gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory)), QByteArray(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory))),
                         describeDecoder(factory)};
    });
    if (entries.isEmpty()) {
        qCDebug(DecoderRanksLog) << "No video decoder factories found";
        return;
    }
    // Equal ranks are ordered by name, which makes the listing independent of the order of the
    // walk.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return (a.rank != b.rank) ? (a.rank > b.rank) : (a.name < b.name); });
    qCDebug(DecoderRanksLog) << "Video decoder ranks:";
    for (const Entry &entry : std::as_const(entries)) {
        qCDebug(DecoderRanksLog).noquote() << "  " + entry.description;
    }
}

DecoderRankApplier *DecoderRankApplier::instance()
{
    static DecoderRankApplier applier;
    return &applier;
}

GstRegistry *DecoderRankApplier::_registry()
{
    // Before gst_init apply gets null here, returns at once and leaves the remembered option as it
    // was.
    if (!gst_is_initialized()) {
        return nullptr;
    }
    GstRegistry *registry = gst_registry_get();
    if (!registry) {
        qCCritical(DecoderRanksLog) << "Failed to get gstreamer registry.";
    }
    return registry;
}

void DecoderRankApplier::apply(VideoDecoder::Options option)
{
    GstRegistry *registry = _registry();
    if (!registry) {
        return;
    }
    // Has to precede installedDecoders(), so that the plan starts from the saved ranks and not
    // from those the previous option set.
    resetRanks(registry);
    DecoderPlanContext context;
    const GstHwBuffers::RendererBackend backend = GstHwBuffers::rendererBackend().backend;
    // A known backend decides: Direct3D12 gives true, any other false. While it is Unknown,
    // QSG_RHI_BACKEND is read instead, ignoring case; if unset, it compares unequal and gives
    // false.
    if (backend != GstHwBuffers::RendererBackend::Unknown) {
        context.preferD3D12 = (backend == GstHwBuffers::RendererBackend::Direct3D12);
    } else {
        context.preferD3D12 = (qEnvironmentVariable("QSG_RHI_BACKEND").compare(QLatin1String("d3d12"), Qt::CaseInsensitive) == 0);
    }
    const DecoderPlan plan = planDecoderRanks(option, installedDecoders(), context);
    qCDebug(DecoderRanksLog) << "Applying decoder option" << static_cast<int>(option) << "with" << plan.changes.size() << "rank changes";
    for (const QString &warning : plan.warnings) {
        qCWarning(DecoderRanksLog).noquote() << warning;
    }
    for (const RankChange &change : plan.changes) {
        (void) setRank(registry, change.factoryName, change.rank);
    }
    _currentOption = option;
}

bool DecoderRankApplier::setRank(GstRegistry *registry, const QByteArray &factoryName, quint16 rank)
{
    if (!registry || factoryName.isEmpty()) {
        return false;
    }
    GstPluginFeature *feature = gst_registry_lookup_feature(registry, factoryName.constData());
    if (!feature) {
        return false;
    }
    const QStringList userRanks = qEnvironmentVariable("GST_PLUGIN_FEATURE_RANK").split(QLatin1Char(','));
    for (const QString &entry : userRanks) {
        // The part before the colon must be the whole factory name, case included. With
        // "nvh264dec:0,avdec_h264:300" both decoders keep the user's rank whatever the plan says,
        // and the result is true although nothing was written.
        if (entry.section(QLatin1Char(':'), 0, 0).trimmed() == QLatin1String(factoryName)) {
            qCDebug(DecoderRanksLog) << "  Keeping the GST_PLUGIN_FEATURE_RANK rank of" << factoryName;
            gst_object_unref(feature);
            return true;
        }
    }
    // Only the first change saves a rank. A second setRank without a reset in between would
    // otherwise save a value set here, and the loaded rank would be lost.
    if (!_savedRanks.contains(factoryName)) {
        _savedRanks.insert(factoryName, gst_plugin_feature_get_rank(feature));
    }
    qCDebug(DecoderRanksLog) << "  Changing feature (" << factoryName << ") to use rank:" << rank;
    gst_plugin_feature_set_rank(feature, rank);
    gst_object_unref(feature);
    return true;
}

void DecoderRankApplier::resetRanks(GstRegistry *registry)
{
    if (registry) {
        // The saved ranks stay in the hash after being written back, so a reset can be repeated. A
        // feature no longer found is skipped; with a null registry only the option is forgotten.
        for (auto it = _savedRanks.cbegin(); it != _savedRanks.cend(); ++it) {
            if (GstPluginFeature *feature = gst_registry_lookup_feature(registry, it.key().constData())) {
                gst_plugin_feature_set_rank(feature, it.value());
                gst_object_unref(feature);
            }
        }
    }
    _currentOption.reset();
}

void DecoderRankApplier::restore(std::optional<VideoDecoder::Options> option)
{
    if (option) {
        apply(*option);
    } else {
        resetRanks(_registry());
    }
}

} // namespace GStreamer
