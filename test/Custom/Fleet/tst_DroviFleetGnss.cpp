// The fleet's GNSS table with scripted aircraft on loopback UDP links: each receiver's state from
// the fix type of its GPS_RAW_INT / GPS2_RAW, the 5000 ms freshness boundary on a manual clock,
// the second receiver, lost links, values out of range and aircraft that leave while the table
// is being updated.

#include "../../Vehicle/VehicleTestSupport.h"
#include "DroviFleetController.h"
#include "Fact.h"
#include "Fleet/DroviGnssModel.h"
#include "ManualRuntimeScheduler.h"
#include "VehicleGPSFactGroup.h"
#include "VehicleLinkManager.h"

#include <QtTest/QSignalSpy>

#include <cmath>
#include <limits>

namespace FleetGnssTestSupport {

/// One GPS_RAW_INT (or GPS2_RAW) as the aircraft sends it.
struct RawReport
{
    // These follow MAVLink's GPS_FIX_TYPE numbers: 3 is a 3D fix, 5 RTK float and 6 RTK fixed. The
    // tests change this field most and leave the others at their defaults.
    uint8_t fixType = 3;
    uint8_t satellites = 14;
    uint16_t eph = 80;       ///< HDOP * 100; UINT16_MAX: unknown
    // Millimetres on the wire and metres in the table, so the defaults 1200 and 2500 are expected
    // back as 1.2 and 2.5.
    uint32_t hAccMm = 1200;  ///< 0: unknown
    uint32_t vAccMm = 2500;
};

// Builds the complete map, so comparing it with the model's summary also fails on a missing or an
// extra key, not just on a wrong count.
QVariantMap summaryOf(qint64 aircraft, qint64 online, qint64 fixed, qint64 floating, qint64 stale)
{
    return {
        {QStringLiteral("aircraft"), aircraft}, {QStringLiteral("online"), online}, {QStringLiteral("fixed"), fixed},
        {QStringLiteral("floating"), floating}, {QStringLiteral("stale"), stale},
    };
}

} // namespace FleetGnssTestSupport

using FleetGnssTestSupport::RawReport;
using FleetGnssTestSupport::summaryOf;

// The test slots share one station, one manual clock and two aircraft, and Qt Test runs them in
// the order they are declared. That order matters: receiversBeforeAnyReport needs a silent fleet,
// and the tests up to secondReceiverListedOnceItSpeaks count on Bravo not having reported a
// position. A test that connects a third aircraft has to take it out again, because others expect
// exactly two rows.
class DroviFleetGnssTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void emptyFleet();
    void receiversBeforeAnyReport();
    void stateFollowsFixType_data();
    void stateFollowsFixType();
    void staleAfter5000Ms_data();
    void staleAfter5000Ms();
    void summaryPublishedOnlyOnChange();
    void secondReceiverListedOnceItSpeaks();
    void wireValuesOutOfRange_data();
    void wireValuesOutOfRange();
    void readingsOutOfRangeAreEmpty_data();
    void readingsOutOfRangeAreEmpty();
    void refreshTicksOnlyWhileWatched();
    void lostLinkShowsOffline();
    void streamedFixThenSilence();
    void sameVehicleAddedTwice();
    void aircraftLeavingDuringAnUpdate();

private:
    DroviGnssModel *_model() const { return _fleet->gnssModel(); }
    // Gives -1 when the vehicle has no row, which the tests also use to check that an aircraft has
    // gone.
    int _rowOf(uint vehicleId) const;
    QVariantMap _receiver(uint vehicleId, int receiver) const;
    QVariantList _receivers(uint vehicleId) const;
    /// Sends the report and waits until the station's receiver group has taken it.
    bool _report(VehicleTestSupport::LinkedVehicle &aircraft, const RawReport &report, int receiver = 1);
    /// Moves the clock until the model's next one-second refresh is `msBeforeTick` ms away.
    void _placeBeforeTick(qint64 msBeforeTick);

    // Declared before the controller that is given its address, so it is destroyed after it. Time
    // in the model moves by the advanceMs calls alone, while waits for link traffic run on real
    // time; a report therefore arrives at a known model time however long the network takes.
    ManualRuntimeScheduler _clock;
    // The clock's reading in microseconds when the controller was made; refreshes are taken to
    // fall on whole periods counted from here.
    qint64 _modelStartUs = 0;
    std::unique_ptr<DroviFleetController> _fleet;
    VehicleTestSupport::LinkedVehicle _alpha;
    VehicleTestSupport::LinkedVehicle _bravo;
};

void DroviFleetGnssTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_DroviFleetGnss");
    // Read directly before the controller is built. The manual clock does not move in between, so
    // this is also the model's own starting time.
    _modelStartUs = _clock.nowUs();
    _fleet = std::make_unique<DroviFleetController>(MultiVehicleManager::instance(), nullptr, &_clock);
    QVERIFY(_fleet->gnssModel());
    // The controller is the model's QObject parent, so resetting the controller in cleanupTestCase
    // deletes the model too.
    QCOMPARE(_fleet->gnssModel()->parent(), _fleet.get());

    ScriptedVehicle::Options alpha;
    alpha.systemId = 21;
    // Alpha is connected before Bravo, and the tests rely on that order: row 0 is vehicle 21 and
    // row 1 is vehicle 22.
    QVERIFY(_alpha.start(alpha, QStringLiteral("GNSS link A")));
    ScriptedVehicle::Options bravo;
    bravo.systemId = 22;
    QVERIFY(_bravo.start(bravo, QStringLiteral("GNSS link B")));
}

void DroviFleetGnssTest::cleanupTestCase()
{
    // The controller goes first, as its model still follows the manager and the vehicles that the
    // station reset then takes down.
    _fleet.reset();
    QVERIFY(VehicleTestSupport::resetStation());
}

// Looks the row up afresh on each call instead of keeping an index, since rows move when an
// aircraft leaves.
int DroviFleetGnssTest::_rowOf(uint vehicleId) const
{
    for (int row = 0; row < _model()->rowCount(); ++row) {
        if (_model()->data(_model()->index(row), DroviGnssModel::VehicleIdRole).toUInt() == vehicleId) {
            return row;
        }
    }
    return -1;
}

QVariantList DroviFleetGnssTest::_receivers(uint vehicleId) const
{
    // For an unknown vehicle the row is -1, the index is invalid and data gives an empty variant,
    // so the caller gets an empty list and no error.
    return _model()->data(_model()->index(_rowOf(vehicleId)), DroviGnssModel::ReceiversRole).toList();
}

QVariantMap DroviFleetGnssTest::_receiver(uint vehicleId, int receiver) const
{
    // Matches on the map's own "receiver" number, 1 or 2, not on its place in the list. With no
    // match the result is an empty map, whose values all read as invalid.
    for (const QVariant &map : _receivers(vehicleId)) {
        if (map.toMap().value(QStringLiteral("receiver")).toInt() == receiver) {
            return map.toMap();
        }
    }
    return {};
}

bool DroviFleetGnssTest::_report(VehicleTestSupport::LinkedVehicle &aircraft, const RawReport &report, int receiver)
{
    VehicleGPSFactGroup *const group = (receiver == 1) ? aircraft.vehicle->gpsFactGroup() : aircraft.vehicle->gps2FactGroup();
    // The spy is connected before the message is sent, so an early arrival cannot be missed. It
    // listens for the report itself and not for a changed value, because many tests send the same
    // values twice in a row.
    QSignalSpy taken(group, &VehicleGPSFactGroup::positionReported);
    // Position, altitude and vertical dilution are fixed; only the fields of RawReport vary.
    // GPS2_RAW has its differential-correction and yaw fields ahead of the accuracies, so its
    // arguments are not in the same order as those of GPS_RAW_INT and the two calls cannot share
    // one list.
    aircraft.scripted->send([&](uint32_t system, uint8_t component, uint8_t channel, mavlink_message_t *message) {
        if (receiver == 1) {
            (void) mavlink_msg_gps_raw_int_pack_chan(system, component, channel, message, 0, report.fixType, 473977420, 85455940, 488000,
                                                     report.eph, 120, 0, UINT16_MAX, report.satellites, 0, report.hAccMm, report.vAccMm,
                                                     0, 0, 0);
        } else {
            (void) mavlink_msg_gps2_raw_pack_chan(system, component, channel, message, 0, report.fixType, 473977420, 85455940, 488000,
                                                  report.eph, 120, 0, UINT16_MAX, report.satellites, 0, 0, 0, 0, report.hAccMm,
                                                  report.vAccMm, 0, 0);
        }
    });
    // Runs the event loop for up to 5 s of real time and gives false if nothing arrives. The
    // model's clock stands still meanwhile, so the report's age starts from the time the clock was
    // left at.
    return taken.wait(5000);
}

void DroviFleetGnssTest::_placeBeforeTick(qint64 msBeforeTick)
{
    const qint64 period = DroviGnssModel::kRefreshIntervalMs;
    // How many milliseconds of the current refresh period have already gone by, from 0 to 999 with
    // a period of one second.
    const qint64 phase = ((_clock.nowUs() - _modelStartUs) / 1000) % period;
    // The phase from which msBeforeTick more milliseconds end on a whole period. For 4999 it is
    // 1000 - 999 = 1, for 5001 it is 999, and for 5000 the outer remainder turns 1000 into 0.
    const qint64 wanted = (period - (msBeforeTick % period)) % period;
    // Moves forward only, by less than one period. From phase 250 to phase 1 the step is (1 - 250
    // + 1000) % 1000 = 751 ms, so a refresh may run on the way; call this before sending the
    // report whose age is to be measured.
    _clock.advanceMs((wanted - phase + period) % period);
}

