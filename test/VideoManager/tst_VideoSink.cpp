// The station's own video sink: GStreamer test sources into "moxvideosinkbin" / "moxqvideosink"
// and a plain QVideoSink. What reaches the QVideoSink, how every frame is accounted for, the
// formats it offers and refuses, the map-failure limit and a change of target; and the tables
// behind it: map-failure counting, orientation, colorimetry, path names and frame statistics.

#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include "CpuFramePath.h"
#include "GstMoxFrameMap.h"
#include "GstMoxQVideoSink.h"
#include "GstMoxVideoSinkBin.h"
#include "GstHwBuffers.h"
#include "GpuBinKind.h"
#include "VideoBackendTestSupport.h"

namespace {

// A pipeline from a description, run to its end with the GUI thread blocked on the bus (nothing
// the sink hands over is taken meanwhile). Returns the error text, empty on end of stream.
struct TestPipeline
{
    // Null when the description could not be parsed at all. The constructor cannot fail a test by
    // itself, so each test checks this pointer before using the object.
    GstElement *pipeline = nullptr;
    explicit TestPipeline(const char *description)
    {
        GError *error = nullptr;
        // gst_parse_launch may set an error and still return a partly built pipeline, so the error
        // and the pointer are handled independently: the message is logged, and whatever was built
        // is kept for the destructor to release.
        pipeline = gst_parse_launch(description, &error);
        if (error) {
            qWarning() << "pipeline:" << error->message;
            g_error_free(error);
        }
    }
    ~TestPipeline()
    {
        // The pipeline has to reach NULL before its last reference goes: that stops the streaming
        // threads, and GStreamer complains about elements disposed of in a higher state. As this
        // runs in the destructor, it also covers tests that a failed check leaves early.
        if (pipeline) {
            (void) gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
    }
    // Searches child bins as well. The caller gets a new reference and must release it with
    // gst_object_unref; the pipeline must not be null.
    GstElement *element(const char *name) const { return gst_bin_get_by_name(GST_BIN(pipeline), name); }
    QString runToEnd()
    {
        (void) gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus *bus = gst_element_get_bus(pipeline);
        // There is no timeout, so only an end of stream or an error gets past this line. A
        // description run this way needs a source that ends by itself, such as one with
        // num-buffers. Messages of other types are discarded while waiting.
        GstMessage *message = gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        gst_object_unref(bus);
        if (!message) {
            // Not empty, because callers read an empty string as a clean end of stream.
            return QStringLiteral("no message");
        }
        QString text;
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError *error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            // The fallback word keeps the result non-empty when the message carries no GError, so
            // an error cannot pass for an end of stream.
            text = QString::fromUtf8(error ? error->message : "error");
            if (error) {
                g_error_free(error);
            }
        }
        gst_message_unref(message);
        return text;
    }
};

guint64 statsField(GstElement *sink, const char *field)
{
    GstStructure *stats = nullptr;
    // The property is read as a copy that belongs to this function, hence the free below.
    g_object_get(sink, "frame-stats", &stats, nullptr);
    // The starting value stays in place when there is no structure or no such field. It is the
    // largest possible number rather than 0, so a missing counter also fails a comparison with 0.
    guint64 value = G_MAXUINT64;
    if (stats) {
        (void) gst_structure_get_uint64(stats, field, &value);
        gst_structure_free(stats);
    }
    return value;
}

guint64 uint64Property(GstElement *element, const char *name)
{
    // g_object_get writes through the pointer according to the property's own type, so this helper
    // is for 64-bit unsigned properties only. A name the element does not have leaves 0 here, with
    // a warning from GLib.
    guint64 value = 0;
    g_object_get(element, name, &value, nullptr);
    return value;
}

} // namespace

// QtTest runs the private slots in the order declared, and calls a function once per row of the
// "_data" slot of the same name. All of them share one process, so a test that touches the
// GStreamer registry or the noted renderer puts it back before the next one runs.
class VideoSinkTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFrameAccountedFor();
    void testPatternColours_data();
    void testPatternColours();
    void offeredFormatsFollowTheTable();
    void capsString_data();
    void capsString();
    void binChain_data();
    void binChain();
    void unknownFormatRefused();
    void mapFailureCounting_data();
    void mapFailureCounting();
    void mapFailuresEndTheStream_data();
    void mapFailuresEndTheStream();
    void orientation_data();
    void orientation();
    void colorimetry_data();
    void colorimetry();
    void pathNames();
    void frameStatsDelta_data();
    void frameStatsDelta();
    void telemetryText();
    void rendererFromCapture_data();
    void rendererFromCapture();
    void cpuRasteriserGetsPackedFrames();
    void newTargetDropsPendingFrame();
    void cpuPoolNeverRefillsAHeldFrame();
};

void VideoSinkTest::initTestCase()
{
    // A failure in initTestCase makes QtTest skip the remaining test functions, so none of them
    // runs without the backend.
    QVERIFY(VideoBackendTestSupport::startBackend());
}

void VideoSinkTest::everyFrameAccountedFor()
{
    // 300 frames through the sink bin while the GUI thread is blocked: all are delivered on the
    // CPU path, all but the last are superseded before the QVideoSink could take them, and the
    // last one arrives once the GUI thread runs.
    TestPipeline test("videotestsrc num-buffers=300 ! video/x-raw,width=160,height=120 ! moxvideosinkbin name=bin sync=false");
    QVERIFY(test.pipeline);
    GstElement *bin = test.element("bin");
    QVERIFY(bin);
    // Hands out a reference that the test owns, released at the end. The bin's own reference can
    // go right away, because the pipeline still holds the bin.
    GstElement *sink = gst_mox_video_sink_bin_get_qvideosink(bin);
    gst_object_unref(bin);
    QVERIFY(sink);
    QVideoSink target;
    QSignalSpy shown(&target, &QVideoSink::videoFrameChanged);
    // Set before the pipeline plays, so that the very first of the 300 frames already has a
    // target. The address goes through a variable argument list, hence the explicit pointer cast.
    g_object_set(sink, "qvideosink", static_cast<gpointer>(&target), "active", TRUE, nullptr);

    QCOMPARE(test.runToEnd(), QString());
    QCOMPARE(uint64Property(sink, "frames-input"), guint64(300));
    QCOMPARE(uint64Property(sink, "frames-delivered"), guint64(300));
    QCOMPARE(uint64Property(sink, "frames-dropped"), guint64(0));
    // All 300 frames are counted under the CPU path, so no other path took part in this run.
    QCOMPARE(statsField(sink, "frames-cpu"), guint64(300));
    // Each frame replaces the one still waiting: of 300 handed over, 299 are replaced and one is
    // left. A superseded frame still counts as delivered and not as dropped.
    QCOMPARE(statsField(sink, "superseded-frames"), guint64(299));
    // Still zero although 300 frames count as delivered: the QVideoSink is updated from the event
    // loop, which has not run yet. The waiting check that follows runs it.
    QCOMPARE(shown.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 30000);
    QCOMPARE(target.videoFrame().size(), QSize(160, 120));
    gst_object_unref(sink);
}

void VideoSinkTest::testPatternColours_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("NV12") << QStringLiteral("NV12");
    QTest::newRow("I420") << QStringLiteral("I420");
    QTest::newRow("RGBA") << QStringLiteral("RGBA");
}

