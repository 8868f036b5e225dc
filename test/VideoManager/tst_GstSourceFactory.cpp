// The source bin of a stream address: which addresses are played and which are refused with what
// message, what reaches rtspsrc (never credentials in the location), the TCP ingress pad, the
// H.265 bin's early ghost pad, the parameter-set gate on GstHarness, and each kind of bin
// receiving a real stream from a gst-launch-1.0 sender on loopback.

#include <QtTest/QtTest>

#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gst/rtp/gstrtpbuffer.h>

#include "GstParserTuning.h"
#include "GstSourceFactory.h"
#include "VideoBackendTestSupport.h"
#include "VideoTestStreams.h"

using GStreamer::GstObjectPtr;
using GStreamer::SourceFactory::Config;
using GStreamer::SourceFactory::UriKind;

Q_DECLARE_METATYPE(std::optional<UriKind>)

namespace {

constexpr int streamTimeoutMs = 20000;

// Collects the warnings and debug lines of the factory's category while it lives.
struct FactoryLog
{
    static inline QStringList *lines = nullptr;
    QStringList captured;
    QtMessageHandler previous = nullptr;
    FactoryLog()
    {
        lines = &captured;
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
            if (lines && context.category && (qstrcmp(context.category, "Video.GStreamer.GstSourceFactory") == 0)) {
                lines->append(text);
            }
        });
    }
    ~FactoryLog()
    {
        (void) qInstallMessageHandler(previous);
        lines = nullptr;
    }
    QString all() const { return captured.join(QLatin1Char('\n')); }
};

struct BinHolder
{
    GstElement *bin = nullptr;
    explicit BinHolder(GstElement *made) : bin(made ? GST_ELEMENT(gst_object_ref_sink(made)) : nullptr) {}
    ~BinHolder()
    {
        if (bin) {
            (void) gst_element_set_state(bin, GST_STATE_NULL);
            gst_object_unref(bin);
        }
    }
    GstElement *child(const char *name) const { return gst_bin_get_by_name(GST_BIN(bin), name); }
    QString stringProperty(const char *element, const char *property) const
    {
        GstElement *found = child(element);
        gchar *value = nullptr;
        g_object_get(found, property, &value, nullptr);
        gst_object_unref(found);
        const QString text = QString::fromUtf8(value);
        g_free(value);
        return text;
    }
    bool hasElementOf(const char *factory) const
    {
        bool found = false;
        GstIterator *it = gst_bin_iterate_recurse(GST_BIN(bin));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            auto *element = GST_ELEMENT(g_value_get_object(&item));
            GstElementFactory *f = gst_element_get_factory(element);
            found |= f && (g_strcmp0(GST_OBJECT_NAME(f), factory) == 0);
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
        return found;
    }
};

GstBuffer *bytes(std::initializer_list<guint8> data)
{
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, data.size(), nullptr);
    gst_buffer_fill(buffer, 0, std::data(data), data.size());
    return buffer;
}

QByteArray contents(GstBuffer *buffer)
{
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return {};
    }
    QByteArray copy(reinterpret_cast<const char *>(map.data), static_cast<int>(map.size));
    gst_buffer_unmap(buffer, &map);
    return copy;
}

// A harness around identity with the gate on its output: what the gate lets through comes out.
struct GateHarness
{
    GstHarness *harness = nullptr;
    explicit GateHarness(const char *caps, bool isH265)
    {
        harness = gst_harness_new("identity");
        gst_harness_set_src_caps_str(harness, caps);
        GstPad *pad = gst_element_get_static_pad(harness->element, "src");
        (void) GStreamer::installParameterSetGate(pad, isH265);
        gst_object_unref(pad);
    }
    ~GateHarness() { gst_harness_teardown(harness); }
    void push(GstBuffer *buffer) { QCOMPARE(gst_harness_push(harness, buffer), GST_FLOW_OK); }
    QList<QByteArray> received()
    {
        QList<QByteArray> out;
        while (GstBuffer *buffer = gst_harness_try_pull(harness)) {
            out.append(contents(buffer));
            gst_buffer_unref(buffer);
        }
        return out;
    }
};

