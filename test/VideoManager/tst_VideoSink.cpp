// The station's own video sink: GStreamer test sources into "moxvideosinkbin" / "moxqvideosink"
// and a plain QVideoSink. What reaches the QVideoSink, how every frame is accounted for, the
// formats it offers and refuses, the map-failure limit and a change of target.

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
#include "VideoBackend.h"

namespace {

// A pipeline from a description, run to its end with the GUI thread blocked on the bus (nothing
// the sink hands over is taken meanwhile). Returns the error text, empty on end of stream.
struct TestPipeline
{
    GstElement *pipeline = nullptr;
    explicit TestPipeline(const char *description)
    {
        GError *error = nullptr;
        pipeline = gst_parse_launch(description, &error);
        if (error) {
            qWarning() << "pipeline:" << error->message;
            g_error_free(error);
        }
    }
    ~TestPipeline()
    {
        if (pipeline) {
            (void) gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
    }
    GstElement *element(const char *name) const { return gst_bin_get_by_name(GST_BIN(pipeline), name); }
    QString runToEnd()
    {
        (void) gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus *bus = gst_element_get_bus(pipeline);
        GstMessage *message = gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        gst_object_unref(bus);
        if (!message) {
            return QStringLiteral("no message");
        }
        QString text;
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError *error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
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
    g_object_get(sink, "frame-stats", &stats, nullptr);
    guint64 value = G_MAXUINT64;
    if (stats) {
        (void) gst_structure_get_uint64(stats, field, &value);
        gst_structure_free(stats);
    }
    return value;
}

guint64 uint64Property(GstElement *element, const char *name)
{
    guint64 value = 0;
    g_object_get(element, name, &value, nullptr);
    return value;
}

} // namespace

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
    void mapFailuresEndTheStream();
    void newTargetDropsPendingFrame();
    void cpuPoolBoundsLiveFrames();
};

void VideoSinkTest::initTestCase()
{
    VideoBackend *backend = VideoBackend::instance();
    VideoBackend::InitRequest request;
    request.environment = backend->prepareEnvironment();
    QVERIFY(backend->initialize(request));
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
    GstElement *sink = gst_mox_video_sink_bin_get_qvideosink(bin);
    gst_object_unref(bin);
    QVERIFY(sink);
    QVideoSink target;
    QSignalSpy shown(&target, &QVideoSink::videoFrameChanged);
    g_object_set(sink, "qvideosink", static_cast<gpointer>(&target), "active", TRUE, nullptr);

    QCOMPARE(test.runToEnd(), QString());
    QCOMPARE(uint64Property(sink, "frames-input"), guint64(300));
    QCOMPARE(uint64Property(sink, "frames-delivered"), guint64(300));
    QCOMPARE(uint64Property(sink, "frames-dropped"), guint64(0));
    QCOMPARE(statsField(sink, "frames-cpu"), guint64(300));
    QCOMPARE(statsField(sink, "superseded-frames"), guint64(299));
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
    QTRY_VERIFY_WITH_TIMEOUT(target.videoFrame().isValid(), 30000);
    const QImage image = target.videoFrame().toImage();
    QCOMPARE(image.size(), QSize(280, 120));

    struct Bar { const char *name; bool red, green, blue; };
    const Bar bars[] = {{"white", true, true, true}, {"yellow", true, true, false}, {"cyan", false, true, true}, {"green", false, true, false},
                        {"magenta", true, false, true}, {"red", true, false, false}, {"blue", false, false, true}};
    for (int i = 0; i < 7; ++i) {
        const QColor colour = image.pixelColor(20 + 40 * i, 20);
        const QString where = QStringLiteral("%1 bar: %2").arg(QLatin1String(bars[i].name), colour.name());
        QVERIFY2((colour.red() > 140) == bars[i].red && (colour.red() < 60 || bars[i].red), qPrintable(where));
        QVERIFY2((colour.green() > 140) == bars[i].green && (colour.green() < 60 || bars[i].green), qPrintable(where));
        QVERIFY2((colour.blue() > 140) == bars[i].blue && (colour.blue() < 60 || bars[i].blue), qPrintable(where));
    }
}

void VideoSinkTest::offeredFormatsFollowTheTable()
{
    GstElement *element = gst_element_factory_make("moxqvideosink", nullptr);
    QVERIFY(element);
    gst_object_ref_sink(element);
    g_object_set(element, "gpu-zerocopy", FALSE, nullptr);
    GstCaps *offered = gst_mox_q_video_sink_offered_caps(GST_MOX_Q_VIDEO_SINK(element));
    QVERIFY(offered);
    for (const GstMox::FrameMap::FormatRow &row : GstMox::FrameMap::sinkFormatTable()) {
        if (!row.capsName) {
            continue;
        }
        GstCaps *one = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, row.capsName, nullptr);
        QVERIFY2(gst_caps_can_intersect(offered, one), row.capsName);
        gst_caps_unref(one);
    }
    // Exactly the system-memory caps with square pixels, nothing more.
    GstCaps *wanted = gst_caps_from_string(GstMox::FrameMap::sinkCapsString(false, GpuBinKind::Passthrough, GstHwBuffers::RendererBackend::Unknown, true).c_str());
    QVERIFY(gst_caps_is_equal(offered, wanted));
    gst_caps_unref(wanted);
    GstCaps *unknown = gst_caps_from_string("video/x-raw,format=v210");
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
    const QString all = QStringLiteral("{ NV12, NV21, I420, YV12, Y42B, P010_10LE, AYUV, YUY2, UYVY, GRAY8, GRAY16_LE, BGRA, RGBA }");
    const QString square = QStringLiteral(", pixel-aspect-ratio=(fraction)1/1");
    const int passthrough = int(GpuBinKind::Passthrough);
    using Backend = GstHwBuffers::RendererBackend;
    QTest::newRow("system memory, square pixels") << false << passthrough << int(Backend::OpenGL) << true
                                                  << QStringLiteral("video/x-raw, format=") + all + square;
    QTest::newRow("system memory, any pixel shape") << false << passthrough << int(Backend::Unknown) << false << QStringLiteral("video/x-raw, format=") + all;
    QTest::newRow("zero-copy off on Direct3D 11") << false << passthrough << int(Backend::Direct3D11) << true
                                                  << QStringLiteral("video/x-raw, format=") + all + square;
    QTest::newRow("zero-copy on Direct3D 11") << true << passthrough << int(Backend::Direct3D11) << true
                                              << QStringLiteral("video/x-raw(memory:D3D11Memory), format=") + all + QStringLiteral("; video/x-raw, format=")
                                                     + all + square;
    QTest::newRow("zero-copy on Direct3D 12 without its bin") << true << passthrough << int(Backend::Direct3D12) << true
                                                              << QStringLiteral("video/x-raw, format=") + all + square;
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
    const QStringList noConverters = {QStringLiteral("videoconvertscale"), QStringLiteral("videoconvert")};
    QTest::newRow("default converter") << QStringList() << QString() << true;
    QTest::newRow("missing override falls back") << QStringList() << QStringLiteral("nosuchconverter") << true;
    QTest::newRow("override without the defaults") << noConverters << QStringLiteral("identity") << true;
    QTest::newRow("no converter at all") << noConverters << QString() << false;
    QTest::newRow("missing override, no converter") << noConverters << QStringLiteral("nosuchconverter") << false;
}