void VideoSinkTest::testPatternColours()
{
    // The colour bars of the test pattern, each in the middle of its bar on the upper rows:
    // which of red, green and blue are strong.
    QFETCH(QString, format);
    // A width of 280 gives seven bars of 40 pixels each, which the sampling positions below rely
    // on.
    const QByteArray description = QStringLiteral("videotestsrc num-buffers=1 pattern=smpte ! video/x-raw,format=%1,width=280,height=120 ! "
                                                  "moxqvideosink name=sink sync=false").arg(format).toUtf8();
    TestPipeline test(description.constData());
    QVERIFY(test.pipeline);
    GstElement *sink = test.element("sink");
    QVERIFY(sink);
    QVideoSink target;
    g_object_set(sink, "qvideosink", static_cast<gpointer>(&target), nullptr);
    QCOMPARE(test.runToEnd(), QString());
    gst_object_unref(sink);
    // The run blocked the event loop, so the frame is still pending here; this check spins the
    // loop until the frame arrives, for at most 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(target.videoFrame().isValid(), 30000);
    const QImage image = target.videoFrame().toImage();
    QCOMPARE(image.size(), QSize(280, 120));

    struct Bar { const char *name; bool red, green, blue; };
    // In the left-to-right order of the pattern, since the index also gives the sampling position.
    const Bar bars[] = {{"white", true, true, true}, {"yellow", true, true, false}, {"cyan", false, true, true}, {"green", false, true, false},
                        {"magenta", true, false, true}, {"red", true, false, false}, {"blue", false, false, true}};
    for (int i = 0; i < 7; ++i) {
        // Bar i covers the pixels from 40 * i to 40 * i + 39, so the samples lie at x = 20 for
        // white, 60 for yellow and so on to 260 for blue. Row 20 lies in the tall upper bars, well
        // above the pattern's lower strips.
        const QColor colour = image.pixelColor(20 + 40 * i, 20);
        const QString where = QStringLiteral("%1 bar: %2").arg(QLatin1String(bars[i].name), colour.name());
        // A strong channel must be above 140 and a weak one below 60. A value between, say 100,
        // fails in both cases, so a washed-out or wrongly converted colour is caught while small
        // rounding differences between the formats are not.
        QVERIFY2((colour.red() > 140) == bars[i].red && (colour.red() < 60 || bars[i].red), qPrintable(where));
        QVERIFY2((colour.green() > 140) == bars[i].green && (colour.green() < 60 || bars[i].green), qPrintable(where));
        QVERIFY2((colour.blue() > 140) == bars[i].blue && (colour.blue() < 60 || bars[i].blue), qPrintable(where));
    }
}

void VideoSinkTest::offeredFormatsFollowTheTable()
{
    GstElement *element = gst_element_factory_make("moxqvideosink", nullptr);
    QVERIFY(element);
    // A new element carries a floating reference. Sinking it makes the test the owner, so that the
    // unref at the end releases the element.
    gst_object_ref_sink(element);
    // With zero-copy off the offer holds system memory only, which matches the first argument of
    // the sinkCapsString call below.
    g_object_set(element, "gpu-zerocopy", FALSE, nullptr);
    GstCaps *offered = gst_mox_q_video_sink_offered_caps(GST_MOX_Q_VIDEO_SINK(element));
    QVERIFY(offered);
    for (const GstMox::FrameMap::FormatRow &row : GstMox::FrameMap::sinkFormatTable()) {
        // A row without a caps name cannot be offered under any name, so there is nothing to look
        // for.
        if (!row.capsName) {
            continue;
        }
        GstCaps *one = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, row.capsName, nullptr);
        // The probe names only a format. Fields it leaves out, such as size and pixel shape, do
        // not stand in the way of an intersection, so this asks just whether the format is in the
        // offer.
        QVERIFY2(gst_caps_can_intersect(offered, one), row.capsName);
        gst_caps_unref(one);
    }
    // Exactly the system-memory caps with square pixels, nothing more.
    GstCaps *wanted = gst_caps_from_string(GstMox::FrameMap::sinkCapsString(false, GpuBinKind::Passthrough, GstHwBuffers::RendererBackend::Unknown, true).c_str());
    // The loop above shows that no table format is missing; equality also catches an extra one. It
    // compares what the caps describe and not their text, which capsString checks.
    QVERIFY(gst_caps_is_equal(offered, wanted));
    gst_caps_unref(wanted);
    GstCaps *unknown = gst_caps_from_string("video/x-raw,format=v210");
    // The counterpart of the loop: without a format that must not match, an offer that accepts any
    // raw video would pass the intersection checks too.
    QVERIFY(!gst_caps_can_intersect(offered, unknown));
    gst_caps_unref(unknown);
    gst_caps_unref(offered);
    gst_object_unref(element);
}

void VideoSinkTest::capsString_data()
{
    QTest::addColumn<bool>("zeroCopy");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("backend");
    QTest::addColumn<bool>("squarePixels");
    QTest::addColumn<QString>("expected");
    // The order matters as well as the names, since the result is compared as text.
    const QString all = QStringLiteral("{ NV12, NV21, I420, YV12, Y42B, P010_10LE, AYUV, YUY2, UYVY, GRAY8, GRAY16_LE, BGRA, RGBA }");
    const QString square = QStringLiteral(", pixel-aspect-ratio=(fraction)1/1");
    const int passthrough = int(GpuBinKind::Passthrough);
    using Backend = GstHwBuffers::RendererBackend;
    // This row and the two after it give different renderers with zero-copy off: the renderer then
    // has no influence, and only the pixel shape flag changes the text.
    QTest::newRow("system memory, square pixels") << false << passthrough << int(Backend::OpenGL) << true
                                                  << QStringLiteral("video/x-raw, format=") + all + square;
    QTest::newRow("system memory, any pixel shape") << false << passthrough << int(Backend::Unknown) << false << QStringLiteral("video/x-raw, format=") + all;
    QTest::newRow("zero-copy off on Direct3D 11") << false << passthrough << int(Backend::Direct3D11) << true
                                                  << QStringLiteral("video/x-raw, format=") + all + square;
    // The Direct3D 11 memory comes first because caps are listed in order of preference, with
    // system memory as the fallback. The square-pixel field is on the system-memory part alone.
    QTest::newRow("zero-copy on Direct3D 11") << true << passthrough << int(Backend::Direct3D11) << true
                                              << QStringLiteral("video/x-raw(memory:D3D11Memory), format=") + all + QStringLiteral("; video/x-raw, format=")
                                                     + all + square;
    // The renderer alone does not bring in Direct3D 12 memory; that takes the D3D12Convert kind,
    // as the last row shows. Here the offer falls back to plain system memory.
    QTest::newRow("zero-copy on Direct3D 12 without its bin") << true << passthrough << int(Backend::Direct3D12) << true
                                                              << QStringLiteral("video/x-raw, format=") + all + square;
    // The two GPU bins offer their own memory type without a system-memory alternative, and just
    // the two packed formats. The GL text has no pixel shape field even though square pixels are
    // asked for; the Direct3D 12 text has it.
    QTest::newRow("GL upload bin") << true << int(GpuBinKind::GlUpload) << int(Backend::OpenGL) << true
                                   << QStringLiteral("video/x-raw(memory:GLMemory), texture-target=2D, format={ BGRA, RGBA }");
    QTest::newRow("Direct3D 12 bin") << true << int(GpuBinKind::D3D12Convert) << int(Backend::Direct3D12) << true
                                     << QStringLiteral("video/x-raw(memory:D3D12Memory), format=(string){ RGBA, BGRA }") + square;
}