const char *h264ByteStream = "video/x-h264, stream-format=(string)byte-stream, alignment=(string)au";
const char *h265ByteStream = "video/x-h265, stream-format=(string)byte-stream, alignment=(string)au";

bool hasElement(const char *factory)
{
    GstElementFactory *found = gst_element_factory_find(factory);
    if (found) {
        gst_object_unref(found);
    }
    return found != nullptr;
}

GstPadProbeReturn countBuffer(GstPad *, GstPadProbeInfo *, gpointer userData)
{
    static_cast<std::atomic<int> *>(userData)->fetch_add(1);
    return GST_PAD_PROBE_OK;
}

} // namespace

class GstSourceFactoryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void classifiesSchemes_data();
    void classifiesSchemes();
    void refusesAddresses_data();
    void refusesAddresses();
    void rtspSourceProperties_data();
    void rtspSourceProperties();
    void ingressPadOnlyForTcp_data();
    void ingressPadOnlyForTcp();
    void lowLatencyUdpHasNoJitterBuffer();
    void gateH264();
    void gateH265();
    void repeatedSetsInsideAPictureDropped_data();
    void repeatedSetsInsideAPictureDropped();
    void keyFrameWithSetsBeforeEverySliceStaysWhole();
    void receivesStream_data();
    void receivesStream();
};

void GstSourceFactoryTest::initTestCase()
{
    QVERIFY(VideoBackendTestSupport::startBackend());
}

void GstSourceFactoryTest::classifiesSchemes_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<std::optional<UriKind>>("kind");
    QTest::newRow("rtsp") << "rtsp://10.0.0.1/live" << std::optional(UriKind::Rtsp);
    QTest::newRow("RTSP capitals") << "RTSP://10.0.0.1/live" << std::optional(UriKind::Rtsp);
    QTest::newRow("rtsps") << "rtsps://10.0.0.1/live" << std::optional(UriKind::Rtsp);
    QTest::newRow("rtspt") << "rtspt://10.0.0.1/live" << std::optional(UriKind::Rtsp);
    QTest::newRow("udp") << "udp://0.0.0.0:5600" << std::optional(UriKind::Udp);
    QTest::newRow("Udp265 mixed case") << "Udp265://0.0.0.0:5600" << std::optional(UriKind::Udp265);
    QTest::newRow("mpegts") << "mpegts://0.0.0.0:5600" << std::optional(UriKind::MpegTs);
    QTest::newRow("tcp") << "tcp://10.0.0.1:5600" << std::optional(UriKind::Tcp);
    QTest::newRow("udp264") << "udp264://0.0.0.0:5600" << std::optional<UriKind>();
    QTest::newRow("srt") << "srt://10.0.0.1:5600" << std::optional<UriKind>();
    QTest::newRow("no scheme") << "10.0.0.1:5600" << std::optional<UriKind>();
}

void GstSourceFactoryTest::classifiesSchemes()
{
    QFETCH(QString, uri);
    QFETCH(std::optional<UriKind>, kind);
    QCOMPARE(GStreamer::SourceFactory::classifyUri(QUrl(uri, QUrl::TolerantMode)), kind);
}

void GstSourceFactoryTest::refusesAddresses_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << "Failed because URI is not specified";
    QTest::newRow("udp264") << "udp264://0.0.0.0:5600" << "Unsupported URI scheme: \"udp264\"";
    QTest::newRow("srt") << "srt://10.0.0.1:5600" << "Unsupported URI scheme: \"srt\"";
    QTest::newRow("udp without port") << "udp://0.0.0.0" << "Invalid UDP port -1";
    QTest::newRow("udp265 without port") << "udp265://0.0.0.0" << "Invalid UDP port -1";
    QTest::newRow("tcp port 0") << "tcp://10.0.0.1:0" << "Invalid TCP port 0";
    QTest::newRow("tcp without port") << "tcp://10.0.0.1" << "Invalid TCP port -1";
    QTest::newRow("tcp without host") << "tcp://:5600" << "Missing host in TCP URI";
    QTest::newRow("rtsp without host") << "rtsp:///live" << "Invalid RTSP URI:";
    QTest::newRow("rtsp without host, with user") << "rtsp://pilot:secret@/live" << "Invalid RTSP URI:";
}

