// The firmware upgrade controller end to end: a board behind the Python bootloader emulator is
// "plugged" and "replugged" through the worker's port list, found, identified and flashed from
// a firmware file; the catalogues come from a local HTTPS server; refusals and failures end
// the attempt with their text and let links connect again.

#include "TestCertificate.h"
#include "FirmwareUpgradeController.h"
#include "Firmware/BootloaderEmulator.h"
#include "FirmwareUpgradeSettings.h"
#include "HttpTestServer.h"
#include "LinkManager.h"
#include "SettingsManager.h"
#include "VehicleTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QThreadPool>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslKey>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <mutex>

namespace {

// A file that cannot be opened gives an empty array and no error, so a missing fixture shows up
// later as an empty response or a failed comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ports the worker sees; the test plugs and unplugs the emulator's port.
class PortBench
{
public:
    // The returned function keeps a pointer to this bench and is called from the worker's thread,
    // so it takes the lock and hands back a copy of the list.
    SerialPortManager::PortProvider provider()
    {
        return [this]() {
            std::lock_guard<std::mutex> lock(_mutex);
            return _ports;
        };
    }
    void plug(const QString &location, MOXSerialPortInfo::BoardClass boardClass, const QString &description)
    {
        SerialPortManager::Port port;
        port.systemLocation = location;
        port.portName = QFileInfo(location).fileName();
        port.boardClass = boardClass;
        port.boardName = boardClass == MOXSerialPortInfo::SiKRadio ? QStringLiteral("SiK Radio") : QStringLiteral("Pixhawk");
        port.description = description;
        // The real rule decides from the description whether the board is in its bootloader. "PX4
        // FMU v2.x" counts as normal firmware and "PX4 BL FMU v2.x" as the bootloader, which is
        // how a test switches between the two states.
        port.isBootloader = SerialPortManager::isBootloaderFor(boardClass, description);
        std::lock_guard<std::mutex> lock(_mutex);
        // Replaces the whole list, so the bench shows one port at most and a second plug takes the
        // place of the first.
        _ports = {port};
    }
    // The worker notices the empty list when it next asks for the ports. Tests wait for boardGone
    // before they plug in again, or the gap could pass unseen.
    void unplug()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _ports.clear();
    }

private:
    // Guards _ports between the test's thread, which changes it, and the worker's thread, which
    // reads it.
    std::mutex _mutex;
    QList<SerialPortManager::Port> _ports;
};

// Log lines of one controller.
struct LogSpy
{
    // The lambda writes into this object by its address, so a LogSpy must stay where it was built.
    // The controller is the context object, which ends the connection when it is destroyed.
    explicit LogSpy(FirmwareUpgradeController *controller)
    {
        QObject::connect(controller, &FirmwareUpgradeController::statusLogAppended, controller,
                         [this](const QString &line) { lines.append(line); });
    }
    // Finds the text anywhere within a line, so tests can leave out what surrounds it.
    bool contains(const QString &text) const
    {
        for (const QString &line : lines) {
            if (line.contains(text)) {
                return true;
            }
        }
        return false;
    }
    QStringList lines;
};

// Stands in for the page's text area: records what the controller appends to it.
class StatusLogItem : public QQuickItem
{
    Q_OBJECT
public:
    // Q_INVOKABLE makes append callable by name through the meta-object system, as it is on a QML
    // text area.
    Q_INVOKABLE void append(const QString &text) { lines.append(text); }
    QStringList lines;
};

} // namespace

// Most slots follow one path: start an emulator, plug its port into a bench, call startBoardSearch
// and flashPort, wait for the firmware choice, pass a file to flashFirmwareUrl and wait for
// flashComplete or error. They share the fixture folder and one HTTPS server. The server settings
// belong to the whole process, so each slot that needs a catalogue sets them before it builds its
// controller.
class FirmwareUpgradeControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cataloguesOverHttps();
    void manifestParsing();
    void manifestBadBytes_data();
    void manifestBadBytes();
    void manifestParsedOffTheGuiThread();
    void firstAttemptThenReplugFlashesPx4();
    void bestMatchAndChooseBoardType_data();
    void bestMatchAndChooseBoardType();
    void refusals_data();
    void refusals();
    void radioWithoutFirmwareEnds();
    void radioFlashesFromALocalFile();
    void downloadFailureWithoutReasonEndsAttempt();
    void closingThePageMidFlashEndsCleanly();
    void impossibleFlashSizeEndsBeforeTheChoice();
    void cancelDuringAnEraseLeavesTheBoardInItsBootloader();
    void chosenFileIsReadWhereItIsAndShownAsText();

private:
    void _setServers(const QString &apm, const QString &px4Releases);
    QTemporaryDir _fixtures;
    QTemporaryDir _certDir;
    HttpTestServer _server;
    QSslConfiguration _previousSsl;
};

void FirmwareUpgradeControllerTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_FirmwareUpgradeController");
    QVERIFY(_fixtures.isValid());
    QSslCertificate certificate;
    QSslKey key;
    QVERIFY2(TestCertificate::make(_certDir, certificate, key), "openssl is installed by tools/install-deps.sh");
    _previousSsl = QSslConfiguration::defaultConfiguration();
    QSslConfiguration ssl = _previousSsl;
    // Adding the test's certificate to the default authorities lets requests in this process
    // accept the local server. The default has to be set before the first request is made.
    ssl.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(ssl);
    QVERIFY(_server.listenTls(certificate, key));
    // The server has to be listening by now, because its address, port included, is written into
    // the fixtures.
    QVERIFY(FirmwareTestSupport::writeFixtures(_fixtures.path(), _server.url("/").toString()));

    _server.setRoute("/apm/manifest.json.gz", HttpTestServer::Response::ok(readAll(_fixtures.filePath("manifest.json.gz"))));
    // The cut-off archive has a folder of its own, so a test picks it by changing the server
    // setting and leaves the good route alone.
    _server.setRoute("/broken/manifest.json.gz", HttpTestServer::Response::ok(readAll(_fixtures.filePath("truncated.json.gz"))));
    _server.setRoute("/gh/repos/PX4/Firmware/releases", HttpTestServer::Response::ok(readAll(_fixtures.filePath("releases.json"))));
    _server.setRoute("/fw/plain.apj", HttpTestServer::Response::ok(readAll(_fixtures.filePath("plain.apj"))));
    _server.setRoute("/fw/tampered.apj", HttpTestServer::Response::ok(readAll(_fixtures.filePath("plain.apj")) + " "));
}

void FirmwareUpgradeControllerTest::cleanup()
{
    // Runs after each slot and row. Empty settings make the next controller start without any
    // download unless its slot asks for one.
    _setServers(QString(), QString());
    // The controller of the finished slot is gone by now, so a block still in place would be one
    // that its attempt failed to release.
    QVERIFY(!LinkManager::instance()->connectionsBlocked());
}

// Call this before building a controller: the constructor reads the settings and starts the
// downloads.
void FirmwareUpgradeControllerTest::_setServers(const QString &apm, const QString &px4Releases)
{
    FirmwareUpgradeSettings *settings = SettingsManager::instance()->firmwareUpgradeSettings();
    settings->apmFirmwareServer()->setRawValue(apm);
    settings->px4ReleasesServer()->setRawValue(px4Releases);
}

void FirmwareUpgradeControllerTest::cataloguesOverHttps()
{
    _setServers(_server.url("/apm/").toString(), _server.url("/gh").toString());
    FirmwareUpgradeController controller;
    // Already true right after construction, with no call in between.
    QVERIFY(controller.downloadingFirmwareList());
    QTRY_VERIFY_WITH_TIMEOUT(!controller.downloadingFirmwareList(), 60000);
    // The release list is a separate request and may finish after the manifest, so it gets its own
    // wait.
    QTRY_COMPARE_WITH_TIMEOUT(controller.px4StableVersion(), QStringLiteral("v1.15.4"), 60000);
    QCOMPARE(controller.px4BetaVersion(), QStringLiteral("v1.16.0-rc2"));
    QCOMPARE(controller.manifestEntries().size(), 8);
    QVERIFY(controller.px4ReleasesServerConfigured());
    QVERIFY(controller.apmFirmwareServerConfigured());

    // A manifest that does not decompress stops the spinner and offers nothing.
    _setServers(_server.url("/broken/").toString(), QString());
    FirmwareUpgradeController broken;
    QTRY_VERIFY_WITH_TIMEOUT(!broken.downloadingFirmwareList(), 60000);
    QVERIFY(broken.manifestEntries().isEmpty());
    // Whether a server is configured depends on the setting, not on how the download went, so a
    // failed manifest still counts as configured.
    QVERIFY(broken.apmFirmwareServerConfigured());
    QVERIFY(!broken.px4ReleasesServerConfigured());

    // With the empty server settings nothing is asked, and the page is told so.
    _setServers(QString(), QString());
    FirmwareUpgradeController inert;
    QVERIFY(!inert.downloadingFirmwareList());
    QVERIFY(!inert.apmFirmwareServerConfigured());
    QVERIFY(!inert.px4ReleasesServerConfigured());
}

