// Bluetooth without an adapter: the configuration (UUIDs, settings, copies), the discovery
// model fed with device records as the platform's agent would deliver them, the worker's
// reconnect policy, the low-energy chunking and service choice, and the link's state machine
// (a denied permission fails the connect; a link without a device ends with one error and
// one disconnect).

#include "BluetoothBleWorker.h"
#include "BluetoothConfiguration.h"
#include "BluetoothLink.h"
#include "BluetoothPermission.h"
#include "BluetoothWorker.h"
#include "CommsTestSupport.h"
#include "TestLogCapture.h"

#include <QtBluetooth/QBluetoothLocalDevice>

using namespace CommsTestSupport;

namespace {

// Builds the record a discovery agent would deliver. An rssi of 0 stands for no reading:
// discoveryModel() expects such a device to be listed without an "rssi" key.
QBluetoothDeviceInfo device(const QString &address, const QString &name, QBluetoothDeviceInfo::CoreConfigurations core, short rssi = 0,
                            const QList<QBluetoothUuid> &services = {})
{
    QBluetoothDeviceInfo info(QBluetoothAddress(address), name, 0);
    info.setCoreConfigurations(core);
    info.setRssi(rssi);
    if (!services.isEmpty()) {
        info.setServiceUuids(services);
    }
    return info;
}

/// A worker without a radio: counts what the policy asks of it.
class FakeWorker : public BluetoothWorker
{
public:
    using BluetoothWorker::BluetoothWorker;
    void setupConnection() override {}
    // Raises the base class's failure counter directly, as no connection is tried that could fail.
    // The reconnect timeout looks at this count when it decides on a radio reset.
    void fail() { ++_consecutiveFailures; }
    int connects = 0;
    int resets = 0;
    int writes = 0;

protected:
    // The base class calls this hook for a direct connect as well as for a reconnect attempt, so
    // the counter covers both.
    void onConnectLink() override { ++connects; }
    void onDisconnectLink() override {}
    void onWriteData(const QByteArray &) override { ++writes; }
    void onServiceDiscoveryTimeout() override {}
    void onResetAfterConsecutiveFailures() override { ++resets; }
};

/// A low-energy worker whose radio calls are recorded: the write path, the connect request and
/// the signal-strength read. Everything between them is the worker's own.
class PipeBleWorker : public BluetoothBleWorker
{
public:
    using BluetoothBleWorker::BluetoothBleWorker;
    // Puts the worker into its connected state without a controller or service discovery. Writes
    // are refused before this, so the write tests call it first.
    void serviceReady() { _reportConnected(); }
    bool withoutResponse = false;
    QList<QByteArray> written;
    int connectRequests = 0;

protected:
    // There is no real characteristic to write to, so the path is declared present; the queueing
    // above it then runs as with a radio.
    bool hasWritePath() const override { return true; }
    // False by default, which makes each chunk wait for its acknowledgement before the next one
    // leaves. The write tests rely on that pacing.
    bool writesWithoutResponse() const override { return withoutResponse; }
    // Only records the chunk. Nothing answers by itself, so the write stays in progress until the
    // test calls acknowledge() or reports an error.
    void writeChunk(const QByteArray &chunk, bool) override { written.append(chunk); }
    void connectController() override { ++connectRequests; }
    // Does nothing, so no reading arrives by itself; the test hands one in through _onRssiRead.
    void requestRssi() override {}
};

// The caller owns the result. The order matters: the mode decides which devices discovery accepts
// and switching it empties the list, and setDevice() finds only names already discovered.
BluetoothConfiguration *lowEnergyConfiguration()
{
    auto *config = new BluetoothConfiguration(QStringLiteral("BLE"));
    config->setMode(BluetoothConfiguration::ModeLowEnergy);
    config->_deviceDiscovered(device(QStringLiteral("00:00:00:00:00:21"), QStringLiteral("Peripheral"), QBluetoothDeviceInfo::LowEnergyCoreConfiguration));
    config->setDevice(QStringLiteral("Peripheral"));
    return config;
}

// Calls a slot by name through the meta-object system. The direct connection finishes the slot
// before returning, so its effects can be checked on the next line. The result is false when no
// slot matches the name and argument, hence the QVERIFY around each call.
bool invoke(QObject *object, const char *slot, QGenericArgument argument = QGenericArgument())
{
    return QMetaObject::invokeMethod(object, slot, Qt::DirectConnection, argument);
}

/// The peripheral acknowledges the chunk written last (with response).
bool acknowledge(BluetoothBleWorker *worker)
{
    // The characteristic and the value are empty because the arrival of the callback is what moves
    // the queue on, not its contents.
    return QMetaObject::invokeMethod(worker, "_onCharacteristicWritten", Qt::DirectConnection,
                                     Q_ARG(QLowEnergyCharacteristic, QLowEnergyCharacteristic()), Q_ARG(QByteArray, QByteArray()));
}

} // namespace