void GstSourceFactoryTest::refusesAddresses()
{
    QFETCH(QString, uri);
    QFETCH(QString, message);
    FactoryLog log;
    GstObjectPtr<GstPad> ingress;
    QVERIFY(GStreamer::SourceFactory::create(uri, Config{}, &ingress) == nullptr);
    QVERIFY2(log.all().contains(message), qPrintable(log.all()));
    QVERIFY(!log.all().contains(QLatin1String("secret")));
    QVERIFY(!ingress);
}

void GstSourceFactoryTest::rtspSourceProperties_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("lowLatency");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<uint>("latency");
    QTest::addColumn<bool>("retransmission");
    QTest::newRow("credentials") << "rtsp://pil%40ot:se%3Acret@127.0.0.1:8554/live" << false << "pil@ot" << "se:cret" << 120u << true;
    QTest::newRow("user without password") << "rtsp://pilot@127.0.0.1:8554/live" << false << "pilot" << "" << 120u << true;
    QTest::newRow("empty user") << "rtsp://:secret@127.0.0.1:8554/live" << false << "" << "" << 120u << true;
    QTest::newRow("low latency") << "rtsp://127.0.0.1:8554/live" << true << "" << "" << 0u << false;
}

void GstSourceFactoryTest::rtspSourceProperties()
{
    QFETCH(QString, uri);
    QFETCH(bool, lowLatency);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(uint, latency);
    QFETCH(bool, retransmission);
    FactoryLog log;
    const Config config{lowLatency ? 0 : 1, 120, !lowLatency};
    BinHolder holder(GStreamer::SourceFactory::create(uri, config));
    QVERIFY(holder.bin);
    QCOMPARE(QString::fromUtf8(GST_OBJECT_NAME(holder.bin)), QStringLiteral("sourcebin"));
    QCOMPARE(holder.stringProperty("source", "location"), QStringLiteral("rtsp://127.0.0.1:8554/live"));
    QCOMPARE(holder.stringProperty("source", "user-id"), user);
    QCOMPARE(holder.stringProperty("source", "user-pw"), password);
    GstElement *source = holder.child("source");
    guint gotLatency = 0;
    gboolean gotRetransmission = FALSE;
    guint protocols = 0;
    g_object_get(source, "latency", &gotLatency, "do-retransmission", &gotRetransmission, "protocols", &protocols, nullptr);
    gst_object_unref(source);
    QCOMPARE(gotLatency, latency);
    QCOMPARE(bool(gotRetransmission), retransmission);
    QCOMPARE(protocols, 5u);
    QVERIFY(!log.all().contains(QLatin1String("secret")));
}

void GstSourceFactoryTest::ingressPadOnlyForTcp_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("ingress");
    QTest::addColumn<bool>("ghostAtOnce");
    QTest::newRow("tcp") << "tcp://127.0.0.1:5600" << true << false;
    QTest::newRow("udp") << "udp://127.0.0.1:5600" << false << true;
    QTest::newRow("udp265") << "udp265://127.0.0.1:5600" << false << true;
    QTest::newRow("mpegts") << "mpegts://127.0.0.1:5600" << false << false;
    QTest::newRow("udp port 0") << "udp://127.0.0.1:0" << false << true;
    QTest::newRow("rtsp") << "rtsp://127.0.0.1:8554/live" << false << false;
}

void GstSourceFactoryTest::ingressPadOnlyForTcp()
{
    QFETCH(QString, uri);
    QFETCH(bool, ingress);
    QFETCH(bool, ghostAtOnce);
    // A pad held from before must go whatever the kind.
    GstObjectPtr<GstPad> pad(gst_pad_new("stale", GST_PAD_SRC));
    gst_object_ref_sink(pad.get());
    BinHolder holder(GStreamer::SourceFactory::create(uri, Config{}, &pad));
    QVERIFY(holder.bin);
    QCOMPARE(bool(pad), ingress);
    if (ingress) {
        GstElement *source = holder.child("source");
        QCOMPARE(GST_PAD_PARENT(pad.get()), source);
        gst_object_unref(source);
    }
    GstPad *ghost = gst_element_get_static_pad(holder.bin, "src");
    QCOMPARE(ghost != nullptr, ghostAtOnce);
    if (ghost) {
        gst_object_unref(ghost);
    }
}