void FirmwareUpgradeControllerTest::manifestParsing()
{
    QList<FirmwareUpgradeController::ManifestFirmwareInfo> entries;
    QString error;
    // parseManifest gets the bytes as downloaded, still compressed. Other slots hand it plain
    // JSON, so it takes both.
    QVERIFY(FirmwareUpgradeController::parseManifest(readAll(_fixtures.filePath("manifest.json.gz")),
                                                     entries, error));
    QStringList platforms;
    for (const auto &entry : entries) {
        platforms.append(entry.friendlyName);
    }
    // QUADROTOR, STABLE, abin and the heli build marked Copter are dropped.
    QCOMPARE(entries.size(), 8);
    QVERIFY(platforms.contains(QStringLiteral("Cube Orange - 4.5.1")));
    QVERIFY(platforms.contains(QStringLiteral("CubeOrange-heli - 4.5.1")));
    // The fixture has two heli builds. Exactly one entry may start with this name, which shows
    // that the one marked Copter was dropped and the other kept.
    int heli = 0;
    for (const auto &entry : entries) {
        heli += entry.friendlyName.startsWith(QStringLiteral("CubeOrange-heli")) ? 1 : 0;
        if (entry.boardId == 50) {
            // The digest has to survive parsing, as the row in refusals that serves changed bytes
            // depends on it.
            QVERIFY(!entry.sha256.isEmpty());
        }
    }
    QCOMPARE(heli, 1);

    QString stable, beta;
    // Both releases are marked as prereleases. The first in the list becomes the beta, and having
    // no stable release is a success with an empty string, not an error.
    QVERIFY(FirmwareUpgradeController::parsePx4Releases(R"([{"name":"b1","prerelease":true},{"name":"b0","prerelease":true}])",
                                                        stable, beta, error));
    QCOMPARE(beta, QStringLiteral("b1"));
    QVERIFY(stable.isEmpty());
}

void FirmwareUpgradeControllerTest::manifestBadBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The bytes are uncompressed, so each row fails on its JSON: a text that ends early, a
    // "firmware" value that is a number, and a root that is an array where an object is needed.
    QTest::newRow("not json") << QByteArray("{\"firmware\": [");
    QTest::newRow("no firmware array") << QByteArray("{\"firmware\": 3}");
    QTest::newRow("array root") << QByteArray("[]");
}

void FirmwareUpgradeControllerTest::manifestBadBytes()
{
    QFETCH(QByteArray, bytes);
    QList<FirmwareUpgradeController::ManifestFirmwareInfo> entries;
    QString error;
    QVERIFY(!FirmwareUpgradeController::parseManifest(bytes, entries, error));
    QVERIFY(!error.isEmpty());
    // A refused manifest must leave the list empty, not partly filled.
    QVERIFY(entries.isEmpty());
}