class tst_Bluetooth : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initApplication("tst_Bluetooth"); }
    void cleanup()
    {
        // cleanup() follows each test function, even a failed one, so the denying provider from
        // deniedPermissionFailsConnect() can't reach the tests after it.
        BluetoothPermission::setProvider({});
        resetLinkManager();
    }

    void uuidProperties();
    void settingsAndCopies();
    void discoveryModel();
    void lowEnergySelectionChoosesService_data();
    void lowEnergySelectionChoosesService();
    void reconnectPolicy();
    void lowEnergyChunksAndServices();
    void lowEnergyWriteQueue();
    void lowEnergyServiceErrorEndsTheStall();
    void lowEnergyRandomAddressRetryOnce();
    void lowEnergySignalStrengthWhileConnected();
    void deniedPermissionFailsConnect();
    void linkWithoutDeviceEndsOnce();
};

void tst_Bluetooth::uuidProperties()
{
    BluetoothConfiguration config(QStringLiteral("BT"));
    QSignalSpy errors(&config, &BluetoothConfiguration::errorOccurred);
    QSignalSpy readChanged(&config, &BluetoothConfiguration::readUuidChanged);
    QSignalSpy writeChanged(&config, &BluetoothConfiguration::writeUuidChanged);

    // The four-digit short form is not accepted. The property keeps its default, the Nordic
    // transmit characteristic, and no change signal is sent; one error names the rejected text.
    config.setReadUuid(QStringLiteral("ffe1"));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors[0][0].toString(), QStringLiteral("Invalid read characteristic UUID format: ffe1"));
    QCOMPARE(config.readUuid(), BluetoothConfiguration::NordicUartTxUuid);
    QCOMPARE(readChanged.count(), 0);

    // The same UUID in capitals and without braces is no change.
    config.setReadUuid(QStringLiteral("6E400003-B5A3-F393-E0A9-E50E24DCCA9E"));
    QCOMPARE(readChanged.count(), 0);

    // An empty text is a valid way to clear the property: it becomes the null UUID, which prints
    // as all zeros, and counts as one change.
    config.setWriteUuid(QString());
    QCOMPARE(writeChanged.count(), 1);
    QCOMPARE(config.writeUuidText(), QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    config.setServiceUuid(QStringLiteral("{0000ffe0-0000-1000-8000-00805f9b34fb}"));
    QCOMPARE(config.serviceUuid(), BluetoothConfiguration::Ffe0ServiceUuid);

    const QString title = config.settingsTitle();
    // The title depends on the machine running the test, so the same adapter list is asked here to
    // pick the expected text.
    if (QBluetoothLocalDevice::allDevices().isEmpty()) {
        QCOMPARE(title, QStringLiteral("Bluetooth Not Available"));
    } else {
        QCOMPARE(title, QStringLiteral("Bluetooth Link Settings"));
    }
}

