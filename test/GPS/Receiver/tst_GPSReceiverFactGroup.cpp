/*
 * Checks how survey reports and raw receiver states become displayed facts, a base position that
 * can be saved, and a warning flag. Each test builds its own fact group, feeds it through
 * updateSurvey() or by setting raw values, and counts signals with spies. The savable position
 * follows the latest survey report, and its saved flag is lost when the position becomes
 * impossible or a survey is active again. Repeated equal reports must not signal, so the counts
 * matter as much as the values.
 */
#include "CommsTestSupport.h"
#include "GPSEvents.h"
#include "GPSReceiverFactGroup.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

namespace {

// An empty accuracy means the receiver reported none, which is different from reporting 0.
GPSSurveyReport survey(double latitude, double longitude, double altitude, std::optional<double> accuracy, bool valid, bool active)
{
    GPSSurveyReport report;
    report.latitude = latitude;
    report.longitude = longitude;
    report.altitude = altitude;
    report.accuracyM = accuracy;
    // Fixed for all reports; surveyWithoutAccuracySignalsOnce() reads it back as 120.0.
    report.durationS = 120;
    report.valid = valid;
    report.active = active;
    return report;
}

} // namespace

class GPSReceiverFactGroupTest : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this once before the first test.
    void initTestCase() { CommsTestSupport::initApplication("tst_GPSReceiverFactGroup"); }
    void startsUnknownWithItsMetadata();
    void surveyWithoutAccuracySignalsOnce();
    void validSurveyGivesSavableBasePosition();
    void impossibleSurveyPositionClearsSavedFlag_data();
    void impossibleSurveyPositionClearsSavedFlag();
    void activeSurveyClearsSavedFlag();
    void interferenceStatesRaiseWarning();
    void resetReturnsToUnknown();
};

// Pins down what a new group shows before data arrives: -1 for the satellite counts, since 0 would
// be a real count, and NaN for the accuracy.
void GPSReceiverFactGroupTest::startsUnknownWithItsMetadata()
{
    GPSReceiverFactGroup facts;
    // Compares the order as well as the names, so adding, renaming or moving a fact fails here.
    QCOMPARE(facts.factNames(), (QStringList{"currentDuration", "currentAccuracy", "valid", "active", "numSatellites", "numSatellitesUsed",
                                             "fixType", "jammingState", "spoofingState", "antennaState"}));
    QCOMPARE(facts.numSatellites()->rawValue().toInt(), -1);
    QCOMPARE(facts.numSatellitesUsed()->rawValue().toInt(), -1);
    QVERIFY(std::isnan(facts.currentAccuracy()->rawValue().toDouble()));
    QCOMPARE(facts.fixType()->shortDescription(), QStringLiteral("Receiver Fix"));
    QCOMPARE(facts.fixType()->enumStringValue(), QStringLiteral("Unknown"));
    facts.fixType()->setRawValue(6);
    QCOMPARE(facts.fixType()->enumStringValue(), QStringLiteral("3D RTK GPS Lock (fixed)"));
    facts.fixType()->setRawValue(8);
    QCOMPARE(facts.fixType()->enumStringValue(), QStringLiteral("Extrapolated"));
    QCOMPARE(facts.currentAccuracy()->rawUnits(), QStringLiteral("m"));
    QCOMPARE(facts.antennaState()->shortDescription(), QStringLiteral("Antenna"));
    QVERIFY(!facts.telemetryAvailable());
    QVERIFY(!facts.canSaveCurrentBasePosition());
}

// The same report without accuracy comes in three times, and the accuracy may change once, from
// 1.5 to NaN. NaN isn't equal to itself, so a plain "new value differs from old" test would signal
// on all three reports.
void GPSReceiverFactGroupTest::surveyWithoutAccuracySignalsOnce()
{
    GPSReceiverFactGroup facts;
    // Gives the fact a real value to leave. It is set before the spy exists, so this change isn't
    // counted.
    facts.currentAccuracy()->setRawValue(1.5);
    QSignalSpy accuracyChanges(facts.currentAccuracy(), &Fact::rawValueChanged);
    facts.updateSurvey(survey(47.1, 8.5, 480.0, std::nullopt, false, true));
    facts.updateSurvey(survey(47.1, 8.5, 480.0, std::nullopt, false, true));
    facts.updateSurvey(survey(47.1, 8.5, 480.0, std::nullopt, false, true));
    QCOMPARE(accuracyChanges.count(), 1);
    QVERIFY(std::isnan(facts.currentAccuracy()->rawValue().toDouble()));
    QCOMPARE(facts.currentDuration()->rawValue().toDouble(), 120.0);
    QVERIFY(facts.active()->rawValue().toBool());
}

// Walks through a new candidate, the same one repeated and one that lost its accuracy, which
// should give one, no and one further change signal.
void GPSReceiverFactGroupTest::validSurveyGivesSavableBasePosition()
{
    GPSReceiverFactGroup facts;
    QSignalSpy changes(&facts, &GPSReceiverFactGroup::currentBasePositionChanged);
    facts.updateSurvey(survey(47.1, 8.5, 480.0, 2.5, true, false));
    QVERIFY(facts.canSaveCurrentBasePosition());
    QCOMPARE(changes.count(), 1);
    // The accuracy is kept as a float. 2.5 has an exact value in both float and double, so the
    // comparison isn't disturbed by rounding.
    const GPSReceiverFactGroup::BasePosition expected{47.1, 8.5, 480.0, 2.5f};
    QCOMPARE(*facts.currentBasePosition(), expected);
    // The same candidate again changes nothing.
    facts.updateSurvey(survey(47.1, 8.5, 480.0, 2.5, true, false));
    QCOMPARE(changes.count(), 1);
    // A valid survey without its accuracy is no candidate: accuracy is never guessed.
    facts.updateSurvey(survey(47.1, 8.5, 480.0, std::nullopt, true, false));
    QVERIFY(!facts.canSaveCurrentBasePosition());
    QCOMPARE(changes.count(), 2);
}

