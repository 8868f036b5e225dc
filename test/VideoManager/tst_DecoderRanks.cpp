// The decoder choice carried out on the real GStreamer registry, in a process of its own (ranks
// are process-wide): every choice is undone back to the ranks GStreamer started with, a rank the
// user set through GST_PLUGIN_FEATURE_RANK is never touched, and asking for a hardware decoder on
// a machine without one says so in the log. Decoders that no name rule knows are hardware when
// their metadata says so.

#include <QtTest/QtTest>

#include "GStreamerDecoderRanks.h"
#include "VideoBackendTestSupport.h"

namespace {

constexpr const char *userRankedDecoder = "openh264dec";
constexpr guint userRank = 200;

QHash<QByteArray, quint32> currentRanks()
{
    QHash<QByteArray, quint32> ranks;
    for (const GStreamer::DecoderInfo &decoder : GStreamer::installedDecoders()) {
        ranks.insert(decoder.factoryName, decoder.rank);
    }
    return ranks;
}

} // namespace

class DecoderRanksTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choicesAreUndone();
    void hardwareByMetadata_data();
    void hardwareByMetadata();

private:
    QHash<QByteArray, quint32> _startRanks;
};

void DecoderRanksTest::initTestCase()
{
    qputenv("GST_PLUGIN_FEATURE_RANK", QByteArray(userRankedDecoder) + ':' + QByteArray::number(userRank));
    QVERIFY(VideoBackendTestSupport::startBackend());
    _startRanks = currentRanks();
    QVERIFY(!_startRanks.isEmpty());
}

void DecoderRanksTest::choicesAreUndone()
{
    GStreamer::DecoderRankApplier *applier = GStreamer::DecoderRankApplier::instance();
    const bool hasUserRanked = _startRanks.contains(userRankedDecoder);
    if (hasUserRanked) {
        QCOMPARE(_startRanks.value(userRankedDecoder), quint32(userRank));
    }
    bool anyHardware = false;
    for (const GStreamer::DecoderInfo &decoder : GStreamer::installedDecoders()) {
        anyHardware = anyHardware || decoder.hardware;
    }

    applier->apply(VideoDecoder::ForceSoftwareDecoder);
    QHash<QByteArray, quint32> ranks = currentRanks();
    for (const GStreamer::DecoderInfo &decoder : GStreamer::installedDecoders()) {
        if (decoder.factoryName == userRankedDecoder) {
            QCOMPARE(decoder.rank, quint32(userRank));
        } else if (!decoder.hardware) {
            QCOMPARE(decoder.rank, quint32(257));
        }
    }

    if (!anyHardware) {
        QTest::ignoreMessage(QtWarningMsg, "No hardware video decoder factories found to reprioritize.");
    }
    applier->apply(VideoDecoder::ForceHardwareDecoder);
    QCOMPARE(applier->currentOption(), std::optional<VideoDecoder::Options>(VideoDecoder::ForceHardwareDecoder));
    for (const GStreamer::DecoderInfo &decoder : GStreamer::installedDecoders()) {
        if (decoder.factoryName == userRankedDecoder) {
            QCOMPARE(decoder.rank, quint32(userRank));
        } else if (!decoder.hardware && (_startRanks.value(decoder.factoryName) >= 64)) {
            QCOMPARE(decoder.rank, quint32(0));
        }
    }

    applier->restore(std::nullopt);
    QVERIFY(!applier->currentOption().has_value());
    ranks = currentRanks();
    QCOMPARE(ranks, _startRanks);
}

// Element types registered only to carry a decoder's metadata: klass and description are set
// per type in its class initialisation.
struct TestDecoderMetadata
{
    const char *klass;
    const char *description;
};

static void testDecoderClassInit(gpointer klass, gpointer data)
{
    const auto *metadata = static_cast<const TestDecoderMetadata *>(data);
    gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(klass), "test decoder", metadata->klass, metadata->description, "DroviStation tests");
}

void DecoderRanksTest::hardwareByMetadata_data()
{
    // Registered after the rank checks above: these decoders are not part of the start ranks.
    QTest::addColumn<QByteArray>("factory");
    QTest::addColumn<QByteArray>("klass");
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<bool>("hardware");
    QTest::newRow("klass says hardware") << QByteArray("moxtestklassdec") << QByteArray("Codec/Decoder/Video/Hardware")
                                         << QByteArray("decodes") << true;
    QTest::newRow("description says hardware") << QByteArray("moxtestdescdec") << QByteArray("Codec/Decoder/Video")
                                               << QByteArray("A HARDWARE accelerated decoder") << true;
    QTest::newRow("neither") << QByteArray("moxtestplaindec") << QByteArray("Codec/Decoder/Video") << QByteArray("decodes") << false;
    // A name rule decides even against the metadata.
    QTest::newRow("software rule, hardware klass") << QByteArray("amcviddec-omxgoogletestdec") << QByteArray("Codec/Decoder/Video/Hardware")
                                                   << QByteArray("decodes") << false;
    QTest::newRow("hardware rule, plain klass") << QByteArray("nvmoxtestdec") << QByteArray("Codec/Decoder/Video") << QByteArray("decodes")
                                                << true;
}

void DecoderRanksTest::hardwareByMetadata()
{
    QFETCH(QByteArray, factory);
    QFETCH(QByteArray, klass);
    QFETCH(QByteArray, description);
    QFETCH(bool, hardware);
    // The metadata lives as long as the type, that is the process.
    auto *metadata = new TestDecoderMetadata{qstrdup(klass.constData()), qstrdup(description.constData())};
    GTypeInfo info{};
    info.class_size = sizeof(GstElementClass);
    info.class_init = &testDecoderClassInit;
    info.class_data = metadata;
    info.instance_size = sizeof(GstElement);
    const QByteArray typeName = "MoxTestDecoder_" + QByteArray(factory).replace('-', '_');
    const GType type = g_type_register_static(GST_TYPE_ELEMENT, typeName.constData(), &info, GTypeFlags(0));
    QVERIFY(type != 0);
    QVERIFY(gst_element_register(nullptr, factory.constData(), GST_RANK_NONE, type));
    GstElementFactory *elementFactory = gst_element_factory_find(factory.constData());
    QVERIFY(elementFactory);
    QCOMPARE(GStreamer::isHardwareDecoder(elementFactory), hardware);
    QCOMPARE(GStreamer::describeDecoder(elementFactory), QStringLiteral("[%1] ?/%2 rank=0 (%3)")
                                                           .arg(hardware ? QStringLiteral("HW") : QStringLiteral("SW"),
                                                                QString::fromUtf8(factory), QString::fromUtf8(klass)));
    gst_object_unref(elementFactory);
    QVERIFY(!GStreamer::isHardwareDecoder(nullptr));
}

QTEST_GUILESS_MAIN(DecoderRanksTest)
#include "tst_DecoderRanks.moc"
