/*
 * Checks that the GStreamer in use can really do the work, by running small pipelines over samples
 * from the application's resources. Checker::run() goes from the cheap checks (plugins, elements,
 * TLS, proxy) to decoding and recording; failures are logged and counted as they occur, while
 * successes gather as notes for the closing line. The pipelines are built by helpers that return
 * an error text, empty on success, and they all end in runPipeline(). Buffer probes and signal
 * handlers write into locals of those helpers, so a pipeline has to be stopped before its helper
 * returns. One deadline limits the waiting.
 */
#include "GStreamerSelfTest.h"

#include "GStreamer.h"
#include "GStreamerDecoderRanks.h"
#include "GStreamerEnvironment.h"
#include "GStreamerHelpers.h"
#include "GStreamerLogging.h"
#include "RecordingBranch.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

// GIO's headers name a struct member "signals", which Qt defines as a keyword macro.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")
#include <gst/app/gstappsrc.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

MOX_LOGGING_CATEGORY_INFO(GStreamerSelfTestLog, "Video.GStreamer.SelfTest")

namespace {

using GStreamer::GstObjectPtr;
using namespace GStreamer::SelfTest;

// The most one pipeline may take, however much of the budget is left; the proxy lookup has its own
// limit below.
constexpr qint64 pipelineLimitMs = 4000;
constexpr qint64 proxyLimitMs = 3000;
constexpr const char *pluginSuffix = ".so";

// One container format to record and read back. `format` is cast to VideoReceiver::FileFormat, so
// the numbers in the table have to follow that enumeration.
struct RecordingFormatCheck
{
    const char *name;
    int format;
    const char *extension;
    const char *demuxer;
};

const RecordingFormatCheck recordingChecks[] = {
    {"MP4", 2, "mp4", "qtdemux"},
    {"MKV", 0, "mkv", "matroskademux"},
};

// A factory returns a floating element; sinking it gives the pointer a reference of its own,
// without which addToBin() would refuse the element. Null when the factory is not available.
GstObjectPtr<GstElement> _make(const char *factory, const char *name = nullptr)
{
    GstElement *element = gst_element_factory_make(factory, name);
    return GstObjectPtr<GstElement>(element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr);
}

// The parsed error and debug text are copies that must be freed here. Parts that are missing get a
// placeholder, so the result is never empty and can't be mistaken for success.
QString _pipelineErrorText(GstMessage *message)
{
    GError *error = nullptr;
    gchar *debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    QString text = QStringLiteral("%1: %2").arg(QString::fromUtf8(GST_MESSAGE_SRC_NAME(message) ? GST_MESSAGE_SRC_NAME(message) : "(NULL)"),
                                               QString::fromUtf8((error && error->message) ? error->message : "error"));
    if (debug && *debug) {
        text += QStringLiteral(" (%1)").arg(QString::fromUtf8(debug));
    }
    if (error) {
        g_error_free(error);
    }
    g_free(debug);
    return text;
}

// Runs on a streaming thread while the test thread waits on the bus, hence the atomic counter.
GstPadProbeReturn _countBuffer(GstPad *, GstPadProbeInfo *, gpointer counter)
{
    static_cast<std::atomic<quint64> *>(counter)->fetch_add(1);
    return GST_PAD_PROBE_OK;
}

// Links a new source pad of a decoder or demuxer to the sink pad given, unless that is linked.
void _linkToSink(GstElement *, GstPad *pad, gpointer sinkPad)
{
    auto *target = static_cast<GstPad *>(sinkPad);
    // The sink has a single pad, so the first source pad wins and later ones, such as those of
    // further streams, stay unlinked.
    if (!gst_pad_is_linked(target)) {
        (void) gst_pad_link(pad, target);
    }
}

// The decoders created during one run, in order of creation. Elements may be added from streaming
// threads, so writers and the final reader take the lock.
struct DecoderLog
{
    std::mutex lock;
    QStringList decoders;
    bool hardware = false;
};

// Called for elements added at any depth of the pipeline. runDecode() connects it after decodebin3
// is in place, so decodebin3 itself is not recorded, only the decoders it creates.
void _onDeepElementAdded(GstBin *, GstBin *, GstElement *element, gpointer data)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (!factory || !gst_element_factory_list_is_type(factory, GST_ELEMENT_FACTORY_TYPE_DECODER)) {
        return;
    }
    auto *log = static_cast<DecoderLog *>(data);
    const std::lock_guard<std::mutex> guard(log->lock);
    log->decoders.append(QString::fromUtf8(GST_OBJECT_NAME(factory)));
    // Stays true once a hardware decoder was seen, even if a software decoder follows it;
    // _checkDecoding() decides by this whether a second attempt makes sense.
    log->hardware = log->hardware || GStreamer::isHardwareDecoder(factory);
}