void DroviFleetGnssTest::emptyFleet()
{
    // Built without a manager, so there is no source of aircraft and the model has to answer from
    // an empty table.
    const DroviGnssModel empty(nullptr, nullptr, &_clock);
    QCOMPARE(empty.rowCount(), 0);
    QCOMPARE(empty.summary(), summaryOf(0, 0, 0, 0, 0));
    QCOMPARE(empty.data(empty.index(0), DroviGnssModel::VehicleIdRole), QVariant());

    const QList<QByteArray> roles = {"vehicleId", "online", "receivers", "primaryState"};
    QCOMPARE(empty.roleNames().size(), roles.size());
    for (int i = 0; i < roles.size(); ++i) {
        // Qt::UserRole is 256, so the model's roles start one above it. The numbers are written
        // out here so that reordering the roles shows up as a failure.
        QCOMPARE(empty.roleNames().value(257 + i), roles.at(i));
    }
}

void DroviFleetGnssTest::receiversBeforeAnyReport()
{
    // Rows in order of arrival; online, nothing reported yet.
    QCOMPARE(_model()->rowCount(), 2);
    // A list model has no children, so asking for rows below a valid index must give 0 and not the
    // fleet size again.
    QCOMPARE(_model()->rowCount(_model()->index(0)), 0);
    QCOMPARE(_model()->data(_model()->index(0), DroviGnssModel::VehicleIdRole), QVariant(21u));
    QCOMPARE(_model()->data(_model()->index(1), DroviGnssModel::VehicleIdRole), QVariant(22u));
    QCOMPARE(_model()->data(_model()->index(2), DroviGnssModel::VehicleIdRole), QVariant());
    QCOMPARE(_model()->data(_model()->index(0), Qt::DisplayRole), QVariant());
    QCOMPARE(_model()->summary(), summaryOf(2, 2, 0, 0, 0));

    for (const uint id : {21u, 22u}) {
        const int row = _rowOf(id);
        QCOMPARE(_model()->data(_model()->index(row), DroviGnssModel::OnlineRole).toBool(), true);
        QCOMPARE(_model()->data(_model()->index(row), DroviGnssModel::PrimaryStateRole).toString(), QStringLiteral("waiting"));
        // Only the first receiver: the second never reported and has no correction rate.
        QCOMPARE(_receivers(id).size(), 1);
        const QVariantMap first = _receiver(id, 1);
        QCOMPARE(first.value("reported").toBool(), false);
        QCOMPARE(first.value("fresh").toBool(), false);
        QCOMPARE(first.value("state").toString(), QStringLiteral("waiting"));
        QCOMPARE(first.value("stateText").toString(), QStringLiteral("Waiting for GPS report"));
        QCOMPARE(first.value("fixType").toInt(), -1);
        QCOMPARE(first.value("fixText").toString(), QStringLiteral("Unknown fix (-1)"));
        for (const char *key : {"ageMs", "satellites", "horizontalAccuracy", "verticalAccuracy", "hdop", "rtkRate", "rtkBaseline",
                                "rtkSatellites"}) {
            // The key has to be present with an invalid value. Checking the value alone would also
            // pass for a missing key, as QVariantMap::value gives an invalid variant for both.
            QVERIFY2(first.contains(key) && !first.value(key).isValid(), key);
        }
    }
}

// Covers each fix type from 0 to 8 and two numbers beyond them. Those two must fall to "no-fix"
// and keep their number in the text, so that an unfamiliar value never counts as a position.
void DroviFleetGnssTest::stateFollowsFixType_data()
{
    QTest::addColumn<int>("fixType");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("fixText");

    QTest::newRow("0 no GPS") << 0 << "no-fix" << "No GPS";
    QTest::newRow("1 no fix") << 1 << "no-fix" << "No fix";
    QTest::newRow("2 2D fix counts as no fix") << 2 << "no-fix" << "2D fix";
    QTest::newRow("3 3D") << 3 << "positioned" << "3D fix";
    QTest::newRow("4 DGPS") << 4 << "positioned" << "DGPS";
    QTest::newRow("5 RTK float") << 5 << "float" << "RTK float";
    QTest::newRow("6 RTK fixed") << 6 << "fixed" << "RTK fixed";
    QTest::newRow("7 static") << 7 << "positioned" << "Static fix";
    QTest::newRow("8 PPP") << 8 << "positioned" << "PPP";
    QTest::newRow("9 unknown") << 9 << "no-fix" << "Unknown fix (9)";
    QTest::newRow("200 absurd") << 200 << "no-fix" << "Unknown fix (200)";
}

