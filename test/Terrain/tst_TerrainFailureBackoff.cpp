// Terrain lookups that keep failing (no network, no elevation data) back off and are logged once
// per streak of failures instead of once per lookup.

#include "TerrainQueryCoordinator.h"
#include "TerrainQueryInterface.h"
#include "TerrainTileManager.h"
#include "TestLogCapture.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Drives both failure paths directly, without a vehicle or a network: one through the
// coordinator's result handler, the other through a query that cannot succeed.
class tst_TerrainFailureBackoff : public QObject
{
    Q_OBJECT

private slots:
    void altitudeIntervalGrowsWithTheFailureStreak_data();
    void altitudeIntervalGrowsWithTheFailureStreak();
    void failedAltitudeLookupsWarnOncePerStreak();
    void failedTileManagerAnswersWarnOncePerStreak();
};

// The interval starts at 500 ms and doubles with each failure: five give 500 * 32 = 16000. Six
// would give 32000, which the cap cuts to 30000.
void tst_TerrainFailureBackoff::altitudeIntervalGrowsWithTheFailureStreak_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("intervalMs");
    QTest::newRow("no failure") << 0 << 500;
    QTest::newRow("one") << 1 << 1000;
    QTest::newRow("two") << 2 << 2000;
    QTest::newRow("five") << 5 << 16000;
    QTest::newRow("six: capped") << 6 << 30000;
    // Doubling a million times would overflow any integer, so the cap has to hold however long the
    // streak gets.
    QTest::newRow("a long streak stays capped") << 1000000 << 30000;
    QTest::newRow("negative counts as none") << -3 << 500;
}

void tst_TerrainFailureBackoff::altitudeIntervalGrowsWithTheFailureStreak()
{
    QFETCH(int, failures);
    QFETCH(int, intervalMs);
    QCOMPARE(TerrainQueryCoordinator::altitudeQueryIntervalMs(failures), intervalMs);
}

void tst_TerrainFailureBackoff::failedAltitudeLookupsWarnOncePerStreak()
{
    // The failure path never touches the vehicle.
    TerrainQueryCoordinator coordinator(nullptr);
    TestLogCapture log;
    for (int lookup = 0; lookup < 5; ++lookup) {
        // The handler is called by name through the meta-object. With a direct connection it has
        // finished when invokeMethod returns, so the streak can be read right after the loop; a
        // wrong name or signature makes the call return false.
        QVERIFY(QMetaObject::invokeMethod(&coordinator, "_altitudeAboveTerrainReceived", Qt::DirectConnection, Q_ARG(bool, false),
                                          Q_ARG(QList<double>, QList<double>())));
    }
    // Every failure counts towards the streak, although only the first one is logged.
    QCOMPARE(coordinator.altitudeFailureStreak(), 5);
    QCOMPARE(log.count(QStringLiteral("altitude above terrain unavailable"), QtWarningMsg), 1);
}

void tst_TerrainFailureBackoff::failedTileManagerAnswersWarnOncePerStreak()
{
    TerrainTileManager manager;
    TerrainQueryInterface query;
    QSignalSpy answers(&query, &TerrainQueryInterface::coordinateHeightsReceived);
    TestLogCapture log;
    // An invalid coordinate has no height: each lookup fails at once.
    for (int lookup = 0; lookup < 4; ++lookup) {
        manager.addCoordinateQuery(&query, {QGeoCoordinate()});
    }
    // No event loop runs in between, so the answers must have been sent from within
    // addCoordinateQuery(). Each lookup still gets its own answer; only the logging is reduced.
    QCOMPARE(answers.count(), 4);
    for (const QList<QVariant> &answer : answers) {
        QCOMPARE(answer.at(0).toBool(), false);
    }
    QCOMPARE(log.count(QStringLiteral("terrain heights unavailable"), QtWarningMsg), 1);
    // A coordinate without a height must be handled as an ordinary failure, not reported as an
    // internal error.
    QCOMPARE(log.count(QStringLiteral("internal error")), 0);
}

QTEST_GUILESS_MAIN(tst_TerrainFailureBackoff)
#include "tst_TerrainFailureBackoff.moc"