QString _cleanPath(const QString &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// The pattern leaves prefix and suffix open: "giolibproxy" finds "libgiolibproxy.so". An empty
// directory name is turned down first, since QDir would take it for the current directory.
bool _hasGioModule(const QString &directory, const QString &module)
{
    return !directory.isEmpty() && !QDir(directory).entryList({QStringLiteral("*%1.*").arg(module)}, QDir::Files).isEmpty();
}

struct ProxyLookup
{
    bool done = false;
    QString error;
    QString proxy;
};

void _proxyLookedUp(GObject *source, GAsyncResult *result, gpointer data)
{
    auto *lookup = static_cast<ProxyLookup *>(data);
    GError *error = nullptr;
    // Only the first proxy of the list is kept. A null or empty list counts as an error, with
    // GLib's message if there is one.
    gchar **proxies = g_proxy_resolver_lookup_finish(G_PROXY_RESOLVER(source), result, &error);
    if (proxies && proxies[0]) {
        lookup->proxy = QString::fromUtf8(proxies[0]);
    } else {
        lookup->error = error ? QString::fromUtf8(error->message) : QStringLiteral("no proxy returned");
    }
    g_strfreev(proxies);
    if (error) {
        g_error_free(error);
    }
    // Set last, as it ends the loop in _lookupProxy().
    lookup->done = true;
}

// Waits for an asynchronous lookup without running the application's main loop. A private main
// context becomes the thread's default, so GIO delivers the answer to it and the loop below
// dispatches it on this thread. Returns the error and the proxy; the error is empty on success.
std::pair<QString, QString> _lookupProxy(GProxyResolver *resolver, const QString &url, qint64 limitMs)
{
    const qint64 limit = qMax<qint64>(0, limitMs);
    GMainContext *context = g_main_context_new();
    g_main_context_push_thread_default(context);
    bool timedOut = false;
    GSource *timeout = g_timeout_source_new(static_cast<guint>(limit));
    g_source_set_callback(
        timeout,
        [](gpointer flag) -> gboolean {
            *static_cast<bool *>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut, nullptr);
    // The loop below blocks in each iteration, so this timer is what guarantees that it wakes up
    // when no answer comes.
    g_source_attach(timeout, context);
    // A late answer may still write to the record, so a lookup that times out leaves it behind.
    auto *lookup = new ProxyLookup;
    g_proxy_resolver_lookup_async(resolver, url.toUtf8().constData(), nullptr, &_proxyLookedUp, lookup);
    while (!lookup->done && !timedOut) {
        g_main_context_iteration(context, TRUE);
    }
    g_source_destroy(timeout);
    g_source_unref(timeout);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    if (!lookup->done) {
        return {QStringLiteral("no answer within %1 ms").arg(limit), QString()};
    }
    // `done` means the callback has run and won't write again, so the record can be copied and
    // deleted.
    const std::pair<QString, QString> answer{lookup->error, lookup->proxy};
    delete lookup;
    return answer;
}

// Records the sample through the same RecordingBranch sink that is asked for by format, fed from
// an appsrc. Returns an empty text once the end of the stream came through.
QString _recordSample(const QString &path, int format, const QByteArray &bytes, qint64 limitMs)
{
    GstElement *made = gst_pipeline_new("selftest-record");
    GstObjectPtr<GstElement> pipeline(made ? GST_ELEMENT(gst_object_ref_sink(made)) : nullptr);
    GstObjectPtr<GstElement> appsrc = _make("appsrc");
    GstCaps *caps = gst_caps_new_simple("video/x-h264", "stream-format", G_TYPE_STRING, "byte-stream", nullptr);
    GstElement *sinkMade = RecordingBranch::makeFileSink(path, VideoReceiver::FileFormat(format), caps);
    // The pointer adopts the reference as it is, and addToBin() turns down a floating element, so
    // makeFileSink() has to hand over an owned one.
    GstObjectPtr<GstElement> sink(sinkMade);
    if (!pipeline || !appsrc || !sink) {
        gst_caps_unref(caps);
        return QStringLiteral("cannot create appsrc or the recording sink");
    }
    // In time format the timestamps that runPipeline() puts on the buffer count as stream times,
    // which the muxer needs. The property keeps its own hold on the caps, so the local reference
    // is dropped on both paths.
    g_object_set(appsrc.get(), "caps", caps, "format", GST_FORMAT_TIME, nullptr);
    gst_caps_unref(caps);
    GstElement *source = GStreamer::addToBin(GST_BIN(pipeline.get()), std::move(appsrc), "appsrc");
    GstElement *recorder = GStreamer::addToBin(GST_BIN(pipeline.get()), std::move(sink), "recording sink");
    if (!source || !recorder || !gst_element_link(source, recorder)) {
        return QStringLiteral("cannot link appsrc to the recording sink");
    }
    return runPipeline(pipeline.get(), source, bytes, limitMs);
}

// Plays a recorded file through the demuxer alone and counts the buffers that come out. This shows
// that the container is well formed without depending on a decoder.
QString _readBack(const QString &path, const char *demuxerFactory, qint64 limitMs)
{
    GstElement *made = gst_pipeline_new("selftest-read-back");
    GstObjectPtr<GstElement> pipeline(made ? GST_ELEMENT(gst_object_ref_sink(made)) : nullptr);
    GstObjectPtr<GstElement> filesrc = _make("filesrc");
    GstObjectPtr<GstElement> demuxer = _make(demuxerFactory);
    GstObjectPtr<GstElement> fakesink = _make("fakesink");
    if (!pipeline || !filesrc || !demuxer || !fakesink) {
        return QStringLiteral("cannot create filesrc, %1 or fakesink").arg(QLatin1String(demuxerFactory));
    }
    // GLib takes file names as UTF-8.
    g_object_set(filesrc.get(), "location", path.toUtf8().constData(), nullptr);
    // Without clock synchronisation the file is read as fast as possible instead of in playing
    // time.
    g_object_set(fakesink.get(), "sync", FALSE, nullptr);
    GstElement *source = GStreamer::addToBin(GST_BIN(pipeline.get()), std::move(filesrc), "filesrc");
    GstElement *demux = GStreamer::addToBin(GST_BIN(pipeline.get()), std::move(demuxer), demuxerFactory);
    GstElement *sink = GStreamer::addToBin(GST_BIN(pipeline.get()), std::move(fakesink), "fakesink");
    if (!source || !demux || !sink || !gst_element_link(source, demux)) {
        return QStringLiteral("cannot link filesrc ! %1").arg(QLatin1String(demuxerFactory));
    }
    // The probe and the signal handler hold plain pointers to this counter and to the pad. That
    // works because runPipeline() returns with the pipeline in the NULL state, when no streaming
    // thread is left to use them.
    std::atomic<quint64> buffers{0};
    GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
    (void) gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_BUFFER, &_countBuffer, &buffers, nullptr);
    // A demuxer creates its source pads only after reading the file's headers, so the link to the
    // sink can't be made in advance.
    const gulong handler = g_signal_connect(demux, "pad-added", G_CALLBACK(&_linkToSink), sinkPad);
    QString error = runPipeline(pipeline.get(), nullptr, QByteArray(), limitMs);
    g_signal_handler_disconnect(demux, handler);
    gst_object_unref(sinkPad);
    // A file without a usable track may still reach the end of the stream, so a run without an
    // error is not enough.
    if (error.isEmpty() && (buffers.load() == 0)) {
        error = QStringLiteral("%1 found no video in it").arg(QLatin1String(demuxerFactory));
    }
    return error;
}

} // namespace

