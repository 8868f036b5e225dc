// The simulator launcher's start request: the input checks in their order, the refusal of the
// shipped placeholder manifest, the remembered parameters with their defaults and the one-time
// backup, and the session states of an accepted start and its stop.

#include "../Vehicle/VehicleTestSupport.h"
#include "DroviSitlComponents.h"
#include "DroviSitlController.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

#include <limits>

namespace {

// The tests read and write these keys through QSettings directly, so what a start leaves behind is
// checked independently of lastStart(). Both lie under the DroviSITL group that init() clears.
const QString kStart = QStringLiteral("DroviSITL/start");
const QString kBackup = QStringLiteral("DroviSITL/startBeforeFleet");
// Compared character for character, en dash included, so a change of wording in the launcher has
// to be repeated here.
const QString kPositionError = QStringLiteral("Enter a valid model, position, AMSL altitude and heading.");
const QString kFleetError = QStringLiteral("Choose 1–16 aircraft and a spacing between 1 and 1000 m.");
// NaN compares false with every number, so a range check written as "below minimum or above
// maximum" would let it through. The NaN rows in startChecks_data() guard against that.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

/// A manifest that passes every rule (its addresses are never fetched here).
QString soundManifestPath()
{
    // Static, so the folder and its one manifest last until the process exits. The path stays
    // valid for each controller, and only the first call has to write the file.
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("manifest.json"));
    if (!QFile::exists(path)) {
        QJsonArray entries;
        for (const char *name : {"ArduCopter", "ArduPlane", "cygwin1", "cygstdc++-6", "cyggcc_s-seh-1", "cygiconv-2", "cygintl-8",
                                 "copter.parm", "quadplane.parm"}) {
            // The digest only needs the right shape here: 64 hexadecimal characters, the length of
            // a SHA-256 value written as text.
            entries.append(QJsonObject{{"name", name}, {"url", QStringLiteral("https://127.0.0.1:9/%1").arg(name)}, {"bytes", 10},
                                       {"sha256", QString(64, QLatin1Char('a'))}});
        }
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QJsonDocument(entries).toJson());
        }
    }
    return path;
}

/// A launcher reading a sound manifest: accepted starts go on to the component check, which
/// records its calls and does nothing else.
class AcceptingSitlController : public DroviSitlController
{
public:
    // The manifest path belongs to the process, not to this object. Destroying one instance resets
    // it for the others still alive, so start an accepting launcher before a sibling goes out of
    // scope, or create a new one. The base constructor has already run when the path is set, so
    // these tests also rely on the manifest being read no earlier than the start.
    AcceptingSitlController() { DroviSitlComponents::setManifestPathForTesting(soundManifestPath()); }
    ~AcceptingSitlController() override { DroviSitlComponents::setManifestPathForTesting(QString()); }
    int componentChecks = 0;

protected:
    // Nothing reports a result back, so an accepted session stays in "preparing" until stop() or
    // destruction. The counter tells a start that got this far from one refused earlier.
    void beginComponentCheck() override { ++componentChecks; }
};

// A missing key and a value that is not a map both come back as an empty map. Tests that care
// whether a key exists therefore use contains() instead.
QVariantMap stored(const QString &key)
{
    return QSettings().value(key).toMap();
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs the tests in declaration order.
// A slot ending in _data supplies the rows for the test of the same name.
class DroviSitlControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void startChecks_data();
    void startChecks();
    void lastStartDefaults_data();
    void lastStartDefaults();
    void acceptedStartRunsUntilStopped();
    void rememberedStartKeepsOneBackup();
    void existingStartIsBackedUpOnce();
    void oneSimulationPerProcess();
    void refusedWhileAircraftConnected();
};

void DroviSitlControllerTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_DroviSitlController");
}

// Qt Test calls this before each test function and again before each data row. Removing the group
// drops both keys, so "nothing remembered" checks hold whatever ran before.
void DroviSitlControllerTest::init()
{
    QSettings settings;
    settings.remove(QStringLiteral("DroviSITL"));
}

// A failed check makes a test function return early, so refusedWhileAircraftConnected() may end
// before its own reset. This one still runs then.
void DroviSitlControllerTest::cleanupTestCase()
{
    QVERIFY(VehicleTestSupport::resetStation());
}