void tst_Bluetooth::settingsAndCopies()
{
    BluetoothConfiguration config(QStringLiteral("BT"));
    config.setMode(BluetoothConfiguration::ModeLowEnergy);
    config._deviceDiscovered(device(QStringLiteral("11:22:33:44:55:66"), QStringLiteral("Radio"), QBluetoothDeviceInfo::LowEnergyCoreConfiguration));
    config.setDevice(QStringLiteral("Radio"));
    // Only the read UUID leaves its default. After loading it must be the FFE1 characteristic
    // while the service UUID is still the Nordic one, so the fields are stored independently.
    config.setReadUuid(QStringLiteral("0000ffe1-0000-1000-8000-00805f9b34fb"));

    QSettings settings;
    config.saveSettings(settings, QStringLiteral("LinkConfigurations/Link0"));
    // This object has never seen a discovery, so the name and address checked below can come only
    // from the settings.
    BluetoothConfiguration loaded(QStringLiteral("BT"));
    loaded.loadSettings(settings, QStringLiteral("LinkConfigurations/Link0"));
    QCOMPARE(loaded.mode(), BluetoothConfiguration::ModeLowEnergy);
    QCOMPARE(loaded.deviceName(), QStringLiteral("Radio"));
    QCOMPARE(loaded.address(), QStringLiteral("11:22:33:44:55:66"));
    QCOMPARE(loaded.readUuid(), BluetoothConfiguration::Ffe1CharacteristicUuid);
    QCOMPARE(loaded.serviceUuid(), BluetoothConfiguration::NordicUartServiceUuid);

    // Without a chosen device: an empty name and the null address; nothing is restored.
    BluetoothConfiguration empty(QStringLiteral("Empty"));
    empty.saveSettings(settings, QStringLiteral("LinkConfigurations/Link1"));
    QCOMPARE(settings.value(QStringLiteral("LinkConfigurations/Link1/address")).toString(), QStringLiteral("00:00:00:00:00:00"));
    // An address is planted beside the stored empty name. Loading must still give no device: the
    // address alone is not enough to restore one.
    settings.setValue(QStringLiteral("LinkConfigurations/Link1/address"), QStringLiteral("11:22:33:44:55:66"));
    // An unreadable stored UUID ends as the null UUID and does not fall back to the default
    // service.
    settings.setValue(QStringLiteral("LinkConfigurations/Link1/serviceUuid"), QStringLiteral("garbage"));
    BluetoothConfiguration noDevice(QStringLiteral("None"));
    noDevice.loadSettings(settings, QStringLiteral("LinkConfigurations/Link1"));
    QVERIFY(!noDevice.device().isValid());
    QVERIFY(noDevice.serviceUuid().isNull());

    // A copy with the same address and another name keeps the target's device.
    BluetoothConfiguration renamed(QStringLiteral("BT"));
    renamed.loadSettings(settings, QStringLiteral("LinkConfigurations/Link0"));
    BluetoothConfiguration source(&renamed);
    QCOMPARE(source.deviceName(), QStringLiteral("Radio"));
    // Attached after the settings were loaded, so that only the copy below can raise the count.
    QSignalSpy deviceChanged(&renamed, &BluetoothConfiguration::deviceChanged);
    BluetoothConfiguration other(QStringLiteral("Other"));
    other.setMode(BluetoothConfiguration::ModeLowEnergy);
    other._deviceDiscovered(device(QStringLiteral("11:22:33:44:55:66"), QStringLiteral("Renamed"), QBluetoothDeviceInfo::LowEnergyCoreConfiguration));
    other.setDevice(QStringLiteral("Renamed"));
    renamed.copyFrom(&other);
    QCOMPARE(deviceChanged.count(), 0);
    QCOMPARE(renamed.deviceName(), QStringLiteral("Radio"));

    // duplicate() returns a base class pointer that the caller owns; the cast proves that the copy
    // kept its concrete type.
    std::unique_ptr<LinkConfiguration> duplicate(LinkConfiguration::duplicate(&config));
    QVERIFY(qobject_cast<BluetoothConfiguration *>(duplicate.get()));
}