namespace GStreamer::SelfTest {

const Sample &h264Sample()
{
    static const Sample sample{"H.264", ":/gstreamer/selftest/h264_160x120.h264", "video/x-h264", "h264parse"};
    return sample;
}

const Sample &h265Sample()
{
    static const Sample sample{"H.265", ":/gstreamer/selftest/h265_320x240.h265", "video/x-h265", "h265parse"};
    return sample;
}

// Asks the registry, without creating an element. Decoders ranked below marginal are left out, as
// automatic selection doesn't pick them either. The caps carry no fields, so any profile or stream
// format of the media type matches.
bool hasDecoderFor(const Sample &sample)
{
    GList *factories = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO,
                                                             GST_RANK_MARGINAL);
    GstCaps *caps = gst_caps_new_empty_simple(sample.mediaType);
    bool found = false;
    for (GList *item = factories; item && !found; item = item->next) {
        found = gst_element_factory_can_sink_any_caps(GST_ELEMENT_FACTORY(item->data), caps);
    }
    gst_caps_unref(caps);
    gst_plugin_feature_list_free(factories);
    return found;
}

QStringList pluginDirProblems(const QList<PluginInfo> &plugins, const QStringList &directories, const QStringList &files)
{
    QStringList problems;
    QStringList prefixes;
    for (const QString &directory : directories) {
        // The slash keeps a sibling directory apart: "/app/plugins-old/x.so" doesn't start with
        // "/app/plugins/", though it does start with "/app/plugins".
        prefixes.append(_cleanPath(directory) + QLatin1Char('/'));
    }
    QSet<QString> shipped;
    for (const QString &file : files) {
        // Paths are folded to one case for both sets, matching the case-insensitive prefix test
        // below.
        shipped.insert(_cleanPath(file).toCaseFolded());
    }
    QSet<QString> loaded;
    for (const PluginInfo &plugin : plugins) {
        // A plugin without a file name is built into a library or the program, so no directory can
        // be expected of it.
        if (plugin.fileName.isEmpty()) {
            continue;
        }
        const QString path = _cleanPath(plugin.fileName);
        // Entered before the tests, so a blacklisted plugin is reported once as blacklisted and
        // not again as absent from the registry.
        loaded.insert(path.toCaseFolded());
        const bool inside = std::any_of(prefixes.cbegin(), prefixes.cend(),
                                        [&path](const QString &prefix) { return path.startsWith(prefix, Qt::CaseInsensitive); });
        // The order of the branches matters: a plugin gets at most one problem, and where it came
        // from is told before whether it could be loaded.
        if (!inside) {
            problems.append(QStringLiteral("Plugin %1 was loaded from %2, outside the bundled plugin directory %3: a GStreamer installed outside the app leaks into it")
                                .arg(plugin.name, path, directories.join(QStringLiteral(", "))));
        } else if (!shipped.contains(path.toCaseFolded())) {
            problems.append(QStringLiteral("Plugin %1 is registered from %2, which the bundle does not ship: the plugin registry is stale").arg(plugin.name, path));
        } else if (plugin.blacklisted) {
            problems.append(QStringLiteral("Plugin %1 (%2) is blacklisted: it failed to load, typically because a library it links is missing from the bundle")
                                .arg(plugin.name, path));
        }
    }
    for (const QString &file : files) {
        const QString path = _cleanPath(file);
        if (!loaded.contains(path.toCaseFolded())) {
            problems.append(QStringLiteral("Plugin file %1 is not in GStreamer's registry: GStreamer failed to load it").arg(path));
        }
    }
    return problems;
}