void FirmwareUpgradeControllerTest::manifestParsedOffTheGuiThread()
{
    // A large manifest, so that the parse is still running when the page closes.
    QByteArray big = "{\"firmware\": [";
    for (int i = 0; i < 50000; ++i) {
        // The comma goes in front of each entry but the first, because JSON allows none after the
        // last.
        big += i ? "," : "";
        big += "{\"board_id\": 50, \"mav-type\": \"Copter\", \"mav-firmware-version-type\": \"OFFICIAL\", "
                 "\"format\": \"apj\", \"mav-firmware-version\": \"4.5.1\", \"platform\": \"Cube"
               + QByteArray::number(i) + "\", \"url\": \"https://127.0.0.1/fw/" + QByteArray::number(i) + ".apj\"}";
    }
    big += "]}";
    const QString path = _fixtures.filePath(QStringLiteral("big-manifest.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A short write would leave cut-off JSON and a puzzling parse failure later, so the count is
    // checked here.
    QCOMPARE(file.write(big), big.size());
    // Closing flushes the buffered bytes, so the controller reads the complete file.
    file.close();

    // The download's completion returns at once: nothing is applied until the GUI thread hears
    // from the worker.
    FirmwareUpgradeController controller;
    // No download runs here, as the completion slot is called by hand. The flag has to be raised
    // first, or its fall at the end could not be seen.
    controller.setDownloadingFirmwareList(true);
    // Called by name through the meta-object system. The controller lives in this thread, so the
    // slot has run to its end when invokeMethod returns.
    QVERIFY(QMetaObject::invokeMethod(&controller, "_ardupilotManifestDownloadComplete", Q_ARG(bool, true),
                                      Q_ARG(QString, path), Q_ARG(QString, QString())));
    // The event loop has not turned since the call, so a result that was already applied here
    // would mean that the parse ran on this thread.
    QVERIFY(controller.downloadingFirmwareList());
    QVERIFY(controller.manifestEntries().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!controller.downloadingFirmwareList(), 120000);
    // Every generated entry passes the filters, so the count has to match the loop exactly.
    QCOMPARE(controller.manifestEntries().size(), 50000);

    // The page closes while its manifest and release list are still being read.
    const QString releases = _fixtures.filePath(QStringLiteral("releases.json"));
    for (int round = 0; round < 3; ++round) {
        auto *closing = new FirmwareUpgradeController;
        QVERIFY(QMetaObject::invokeMethod(closing, "_ardupilotManifestDownloadComplete", Q_ARG(bool, true),
                                          Q_ARG(QString, path), Q_ARG(QString, QString())));
        QVERIFY(QMetaObject::invokeMethod(closing, "_px4ReleasesGithubDownloadComplete", Q_ARG(bool, true),
                                          Q_ARG(QString, releases), Q_ARG(QString, QString())));
        // Deleted straight after the two calls, without a turn of the event loop, so both results
        // come back to a controller that no longer exists.
        delete closing;
    }
    // Waits until the pool's tasks are done. The processEvents call then delivers whatever they
    // queued, so a late result would show its effect here and not in some later slot.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();

    // A file that is not a manifest ends the spinner without entries.
    FirmwareUpgradeController broken;
    broken.setDownloadingFirmwareList(true);
    QVERIFY(QMetaObject::invokeMethod(&broken, "_ardupilotManifestDownloadComplete", Q_ARG(bool, true),
                                      Q_ARG(QString, releases), Q_ARG(QString, QString())));
    QTRY_VERIFY_WITH_TIMEOUT(!broken.downloadingFirmwareList(), 60000);
    QVERIFY(broken.manifestEntries().isEmpty());
}

void FirmwareUpgradeControllerTest::firstAttemptThenReplugFlashesPx4()
{
    BootloaderEmulator emulator;
    // Board id 9 fits padded.px4, and 65536 bytes leave plenty of room after its 1004 padded
    // bytes, so the erased remainder can be checked as well.
    QVERIFY(emulator.start({"--bl-rev", "5", "--board-id", "9", "--flash-size", "65536"}));
    PortBench bench;
    bench.plug(emulator.stationEnd(), MOXSerialPortInfo::Pixhawk, QStringLiteral("PX4 FMU v2.x"));

    FirmwareUpgradeController controller(bench.provider());
    LogSpy log(&controller);
    QSignalSpy found(&controller, &FirmwareUpgradeController::boardFound);
    QSignalSpy gone(&controller, &FirmwareUpgradeController::boardGone);
    QSignalSpy choose(&controller, &FirmwareUpgradeController::showFirmwareSelectDlg);
    QSignalSpy complete(&controller, &FirmwareUpgradeController::flashComplete);
    QSignalSpy erase(&controller, &FirmwareUpgradeController::eraseStarted);
    QSignalSpy replug(&controller, &FirmwareUpgradeController::boardNeedsReplug);

    controller.startBoardSearch();
    // The block is in place as soon as startBoardSearch returns, so no link can take the port
    // before the worker finds it.
    QVERIFY(LinkManager::instance()->connectionsBlockedBy(&controller));
    QTRY_VERIFY_WITH_TIMEOUT(!controller.availablePorts().isEmpty(), 30000);
    QCOMPARE(controller.availableBoardsName(), QStringList{QStringLiteral("Pixhawk")});

    // Running its normal firmware: found, but not opened; the user is asked to plug it in again.
    controller.flashPort(emulator.stationEnd());
    QTRY_COMPARE_WITH_TIMEOUT(found.count(), 1, 30000);
    // The request to replug comes together with boardFound and needs no wait of its own.
    QCOMPARE(replug.count(), 1);
    bench.unplug();
    // The worker has to see the port vanish before it returns under its new description.
    QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, 30000);
    QVERIFY(choose.isEmpty());

    // Back in its bootloader: identified, then the choice.
    bench.plug(emulator.stationEnd(), MOXSerialPortInfo::Pixhawk, QStringLiteral("PX4 BL FMU v2.x"));
    QTRY_COMPARE_WITH_TIMEOUT(choose.count(), 1, 60000);
    // Still one: a board found in its bootloader is opened without another request.
    QCOMPARE(replug.count(), 1);
    QCOMPARE(controller.bootloaderBoardID(), 9u);
    QVERIFY(log.contains(QStringLiteral("  Board ID: 9")));

    controller.flashFirmwareUrl(_fixtures.filePath(QStringLiteral("padded.px4")));
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 120000);
    QCOMPARE(erase.count(), 1);
    QVERIFY(log.contains(QStringLiteral("Erasing previous program...")));
    QVERIFY(log.contains(QStringLiteral("Verifying program...")));
    QCOMPARE(log.lines.last(), QStringLiteral("Upgrade complete"));
    // Success has to lift the block too, while the controller is still alive.
    QVERIFY(!LinkManager::instance()->connectionsBlockedBy(&controller));

    // The flash is read once the emulator reports its reboot, when the whole image has been
    // programmed and verified.
    QVERIFY(emulator.waitForReboot());
    // The decompressed image padded to whole words with 0xFF, the rest of the flash erased.
    const QByteArray expected = readAll(_fixtures.filePath(QStringLiteral("padded.expected"))) + QByteArray(3, char(0xFF));
    QCOMPARE(emulator.flash().left(expected.size()), expected);
    // 65536 - 1004 leaves 64532 bytes, which must all read as erased.
    QCOMPARE(emulator.flash().mid(expected.size()), QByteArray(65536 - expected.size(), char(0xFF)));
}

void FirmwareUpgradeControllerTest::bestMatchAndChooseBoardType_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("bestIndex");
    // Without its "-BL" ending the description is CubeOrangeAlt, which the second entry names, so
    // the best index is 1 and the list needs no extra line.
    QTest::newRow("-BL port named by an entry") << "CubeOrangeAlt-BL"
                                                << QStringList{"Cube Orange - 4.5.1", "CubeOrangeAlt - 4.5.1", "CubeOrange-bdshot - 4.5.1"} << 1;
    // With no match "Choose board type" is put in front and preselected. It moves the three real
    // entries from 0, 1, 2 to 1, 2, 3, so no board is suggested by accident.
    QTest::newRow("no entry names the port") << "Unknown-BL"
                                             << QStringList{"Choose board type", "Cube Orange - 4.5.1", "CubeOrangeAlt - 4.5.1",
                                                            "CubeOrange-bdshot - 4.5.1"} << 0;
}