void GstSourceFactoryTest::lowLatencyUdpHasNoJitterBuffer()
{
    BinHolder buffered(GStreamer::SourceFactory::create(QStringLiteral("udp://127.0.0.1:5600"), Config{1, 80, false}));
    BinHolder lowLatency(GStreamer::SourceFactory::create(QStringLiteral("udp://127.0.0.1:5600"), Config{0, 80, false}));
    QVERIFY(buffered.bin && lowLatency.bin);
    QVERIFY(buffered.hasElementOf("rtpjitterbuffer"));
    QVERIFY(!lowLatency.hasElementOf("rtpjitterbuffer"));
    // What the UDP source feeds: the jitter buffer, or in low-latency mode the depayloader.
    const auto fedBySource = [](GstElement *bin) {
        GstElement *source = gst_bin_get_by_name(GST_BIN(bin), "source");
        GstPad *src = gst_element_get_static_pad(source, "src");
        GstPad *peer = gst_pad_get_peer(src);
        const QString factory = peer ? QString::fromUtf8(GST_OBJECT_NAME(gst_element_get_factory(GST_PAD_PARENT(peer)))) : QString();
        if (peer) {
            gst_object_unref(peer);
        }
        gst_object_unref(src);
        gst_object_unref(source);
        return factory;
    };
    QCOMPARE(fedBySource(buffered.bin), QStringLiteral("rtpjitterbuffer"));
    QCOMPARE(fedBySource(lowLatency.bin), QStringLiteral("rtph264depay"));
    QCOMPARE(buffered.stringProperty("source", "uri"), QStringLiteral("udp://127.0.0.1:5600"));
    BinHolder ts(GStreamer::SourceFactory::create(QStringLiteral("mpegts://127.0.0.1:5601"), Config{}));
    QCOMPARE(ts.stringProperty("source", "uri"), QStringLiteral("udp://127.0.0.1:5601"));
}

void GstSourceFactoryTest::gateH264()
{
    const QByteArray sps("\x00\x00\x01\x67\x42", 5);
    const QByteArray pps("\x00\x00\x01\x68\xce", 5);
    {
        // Joining a running stream: P frames, then SPS and PPS on their own, then an IDR.
        GateHarness gate(h264ByteStream, false);
        gate.push(bytes({0, 0, 1, 0x41, 0x9a}));
        gate.push(bytes({0, 0, 1, 0x67, 0x42}));
        gate.push(bytes({0, 0, 1, 0x41, 0x9b}));
        gate.push(bytes({0, 0, 1, 0x68, 0xce}));
        gate.push(bytes({0, 0, 1, 0x65, 0x88}));
        gate.push(bytes({0, 0, 1, 0x41, 0x9c}));
        const QList<QByteArray> out = gate.received();
        QCOMPARE(out.size(), 2);
        QCOMPARE(out.at(0), sps + pps + QByteArray("\x00\x00\x01\x65\x88", 5));
        QCOMPARE(out.at(1), QByteArray("\x00\x00\x01\x41\x9c", 5));
    }
    {
        // A self-contained first access unit passes as it is, and so does all that follows.
        GateHarness gate(h264ByteStream, false);
        gate.push(bytes({0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68, 0xce, 0, 0, 1, 0x65, 0x88}));
        gate.push(bytes({0, 0, 1, 0x41, 0x9a}));
        const QList<QByteArray> out = gate.received();
        QCOMPARE(out.size(), 2);
        QCOMPARE(out.at(0), sps + pps + QByteArray("\x00\x00\x01\x65\x88", 5));
    }
    {
        // One buffer with both sets is put in front once.
        GateHarness gate(h264ByteStream, false);
        gate.push(bytes({0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68, 0xce}));
        gate.push(bytes({0, 0, 1, 0x65, 0x88}));
        const QList<QByteArray> out = gate.received();
        QCOMPARE(out.size(), 1);
        QCOMPARE(out.at(0), sps + pps + QByteArray("\x00\x00\x01\x65\x88", 5));
    }
    {
        // avc output is none of the gate's business: the first buffer passes, the gate goes.
        GateHarness gate("video/x-h264, stream-format=(string)avc, alignment=(string)au", false);
        gate.push(bytes({0, 0, 0, 2, 0x41, 0x9a}));
        gate.push(bytes({0, 0, 1, 0x41, 0x9a}));
        QCOMPARE(gate.received().size(), 2);
    }
    {
        // Short and empty buffers hold nothing and are dropped.
        GateHarness gate(h264ByteStream, false);
        gate.push(bytes({0, 0, 1}));
        gate.push(gst_buffer_new());
        QCOMPARE(gate.received().size(), 0);
    }
}