void tst_Bluetooth::discoveryModel()
{
    BluetoothConfiguration config(QStringLiteral("BT"));
    QSignalSpy model(&config, &BluetoothConfiguration::devicesModelChanged);
    // Classic: a low-energy-only device is dropped; dual-mode and unknown ones are listed.
    config._deviceDiscovered(device(QStringLiteral("00:00:00:00:00:01"), QStringLiteral("BLE only"), QBluetoothDeviceInfo::LowEnergyCoreConfiguration));
    config._deviceDiscovered(device(QStringLiteral("00:00:00:00:00:02"), QStringLiteral("Dual"),
                                    QBluetoothDeviceInfo::BaseRateAndLowEnergyCoreConfiguration, -60));
    config._deviceDiscovered(device(QStringLiteral("00:00:00:00:00:03"), QStringLiteral("Unknown"), QBluetoothDeviceInfo::UnknownCoreConfiguration));
    // Of the three records two remain: the dual-mode device at index 0 and the one of unknown type
    // at index 1, in order of discovery.
    QCOMPARE(config.devicesModel().size(), 2);
    QCOMPARE(config.devicesModel()[0].toMap().value(QStringLiteral("rssi")).toInt(), -60);
    // This device was built with the default strength of 0. The key is missing, so that 0 can't be
    // taken for a real reading.
    QVERIFY(!config.devicesModel()[1].toMap().contains(QStringLiteral("rssi")));

    // Low energy: a device seen again by name with a new address replaces its entry, and the
    // choice follows it.
    config.setMode(BluetoothConfiguration::ModeLowEnergy);
    // Switching the mode drops what was found before, as the entries were accepted by the rules of
    // the other mode.
    QVERIFY(config.devicesModel().isEmpty());
    config._deviceDiscovered(device(QStringLiteral("00:00:00:00:00:11"), QStringLiteral("Drone"), QBluetoothDeviceInfo::LowEnergyCoreConfiguration, -70));
    config.setDevice(QStringLiteral("Drone"));
    // Both spies start after the choice was made, so the counts of one below belong to the second
    // sighting alone.
    QSignalSpy deviceChanged(&config, &BluetoothConfiguration::deviceChanged);
    QSignalSpy rssiChanged(&config, &BluetoothConfiguration::selectedRssiChanged);
    // The address moves from :11 to :12 and the strength from -70 to -50, while the list keeps one
    // entry. That gives one device change and one strength change.
    config._deviceDiscovered(device(QStringLiteral("00:00:00:00:00:12"), QStringLiteral("Drone"), QBluetoothDeviceInfo::LowEnergyCoreConfiguration, -50));
    QCOMPARE(config.devicesModel().size(), 1);
    QCOMPARE(config.address(), QStringLiteral("00:00:00:00:00:12"));
    QCOMPARE(deviceChanged.count(), 1);
    QCOMPARE(rssiChanged.count(), 1);
    QCOMPARE(config.selectedRssi(), short(-50));

    // An update of the chosen device refreshes its signal strength.
    config._deviceUpdated(device(QStringLiteral("00:00:00:00:00:12"), QStringLiteral("Drone"), QBluetoothDeviceInfo::LowEnergyCoreConfiguration, -40),
                          QBluetoothDeviceInfo::Field::RSSI);
    QCOMPARE(rssiChanged.count(), 2);
    QCOMPARE(config.selectedRssi(), short(-40));
    // Rediscovering a known address emits no signal-strength change.
    config._deviceDiscovered(device(QStringLiteral("00:00:00:00:00:12"), QStringLiteral("Drone"), QBluetoothDeviceInfo::LowEnergyCoreConfiguration, -45));
    QCOMPARE(rssiChanged.count(), 2);
    // Only a lower limit is checked, which leaves the exact number of list signals open.
    QVERIFY(model.count() >= 4);

    // Unknown names and addresses select nothing.
    config.setDeviceByAddress(QStringLiteral("not an address"));
    config.setDevice(QStringLiteral("Nobody"));
    QCOMPARE(config.address(), QStringLiteral("00:00:00:00:00:12"));
}

void tst_Bluetooth::lowEnergySelectionChoosesService_data()
{
    // The mode travels as an int so that the column needs no registered enum type; the test
    // function casts it back.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<QBluetoothUuid>>("services");
    QTest::addColumn<QBluetoothUuid>("service");
    QTest::addColumn<QBluetoothUuid>("read");
    QTest::addColumn<QBluetoothUuid>("write");
    const QBluetoothUuid other(QStringLiteral("12345678-1234-1234-1234-123456789abc"));
    // Both known services are offered, so their order decides: the first in the list wins, and
    // both characteristics are set along with it. FFE1 serves for reading and writing alike.
    QTest::newRow("FFE0 before Nordic") << int(BluetoothConfiguration::ModeLowEnergy)
                                        << QList<QBluetoothUuid>{BluetoothConfiguration::Ffe0ServiceUuid, BluetoothConfiguration::NordicUartServiceUuid}
                                        << BluetoothConfiguration::Ffe0ServiceUuid << BluetoothConfiguration::Ffe1CharacteristicUuid
                                        << BluetoothConfiguration::Ffe1CharacteristicUuid;
    QTest::newRow("Nordic before FFE0") << int(BluetoothConfiguration::ModeLowEnergy)
                                        << QList<QBluetoothUuid>{BluetoothConfiguration::NordicUartServiceUuid, BluetoothConfiguration::Ffe0ServiceUuid}
                                        << BluetoothConfiguration::NordicUartServiceUuid << BluetoothConfiguration::NordicUartTxUuid
                                        << BluetoothConfiguration::NordicUartRxUuid;
    // An unfamiliar service is still taken over, but its characteristics can't be known in
    // advance, so the read and write UUIDs become null.
    QTest::newRow("other service") << int(BluetoothConfiguration::ModeLowEnergy) << QList<QBluetoothUuid>{other} << other << QBluetoothUuid()
                                   << QBluetoothUuid();
    // In classic mode the offered services have no influence, and all three UUIDs keep their
    // Nordic defaults.
    QTest::newRow("classic keeps UUIDs") << int(BluetoothConfiguration::ModeClassic) << QList<QBluetoothUuid>{other}
                                         << BluetoothConfiguration::NordicUartServiceUuid << BluetoothConfiguration::NordicUartTxUuid
                                         << BluetoothConfiguration::NordicUartRxUuid;
}

