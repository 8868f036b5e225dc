/*
 * Checks the words and lists a user reads about the receiver by comparing whole strings and lists
 * with the expected ones. Most tests pass hand-built inputs to plain functions; the table-driven
 * ones take their rows from the slot of the same name ending in _data. The overflow warning is an
 * object with memory, so its tests depend on the order of update, clock and reset calls. The port
 * tests feed invented ports in, so the machine's real serial ports don't matter.
 */
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include "GPSOutputOverflowWarning.h"
#include "GPSReceiverPortList.h"
#include "GPSReceiverStatusText.h"
#include "ManualRuntimeScheduler.h"

using OverflowSession = GPSReceiverStatusText::OverflowSession;
using Port = SerialPortManager::Port;

// Needed to store the inputs in a test data column and to fetch them again.
Q_DECLARE_METATYPE(GPSReceiverStatusInputs)

namespace {

// The default board class is RTK, so port("/dev/ttyUSB0") alone already gives a detection
// candidate without an identity. Ports that share a stableId stand for several interfaces of one
// device.
Port port(const QString &location, MOXSerialPortInfo::BoardClass boardClass = MOXSerialPortInfo::RtkGps, const QString &stableId = QString(),
          const QString &description = QString(), const QString &boardName = QString(), bool bootloader = false)
{
    Port p;
    p.systemLocation = location;
    // Takes the part after the last slash: "/dev/ttyACM0" gives "ttyACM0". A location without a
    // slash is used whole.
    p.portName = location.section(QLatin1Char('/'), -1);
    p.boardClass = boardClass;
    p.stableId = stableId;
    p.description = description;
    p.boardName = boardName;
    p.isBootloader = bootloader;
    return p;
}

// Leaves passive unset, so the base mode decides the sentence. In the rows below 0 is survey-in, 1
// a fixed position and 2 averaging.
GPSReceiverStatusInputs connectedBase(int baseMode, bool surveyActive = false)
{
    GPSReceiverStatusInputs inputs;
    inputs.connected = true;
    inputs.liveSession = true;
    inputs.baseMode = baseMode;
    inputs.surveyActive = surveyActive;
    return inputs;
}

} // namespace

// How the receiver's state reads: the status sentence and the summary label by the first
// matching condition, the overflow warning with its 30 s hold on the scheduler's clock, and the
// serial port lists from an injected port list.
class GPSReceiverPresentationTest : public QObject
{
    Q_OBJECT

private slots:
    void statusText_data();
    void statusText();
    void summaryLabel_data();
    void summaryLabel();
    void detectedReceiver();
    void overflowTexts();
    void overflowHeldAfterLastGrowth();
    void overflowReset();
    void portEntries();
    void rtkCandidates_data();
    void rtkCandidates();
    void baudRates();
};

// Where several conditions hold at once, the row shows which of them wins, so the order of the
// checks in statusText() can't be changed freely.
void GPSReceiverPresentationTest::statusText_data()
{
    QTest::addColumn<GPSReceiverStatusInputs>("inputs");
    QTest::addColumn<QString>("text");

    GPSReceiverStatusInputs passive;
    passive.connected = true;
    passive.liveSession = true;
    passive.passive = true;
    passive.baseMode = 1; // ignored for a passive session
    // Copied before forwarding is set, so the two passive rows differ in that one input.
    GPSReceiverStatusInputs forwarding = passive;
    forwarding.forwarding = true;
    QTest::newRow("passive, forwarding") << forwarding << "Passive receiver connected; forwarding its RTCM";
    QTest::newRow("passive, position only") << passive << "Passive receiver connected; position only";
    QTest::newRow("averaging") << connectedBase(2, true) << "Receiver-managed averaging — no accuracy guarantee";
    QTest::newRow("fixed, even while the survey fact is set") << connectedBase(1, true) << "Fixed position";
    QTest::newRow("survey-in running") << connectedBase(0, true) << "Survey-In active";
    QTest::newRow("survey-in finished") << connectedBase(0, false) << "Receiver connected";

    GPSReceiverStatusInputs starting;
    starting.liveSession = true;
    // Set together with a live session to show that the session's own text wins over "Connecting
    // automatically...".
    starting.reconnecting = true;
    QTest::newRow("session starting") << starting << "Connecting to receiver...";
    // Streaming into a row copies the inputs, so changing this object now leaves the "session
    // starting" row as it was.
    starting.automatic = true;
    QTest::newRow("session identifying") << starting << "Identifying receiver...";
    GPSReceiverStatusInputs waiting;
    waiting.reconnecting = true;
    QTest::newRow("reconnecting") << waiting << "Connecting automatically...";
    QTest::newRow("idle") << GPSReceiverStatusInputs() << QString();
}