namespace RepeatedSetFixture {

// A real SPS and PPS of x264 (64x48) and slices of an IDR picture: the first (first_mb_in_slice
// 0, 0x88) and later ones (0x03, 0x01); the slice data after the header is not looked at.
const QByteArray sps = QByteArray::fromHex("6742c015da11ec05a830303528000003000800000301e478b175");
const QByteArray pps = QByteArray::fromHex("68ce3c80");
const QByteArray firstSlice = QByteArray::fromHex("6588840aa831");
const QByteArray laterSlice = QByteArray::fromHex("65038cc201");
const QByteArray lastSlice = QByteArray::fromHex("65018dd202");

QByteArray stapA(const QList<QByteArray> &units)
{
    QByteArray payload(1, char(0x78));  // NRI 3, type 24
    for (const QByteArray &unit : units) {
        payload.append(char(unit.size() >> 8));
        payload.append(char(unit.size() & 0xFF));
        payload.append(unit);
    }
    return payload;
}

GstBuffer *rtpPacket(const QByteArray &payload, guint16 sequence, guint32 timestamp, bool marker)
{
    GstBuffer *buffer = gst_rtp_buffer_new_allocate(guint(payload.size()), 0, 0);
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    if (!gst_rtp_buffer_map(buffer, GST_MAP_WRITE, &rtp)) {
        return buffer;
    }
    gst_rtp_buffer_set_payload_type(&rtp, 96);
    gst_rtp_buffer_set_seq(&rtp, sequence);
    gst_rtp_buffer_set_timestamp(&rtp, timestamp);
    gst_rtp_buffer_set_ssrc(&rtp, 0x1234);
    gst_rtp_buffer_set_marker(&rtp, marker);
    std::memcpy(gst_rtp_buffer_get_payload(&rtp), payload.constData(), size_t(payload.size()));
    gst_rtp_buffer_unmap(&rtp);
    GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS(buffer) = gst_util_uint64_scale(timestamp, GST_SECOND, 90000);
    return buffer;
}

int countOf(const QByteArray &haystack, const QByteArray &needle)
{
    int count = 0;
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace RepeatedSetFixture

void GstSourceFactoryTest::repeatedSetsInsideAPictureDropped_data()
{
    using namespace RepeatedSetFixture;
    // The packet before (empty: none) and its RTP timestamp, the packet and its timestamp, the
    // payload expected (empty: unchanged).
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<uint>("beforeTimestamp");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<uint>("timestamp");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray filler = QByteArray::fromHex("0c80");
    QTest::newRow("sets in front of a key frame stay") << QByteArray() << 0u << stapA({sps, pps}) << 3000u << QByteArray();
    QTest::newRow("sets between slices become filler") << firstSlice << 3000u << stapA({sps, pps}) << 3000u << filler;
    QTest::newRow("single set behind a fragmented slice") << QByteArray::fromHex("7c8588840a") << 3000u << sps << 3000u << filler;
    QTest::newRow("sets of the next picture stay") << firstSlice << 3000u << stapA({sps, pps}) << 6000u << QByteArray();
    QTest::newRow("aggregate keeps its slice") << firstSlice << 3000u << stapA({sps, pps, laterSlice}) << 3000u << stapA({laterSlice});
    QTest::newRow("damaged aggregate left alone") << firstSlice << 3000u << QByteArray::fromHex("7800ff67") << 3000u << QByteArray();
    QTest::newRow("slice passes") << firstSlice << 3000u << laterSlice << 3000u << QByteArray();
}

void GstSourceFactoryTest::repeatedSetsInsideAPictureDropped()
{
    QFETCH(QByteArray, before);
    QFETCH(uint, beforeTimestamp);
    QFETCH(QByteArray, payload);
    QFETCH(uint, timestamp);
    QFETCH(QByteArray, expected);
    GStreamer::RepeatedSetFilterState state;
    const auto bytesOf = [](const QByteArray &data) { return reinterpret_cast<const guint8 *>(data.constData()); };
    if (!before.isEmpty()) {
        (void) GStreamer::h264PayloadWithoutRepeatedSets(bytesOf(before), gsize(before.size()), beforeTimestamp, state);
    }
    const auto result = GStreamer::h264PayloadWithoutRepeatedSets(bytesOf(payload), gsize(payload.size()), timestamp, state);
    if (expected.isEmpty()) {
        QVERIFY(!result.has_value());
    } else {
        QVERIFY(result.has_value());
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(result->data()), qsizetype(result->size())), expected);
    }
}