void tst_Bluetooth::lowEnergySelectionChoosesService()
{
    QFETCH(int, mode);
    QFETCH(QList<QBluetoothUuid>, services);
    QFETCH(QBluetoothUuid, service);
    QFETCH(QBluetoothUuid, read);
    QFETCH(QBluetoothUuid, write);
    BluetoothConfiguration config(QStringLiteral("BT"));
    config.setMode(static_cast<BluetoothConfiguration::BluetoothMode>(mode));
    // A dual-mode device passes the discovery filter in either mode, so one record serves all rows
    // of the table.
    config._deviceDiscovered(device(QStringLiteral("00:00:00:00:00:21"), QStringLiteral("Module"),
                                    QBluetoothDeviceInfo::BaseRateAndLowEnergyCoreConfiguration, -60, services));
    // The choice is what triggers the service selection, so the record with its services has to be
    // discovered first.
    config.setDeviceByAddress(QStringLiteral("00:00:00:00:00:21"));
    QCOMPARE(config.deviceName(), QStringLiteral("Module"));
    QCOMPARE(config.serviceUuid(), service);
    QCOMPARE(config.readUuid(), read);
    QCOMPARE(config.writeUuid(), write);
}

void tst_Bluetooth::reconnectPolicy()
{
    BluetoothConfiguration config(QStringLiteral("BT"));
    FakeWorker worker(config);
    QSignalSpy errors(&worker, &BluetoothWorker::errorOccurred);

    // A zero-byte write is dropped quietly; a write before the connection is an error.
    worker.writeData(QByteArray());
    QCOMPARE(errors.count(), 0);
    worker.writeData(QByteArray("x"));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors[0][0].toString(), QStringLiteral("Device is not connected"));

    QList<int> intervals;
    // Ten attempts are allowed. The first three are each preceded by a failure, which takes the
    // failure counter to 3; after that it is left alone.
    for (int attempt = 1; attempt <= BluetoothWorker::maxReconnectAttempts; ++attempt) {
        if (attempt <= 3) {
            worker.fail();
        }
        // Calls the timer's slot directly. Waiting for the real intervals would take minutes.
        QVERIFY(QMetaObject::invokeMethod(&worker, "_reconnectTimeout", Qt::DirectConnection));
        // Read after the attempt: 5000 still stands after the first one, then it doubles. After
        // 40000 the next step would be 80000, which the 60000 limit cuts.
        intervals.append(worker.reconnectIntervalMs());
    }
    QCOMPARE(worker.connects, 10);
    QCOMPARE(intervals.mid(0, 6), (QList<int>{5000, 10000, 20000, 40000, 60000, 60000}));
    // Three failures in a row: the radio was reset once (at the third attempt).
    QCOMPARE(worker.resets, 1);
    // The eleventh timeout is past the limit: no connect is made, the count stays at 10, and an
    // error ends the series.
    QVERIFY(QMetaObject::invokeMethod(&worker, "_reconnectTimeout", Qt::DirectConnection));
    QCOMPARE(worker.connects, 10);
    QCOMPARE(errors.last()[0].toString(), QStringLiteral("Max reconnection attempts reached"));

    // Disconnect and connect again: a fresh count from 5 s.
    worker.disconnectLink();
    // Asking for a disconnect clears both the attempt count and the interval, so the exhausted
    // series does not block a later connection.
    QCOMPARE(worker.reconnectAttempts(), 0);
    QCOMPARE(worker.reconnectIntervalMs(), BluetoothWorker::initialReconnectMs);
    worker.connectLink();
    // connectLink() tries at once and not through the timer, which makes this connect number 11.
    QCOMPARE(worker.connects, 11);
}