// Runs a pipeline until end of stream, an error or the limit, and leaves it in the NULL state in
// every case. Returns an empty text only for end of stream. `appsrc` is null for a pipeline that
// reads its own input; otherwise it gets `bytes` as a single buffer.
QString runPipeline(GstElement *pipeline, GstElement *appsrc, const QByteArray &bytes, qint64 limitMs)
{
    const bool started = gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    qint64 wait = 0;
    if (started) {
        if (appsrc) {
            // The bytes are copied, so the caller's array need not outlive the pipeline. The push
            // takes the buffer over, and the end of stream queued behind it is what later produces
            // the message waited for.
            GstBuffer *buffer = gst_buffer_new_memdup(bytes.constData(), static_cast<gsize>(bytes.size()));
            // The stream starts at 0; the parser times the frames after it from the stream's own
            // frame rate, and muxers take no frame without a time.
            GST_BUFFER_PTS(buffer) = 0;
            GST_BUFFER_DTS(buffer) = 0;
            (void) gst_app_src_push_buffer(GST_APP_SRC(appsrc), buffer);
            (void) gst_app_src_end_of_stream(GST_APP_SRC(appsrc));
        }
        wait = qMax<qint64>(0, limitMs);
    }
    GstBus *bus = gst_element_get_bus(pipeline);
    // The bus counts in nanoseconds: 4000 ms become 4,000,000,000. After a failed start the wait
    // is 0, which still picks up an error already posted and so gives a better text than the
    // general one.
    GstMessage *message = gst_bus_timed_pop_filtered(bus, static_cast<GstClockTime>(wait) * GST_MSECOND,
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    QString text;
    if (!message) {
        text = started ? QStringLiteral("no end of stream within %1 ms").arg(wait) : QStringLiteral("the pipeline failed to start");
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        text = _pipelineErrorText(message);
    }
    if (message) {
        gst_message_unref(message);
    }
    (void) gst_element_set_state(pipeline, GST_STATE_NULL);
    return text;
}

// Decodes the sample with whatever decoder decodebin3 picks and reports which decoders were
// created. A run that ends early because an element is missing returns no decoders and `hardware`
// false, so it isn't tried again in software.
DecodeResult runDecode(const Sample &sample, const QByteArray &bytes, qint64 limitMs)
{
    DecodeResult result;
    GstElement *made = gst_pipeline_new("selftest-decode");
    GstObjectPtr<GstElement> pipeline(made ? GST_ELEMENT(gst_object_ref_sink(made)) : nullptr);
    GstObjectPtr<GstElement> appsrc = _make("appsrc");
    GstObjectPtr<GstElement> parser = _make(sample.parser);
    GstObjectPtr<GstElement> decoder = _make("decodebin3");
    GstObjectPtr<GstElement> appsink = _make("appsink");
    if (!pipeline || !appsrc || !parser || !decoder || !appsink) {
        result.error = QStringLiteral("cannot create appsrc, %1, decodebin3 or appsink").arg(QLatin1String(sample.parser));
        return result;
    }
    GstCaps *caps = gst_caps_new_simple(sample.mediaType, "stream-format", G_TYPE_STRING, "byte-stream", nullptr);
    g_object_set(appsrc.get(), "caps", caps, nullptr);
    gst_caps_unref(caps);
    GstCaps *raw = gst_caps_new_empty_simple("video/x-raw");
    // Nobody pulls frames from this sink. With one buffer and dropping enabled it never holds up
    // the decoder, and without waiting at the end of the stream the message is posted although a
    // frame is still queued.
    g_object_set(appsink.get(), "caps", raw, "sync", FALSE, "max-buffers", 1u, "drop", TRUE, "wait-on-eos", FALSE, nullptr);
    gst_caps_unref(raw);
    GstBin *bin = GST_BIN(pipeline.get());
    GstElement *source = GStreamer::addToBin(bin, std::move(appsrc), "appsrc");
    GstElement *parse = GStreamer::addToBin(bin, std::move(parser), sample.parser);
    GstElement *decode = GStreamer::addToBin(bin, std::move(decoder), "decodebin3");
    GstElement *sink = GStreamer::addToBin(bin, std::move(appsink), "appsink");
    // The chain ends at decodebin3, whose source pads don't exist yet; _linkToSink() connects the
    // first one to the appsink when it appears.
    if (!source || !parse || !decode || !sink || !gst_element_link_many(source, parse, decode, nullptr)) {
        result.error = QStringLiteral("cannot link appsrc ! %1 ! decodebin3").arg(QLatin1String(sample.parser));
        return result;
    }
    std::atomic<quint64> buffers{0};
    GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
    (void) gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_BUFFER, &_countBuffer, &buffers, nullptr);
    const gulong padHandler = g_signal_connect(decode, "pad-added", G_CALLBACK(&_linkToSink), sinkPad);
    DecoderLog log;
    const gulong elementHandler = g_signal_connect(pipeline.get(), "deep-element-added", G_CALLBACK(&_onDeepElementAdded), &log);
    result.error = runPipeline(pipeline.get(), source, bytes, limitMs);
    // Both handlers use locals of this function, so they are disconnected before the pad reference
    // goes and the log is destroyed.
    g_signal_handler_disconnect(pipeline.get(), elementHandler);
    g_signal_handler_disconnect(decode, padHandler);
    gst_object_unref(sinkPad);
    // End of stream alone proves nothing, as a decoder may swallow its input; at least one raw
    // buffer must have passed the probe.
    if (result.error.isEmpty() && (buffers.load() == 0)) {
        result.error = QStringLiteral("no decoded frame reached the sink");
    }
    const std::lock_guard<std::mutex> guard(log.lock);
    result.decoders = log.decoders;
    // Removing duplicates keeps the first occurrence of each name, so the order in which decoders
    // were tried survives for _checkDecoding().
    result.decoders.removeDuplicates();
    result.hardware = log.hardware;
    return result;
}