void DroviFleetGnssTest::stateFollowsFixType()
{
    QFETCH(int, fixType);
    QFETCH(QString, state);
    QFETCH(QString, fixText);

    RawReport report;
    report.fixType = static_cast<uint8_t>(fixType);
    QVERIFY(_report(_alpha, report));
    // One full period guarantees that a refresh falls after the report, whatever phase the clock
    // was in when it arrived.
    _clock.advanceMs(DroviGnssModel::kRefreshIntervalMs);

    const QVariantMap first = _receiver(21, 1);
    QCOMPARE(first.value("reported").toBool(), true);
    QCOMPARE(first.value("fresh").toBool(), true);
    QCOMPARE(first.value("fixType").toInt(), fixType);
    QCOMPARE(first.value("fixText").toString(), fixText);
    QCOMPARE(first.value("state").toString(), state);
    QCOMPARE(first.value("stateText").toString(), fixText);
    // The expected values are the report's defaults after scaling: HDOP 80 / 100 = 0.8, and 1200
    // mm and 2500 mm as 1.2 m and 2.5 m. The satellite count is a double as well, like the other
    // readings.
    QCOMPARE(first.value("satellites"), QVariant(14.0));
    QCOMPARE(first.value("hdop"), QVariant(0.8));
    QCOMPARE(first.value("horizontalAccuracy"), QVariant(1.2));
    QCOMPARE(first.value("verticalAccuracy"), QVariant(2.5));
    // The phase is not set here, so the refresh may have seen the report at any age up to one
    // period; only the upper limit can be checked.
    QVERIFY(first.value("ageMs").toLongLong() <= DroviGnssModel::kRefreshIntervalMs);
    QCOMPARE(_model()->data(_model()->index(_rowOf(21)), DroviGnssModel::PrimaryStateRole).toString(), state);

    // Bravo never reported and stays waiting.
    QCOMPARE(_receiver(22, 1).value("state").toString(), QStringLiteral("waiting"));
    // The summary counts only RTK fixed and RTK float by fix. A plain 3D fix or no fix leaves both
    // at 0, while both aircraft stay online.
    QCOMPARE(_model()->summary(), summaryOf(2, 2, state == "fixed" ? 1 : 0, state == "float" ? 1 : 0, 0));
}

// The limit is inclusive: an age of exactly 5000 ms is still fresh and 5001 ms is not. The 60 s
// row shows that the state holds long after the change.
void DroviFleetGnssTest::staleAfter5000Ms_data()
{
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("stateText");

    QTest::newRow("4999 ms: fresh") << qint64(4999) << "fixed" << "RTK fixed";
    QTest::newRow("5000 ms: still fresh") << qint64(5000) << "fixed" << "RTK fixed";
    QTest::newRow("5001 ms: stale") << qint64(5001) << "stale" << "GPS report stale";
    QTest::newRow("60 s: stale") << qint64(60000) << "stale" << "GPS report stale";
}

void DroviFleetGnssTest::staleAfter5000Ms()
{
    QFETCH(qint64, ageMs);
    QFETCH(QString, state);
    QFETCH(QString, stateText);

    // The report lands so that a refresh falls exactly `ageMs` after it.
    _placeBeforeTick(ageMs);
    RawReport report;
    report.fixType = 6;
    QVERIFY(_report(_alpha, report));
    // Ends exactly on a refresh. For 4999 ms the report arrived at phase 1, and 1 + 4999 = 5000 is
    // a whole number of periods, so the age in the table is exact and not up to a second behind.
    _clock.advanceMs(ageMs);

    const QVariantMap first = _receiver(21, 1);
    QCOMPARE(first.value("ageMs").toLongLong(), ageMs);
    QCOMPARE(first.value("state").toString(), state);
    QCOMPARE(first.value("stateText").toString(), stateText);
    QCOMPARE(first.value("fresh").toBool(), state != "stale");
    QCOMPARE(first.value("reported").toBool(), true);
    // A stale receiver keeps what it last said.
    QCOMPARE(first.value("fixType").toInt(), 6);
    QCOMPARE(first.value("fixText").toString(), QStringLiteral("RTK fixed"));
    QCOMPARE(first.value("satellites"), QVariant(14.0));
    const bool stale = (state == "stale");
    // A stale receiver moves from the fixed count to the stale count and is never in both; its
    // aircraft stays online because the link is still up.
    QCOMPARE(_model()->summary(), summaryOf(2, 2, stale ? 0 : 1, 0, stale ? 1 : 0));
}

void DroviFleetGnssTest::summaryPublishedOnlyOnChange()
{
    // The report lands half a period before a refresh: refreshes see it 500, 1500, ... ms old.
    _placeBeforeTick(500);
    RawReport report;
    report.fixType = 5;
    QVERIFY(_report(_alpha, report));
    _clock.advanceMs(DroviGnssModel::kRefreshIntervalMs);
    QCOMPARE(_model()->summary(), summaryOf(2, 2, 0, 1, 0));

    // Bravo's row (still waiting) is the same map on every tick: no row change, no summary.
    QSignalSpy summary(_model(), &DroviGnssModel::summaryChanged);
    QSignalSpy rows(_model(), &QAbstractItemModel::dataChanged);
    _clock.advanceMs(DroviGnssModel::kRefreshIntervalMs);
    QCOMPARE(summary.count(), 0);
    for (const QList<QVariant> &change : rows) {
        QCOMPARE(change.at(0).toModelIndex().row(), _rowOf(21));  // its age moved on
    }

    // Silence: float turns stale at the first refresh past 5000 ms (5500 ms), and only then is
    // the summary published.
    _clock.advanceMs(3 * DroviGnssModel::kRefreshIntervalMs);
    // The report is now 1000 + 1000 + 3000 = 5000 ms old, the last age that counts as fresh, so
    // nothing has been published yet.
    QCOMPARE(summary.count(), 0);
    _clock.advanceMs(DroviGnssModel::kRefreshIntervalMs);
    QCOMPARE(summary.count(), 1);
    QCOMPARE(_model()->summary(), summaryOf(2, 2, 0, 0, 1));
}

