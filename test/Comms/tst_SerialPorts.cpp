// Serial ports without a port: the USB board table and its classification, broken board
// files, the port manager's cache, signals and reservations, and the serial auto-connection
// driven by a scripted port list and clock.

#include "CommsTestSupport.h"
#include "MOXSerialPortInfo.h"
#include "SerialAutoConnect.h"
#include "SerialLink.h"
#include "SerialPortManager.h"
#include "TestLogCapture.h"

#include <QtCore/QTemporaryDir>

using namespace CommsTestSupport;

// Feeds made-up ports, board files and clocks to the serial classes and compares what comes back.
// The board table cases call static parse and classify functions, while the later cases build
// their own SerialPortManager, and some a SerialAutoConnect on top of it. Those objects take
// lambdas that read the test's local variables by reference, so a test changes a list, stamp or
// time and then calls availablePorts() or update() again to see the effect. Nothing happens
// between such calls unless time is real: the cache test and the retry back-off wait on the wall
// clock, the other periods are stepped by hand.
class tst_SerialPorts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initApplication("tst_SerialPorts"); }

    void shippedTableCounts();
    void classify_data();
    void classify();
    void brokenBoardFile_data();
    void brokenBoardFile();
    void portRecordFields();
    void enumerationCacheAndSignals();
    void enumerationFollowsDeviceChanges();
    void reservations();
    void baudRates();
    void configurationRoundTrip();
    void autoConnectSettlesAndChoosesSettings();
    void autoConnectSkipsAndDeduplicates();
    void autoConnectDeviceChangeAndUserDisconnect();

private:
    // Builds the record an enumeration would deliver. The short name is the part after the last
    // slash, so "/dev/ttyACM0" gives "ttyACM0" for both portName and displayName. Leaving stableId
    // empty means the port has no device identity, and such ports are not taken for duplicates of
    // each other: the settling test connects two of them.
    static SerialPortManager::Port _port(const QString &location, MOXSerialPortInfo::BoardClass boardClass, const QString &boardName,
                                         const QString &stableId = QString(), bool bootloader = false)
    {
        SerialPortManager::Port port;
        port.systemLocation = location;
        port.portName = location.section(QLatin1Char('/'), -1);
        port.displayName = port.portName;
        port.boardClass = boardClass;
        port.boardName = boardName;
        port.stableId = stableId;
        port.isBootloader = bootloader;
        return port;
    }
};

// Pins the size of the shipped board table. Adding or removing an entry in the board file fails
// here until the counts are changed too, which also catches entries lost in an edit.
void tst_SerialPorts::shippedTableCounts()
{
    MOXSerialPortInfo::BoardTable table;
    QVERIFY(MOXSerialPortInfo::_parseBoardFile(QString::fromLatin1(MOXSerialPortInfo::boardFileName), table));
    QCOMPARE(table.boards.size(), 70);
    QCOMPARE(table.descriptionFallbacks.size(), 53);
    QCOMPARE(table.manufacturerFallbacks.size(), 7);
}