// Each row spoils one value and keeps the others valid, so the row's name tells which check
// failed.
void GPSReceiverFactGroupTest::impossibleSurveyPositionClearsSavedFlag_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("accuracy");
    QTest::newRow("latitude 95") << 95.0 << 8.5 << 2.5;
    QTest::newRow("longitude -181") << 47.1 << -181.0 << 2.5;
    // NaN makes both "below -90" and "above 90" false, so a range check written that way would let
    // it through.
    QTest::newRow("NaN latitude") << qQNaN() << 8.5 << 2.5;
    QTest::newRow("negative accuracy") << 47.1 << 8.5 << -0.1;
    // The largest float is about 3.4e38, so 1e39 would become infinity when narrowed. The check
    // has to look at the double.
    QTest::newRow("accuracy beyond float") << 47.1 << 8.5 << 1e39;
}

void GPSReceiverFactGroupTest::impossibleSurveyPositionClearsSavedFlag()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, accuracy);

    GPSReceiverFactGroup facts;
    // Starts from a good position marked as saved, so there is a candidate and a flag for the bad
    // report to clear.
    facts.updateSurvey(survey(47.1, 8.5, 480.0, 2.5, true, false));
    facts.setCurrentBasePositionSaved(true);
    QSignalSpy changes(&facts, &GPSReceiverFactGroup::currentBasePositionChanged);
    facts.updateSurvey(survey(latitude, longitude, 480.0, accuracy, true, false));
    QVERIFY(!facts.canSaveCurrentBasePosition());
    QVERIFY(!facts.currentBasePositionSaved());
    // At least one signal is required, without fixing whether the position and its flag are
    // announced together or apart.
    QVERIFY(changes.count() >= 1);
}

// A running survey drops the saved flag even when it reports the coordinates that were saved.
void GPSReceiverFactGroupTest::activeSurveyClearsSavedFlag()
{
    GPSReceiverFactGroup facts;
    facts.updateSurvey(survey(47.1, 8.5, 480.0, 2.5, true, false));
    facts.setCurrentBasePositionSaved(true);
    QVERIFY(facts.currentBasePositionSaved());
    QSignalSpy changes(&facts, &GPSReceiverFactGroup::currentBasePositionChanged);
    // Differs from the first report in the active flag alone. The position stays savable, so the
    // single signal stands for the flag.
    facts.updateSurvey(survey(47.1, 8.5, 480.0, 2.5, true, true));
    QVERIFY(facts.canSaveCurrentBasePosition());
    QVERIFY(!facts.currentBasePositionSaved());
    QCOMPARE(changes.count(), 1);
}

// Jamming and antenna state feed one common warning, which signals when the combined result flips
// and not when a further cause joins or one of two goes away.
void GPSReceiverFactGroupTest::interferenceStatesRaiseWarning()
{
    GPSReceiverFactGroup facts;
    QSignalSpy warnings(&facts, &GPSReceiverFactGroup::receiverWarningChanged);
    facts.spoofingState()->setRawValue(1);
    QVERIFY(!facts.receiverWarning());
    facts.antennaState()->setRawValue(2);
    QVERIFY(facts.receiverWarning());
    facts.jammingState()->setRawValue(3);
    // Jamming starts while the antenna warning is already up, so the result stays true and the
    // count stays 1.
    QCOMPARE(warnings.count(), 1);
    facts.antennaState()->setRawValue(1);
    // The antenna is back at 1, but jamming at 3 still holds the warning. Clearing that as well
    // gives the second signal.
    QVERIFY(facts.receiverWarning());
    facts.jammingState()->setRawValue(0);
    QVERIFY(!facts.receiverWarning());
    QCOMPARE(warnings.count(), 2);
}

void GPSReceiverFactGroupTest::resetReturnsToUnknown()
{
    GPSReceiverFactGroup facts;
    facts.numSatellites()->setRawValue(14);
    facts.fixType()->setRawValue(6);
    facts.updateSurvey(survey(47.1, 8.5, 480.0, 2.5, true, false));
    facts.setTelemetryAvailable(true);
    // Created after telemetry was switched on, so the one signal counted comes from reset().
    QSignalSpy telemetry(&facts, &FactGroup::telemetryAvailableChanged);
    facts.reset();
    QCOMPARE(facts.numSatellites()->rawValue().toInt(), -1);
    // Raw value 0 is the one shown as "Unknown" for a new group.
    QCOMPARE(facts.fixType()->rawValue().toInt(), 0);
    QVERIFY(!facts.canSaveCurrentBasePosition());
    QCOMPARE(telemetry.count(), 1);
    QCOMPARE(telemetry.first().first().toBool(), false);
}

// The base class and the facts need no window, so a main() without a GUI application is enough
// here as well.
QTEST_GUILESS_MAIN(GPSReceiverFactGroupTest)
#include "tst_GPSReceiverFactGroup.moc"
