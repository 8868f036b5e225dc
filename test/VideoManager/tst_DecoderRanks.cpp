// The decoder choice carried out on the real GStreamer registry, in a process of its own (ranks
// are process-wide): every choice is undone back to the ranks GStreamer started with, a rank the
// user set through GST_PLUGIN_FEATURE_RANK is never touched, and asking for a hardware decoder on
// a machine without one says so in the log.

#include <QtTest/QtTest>

#include "GStreamerDecoderRanks.h"
#include "VideoBackend.h"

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

private:
    QHash<QByteArray, quint32> _startRanks;
};

void DecoderRanksTest::initTestCase()
{
    qputenv("GST_PLUGIN_FEATURE_RANK", QByteArray(userRankedDecoder) + ':' + QByteArray::number(userRank));
    VideoBackend *backend = VideoBackend::instance();
    VideoBackend::InitRequest request;
    request.environment = backend->prepareEnvironment();
    QVERIFY(backend->initialize(request));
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

QTEST_GUILESS_MAIN(DecoderRanksTest)
#include "tst_DecoderRanks.moc"