void VideoSinkTest::binChain()
{
    QFETCH(QStringList, removed);
    QFETCH(QString, conversion);
    QFETCH(bool, starts);
    GstRegistry *registry = gst_registry_get();
    QList<GstPluginFeature *> taken;
    for (const QString &name : removed) {
        if (GstPluginFeature *feature = gst_registry_lookup_feature(registry, name.toUtf8().constData())) {
            gst_registry_remove_feature(registry, feature);
            taken.append(feature);
        }
    }
    const auto restore = qScopeGuard([&]() {
        for (GstPluginFeature *feature : taken) {
            (void) gst_registry_add_feature(registry, feature);
            gst_object_unref(feature);
        }
    });
    const QByteArray conversionName = conversion.toUtf8();
    GstElement *bin = gst_element_factory_make_full("moxvideosinkbin", "conversion-element",
                                                    conversion.isEmpty() ? nullptr : conversionName.constData(), nullptr);
    QVERIFY(bin);
    GstElement *pipeline = gst_pipeline_new(nullptr);
    QVERIFY(gst_bin_add(GST_BIN(pipeline), bin));
    GstElement *inner = gst_mox_video_sink_bin_get_qvideosink(bin);
    QCOMPARE(inner != nullptr, starts);
    if (inner) {
        gst_object_unref(inner);
    }

    const GstStateChangeReturn result = gst_element_set_state(pipeline, GST_STATE_READY);
    QCOMPARE(result != GST_STATE_CHANGE_FAILURE, starts);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    QCOMPARE(message != nullptr, !starts);
    if (message) {
        GError *error = nullptr;
        gchar *debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        QVERIFY(error);
        QVERIFY(g_error_matches(error, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND));
        QCOMPARE(QString::fromUtf8(error->message), QStringLiteral("moxvideosinkbin construction failed; cannot transition to READY"));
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
    QVERIFY(!test.runToEnd().isEmpty());
    QCOMPARE(uint64Property(sink, "frames-delivered"), guint64(0));
    gst_object_unref(sink);
}

void VideoSinkTest::mapFailuresEndTheStream()
{
    // Frames that cannot be mapped are dropped; the 120th in a row ends the stream with an error.
    GstHarness *harness = gst_harness_new("moxqvideosink");
    QVERIFY(harness);
    GstBus *bus = gst_bus_new();
    gst_element_set_bus(harness->element, bus);
    QVideoSink target;
    g_object_set(harness->element, "qvideosink", static_cast<gpointer>(&target), "sync", FALSE, nullptr);
    gst_mox_q_video_sink_set_frame_builder(GST_MOX_Q_VIDEO_SINK(harness->element),
                                           [](GstBuffer *, GstCaps *, const GstVideoInfo &, const QVideoFrameFormat &, const bool &,
                                              GstHwBuffers::HwPathState &) { return GstMox::FrameMap::MappedFrame{}; });
    gst_harness_set_src_caps_str(harness, "video/x-raw,format=NV12,width=64,height=48,framerate=30/1");
    GstVideoInfo info;
    gst_video_info_set_format(&info, GST_VIDEO_FORMAT_NV12, 64, 48);
    for (quint64 i = 1; i < GstMox::FrameMap::errorOutAfter; ++i) {
        QCOMPARE(gst_harness_push(harness, gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr)), GST_FLOW_OK);
    }
    GstMessage *early = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    QVERIFY(!early);
    QCOMPARE(gst_harness_push(harness, gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr)), GST_FLOW_ERROR);
    GstMessage *error = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    QVERIFY(error);
    gst_message_unref(error);
    QCOMPARE(uint64Property(harness->element, "frames-dropped"), guint64(GstMox::FrameMap::errorOutAfter));
    gst_element_set_bus(harness->element, nullptr);
    gst_object_unref(bus);
    gst_harness_teardown(harness);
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
    QCOMPARE(gst_harness_push(harness, gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr)), GST_FLOW_OK);
    g_object_set(harness->element, "qvideosink", static_cast<gpointer>(&second), nullptr);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(firstShown.count(), 0);
    QCOMPARE(secondShown.count(), 0);
    // The next frame goes to the new target.
    QCOMPARE(gst_harness_push(harness, gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr)), GST_FLOW_OK);
    QTRY_COMPARE_WITH_TIMEOUT(secondShown.count(), 1, 30000);
    QCOMPARE(firstShown.count(), 0);
    gst_harness_teardown(harness);
}

