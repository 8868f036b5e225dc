/*
 * Checks how a receiver report becomes a GPSObservation and which uses that observation may then
 * serve. Except for the base position, the tests start from one good report, change the field
 * under test, convert it with fromReport, and read the result through isUsable, heading and
 * forUse. They share no state, so they can run in any order. QtTest runs the usability test once
 * for each row of its data function.
 */
#include "GPSObservation.h"
#include "GPSReports.h"

#include <QtTest/QTest>

#include <cmath>

namespace {

// A baseline that passes the checks made here: accuracy far below the 100 m limit and speed above
// the 0.5 m/s that a heading needs. A test spoils one field, so a refusal can be traced to that
// field.
GPSPositionReport goodReport()
{
    GPSPositionReport report;
    // Microseconds; the observation's timestamp is compared in milliseconds, so three zeros fewer
    // are expected.
    report.utcTimeUs = 1'700'000'000'000'000;
    report.fixQuality = GPSFixQuality::RTKFixed;
    report.latitude = 47.3977;
    report.longitude = 8.5456;
    report.altitudeMsl = 488.0;
    // Differs from altitudeMsl by 47.5 m on purpose of comparison: uses() can tell from the
    // altitude which of the two heights was taken.
    report.ellipsoidHeight = 535.5;
    report.horizontalAccuracy = 0.02f;
    report.verticalAccuracy = 0.05f;
    report.groundSpeed = 2.0f;
    // Radians, while the Direction attribute is in degrees: pi/2 must come out as 90.
    report.course = float(M_PI / 2);
    report.satellitesUsed = 21;
    report.hdop = 0.6f;
    return report;
}

// Turns a missing attribute into nullopt. Tests that dereference the result directly rely on the
// attribute being present.
std::optional<double> attr(const GPSObservation &observation, QGeoPositionInfo::Attribute which)
{
    if (!observation.position.hasAttribute(which)) {
        return std::nullopt;
    }
    return observation.position.attribute(which);
}

} // namespace

class GPSObservationTest : public QObject
{
    Q_OBJECT

private slots:
    void reportConversion();
    void usability_data();
    void usability();
    void uses();
    void basePosition();
};

void GPSObservationTest::reportConversion()
{
    const GPSObservation observation = GPSObservation::fromReport(goodReport(), 42);
    QCOMPARE(observation.receivedAtUs, 42);
    QCOMPARE(observation.hasFix, std::optional<bool>(true));
    QCOMPARE(observation.altitudeReference, GPSObservation::AltitudeReference::MeanSeaLevel);
    QCOMPARE(observation.position.timestamp().toMSecsSinceEpoch(), 1'700'000'000'000);
    QVERIFY(std::abs(*attr(observation, QGeoPositionInfo::Direction) - 90.0) < 1e-4); // the course is a float
    QCOMPARE(observation.satellites, std::optional<qint32>(21));
    QVERIFY(GPSObservation::isUsable(observation));

    // Courses below zero wrap into the 0 to 360 range: -pi/2 is -90 degrees and is expected as
    // 270.
    GPSPositionReport west = goodReport();
    west.course = float(-M_PI / 2);
    QVERIFY(std::abs(*attr(GPSObservation::fromReport(west, 1), QGeoPositionInfo::Direction) - 270.0) < 1e-4);

    GPSPositionReport noTime = goodReport();
    // Zero means that the report has no time, and the current time is used instead. The clock is
    // read before the conversion, so the new timestamp cannot be earlier than that.
    noTime.utcTimeUs = 0;
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(GPSObservation::fromReport(noTime, 1).position.timestamp().toMSecsSinceEpoch() >= before);

    GPSPositionReport unknown = goodReport();
    // Unknown quality gives a definite false in hasFix, not an empty optional, and without a fix
    // even Raw use is refused.
    unknown.fixQuality = GPSFixQuality::Unknown;
    const GPSObservation unknownObservation = GPSObservation::fromReport(unknown, 1);
    QCOMPARE(unknownObservation.hasFix, std::optional<bool>(false));
    for (const GPSObservationUse use : {GPSObservationUse::Position, GPSObservationUse::Heading, GPSObservationUse::EllipsoidHeight,
                                        GPSObservationUse::Raw}) {
        QVERIFY(!GPSObservation::forUse(unknownObservation, use));
    }
}

void GPSObservationTest::usability_data()
{
    // A NaN input stands for a value the receiver did not give. Column types must match the
    // streamed values exactly, hence the double(nan) in the last row.
    QTest::addColumn<float>("horizontalAccuracy");
    QTest::addColumn<float>("hdop");
    QTest::addColumn<double>("expectedAccuracy"); // NaN: none
    QTest::addColumn<bool>("usable");
    QTest::addColumn<bool>("raw");
    const float nan = qQNaN();
    // Without a reported accuracy it is estimated from HDOP at 10.2 m per unit: 1.5 gives 15.3 m.
    // HDOP 10 gives 102 m, just over the limit.
    QTest::newRow("HDOP 1.5 gives 15.3 m") << nan << 1.5f << 15.3 << true << true;
    QTest::newRow("HDOP 10 gives 102 m") << nan << 10.0f << 102.0 << false << true;
    // A reported accuracy wins over the estimate: HDOP 0.8 alone would give about 8 m and pass.
    QTest::newRow("150 m accuracy") << 150.0f << 0.8f << 150.0 << false << true;
    // The limit is inclusive, so 100 m is still usable.
    QTest::newRow("exactly 100 m") << 100.0f << nan << 100.0 << true << true;
    QTest::newRow("no accuracy at all") << nan << nan << double(nan) << false << true;
}