void DroviSitlControllerTest::startChecks_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<double>("heading");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<QString>("message");

    // The shipped manifest names no downloads on this platform: a sound request is refused there.
    const QString accepted = QStringLiteral("The simulation component manifest is invalid.");
    // These rows pass the input checks and fail at the next stage, so the message shows how far a
    // request got. Every row thus ends in a refusal, and startChecks() can make the same
    // assertions for all of them.
    QTest::newRow("defaults") << 0 << 31.2304 << 121.4737 << 15.0 << 90.0 << 1 << 20.0 << accepted;
    // Packs several limits into one row: -90, 180, -1000, heading 0, count 16 and spacing 1000 are
    // all still allowed.
    QTest::newRow("VTOL, bounds") << 1 << -90.0 << 180.0 << -1000.0 << 0.0 << 16 << 1000.0 << accepted;
    // The heading range is half-open: 359.99 passes while 360 is refused below, since it would be
    // the same direction as 0. The other ranges include both ends.
    QTest::newRow("upper bounds") << 0 << 90.0 << -180.0 << 10000.0 << 359.99 << 2 << 1.0 << accepted;
    QTest::newRow("model 2") << 2 << 0.0 << 0.0 << 0.0 << 0.0 << 1 << 20.0 << kPositionError;
    QTest::newRow("model -1") << -1 << 0.0 << 0.0 << 0.0 << 0.0 << 1 << 20.0 << kPositionError;
    QTest::newRow("heading 360") << 0 << 0.0 << 0.0 << 0.0 << 360.0 << 1 << 20.0 << kPositionError;
    QTest::newRow("heading below 0") << 0 << 0.0 << 0.0 << 0.0 << -0.01 << 1 << 20.0 << kPositionError;
    // From here each out-of-range row is wrong in one field only, by a small step, so a failure
    // points at that field's limit.
    QTest::newRow("latitude past 90") << 0 << 90.0001 << 0.0 << 0.0 << 0.0 << 1 << 20.0 << kPositionError;
    QTest::newRow("longitude past -180") << 0 << 0.0 << -180.0001 << 0.0 << 0.0 << 1 << 20.0 << kPositionError;
    QTest::newRow("altitude below -1000") << 0 << 0.0 << 0.0 << -1000.01 << 0.0 << 1 << 20.0 << kPositionError;
    QTest::newRow("altitude past 10000") << 0 << 0.0 << 0.0 << 10000.01 << 0.0 << 1 << 20.0 << kPositionError;
    QTest::newRow("NaN latitude") << 0 << kNaN << 0.0 << 0.0 << 0.0 << 1 << 20.0 << kPositionError;
    QTest::newRow("infinite longitude") << 0 << 0.0 << kInf << 0.0 << 0.0 << 1 << 20.0 << kPositionError;
    QTest::newRow("infinite altitude") << 0 << 0.0 << 0.0 << -kInf << 0.0 << 1 << 20.0 << kPositionError;
    QTest::newRow("NaN heading") << 0 << 0.0 << 0.0 << 0.0 << kNaN << 1 << 20.0 << kPositionError;
    // Count 17 alone gives the fleet message, as the "count 17" row shows. Getting the position
    // message here proves which check runs first.
    QTest::newRow("position checked before count") << 0 << kNaN << 0.0 << 0.0 << 0.0 << 17 << 20.0 << kPositionError;
    QTest::newRow("count 0") << 0 << 0.0 << 0.0 << 0.0 << 0.0 << 0 << 20.0 << kFleetError;
    QTest::newRow("count 17") << 0 << 0.0 << 0.0 << 0.0 << 0.0 << 17 << 20.0 << kFleetError;
    // The spacing is checked even for a single aircraft.
    QTest::newRow("spacing 0.5") << 0 << 0.0 << 0.0 << 0.0 << 0.0 << 1 << 0.5 << kFleetError;
    QTest::newRow("spacing past 1000") << 0 << 0.0 << 0.0 << 0.0 << 0.0 << 3 << 1000.01 << kFleetError;
    QTest::newRow("NaN spacing") << 0 << 0.0 << 0.0 << 0.0 << 0.0 << 1 << kNaN << kFleetError;
}

void DroviSitlControllerTest::startChecks()
{
    QFETCH(int, model);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, altitude);
    QFETCH(double, heading);
    QFETCH(int, count);
    QFETCH(double, spacing);
    QFETCH(QString, message);

    DroviSitlController controller;
    QVERIFY(controller.canStart());
    // Attached just before the call, so it counts only the notifications of this start.
    QSignalSpy changed(&controller, &DroviSitlController::changed);
    QVERIFY(!controller.startFleet(model, latitude, longitude, altitude, heading, count, spacing));
    QCOMPARE(controller.message(), message);
    QCOMPARE(controller.state(), QStringLiteral("failed"));
    QVERIFY(!controller.active());
    QVERIFY(controller.canStart());
    // State and message change under one notification; a separate signal for each would fail here.
    QCOMPARE(changed.count(), 1);
    // A refused start remembers nothing.
    QVERIFY(!QSettings().contains(kStart));
    // This covers the rows refused for the manifest too, so the parameters may be written only
    // after the manifest has been accepted.
    QVERIFY(!QSettings().contains(kBackup));
}