void tst_Bluetooth::lowEnergyChunksAndServices()
{
    // A write carries 3 bytes of header, so MTU 23 leaves 20 and MTU 247 leaves 244. For 1000 the
    // 997 left are cut to 512, the longest attribute value; 0 falls back to the minimum of 20.
    QCOMPARE(BluetoothBleWorker::chunkSizeForMtu(23), 20);
    QCOMPARE(BluetoothBleWorker::chunkSizeForMtu(247), 244);
    QCOMPARE(BluetoothBleWorker::chunkSizeForMtu(1000), 512);
    QCOMPARE(BluetoothBleWorker::chunkSizeForMtu(0), 20);
    const QBluetoothUuid other(QStringLiteral("12345678-1234-1234-1234-123456789abc"));
    // No service is asked for, so a known one is preferred to the first in the list.
    QCOMPARE(BluetoothBleWorker::chooseService({other, BluetoothConfiguration::Ffe0ServiceUuid}, QBluetoothUuid()),
             BluetoothConfiguration::Ffe0ServiceUuid);
    // A requested service that the device offers beats a known one.
    QCOMPARE(BluetoothBleWorker::chooseService({other, BluetoothConfiguration::Ffe0ServiceUuid}, other), other);
    // The requested service is not offered and no known one is either, so the first offered is
    // taken. An empty list leaves nothing to choose and gives the null UUID.
    QCOMPARE(BluetoothBleWorker::chooseService({other}, BluetoothConfiguration::NordicUartServiceUuid), other);
    QVERIFY(BluetoothBleWorker::chooseService({}, QBluetoothUuid()).isNull());
}

void tst_Bluetooth::lowEnergyWriteQueue()
{
    // Declared before the worker and therefore destroyed after it, since the worker is built from
    // a reference to this object.
    std::unique_ptr<BluetoothConfiguration> config(lowEnergyConfiguration());
    PipeBleWorker worker(*config);
    QSignalSpy errors(&worker, &BluetoothWorker::errorOccurred);
    QSignalSpy sent(&worker, &BluetoothWorker::dataSent);
    worker.serviceReady();

    // With the initial MTU, 20-byte chunks, one per acknowledgement.
    worker.writeData(QByteArray(96 * 20, 'a'));
    // The buffer makes 96 chunks. One leaves at once and is no longer counted as waiting, which
    // leaves 95 in the queue.
    QCOMPARE(worker.written.size(), 1);
    QCOMPARE(worker.written.first().size(), 20);
    QCOMPARE(worker.queuedChunkCount(), 95);
    // 95 waiting: ten more chunks would pass 100 and the buffer is refused whole; five fit.
    worker.writeData(QByteArray(10 * 20, 'b'));
    // 95 + 10 = 105 would exceed the limit of 100. Nothing of the buffer is queued, as a part of
    // it would reach the other side as a broken message.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.last().at(0).toString(), QStringLiteral("Write queue full, dropping data"));
    QCOMPARE(worker.queuedChunkCount(), 95);
    worker.writeData(QByteArray(5 * 20, 'c'));
    QCOMPARE(worker.queuedChunkCount(), 100);
    // Each acknowledgement releases the next chunk, and the loop ends when none is left in flight.
    // In all 1 + 100 chunks are written; the refused buffer is not among them.
    while (worker.writeInProgress()) {
        QVERIFY(acknowledge(&worker));
    }
    QCOMPARE(worker.written.size(), 101);
    // Two buffers back to back: one report, carrying the later one.
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.first().at(0).toByteArray(), QByteArray(5 * 20, 'c'));

    // A larger MTU gives larger chunks: 280 bytes at MTU 247 go as 244 + 36.
    QVERIFY(invoke(&worker, "_onMtuChanged", Q_ARG(int, 247)));
    worker.written.clear();
    worker.writeData(QByteArray(280, 'd'));
    QVERIFY(acknowledge(&worker));
    // The second acknowledgement completes the buffer, and only then is it reported as sent, which
    // brings the count to 2.
    QVERIFY(acknowledge(&worker));
    QCOMPARE(worker.written.size(), 2);
    QCOMPARE(worker.written.at(0).size(), 244);
    QCOMPARE(worker.written.at(1).size(), 36);
    QCOMPARE(sent.count(), 2);
}