void FirmwareUpgradeControllerTest::bestMatchAndChooseBoardType()
{
    QFETCH(QString, description);
    QFETCH(QStringList, names);
    QFETCH(int, bestIndex);
    _setServers(_server.url("/apm/").toString(), QString());
    BootloaderEmulator emulator;
    QVERIFY(emulator.start({"--bl-rev", "5", "--board-id", "140", "--flash-size", "2097152"}));
    PortBench bench;
    bench.plug(emulator.stationEnd(), MOXSerialPortInfo::Pixhawk, description);

    FirmwareUpgradeController controller(bench.provider());
    // The names offered come from the manifest, so it has to be in before the board is identified.
    QTRY_VERIFY_WITH_TIMEOUT(!controller.downloadingFirmwareList(), 60000);
    QSignalSpy choose(&controller, &FirmwareUpgradeController::showFirmwareSelectDlg);
    QSignalSpy replug(&controller, &FirmwareUpgradeController::boardNeedsReplug);
    controller.startBoardSearch();
    controller.flashPort(emulator.stationEnd());
    QTRY_COMPARE_WITH_TIMEOUT(choose.count(), 1, 60000);
    // Already in its bootloader: opened at once, nothing to plug in again.
    QVERIFY(replug.isEmpty());
    QCOMPARE(controller.apmFirmwareNames(), names);
    QCOMPARE(controller.apmFirmwareNamesBestIndex(), bestIndex);
    // Names and addresses are matched by index. The extra first line therefore needs an address as
    // well, and an empty one leaves it with nothing to flash.
    QCOMPARE(controller.apmFirmwareUrls().size(), names.size());
    if (names.first() == QStringLiteral("Choose board type")) {
        QVERIFY(controller.apmFirmwareUrls().first().isEmpty());
    }
    // The attempt is still waiting for a choice, so it is ended here before the controller and the
    // emulator go away.
    controller.cancel();
}

void FirmwareUpgradeControllerTest::refusals_data()
{
    QTest::addColumn<int>("boardId");
    QTest::addColumn<int>("flashSize");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    // The board id fits here, so the size alone decides: 4096 bytes do not go into 2048.
    QTest::newRow("image larger than flash") << 50 << 2048 << _fixtures.filePath("plain.apj")
                                             << "Image size of 4096 is too large for board flash size 2048";
    // The flash is large enough here, so the one thing wrong is id 51 against firmware for 50.
    QTest::newRow("board mismatch") << 51 << 65536 << _fixtures.filePath("plain.apj") << "Image load failed";
    QTest::newRow("broken image") << 9 << 65536 << _fixtures.filePath("badbase64.px4") << "Image load failed";
    QTest::newRow("0-byte binary") << 9 << 65536 << _fixtures.filePath("empty.bin")
                                   << "Firmware file empty.bin holds no image to program";
    QTest::newRow("hex file without data") << 9 << 65536 << _fixtures.filePath("eofonly.ihx")
                                           << "Firmware file eofonly.ihx holds no image to program";
    // Refused for its scheme, and the message repeats the address in full.
    QTest::newRow("plain http refused") << 50 << 65536 << "http://127.0.0.1:1/fw/plain.apj"
                                        << "Firmware downloads must use https: http://127.0.0.1:1/fw/plain.apj";
    // The word is a marker that refusals replaces with the server's address. The empty message
    // means that the text of the reason is not compared, only that the attempt ends as the other
    // refusals do.
    QTest::newRow("digest differs from the manifest") << 50 << 65536 << "MANIFEST-TAMPERED" << "";
}