void VideoSinkTest::capsString()
{
    // The exact text offered, which GStreamer must also read back as caps.
    QFETCH(bool, zeroCopy);
    QFETCH(int, kind);
    QFETCH(int, backend);
    QFETCH(bool, squarePixels);
    QFETCH(QString, expected);
    const std::string text = GstMox::FrameMap::sinkCapsString(zeroCopy, GpuBinKind(kind), GstHwBuffers::RendererBackend(backend), squarePixels);
    QCOMPARE(QString::fromStdString(text), expected);
    // Text that cannot be parsed yields null, so this catches a syntax slip that the expected
    // string might share.
    GstCaps *caps = gst_caps_from_string(text.c_str());
    QVERIFY(caps);
    gst_caps_unref(caps);
}

void VideoSinkTest::binChain_data()
{
    // Converters taken out of the registry for the case, the "conversion-element" asked for, and
    // whether the bin then starts; a bin that could not build its chain refuses to leave NULL.
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QString>("conversion");
    QTest::addColumn<bool>("starts");
    // Both names are taken out, since the case must leave the bin with no default converter to
    // fall back on.
    const QStringList noConverters = {QStringLiteral("videoconvertscale"), QStringLiteral("videoconvert")};
    QTest::newRow("default converter") << QStringList() << QString() << true;
    // An unknown element name is not fatal by itself: the bin starts as long as a default
    // converter is there. The last row asks for the same name with the defaults removed, and that
    // one fails.
    QTest::newRow("missing override falls back") << QStringList() << QStringLiteral("nosuchconverter") << true;
    // An override that exists is enough without the defaults; "identity" passes buffers on
    // unchanged and is still accepted as the conversion element.
    QTest::newRow("override without the defaults") << noConverters << QStringLiteral("identity") << true;
    QTest::newRow("no converter at all") << noConverters << QString() << false;
    QTest::newRow("missing override, no converter") << noConverters << QStringLiteral("nosuchconverter") << false;
}