void VideoSinkTest::cpuPoolBoundsLiveFrames()
{
    // Four frames per key: a frame a reader has mapped is never handed out for writing; with all
    // four being read a new frame takes a slot and the pool still holds four.
    GstMox::CpuFramePool pool;
    const QVideoFrameFormat format(QSize(64, 48), QVideoFrameFormat::Format_NV12);
    QList<QVideoFrame> readers;
    for (int i = 0; i < GstMox::CpuFramePool::framesPerKey; ++i) {
        QVideoFrame frame = pool.acquireMapped(format);
        QVERIFY(frame.isValid() && frame.isMapped());
        frame.unmap();
        readers.append(frame);
    }
    QCOMPARE(pool.allocations(), quint64(GstMox::CpuFramePool::framesPerKey));
    for (QVideoFrame &frame : readers) {
        QVERIFY(frame.map(QVideoFrame::ReadOnly));
    }
    QVideoFrame fifth = pool.acquireMapped(format);
    QVERIFY(fifth.isValid() && fifth.isMapped());
    for (const QVideoFrame &frame : readers) {
        QVERIFY(!(fifth == frame));
    }
    fifth.unmap();
    QCOMPARE(pool.busyReplacements(), quint64(1));
    QCOMPARE(pool.framesFor(QSize(64, 48), QVideoFrameFormat::Format_NV12), GstMox::CpuFramePool::framesPerKey);

    // A frame a reader let go of is filled again rather than a new one made.
    readers[2].unmap();
    const quint64 allocations = pool.allocations();
    QVideoFrame next = pool.acquireMapped(format);
    QVERIFY(next.isValid());
    QVERIFY(next == readers[2]);
    QCOMPARE(pool.allocations(), allocations);
    next.unmap();
    for (QVideoFrame &frame : readers) {
        frame.unmap();
    }

    // A frame of a ninth size takes the place of the first key.
    for (int key = 1; key <= GstMox::CpuFramePool::keyCount; ++key) {
        QVideoFrame other = pool.acquireMapped(QVideoFrameFormat(QSize(64 + 2 * key, 48), QVideoFrameFormat::Format_NV12));
        QVERIFY(other.isValid());
        other.unmap();
    }
    QCOMPARE(pool.framesFor(QSize(64, 48), QVideoFrameFormat::Format_NV12), 0);
    QCOMPARE(pool.framesFor(QSize(66, 48), QVideoFrameFormat::Format_NV12), 1);
}

QTEST_MAIN(VideoSinkTest)
#include "tst_VideoSink.moc"
