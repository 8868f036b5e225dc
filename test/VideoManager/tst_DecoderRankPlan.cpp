// Which decoder factories get which rank for each choice of the decoder setting: a table of
// installed decoders, the choice and the renderer's Direct3D preference against the ranks and
// log lines planned; and the family and hardware flag a decoder's factory name gives.

#include <QtTest/QtTest>

#include "DecoderRankPlan.h"
#include "GStreamerDecoderRanks.h"

namespace {

// "name:rank:hardware:family" entries separated by commas.
QList<GStreamer::DecoderInfo> decoders(const QString &text)
{
    // SkipEmptyParts turns an empty text into an empty list instead of one entry without a rank
    // field. An entry needs all four fields: "slowdec:32:0:0" becomes rank 32, not hardware,
    // family 0.
    QList<GStreamer::DecoderInfo> list;
    for (const QString &entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList fields = entry.split(QLatin1Char(':'));
        GStreamer::DecoderInfo info;
        info.factoryName = fields.at(0).toUtf8();
        info.rank = fields.at(1).toUInt();
        info.hardware = fields.at(2) == QLatin1String("1");
        info.family = fields.at(3).toInt();
        list.append(info);
    }
    return list;
}

// Keeps the plan's order, so the comparison in plan() checks the order of the changes as well as
// their ranks. A plan without changes gives an empty string.
QString changes(const GStreamer::DecoderPlan &plan)
{
    QStringList parts;
    for (const GStreamer::RankChange &change : plan.changes) {
        parts.append(QStringLiteral("%1=%2").arg(QString::fromUtf8(change.factoryName)).arg(change.rank));
    }
    return parts.join(QLatin1Char(','));
}

// Five entries start at 256 and slowdec at 32, so the rows show what happens to a decoder that
// ranks low already.
const QString installed = QStringLiteral("nvh264dec:256:1:2,vah264dec:256:1:3,d3d11h264dec:256:1:4,d3d12h264dec:256:1:4,"
                                         "avdec_h264:256:0:0,slowdec:32:0:0");
const QString vulkanWarning = QStringLiteral("Forcing Vulkan video decoders: zero-copy import is dormant (foreign VkDevice → CPU fallback), "
                                             "so decode will not be zero-copy.");

} // namespace

class DecoderRankPlanTest : public QObject
{
    Q_OBJECT

private slots:
    void plan_data();
    void plan();
    void familyByName_data();
    void familyByName();
};

void DecoderRankPlanTest::plan_data()
{
    QTest::addColumn<QString>("decoderList");
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("preferD3D12");  // -1 unset, 0 false, 1 true
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("warnings");

    // An empty decoder list plans nothing and warns of nothing, not even for options 1 and 8,
    // which do warn when their kind is missing from a list that has decoders.
    for (const int option : {0, 1, 2, 8, 9}) {
        QTest::addRow("no decoders, option %d", option) << QString() << option << 1 << QString() << QStringList();
    }
    // The preferred Direct3D version goes from 256 to 258 and the other to 0; the rest are not
    // listed because they keep their ranks.
    QTest::newRow("default, Direct3D 12") << installed << 0 << 1 << "d3d11h264dec=0,d3d12h264dec=258" << QStringList();
    QTest::newRow("default, no Direct3D rule") << installed << 0 << -1 << QString() << QStringList();
    // Hardware goes one above the highest rank, from 256 to 257, and the preferred Direct3D
    // version one higher still, to 258. avdec_h264 drops to 0, while slowdec stays at 32 and so is
    // not listed.
    QTest::newRow("hardware, Direct3D 11") << installed << 8 << 0
                                           << "nvh264dec=257,vah264dec=257,d3d11h264dec=258,d3d12h264dec=0,avdec_h264=0" << QStringList();
    QTest::newRow("hardware, none installed") << "avdec_h264:256:0:0,slowdec:32:0:0" << 8 << -1 << "avdec_h264=0"
                                              << QStringList{QStringLiteral("No hardware video decoder factories found to reprioritize.")};
    QTest::newRow("software, all hardware") << "nvh264dec:256:1:2,vah264dec:32:1:3" << 1 << -1 << "nvh264dec=0"
                                            << QStringList{QStringLiteral("No software video decoder factories found to reprioritize.")};
    QTest::newRow("software") << installed << 1 << -1 << "nvh264dec=0,vah264dec=0,d3d11h264dec=0,d3d12h264dec=0,avdec_h264=257,slowdec=257"
                              << QStringList();
    // With no VA-API decoder to raise, the Direct3D rule still applies: d3d11h264dec drops to 0
    // although the list has no Direct3D 12 decoder.
    QTest::newRow("VA-API, none installed") << "nvh264dec:256:1:2,avdec_h264:256:0:0,d3d11h264dec:256:1:4" << 3 << 1 << "d3d11h264dec=0"
                                            << QStringList();
    // The chosen family goes one above the highest rank in the list, up to a limit of 65535: 300
    // gives 301, 100 gives 257 because the decoder's own 256 is higher, and 70000 gives 65535.
    QTest::newRow("NVIDIA above 300") << "nvh264dec:256:1:2,other:300:0:0" << 2 << -1 << "nvh264dec=301" << QStringList();
    QTest::newRow("NVIDIA above 100") << "nvh264dec:256:1:2,other:100:0:0" << 2 << -1 << "nvh264dec=257" << QStringList();
    QTest::newRow("NVIDIA above 70000") << "nvh264dec:256:1:2,other:70000:0:0" << 2 << -1 << "nvh264dec=65535" << QStringList();
    // The boost is 301, one above avdec_h264's 300. The plan lists d3d11h264dec once, with its
    // final rank of 0.
    QTest::newRow("Direct3D boosted, then the other prefix demoted")
        << "d3d11h264dec:256:1:4,d3d12h264dec:256:1:4,avdec_h264:300:0:0" << 4 << 1 << "d3d11h264dec=0,d3d12h264dec=301" << QStringList();
    // The warning comes with the choice itself, whether or not a Vulkan decoder is installed.
    QTest::newRow("Vulkan without a Vulkan decoder") << "avdec_h264:256:0:0" << 7 << -1 << QString() << QStringList{vulkanWarning};
    // An unknown option still demotes the Direct3D version not preferred but, unlike the default,
    // does not raise the preferred one.
    QTest::newRow("unknown option, Direct3D 12") << installed << 9 << 1 << "d3d11h264dec=0" << QStringList();
    QTest::newRow("unknown option, no Direct3D rule") << installed << 9 << -1 << QString() << QStringList();
    // The name in capitals is not raised to 258 as in the first default row, while d3d11h264dec is
    // still demoted.
    QTest::newRow("prefix in capitals") << "D3D12h264dec:256:1:4,d3d11h264dec:256:1:4" << 0 << 1 << "d3d11h264dec=0" << QStringList();
}