void DroviFleetGnssTest::secondReceiverListedOnceItSpeaks()
{
    // The tests before this one have sent nothing from Bravo, so only its first receiver is
    // listed.
    QCOMPARE(_receivers(22).size(), 1);

    // A correction rate alone lists the second receiver, still waiting for its first position.
    Fact *const rate = _bravo.vehicle->gps2FactGroup()->rtkRate();
    // Waits on the rate and not on positionReported, because GPS2_RTK carries no position.
    QSignalSpy rateTaken(rate, &Fact::rawValueChanged);
    _bravo.scripted->send([](uint32_t system, uint8_t component, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_gps2_rtk_pack_chan(system, component, channel, message, 0, 1, 0, 0, 0, 2, 11, 0, 3000, 4000, 0, 0, 0);
    });
    // The baseline is sent as components of 3000, 4000 and 0 mm; its length is the square root of
    // 3² + 4² in metres, which gives the 5.0 expected below. The rate of 2 and the 11 satellites
    // come through unscaled.
    QVERIFY(rateTaken.wait(5000));
    _clock.advanceMs(DroviGnssModel::kRefreshIntervalMs);
    QCOMPARE(_receivers(22).size(), 2);
    QVariantMap second = _receiver(22, 2);
    QCOMPARE(second.value("reported").toBool(), false);
    QCOMPARE(second.value("state").toString(), QStringLiteral("waiting"));
    QCOMPARE(second.value("rtkRate"), QVariant(2.0));
    QCOMPARE(second.value("rtkSatellites"), QVariant(11.0));
    QCOMPARE(second.value("rtkBaseline"), QVariant(5.0));
    // The 11 satellites belong to the correction message; the receiver's own count stays empty
    // until it sends a position report.
    QVERIFY(!second.value("satellites").isValid());

    // Its own fix does not change the aircraft's primary state.
    RawReport report;
    report.fixType = 6;
    QVERIFY(_report(_bravo, report, 2));
    _clock.advanceMs(DroviGnssModel::kRefreshIntervalMs);
    second = _receiver(22, 2);
    QCOMPARE(second.value("state").toString(), QStringLiteral("fixed"));
    QCOMPARE(second.value("fixText").toString(), QStringLiteral("RTK fixed"));
    QCOMPARE(_receiver(22, 1).value("state").toString(), QStringLiteral("waiting"));
    QCOMPARE(_model()->data(_model()->index(_rowOf(22)), DroviGnssModel::PrimaryStateRole).toString(), QStringLiteral("waiting"));
    // The fixed count goes by the first receiver, so an aircraft whose second receiver alone has
    // an RTK fix is not counted.
    QCOMPARE(_model()->summary().value("fixed").toLongLong(), 0);
}

void DroviFleetGnssTest::wireValuesOutOfRange_data()
{
    QTest::addColumn<int>("satellites");
    QTest::addColumn<int>("eph");
    QTest::addColumn<uint>("hAccMm");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");

    // In GPS_RAW_INT the largest value of eph and of the satellite count means unknown, while for
    // accuracy 0 does. An unknown HDOP or accuracy must give an empty cell and not 655.35 or a
    // perfect 0 m.
    QTest::newRow("HDOP unknown") << 14 << int(UINT16_MAX) << 1200u << "hdop" << QVariant();
    QTest::newRow("horizontal accuracy unknown") << 14 << 80 << 0u << "horizontalAccuracy" << QVariant();
    QTest::newRow("254 satellites passed on") << 254 << 80 << 1200u << "satellites" << QVariant(254.0);
    // The receiver group reads MAVLink's "unknown" count as zero satellites.
    QTest::newRow("satellites unknown") << 255 << 80 << 1200u << "satellites" << QVariant(0.0);
}

void DroviFleetGnssTest::wireValuesOutOfRange()
{
    QFETCH(int, satellites);
    QFETCH(int, eph);
    QFETCH(uint, hAccMm);
    QFETCH(QString, key);
    QFETCH(QVariant, expected);

    RawReport report;
    report.fixType = 6;
    report.satellites = static_cast<uint8_t>(satellites);
    report.eph = static_cast<uint16_t>(eph);
    report.hAccMm = hAccMm;
    QVERIFY(_report(_alpha, report));
    _clock.advanceMs(DroviGnssModel::kRefreshIntervalMs);
    const QVariantMap first = _receiver(21, 1);
    // Tells an empty reading from a missing one; the comparison after it could not, since both
    // give an invalid variant.
    QVERIFY(first.contains(key));
    QCOMPARE(first.value(key), expected);
    // The fix itself is untouched by the odd values.
    QCOMPARE(first.value("state").toString(), QStringLiteral("fixed"));
}