void FirmwareUpgradeControllerTest::refusals()
{
    QFETCH(int, boardId);
    QFETCH(int, flashSize);
    QFETCH(QString, file);
    QFETCH(QString, message);
    const bool tampered = file == QStringLiteral("MANIFEST-TAMPERED");
    if (tampered) {
        // Set before the controller is built, so that it fetches the manifest with the digest.
        _setServers(_server.url("/apm/").toString(), QString());
    }
    BootloaderEmulator emulator;
    QVERIFY(emulator.start({"--bl-rev", "5", "--board-id", QString::number(boardId), "--flash-size", QString::number(flashSize)}));
    PortBench bench;
    bench.plug(emulator.stationEnd(), MOXSerialPortInfo::Pixhawk, QStringLiteral("PX4 BL FMU v5.x"));

    FirmwareUpgradeController controller(bench.provider());
    if (tampered) {
        QTRY_VERIFY_WITH_TIMEOUT(!controller.downloadingFirmwareList(), 60000);
        // The manifest's digest is for the served plain.apj; the same address now serves other bytes.
        _server.setRoute("/fw/plain.apj", HttpTestServer::Response::ok(readAll(_fixtures.filePath("plain.apj")) + " "));
        // This must be the very address in the manifest, since that is how the download is tied to
        // its digest.
        file = _server.url("/fw/plain.apj").toString();
    }
    // The guard runs however the slot ends, also when a failed check returns early, so later rows
    // and slots get the true bytes again.
    const auto restore = qScopeGuard([this]() {
        _server.setRoute("/fw/plain.apj", HttpTestServer::Response::ok(readAll(_fixtures.filePath("plain.apj"))));
    });
    LogSpy log(&controller);
    QSignalSpy choose(&controller, &FirmwareUpgradeController::showFirmwareSelectDlg);
    QSignalSpy failed(&controller, &FirmwareUpgradeController::error);
    QSignalSpy erase(&controller, &FirmwareUpgradeController::eraseStarted);
    controller.startBoardSearch();
    controller.flashPort(emulator.stationEnd());
    QTRY_COMPARE_WITH_TIMEOUT(choose.count(), 1, 60000);
    controller.flashFirmwareUrl(file);
    // One error per attempt: a refusal that was reported twice would not match.
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
    if (!message.isEmpty()) {
        QVERIFY2(log.contains(message), qPrintable(log.lines.join('\n')));
    }
    // Whatever the reason, the log closes with this line, after the specific message.
    QCOMPARE(log.lines.last(), QStringLiteral("Upgrade cancelled"));
    QVERIFY(erase.isEmpty());  // the board stays in its bootloader, untouched
    QVERIFY(!LinkManager::instance()->connectionsBlockedBy(&controller));
}

void FirmwareUpgradeControllerTest::radioWithoutFirmwareEnds()
{
    BootloaderEmulator emulator;
    QVERIFY(emulator.start({"--mode", "sik", "--sik-in-bootloader", "--board-id", "81"}));
    PortBench bench;
    bench.plug(emulator.stationEnd(), MOXSerialPortInfo::SiKRadio, QStringLiteral("FT231X USB UART"));

    FirmwareUpgradeController controller(bench.provider());
    LogSpy log(&controller);
    QSignalSpy confirm(&controller, &FirmwareUpgradeController::showRadioFlashConfirmDlg);
    QSignalSpy choose(&controller, &FirmwareUpgradeController::showFirmwareSelectDlg);
    QSignalSpy failed(&controller, &FirmwareUpgradeController::error);
    controller.startBoardSearch();
    controller.flashPort(emulator.stationEnd());
    // Found on its first attempt only: unplug and replug.
    QSignalSpy gone(&controller, &FirmwareUpgradeController::boardGone);
    QSignalSpy found(&controller, &FirmwareUpgradeController::boardFound);
    QTRY_COMPARE_WITH_TIMEOUT(found.count(), 1, 30000);
    // A radio keeps the same description on both plugs. Here the replug itself takes the attempt
    // further, not a change of description as with a Pixhawk.
    bench.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, 30000);
    bench.plug(emulator.stationEnd(), MOXSerialPortInfo::SiKRadio, QStringLiteral("FT231X USB UART"));

    // A radio is never flashed unasked.
    QTRY_COMPARE_WITH_TIMEOUT(confirm.count(), 1, 60000);
    QVERIFY(choose.isEmpty());
    QVERIFY(failed.isEmpty());
    controller.confirmRadioFlash();
    // No firmware server is set, so the confirmation fails within the call and needs no wait.
    QCOMPARE(failed.count(), 1);
    QVERIFY(log.contains(QStringLiteral("Unable to find specified firmware for board type")));
    QVERIFY(!LinkManager::instance()->connectionsBlockedBy(&controller));
}

void FirmwareUpgradeControllerTest::radioFlashesFromALocalFile()
{
    // No firmware server is set (the default): the page offers a file, which is flashed.
    BootloaderEmulator emulator;
    QVERIFY(emulator.start({"--mode", "sik", "--sik-in-bootloader", "--board-id", "78"}));
    PortBench bench;
    bench.plug(emulator.stationEnd(), MOXSerialPortInfo::SiKRadio, QStringLiteral("FT231X USB UART"));
    FirmwareUpgradeController controller(bench.provider());
    QSignalSpy confirm(&controller, &FirmwareUpgradeController::showRadioFlashConfirmDlg);
    QSignalSpy found(&controller, &FirmwareUpgradeController::boardFound);
    QSignalSpy gone(&controller, &FirmwareUpgradeController::boardGone);
    QSignalSpy complete(&controller, &FirmwareUpgradeController::flashComplete);
    controller.startBoardSearch();
    controller.flashPort(emulator.stationEnd());
    QTRY_COMPARE_WITH_TIMEOUT(found.count(), 1, 30000);
    bench.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, 30000);
    bench.plug(emulator.stationEnd(), MOXSerialPortInfo::SiKRadio, QStringLiteral("FT231X USB UART"));
    QTRY_COMPARE_WITH_TIMEOUT(confirm.count(), 1, 60000);
    // False because cleanup has emptied the settings, which is what makes the page offer a file.
    QVERIFY(!controller.radioFirmwareOnServer());

    controller.flashFirmwareUrl(_fixtures.filePath(QStringLiteral("blocks.ihx")));
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 60000);
    QVERIFY(emulator.waitForReboot());
    // The fixture's first block fills 0x0000 to 0x001F.
    QVERIFY(emulator.flash().left(0x20) != QByteArray(0x20, char(0xFF)));
}