void tst_Bluetooth::lowEnergyServiceErrorEndsTheStall()
{
    // A write with response that fails never gets its acknowledgement. The error is reported,
    // the queue emptied, the link reported lost and a reconnect started; the next connection
    // writes at once instead of filling the queue until "Write queue full".
    std::unique_ptr<BluetoothConfiguration> config(lowEnergyConfiguration());
    PipeBleWorker worker(*config);
    QSignalSpy errors(&worker, &BluetoothWorker::errorOccurred);
    QSignalSpy disconnected(&worker, &BluetoothWorker::disconnected);
    QSignalSpy sent(&worker, &BluetoothWorker::dataSent);
    worker.serviceReady();
    // 50 bytes split into 20 + 20 + 10: the first chunk is in flight and two are waiting when the
    // error comes.
    worker.writeData(QByteArray(50, 'a'));
    QVERIFY(worker.writeInProgress());
    QCOMPARE(worker.queuedChunkCount(), 2);

    // CharacteristicWriteError has the value 2 in Qt's enum, which is the number in the expected
    // text.
    QVERIFY(invoke(&worker, "_onServiceError", Q_ARG(QLowEnergyService::ServiceError, QLowEnergyService::CharacteristicWriteError)));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).toString(), QStringLiteral("Service error: 2"));
    QCOMPARE(disconnected.count(), 1);
    QVERIFY(!worker.isConnected());
    QVERIFY(!worker.writeInProgress());
    QCOMPARE(worker.queuedChunkCount(), 0);
    QVERIFY(worker.reconnectPending());
    // The buffer was cut off by the error, so it must not be reported as sent.
    QCOMPARE(sent.count(), 0);

    // Stands in for the connection that the pending reconnect would bring.
    worker.serviceReady();
    // Each block is one chunk and is acknowledged before the next is written, so the queue never
    // builds up. That gives 60 separate reports, unlike the merged one in lowEnergyWriteQueue(),
    // and no further error.
    for (int block = 0; block < 60; ++block) {
        worker.writeData(QByteArray(20, char('0' + (block % 10))));
        QVERIFY(acknowledge(&worker));
    }
    QCOMPARE(errors.count(), 1);
    QCOMPARE(sent.count(), 60);
}

void tst_Bluetooth::lowEnergyRandomAddressRetryOnce()
{
    std::unique_ptr<BluetoothConfiguration> config(lowEnergyConfiguration());
    PipeBleWorker worker(*config);
    QSignalSpy errors(&worker, &BluetoothWorker::errorOccurred);
    QSignalSpy disconnected(&worker, &BluetoothWorker::disconnected);
    // The request count starts at 1 here. It goes to 2 with the retry and must still be 2 after
    // the second failure.
    worker.connectLink();
    QCOMPARE(worker.connectRequests, 1);

    // The first failure is retried at once with a random address and reported nowhere.
    QVERIFY(invoke(&worker, "_onControllerErrorOccurred", Q_ARG(QLowEnergyController::Error, QLowEnergyController::ConnectionError)));
    // The switch to a random address also marks the retry as used, so a lasting failure can't
    // repeat it without end.
    QVERIFY(worker.usesRandomAddress());
    QCOMPARE(worker.connectRequests, 2);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(disconnected.count(), 0);

    // The second is reported and ends the attempt; no third try of its own.
    QVERIFY(invoke(&worker, "_onControllerErrorOccurred", Q_ARG(QLowEnergyController::Error, QLowEnergyController::ConnectionError)));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(disconnected.count(), 1);
    QCOMPARE(worker.connectRequests, 2);
}