void VideoSinkTest::binChain()
{
    QFETCH(QStringList, removed);
    QFETCH(QString, conversion);
    QFETCH(bool, starts);
    // The registry is shared by the whole process and is not owned here, so what is removed below
    // is gone for every later test until it is put back.
    GstRegistry *registry = gst_registry_get();
    QList<GstPluginFeature *> taken;
    for (const QString &name : removed) {
        // The lookup returns a reference of its own, which keeps the feature alive once the
        // registry has dropped it. A name that is not installed is skipped, so the case also works
        // where just one of the two converters exists.
        if (GstPluginFeature *feature = gst_registry_lookup_feature(registry, name.toUtf8().constData())) {
            gst_registry_remove_feature(registry, feature);
            taken.append(feature);
        }
    }
    // A failed check returns from the function at once, so the restoring is tied to the scope.
    // Otherwise one failing row would leave the tests that follow without converters.
    const auto restore = qScopeGuard([&]() {
        for (GstPluginFeature *feature : taken) {
            (void) gst_registry_add_feature(registry, feature);
            gst_object_unref(feature);
        }
    });
    const QByteArray conversionName = conversion.toUtf8();
    // The conversion element is given at construction. A null value means no override; it does not
    // end the argument list, because names and values are read in pairs and only a null name ends
    // it. The byte array is a named variable so that its text outlives the call.
    GstElement *bin = gst_element_factory_make_full("moxvideosinkbin", "conversion-element",
                                                    conversion.isEmpty() ? nullptr : conversionName.constData(), nullptr);
    QVERIFY(bin);
    GstElement *pipeline = gst_pipeline_new(nullptr);
    // The pipeline takes over the bin's floating reference, so the bin is not released separately.
    // Being in a pipeline also gives the bin's error message a bus to arrive on.
    QVERIFY(gst_bin_add(GST_BIN(pipeline), bin));
    GstElement *inner = gst_mox_video_sink_bin_get_qvideosink(bin);
    // A failed construction already shows here, before any state change: such a bin has no inner
    // sink to hand out.
    QCOMPARE(inner != nullptr, starts);
    if (inner) {
        gst_object_unref(inner);
    }

    // READY is the first step up from NULL, so the refusal is seen without any caps or data
    // flowing.
    const GstStateChangeReturn result = gst_element_set_state(pipeline, GST_STATE_READY);
    QCOMPARE(result != GST_STATE_CHANGE_FAILURE, starts);
    GstBus *bus = gst_element_get_bus(pipeline);
    // Does not wait: the error has to be on the bus by the time the state change returns. It is
    // read before the pipeline goes back to NULL, because a pipeline empties its bus on the way
    // down.
    GstMessage *message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    QCOMPARE(message != nullptr, !starts);
    if (message) {
        GError *error = nullptr;
        gchar *debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        QVERIFY(error);
        QVERIFY(g_error_matches(error, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND));
        QCOMPARE(QString::fromUtf8(error->message), QStringLiteral("moxvideosinkbin construction failed; cannot transition to READY"));
        // Looked for as a part of the text, since GStreamer puts the source position and the
        // element's path in front of the debug string.
        QVERIFY(QByteArray(debug).contains("see prior GST_ERROR messages from this element for the underlying cause"));
        g_error_free(error);
        g_free(debug);
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    (void) gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

void VideoSinkTest::unknownFormatRefused()
{
    // A format the sink does not take fails negotiation with an error on the bus, not a crash.
    TestPipeline test("videotestsrc num-buffers=5 ! video/x-raw,format=v210,width=64,height=48 ! moxqvideosink name=sink sync=false");
    QVERIFY(test.pipeline);
    QVideoSink target;
    GstElement *sink = test.element("sink");
    g_object_set(sink, "qvideosink", static_cast<gpointer>(&target), nullptr);
    // Only the fact of an error is checked and not its wording; an end of stream would have given
    // an empty string.
    QVERIFY(!test.runToEnd().isEmpty());
    QCOMPARE(uint64Property(sink, "frames-delivered"), guint64(0));
    gst_object_unref(sink);
}

void VideoSinkTest::mapFailureCounting_data()
{
    // Frames in a row that could not be mapped: the counts at which a warning is written and from
    // which the stream must end. A tiled frame is counted apart and warned of once per stream.
    QTest::addColumn<bool>("tiled");
    QTest::addColumn<QList<int>>("warnedAt");
    // The warning repeats every 64 failures, starting with the first: 1, 1 + 64 = 65, 65 + 64 =
    // 129. The 130 calls of the test are just enough to see the third.
    QTest::newRow("untiled") << false << QList<int>{1, 65, 129};
    QTest::newRow("tiled") << true << QList<int>{1};
}

void VideoSinkTest::mapFailureCounting()
{
    QFETCH(bool, tiled);
    QFETCH(QList<int>, warnedAt);
    // Passed to every call below, since the count in a row lives in this state and not in the
    // function.
    GstHwBuffers::HwPathState state;
    std::atomic<quint64> tiledDrops{0};
    GstMox::FrameMap::MappedFrame failed;
    failed.tiledDropped = tiled;
    // Anchored at both ends so that the whole message must match. The space after the equals sign
    // is the one Qt's debug stream puts between its items.
    const QRegularExpression warning(tiled ? QStringLiteral("^tiled DMA_DRM frame not imported and has no CPU layout — dropped$")
                                           : QStringLiteral("^mapping failed, consecutive= \\d+$"));
    const QRegularExpression erroring(QStringLiteral("^\\d+ consecutive map failures — erroring out$"));
    QList<int> warned;
    QList<int> errored;
    // Goes ten calls past the limit of 120, to show that the answer stays true and does not come
    // just once.
    for (int n = 1; n <= 130; ++n) {
        if (warnedAt.contains(n)) {
            // Expected messages must be registered before the call that writes them, and one that
            // never comes fails the test. At n = 129 of the untiled row both this warning and the
            // one below are expected from the same call.
            QTest::ignoreMessage(QtWarningMsg, warning);
            warned.append(n);
        }
        if (n >= int(GstMox::FrameMap::errorOutAfter)) {
            QTest::ignoreMessage(QtWarningMsg, erroring);
        }
        if (GstMox::FrameMap::noteMapFailure(state, failed, tiledDrops)) {
            errored.append(n);
        }
    }
    QCOMPARE(warned, warnedAt);
    // The loop uses the constant and this line the number, so a change of the constant shows up
    // here.
    QCOMPARE(errored.first(), 120);
    // Calls 120 to 130 inclusive, which makes 11.
    QCOMPARE(errored.size(), 11);
    // Tiled and untiled failures both add to the count in a row, so either kind can end the
    // stream. The tiled drops have their own total besides, which counts all 130 although the
    // warning comes once.
    QCOMPARE(state.consecutiveFailures, quint64(130));
    QCOMPARE(tiledDrops.load(), quint64(tiled ? 130 : 0));

    // The sink starts again after a mapped frame: the count and its warnings start at 1.
    state.consecutiveFailures = 0;
    // The tiled warning is not expected again, since resetting the count does not begin a new
    // stream.
    if (!tiled) {
        QTest::ignoreMessage(QtWarningMsg, warning);
    }
    QVERIFY(!GstMox::FrameMap::noteMapFailure(state, failed, tiledDrops));
    QCOMPARE(state.consecutiveFailures, quint64(1));
}

void VideoSinkTest::mapFailuresEndTheStream_data()
{
    // What the frame builder gives in turn ("F" not mapped, "M" mapped, with counts) and at which
    // push, if any, the sink posts its element error and stops the flow.
    QTest::addColumn<QString>("pattern");
    // Pushes are numbered from 1, so 0 stands for a stream that never ends in an error.
    QTest::addColumn<int>("errorAt");
    QTest::newRow("119 failures") << "119F" << 0;
    QTest::newRow("120 failures") << "120F" << 120;
    // 238 failures in all, yet never more than 119 in a row: the one mapped frame starts the count
    // again.
    QTest::newRow("a mapped frame between") << "119F 1M 119F" << 0;
    // The error comes at push 119 + 1 + 120 = 240.
    QTest::newRow("a mapped frame, then 120") << "119F 1M 120F" << 240;
}

void VideoSinkTest::mapFailuresEndTheStream()
{
    // Frames that cannot be mapped are dropped; the 120th in a row ends the stream with an error.
    QFETCH(QString, pattern);
    QFETCH(int, errorAt);
    QList<bool> mapped;
    for (const QString &run : pattern.split(QLatin1Char(' '))) {
        // Cuts off the letter and reads the rest: "119F" gives 119 entries of false, "1M" one
        // entry of true.
        const int count = run.chopped(1).toInt();
        for (int i = 0; i < count; ++i) {
            mapped.append(run.endsWith(QLatin1Char('M')));
        }
    }
    GstHarness *harness = gst_harness_new("moxqvideosink");
    QVERIFY(harness);
    GstBus *bus = gst_bus_new();
    gst_element_set_bus(harness->element, bus);
    QVideoSink target;
    g_object_set(harness->element, "qvideosink", static_cast<gpointer>(&target), "sync", FALSE, nullptr);
    int next = 0;
    // Puts a scripted outcome in place of the real mapping, so no buffer that truly cannot be
    // mapped is needed. The function holds references to the list and the index, which must
    // therefore outlive the harness. The harness pushes in the calling thread, so the index needs
    // no lock.
    gst_mox_q_video_sink_set_frame_builder(GST_MOX_Q_VIDEO_SINK(harness->element),
                                           [&mapped, &next](GstBuffer *, GstCaps *, const GstVideoInfo &, const QVideoFrameFormat &format,
                                                            const bool &, GstHwBuffers::HwPathState &) {
                                               GstMox::FrameMap::MappedFrame result;
                                               // One list entry is used per call. Past the end of
                                               // the list value() gives false, which counts as a
                                               // failure; a result left as constructed, without a
                                               // frame, is what the sink takes as not mapped.
                                               if (mapped.value(next++)) {
                                                   result.frame = QVideoFrame(format);
                                               }
                                               return result;
                                           });
    gst_harness_set_src_caps_str(harness, "video/x-raw,format=NV12,width=64,height=48,framerate=30/1");
    GstVideoInfo info;
    // Needed only for the buffer size: 64 * 48 * 3 / 2 = 4608 bytes for NV12.
    gst_video_info_set_format(&info, GST_VIDEO_FORMAT_NV12, 64, 48);
    // The warnings of the failures in a row: the 1st, 65th, ... and the one that ends the stream.
    int inARow = 0;
    for (const bool frameMapped : std::as_const(mapped)) {
        // Follows the sink's own count. A run of 119 failures warns at 1 and 65 and stops short of
        // 129; after a mapped frame the next run warns at 1 and 65 again.
        inARow = frameMapped ? 0 : inARow + 1;
        if (inARow % 64 == 1) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^mapping failed, consecutive= %1$").arg(inARow)));
        }
        if (inARow == int(GstMox::FrameMap::errorOutAfter)) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^120 consecutive map failures — erroring out$")));
            // Nothing is pushed after the failure that ends the stream, so warnings registered
            // beyond it would never arrive and would fail the test.
            break;
        }
    }
    int failures = 0;
    for (int push = 1; push <= int(mapped.size()); ++push) {
        const GstFlowReturn flow = gst_harness_push(harness, gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr));
        // The push that ends the stream is itself a dropped frame and is counted: "119F 1M 120F"
        // gives 119 + 120 = 239.
        failures += mapped.at(push - 1) ? 0 : 1;
        // Popped without waiting after every push, so the error must be posted during the very
        // push that fails, neither earlier nor later.
        GstMessage *error = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
        QCOMPARE(flow == GST_FLOW_ERROR, push == errorAt);
        QCOMPARE(error != nullptr, push == errorAt);
        if (error) {
            gst_message_unref(error);
        }
        if (push == errorAt) {
            break;
        }
    }
    QCOMPARE(uint64Property(harness->element, "frames-dropped"), guint64(failures));
    gst_element_set_bus(harness->element, nullptr);
    gst_object_unref(bus);
    gst_harness_teardown(harness);
}