void GstSourceFactoryTest::keyFrameWithSetsBeforeEverySliceStaysWhole()
{
    // rtph264pay config-interval=-1 sends the sets before each of a key frame's slices. The
    // depayloader must hand on one access unit with all three slices (three pieces reach the
    // decoder as three pictures, the later two without their upper part).
    using namespace RepeatedSetFixture;
    GstHarness *harness = gst_harness_new_parse("rtph264depay name=depay ! capsfilter caps=video/x-h264,stream-format=byte-stream,alignment=au");
    GstElement *depay = gst_bin_get_by_name(GST_BIN(harness->element), "depay");
    QVERIFY(depay);
    GStreamer::configureDepayloader(depay, false);
    gst_object_unref(depay);
    gst_harness_set_src_caps_str(harness, "application/x-rtp, media=(string)video, clock-rate=(int)90000, encoding-name=(string)H264, payload=(int)96");
    guint16 sequence = 100;
    const QList<QByteArray> keyFrame = {stapA({sps, pps}), firstSlice, stapA({sps, pps}), laterSlice, stapA({sps, pps}), lastSlice};
    for (int i = 0; i < keyFrame.size(); ++i) {
        QCOMPARE(gst_harness_push(harness, rtpPacket(keyFrame.at(i), sequence++, 3000, i == keyFrame.size() - 1)), GST_FLOW_OK);
    }
    QCOMPARE(gst_harness_push(harness, rtpPacket(QByteArray::fromHex("419a2201"), sequence++, 6000, true)), GST_FLOW_OK);
    QList<QByteArray> units;
    while (GstBuffer *buffer = gst_harness_try_pull(harness)) {
        units.append(contents(buffer));
        gst_buffer_unref(buffer);
    }
    gst_harness_teardown(harness);
    QCOMPARE(units.size(), 2);
    QCOMPARE(countOf(units.at(0), QByteArray::fromHex("00000165")), 3);  // start codes of three IDR slices
    QVERIFY(units.at(0).contains(sps));
    QVERIFY(units.at(1).contains(QByteArray::fromHex("419a2201")));
}

void GstSourceFactoryTest::gateH265()
{
    const guint8 vps = 32 << 1;
    const guint8 sps = 33 << 1;
    const guint8 pps = 34 << 1;
    const guint8 idr = 19 << 1;
    {
        GateHarness gate(h265ByteStream, true);
        gate.push(bytes({0, 0, 1, sps, 1}));
        gate.push(bytes({0, 0, 1, pps, 1}));
        gate.push(bytes({0, 0, 1, idr, 1}));
        gate.push(bytes({0, 0, 1, idr, 1}));
        // Without a VPS nothing can be decoded.
        QCOMPARE(gate.received().size(), 0);
        gate.push(bytes({0, 0, 1, vps, 1}));
        gate.push(bytes({0, 0, 1, idr, 2}));
        const QList<QByteArray> out = gate.received();
        QCOMPARE(out.size(), 1);
        const guint8 expected[] = {0, 0, 1, vps, 1, 0, 0, 1, sps, 1, 0, 0, 1, pps, 1, 0, 0, 1, idr, 2};
        QCOMPARE(out.at(0), QByteArray(reinterpret_cast<const char *>(expected), sizeof(expected)));
    }
}