// Each row gives a port identity and the expected result. With hasIds false the zero ids are
// placeholders and the match has to come from the description or the manufacturer. Rows that
// expect no match carry the class Unknown and the name "unchanged", the marker classify() puts in
// beforehand.
void tst_SerialPorts::classify_data()
{
    QTest::addColumn<bool>("hasIds");
    QTest::addColumn<int>("vendorId");
    QTest::addColumn<int>("productId");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<bool>("classified");
    QTest::addColumn<int>("boardClass");
    QTest::addColumn<QString>("name");

    // Table order matters: this id pair is listed twice, and the earlier entry has to supply the
    // name.
    QTest::newRow("first of two equal ids wins") << true << 9900 << 22 << "" << "" << true << int(MOXSerialPortInfo::Pixhawk) << "PX4 FMU V2";
    QTest::newRow("listed product") << true << 12642 << 80 << "" << "" << true << int(MOXSerialPortInfo::Pixhawk)
                                    << "Holybro Kakute Flight Controller";
    // Vendor 12642 with product 80 has its own entry in the row above, while product 999 has none
    // and falls back to the vendor's general name. The exact entry must therefore win over the
    // wildcard.
    QTest::newRow("vendor wildcard") << true << 12642 << 999 << "" << "" << true << int(MOXSerialPortInfo::Pixhawk) << "Holybro";
    QTest::newRow("CubePilot any product") << true << 11694 << 4242 << "" << "" << true << int(MOXSerialPortInfo::Pixhawk) << "CubePilot";
    // Product 80 appears above under vendor 12642 with another name, so a lookup by product id
    // alone would give the wrong board here.
    QTest::newRow("same product other vendor") << true << 9900 << 80 << "" << "" << true << int(MOXSerialPortInfo::Pixhawk)
                                               << "Gear Up AirBrainH743";
    QTest::newRow("SiK radio ids") << true << 1027 << 24597 << "" << "" << true << int(MOXSerialPortInfo::SiKRadio) << "SiK Radio";
    QTest::newRow("RTK GPS") << true << 5446 << 425 << "" << "" << true << int(MOXSerialPortInfo::RtkGps) << "U-blox RTK GPS";
    QTest::newRow("OpenPilot") << true << 8352 << 16733 << "" << "" << true << int(MOXSerialPortInfo::OpenPilot) << "OpenPilot CC3D";
    QTest::newRow("description ignores case") << false << 0 << 0 << "px4 fmu v5.x" << "" << true << int(MOXSerialPortInfo::Pixhawk)
                                              << "Pixhawk";
    QTest::newRow("FT231X radio") << false << 0 << 0 << "FT231X USB UART" << "" << true << int(MOXSerialPortInfo::SiKRadio)
                                  << "SiK Radio";
    // The expected false holds for builds on other platforms; the description would match if the
    // Android pattern were applied.
    QTest::newRow("broad pattern is Android only") << false << 0 << 0 << "Generic USB UART" << "" << false
                                                   << int(MOXSerialPortInfo::Unknown) << "unchanged";
    QTest::newRow("manufacturer") << false << 0 << 0 << "something" << "Holybro" << true << int(MOXSerialPortInfo::Pixhawk) << "Pixhawk";
    QTest::newRow("unknown") << true << 1 << 2 << "Keyboard" << "Acme" << false << int(MOXSerialPortInfo::Unknown) << "unchanged";
}

// Runs one row against the shipped table, parsed afresh for each row, and then checks that a null
// port is turned down even when its other fields would match.
void tst_SerialPorts::classify()
{
    QFETCH(bool, hasIds);
    QFETCH(int, vendorId);
    QFETCH(int, productId);
    QFETCH(QString, description);
    QFETCH(QString, manufacturer);
    QFETCH(bool, classified);
    QFETCH(int, boardClass);
    QFETCH(QString, name);

    MOXSerialPortInfo::BoardTable table;
    QVERIFY(MOXSerialPortInfo::_parseBoardFile(QString::fromLatin1(MOXSerialPortInfo::boardFileName), table));
    MOXSerialPortInfo::PortIdentity port;
    port.isNull = false;
    port.hasIds = hasIds;
    port.vendorId = vendorId;
    port.productId = productId;
    port.description = description;
    port.manufacturer = manufacturer;
    // Both outputs start with values a failed match can be told from. On failure the class must be
    // overwritten with Unknown, so it starts as Pixhawk, while the name must be left alone, so it
    // starts as a marker text.
    MOXSerialPortInfo::BoardClass resultClass = MOXSerialPortInfo::Pixhawk;
    QString resultName = QStringLiteral("unchanged");
    QCOMPARE(MOXSerialPortInfo::_classify(table, port, resultClass, resultName), classified);
    QCOMPARE(int(resultClass), boardClass);
    QCOMPARE(resultName, name);

    // A null port description never classifies.
    port.isNull = true;
    // Only isNull differs from the call above, so for the rows that matched, the refusal can come
    // from nothing else.
    QVERIFY(!MOXSerialPortInfo::_classify(table, port, resultClass, resultName));
    // A default-constructed port info stands for no port at all and must be refused through the
    // public entry point as well.
    QVERIFY(!MOXSerialPortInfo().getBoardInfo(resultClass, resultName));
}