void VideoSinkTest::orientation_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("mirrored");
    QTest::newRow("identity") << int(GST_VIDEO_ORIENTATION_IDENTITY) << 0 << false;
    QTest::newRow("90 right") << int(GST_VIDEO_ORIENTATION_90R) << 90 << false;
    QTest::newRow("180") << int(GST_VIDEO_ORIENTATION_180) << 180 << false;
    // Qt's angles run clockwise, so a quarter turn to the left is 270.
    QTest::newRow("90 left") << int(GST_VIDEO_ORIENTATION_90L) << 270 << false;
    QTest::newRow("horizontal flip") << int(GST_VIDEO_ORIENTATION_HORIZ) << 0 << true;
    // Flips are expressed as a turn followed by a left-right mirroring. Turning by 180 reverses
    // both axes, and mirroring then restores the horizontal one, which leaves just top and bottom
    // exchanged.
    QTest::newRow("vertical flip") << int(GST_VIDEO_ORIENTATION_VERT) << 180 << true;
    // A flip about this diagonal exchanges x and y. A clockwise quarter turn takes (x, y) to
    // (height - y, x), and mirroring turns that into (y, x).
    QTest::newRow("upper left to lower right") << int(GST_VIDEO_ORIENTATION_UL_LR) << 90 << true;
    QTest::newRow("upper right to lower left") << int(GST_VIDEO_ORIENTATION_UR_LL) << 270 << true;
    // Auto and custom lie beyond the last method in the table, as does the number 99 below; all
    // three leave the frame upright and unmirrored.
    QTest::newRow("auto") << int(GST_VIDEO_ORIENTATION_AUTO) << 0 << false;
    QTest::newRow("custom") << int(GST_VIDEO_ORIENTATION_CUSTOM) << 0 << false;
    QTest::newRow("out of range") << 99 << 0 << false;
}

void VideoSinkTest::orientation()
{
    QFETCH(int, method);
    QFETCH(int, rotation);
    QFETCH(bool, mirrored);
    // A frame turned and mirrored before, so that every row must set both.
    QVideoFrame frame(QVideoFrameFormat(QSize(64, 48), QVideoFrameFormat::Format_RGBA8888));
    frame.setRotationAngle(QVideoFrame::Rotation180);
    frame.setMirrored(!mirrored);
    // Methods the table does not name are identity, with one warning in the process.
    static bool warned = false;
    if ((method > int(GST_VIDEO_ORIENTATION_UR_LL)) && !warned) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unhandled GstVideoOrientationMethod \\d+ — treating as identity$")));
        warned = true;
    }
    GstMox::FrameMap::applyOrientation(frame, static_cast<GstVideoOrientationMethod>(method));
    QCOMPARE(int(frame.rotationAngle()), rotation);
    QCOMPARE(frame.mirrored(), mirrored);
}