void DroviFleetGnssTest::readingsOutOfRangeAreEmpty_data()
{
    QTest::addColumn<QString>("fact");
    QTest::addColumn<double>("value");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("horizontal accuracy NaN") << "horizontalAccuracy" << nan;
    QTest::newRow("horizontal accuracy negative") << "horizontalAccuracy" << -0.5;
    QTest::newRow("vertical accuracy infinite") << "verticalAccuracy" << infinity;
    QTest::newRow("HDOP NaN") << "hdop" << nan;
    QTest::newRow("HDOP negative") << "hdop" << -1.0;
    QTest::newRow("vertical accuracy negative") << "verticalAccuracy" << -2.0;
}

// Writes to the Fact directly, because the unsigned integers of the message cannot carry NaN,
// infinity or a negative number.
void DroviFleetGnssTest::readingsOutOfRangeAreEmpty()
{
    QFETCH(QString, fact);
    QFETCH(double, value);

    RawReport report;
    report.fixType = 5;
    QVERIFY(_report(_alpha, report));
    // The name serves twice: it finds the Fact in the receiver group, and further down it is the
    // key in the receiver's map.
    Fact *const reading = _alpha.vehicle->gpsFactGroup()->getFact(fact);
    QVERIFY(reading);
    // Has to follow the report, which would otherwise overwrite it, and come before the refresh
    // that reads it.
    reading->setRawValue(value);
    _clock.advanceMs(DroviGnssModel::kRefreshIntervalMs);

    const QVariantMap first = _receiver(21, 1);
    QVERIFY(first.contains(fact));
    QVERIFY2(!first.value(fact).isValid(), qPrintable(first.value(fact).toString()));
    QCOMPARE(first.value("state").toString(), QStringLiteral("float"));
}

void DroviFleetGnssTest::refreshTicksOnlyWhileWatched()
{
    // A table nobody shows (the fleet pages closed) keeps no clock running, yet what is read of
    // it is the present state.
    ManualRuntimeScheduler clock;
    // A second model on the same vehicles but with a clock of its own, so the tasks counted here
    // are this model's alone and the shared clock is not moved.
    DroviGnssModel model(MultiVehicleManager::instance(), nullptr, &clock);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(clock.pendingTasks(), 0);
    RawReport report;
    report.fixType = 6;
    QVERIFY(_report(_alpha, report));
    QCOMPARE(model.summary(), summaryOf(2, 2, 1, 0, 0));
    clock.advanceMs(DroviGnssModel::kFreshMs + 1);
    // The clock has passed five refresh periods and run nothing. The summary on the next line
    // still says stale, so the age is worked out when it is read.
    QCOMPARE(clock.ranTasks(), 0);
    QCOMPARE(model.summary(), summaryOf(2, 2, 0, 0, 1));
    QCOMPARE(model.data(model.index(0), DroviGnssModel::PrimaryStateRole).toString(), QStringLiteral("stale"));

    {
        // Shown: refreshed once a second, a change published by the tick that sees it.
        QSignalSpy summary(&model, &DroviGnssModel::summaryChanged);
        QCOMPARE(clock.pendingTasks(), 1);
        QVERIFY(_report(_alpha, report));
        clock.advanceMs(DroviGnssModel::kRefreshIntervalMs);
        QCOMPARE(summary.count(), 1);
        QCOMPARE(model.summary(), summaryOf(2, 2, 1, 0, 0));
        clock.advanceMs(DroviGnssModel::kFreshMs + DroviGnssModel::kRefreshIntervalMs);
        // In these 6000 ms the report goes from 1000 to 7000 ms old. The refresh at 5000 ms still
        // finds it fresh and the one at 6000 ms finds it stale, which makes exactly one more
        // publication.
        QCOMPARE(summary.count(), 2);
        QCOMPARE(clock.pendingTasks(), 1);
    }
    // No longer shown: the tick after the last listener left is the last.
    clock.advanceMs(DroviGnssModel::kRefreshIntervalMs);
    QCOMPARE(clock.pendingTasks(), 0);
    QVERIFY(_report(_alpha, report));
    QCOMPARE(model.summary(), summaryOf(2, 2, 1, 0, 0));
}