void GPSReceiverPresentationTest::statusText()
{
    QFETCH(GPSReceiverStatusInputs, inputs);
    QFETCH(QString, text);
    QCOMPARE(GPSReceiverStatusText::statusText(inputs), text);
}

// Lists each fix type twice, without a session and in a passive one, because both take the label
// from the fix. That gives 20 rows, and the three base rows show where the role takes over.
void GPSReceiverPresentationTest::summaryLabel_data()
{
    QTest::addColumn<bool>("liveSession");
    QTest::addColumn<bool>("passive");
    QTest::addColumn<bool>("surveyActive");
    QTest::addColumn<int>("fixType");
    QTest::addColumn<QString>("label");

    // 0, 7 and -3 have no label. Such values must end in an empty text, not in a neighbouring
    // label.
    const QList<QPair<int, QString>> fixes = {
        { 0, QString() }, { 1, "No fix" }, { 2, "2D" }, { 3, "3D" }, { 4, "DGPS" }, { 5, "Float" }, { 6, "Fixed" }, { 7, QString() }, { 8, "DR" }, { -3, QString() },
    };
    for (const auto &[fix, label] : fixes) {
        QTest::addRow("no session, fix %d", fix) << false << false << false << fix << label;
        // The survey flag is set here on purpose: a passive session must ignore it, otherwise
        // these rows would read "Survey".
        QTest::addRow("passive session, fix %d", fix) << true << true << true << fix << label;
    }
    // Fix 6 would read "Fixed" in a passive session. For a base the survey state decides first,
    // and the fix type isn't shown at all.
    QTest::newRow("base surveying") << true << false << true << 6 << "Survey";
    QTest::newRow("base done") << true << false << false << 6 << "Base";
    QTest::newRow("base, fix unknown") << true << false << false << 0 << "Base";
}

// Leaves connected at its default in all rows, so the label has to follow from the session, role,
// survey and fix alone.
void GPSReceiverPresentationTest::summaryLabel()
{
    QFETCH(bool, liveSession);
    QFETCH(bool, passive);
    QFETCH(bool, surveyActive);
    QFETCH(int, fixType);
    QFETCH(QString, label);
    GPSReceiverStatusInputs inputs;
    inputs.liveSession = liveSession;
    inputs.passive = passive;
    inputs.surveyActive = surveyActive;
    inputs.fixType = fixType;
    QCOMPARE(GPSReceiverStatusText::summaryLabel(inputs), label);
}

// A passive session names family and protocol, a configured base the manufacturer alone.
void GPSReceiverPresentationTest::detectedReceiver()
{
    // Nothing detected gives an empty text, not a placeholder.
    QCOMPARE(GPSReceiverStatusText::detectedReceiver(std::nullopt, true), QString());
    QCOMPARE(GPSReceiverStatusText::detectedReceiver(GPSType::ublox, true), GPSTypes::displayName(GPSType::ublox));
    // " (" is where the protocol part of the display name begins. Checking for it keeps the
    // comparison above from passing with a name that lacks the protocol.
    QVERIFY(GPSReceiverStatusText::detectedReceiver(GPSType::ublox, true).contains(QLatin1String(" (")));
    QCOMPARE(GPSReceiverStatusText::detectedReceiver(GPSType::ublox, false), GPSTypes::manufacturerName(GPSType::ublox));
    QVERIFY(!GPSReceiverStatusText::detectedReceiver(GPSType::septentrio, false).contains(QLatin1String(" (")));
}

// The advice depends on the session: a passive one loses data rather than corrections, and a base
// already using compact corrections isn't told to turn them on.
void GPSReceiverPresentationTest::overflowTexts()
{
    QCOMPARE(GPSReceiverStatusText::overflowWarning(OverflowSession::Passive),
             "The receiver produces more output than the connection carries, so data is being lost. Use a higher baud rate or reduce the receiver's output.");
    QCOMPARE(GPSReceiverStatusText::overflowWarning(OverflowSession::CompactBase),
             "The receiver produces more output than the connection carries, so corrections are being lost. Use a higher baud rate.");
    const QString base = "The receiver produces more output than the connection carries, so corrections are being lost. Use a higher baud rate or turn on Compact RTCM corrections (MSM4).";
    QCOMPARE(GPSReceiverStatusText::overflowWarning(OverflowSession::Base), base);
    // Without a known session kind the text falls back to that of an ordinary base, so a warning
    // is never blank.
    QCOMPARE(GPSReceiverStatusText::overflowWarning(OverflowSession::None), base);
}