void VideoSinkTest::colorimetry_data()
{
    // Matrix, transfer and range of the stream (and its height), optional HDR caps fields,
    // against the frame format's colour space, transfer, range and maximum luminance (-1: not
    // set, the transfer's default).
    QTest::addColumn<int>("matrix");
    QTest::addColumn<int>("transfer");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("hdr");
    QTest::addColumn<int>("space");
    QTest::addColumn<int>("transferOut");
    QTest::addColumn<int>("rangeOut");
    QTest::addColumn<double>("luminance");
    using F = QVideoFrameFormat;
    const int bt709 = GST_VIDEO_COLOR_MATRIX_BT709;
    const int unknownMatrix = GST_VIDEO_COLOR_MATRIX_UNKNOWN;
    const int rgb = GST_VIDEO_COLOR_MATRIX_RGB;
    const int tBt709 = GST_VIDEO_TRANSFER_BT709;
    const int full = GST_VIDEO_COLOR_RANGE_0_255;
    const int limited = GST_VIDEO_COLOR_RANGE_16_235;
    const int unknownRange = GST_VIDEO_COLOR_RANGE_UNKNOWN;
    // Colour space by matrix, and by height when the matrix is not known.
    QTest::newRow("bt709") << bt709 << tBt709 << limited << 720 << "" << int(F::ColorSpace_BT709) << int(F::ColorTransfer_BT709) << int(F::ColorRange_Video) << -1.0;
    QTest::newRow("bt601") << int(GST_VIDEO_COLOR_MATRIX_BT601) << tBt709 << limited << 720 << "" << int(F::ColorSpace_BT601) << int(F::ColorTransfer_BT709) << int(F::ColorRange_Video) << -1.0;
    QTest::newRow("smpte240m") << int(GST_VIDEO_COLOR_MATRIX_SMPTE240M) << tBt709 << limited << 720 << "" << int(F::ColorSpace_AdobeRgb) << int(F::ColorTransfer_BT709) << int(F::ColorRange_Video) << -1.0;
    QTest::newRow("bt2020") << int(GST_VIDEO_COLOR_MATRIX_BT2020) << tBt709 << limited << 720 << "" << int(F::ColorSpace_BT2020) << int(F::ColorTransfer_BT709) << int(F::ColorRange_Video) << -1.0;
    // The two rows sit on either side of the limit: up to 576 rows count as standard definition
    // with BT.601, and from 577 on BT.709 is taken.
    QTest::newRow("unknown matrix, 576 rows") << unknownMatrix << tBt709 << limited << 576 << "" << int(F::ColorSpace_BT601) << int(F::ColorTransfer_BT709) << int(F::ColorRange_Video) << -1.0;
    QTest::newRow("unknown matrix, 577 rows") << unknownMatrix << tBt709 << limited << 577 << "" << int(F::ColorSpace_BT709) << int(F::ColorTransfer_BT709) << int(F::ColorRange_Video) << -1.0;
    // Transfer functions.
    const auto transferRow = [&](const char *name, int transfer, int expected) {
        // Matrix and height are fixed so that the transfer alone varies. These rows use the full
        // range, which the rows above do not cover.
        QTest::newRow(name) << bt709 << transfer << full << 720 << "" << int(F::ColorSpace_BT709) << expected << int(F::ColorRange_Full) << -1.0;
    };
    transferRow("gamma10", GST_VIDEO_TRANSFER_GAMMA10, F::ColorTransfer_Linear);
    transferRow("gamma18", GST_VIDEO_TRANSFER_GAMMA18, F::ColorTransfer_BT709);
    transferRow("gamma20", GST_VIDEO_TRANSFER_GAMMA20, F::ColorTransfer_BT709);
    transferRow("gamma22", GST_VIDEO_TRANSFER_GAMMA22, F::ColorTransfer_Gamma22);
    transferRow("smpte240m transfer", GST_VIDEO_TRANSFER_SMPTE240M, F::ColorTransfer_Gamma22);
    transferRow("srgb", GST_VIDEO_TRANSFER_SRGB, F::ColorTransfer_Gamma22);
    transferRow("adobergb", GST_VIDEO_TRANSFER_ADOBERGB, F::ColorTransfer_Gamma22);
    transferRow("gamma28", GST_VIDEO_TRANSFER_GAMMA28, F::ColorTransfer_Gamma28);
    transferRow("log100", GST_VIDEO_TRANSFER_LOG100, F::ColorTransfer_Unknown);
    transferRow("log316", GST_VIDEO_TRANSFER_LOG316, F::ColorTransfer_Unknown);
    transferRow("bt2020 12", GST_VIDEO_TRANSFER_BT2020_12, F::ColorTransfer_BT709);
    transferRow("bt2020 10", GST_VIDEO_TRANSFER_BT2020_10, F::ColorTransfer_BT709);
    transferRow("pq", GST_VIDEO_TRANSFER_SMPTE2084, F::ColorTransfer_ST2084);
    transferRow("hlg", GST_VIDEO_TRANSFER_ARIB_STD_B67, F::ColorTransfer_STD_B67);
    transferRow("bt601 transfer", GST_VIDEO_TRANSFER_BT601, F::ColorTransfer_BT601);
    transferRow("unknown transfer", GST_VIDEO_TRANSFER_UNKNOWN, F::ColorTransfer_Unknown);
    // One above the BT.601 value, for a number the table does not name: it becomes unknown and
    // does not fall into a neighbouring case.
    transferRow("beyond bt601", GST_VIDEO_TRANSFER_BT601 + 1, F::ColorTransfer_Unknown);
    // Range: an unknown range is video range for the YUV matrices only.
    QTest::newRow("unknown range, bt601") << int(GST_VIDEO_COLOR_MATRIX_BT601) << tBt709 << unknownRange << 480 << "" << int(F::ColorSpace_BT601) << int(F::ColorTransfer_BT709) << int(F::ColorRange_Video) << -1.0;
    QTest::newRow("unknown range, fcc") << int(GST_VIDEO_COLOR_MATRIX_FCC) << tBt709 << unknownRange << 480 << "" << int(F::ColorSpace_BT601) << int(F::ColorTransfer_BT709) << int(F::ColorRange_Video) << -1.0;
    // RGB has no video range to assume, so the range stays unknown. The colour space still follows
    // the height, and 480 rows give BT.601.
    QTest::newRow("unknown range, rgb") << rgb << tBt709 << unknownRange << 480 << "" << int(F::ColorSpace_BT601) << int(F::ColorTransfer_BT709) << int(F::ColorRange_Unknown) << -1.0;
    // With no matrix and a height of 0 there is nothing to derive a colour space from, so it stays
    // undefined instead of being taken as a small picture.
    QTest::newRow("unknown range, unknown matrix") << unknownMatrix << tBt709 << unknownRange << 0 << "" << int(F::ColorSpace_Undefined) << int(F::ColorTransfer_BT709) << int(F::ColorRange_Unknown) << -1.0;
    // Maximum luminance from the caps' HDR fields.
    const int pq = GST_VIDEO_TRANSFER_SMPTE2084;
    const int bt2020 = GST_VIDEO_COLOR_MATRIX_BT2020;
    // Colour coordinates of the three primaries and the white point, then the maximum and minimum
    // luminance. The maximum is filled in per row and counts in units of 0.0001 cd/m2.
    const QString mastering = QStringLiteral("mastering-display-info=(string)\"35400:14600:8500:39850:6550:2300:15635:16450:%1:50\"");
    // The first of the two numbers, the maximum content light level, is the one used: 400, not the
    // frame average of 200.
    QTest::newRow("content light level") << bt2020 << pq << limited << 2160 << "content-light-level=(string)\"400:200\"" << int(F::ColorSpace_BT2020) << int(F::ColorTransfer_ST2084) << int(F::ColorRange_Video) << 400.0;
    // A light level of 0 means not given, so the mastering display's maximum is used instead:
    // 10000000 / 10000 = 1000.
    QTest::newRow("light level 0, mastering display") << bt2020 << pq << limited << 2160 << "content-light-level=(string)\"0:0\", " + mastering.arg(10000000) << int(F::ColorSpace_BT2020) << int(F::ColorTransfer_ST2084) << int(F::ColorRange_Video) << 1000.0;
    QTest::newRow("mastering display only") << bt2020 << pq << limited << 2160 << mastering.arg(6000000) << int(F::ColorSpace_BT2020) << int(F::ColorTransfer_ST2084) << int(F::ColorRange_Video) << 600.0;
    QTest::newRow("no hdr fields") << bt2020 << pq << limited << 2160 << "" << int(F::ColorSpace_BT2020) << int(F::ColorTransfer_ST2084) << int(F::ColorRange_Video) << -1.0;
}

void VideoSinkTest::colorimetry()
{
    QFETCH(int, matrix);
    QFETCH(int, transfer);
    QFETCH(int, range);
    QFETCH(int, height);
    QFETCH(QString, hdr);
    QFETCH(int, space);
    QFETCH(int, transferOut);
    QFETCH(int, rangeOut);
    QFETCH(double, luminance);
    GstVideoInfo info;
    gst_video_info_init(&info);
    // The height is raised to at least 2 so that the format can be set up for the row with height
    // 0; the real height is written in afterwards.
    QVERIFY(gst_video_info_set_format(&info, GST_VIDEO_FORMAT_I420, 64, qMax(height, 2)));
    info.height = height;
    // Written after the format, because setting the format fills in default colorimetry that would
    // overwrite these values.
    info.colorimetry.matrix = static_cast<GstVideoColorMatrix>(matrix);
    info.colorimetry.transfer = static_cast<GstVideoTransferFunction>(transfer);
    info.colorimetry.range = static_cast<GstVideoColorRange>(range);
    // Stays null for rows without HDR fields, so applyColorimetry must cope with having no caps.
    GstCaps *caps = nullptr;
    if (!hdr.isEmpty()) {
        caps = gst_caps_from_string(QStringLiteral("video/x-raw, format=I420, width=64, height=%1, %2").arg(height).arg(hdr).toUtf8().constData());
        QVERIFY(caps);
    }
    QVideoFrameFormat format(QSize(64, 64), QVideoFrameFormat::Format_YUV420P);
    GstMox::FrameMap::applyColorimetry(format, info, caps);
    // Left unset, the format answers with its transfer's own default.
    QVideoFrameFormat unset(QSize(64, 64), QVideoFrameFormat::Format_YUV420P);
    // The default luminance depends on the transfer, so the comparison format gets the same one.
    // This keeps Qt's default values out of the table.
    unset.setColorTransfer(format.colorTransfer());
    const float untouched = unset.maxLuminance();
    if (caps) {
        gst_caps_unref(caps);
    }
    QCOMPARE(int(format.colorSpace()), space);
    QCOMPARE(int(format.colorTransfer()), transferOut);
    QCOMPARE(int(format.colorRange()), rangeOut);
    QCOMPARE(double(format.maxLuminance()), luminance < 0 ? double(untouched) : luminance);
}