void DroviFleetGnssTest::lostLinkShowsOffline()
{
    // An aircraft that heartbeats only when told, with a short silence threshold.
    VehicleTestSupport::LinkedVehicle charlie;
    ScriptedVehicle::Options options;
    options.systemId = 23;
    // With no automatic heartbeat, the loss and the return happen when the test wants them and not
    // on a timer.
    options.heartbeatIntervalMs = 0;
    QVERIFY(charlie.start(options, QStringLiteral("GNSS link C")));
    QCOMPARE(_rowOf(23), 2);
    VehicleLinkManager *const links = charlie.vehicle->vehicleLinkManager();

    RawReport report;
    report.fixType = 6;
    QVERIFY(_report(charlie, report));
    _clock.advanceMs(DroviGnssModel::kRefreshIntervalMs);
    QCOMPARE(_receiver(23, 1).value("state").toString(), QStringLiteral("fixed"));
    // The counts are compared with these values and not with fixed numbers, because Alpha's state
    // is left over from earlier tests.
    const qint64 fixedBefore = _model()->summary().value("fixed").toLongLong();
    const qint64 onlineBefore = _model()->summary().value("online").toLongLong();

    // The loss is shown at once, without waiting for a tick.
    QSignalSpy lost(links, &VehicleLinkManager::communicationLostChanged);
    // A check every 50 ms with a 200 ms limit. The link manager measures silence in real time, so
    // the loss comes while the model's clock stands still, and the offline state below cannot be
    // the work of a refresh.
    links->setCommLostTiming(50, 200);
    QVERIFY(lost.wait(10000));
    QVERIFY(links->communicationLost());
    QCOMPARE(_model()->data(_model()->index(_rowOf(23)), DroviGnssModel::OnlineRole).toBool(), false);
    const QVariantMap first = _receiver(23, 1);
    QCOMPARE(first.value("state").toString(), QStringLiteral("offline"));
    QCOMPARE(first.value("stateText").toString(), QStringLiteral("Disconnected"));
    QCOMPARE(first.value("fresh").toBool(), false);
    // Losing the link hides the state but does not erase the last report, which is why the fix can
    // come back later without a new one.
    QCOMPARE(first.value("reported").toBool(), true);
    QCOMPARE(_model()->summary().value("online").toLongLong(), onlineBefore - 1);
    QCOMPARE(_model()->summary().value("fixed").toLongLong(), fixedBefore - 1);

    // Back with the next heartbeat; its last report is still recent on the model's clock.
    lost.clear();
    charlie.scripted->sendHeartbeat();
    QVERIFY(lost.wait(10000));
    QVERIFY(!links->communicationLost());
    QCOMPARE(_receiver(23, 1).value("state").toString(), QStringLiteral("fixed"));
    // A limit of one hour keeps the now silent aircraft from being reported lost again before it
    // is disconnected.
    links->setCommLostTiming(VehicleLinkManager::commLostCheckIntervalMs, 3600000);

    LinkManager::instance()->disconnectLink(charlie.config->link());
    // The removal goes through the event loop, so the row is waited for; the tests that follow
    // need the fleet back at two.
    QTRY_COMPARE_WITH_TIMEOUT(_rowOf(23), -1, 10000);
}

void DroviFleetGnssTest::streamedFixThenSilence()
{
    // An aircraft streaming its telemetry (GPS_RAW_INT among it) at 20 Hz.
    VehicleTestSupport::LinkedVehicle echo;
    ScriptedVehicle::Options options;
    options.systemId = 25;
    QVERIFY(echo.start(options, QStringLiteral("GNSS link E")));
    Fact *const lock = echo.vehicle->gpsFactGroup()->lock();
    Fact *const satellites = echo.vehicle->gpsFactGroup()->count();
    echo.scripted->flightState().gpsFixType = 5;
    echo.scripted->setTelemetryRate(20);
    // Waits on the Fact and not on positionReported, since in a running stream the next signal
    // might belong to a report sent before the fix type was changed.
    QTRY_COMPARE_WITH_TIMEOUT(lock->rawValue().toInt(), 5, 5000);
    _clock.advanceMs(DroviGnssModel::kRefreshIntervalMs);
    QCOMPARE(_receiver(25, 1).value("state").toString(), QStringLiteral("float"));
    QCOMPARE(_receiver(25, 1).value("satellites"), QVariant(double(echo.scripted->flightState().satellites)));

    echo.scripted->flightState().gpsFixType = 6;
    QTRY_COMPARE_WITH_TIMEOUT(lock->rawValue().toInt(), 6, 5000);
    // Place the clock so that a refresh falls 5001 ms after the reports that follow.
    _placeBeforeTick(5001);
    // The stream stops; one last report behind it marks the end of what is on its way.
    echo.scripted->setTelemetryRate(0);
    RawReport last;
    last.fixType = 6;
    // A marker: 99 differs from the count the stream sends, so once the Fact reads 99 the reports
    // queued ahead of it have been handled and none can arrive later to renew the age.
    last.satellites = 99;
    echo.scripted->send([&](uint32_t system, uint8_t component, uint8_t channel, mavlink_message_t *message) {
        (void) mavlink_msg_gps_raw_int_pack_chan(system, component, channel, message, 0, last.fixType, 473977420, 85455940, 488000,
                                                 last.eph, 120, 0, UINT16_MAX, last.satellites, 0, last.hAccMm, last.vAccMm, 0, 0, 0);
    });
    QTRY_COMPARE_WITH_TIMEOUT(satellites->rawValue().toInt(), 99, 5000);

    // The clock was at phase 999, so this step ends there again and the last refresh on the way
    // saw an age of 4001 ms. The single millisecond after it brings the refresh at 5001 ms.
    _clock.advanceMs(5000);
    QCOMPARE(_receiver(25, 1).value("state").toString(), QStringLiteral("fixed"));
    _clock.advanceMs(1);
    QCOMPARE(_receiver(25, 1).value("state").toString(), QStringLiteral("stale"));
    QCOMPARE(_receiver(25, 1).value("ageMs").toLongLong(), 5001);

    LinkManager::instance()->disconnectLink(echo.config->link());
    QTRY_COMPARE_WITH_TIMEOUT(_rowOf(25), -1, 10000);
}