void GPSObservationTest::usability()
{
    QFETCH(float, horizontalAccuracy);
    QFETCH(float, hdop);
    QFETCH(double, expectedAccuracy);
    QFETCH(bool, usable);
    QFETCH(bool, raw);
    GPSPositionReport report = goodReport();
    report.horizontalAccuracy = horizontalAccuracy;
    report.hdop = hdop;
    const GPSObservation observation = GPSObservation::fromReport(report, 1);
    const std::optional<double> accuracy = attr(observation, QGeoPositionInfo::HorizontalAccuracy);
    // NaN never compares equal to itself, so this row checks that the attribute is absent.
    if (std::isnan(expectedAccuracy)) {
        QVERIFY(!accuracy);
    } else {
        QVERIFY(accuracy && (std::abs(*accuracy - expectedAccuracy) < 1e-4));
    }
    // Position use must agree with isUsable, while Raw use needs the fix but no good accuracy.
    QCOMPARE(GPSObservation::isUsable(observation), usable);
    QCOMPARE(GPSObservation::forUse(observation, GPSObservationUse::Position).has_value(), usable);
    QCOMPARE(GPSObservation::forUse(observation, GPSObservationUse::Raw).has_value(), raw);
}

void GPSObservationTest::uses()
{
    // Vertical accuracy 12 m: the displayed position is two-dimensional.
    GPSPositionReport poorVertical = goodReport();
    poorVertical.verticalAccuracy = 12.0f;
    const std::optional<GPSObservation> position = GPSObservation::forUse(GPSObservation::fromReport(poorVertical, 1), GPSObservationUse::Position);
    QVERIFY(position);
    QCOMPARE(position->position.coordinate().type(), QGeoCoordinate::Coordinate2D);
    // The vertical accuracy goes together with the altitude it described.
    QVERIFY(!attr(*position, QGeoPositionInfo::VerticalAccuracy));
    const std::optional<GPSObservation> full = GPSObservation::forUse(GPSObservation::fromReport(goodReport(), 1), GPSObservationUse::Position);
    QCOMPARE(full->position.coordinate().altitude(), 488.0);

    // Heading needs 0.5 m/s.
    GPSPositionReport slow = goodReport();
    slow.groundSpeed = 0.4f;
    // Below the speed limit heading() gives NaN. Heading use still returns an observation, only
    // without its direction, which is why the next line may dereference it.
    QVERIFY(std::isnan(GPSObservation::heading(GPSObservation::fromReport(slow, 1))));
    QVERIFY(!attr(*GPSObservation::forUse(GPSObservation::fromReport(slow, 1), GPSObservationUse::Heading), QGeoPositionInfo::Direction));
    QVERIFY(std::abs(GPSObservation::heading(GPSObservation::fromReport(goodReport(), 1)) - 90.0) < 1e-4);
    GPSObservation vague = GPSObservation::fromReport(goodReport(), 1);
    // The speed of 2.0 m/s would allow a heading here; the poor direction accuracy alone voids it.
    vague.position.setAttribute(QGeoPositionInfo::DirectionAccuracy, 31.0);
    QVERIFY(std::isnan(GPSObservation::heading(vague)));

    // Ellipsoid height: used when known; otherwise a finite sea-level altitude stays.
    const std::optional<GPSObservation> ellipsoid = GPSObservation::forUse(GPSObservation::fromReport(goodReport(), 1), GPSObservationUse::EllipsoidHeight);
    // The height moves into the coordinate and the reference changes with it, so the two must be
    // read together.
    QCOMPARE(ellipsoid->position.coordinate().altitude(), 535.5);
    QCOMPARE(ellipsoid->altitudeReference, GPSObservation::AltitudeReference::Ellipsoid);
    GPSPositionReport noEllipsoid = goodReport();
    // With no ellipsoid height the request does not fail. The caller has to look at
    // altitudeReference to learn that it got 488.0 above sea level.
    noEllipsoid.ellipsoidHeight = qQNaN();
    const std::optional<GPSObservation> msl = GPSObservation::forUse(GPSObservation::fromReport(noEllipsoid, 1), GPSObservationUse::EllipsoidHeight);
    QCOMPARE(msl->position.coordinate().altitude(), 488.0);
    QCOMPARE(msl->altitudeReference, GPSObservation::AltitudeReference::MeanSeaLevel);
}

void GPSObservationTest::basePosition()
{
    const GPSObservation base = GPSObservation::fromBasePosition(47.0, 8.0, 512.25, 0.0, 7);
    // The call passes 0.0 as its fourth argument, yet the observation reports 0.01 m and not a
    // perfect zero.
    QCOMPARE(attr(base, QGeoPositionInfo::HorizontalAccuracy), std::optional<double>(0.01));
    QCOMPARE(base.ellipsoidHeight, std::optional<double>(512.25));
    QCOMPARE(base.altitudeReference, GPSObservation::AltitudeReference::None);
    // The height is kept only in ellipsoidHeight. The coordinate has no altitude and the reference
    // is None, so the height cannot be mistaken for one above sea level.
    QVERIFY(std::isnan(base.position.coordinate().altitude()));
    QVERIFY(GPSObservation::isUsable(base));
}

QTEST_GUILESS_MAIN(GPSObservationTest)
#include "tst_GPSObservation.moc"