void DroviSitlControllerTest::lastStartDefaults_data()
{
    QTest::addColumn<QVariant>("storedValue");
    QTest::addColumn<QVariantMap>("expected");

    const QVariantMap defaults = {{"model", 0}, {"latitude", 31.2304}, {"longitude", 121.4737}, {"altitude", 15},
                                  {"heading", 90}, {"count", 1}, {"spacing", 20.0}};
    QTest::newRow("nothing stored") << QVariant() << defaults;
    // A string converts to an empty map, so each key falls back to its default.
    QTest::newRow("not a map") << QVariant(QStringLiteral("damaged")) << defaults;

    const QVariantMap older = {{"model", 1}, {"latitude", 10.5}, {"longitude", -20.25}, {"altitude", 100.0}, {"heading", 45.0}};
    QVariantMap olderFilled = older;
    olderFilled.insert("count", 1);
    olderFilled.insert("spacing", 20.0);
    QTest::newRow("stored before count and spacing") << QVariant(older) << olderFilled;

    QVariantMap extra = defaults;
    // Differs from the default of 1, so the row also shows that a stored value wins over the
    // default.
    extra.insert("count", 4);
    extra.insert("comment", QStringLiteral("kept"));
    QTest::newRow("unknown keys pass through") << QVariant(extra) << extra;
}

void DroviSitlControllerTest::lastStartDefaults()
{
    QFETCH(QVariant, storedValue);
    QFETCH(QVariantMap, expected);
    // An invalid variant means "leave the key absent", which is not the same as storing an empty
    // value.
    if (storedValue.isValid()) {
        QSettings().setValue(kStart, storedValue);
    }
    DroviSitlController controller;
    const QVariantMap lastStart = controller.lastStart();
    // QVariantMap sorts its keys, so insertion order does not matter. Comparing the key lists
    // catches surplus keys, which the loop over the expected entries would miss.
    QCOMPARE(lastStart.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Compared as text because a number's type may differ between the two sides: integer 15
        // and double 15.0 both give "15".
        QCOMPARE(lastStart.value(it.key()).toString(), it.value().toString());
    }
}

