// Which decoder factories get which rank for each choice of the decoder setting: a table of
// installed decoders, the choice and the renderer's Direct3D preference against the ranks and
// log lines planned.

#include <QtTest/QtTest>

#include "DecoderRankPlan.h"

namespace {

// "name:rank:hardware:family" entries separated by commas.
QList<GStreamer::DecoderInfo> decoders(const QString &text)
{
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

QString changes(const GStreamer::DecoderPlan &plan)
{
    QStringList parts;
    for (const GStreamer::RankChange &change : plan.changes) {
        parts.append(QStringLiteral("%1=%2").arg(QString::fromUtf8(change.factoryName)).arg(change.rank));
    }
    return parts.join(QLatin1Char(','));
}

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
};

void DecoderRankPlanTest::plan_data()
{
    QTest::addColumn<QString>("decoderList");
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("preferD3D12");  // -1 unset, 0 false, 1 true
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("warnings");

    for (const int option : {0, 1, 2, 8, 9}) {
        QTest::addRow("no decoders, option %d", option) << QString() << option << 1 << QString() << QStringList();
    }
    QTest::newRow("default, Direct3D 12") << installed << 0 << 1 << "d3d11h264dec=0,d3d12h264dec=258" << QStringList();
    QTest::newRow("default, no Direct3D rule") << installed << 0 << -1 << QString() << QStringList();
    QTest::newRow("hardware, Direct3D 11") << installed << 8 << 0
                                           << "nvh264dec=257,vah264dec=257,d3d11h264dec=258,d3d12h264dec=0,avdec_h264=0" << QStringList();
    QTest::newRow("hardware, none installed") << "avdec_h264:256:0:0,slowdec:32:0:0" << 8 << -1 << "avdec_h264=0"
                                              << QStringList{QStringLiteral("No hardware video decoder factories found to reprioritize.")};
    QTest::newRow("software, all hardware") << "nvh264dec:256:1:2,vah264dec:32:1:3" << 1 << -1 << "nvh264dec=0"
                                            << QStringList{QStringLiteral("No software video decoder factories found to reprioritize.")};
    QTest::newRow("software") << installed << 1 << -1 << "nvh264dec=0,vah264dec=0,d3d11h264dec=0,d3d12h264dec=0,avdec_h264=257,slowdec=257"
                              << QStringList();
    QTest::newRow("VA-API, none installed") << "nvh264dec:256:1:2,avdec_h264:256:0:0,d3d11h264dec:256:1:4" << 3 << 1 << "d3d11h264dec=0"
                                            << QStringList();
    QTest::newRow("NVIDIA above 300") << "nvh264dec:256:1:2,other:300:0:0" << 2 << -1 << "nvh264dec=301" << QStringList();
    QTest::newRow("NVIDIA above 100") << "nvh264dec:256:1:2,other:100:0:0" << 2 << -1 << "nvh264dec=257" << QStringList();
    QTest::newRow("NVIDIA above 70000") << "nvh264dec:256:1:2,other:70000:0:0" << 2 << -1 << "nvh264dec=65535" << QStringList();
    QTest::newRow("Direct3D boosted, then the other prefix demoted")
        << "d3d11h264dec:256:1:4,d3d12h264dec:256:1:4,avdec_h264:300:0:0" << 4 << 1 << "d3d11h264dec=0,d3d12h264dec=301" << QStringList();
    QTest::newRow("Vulkan without a Vulkan decoder") << "avdec_h264:256:0:0" << 7 << -1 << QString() << QStringList{vulkanWarning};
    QTest::newRow("unknown option, Direct3D 12") << installed << 9 << 1 << "d3d11h264dec=0" << QStringList();
    QTest::newRow("unknown option, no Direct3D rule") << installed << 9 << -1 << QString() << QStringList();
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
    if (preferD3D12 >= 0) {
        context.preferD3D12 = preferD3D12 == 1;
    }
    const GStreamer::DecoderPlan plan = GStreamer::planDecoderRanks(option, decoders(decoderList), context);
    QCOMPARE(changes(plan), expected);
    QCOMPARE(plan.warnings, warnings);
}

QTEST_GUILESS_MAIN(DecoderRankPlanTest)
#include "tst_DecoderRankPlan.moc"