// The one place that raises the count from which run() takes its verdict; a check that only logs
// an error would not make the test fail.
void Checker::_fail(const QString &text)
{
    qCCritical(GStreamerSelfTestLog).noquote() << text;
    ++failures;
}

// Asked anew for every pipeline: with 9000 ms left it gives 4000, with 1500 ms left 1500, and 0
// once the deadline has passed.
qint64 Checker::_pipelineLimit() const
{
    return qMax<qint64>(0, qMin(pipelineLimitMs, deadline.remainingTime()));
}

// Goes on after a failure, so that one run reports everything that is wrong. The count and the
// notes are not reset here, so each run needs a new Checker. Without bundled plugin directories
// the checks on the bundle's plugins, scanner and TLS don't apply and only the elements are looked
// up.
bool Checker::run()
{
    QElapsedTimer clock;
    clock.start();
    if (!appPluginDirs.isEmpty()) {
        _checkBundledPlugins();
        _checkPluginScanner();
        _checkElements();
        _checkTls();
    } else {
        _checkElements();
    }
    if (_hasGioModule(appGioModulesDir, QStringLiteral("giolibproxy"))) {
        _checkProxy();
    }
    const QByteArray h264 = _loadSample(h264Sample());
    // An empty sample has already been counted as a failure by _loadSample().
    if (!h264.isEmpty()) {
        _checkDecoding(h264Sample(), h264);
        _checkRecording(h264);
    }
    // A missing H.265 decoder is only noted, whereas H.264 is tested without asking, so a missing
    // H.264 decoder fails the test.
    if (hasDecoderFor(h265Sample())) {
        const QByteArray h265 = _loadSample(h265Sample());
        if (!h265.isEmpty()) {
            _checkDecoding(h265Sample(), h265);
        }
    } else {
        notes.append(QStringLiteral("no H.265 decoder to test"));
    }
    if (failures > 0) {
        qCCritical(GStreamerSelfTestLog).noquote() << QStringLiteral("GStreamer self-test failed %1 check(s) in %2 ms").arg(failures).arg(clock.elapsed());
        return false;
    }
    qCInfo(GStreamerSelfTestLog).noquote()
        << QStringLiteral("GStreamer self-test passed in %1 ms: %2").arg(clock.elapsed()).arg(notes.join(QStringLiteral(", ")));
    return true;
}