void DroviFleetGnssTest::sameVehicleAddedTwice()
{
    QCOMPARE(_model()->rowCount(), 2);
    // Repeats the manager's signal by hand for an aircraft that is already listed; the model has
    // to recognise it and not add a second row.
    emit MultiVehicleManager::instance()->vehicleAdded(_alpha.vehicle);
    QCOMPARE(_model()->rowCount(), 2);

    // A model made later lists the connected aircraft in the manager's order.
    const DroviGnssModel late(MultiVehicleManager::instance(), nullptr, &_clock);
    QCOMPARE(late.rowCount(), 2);
    QCOMPARE(late.data(late.index(0), DroviGnssModel::VehicleIdRole), QVariant(21u));
    QCOMPARE(late.data(late.index(1), DroviGnssModel::VehicleIdRole), QVariant(22u));
    QCOMPARE(late.summary().value("aircraft").toLongLong(), 2);
}

void DroviFleetGnssTest::aircraftLeavingDuringAnUpdate()
{
    VehicleTestSupport::LinkedVehicle delta;
    ScriptedVehicle::Options options;
    options.systemId = 24;
    QVERIFY(delta.start(options, QStringLiteral("GNSS link D")));
    const int deltaRow = _rowOf(24);
    QCOMPARE(deltaRow, 2);
    RawReport report;
    report.fixType = 6;
    QVERIFY(_report(delta, report));
    QVERIFY(_report(_alpha, report));
    _clock.advanceMs(DroviGnssModel::kRefreshIntervalMs);
    // Alpha and Delta are both fixed, so the count must fall to 1 when Delta goes.
    QCOMPARE(_model()->summary().value("fixed").toLongLong(), 2);

    // A view that reacts to Delta's row change by closing Delta (the user's close), while the
    // refresh is still walking the rows: the manager drops the vehicle there and then.
    QPointer<Vehicle> vehicle = delta.vehicle;
    LinkInterface *const link = delta.config->link();
    delta.scripted->stop();
    bool closed = false;
    // Runs synchronously inside the model's own signal, so Delta's row is gone before the refresh
    // gets control back. The model therefore cannot rely on a row number or a vehicle pointer it
    // took before emitting. The flag stops a later signal for the same row number from closing
    // twice.
    const QMetaObject::Connection reaction =
        connect(_model(), &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &topLeft) {
            if (!closed && (topLeft.row() == deltaRow)) {
                closed = true;
                vehicle->vehicleLinkManager()->closeVehicle();
                QCOMPARE(_rowOf(24), -1);
                LinkManager::instance()->disconnectLink(link);
            }
        });
    QSignalSpy summary(_model(), &DroviGnssModel::summaryChanged);
    // Delta's age grows by a second, which changes its row and sets off the reaction above.
    _clock.advanceMs(DroviGnssModel::kRefreshIntervalMs);
    QVERIFY(closed);
    // The summary published last counts only the rows that are left.
    QVERIFY(!summary.isEmpty());
    QCOMPARE(_model()->summary(), summaryOf(2, 2, 1, 0, 0));
    // The row disappears at once, but the vehicle object is destroyed later from the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle, 10000);
    // The lambda refers to local variables of this method, whereas its context object lives on for
    // the whole run.
    disconnect(reaction);

    QCOMPARE(_rowOf(24), -1);
    QCOMPARE(_model()->rowCount(), 2);
    QCOMPARE(_model()->summary(), summaryOf(2, 2, 1, 0, 0));
    for (int row = 0; row < _model()->rowCount(); ++row) {
        QVERIFY(_model()->data(_model()->index(row), DroviGnssModel::VehicleIdRole).isValid());
    }
    // Ticks after it change nothing more about the fleet.
    _clock.advanceMs(DroviGnssModel::kRefreshIntervalMs);
    // Alpha's report is 3000 ms old by now, within the 5000 ms limit, so it still counts as fixed.
    QCOMPARE(_model()->summary(), summaryOf(2, 2, 1, 0, 0));
}

// Runs the slots under a QCoreApplication, with no display needed. The moc output is included
// after it because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(DroviFleetGnssTest)
#include "tst_DroviFleetGnss.moc"