// Each row is one defect in an otherwise well-formed file, with a piece of the warning it must
// cause. A row that broke two things at once could pass on the wrong warning.
void tst_SerialPorts::brokenBoardFile_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("warning");
    // Opens the JSON object and ends in a comma; the fallbacks piece below closes it. A row adds
    // its boardInfo array in between, and rows that break the header or the fallback arrays write
    // those parts out themselves.
    const QByteArray head = R"({"fileType":"USBBoardInfo","version":1,)";
    const QByteArray fallbacks = R"("boardDescriptionFallback":[],"boardManufacturerFallback":[]})";
    QTest::newRow("unknown key") << head + R"("boardInfo":[{"vendorID":1,"productID":2,"boardClass":"Pixhawk","name":"x","extra":1}],)" + fallbacks
                                 << "extra";
    // Class names are compared exactly: "Pixhawk " with a blank at the end is an error and is not
    // trimmed.
    QTest::newRow("class with trailing blank") << head + R"("boardInfo":[{"vendorID":1,"productID":2,"boardClass":"Pixhawk ","name":"x"}],)" + fallbacks
                                               << "Bad board class";
    QTest::newRow("entry not an object") << head + R"("boardInfo":[5],)" + fallbacks << "not object";
    QTest::newRow("invalid pattern") << head + R"("boardInfo":[],"boardDescriptionFallback":[{"regExp":"(","boardClass":"Pixhawk"}],"boardManufacturerFallback":[]})"
                                     << "Invalid regular expression in board description fallback:";
    // The object is closed right after boardInfo, so the JSON is valid and the complaint has to
    // name the first absent key.
    QTest::newRow("missing array") << head + R"("boardInfo":[]})" << "boardDescriptionFallback";
    QTest::newRow("wrong version") << QByteArray(R"({"fileType":"USBBoardInfo","version":2,"boardInfo":[],)") + fallbacks << "Internal Error:";
    QTest::newRow("not JSON") << QByteArray("{\"fileType\":") << "Internal Error:";
}

// Writes the row's JSON to a temporary file, since the parser takes a file name, and expects both
// a false return and the logged warning.
void tst_SerialPorts::brokenBoardFile()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("boards.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json);
    // Closing flushes the buffered bytes to disk; the parser opens the file by name and could
    // otherwise read it short or empty.
    file.close();

    // The capture has to exist before the parse, or the warning would be logged before anything
    // listens.
    TestLogCapture capture;
    MOXSerialPortInfo::BoardTable table;
    QVERIFY(!MOXSerialPortInfo::_parseBoardFile(file.fileName(), table));
    QVERIFY(capture.contains(warning));
}

// Checks the two derived fields of a port record. A stable id is vendor, product and serial number
// joined by colons, such as "9900:17:ABC", and is empty when the ids are absent or the serial
// number is empty or "0". An empty id is better than a shared one, because auto-connect treats
// ports with equal ids as one device.
void tst_SerialPorts::portRecordFields()
{
    QCOMPARE(SerialPortManager::stableIdFor(true, 9900, 17, QStringLiteral("ABC")), QStringLiteral("9900:17:ABC"));
    QVERIFY(SerialPortManager::stableIdFor(true, 9900, 17, QStringLiteral("0")).isEmpty());
    QVERIFY(SerialPortManager::stableIdFor(true, 9900, 17, QString()).isEmpty());
    QVERIFY(SerialPortManager::stableIdFor(false, 0, 0, QStringLiteral("ABC")).isEmpty());
    QVERIFY(SerialPortManager::isBootloaderFor(MOXSerialPortInfo::Pixhawk, QStringLiteral("PX4 BL FMU v5.x")));
    // The "BL" mark is matched with its case, so "bl" does not count. The next check shows that
    // the mark means nothing for a class other than Pixhawk.
    QVERIFY(!SerialPortManager::isBootloaderFor(MOXSerialPortInfo::Pixhawk, QStringLiteral("PX4 bl FMU v5.x")));
    QVERIFY(!SerialPortManager::isBootloaderFor(MOXSerialPortInfo::SiKRadio, QStringLiteral("SiK BL radio")));
}