// A resource that can't be opened and one that is empty are treated alike: a failure is counted
// and an empty array tells the caller to skip the tests that need it.
QByteArray Checker::_loadSample(const Sample &sample)
{
    QFile file(QString::fromLatin1(sample.resource));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (!bytes.isEmpty()) {
            return bytes;
        }
    }
    _fail(QStringLiteral("The %1 sample %2 is missing from the app's resources").arg(QLatin1String(sample.name), QLatin1String(sample.resource)));
    return QByteArray();
}

// Collects what the registry knows and what lies on disk, then leaves the comparison to
// pluginDirProblems().
void Checker::_checkBundledPlugins()
{
    QList<PluginInfo> plugins;
    GList *list = gst_registry_get_plugin_list(gst_registry_get());
    for (GList *item = list; item; item = item->next) {
        GstPlugin *plugin = GST_PLUGIN(item->data);
        // Null for a plugin that wasn't loaded from a file; it becomes an empty name, which the
        // comparison skips.
        const gchar *fileName = gst_plugin_get_filename(plugin);
        plugins.append({QString::fromUtf8(gst_plugin_get_name(plugin)), fileName ? QString::fromUtf8(fileName) : QString(),
                        GST_OBJECT_FLAG_IS_SET(plugin, GST_PLUGIN_FLAG_BLACKLISTED) != 0});
    }
    gst_plugin_list_free(list);
    QStringList files;
    for (const QString &directory : appPluginDirs) {
        QDirIterator it(directory, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String(pluginSuffix), Qt::CaseInsensitive)) {
                files.append(path);
            }
        }
    }
    const QStringList problems = pluginDirProblems(plugins, appPluginDirs, files);
    for (const QString &problem : problems) {
        _fail(problem);
    }
    // The environment is logged once after all problems, since wrong variables are a likely common
    // cause.
    if (!problems.isEmpty()) {
        GStreamer::Environment::logDiagnostics();
    }
    notes.append(QStringLiteral("%1 bundled plugins").arg(files.size()));
}