void DecoderRankPlanTest::plan()
{
    QFETCH(QString, decoderList);
    QFETCH(int, option);
    QFETCH(int, preferD3D12);
    QFETCH(QString, expected);
    QFETCH(QStringList, warnings);
    GStreamer::DecoderPlanContext context;
    // With -1 the context keeps its initial state, which differs from false: false prefers
    // Direct3D 11, while unset applies no Direct3D preference.
    if (preferD3D12 >= 0) {
        context.preferD3D12 = preferD3D12 == 1;
    }
    const GStreamer::DecoderPlan plan = GStreamer::planDecoderRanks(option, decoders(decoderList), context);
    QCOMPARE(changes(plan), expected);
    QCOMPARE(plan.warnings, warnings);
}

void DecoderRankPlanTest::familyByName_data()
{
    // The first matching prefix decides (the names compared in lower case): the Android software
    // decoders before the general Android prefix, the older "vaapi" plugin before "va".
    QTest::addColumn<QByteArray>("factory");
    QTest::addColumn<bool>("matched");
    QTest::addColumn<int>("family");
    QTest::addColumn<bool>("hardware");
    // Matched and hardware, yet family 0, the number the Android software decoders have too, so
    // the family alone does not tell them apart.
    QTest::newRow("vaapi") << QByteArray("vaapih264dec") << true << 0 << true;
    QTest::newRow("va") << QByteArray("vah265dec") << true << 3 << true;
    QTest::newRow("android software") << QByteArray("amcviddec-omxgooglehevcdecoder") << true << 0 << false;
    QTest::newRow("android codec2 software") << QByteArray("amcviddec-c2androidavcdecoder") << true << 0 << false;
    QTest::newRow("android hardware") << QByteArray("amcviddec-omxqcomvideodecoderavc") << true << 0 << true;
    QTest::newRow("nvidia") << QByteArray("nvh264dec") << true << 2 << true;
    QTest::newRow("nvidia stateless") << QByteArray("nvh265sldec") << true << 2 << true;
    QTest::newRow("direct3d 11") << QByteArray("d3d11h264dec") << true << 4 << true;
    QTest::newRow("direct3d 12") << QByteArray("d3d12h264dec") << true << 4 << true;
    QTest::newRow("dxva") << QByteArray("dxvah264dec") << true << 4 << true;
    QTest::newRow("videotoolbox") << QByteArray("vtdec_hw") << true << 5 << true;
    QTest::newRow("intel quick sync") << QByteArray("qsvh264dec") << true << 6 << true;
    QTest::newRow("intel media sdk") << QByteArray("msdkh265dec") << true << 6 << true;
    QTest::newRow("vulkan") << QByteArray("vulkanh264dec") << true << 7 << true;
    QTest::newRow("capitals") << QByteArray("D3D12H264Dec") << true << 4 << true;
    // Without a rule only `matched` is compared; the family and hardware values in these rows have
    // no effect.
    QTest::newRow("software") << QByteArray("avdec_h264") << false << 0 << false;
    QTest::newRow("openh264") << QByteArray("openh264dec") << false << 0 << false;
    QTest::newRow("prefix not at the start") << QByteArray("avdec_vah264") << false << 0 << false;
    QTest::newRow("empty") << QByteArray() << false << 0 << false;
}

void DecoderRankPlanTest::familyByName()
{
    QFETCH(QByteArray, factory);
    QFETCH(bool, matched);
    QFETCH(int, family);
    QFETCH(bool, hardware);
    const GStreamer::DecoderFamilyRule *rule = GStreamer::decoderFamilyRule(factory);
    QCOMPARE(rule != nullptr, matched);
    // Null means that no prefix fits. Where a rule was expected, a null has already ended the test
    // at the comparison above.
    if (rule) {
        QCOMPARE(rule->family, family);
        QCOMPARE(rule->hardware, hardware);
    }
}

QTEST_GUILESS_MAIN(DecoderRankPlanTest)
#include "tst_DecoderRankPlan.moc"