void GstSourceFactoryTest::receivesStream_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("caps");
    const QString picture = QStringLiteral("videotestsrc is-live=true pattern=smpte ! video/x-raw,width=320,height=240,framerate=30/1 ! ");
    const QString x264 = QStringLiteral("x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15 ! ");
    const QString x265 = QStringLiteral("x265enc tune=zerolatency speed-preset=ultrafast key-int-max=15 ! ");
    QTest::newRow("udp rtp h264") << "udp" << picture + x264 + "rtph264pay config-interval=1 pt=96 ! udpsink host=127.0.0.1 port=%1" << "video/x-h264";
    QTest::newRow("udp rtp h264 joined without repeated sets")
        << "udp" << picture + x264 + "rtph264pay config-interval=0 pt=96 ! udpsink host=127.0.0.1 port=%1" << "video/x-h264";
    QTest::newRow("udp rtp h265") << "udp265" << picture + x265 + "rtph265pay config-interval=-1 pt=96 ! udpsink host=127.0.0.1 port=%1" << "video/x-h265";
    QTest::newRow("mpegts udp") << "mpegts" << picture + x264 + "h264parse ! mpegtsmux alignment=7 ! udpsink host=127.0.0.1 port=%1" << "video/x-h264";
    QTest::newRow("mpegts tcp") << "tcp" << picture + x264 + "h264parse ! mpegtsmux ! tcpserversink host=127.0.0.1 port=%1" << "video/x-h264";
}

void GstSourceFactoryTest::receivesStream()
{
    QFETCH(QString, scheme);
    QFETCH(QString, sender);
    QFETCH(QString, caps);
    for (const char *needed : {"x264enc", "x265enc", "mpegtsmux", "tsdemux"}) {
        if (sender.contains(QLatin1String(needed)) && !hasElement(needed)) {
            QSKIP(qPrintable(QStringLiteral("%1 is not installed; run tools/install-deps.sh").arg(needed)));
        }
    }
    const bool tcp = scheme == QLatin1String("tcp");
    const quint16 port = tcp ? VideoTestStreams::freeTcpPort() : VideoTestStreams::freeUdpPort();
    QVERIFY(port > 0);
    VideoTestStreams::LaunchedSender process;
    if (!process.start(sender.arg(port))) {
        QSKIP("gst-launch-1.0 is not installed");
    }
    // A TCP server listens only once its pipeline runs.
    QVERIFY(!tcp || VideoTestStreams::LaunchedSender::waitForTcpServer(port, streamTimeoutMs));
    GstObjectPtr<GstPad> ingress;
    GstElement *bin = GStreamer::SourceFactory::create(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port), Config{1, 80, false}, &ingress);
    QVERIFY(bin);
    QCOMPARE(bool(ingress), tcp);
    GstElement *pipeline = gst_pipeline_new("factory-test");
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(pipeline), bin, sink, nullptr);
    std::atomic<int> buffers{0};
    GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
    (void) gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_BUFFER, &countBuffer, &buffers, nullptr);
    // The ghost pad appears when the parser knows what it parses.
    g_signal_connect(bin, "pad-added", G_CALLBACK(+[](GstElement *, GstPad *pad, gpointer peer) { (void) gst_pad_link(pad, GST_PAD(peer)); }), sinkPad);
    if (GstPad *early = gst_element_get_static_pad(bin, "src")) {
        QCOMPARE(gst_pad_link(early, sinkPad), GST_PAD_LINK_OK);
        gst_object_unref(early);
    }
    QVERIFY(gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE);
    QTRY_VERIFY_WITH_TIMEOUT(buffers.load() > 5, streamTimeoutMs);
    GstCaps *current = gst_pad_get_current_caps(sinkPad);
    QVERIFY(current);
    const GstStructure *structure = gst_caps_get_structure(current, 0);
    QCOMPARE(QString::fromUtf8(gst_structure_get_name(structure)), caps);
    gst_caps_unref(current);
    (void) gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sinkPad);
    gst_object_unref(pipeline);
}

QTEST_GUILESS_MAIN(GstSourceFactoryTest)
#include "tst_GstSourceFactory.moc"