void Checker::_checkPluginScanner()
{
    // The flag was set by glib_log_handler() while GStreamer started. GStreamer carries on without
    // the scanner, so nothing else in the test would reveal this.
    if (!GStreamer::pluginLoaderFailed.load()) {
        return;
    }
    const QString scanner = qEnvironmentVariable("GST_PLUGIN_SCANNER_1_0");
    _fail(QStringLiteral("GStreamer's plugin scanner %1 failed to run, so GStreamer loaded the plugins into MOX's process: check that the bundled "
                         "gst-plugin-scanner is executable and signed and finds the GStreamer libraries")
              .arg(scanner.isEmpty() ? QStringLiteral("(GST_PLUGIN_SCANNER unset)") : scanner));
}

void Checker::_checkElements()
{
    for (const MissingFeature &feature : collectMissingFeatures(&elementExists)) {
        _fail(QStringLiteral("%1 unavailable: GStreamer elements %2 not found; %3")
                  .arg(feature.label, feature.missing.join(QStringLiteral(", ")),
                       feature.hint.isEmpty() ? QStringLiteral("their plugin is missing or failed to load") : feature.hint));
    }
}

void Checker::_checkTls()
{
    // Without a TLS module GIO still returns a backend, one that supports nothing, so a non-null
    // pointer isn't enough.
    GTlsBackend *backend = g_tls_backend_get_default();
    if (backend && g_tls_backend_supports_tls(backend)) {
        const QString type = QString::fromUtf8(G_OBJECT_TYPE_NAME(backend));
        // Having TLS and being able to verify a server are tested separately. The database comes
        // with a reference that has to be released.
        if (GTlsDatabase *database = g_tls_backend_get_default_database(backend)) {
            g_object_unref(database);
            notes.append(QStringLiteral("TLS by %1").arg(type));
        } else {
            _fail(QStringLiteral("GIO's TLS backend %1 has no certificate database, so no server certificate verifies").arg(type));
        }
        return;
    }
    _fail(QStringLiteral("GIO has no TLS support: no TLS GIO module (gioopenssl, giognutls) loaded%1, so RTSP over TLS and HTTPS sources fail")
              .arg(appGioModulesDir.isEmpty() ? QString() : QStringLiteral(" from ") + appGioModulesDir));
}

// Asking for the default resolver first makes GIO load its modules and register the extension
// point; looked up before that, the point might not be there. The libproxy extension is then
// fetched by name, because the default may be another resolver and would hide a libproxy that
// didn't load.
void Checker::_checkProxy()
{
    (void) g_proxy_resolver_get_default();
    GIOExtensionPoint *point = g_io_extension_point_lookup("gio-proxy-resolver");
    GIOExtension *extension = point ? g_io_extension_point_get_extension_by_name(point, "libproxy") : nullptr;
    if (!extension) {
        _fail(QStringLiteral("The libproxy GIO module in %1 did not load: libproxy or a library it links is missing, so proxy settings are ignored")
                  .arg(appGioModulesDir));
        return;
    }
    // An instance of its own, not GIO's shared default, so it is released on each path.
    auto *resolver = static_cast<GProxyResolver *>(g_object_new(g_io_extension_get_type(extension), nullptr));
    if (!g_proxy_resolver_is_supported(resolver)) {
        g_object_unref(resolver);
        _fail(QStringLiteral("The libproxy GIO module in %1 loaded, but libproxy failed to start").arg(appGioModulesDir));
        return;
    }
    // Any answer will do, including one that says to connect directly. The lookup only has to run
    // through libproxy and its backend; the address is not contacted.
    const QString url = QStringLiteral("rtsp://127.0.0.1");
    const auto [error, proxy] = _lookupProxy(resolver, url, qMin(proxyLimitMs, qMax<qint64>(0, deadline.remainingTime())));
    g_object_unref(resolver);
    if (error.isEmpty()) {
        notes.append(QStringLiteral("libproxy: %1").arg(proxy));
    } else {
        _fail(QStringLiteral("libproxy failed to look up the proxy for %1: %2; its backend (pxbackend), which it loads by name, may be missing from the bundle")
                  .arg(url, error));
    }
}