void tst_Bluetooth::lowEnergySignalStrengthWhileConnected()
{
    std::unique_ptr<BluetoothConfiguration> config(lowEnergyConfiguration());
    PipeBleWorker worker(*config);
    QSignalSpy rssi(&worker, &BluetoothWorker::rssiUpdated);
    QSignalSpy disconnected(&worker, &BluetoothWorker::disconnected);
    worker.connectLink();
    // Asking for a connection does not start the poll yet; it begins when the controller reports
    // that it is connected.
    QVERIFY(!worker.rssiPolling());
    QVERIFY(invoke(&worker, "_onControllerConnected"));
    QVERIFY(worker.rssiPolling());
    QVERIFY(invoke(&worker, "_onRssiRead", Q_ARG(short, short(-67))));
    QCOMPARE(worker.rssi(), short(-67));
    // The signal carries the same value as the property, and the last entry is taken because
    // earlier reports may exist.
    QCOMPARE(rssi.last().at(0).value<short>(), short(-67));

    // A loss nobody asked for stops the poll, reports 0 and starts a reconnect.
    QVERIFY(invoke(&worker, "_onControllerDisconnected"));
    QVERIFY(!worker.rssiPolling());
    QCOMPARE(worker.rssi(), short(0));
    QCOMPARE(rssi.last().at(0).value<short>(), short(0));
    QCOMPARE(disconnected.count(), 1);
    // disconnectLink() was never called, so the loss counts as unwanted and the worker plans a new
    // attempt.
    QVERIFY(worker.reconnectPending());
}

void tst_Bluetooth::deniedPermissionFailsConnect()
{
    // Replaces the platform's answer, so the result does not depend on the permissions of the
    // machine running the test.
    BluetoothPermission::setProvider([]() { return BluetoothPermission::Status::Denied; });
    auto *config = new BluetoothConfiguration(QStringLiteral("Denied"));
    SharedLinkConfigurationPtr shared = LinkManager::instance()->addConfiguration(config);
    // Has to exist before the connect, as the refusal is written to the log during that call.
    TestLogCapture capture;
    QVERIFY(!LinkManager::instance()->createConnectedLink(shared));
    // A refused connect must leave nothing behind, neither a link on the configuration nor one in
    // the manager's list.
    QVERIFY(!shared->link());
    QVERIFY(LinkManager::instance()->links().isEmpty());
    QVERIFY(capture.contains(QStringLiteral("Bluetooth Permission Denied")));
}

void tst_Bluetooth::linkWithoutDeviceEndsOnce()
{
    // Both modes go through the same steps and differ only in the thread name and the error title.
    for (const auto mode : {BluetoothConfiguration::ModeClassic, BluetoothConfiguration::ModeLowEnergy}) {
        auto *config = new BluetoothConfiguration(QStringLiteral("No device"));
        config->setMode(mode);
        SharedLinkConfigurationPtr shared = LinkManager::instance()->addConfiguration(config);
        // The connect call itself succeeds although no device is chosen; the failure comes later,
        // from the worker.
        QVERIFY(LinkManager::instance()->createConnectedLink(shared));
        // A weak pointer, because the link is destroyed while the test waits. It turns null then,
        // and that is the condition waited for below.
        QPointer<LinkInterface> link = shared->link();
        QVERIFY(link);
        auto *bluetooth = qobject_cast<BluetoothLink *>(link.data());
        QCOMPARE(bluetooth->workerThread()->objectName(),
                 mode == BluetoothConfiguration::ModeLowEnergy ? QStringLiteral("BLE_No device") : QStringLiteral("Bluetooth_No device"));
        // The spies must be attached before the event loop runs again, since the error and the
        // disconnect are delivered during the wait. Their records outlast the link.
        QSignalSpy errors(link.data(), &LinkInterface::communicationError);
        QSignalSpy disconnected(link.data(), &LinkInterface::disconnected);
        QTRY_VERIFY_WITH_TIMEOUT(!link, 10000);
        QCOMPARE(disconnected.count(), 1);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].toString(),
                 mode == BluetoothConfiguration::ModeLowEnergy ? QStringLiteral("Bluetooth Low Energy Link Error") : QStringLiteral("Bluetooth Link Error"));
        QVERIFY(errors[0][1].toString().contains(QStringLiteral("No Bluetooth device selected")));
        // The next pass adds a configuration with the same name, so this one is removed first.
        LinkManager::instance()->_removeConfiguration(shared.get());
    }
}

QTEST_GUILESS_MAIN(tst_Bluetooth)
#include "tst_Bluetooth.moc"