void VideoSinkTest::pathNames()
{
    // Every path value's display name and frame-statistics field; values outside the enum.
    const QStringList names{"CPU", "DMABuf", "GL", "D3D11", "D3D12", "IOSurface", "AHWBuf", "Vulkan"};
    const QStringList keys{"frames-cpu", "frames-dmabuf", "frames-gl", "frames-d3d11", "frames-d3d12", "frames-iosurface", "frames-ahwbuf", "frames-vulkan"};
    for (int path = 0; path < GstHwBuffers::pathCount; ++path) {
        QCOMPARE(QString::fromLatin1(hwVideoBufferPathName(path)), names.at(path));
        QCOMPARE(QString::fromLatin1(GstHwBuffers::frameStatsKey(path)), keys.at(path));
    }
    // The nearest values on either side of the valid range. The name falls back to a printable
    // text, while the statistics key is null, so callers of the key must check it.
    for (const int outside : {-1, GstHwBuffers::pathCount}) {
        QCOMPARE(QString::fromLatin1(hwVideoBufferPathName(outside)), QStringLiteral("Unknown"));
        QVERIFY(!GstHwBuffers::frameStatsKey(outside));
    }
    using B = GstHwBuffers::RendererBackend;
    // The last entry is a number outside the enum, which must come out like the unknown renderer.
    const QList<std::pair<B, const char *>> backends{{B::Unknown, "unknown"}, {B::Null, "null"},   {B::OpenGL, "OpenGL"}, {B::Direct3D11, "Direct3D11"},
                                                     {B::Direct3D12, "Direct3D12"}, {B::Metal, "Metal"}, {B::Vulkan, "Vulkan"}, {B(42), "unknown"}};
    for (const auto &[backend, name] : backends) {
        QCOMPARE(QString::fromLatin1(GstHwBuffers::rendererBackendName(backend)), QString::fromLatin1(name));
    }
}

void VideoSinkTest::frameStatsDelta_data()
{
    // Two "frame-stats" structures (empty: none) against the text of what grew and the frames
    // that took a GPU path.
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint64>("gpuFrames");
    QTest::newRow("no current") << "" << "frame-stats, frames-cpu=(guint64)5" << "" << quint64(0);
    // Without an earlier structure the counts are taken from 0, so all 5 frames are new. The
    // reverse case above, with no current structure, tells nothing.
    QTest::newRow("no previous") << "frame-stats, frames-cpu=(guint64)5" << "" << " CPU:5" << quint64(0);
    // CPU 10 - 4 = 6, D3D11 3 - 0 = 3, D3D12 7 - 2 = 5 and Vulkan 1 - 0 = 1. The GPU total leaves
    // the CPU frames out: 3 + 5 + 1 = 9. A field absent from the earlier structure counts as 0,
    // and the tiled drops, unchanged at 4, are not mentioned.
    QTest::newRow("every path and counter")
        << "frame-stats, frames-cpu=(guint64)10, frames-d3d11=(guint64)3, frames-d3d12=(guint64)7, frames-vulkan=(guint64)1, "
           "gpu-fallbacks=(guint64)2, stream-demotions=(guint64)1, tiled-drops=(guint64)4"
        << "frame-stats, frames-cpu=(guint64)4, frames-d3d12=(guint64)2, tiled-drops=(guint64)4"
        << " CPU:6 D3D11:3 D3D12:5 Vulkan:1 gpu-fallbacks:2 stream-demotions:1" << quint64(9);
    QTest::newRow("nothing grew") << "frame-stats, frames-cpu=(guint64)4" << "frame-stats, frames-cpu=(guint64)4" << "" << quint64(0);
    // The counters are unsigned, so 2 - 4 would wrap to a huge number; a counter that went back is
    // left out instead.
    QTest::newRow("a counter that went back") << "frame-stats, frames-cpu=(guint64)2" << "frame-stats, frames-cpu=(guint64)4" << "" << quint64(0);
}

void VideoSinkTest::frameStatsDelta()
{
    QFETCH(QString, current);
    QFETCH(QString, previous);
    QFETCH(QString, text);
    QFETCH(quint64, gpuFrames);
    GstStructure *now = current.isEmpty() ? nullptr : gst_structure_from_string(current.toUtf8().constData(), nullptr);
    GstStructure *before = previous.isEmpty() ? nullptr : gst_structure_from_string(previous.toUtf8().constData(), nullptr);
    // Text that does not parse also gives null. Without this check a typing error in a row would
    // be tested as a missing structure.
    QCOMPARE(now != nullptr, !current.isEmpty());
    const GstHwBuffers::FrameStatsDelta delta = GstHwBuffers::frameStatsDelta(now, before);
    // Released before the results are compared, because a failed comparison returns at once and
    // would skip this.
    if (now) {
        gst_structure_free(now);
    }
    if (before) {
        gst_structure_free(before);
    }
    QCOMPARE(delta.text, text);
    QCOMPARE(delta.gpuFrames, gpuFrames);
}

void VideoSinkTest::telemetryText()
{
    // Only what changed since the snapshot is told: here the frames whose memory no path took.
    const GstHwBuffers::TelemetrySnapshot before = GstHwBuffers::snapshotTelemetry();
    QCOMPARE(GstHwBuffers::telemetryText(before), QString());
    for (int i = 0; i < 3; ++i) {
        // Three calls with the CPU path, which the text shows as "None-fallback" with the reason
        // and the growth of 3 in brackets.
        GstHwBuffers::countFallback(HwVideoBufferPath::Cpu, GstHwBuffers::UnknownMem);
    }
    QCOMPARE(GstHwBuffers::telemetryText(before), QStringLiteral(" None-fallback[unknown-mem=3]"));
    // A new snapshot takes the three in, so nothing is left to tell: reading does not reset the
    // counters, it is the snapshot that moves on.
    QCOMPARE(GstHwBuffers::telemetryText(GstHwBuffers::snapshotTelemetry()), QString());
}

void VideoSinkTest::rendererFromCapture_data()
{
    // The captured renderer's QRhi implementation number against the tag it gives.
    QTest::addColumn<int>("implementation");
    QTest::addColumn<int>("backend");
    using B = GstHwBuffers::RendererBackend;
    QTest::newRow("null") << 0 << int(B::Null);
    QTest::newRow("vulkan") << 1 << int(B::Vulkan);
    QTest::newRow("opengl es 2") << 2 << int(B::OpenGL);
    QTest::newRow("d3d11") << 3 << int(B::Direct3D11);
    QTest::newRow("metal") << 4 << int(B::Metal);
    QTest::newRow("d3d12") << 5 << int(B::Direct3D12);
    // A number that the mapping does not know gives Unknown and not Null, which has its own number
    // 0.
    QTest::newRow("later implementation") << 9 << int(B::Unknown);
}

void VideoSinkTest::rendererFromCapture()
{
    QFETCH(int, implementation);
    QFETCH(int, backend);
    // Remembered first, since the tag without a capture need not be Unknown; the last line checks
    // that clearing brings back exactly this one.
    const GstHwBuffers::RendererBackend uncaptured = GstHwBuffers::rendererBackend().backend;
    GstHwBuffers::captureRhi(implementation);
    QCOMPARE(int(GstHwBuffers::rendererBackend().backend), backend);
    // Capturing a bare implementation number tells nothing about the adapter, so its identifier
    // stays 0.
    QCOMPARE(GstHwBuffers::rhiSnapshot().adapterLuid.load(), qint64(0));
    GstHwBuffers::clearRhiSnapshot();
    // -1 marks that nothing is captured. It cannot be 0, because 0 is the null renderer's number.
    QCOMPARE(GstHwBuffers::rhiSnapshot().backend.load(), -1);
    QCOMPARE(GstHwBuffers::rendererBackend().backend, uncaptured);
}