void FirmwareUpgradeControllerTest::downloadFailureWithoutReasonEndsAttempt()
{
    // The bench outlives the controller: the worker's board search reads its ports.
    PortBench bench;
    FirmwareUpgradeController controller(bench.provider());
    LogSpy log(&controller);
    QSignalSpy failed(&controller, &FirmwareUpgradeController::error);
    controller.startBoardSearch();
    QVERIFY(LinkManager::instance()->connectionsBlockedBy(&controller));
    // Reports a failed download with an empty reason. The controller has to supply its own text,
    // or the log would say nothing about why the attempt ended.
    QVERIFY(QMetaObject::invokeMethod(&controller, "_firmwareDownloadComplete", Q_ARG(bool, false),
                                      Q_ARG(QString, QString()), Q_ARG(QString, QString())));
    // The slot ran directly, so the error, the log line and the lifted block can all be checked
    // without waiting.
    QCOMPARE(failed.count(), 1);
    QVERIFY(log.contains(QStringLiteral("Firmware download failed")));
    QVERIFY(!LinkManager::instance()->connectionsBlockedBy(&controller));
}

void FirmwareUpgradeControllerTest::closingThePageMidFlashEndsCleanly()
{
    // A device that answers slowly: a whole flash would take minutes.
    BootloaderEmulator emulator;
    QVERIFY(emulator.start({"--bl-rev", "5", "--board-id", "50", "--flash-size", "65536", "--latency-ms", "100"}));
    PortBench bench;
    bench.plug(emulator.stationEnd(), MOXSerialPortInfo::Pixhawk, QStringLiteral("PX4 BL FMU v5.x"));

    // Created on the heap so that the slot can destroy it in the middle of the flash, as closing
    // the page does.
    auto *controller = new FirmwareUpgradeController(bench.provider());
    QSignalSpy choose(controller, &FirmwareUpgradeController::showFirmwareSelectDlg);
    QSignalSpy progress(controller, &FirmwareUpgradeController::progressChanged);
    QSignalSpy erase(controller, &FirmwareUpgradeController::eraseStarted);
    controller->startBoardSearch();
    controller->flashPort(emulator.stationEnd());
    QTRY_COMPARE_WITH_TIMEOUT(choose.count(), 1, 60000);
    controller->flashFirmwareUrl(_fixtures.filePath(QStringLiteral("plain.apj")));
    QTRY_COMPARE_WITH_TIMEOUT(erase.count(), 1, 60000);
    // More than two progress changes after the start of the erase show that the work is under way
    // when the controller is deleted.
    QTRY_VERIFY_WITH_TIMEOUT(progress.count() > 2, 60000);

    // The page closes: the worker gives up at its next step and releases the port; links may
    // connect again. The board's flash is erased and half written: it is not started, it stays
    // in its bootloader.
    delete controller;
    // The controller can no longer be named as the owner of a block, so the check is that nobody
    // blocks at all.
    QVERIFY(!LinkManager::instance()->connectionsBlocked());
    // Listens for up to two seconds and must not see the line, as a flash that went on in the
    // background would show up in that time.
    QVERIFY(!emulator.sawLine("FLASHED", 2000));
}

void FirmwareUpgradeControllerTest::impossibleFlashSizeEndsBeforeTheChoice()
{
    BootloaderEmulator emulator;
    // The emulator reports a size other than its real one: 0xFFFFFFFF is 4294967295 unsigned and
    // would be -1 in a signed 32-bit number. The fault would leave an erase unanswered if the
    // attempt got that far.
    QVERIFY(emulator.start({"--bl-rev", "5", "--board-id", "50", "--flash-size", "65536", "--reported-flash-size",
                            "0xFFFFFFFF", "--fault", "no-erase-reply"}));
    PortBench bench;
    bench.plug(emulator.stationEnd(), MOXSerialPortInfo::Pixhawk, QStringLiteral("PX4 BL FMU v5.x"));
    FirmwareUpgradeController controller(bench.provider());
    LogSpy log(&controller);
    QSignalSpy choose(&controller, &FirmwareUpgradeController::showFirmwareSelectDlg);
    QSignalSpy failed(&controller, &FirmwareUpgradeController::error);
    controller.startBoardSearch();
    controller.flashPort(emulator.stationEnd());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
    QVERIFY2(log.contains(QStringLiteral("Error: Get Board Info: Board reported an impossible flash size: 4294967295 bytes")),
             qPrintable(log.lines.join('\n')));
    // The size is judged while the board is being identified, so the user is never offered
    // firmware for it.
    QVERIFY(choose.isEmpty());
    // Guards against printing the size as a signed number.
    QVERIFY(!log.contains(QStringLiteral("Flash size: -1")));
}