// Follows the two signals apart: portsEnumerated comes with every enumeration, serialPortsChanged
// just when the resulting list differs. This manager gets no clock, so the test waits in real
// time.
void tst_SerialPorts::enumerationCacheAndSignals()
{
    int enumerations = 0;
    QList<SerialPortManager::Port> ports = {_port(QStringLiteral("/dev/ttyACM0"), MOXSerialPortInfo::Pixhawk, QStringLiteral("PX4")),
                                            _port(QStringLiteral("/dev/ttyUSB0"), MOXSerialPortInfo::SiKRadio, QStringLiteral("SiK Radio"))};
    // The lambda holds references to the counter and the list, which are declared before the
    // manager and so outlive it.
    SerialPortManager manager([&]() {
        ++enumerations;
        return ports;
    });
    QSignalSpy changed(&manager, &SerialPortManager::serialPortsChanged);
    QSignalSpy enumerated(&manager, &SerialPortManager::portsEnumerated);

    QCOMPARE(manager.availablePorts().size(), 2);
    QCOMPARE(enumerations, 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(enumerated.count(), 1);
    // The signal carries two names per port, the full location and then the short name, in list
    // order: two ports give four strings.
    QCOMPARE(enumerated[0][0].toStringList(),
             QStringList({QStringLiteral("/dev/ttyACM0"), QStringLiteral("ttyACM0"), QStringLiteral("/dev/ttyUSB0"), QStringLiteral("ttyUSB0")}));

    // Within the second: the cache answers, nothing is signalled.
    QCOMPARE(manager.availablePorts().size(), 2);
    QCOMPARE(enumerations, 1);
    QCOMPARE(enumerated.count(), 1);

    // Same list again: enumerated only; changed order: both.
    QTest::qWait(SerialPortManager::cacheMs + 50);
    (void) manager.availablePorts();
    QCOMPARE(enumerated.count(), 2);
    QCOMPARE(changed.count(), 1);
    // The same two ports in another order count as a change, so the comparison is of lists and not
    // of sets.
    std::swap(ports[0], ports[1]);
    QTest::qWait(SerialPortManager::cacheMs + 50);
    (void) manager.availablePorts();
    QCOMPARE(enumerated.count(), 3);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(manager.serialPorts().first(), QStringLiteral("/dev/ttyUSB0"));
}

// Checks when availablePorts() enumerates and when it answers from its cache, given a device stamp
// and a clock. With times counted from the first look, the change at 3000 ms enumerates, as do the
// looks at 4000 and 5000; at 6000 the 3000 ms settling time is over. The next full rescan is due
// 60000 ms after the last enumeration, so 64999 still uses the cache and 65000 does not.
void tst_SerialPorts::enumerationFollowsDeviceChanges()
{
    // Steps of the scripted clock: each moves the clock by the given milliseconds, perhaps
    // touches the device directory, asks for the ports and tells whether they were enumerated.
    struct Step
    {
        qint64 advanceMs;
        bool deviceChange;
        bool enumerates;
        const char *why;
    };
    // The step table holds literal times, so changing one of these periods must stop the build
    // here instead of leaving the steps to test other moments than their texts say.
    static_assert(SerialPortManager::cacheMs == 1000 && SerialPortManager::settleMs == 3000 && SerialPortManager::fullRescanMs == 60000,
                  "the steps below are written for these periods");
    const Step steps[] = {
        {0, false, true, "the first look enumerates"},
        {1000, false, false, "nothing changed: the cache answers past its second"},
        {1000, false, false, "still nothing changed"},
        {1000, true, true, "a device came"},
        {1000, false, true, "settling: the new device's description may still be filling in"},
        {1000, false, true, "still settling"},
        {1000, false, false, "settled"},
        {58999, false, false, "just short of the full rescan"},
        {1, false, true, "the full rescan, whatever the stamp says"},
        {500, true, false, "a change within the second waits for the second to pass"},
        {500, false, true, "then it is seen"},
    };

    int enumerations = 0;
    qint64 stamp = 7;
    qint64 nowMs = 1000000;
    QList<SerialPortManager::Port> ports;
    SerialPortManager manager(
        [&]() {
            ++enumerations;
            return ports;
        },
        [&]() { return stamp; }, [&]() { return nowMs; });
    QSignalSpy changed(&manager, &SerialPortManager::serialPortsChanged);

    for (const Step &step : steps) {
        nowMs += step.advanceMs;
        if (step.deviceChange) {
            ++stamp;
            // The name uses the list size before the append, giving ttyACM0 for the first device
            // and ttyACM1 for the second.
            ports.append(_port(QStringLiteral("/dev/ttyACM%1").arg(ports.size()), MOXSerialPortInfo::Pixhawk, QStringLiteral("PX4")));
        }
        const int before = enumerations;
        const QList<SerialPortManager::Port> seen = manager.availablePorts();
        // Comparing the counter before and after the call shows whether the scan lambda ran; the
        // step's text names the failing step.
        QVERIFY2((enumerations > before) == step.enumerates, step.why);
        // The size is compared just for enumerating steps. In the step at 65500 ms the list
        // already holds two ports while the cache still answers with one, which is the expected
        // delay.
        if (step.enumerates) {
            QCOMPARE(seen.size(), ports.size());
        }
    }
    QCOMPARE(manager.serialPorts().size(), 2);
    // Six steps enumerate but the list differs in two of them, once per added device. The first
    // look finds an empty list, which is no change from the start.
    QCOMPARE(changed.count(), 2);
}

// A reservation lasts as long as its pointer is held. Names are trimmed before they are stored or
// compared, so a padded name blocks the plain one, and a blank name can neither be reserved nor
// reported as available.
void tst_SerialPorts::reservations()
{
    SerialPortManager manager([]() { return QList<SerialPortManager::Port>(); });
    SerialPortManager::ReservationPtr first = manager.reservePort(QStringLiteral("  /dev/ttyACM0 "));
    QVERIFY(first);
    QCOMPARE(first->portName, QStringLiteral("/dev/ttyACM0"));
    QVERIFY(!manager.reservePort(QStringLiteral("/dev/ttyACM0")));
    QVERIFY(!manager.isPortAvailable(QStringLiteral("/dev/ttyACM0")));
    QVERIFY(manager.isPortAvailable(QStringLiteral("/dev/ttyACM1")));
    QVERIFY(!manager.reservePort(QString()));
    QVERIFY(!manager.reservePort(QStringLiteral("   ")));
    QVERIFY(!manager.isPortAvailable(QStringLiteral("   ")));

    // Dropping the pointer is what releases the port; there is no separate release call here.
    first.reset();
    QVERIFY(manager.isPortAvailable(QStringLiteral("/dev/ttyACM0")));
    QVERIFY(manager.reservePort(QStringLiteral("/dev/ttyACM0")));
}

void tst_SerialPorts::baudRates()
{
    const QStringList rates = SerialPortManager::serialBaudRates();
    QVERIFY(rates.contains(QStringLiteral("57600")));
    QVERIFY(rates.contains(QStringLiteral("115200")));
    QVERIFY(rates.contains(QStringLiteral("921600")));
    for (int i = 1; i < rates.size(); ++i) {
        // The rates are strings but must rise as numbers: by text "115200" would sort before
        // "57600". The strict comparison also rules out duplicates.
        QVERIFY(rates[i - 1].toInt() < rates[i].toInt());
    }
}

// Saves a configuration, loads it into a second object and duplicates it. The two ways of copying
// differ: usbDirect is not kept in the settings but does survive duplicate().
void tst_SerialPorts::configurationRoundTrip()
{
    SerialConfiguration config(QStringLiteral("Radio"));
    config.setBaud(115200);
    config.setDataBits(7);
    config.setParity(2);
    config.setStopBits(2);
    config.setFlowControl(1);
    config.setPortName(QStringLiteral("  /dev/ttyFAKE9  "));
    QCOMPARE(config.portName(), QStringLiteral("/dev/ttyFAKE9"));
    // A blank name is ignored and does not clear the port, so the earlier trimmed name has to
    // remain.
    config.setPortName(QStringLiteral("   "));
    QCOMPARE(config.portName(), QStringLiteral("/dev/ttyFAKE9"));
    config.setPortDisplayName(QStringLiteral("Fake port"));
    config.setDtrForceLow(true);
    config.setUsbDirect(true);

    QSettings settings;
    config.saveSettings(settings, QStringLiteral("LinkConfigurations/Link0"));
    SerialConfiguration loaded(QStringLiteral("Radio"));
    loaded.loadSettings(settings, QStringLiteral("LinkConfigurations/Link0"));
    QCOMPARE(loaded.baud(), 115200);
    QCOMPARE(loaded.dataBits(), 7);
    QCOMPARE(loaded.parity(), 2);
    QCOMPARE(loaded.stopBits(), 2);
    QCOMPARE(loaded.flowControl(), 1);
    QCOMPARE(loaded.portName(), QStringLiteral("/dev/ttyFAKE9"));
    QCOMPARE(loaded.portDisplayName(), QStringLiteral("Fake port"));
    QVERIFY(loaded.dtrForceLow());
    QVERIFY(!loaded.usbDirect());

    // duplicate() hands back a raw pointer that the caller owns, hence the unique_ptr. The
    // qobject_cast below proves the copy has the serial type before the static casts rely on it.
    std::unique_ptr<LinkConfiguration> copy(LinkConfiguration::duplicate(&config));
    QVERIFY(qobject_cast<SerialConfiguration *>(copy.get()));
    QCOMPARE(static_cast<SerialConfiguration *>(copy.get())->baud(), 115200);
    QVERIFY(static_cast<SerialConfiguration *>(copy.get())->usbDirect());
}

// A port must stay listed for the whole settling time before it is connected, and its board class
// then decides the settings. The callback records configurations without bringing up a link, which
// lets the same test go on to the retry.
void tst_SerialPorts::autoConnectSettlesAndChoosesSettings()
{
    SerialPortManager manager([]() { return QList<SerialPortManager::Port>(); });
    QList<std::shared_ptr<LinkConfiguration>> created;
    SerialAutoConnect autoConnect(manager, [&](std::shared_ptr<LinkConfiguration> &config) { created.append(config); });
    qint64 now = 1000000;
    autoConnect.setClock([&]() { return now; });
    const bool enabled[3] = {true, true, true};
    const QList<SerialPortManager::Port> ports = {
        _port(QStringLiteral("/dev/ttyACM0"), MOXSerialPortInfo::Pixhawk, QStringLiteral("PX4 FMU V5")),
        _port(QStringLiteral("/dev/ttyUSB0"), MOXSerialPortInfo::SiKRadio, QStringLiteral("SiK Radio")),
        _port(QStringLiteral("/dev/ttyUSB1"), MOXSerialPortInfo::RtkGps, QStringLiteral("U-blox RTK GPS")),
        _port(QStringLiteral("/dev/ttyS0"), MOXSerialPortInfo::Unknown, QString()),
    };

    autoConnect.update(ports, enabled);
    // One microsecond short of the settling time nothing may be created; the single microsecond
    // added below reaches it exactly, so the limit itself counts as settled.
    now += SerialAutoConnect::settleMicroseconds - 1;
    autoConnect.update(ports, enabled);
    QVERIFY(created.isEmpty());
    now += 1;
    autoConnect.update(ports, enabled);
    // Four ports give two configurations: the RTK GPS and the unknown port are left out although
    // all three switches are on.
    QCOMPARE(created.size(), 2);

    // The raw pointer stays valid because the created list shares ownership of the configuration.
    // The same holds for the radio below.
    auto *pixhawk = qobject_cast<SerialConfiguration *>(created[0].get());
    QVERIFY(pixhawk);
    QCOMPARE(pixhawk->name(), QStringLiteral("PX4 FMU V5 on ttyACM0 (AutoConnect)"));
    QCOMPARE(pixhawk->baud(), 115200);
    QVERIFY(pixhawk->usbDirect());
    QVERIFY(pixhawk->isDynamic());
    QVERIFY(pixhawk->isAutoConnect());
    QCOMPARE(pixhawk->portName(), QStringLiteral("/dev/ttyACM0"));
    auto *radio = qobject_cast<SerialConfiguration *>(created[1].get());
    QCOMPARE(radio->baud(), 57600);
    QVERIFY(radio->isRadio());
    QVERIFY(!radio->usbDirect());

    // No link came up: retried after the back-off, not before.
    autoConnect.update(ports, enabled);
    QCOMPARE(created.size(), 2);
    // The back-off runs on real time, not on the scripted clock, so moving now forward would not
    // make the retry due.
    QTRY_VERIFY_WITH_TIMEOUT(pixhawk->retryDue(), 5000);
    autoConnect.update(ports, enabled);
    QCOMPARE(created.size(), 4);
    // A retry hands over the same configuration object again instead of building a new one, so its
    // attempt count carries on: the first connection and this retry make two.
    QCOMPARE(created[2], created[0]);
    QCOMPARE(pixhawk->retryAttempts(), 2);
}

// Five settled ports, of which one may be connected. The others each fail for a different reason,
// so one broken rule shows up as an extra name in the list.
void tst_SerialPorts::autoConnectSkipsAndDeduplicates()
{
    SerialPortManager manager([]() { return QList<SerialPortManager::Port>(); });
    QStringList created;
    SerialAutoConnect autoConnect(manager, [&](std::shared_ptr<LinkConfiguration> &config) {
        created.append(static_cast<SerialConfiguration *>(config.get())->portName());
    });
    qint64 now = 0;
    autoConnect.setClock([&]() { return now; });
    // The reservation has to be held until after the second update; if it were released earlier,
    // ttyACM9 would be free to connect.
    const SerialPortManager::ReservationPtr held = manager.reservePort(QStringLiteral("/dev/ttyACM9"));
    const QList<SerialPortManager::Port> ports = {
        _port(QStringLiteral("/dev/ttyACM0"), MOXSerialPortInfo::Pixhawk, QStringLiteral("PX4"), QStringLiteral("9900:50:X"), true),
        _port(QStringLiteral("/dev/ttyACM1"), MOXSerialPortInfo::Pixhawk, QStringLiteral("PX4"), QStringLiteral("9900:50:Y")),
        _port(QStringLiteral("/dev/ttyACM2"), MOXSerialPortInfo::Pixhawk, QStringLiteral("PX4"), QStringLiteral("9900:50:Y")),
        _port(QStringLiteral("/dev/ttyACM9"), MOXSerialPortInfo::OpenPilot, QStringLiteral("CC3D")),
        _port(QStringLiteral("/dev/ttyUSB0"), MOXSerialPortInfo::SiKRadio, QStringLiteral("SiK Radio")),
    };
    // The second switch governs radios, so turning it off leaves out the SiK port and none of the
    // others.
    const bool noRadios[3] = {true, false, true};
    autoConnect.update(ports, noRadios);
    now += SerialAutoConnect::settleMicroseconds;
    autoConnect.update(ports, noRadios);
    // Boot loader skipped, second port of one device skipped, reserved port skipped, radios off.
    QCOMPARE(created, QStringList({QStringLiteral("/dev/ttyACM1")}));
}

// Takes one port through boot loader, normal running, a disconnect by the operator, unplugging and
// return. A change of the device behind the same path restarts the settling time, and just
// unplugging clears the operator's disconnect.
void tst_SerialPorts::autoConnectDeviceChangeAndUserDisconnect()
{
    SerialPortManager manager([]() { return QList<SerialPortManager::Port>(); });
    QList<std::shared_ptr<LinkConfiguration>> created;
    SerialAutoConnect autoConnect(manager, [&](std::shared_ptr<LinkConfiguration> &config) { created.append(config); });
    qint64 now = 0;
    autoConnect.setClock([&]() { return now; });
    const bool enabled[3] = {true, true, true};
    const QString location = QStringLiteral("/dev/ttyACM0");
    QList<SerialPortManager::Port> ports = {_port(location, MOXSerialPortInfo::Pixhawk, QStringLiteral("PX4"), QStringLiteral("1:2:3"), true)};

    // In its boot loader: skipped; leaving it starts the six-second wait from then on.
    autoConnect.update(ports, enabled);
    now += SerialAutoConnect::settleMicroseconds;
    autoConnect.update(ports, enabled);
    QVERIFY(created.isEmpty());
    ports[0].isBootloader = false;
    // The full settling time has already passed since the port was first seen, yet nothing may be
    // created: the wait is counted from this update, the first to see the device out of its boot
    // loader.
    autoConnect.update(ports, enabled);
    QVERIFY(created.isEmpty());
    now += SerialAutoConnect::settleMicroseconds;
    autoConnect.update(ports, enabled);
    QCOMPARE(created.size(), 1);

    // The operator disconnected it: no retry while the port stays.
    created[0]->setUserDisconnected(true);
    // Waits until the back-off is over, so that the missing retry is due to the operator's
    // disconnect and not to a delay still running.
    QTRY_VERIFY_WITH_TIMEOUT(created[0]->retryDue(), 5000);
    autoConnect.update(ports, enabled);
    QCOMPARE(created.size(), 1);

    // Unplugged: the configuration goes; plugged back in: a new one after six seconds.
    autoConnect.update({}, enabled);
    QVERIFY(!autoConnect.configurationFor(location));
    autoConnect.update(ports, enabled);
    QCOMPARE(created.size(), 1);
    now += SerialAutoConnect::settleMicroseconds;
    autoConnect.update(ports, enabled);
    QCOMPARE(created.size(), 2);
    // The list still holds the first configuration, so its address cannot be reused and differing
    // pointers prove a new object, free of the operator's disconnect.
    QVERIFY(created[1] != created[0]);
}

QTEST_GUILESS_MAIN(tst_SerialPorts)
#include "tst_SerialPorts.moc"
