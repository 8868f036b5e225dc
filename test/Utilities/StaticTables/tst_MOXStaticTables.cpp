#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include "MOXStaticTables.h"

class tst_MOXStaticTables : public QObject
{
    Q_OBJECT

private slots:
    void counts();
    void componentNames_data();
    void componentNames();
    void px4Boards_data();
    void px4Boards();
    void bluetooth();
    void geoTagFilters();
    void keysAndTexts();
};

void tst_MOXStaticTables::counts()
{
    using namespace MOXStaticTables;
    QCOMPARE(bleSerialUuids.size(), 5);
    QCOMPARE(geoTagImageNameFilters.size(), 10);
    QCOMPARE(geoTagRawImageMimeTypes.size(), 4);
    QCOMPARE(mavlinkComponentNames.size(), 36);
    QCOMPARE(px4BoardNames.size(), 68);
    QCOMPARE(releasedLanguages, (QList<quint16>{75, 25, 58, 120, 142, 231, 239}));
    QCOMPARE(partialLanguages, (QList<quint16>{303}));
    QCOMPARE(QSet<QString>(px4BoardNames.cbegin(), px4BoardNames.cend()).size(), 67); // 1054 and 1058 share a name
}

void tst_MOXStaticTables::componentNames_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("label");
    QTest::newRow("autopilot") << 1 << "Autopilot (1)";
    QTest::newRow("unknown") << 155 << "Unknown (155)";
    QTest::newRow("onboard") << 191 << "Onboard Computer (191)";
    QTest::newRow("gimbal1") << 154 << "Gimbal1 (154)";
    QTest::newRow("gps2") << 221 << "GPS2 (221)";
}

void tst_MOXStaticTables::componentNames()
{
    QFETCH(int, id);
    QFETCH(QString, label);
    const QString name = MOXStaticTables::mavlinkComponentNames.value(id, QStringLiteral("Unknown"));
    QCOMPARE(QStringLiteral("%1 (%2)").arg(name).arg(id), label);
}

void tst_MOXStaticTables::px4Boards_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("image");
    QTest::newRow("1058") << 1058 << "holybro_kakuteh7mini_default.px4";
    QTest::newRow("1054") << 1054 << "holybro_kakuteh7mini_default.px4";
    QTest::newRow("255") << 255 << "px4_fmu-v3_default.px4";
    QTest::newRow("9") << 9 << "px4_fmu-v2_default.px4";
    QTest::newRow("41776") << 41776 << "modalai_fc-v2_default.px4";
    QTest::newRow("last") << 1183 << "narinfc_h7_default.px4";
    QTest::newRow("none") << 2 << "";
}

void tst_MOXStaticTables::px4Boards()
{
    QFETCH(int, id);
    QFETCH(QString, image);
    const QString name = MOXStaticTables::px4BoardNames.value(id);
    QCOMPARE(name.isEmpty() ? QString() : name + QStringLiteral(".px4"), image);
}

void tst_MOXStaticTables::bluetooth()
{
    using namespace MOXStaticTables;
    QVERIFY(bleSerialUuids.contains(bleNordicUartService));
    QVERIFY(bleSerialUuids.contains(bleFfe1Characteristic));
    QCOMPARE(bleNordicUartRead.toString(QUuid::WithoutBraces), QStringLiteral("6e400003-b5a3-f393-e0a9-e50e24dcca9e"));
    QCOMPARE(bleNordicUartWrite.toString(QUuid::WithoutBraces), QStringLiteral("6e400002-b5a3-f393-e0a9-e50e24dcca9e"));
    QCOMPARE(bleFfe0Service.toString(QUuid::WithoutBraces), QStringLiteral("0000ffe0-0000-1000-8000-00805f9b34fb"));
}

void tst_MOXStaticTables::geoTagFilters()
{
    // The listing does not ask for case-sensitive matching: a mixed-case extension is listed.
    QTemporaryDir dir;
    for (const char *name : {"photo.Jpg", "raw.DnG", "scan.TIF", "notes.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QDir listing(dir.path());
    listing.setNameFilters(MOXStaticTables::geoTagImageNameFilters);
    QCOMPARE(listing.entryList(QDir::Files, QDir::Name), (QStringList{"photo.Jpg", "raw.DnG", "scan.TIF"}));
    QVERIFY(MOXStaticTables::geoTagRawImageMimeTypes.contains(QStringLiteral("image/x-dcraw")));
}

void tst_MOXStaticTables::keysAndTexts()
{
    using namespace MOXStaticTables;
    QCOMPARE(recentConnectionKey, QStringLiteral("RecentVehicleConnection/v1"));
    QCOMPARE(recentConnectionSettingsKey, QStringLiteral("RecentVehicleConnection/v1/settings"));
    QCOMPARE(udpMulticastGroup, QHostAddress(QStringLiteral("224.0.0.1")));
    QVERIFY(udpMulticastGroup.isMulticast());
    QCOMPARE(guidedModeNotSupportedText, QStringLiteral("Guided mode not supported by Vehicle."));
    QCOMPARE(statusTextBoldOpenMarker, QStringLiteral("<#U>"));
    QCOMPARE(statusTextBoldCloseMarker, QStringLiteral("</#U>"));
    QCOMPARE(telemetryBarSettingsGroup, QStringLiteral("TelemetryBarUserSettings"));
    QCOMPARE(vehicleCardSettingsGroup, QStringLiteral("VehicleCardUserSettings"));
    QCOMPARE(udpBatchLastBatchKey, QStringLiteral("DroviUdpConnections/lastBatch"));
    QCOMPARE(udpBatchBeforeFirstWriteKey, QStringLiteral("DroviUdpConnections/beforeFirstWrite"));
    for (int i = 0; i < remoteIdZeroIdOrMacSize; ++i) {
        QCOMPARE(int(remoteIdZeroIdOrMac[i]), 0);
    }
}

QTEST_GUILESS_MAIN(tst_MOXStaticTables)
#include "tst_MOXStaticTables.moc"