void VideoSinkTest::cpuRasteriserGetsPackedFrames()
{
    // A running I420 stream: once the scene graph reports a CPU rasteriser the sink asks for
    // packed RGB and the bin's converter delivers it; a GPU renderer gets the planes back.
    TestPipeline test("videotestsrc is-live=true ! video/x-raw,format=I420,width=160,height=120,framerate=30/1 ! moxvideosinkbin name=bin");
    QVERIFY(test.pipeline);
    GstElement *bin = test.element("bin");
    QVERIFY(bin);
    GstElement *sink = gst_mox_video_sink_bin_get_qvideosink(bin);
    gst_object_unref(bin);
    QVERIFY(sink);
    QVideoSink target;
    g_object_set(sink, "qvideosink", static_cast<gpointer>(&target), "active", TRUE, nullptr);
    // Can be released already, as the pipeline keeps the sink alive and the test does not touch it
    // again.
    gst_object_unref(sink);
    // Starting a live pipeline may well be reported as asynchronous or without preroll, so only an
    // outright failure is ruled out.
    QCOMPARE(gst_element_set_state(test.pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE, false);
    // Asks the QVideoSink afresh at each poll. Before the first frame it reports an invalid
    // format, so the waiting check below goes on until a real one arrives.
    const auto shownFormat = [&target]() { return target.videoFrame().pixelFormat(); };
    QTRY_COMPARE_WITH_TIMEOUT(shownFormat(), QVideoFrameFormat::Format_YUV420P, 30000);

    // llvmpipe is Mesa's software rasteriser. The pipeline keeps playing meanwhile, so the change
    // of format must come about through renegotiation and not a restart.
    GstHwBuffers::noteOpenGlRenderer("llvmpipe (LLVM 15.0.6, 256 bits)");
    QVERIFY(GstHwBuffers::rendererBackend().softwareRasteriser);
    // Either packed format will do, as the choice between them is left to the negotiation.
    QTRY_VERIFY_WITH_TIMEOUT(shownFormat() == QVideoFrameFormat::Format_BGRX8888 || shownFormat() == QVideoFrameFormat::Format_BGRA8888, 30000);

    GstHwBuffers::noteOpenGlRenderer("Mesa Intel(R) UHD Graphics 620 (KBL GT2)");
    QTRY_COMPARE_WITH_TIMEOUT(shownFormat(), QVideoFrameFormat::Format_YUV420P, 30000);
    // The noted renderer is shared by the process, so it is cleared for the tests that follow.
    GstHwBuffers::clearRhiSnapshot();
}

void VideoSinkTest::newTargetDropsPendingFrame()
{
    // A frame handed over but not yet taken is not shown on a sink that is no longer the target.
    GstHarness *harness = gst_harness_new("moxqvideosink");
    QVERIFY(harness);
    QVideoSink first;
    QVideoSink second;
    QSignalSpy firstShown(&first, &QVideoSink::videoFrameChanged);
    QSignalSpy secondShown(&second, &QVideoSink::videoFrameChanged);
    g_object_set(harness->element, "qvideosink", static_cast<gpointer>(&first), "sync", FALSE, nullptr);
    gst_harness_set_src_caps_str(harness, "video/x-raw,format=RGBA,width=64,height=48,framerate=30/1");
    GstVideoInfo info;
    gst_video_info_set_format(&info, GST_VIDEO_FORMAT_RGBA, 64, 48);
    // The push runs in this thread and returns with the frame waiting for the event loop, so
    // changing the target on the next line is certain to come before the frame is taken.
    QCOMPARE(gst_harness_push(harness, gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr)), GST_FLOW_OK);
    g_object_set(harness->element, "qvideosink", static_cast<gpointer>(&second), nullptr);
    // Gives a leftover delivery the chance to run. Without these two calls both counts would be 0
    // simply because the event loop had not turned.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(firstShown.count(), 0);
    QCOMPARE(secondShown.count(), 0);
    // The next frame goes to the new target.
    QCOMPARE(gst_harness_push(harness, gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr)), GST_FLOW_OK);
    // Shows that dropping the pending frame did not stop deliveries, and that exactly one frame,
    // not the dropped one as well, reaches the new target.
    QTRY_COMPARE_WITH_TIMEOUT(secondShown.count(), 1, 30000);
    QCOMPARE(firstShown.count(), 0);
    gst_harness_teardown(harness);
}

void VideoSinkTest::cpuPoolNeverRefillsAHeldFrame()
{
    // Qt keeps frames it was given (the sink's current one unmapped, the renderer's mapped while
    // it uploads them): none of them may come back for writing, whether the reader has it
    // mapped or not, and however many frames follow.
    GstMox::CpuFramePool pool;
    const QVideoFrameFormat format(QSize(64, 48), QVideoFrameFormat::Format_NV12);
    // Holding copies keeps all frames in use, as Qt would, so the pool never has a free one to
    // hand out again.
    QList<QVideoFrame> held;
    for (int i = 0; i < 12; ++i) {
        // The pool returns the frame already mapped for writing, so the caller can fill it at once
        // and has to unmap it when done.
        QVideoFrame frame = pool.acquireMapped(format);
        QVERIFY(frame.isValid() && frame.isMapped());
        QCOMPARE(frame.mapMode(), QVideoFrame::WriteOnly);
        for (const QVideoFrame &earlier : held) {
            // Comparing two QVideoFrames asks whether they share the same underlying frame, not
            // whether their pixels match, which is just what a reused frame would show.
            QVERIFY2(!(frame == earlier), qPrintable(QStringLiteral("frame %1 handed out again").arg(i)));
        }
        // The write mapping has to end first: a frame mapped for writing cannot be mapped again
        // for reading.
        frame.unmap();
        // Frames 0, 2, 4 and so on stay mapped for reading and the odd ones unmapped, so both
        // kinds of reader are among the twelve.
        if ((i % 2) == 0) {
            QVERIFY(frame.map(QVideoFrame::ReadOnly));
        }
        held.append(frame);
    }
    // With all twelve still held, each request needed an allocation of its own.
    QCOMPARE(pool.allocations(), quint64(12));
    // A reader's mapping of a frame it holds always succeeds: no write mapping is in its way.
    for (QVideoFrame &frame : held) {
        // The even frames still carry their read mapping from the loop above, since copies of a
        // QVideoFrame share it; only the odd ones need mapping here.
        if (!frame.isMapped()) {
            QVERIFY(frame.map(QVideoFrame::ReadOnly));
        }
        frame.unmap();
    }
    // A format without size or pixel format gives an invalid frame, which a caller has to check
    // for before writing.
    QVERIFY(!pool.acquireMapped(QVideoFrameFormat()).isValid());
}

// Provides main() with a Qt application object, whose event loop the waiting checks and the
// delivery to the QVideoSink depend on. The moc output is included afterwards because the class
// with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(VideoSinkTest)
#include "tst_VideoSink.moc"