// The warning stays until 30 s after the last growth; an unchanged count does not extend it.
void GPSReceiverPresentationTest::overflowHeldAfterLastGrowth()
{
    // The timeline is: count 100 at 0 s, 250 at 20 s, still 250 at 40 s. The hold from the last
    // growth ends at 20 + 30 = 50 s. Had the unchanged count extended it, the warning would last
    // until 70 s.
    ManualRuntimeScheduler scheduler;
    GPSOutputOverflowWarning warning(&scheduler);
    QSignalSpy changes(&warning, &GPSOutputOverflowWarning::textChanged);

    // A count of 0 on the first update is no growth, so nothing is shown and nothing is signalled.
    warning.update(0, OverflowSession::Base);
    QVERIFY(warning.text().isEmpty());
    QCOMPARE(changes.count(), 0);

    warning.update(100, OverflowSession::Base);
    QCOMPARE(warning.text(), GPSReceiverStatusText::overflowWarning(OverflowSession::Base));
    QCOMPARE(changes.count(), 1);

    scheduler.advanceMs(20000);
    warning.update(250, OverflowSession::Base); // grows: the 30 s start again
    scheduler.advanceMs(20000);
    warning.update(250, OverflowSession::Base); // unchanged: no new hold
    QVERIFY(!warning.text().isEmpty());
    // Stops at 49.999 s, one millisecond before the end, and the next step reaches it. Together
    // they fix the hold at exactly 30 s.
    scheduler.advanceMs(9999);
    QVERIFY(!warning.text().isEmpty());
    scheduler.advanceMs(1);
    QVERIFY(warning.text().isEmpty());
    // One signal when the text appeared and one when it went. The growth to 250 left the text as
    // it was and so sent none.
    QCOMPARE(changes.count(), 2);

    // The same count again after the warning went does not bring it back.
    warning.update(250, OverflowSession::Base);
    QVERIFY(warning.text().isEmpty());
}

// A reset ends the old session completely: the text, the running hold and the remembered count all
// go.
void GPSReceiverPresentationTest::overflowReset()
{
    ManualRuntimeScheduler scheduler;
    GPSOutputOverflowWarning warning(&scheduler);
    warning.update(10, OverflowSession::Passive);
    QCOMPARE(warning.text(), GPSReceiverStatusText::overflowWarning(OverflowSession::Passive));
    warning.reset();
    QVERIFY(warning.text().isEmpty());
    // Created after the reset, so the change to an empty text isn't counted and a signal would
    // have to come from a hold that was left running.
    QSignalSpy changes(&warning, &GPSOutputOverflowWarning::textChanged);
    // Goes past the end of the old 30 s hold.
    scheduler.advanceMs(31000);
    QCOMPARE(changes.count(), 0);
    // After a reset the next session's first count counts, even if equal to the old one.
    warning.update(10, OverflowSession::CompactBase);
    QCOMPARE(warning.text(), GPSReceiverStatusText::overflowWarning(OverflowSession::CompactBase));
}

// Labels from an injected port list: description, else board name, else the location alone; a
// port reserved by another user (a MAVLink serial link) is "(in use)", the receiver's own is not.
void GPSReceiverPresentationTest::portEntries()
{
    // The manager takes a function that supplies the port list, so this test decides what is
    // plugged in.
    SerialPortManager manager([]() {
        return QList<Port>{
            port("/dev/ttyACM0", MOXSerialPortInfo::RtkGps, "1546:01a9:1", "  u-blox GNSS receiver "),
            port("/dev/ttyACM1", MOXSerialPortInfo::Pixhawk, "26ac:0011:7", QString(), "PX4 FMU v5"),
            port("/dev/ttyUSB0", MOXSerialPortInfo::Unknown),
            port("/dev/ttyUSB1", MOXSerialPortInfo::Unknown, QString(), "FT232R"),
        };
    });
    const QList<Port> ports = manager.availablePorts();
    // Both reservations are kept in locals until the comparison at the end. Writing them as
    // temporaries would leave the weak pointer below expired, and the receiver's own port would no
    // longer count as its own.
    const auto linkReservation = manager.reservePort(QStringLiteral("/dev/ttyACM1"));
    const auto ownReservation = manager.reservePort(QStringLiteral("/dev/ttyACM0"));
    QVERIFY(linkReservation && ownReservation);
    // Holds a weak pointer, so the map itself doesn't keep a port reserved.
    QHash<QString, std::weak_ptr<const SerialPortManager::Reservation>> own{ { QStringLiteral("/dev/ttyACM0"), ownReservation } };

    // Both halves are needed: the manager reports /dev/ttyACM0 and /dev/ttyACM1 as unavailable
    // alike, and the map of own reservations takes the first one out again.
    const auto inUseByOthers = [&](const QString &location) {
        const auto it = own.constFind(location);
        const bool mine = (it != own.constEnd()) && !it->expired();
        return !mine && !manager.isPortAvailable(location);
    };
    const QList<GPSSerialPortEntry> entries = GPSReceiverPortList::entries(ports, inUseByOthers);
    // The spaces around the first description are gone from its label, and the port without
    // description and board name repeats its location instead of ending in a dangling dash.
    const QList<GPSSerialPortEntry> expected = {
        { "/dev/ttyACM0", "/dev/ttyACM0 – u-blox GNSS receiver" },
        { "/dev/ttyACM1", "/dev/ttyACM1 – PX4 FMU v5 (in use)" },
        { "/dev/ttyUSB0", "/dev/ttyUSB0" },
        { "/dev/ttyUSB1", "/dev/ttyUSB1 – FT232R" },
    };
    QCOMPARE(entries, expected);
}

