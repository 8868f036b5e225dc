/*
 * Drives the epoch assembler and the satellite tracker with hand-written sentence bodies and an
 * explicit arrival time, so age limits and deadlines are tested without waiting. A SentenceStore
 * turns each body into what the two add() methods take. The assembler tests follow one stream of
 * sentences and check after each whether an update is published and which merged values it
 * carries. The tracker tests read rows in two ways: from the result of add(), and from takeDue()
 * once a deadline has passed. Each test builds its own objects, so no state passes between tests,
 * but inside a test the order and spacing of the calls decide the result.
 */
#include <QtTest/QTest>

#include <cmath>

#include "NMEAEpochAssembler.h"
#include "NMEASatelliteTracker.h"
#include "NMEATestSentences.h"

using NMEATest::SentenceStore;

namespace {

// Arrival times are in microseconds, so this is 10 s. It is not 0 because the tracker's rows show
// 0 for a time that was not reported, and a real arrival must differ from that.
constexpr qint64 kT0 = 10'000'000;

// This and the RMC below carry the same time of day, 123519.00, which is what lets them merge. The
// quality code is 4, RTK fixed.
const QByteArray kGgaFix = "GPGGA,123519.00,4807.038,N,01131.000,E,4,08,0.9,545.4,M,46.9,M,,";
const QByteArray kRmcFix = "GPRMC,123519.00,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";
// One second later than the fix and with quality 0. It still reports 05 satellites, so a status
// without a position has something to carry.
const QByteArray kGgaNoFix = "GPGGA,123520.00,,,,,0,05,,,M,,M,,";
// The two speeds differ on purpose of the check: 10.8 km/h is 3.0 m/s, while 5.5 knots is about
// 2.83 m/s, so a test can tell which field was used.
const QByteArray kVtg = "GPVTG,054.7,T,034.4,M,005.5,N,010.8,K,A";
// Has the time of day of kGgaFix. The last three fields are the latitude, longitude and altitude
// deviations that the accuracies come from.
const QByteArray kGst = "GPGST,123519.00,0.006,0.023,0.020,273.6,0.023,0.020,0.031";

// Adds the bodies in order, all at the same arrival time, and collects the rows that add() itself
// released. Rows that are still waiting for their deadline stay in the tracker, where takeDue()
// finds them.
QList<NMEASatelliteRow> rowsOf(NMEASatelliteTracker &tracker, SentenceStore &store, const QList<QByteArray> &bodies, qint64 now)
{
    QList<NMEASatelliteRow> rows;
    for (const QByteArray &body : bodies) {
        rows += tracker.add(store(body), now).rows;
    }
    return rows;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test of its
// own: it fills the table for the slot of the same name, which then runs once per row.
class NMEAEpochsTest : public QObject
{
    Q_OBJECT

private slots:
    void ggaAndRmcOfOneTimeMergeIntoOneEpoch();
    void noFixGgaReportsStatusWithoutTouchingEpochs();
    void vtgAndGsaCompleteTheCurrentEpochOnlyWithAFix();
    void gstPairsWithItsEpochAndAgesItOut();
    void epochTableReusesTheOldestSlotWhenFull();

    void gsvParsing_data();
    void gsvParsing();
    void constellationsAndNumbering_data();
    void constellationsAndNumbering();
    void incompleteCycleNeverCounts();
    void satelliteOnTwoSignalsCountsOnce();
    void gsaWithoutFixUpdatesUsedTimeOnly();
    void rowsAreDueAtMostOneSecondAfterTheFirstChange();
    void newPositionTimeReportsCompleteCycles();
};

// The second update must hold the union of both sentences: altitude and separation come only from
// the GGA, speed and course only from the RMC.
void NMEAEpochsTest::ggaAndRmcOfOneTimeMergeIntoOneEpoch()
{
    SentenceStore s;
    NMEAEpochAssembler assembler;
    const NMEAEpochUpdate first = assembler.add(s(kGgaFix), kT0);
    QVERIFY(first.valid);
    QCOMPARE(first.kind, quint32(NMEAEpochUpdate::PositionEpoch));
    QCOMPARE(first.source, quint32(NMEAEpochUpdate::PositionMerge));
    QCOMPARE(first.epoch.fixQuality, GPSFixQuality::RTKFixed);
    // 12 h, 35 min and 19 s are 45319 s, here in milliseconds.
    QCOMPARE(first.epoch.timeOfDayMs, std::optional<int>(45319000));

    const NMEAEpochUpdate second = assembler.add(s(kRmcFix), kT0 + 20'000);
    QVERIFY(second.valid);
    QCOMPARE(second.kind, quint32(NMEAEpochUpdate::PositionEpoch));
    QCOMPARE(second.epoch.altitudeMsl, std::optional<double>(545.4));
    QCOMPARE(second.epoch.geoidSeparation, std::optional<double>(46.9));
    QVERIFY(second.epoch.speed);
    // 22.4 knots are about 11.52 m/s, so the epoch holds metres per second and not the knots of
    // the sentence.
    QVERIFY(qAbs(*second.epoch.speed - 22.4 * 0.5144444444444445) < 1e-9);
    QCOMPARE(second.epoch.course, std::optional<double>(84.4));
    // firstSeen stays at the first sentence while lastSeen moves with the second one. A merge that
    // started a new epoch would show the later time in both.
    QCOMPARE(second.epoch.firstSeen, kT0);
    QCOMPARE(second.epoch.lastSeen, kT0 + 20'000);
    QCOMPARE(second.epoch.sentenceNumber, quint64(2));
    // The GGA's quality code still decides the fix: RTK fixed, not a plain fix.
    QCOMPARE(second.epoch.fixQuality, GPSFixQuality::RTKFixed);
}

// A GGA without a fix is published as a status of its own kind. The satellite count travels in
// that update, but the assembler keeps no current epoch for it.
void NMEAEpochsTest::noFixGgaReportsStatusWithoutTouchingEpochs()
{
    SentenceStore s;
    NMEAEpochAssembler assembler;
    const NMEAEpochUpdate update = assembler.add(s(kGgaNoFix), kT0);
    QVERIFY(update.valid);
    QCOMPARE(update.kind, quint32(NMEAEpochUpdate::NoFixStatus));
    QCOMPARE(update.epoch.satellites, std::optional<int>(5));
    QCOMPARE(update.epoch.fixQuality, GPSFixQuality::NoFix);
    QVERIFY(std::isnan(update.epoch.latitude));
    QVERIFY(!assembler.hasCurrentEpoch());
    // Nothing to complete: no epoch was started.
    QVERIFY(!assembler.add(s(kVtg), kT0 + 1000).valid);
}

// VTG and GSA have no time of day, so they can only be matched to the current epoch, by arrival
// time and fix state.
void NMEAEpochsTest::vtgAndGsaCompleteTheCurrentEpochOnlyWithAFix()
{
    SentenceStore s;
    NMEAEpochAssembler assembler;
    QVERIFY(assembler.add(s(kGgaFix), kT0).valid);

    const NMEAEpochUpdate vtg = assembler.add(s(kVtg), kT0 + 10'000);
    QVERIFY(vtg.valid);
    QCOMPARE(vtg.source, quint32(NMEAEpochUpdate::DopOrVelocityUpdate));
    QVERIFY(qAbs(*vtg.epoch.speed - 10.8 * 0.2777777777777778) < 1e-9); // km/h wins over knots
    QCOMPARE(vtg.epoch.course, std::optional<double>(54.7));

    // Without the km/h field the knots are used; a course outside 0..360 is dropped.
    const NMEAEpochUpdate knots = assembler.add(s("GPVTG,400.0,T,,M,005.5,N,,K,A"), kT0 + 20'000);
    QVERIFY(qAbs(*knots.epoch.speed - 5.5 * 0.5144444444444445) < 1e-9);
    // The first VTG had set 54.7. The refused 400.0 clears that course; the older value is not
    // kept.
    QVERIFY(!knots.epoch.course);

    // The last three fields are PDOP 2.5, HDOP 1.3 and VDOP 2.1. The GGA had no VDOP, so that
    // value is taken, with the arrival time of this sentence.
    const NMEAEpochUpdate gsa = assembler.add(s("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"), kT0 + 30'000);
    QVERIFY(gsa.valid);
    QCOMPARE(gsa.epoch.hdop, std::optional<double>(0.9)); // the GGA's HDOP stays
    QCOMPARE(gsa.epoch.vdop, std::optional<double>(2.1));
    QCOMPARE(gsa.epoch.vdopTime, kT0 + 30'000);

    // After a no-fix status the same sentences change the epoch but publish nothing.
    QVERIFY(assembler.add(s(kGgaNoFix), kT0 + 40'000).valid);
    QVERIFY(!assembler.add(s(kVtg), kT0 + 50'000).valid);
    // More than 2 s after the epoch's last position sentence nothing is merged at all.
    QVERIFY(assembler.add(s(kGgaFix), kT0 + 60'000).valid);
    // 2'070'000 is 2.01 s after the GGA at 60'000, just over the limit. That GGA is needed first:
    // after the no-fix status a VTG is silent anyway, and the age limit would not be what is
    // tested.
    QVERIFY(!assembler.add(s(kVtg), kT0 + 2'070'000).valid);
}

// A GST does have a time of day, so it is matched by that time, and the age of the matching epoch
// decides whether it joins it or restarts it.
void NMEAEpochsTest::gstPairsWithItsEpochAndAgesItOut()
{
    SentenceStore s;
    NMEAEpochAssembler assembler;
    QVERIFY(assembler.add(s(kGgaFix), kT0).valid);
    const NMEAEpochUpdate paired = assembler.add(s(kGst), kT0 + 100'000);
    QVERIFY(paired.valid);
    QCOMPARE(paired.source, quint32(NMEAEpochUpdate::AccuracyUpdate));
    // The horizontal accuracy joins the two deviations as a root of squares: 0.023 and 0.020 give
    // about 0.0305.
    QVERIFY(qAbs(*paired.epoch.horizontalAccuracy - std::hypot(0.023, 0.020)) < 1e-12);
    QCOMPARE(paired.epoch.verticalAccuracy, std::optional<double>(0.031));
    // 4807.038 means 48 degrees and 7.038 minutes, that is 48.1173. The accuracy update repeats
    // the position of its epoch, so a reader gets both together.
    QVERIFY(qAbs(paired.epoch.latitude - (48.0 + 7.038 / 60.0)) < 1e-12);

    // A GST of another time of day opens its own slot and publishes nothing.
    QVERIFY(!assembler.add(s("GPGST,123518.00,0.006,0.023,0.020,273.6,0.023,0.020,0.031"), kT0 + 150'000).valid);

    // 2.5 s after the epoch's first sentence the GST starts that epoch afresh: nothing of the
    // old position is left to publish.
    QVERIFY(!assembler.add(s(kGst), kT0 + 2'500'000).valid);
    const NMEAEpoch *fresh = assembler.currentEpoch();
    QVERIFY(fresh);
    // NaN marks an epoch that has no position yet. It can still be the current one and hold
    // accuracies, so code reading currentEpoch() must check the latitude.
    QVERIFY(std::isnan(fresh->latitude));
    QCOMPARE(fresh->firstSeen, kT0 + 2'500'000);
    QVERIFY(fresh->horizontalAccuracy);

    // The GGA of that time arriving after its GST keeps the accuracies.
    const NMEAEpochUpdate gga = assembler.add(s(kGgaFix), kT0 + 2'600'000);
    QVERIFY(gga.valid);
    // This value was only in the GST. The GGA comes 0.1 s after the restart at 2'500'000, inside
    // the age limit, so it fills the same slot.
    QCOMPARE(gga.epoch.verticalAccuracy, std::optional<double>(0.031));
}

// The sentences arrive 1 ms apart, so none of the epochs is old enough to be restarted for its
// age. What remains as a reason for a fresh start is the reuse of the slot.
void NMEAEpochsTest::epochTableReusesTheOldestSlotWhenFull()
{
    SentenceStore s;
    NMEAEpochAssembler assembler;
    // 33 epochs within 2 s: the 33rd takes the slot of the first, which then starts afresh.
    for (int i = 0; i <= NMEAEpochAssembler::kSlotCount; ++i) {
        const QByteArray time = QByteArray::number(120000 + i) + ".00";
        QVERIFY(assembler.add(s("GPGLL,4807.038,N,01131.000,E," + time + ",A,A"), kT0 + i * 1000).valid);
    }
    const NMEAEpochUpdate again = assembler.add(s("GPGLL,4807.038,N,01131.000,E,120000.00,A,A"), kT0 + 40'000);
    // If the first epoch had kept its slot, firstSeen would still be kT0, as it is only 40 ms old.
    QCOMPARE(again.epoch.firstSeen, kT0 + 40'000);
    const NMEAEpochUpdate kept = assembler.add(s("GPGLL,4807.038,N,01131.000,E,120032.00,A,A"), kT0 + 41'000);
    // The epoch of 120032 was added in the last pass, at 32 * 1000, and is still held after
    // another slot was reused.
    QCOMPARE(kept.epoch.firstSeen, kT0 + 32'000);
}

// In valid rows a signalId of -1 means that the sentence has none. In rows with valid set to false
// the last two columns are placeholders that gsvParsing() does not compare.
void NMEAEpochsTest::gsvParsing_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("signalId");
    QTest::addColumn<int>("satellites");

    QTest::newRow("four satellites") << QByteArray("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00") << true << -1 << 4;
    // 11 satellites at four per sentence leave three for the last one, and the fourth group is
    // present but empty.
    QTest::newRow("last of three, three satellites")
        << QByteArray("GPGSV,3,3,11,22,42,067,42,24,14,311,43,27,05,244,00,,,,") << true << -1 << 3;
    // Two satellites take eight fields. The one field left over after them is the signal id, which
    // is hexadecimal: 1F in the next row is 31 and out of range.
    QTest::newRow("with signal id") << QByteArray("GAGSV,1,1,02,301,40,100,45,305,20,200,38,7") << true << 7 << 2;
    QTest::newRow("signal id above 15") << QByteArray("GAGSV,1,1,02,301,40,100,45,305,20,200,38,1F") << false << -1 << 0;
    QTest::newRow("nothing in view") << QByteArray("GLGSV,1,1,00") << true << -1 << 0;
    // Four satellites in view fit into one sentence, so a cycle of two contradicts the count.
    QTest::newRow("count does not fit in view") << QByteArray("GPGSV,2,1,04,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00") << false << -1 << 0;
    QTest::newRow("number above count") << QByteArray("GPGSV,1,2,02,03,03,111,00,04,15,270,00") << false << -1 << 0;
    // Two in view need two groups of four fields here, and only one is given.
    QTest::newRow("too few fields") << QByteArray("GPGSV,1,1,02,03,03,111,00") << false << -1 << 0;
    QTest::newRow("filler not empty") << QByteArray("GPGSV,1,1,01,03,03,111,00,04,,,") << false << -1 << 0;
    QTest::newRow("satellite number is text") << QByteArray("GPGSV,1,1,01,xx,03,111,00") << false << -1 << 0;
    QTest::newRow("satellite 0") << QByteArray("GPGSV,1,1,01,00,03,111,00") << false << -1 << 0;
    QTest::newRow("unknown talker") << QByteArray("XXGSV,1,1,01,03,03,111,00") << false << -1 << 0;
    QTest::newRow("GN number of no constellation") << QByteArray("GNGSV,1,1,01,99,03,111,00") << false << -1 << 0;
    QTest::newRow("in view above 256") << QByteArray("GPGSV,1,1,300,03,03,111,00") << false << -1 << 0;
}

void NMEAEpochsTest::gsvParsing()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, valid);
    QFETCH(int, signalId);
    QFETCH(int, satellites);
    SentenceStore s;
    const NMEAGSV gsv = NMEAUtils::parseGSV(s(body));
    QCOMPARE(gsv.valid, valid);
    if (valid) {
        QCOMPARE(gsv.signalId, signalId);
        QCOMPARE(gsv.satelliteCount, satellites);
    }
}

// The results are the code's own constellation numbers: 1 GPS, 2 GLONASS, 3 Galileo, 4 BeiDou, 5
// QZSS, 6 SBAS, 7 NavIC and 0 for unknown. They are not the NMEA system ids, as system 6 gives 7.
// The last column is the number inside the constellation.
void NMEAEpochsTest::constellationsAndNumbering_data()
{
    QTest::addColumn<QByteArray>("talker");
    QTest::addColumn<int>("systemId"); // -1: none
    QTest::addColumn<int>("number");   // -1: none
    QTest::addColumn<int>("constellation");
    QTest::addColumn<int>("normalized");

    QTest::newRow("GP") << QByteArray("GP") << -1 << 12 << 1 << 12;
    // SBAS numbers in the short range are shifted by 87, so 33 becomes 120, while 131 in the next
    // row is already in the long form and stays.
    QTest::newRow("GP SBAS 33") << QByteArray("GP") << -1 << 33 << 6 << 120;
    QTest::newRow("GP SBAS 131") << QByteArray("GP") << -1 << 131 << 6 << 131;
    // With talker GN and no system id the range of the number decides: 65 is GLONASS and loses 64,
    // 302 is Galileo and loses 300.
    QTest::newRow("GN GLONASS 65") << QByteArray("GN") << -1 << 65 << 2 << 1;
    QTest::newRow("GN Galileo 302") << QByteArray("GN") << -1 << 302 << 3 << 2;
    QTest::newRow("GN BeiDou 401") << QByteArray("GN") << -1 << 401 << 4 << 1;
    QTest::newRow("GN BeiDou 203") << QByteArray("GN") << -1 << 203 << 4 << 3;
    QTest::newRow("GN QZSS 193") << QByteArray("GN") << -1 << 193 << 5 << 1;
    QTest::newRow("GN system 6 NavIC") << QByteArray("GN") << 6 << 5 << 7 << 5;
    QTest::newRow("GN system 2 keeps 70") << QByteArray("GN") << 2 << 70 << 2 << 6;
    QTest::newRow("GN system 9") << QByteArray("GN") << 9 << 5 << 0 << 5;
    // A system id of 2 outranks the number: 40 stays with GLONASS and is not shifted, although it
    // would be SBAS under GPS.
    QTest::newRow("GN system 2 SBAS number") << QByteArray("GN") << 2 << 40 << 2 << 40;
    QTest::newRow("GN nothing") << QByteArray("GN") << -1 << -1 << 0 << 0;
    QTest::newRow("BD") << QByteArray("BD") << -1 << 7 << 4 << 7;
    QTest::newRow("PQ") << QByteArray("PQ") << -1 << 2 << 5 << 2;
    QTest::newRow("GI") << QByteArray("GI") << -1 << 3 << 7 << 3;
    QTest::newRow("other talker") << QByteArray("II") << -1 << 3 << 0 << 3;
}

void NMEAEpochsTest::constellationsAndNumbering()
{
    QFETCH(QByteArray, talker);
    QFETCH(int, systemId);
    QFETCH(int, number);
    QFETCH(int, constellation);
    QFETCH(int, normalized);
    const auto optional = [](int value) { return value < 0 ? std::nullopt : std::optional<qint32>(value); };
    QCOMPARE(constellationFor(std::string_view(talker.constData(), 2), optional(systemId), optional(number)), constellation);
    // The row without a number has nothing to normalize, so its last column is not compared.
    if (number >= 0) {
        QCOMPARE(normalizedSatelliteNumber(constellation, number), normalized);
    }
}

// The first cycle lacks its second sentence and the next one stops after sentence 1 of 2, so no
// satellite count may come out of either.
void NMEAEpochsTest::incompleteCycleNeverCounts()
{
    SentenceStore s;
    NMEASatelliteTracker tracker;
    QList<NMEASatelliteRow> rows = rowsOf(tracker, s,
                                          {"GLGSV,3,1,09,65,03,111,00,66,15,270,00,67,01,010,00,68,06,292,00",
                                           "GLGSV,3,3,09,73,42,067,42", "GLGSV,2,1,05,65,03,111,00,66,15,270,00,67,01,010,00,68,06,292,00"},
                                          kT0);
    QVERIFY(rows.isEmpty());
    // A due time is set although there is nothing to report. 1.1 s is past both the quiet time of
    // 150 ms and the limit of 1 s, so an empty result here is not a matter of waiting.
    QVERIFY(tracker.dueAt());
    QVERIFY(tracker.takeDue(kT0 + 1'100'000).isEmpty());
}

// Satellites are counted by constellation and normalized number, over all signals and talkers.
// Counting per sentence would give Galileo five instead of four.
void NMEAEpochsTest::satelliteOnTwoSignalsCountsOnce()
{
    SentenceStore s;
    NMEASatelliteTracker tracker;
    rowsOf(tracker, s,
           {"GAGSV,1,1,02,301,40,100,45,305,20,200,38,1", "GAGSV,1,1,02,301,40,100,45,306,20,200,38,7",
            // GN numbering: 65 is GLONASS satellite 1, 302 Galileo satellite 2
            "GNGSV,1,1,02,65,10,100,30,302,10,100,30"},
           kT0);
    // Exactly 150 ms after the last change the rows are already due. They come in the order of the
    // constellation numbers, not of arrival.
    const QList<NMEASatelliteRow> rows = tracker.takeDue(kT0 + 150'000);
    QCOMPARE(rows.size(), 2);
    // The fields are the constellation, the times of the last GSV cycle and GSA, the satellites in
    // view and those used. No GSA was seen, so that time is 0 and the used count is absent rather
    // than 0.
    QCOMPARE(rows[0], (NMEASatelliteRow{2, kT0, 0, 1, std::nullopt}));
    QCOMPARE(rows[1], (NMEASatelliteRow{3, kT0, 0, 4, std::nullopt})); // 1, 5, 6 and 2
}

// Fix mode 1 means no fix: the numbers 04 and 05 are in the sentence, yet the used count becomes 0
// and only its time is set.
void NMEAEpochsTest::gsaWithoutFixUpdatesUsedTimeOnly()
{
    SentenceStore s;
    NMEASatelliteTracker tracker;
    QVERIFY(tracker.add(s("GPGSA,A,1,04,05,,,,,,,,,,,,,"), kT0).changed);
    QList<NMEASatelliteRow> rows = tracker.takeDue(kT0 + 150'000);
    QCOMPARE(rows.size(), 2); // GPS and, through the GPS talker, SBAS
    QCOMPARE(rows[0], (NMEASatelliteRow{1, 0, kT0, 0, 0}));
    QCOMPARE(rows[1], (NMEASatelliteRow{6, 0, kT0, 0, 0}));

    // With a fix the numbers count; a GSA with a number of no constellation changes nothing.
    QVERIFY(tracker.add(s("GNGSA,A,3,04,05,44,,,,,,,,,,1.0,0.8,0.6,1"), kT0 + 200'000).changed);
    // A bad number refuses the whole sentence. Had the 04 before it been taken over, the GPS count
    // checked below would be 1 and not 2.
    QVERIFY(!tracker.add(s("GNGSA,A,3,04,xx,,,,,,,,,,,1.0,0.8,0.6,1"), kT0 + 210'000).changed);
    rows = tracker.takeDue(kT0 + 400'000);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].satellitesUsed, std::optional<qint32>(2));
    QCOMPARE(rows[1].satellitesUsed, std::optional<qint32>(1)); // 44 is SBAS under system 1
}

// Each change moves the quiet deadline 150 ms on, but never further than 1 s after the first
// unreported change.
void NMEAEpochsTest::rowsAreDueAtMostOneSecondAfterTheFirstChange()
{
    SentenceStore s;
    NMEASatelliteTracker tracker;
    QVERIFY(tracker.add(s("GPGSA,A,3,07,,,,,,,,,,,,1.0,0.8,0.6"), kT0).changed);
    qint64 now = kT0 + 100'000;
    QList<NMEASatelliteRow> rows;
    // A cycle restarting every 100 ms never leaves 150 ms of quiet.
    while (rows.isEmpty() && now < kT0 + 3'000'000) {
        rows = tracker.add(s("GPGSV,2,1,05,07,03,111,00,08,15,270,00,09,01,010,00,10,06,292,00"), now).rows;
        now += 100'000;
    }
    // The loop adds 100'000 once more after the call that returned the rows, so it is taken off
    // again here.
    QCOMPARE(now - 100'000, kT0 + 1'000'000);
    // The GSV cycle never completed, so its time and count are still 0. Only the GSA from the
    // start is reported.
    QCOMPARE(rows.first(), (NMEASatelliteRow{1, 0, kT0, 0, 1}));
    // The sentence that released the rows is itself a change and starts the next wait.
    QCOMPARE(tracker.dueAt(), std::optional<qint64>(kT0 + 1'000'000 + 150'000));
}

// A new time of day in a position sentence means that the receiver has begun its next round, so
// complete cycles are handed out at once, here 20 ms after the GSV.
void NMEAEpochsTest::newPositionTimeReportsCompleteCycles()
{
    SentenceStore s;
    NMEASatelliteTracker tracker;
    QVERIFY(tracker.add(s(kGgaFix), kT0).rows.isEmpty()); // nothing collected yet
    QVERIFY(tracker.add(s("GPGSV,1,1,01,07,03,111,00"), kT0 + 10'000).changed);
    QVERIFY(tracker.add(s(kGgaFix), kT0 + 20'000).rows.isEmpty()); // the same time
    // Time 123520 follows 123519. The missing fix does not matter, as only the time is needed.
    const QList<NMEASatelliteRow> rows = tracker.add(s(kGgaNoFix), kT0 + 30'000).rows;
    QCOMPARE(rows.size(), 2);
    // The row has the arrival time of the GSV, not that of the GGA that released it.
    QCOMPARE(rows[0], (NMEASatelliteRow{1, kT0 + 10'000, 0, 1, std::nullopt}));
    QCOMPARE(rows[1].constellation, 6);
    QVERIFY(!tracker.dueAt());
}

// The main function creates a QCoreApplication without a GUI. The moc output is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(NMEAEpochsTest)
#include "tst_NMEAEpochs.moc"