void DroviSitlControllerTest::acceptedStartRunsUntilStopped()
{
    AcceptingSitlController controller;
    QSignalSpy changed(&controller, &DroviSitlController::changed);
    QVERIFY(controller.start(1, 47.5, 8.25, 400.0, 270.0));
    QVERIFY(controller.active());
    QVERIFY(!controller.canStart());
    QCOMPARE(controller.state(), QStringLiteral("preparing"));
    QCOMPARE(controller.message(), QStringLiteral("Checking simulation components…"));
    QCOMPARE(controller.componentChecks, 1);
    // start() is a fleet of one with the usual spacing.
    const QVariantMap remembered = stored(kStart);
    QCOMPARE(remembered.value("count").toInt(), 1);
    QCOMPARE(remembered.value("spacing").toDouble(), 20.0);
    QCOMPARE(remembered.value("model").toInt(), 1);
    QCOMPARE(remembered.value("heading").toDouble(), 270.0);
    // With all seven keys stored, lastStart() has no default to fill in and returns the map
    // unchanged.
    QCOMPARE(controller.lastStart(), remembered);

    // A second start while active is ignored without a word.
    changed.clear();
    // The arguments are valid, so only the running session can cause this refusal. Unlike other
    // refusals, it must leave state and message alone.
    QVERIFY(!controller.startFleet(0, 1.0, 1.0, 1.0, 1.0, 1, 20.0));
    QCOMPARE(controller.state(), QStringLiteral("preparing"));
    QCOMPARE(controller.message(), QStringLiteral("Checking simulation components…"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(controller.componentChecks, 1);

    controller.stop();
    QVERIFY(!controller.active());
    QCOMPARE(controller.state(), QStringLiteral("idle"));
    QCOMPARE(controller.message(), QStringLiteral("Simulation stopped."));
    QVERIFY(controller.canStart());
    // Stopping an idle launcher is allowed and leaves the message as it was.
    controller.stop();
    QCOMPARE(controller.message(), QStringLiteral("Simulation stopped."));
}

void DroviSitlControllerTest::rememberedStartKeepsOneBackup()
{
    AcceptingSitlController controller;
    // First start on a fresh machine: only the start itself is stored.
    QVERIFY(controller.startFleet(0, 1.0, 2.0, 3.0, 4.0, 2, 30.0));
    // Needed between the starts, because an active launcher refuses the next one.
    controller.stop();
    const QVariantMap first = stored(kStart);
    QCOMPARE(first.value("latitude").toDouble(), 1.0);
    QVERIFY(!QSettings().contains(kBackup));

    // Second start: the first start's value is kept as the backup.
    QVERIFY(controller.startFleet(0, 5.0, 6.0, 7.0, 8.0, 3, 40.0));
    controller.stop();
    QCOMPARE(stored(kBackup), first);
    QCOMPARE(stored(kStart).value("latitude").toDouble(), 5.0);

    // Later starts never touch the backup again.
    QVERIFY(controller.startFleet(1, 9.0, 10.0, 11.0, 12.0, 4, 50.0));
    controller.stop();
    // The latitudes went 1, 5, 9. The backup still holds the map with 1, not the one with 5 that
    // the third start replaced.
    QCOMPARE(stored(kBackup), first);
    QCOMPARE(stored(kStart).value("count").toInt(), 4);
}

void DroviSitlControllerTest::existingStartIsBackedUpOnce()
{
    const QVariantMap older = {{"model", 1}, {"latitude", -33.5}, {"longitude", 151.0}, {"altitude", 50.0}, {"heading", 10.0},
                               {"note", QStringLiteral("older version")}};
    QSettings().setValue(kStart, older);
    AcceptingSitlController controller;
    QVERIFY(controller.startFleet(0, 1.0, 2.0, 3.0, 4.0, 1, 20.0));
    controller.stop();
    // The whole earlier map is copied, including the key the launcher does not know.
    QCOMPARE(stored(kBackup), older);
    // The new start keeps the keys it does not set.
    QCOMPARE(stored(kStart).value("note").toString(), QStringLiteral("older version"));
    QCOMPARE(stored(kStart).value("latitude").toDouble(), 1.0);
}

void DroviSitlControllerTest::oneSimulationPerProcess()
{
    AcceptingSitlController running;
    // A plain launcher, showing that the running session is shared across instances and not
    // tracked per object.
    DroviSitlController other;
    QVERIFY(running.start(0, 1.0, 2.0, 3.0, 4.0));
    QVERIFY(!other.canStart());
    QCOMPARE(other.startBlocker(), QStringLiteral("Disconnect all aircraft before starting a simulation."));
    // A launcher's own session is no blocker for itself: the text stays empty although canStart()
    // is false while it is active.
    QCOMPARE(running.startBlocker(), QString());
    QVERIFY(!other.start(0, 1.0, 2.0, 3.0, 4.0));
    // Not the manifest message, so the blocker is checked before the manifest.
    QCOMPARE(other.message(), QStringLiteral("Disconnect all aircraft before starting a simulation."));
    running.stop();
    QVERIFY(other.canStart());

    // A launcher destroyed while it runs frees the process's simulation slot.
    {
        // Destroyed at the closing brace while still active, with no stop() call, so the
        // destructor has to release the slot.
        AcceptingSitlController closing;
        QVERIFY(closing.start(0, 1.0, 2.0, 3.0, 4.0));
    }
    QVERIFY(other.canStart());
}

void DroviSitlControllerTest::refusedWhileAircraftConnected()
{
    VehicleTestSupport::LinkedVehicle aircraft;
    QVERIFY(aircraft.start(ScriptedVehicle::Options{}, QStringLiteral("SITL test link")));
    // Created after the aircraft connected, so the launcher must notice vehicles already present
    // and not just later arrivals.
    AcceptingSitlController controller;
    QVERIFY(!controller.canStart());
    QCOMPARE(controller.startBlocker(), QStringLiteral("Disconnect all aircraft before starting a simulation."));
    // Position, fleet size and manifest are all acceptable here, which leaves the connected
    // aircraft as the only reason to refuse.
    QVERIFY(!controller.start(0, 1.0, 2.0, 3.0, 4.0));
    QCOMPARE(controller.state(), QStringLiteral("failed"));
    QCOMPARE(controller.message(), QStringLiteral("Disconnect all aircraft before starting a simulation."));
    QCOMPARE(controller.componentChecks, 0);
    QVERIFY(!QSettings().contains(kStart));

    // canStart follows the vehicle list.
    QSignalSpy changed(&controller, &DroviSitlController::changed);
    aircraft.scripted->stop();
    QVERIFY(VehicleTestSupport::resetStation());
    // Only the presence of a notification matters; how many the disconnection causes is left open.
    QVERIFY(changed.count() > 0);
    QVERIFY(controller.canStart());
    // Once they have gone the refusal is withdrawn: nothing blocks and nothing stale is shown.
    QCOMPARE(controller.startBlocker(), QString());
    // The launcher leaves "failed" by itself here, with no call to start() or stop() in between.
    QCOMPARE(controller.state(), QStringLiteral("idle"));
    QCOMPARE(controller.message(), QString());
}

// Supplies main(). The moc file is included after it because the Q_OBJECT class is declared in
// this source file and not in a header.
QTEST_MAIN(DroviSitlControllerTest)
#include "tst_DroviSitlController.moc"