// The taken column lists locations that are in use, and the candidates are expected in the order
// of the port list.
void GPSReceiverPresentationTest::rtkCandidates_data()
{
    QTest::addColumn<QList<Port>>("ports");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QStringList>("candidates");

    QTest::newRow("only RTK boards, no boot loaders")
        << QList<Port>{ port("/dev/ttyACM0", MOXSerialPortInfo::Pixhawk, "26ac:0011:1"), port("/dev/ttyACM1", MOXSerialPortInfo::RtkGps, "1546:01a9:2"),
                        port("/dev/ttyACM2", MOXSerialPortInfo::RtkGps, "1546:01a9:3", "u-blox", QString(), true) }
        << QStringList() << QStringList{ "/dev/ttyACM1" };
    // All four ports belong to one device. /dev/ttyACM0 is kept as its first port and /dev/ttyACM2
    // as its NMEA interface, while the "config" port and the lower-case "nmea" port are left out.
    QTest::newRow("second interface only when it speaks NMEA")
        << QList<Port>{ port("/dev/ttyACM0", MOXSerialPortInfo::RtkGps, "1546:01a9:2", "GNSS receiver"),
                        port("/dev/ttyACM1", MOXSerialPortInfo::RtkGps, "1546:01a9:2", "GNSS receiver config"),
                        port("/dev/ttyACM2", MOXSerialPortInfo::RtkGps, "1546:01a9:2", "GNSS receiver NMEA"),
                        port("/dev/ttyACM3", MOXSerialPortInfo::RtkGps, "1546:01a9:2", "GNSS receiver nmea") }
        << QStringList() << QStringList{ "/dev/ttyACM0", "/dev/ttyACM2" };
    // An empty stableId must not be taken for a shared identity, or the second of these adapters
    // would be dropped as another interface of the first.
    QTest::newRow("ports without an identity are each tried")
        << QList<Port>{ port("/dev/ttyUSB0"), port("/dev/ttyUSB1") } << QStringList() << QStringList{ "/dev/ttyUSB0", "/dev/ttyUSB1" };
    // /dev/ttyACM1 is free but has the same identity as the port in use, so it isn't offered
    // either. /dev/ttyACM2 has another identity and stays.
    QTest::newRow("a taken first port hides the device's others")
        << QList<Port>{ port("/dev/ttyACM0", MOXSerialPortInfo::RtkGps, "1546:01a9:2"), port("/dev/ttyACM1", MOXSerialPortInfo::RtkGps, "1546:01a9:2"),
                        port("/dev/ttyACM2", MOXSerialPortInfo::RtkGps, "1546:01a9:9") }
        << QStringList{ "/dev/ttyACM0" } << QStringList{ "/dev/ttyACM2" };
}

void GPSReceiverPresentationTest::rtkCandidates()
{
    QFETCH(QList<Port>, ports);
    QFETCH(QStringList, taken);
    QFETCH(QStringList, candidates);
    // Plays the manager's part: a location is available unless the row lists it as taken.
    const auto available = [&](const QString &location) { return !taken.contains(location); };
    QCOMPARE(GPSReceiverPortList::rtkCandidates(ports, available), candidates);
}

void GPSReceiverPresentationTest::baudRates()
{
    // Covers text, zero, a negative number, a duplicate, surrounding spaces and both limits with
    // their neighbours: 1199 and 4000001 drop out, 1200 and 4000000 stay.
    const QStringList texts = { "9600", "x", "0", "1199", "1200", "115200", "9600", " 57600 ", "4000000", "4000001", "-9600" };
    // The input order is kept, not sorted: 9600 stays ahead of 1200, and its second appearance is
    // dropped.
    QCOMPARE(GPSReceiverPortList::baudRates(texts), (QList<int>{ 9600, 1200, 115200, 57600, 4000000 }));
    // The manager's own list survives intact.
    QVERIFY(GPSReceiverPortList::baudRates(SerialPortManager::serialBaudRates()).contains(115200));
}

// The manual scheduler supplies the time, and texts and lists need no widgets, so a main() without
// a GUI is enough.
QTEST_GUILESS_MAIN(GPSReceiverPresentationTest)
#include "tst_GPSReceiverPresentation.moc"