// Decodes once with the decoders in their current ranking and, if that fails with a hardware
// decoder involved, once more with software decoders forced. Working software decoding passes the
// test with a warning, because video can still be shown.
void Checker::_checkDecoding(const Sample &sample, const QByteArray &bytes)
{
    DecodeResult result = runDecode(sample, bytes, _pipelineLimit());
    if (!result.error.isEmpty() && result.hardware) {
        GStreamer::DecoderRankApplier *applier = GStreamer::DecoderRankApplier::instance();
        // The option in force is remembered and put back right after the second run, before its
        // result is looked at, so the forced ranking doesn't outlast the test.
        const std::optional<VideoDecoder::Options> previous = applier->currentOption();
        applier->apply(VideoDecoder::ForceSoftwareDecoder);
        const DecodeResult software = runDecode(sample, bytes, _pipelineLimit());
        applier->restore(previous);
        if (software.error.isEmpty()) {
            qCWarning(GStreamerSelfTestLog).noquote() << QStringLiteral("%1 hardware decoding with %2 failed (%3); software decoding with %4 works")
                                                              .arg(QLatin1String(sample.name), result.decoders.join(QLatin1Char('+')), result.error,
                                                                   software.decoders.join(QLatin1Char('+')));
            result = software;
        } else {
            result.error += QStringLiteral("; with software decoders forced: %1").arg(software.error);
            result.decoders += software.decoders;
        }
    }
    if (result.error.isEmpty()) {
        // The last decoder created is taken for the one that worked, those before it for failed
        // attempts. [vah264dec, avdec_h264] becomes "H.264 decoded by avdec_h264 (vah264dec failed
        // to start)". takeLast() shortens the list, which the next condition relies on.
        const QString decoder = result.decoders.isEmpty() ? QStringLiteral("?") : result.decoders.takeLast();
        QString note = QStringLiteral("%1 decoded by %2").arg(QLatin1String(sample.name), decoder);
        if (!result.decoders.isEmpty()) {
            note += QStringLiteral(" (%1 failed to start)").arg(result.decoders.join(QLatin1Char('+')));
        }
        notes.append(note);
        return;
    }
    _fail(QStringLiteral("%1 decoding failed with decoders [%2]: %3").arg(QLatin1String(sample.name), result.decoders.join(QStringLiteral(", ")), result.error));
}

// Records the H.264 sample in each format and reads the file back. The formats fail independently
// of each other, and the temporary directory disappears with its files when the function returns.
void Checker::_checkRecording(const QByteArray &bytes)
{
    QTemporaryDir directory;
    if (!directory.isValid()) {
        _fail(QStringLiteral("Cannot create a directory to record into: %1").arg(directory.errorString()));
        return;
    }
    QStringList passed;
    for (const RecordingFormatCheck &check : recordingChecks) {
        const QString path = directory.filePath(QStringLiteral("selftest.%1").arg(QLatin1String(check.extension)));
        // Two formats with two pipelines each could take 4 x 4000 = 16000 ms, more than the whole
        // budget, so the limit is worked out again before each pipeline.
        QString error = _recordSample(path, check.format, bytes, _pipelineLimit());
        // QFileInfo gives size 0 for a file that doesn't exist as well, so this also catches a
        // sink that never created one.
        if (error.isEmpty() && (QFileInfo(path).size() == 0)) {
            error = QStringLiteral("the file is empty");
        }
        if (error.isEmpty()) {
            error = _readBack(path, check.demuxer, _pipelineLimit());
        }
        if (error.isEmpty()) {
            passed.append(QLatin1String(check.name));
        } else {
            _fail(QStringLiteral("%1 recording to %2 failed: %3").arg(QLatin1String(check.name), path, error));
        }
    }
    if (!passed.isEmpty()) {
        notes.append(QStringLiteral("recorded %1").arg(passed.join(QLatin1Char('/'))));
    }
}

} // namespace GStreamer::SelfTest