void FirmwareUpgradeControllerTest::cancelDuringAnEraseLeavesTheBoardInItsBootloader()
{
    // A board that erases and never says it is done.
    BootloaderEmulator emulator;
    QVERIFY(emulator.start({"--bl-rev", "5", "--board-id", "50", "--flash-size", "65536", "--fault", "no-erase-reply"}));
    PortBench bench;
    bench.plug(emulator.stationEnd(), MOXSerialPortInfo::Pixhawk, QStringLiteral("PX4 BL FMU v5.x"));
    FirmwareUpgradeController controller(bench.provider());
    LogSpy log(&controller);
    QSignalSpy choose(&controller, &FirmwareUpgradeController::showFirmwareSelectDlg);
    QSignalSpy erase(&controller, &FirmwareUpgradeController::eraseStarted);
    QSignalSpy complete(&controller, &FirmwareUpgradeController::flashComplete);
    controller.startBoardSearch();
    controller.flashPort(emulator.stationEnd());
    QTRY_COMPARE_WITH_TIMEOUT(choose.count(), 1, 60000);
    controller.flashFirmwareUrl(_fixtures.filePath(QStringLiteral("plain.apj")));
    QTRY_COMPARE_WITH_TIMEOUT(erase.count(), 1, 60000);
    // eraseStarted comes from the controller's side and this line from the board's. Waiting for
    // both puts the cancel after the flash is really erased, while the worker still waits for the
    // reply.
    QVERIFY(emulator.sawLine("ERASED", 30000));

    // Cancel is heard during the erase, well before its deadline; the erased board is not
    // told to start.
    controller.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("The board stays in its bootloader")), 15000);
    // A cancelled attempt must not count as complete, although the board's old program is gone.
    QVERIFY(complete.isEmpty());
    QVERIFY(!emulator.sawLine("FLASHED", 2000));
}

void FirmwareUpgradeControllerTest::chosenFileIsReadWhereItIsAndShownAsText()
{
    BootloaderEmulator emulator;
    QVERIFY(emulator.start({"--bl-rev", "5", "--board-id", "9", "--flash-size", "65536"}));
    PortBench bench;
    bench.plug(emulator.stationEnd(), MOXSerialPortInfo::Pixhawk, QStringLiteral("PX4 BL FMU v2.x"));

    // Whatever the attempt writes to the temporary folder is counted there.
    QTemporaryDir scratch;
    const QByteArray previousTmp = qgetenv("TMPDIR");
    // On Unix, Qt takes its temporary folder from TMPDIR. It is changed after the fixtures and the
    // emulator are set up and before the controller exists, so what turns up in scratch comes from
    // the attempt.
    qputenv("TMPDIR", scratch.path().toLocal8Bit());
    // Declared after scratch and therefore run before it is destroyed, so TMPDIR does not name a
    // deleted folder.
    const auto restoreTmp = qScopeGuard([previousTmp]() { qputenv("TMPDIR", previousTmp); });

    FirmwareUpgradeController controller(bench.provider());
    StatusLogItem statusLog;
    // Set before the search starts, so the item receives the attempt's lines from the first one
    // on.
    controller.setStatusLog(&statusLog);
    QSignalSpy choose(&controller, &FirmwareUpgradeController::showFirmwareSelectDlg);
    QSignalSpy complete(&controller, &FirmwareUpgradeController::flashComplete);
    controller.startBoardSearch();
    controller.flashPort(emulator.stationEnd());
    QTRY_COMPARE_WITH_TIMEOUT(choose.count(), 1, 60000);

    // '#' and markup in the name: the file is taken as it is named, and its name shows as text.
    const QString file = _fixtures.filePath(QStringLiteral("<font color=#ff0000 size=7>HUGE RED.bin"));
    controller.flashFirmwareUrl(file);
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 120000);
    QVERIFY(emulator.waitForReboot());
    // The file is exactly 200 bytes, a whole number of 4-byte words, so it matches the flash
    // without any padding.
    QCOMPARE(emulator.flash().left(200), readAll(file));

    const QString joined = statusLog.lines.join('\n');
    // The log is shown as rich text, and the controller's own lines use markup such as <b>. A file
    // name must be escaped before it joins them, so "<" has to arrive as "&lt;".
    QVERIFY2(!joined.contains(QStringLiteral("<font")), qPrintable(joined));
    QVERIFY2(joined.contains(QStringLiteral("&lt;font color=#ff0000 size=7&gt;HUGE RED.bin")), qPrintable(joined));
    QCOMPARE(statusLog.lines.last(), QStringLiteral("<b>Upgrade complete</b>"));
    // A raw binary is read where it lies, so nothing may be left in the temporary folder. On
    // failure the message lists what was found.
    QVERIFY2(QDir(scratch.path()).isEmpty(), qPrintable(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(',')));
}

QTEST_GUILESS_MAIN(FirmwareUpgradeControllerTest)
#include "tst_FirmwareUpgradeController.moc"
