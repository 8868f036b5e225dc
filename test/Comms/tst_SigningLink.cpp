// MAVLink signing on live links: the key store (derivation, limits, owner-only key file,
// persistence, move out of the settings file), frames signed by node-mavlink accepted with the
// right key and refused with a wrong one, the station's signed frames verified by node-mavlink,
// the enable and disable handshake with the scripted vehicle, key detection across a
// reconnect, and the refusals that protect other vehicles and closed links.

#include "CommsTestSupport.h"
#include "MAVLinkLib.h"
#include "MAVLinkSigning.h"
#include "MAVLinkSigningKeys.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicle.h"
#include "ScriptedVehicleSigning.h"
#include "SigningController.h"
#include "TestLogCapture.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryFile>
#include <QtNetwork/QNetworkDatagram>

#include <algorithm>

using namespace CommsTestSupport;

namespace {
// Both keys are 64 hex digits, so 32 bytes, and they differ only in the first byte (00 against
// ff). A check that ignored even that one byte would let the wrong key pass.
const QString keyHex = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
const QString wrongKeyHex = QStringLiteral("ff112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
} // namespace

// Each test builds its own link with connectUdp() on a free local port, then drives it from a bare
// QUdpSocket or a ScriptedVehicle. Two peers judge the signatures: the signing_peer.js script run
// through _node(), and the station's own verifySignature(). Tests that go through the store share
// the MAVLinkSigningKeys singleton, so they depend on cleanup() to start with no keys.
class tst_SigningLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void keyStoreRules();
    void keyFileIsPrivateAndPersistent();
    void keysMoveOutOfSettingsFile();
    void nodeSignedFramesAcceptedOrRefused();
    void ourSignedFramesVerifyInNode();
    void enableAndDisableHandshake();
    void enableTimesOut();
    void otherVehicleOnLinkRefusesEnable();
    void closedLinkRetiresController();
    void detectionAcrossReconnect();

private:
    QByteArray _node(const QStringList &arguments);
    // Looked up anew on each call, because a reconnect gives the configuration a different link
    // and controller. Returns null while the configuration has no link, so polling callers test
    // the pointer first.
    SigningController *_controllerOf(const SharedLinkConfigurationPtr &config) const
    {
        return config->link() ? config->link()->signingController() : nullptr;
    }
    // Counts over everything the spy has recorded since it was made or last cleared, so the result
    // is a running total. The message is the second signal argument; other message types and other
    // system IDs add nothing.
    int _heartbeatsFrom(const QSignalSpy &spy, uint32_t sysid) const
    {
        int count = 0;
        for (const QList<QVariant> &arguments : spy) {
            const auto message = arguments[1].value<mavlink_message_t>();
            count += (message.msgid == MAVLINK_MSG_ID_HEARTBEAT && message.sysid == sysid) ? 1 : 0;
        }
        return count;
    }

    QString _sourceDir;
    QString _nodeProgram;
};

void tst_SigningLink::initTestCase()
{
    initApplication("tst_SigningLink");
    // The spies on messageReceived store the message as a QVariant, and _heartbeatsFrom() unpacks
    // it again by this type.
    qRegisterMetaType<mavlink_message_t>();
    MAVLinkProtocol::instance()->init();
    // Must name the root of the source tree: _node() builds both the script path and the module
    // path from it.
    _sourceDir = qEnvironmentVariable("MOX_TEST_SOURCE_DIR");
    _nodeProgram = QStandardPaths::findExecutable(QStringLiteral("node"));
    QVERIFY2(!_nodeProgram.isEmpty(), "node is not installed (tools/install-deps.sh installs it)");
}

// Qt Test runs this after every test function, including one that stopped at a failed check.
// Several tests reuse the name "fleet" and one expects a reloaded store to hold exactly one key,
// so a leftover key would disturb them.
void tst_SigningLink::cleanup()
{
    resetLinkManager();
    MAVLinkSigningKeys::instance()->removeAllKeys();
}

QByteArray tst_SigningLink::_node(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The packages are in test/npm, which is not among the parent folders Node searches for a
    // script in test/Comms, so the path is passed explicitly.
    environment.insert(QStringLiteral("NODE_PATH"), _sourceDir + QStringLiteral("/test/npm/node_modules"));
    process.setProcessEnvironment(environment);
    process.start(_nodeProgram, QStringList{_sourceDir + QStringLiteral("/test/Comms/signing_peer.js")} + arguments);
    // A start failure, a run longer than 60 seconds and a non-zero exit code all end as an empty
    // result. The sign caller then gets one empty entry instead of six frames, and the first
    // verify caller reads 0 frames instead of 5, so both stop at their own count checks.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << "node failed:" << process.readAllStandardError();
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

void tst_SigningLink::keyStoreRules()
{
    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    QSignalSpy changed(keys, &MAVLinkSigningKeys::keysChanged);
    TestLogCapture capture;

    // The passphrase is checked before the name.
    QVERIFY(!keys->addKey(QString(), QStringLiteral("1234567")));
    // The refused call had two faults, an empty name and a passphrase of seven characters. The
    // logged text shows which check came first.
    QVERIFY(capture.contains(QStringLiteral("Passphrase must be at least")));
    QVERIFY(keys->addKey(QStringLiteral("horse"), QStringLiteral("correct horse")));
    // The fixed value pins the derivation. If the way a passphrase becomes a key changed, the same
    // passphrase would give a different key from the one a vehicle already holds.
    QCOMPARE(keys->keyHexByName(QStringLiteral("horse")), QStringLiteral("2d10f39921b65a7d0d52a53751b1063fe9ed331ea5566ae840880e7e6d8c844b"));
    QVERIFY(!keys->addKey(QStringLiteral("horse"), QStringLiteral("another passphrase")));
    QVERIFY(capture.contains(QStringLiteral("Key with name already exists:")));

    // 62 hex digits make 31 bytes, one short of a key, and the log reports the length in bytes
    // rather than digits.
    QVERIFY(!keys->addRawKey(QStringLiteral("short"), keyHex.left(62)));
    QVERIFY(capture.contains(QStringLiteral("got 31")));
    QVERIFY(keys->addRawKey(QStringLiteral("zeros"), QString(64, QLatin1Char('0'))));
    const QString random = keys->generateRandomHexKey();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(random).hasMatch());
    // Only "horse" and "zeros" were stored. The three refused additions and the random key, which
    // is returned but not stored, add no entry and emit no keysChanged.
    QCOMPARE(keys->keys()->count(), 2);
    QCOMPARE(changed.count(), 2);

    // Starts at the current count of 2, so the names run from key2 up to the limit. All these
    // entries hold the same bytes: names must differ, key values need not.
    for (int i = keys->keys()->count(); i < MAVLinkSigningKeys::maxKeys; ++i) {
        QVERIFY(keys->addRawKey(QStringLiteral("key%1").arg(i), keyHex));
    }
    QVERIFY(!keys->addRawKey(QStringLiteral("one too many"), keyHex));
    QVERIFY(capture.contains(QStringLiteral("Maximum key count reached:")));

    // Removing an unknown name must be silent, while a real removal signals once. The count is
    // taken here because the loop above has raised it.
    const int before = changed.count();
    keys->removeKey(QStringLiteral("no such key"));
    QCOMPARE(changed.count(), before);
    keys->removeKey(QStringLiteral("zeros"));
    QCOMPARE(changed.count(), before + 1);
    QVERIFY(!keys->keyBytesByName(QStringLiteral("zeros")));
    // No key ever reaches the log.
    QVERIFY(!capture.contains(QStringLiteral("2d10f399")));
    QVERIFY(!capture.contains(keyHex));
}

void tst_SigningLink::keyFileIsPrivateAndPersistent()
{
    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    QVERIFY(keys->addRawKey(QStringLiteral("fleet"), keyHex));
    QVERIFY(keys->addRawKey(QStringLiteral("old"), wrongKeyHex));
    // Saved while "old" still exists, so the removal that follows has to rewrite a file that was
    // already written.
    keys->saveTimestamps({{QStringLiteral("fleet"), 12345}, {QStringLiteral("unknown"), 1}});
    keys->removeKey(QStringLiteral("old"));

    const QString path = MAVLinkSigningKeys::keyFilePath();
    QVERIFY(QFile::exists(path));
    // Only the read and write bits of group and others are masked out and compared, so the owner's
    // bits may differ between platforms without failing the test.
    QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QSettings main;
    // Pushes pending settings to disk, since the next step reads the raw file and not the
    // QSettings cache.
    main.sync();
    QFile mainFile(main.fileName());
    // A settings file that cannot be opened, for example because nothing has created it yet, skips
    // the check.
    if (mainFile.open(QIODevice::ReadOnly)) {
        QVERIFY(!mainFile.readAll().contains("MAVLinkSigningKeys"));
    }

    // A second store object has none of the singleton's memory, so what it returns must have come
    // from the key file.
    MAVLinkSigningKeys reloaded;
    QCOMPARE(reloaded.keys()->count(), 1);
    QCOMPARE(reloaded.keyHexByName(QStringLiteral("fleet")), keyHex);
    QCOMPARE(reloaded.timestampForKey(QStringLiteral("fleet")), quint64(12345));
    QSettings file(path, QSettings::IniFormat);
    QVERIFY(!file.contains(QStringLiteral("MAVLinkSigningKeys/keys/old")));
    QVERIFY(!file.contains(QStringLiteral("MAVLinkSigningKeys/timestamps/old")));
    QCOMPARE(file.value(QStringLiteral("MAVLinkSigningKeys/manifest")).toStringList(), QStringList{QStringLiteral("fleet")});
}

void tst_SigningLink::keysMoveOutOfSettingsFile()
{
    {
        // Writes the older layout by hand: a manifest listing the names, and the raw key bytes
        // under keys/<name>. The inner scope ends before the store is built, so the data is on
        // disk by then.
        QSettings main;
        main.setValue(QStringLiteral("MAVLinkSigningKeys/manifest"), QStringList{QStringLiteral("legacy")});
        main.setValue(QStringLiteral("MAVLinkSigningKeys/keys/legacy"), QByteArray::fromHex(keyHex.toLatin1()));
        main.sync();
    }
    // Construction alone performs the move; no other call is needed before the key can be read by
    // name.
    MAVLinkSigningKeys store;
    QCOMPARE(store.keyHexByName(QStringLiteral("legacy")), keyHex);
    QSettings main;
    QVERIFY(!main.childGroups().contains(QStringLiteral("MAVLinkSigningKeys")));
    // cleanup() empties the singleton, which is a different object, so this store drops the moved
    // key itself.
    store.removeAllKeys();
}

void tst_SigningLink::nodeSignedFramesAcceptedOrRefused()
{
    // The last three are refused below. A refused frame whose last byte is 0xFD starts a frame at
    // that byte (as the reference parser does) and takes the next frame's bytes with it; the
    // signatures follow the clock, so frames are signed again until none of those ends so.
    QList<QByteArray> frames;
    // The frames are hex text, so the last two characters are the last byte, in either letter
    // case.
    const auto endsWithStart = [](const QByteArray &hex) { return hex.endsWith("fd") || hex.endsWith("FD"); };
    // With signature bytes spread evenly, one of three frames ends in 0xFD in about 3 of 256 runs,
    // so ten attempts are ample. A wrong frame count also leaves the loop, so a failed node run is
    // reported below at once and not repeated.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QByteArray output = _node({QStringLiteral("sign"), keyHex, QStringLiteral("7"), QStringLiteral("6")});
        // Trimming removes the final newline, which would otherwise produce an empty seventh
        // entry.
        frames = output.trimmed().split('\n');
        if ((frames.size() != 6) || std::none_of(frames.cbegin() + 3, frames.cend(), endsWithStart)) {
            break;
        }
    }
    QCOMPARE(frames.size(), 6);

    SharedLinkConfigurationPtr config = connectUdp(QStringLiteral("Signed"), freeUdpPort());
    QVERIFY(config);
    const quint16 port = static_cast<UDPConfiguration *>(config.get())->localPort();
    SigningController *controller = _controllerOf(config);
    QVERIFY(controller);
    QCOMPARE(controller->state(), SigningStatus::Off);

    // With the right key in the store the first signed frame activates it on the channel.
    QVERIFY(MAVLinkSigningKeys::instance()->addRawKey(QStringLiteral("fleet"), keyHex));
    QSignalSpy messages(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived);
    QSignalSpy detected(controller, &SigningController::keyAutoDetected);
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
    for (int i = 0; i < 3; ++i) {
        peer.writeDatagram(QByteArray::fromHex(frames[i]), QHostAddress::LocalHost, port);
    }
    // All three heartbeats arrive, including the first: the frame that triggers detection is
    // itself delivered and not used up by it.
    QTRY_COMPARE_WITH_TIMEOUT(_heartbeatsFrom(messages, 1), 3, 10000);
    // One detection for three frames: once the key is active, the second and third are checked
    // against it directly.
    QCOMPARE(detected.count(), 1);
    QCOMPARE(detected[0][0].toString(), QStringLiteral("fleet"));
    QCOMPARE(controller->state(), SigningStatus::On);
    QCOMPARE(controller->statusInfo().statusText, QStringLiteral("OK"));
    QVERIFY(MAVLinkSigningKeys::instance()->isKeyInUse(QStringLiteral("fleet")));

    // The same frames under a wrong key are refused, and three in a row raise one alert.
    QVERIFY(controller->deactivate());
    // activate() takes the bytes and the name directly, so "wrong" need not be in the store. The
    // right key is still stored as "fleet", which shows that detection does not replace an active
    // key that fails.
    QVERIFY(controller->activate(QByteArray::fromHex(wrongKeyHex.toLatin1()), QStringLiteral("wrong")));
    QSignalSpy alerts(controller, &SigningController::alertRaised);
    // Drops the three accepted heartbeats, so the count of 0 below speaks only for the refused
    // frames.
    messages.clear();
    for (int i = 3; i < 6; ++i) {
        peer.writeDatagram(QByteArray::fromHex(frames[i]), QHostAddress::LocalHost, port);
    }
    // The alert needs all three bad frames, so waiting for it proves they have been processed.
    // Checking for zero heartbeats earlier could pass merely because nothing had arrived.
    QTRY_COMPARE_WITH_TIMEOUT(alerts.count(), 1, 10000);
    QCOMPARE(_heartbeatsFrom(messages, 1), 0);
    QVERIFY(alerts[0][0].toString().contains(QStringLiteral("3 consecutive bad signatures")));
    QCOMPARE(MAVLinkSigning::signingStatusText(controller->channelNumber()), QStringLiteral("Bad Signature"));
}

void tst_SigningLink::ourSignedFramesVerifyInNode()
{
    SharedLinkConfigurationPtr config = connectUdp(QStringLiteral("Outgoing"), freeUdpPort());
    QVERIFY(config);
    LinkInterface *link = config->link();
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
    // The link learns the peer from one valid frame.
    mavlink_message_t hello;
    // Packing for the link's own channel uses that channel's signing state, so this must come
    // before activate() for the frame to leave unsigned.
    mavlink_msg_heartbeat_pack_chan(9, 1, link->mavlinkChannel(), &hello, 2, 3, 0, 0, 4);
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const int length = mavlink_msg_to_send_buffer(buffer, &hello);
    peer.writeDatagram(reinterpret_cast<const char *>(buffer), length, QHostAddress::LocalHost,
                       static_cast<UDPConfiguration *>(config.get())->localPort());
    QSignalSpy messages(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived);
    QTRY_VERIFY_WITH_TIMEOUT(messages.count() >= 1, 10000);

    QVERIFY(link->signingController()->activate(QByteArray::fromHex(keyHex.toLatin1()), QStringLiteral("fleet")));
    for (int i = 0; i < 5; ++i) {
        mavlink_message_t message;
        mavlink_msg_attitude_pack_chan(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), link->mavlinkChannel(), &message,
                                       uint32_t(i), 0.1f, 0.2f, 0.3f, 0, 0, 0);
        QVERIFY(link->writeMessageThreadSafe(message));
    }
    // Both totals live outside the lambda because the macro runs it repeatedly, and the frames may
    // arrive over several polls.
    QByteArray hexFrames;
    int received = 0;
    QTRY_VERIFY_WITH_TIMEOUT(([&]() {
                                 while (peer.hasPendingDatagrams()) {
                                     const QByteArray data = peer.receiveDatagram().data();
                                     // In a MAVLink 2 header byte 6 is the component ID and byte 7
                                     // the low byte of the message ID, 30 for ATTITUDE. The size
                                     // test keeps both reads in range, and the filter drops
                                     // anything else the station sends, such as its heartbeats.
                                     if (data.size() > 10 && uint8_t(data[6]) == 190 && uint8_t(data[7]) == 30) {
                                         hexFrames += data.toHex() + '\n';
                                         ++received;
                                     }
                                 }
                                 return received == 5;
                             }()),
                             10000);
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(hexFrames);
    // Closing flushes the frames for the node process to read. The file itself stays until the
    // QTemporaryFile object is destroyed.
    file.close();
    const QJsonObject summary = QJsonDocument::fromJson(_node({QStringLiteral("verify"), keyHex, file.fileName()})).object();
    QCOMPARE(summary.value(QStringLiteral("frames")).toInt(), 5);
    QCOMPARE(summary.value(QStringLiteral("verified")).toInt(), 5);
    // The same file is checked again with the key that differs in one byte, so a verifier that
    // accepts everything would be noticed.
    const QJsonObject wrong = QJsonDocument::fromJson(_node({QStringLiteral("verify"), wrongKeyHex, file.fileName()})).object();
    QCOMPARE(wrong.value(QStringLiteral("verified")).toInt(), 0);
}

void tst_SigningLink::enableAndDisableHandshake()
{
    SharedLinkConfigurationPtr config = connectUdp(QStringLiteral("Handshake"), freeUdpPort());
    QVERIFY(config);
    ScriptedVehicle::Options options;
    // Frequent heartbeats matter here: they let the link learn the vehicle's address, and the
    // disable step is confirmed by one of them.
    options.heartbeatIntervalMs = 100;
    ScriptedVehicle vehicle(options);
    ScriptedVehicleSigning vehicleSigning(vehicle);
    QVERIFY(vehicle.startUdp(static_cast<UDPConfiguration *>(config.get())->localPort()));
    QSignalSpy messages(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived);
    QTRY_VERIFY_WITH_TIMEOUT(_heartbeatsFrom(messages, 1) >= 1, 10000);

    LinkInterface *link = config->link();
    SigningController *controller = link->signingController();
    QSignalSpy confirmed(controller, &SigningController::signingConfirmed);
    const QByteArray key = QByteArray::fromHex(keyHex.toLatin1());
    // The result is an optional failure, so an empty value means the operation was accepted. The
    // state is then Enabling, not On: the vehicle still has to receive the key and confirm it.
    QVERIFY(!controller->tryBeginEnable(1, QStringLiteral("fleet"), key));
    QCOMPARE(controller->state(), SigningStatus::Enabling);
    QCOMPARE(controller->statusInfo().statusText, QStringLiteral("Configuring…"));
    // A second operation waits for the first.
    const std::optional<SigningFailure> busy = controller->tryBeginDisable(1);
    QVERIFY(busy);
    QCOMPARE(busy->detail, QStringLiteral("Signing operation already pending"));

    mavlink_message_t setup;
    // The key travels in a message that the caller packs and writes itself; the controller then
    // waits for the vehicle's answer.
    QVERIFY(controller->packSetupSigning(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), 1, 1, key, setup));
    QVERIFY(link->writeMessageThreadSafe(setup));
    QTRY_COMPARE_WITH_TIMEOUT(confirmed.count(), 1, 10000);
    QCOMPARE(confirmed[0][0].toString(), QStringLiteral("fleet"));
    QCOMPARE(controller->state(), SigningStatus::On);
    QVERIFY(controller->channel().signsOutgoing());

    // What the station sends now is signed with the key.
    vehicle.clearReceived();
    mavlink_message_t attitude;
    mavlink_msg_attitude_pack_chan(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), link->mavlinkChannel(), &attitude, 1, 0,
                                   0, 0, 0, 0, 0);
    QVERIFY(link->writeMessageThreadSafe(attitude));
    QTRY_VERIFY_WITH_TIMEOUT(vehicle.receivedCount(MAVLINK_MSG_ID_ATTITUDE) == 1, 10000);
    for (const mavlink_message_t &message : vehicle.received()) {
        if (message.msgid == MAVLINK_MSG_ID_ATTITUDE) {
            // The flag alone only says that a signature is attached; the next check recomputes it
            // with the key.
            QVERIFY(message.incompat_flags & MAVLINK_IFLAG_SIGNED);
            QVERIFY(MAVLinkSigning::verifySignature(key, message));
        }
    }

    // Disable: the zero key leaves signed; the vehicle's next unsigned heartbeat confirms.
    QVERIFY(!controller->tryBeginDisable(1));
    // Disabling also waits for the vehicle, so the controller reports Off only after the
    // confirmation below.
    QCOMPARE(controller->state(), SigningStatus::Disabling);
    QVERIFY(controller->packSetupSigning(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), 1, 1, QByteArrayView(), setup));
    QVERIFY(link->writeMessageThreadSafe(setup));
    // The spy was never cleared, so 2 means one confirmation for enabling and one for disabling.
    QTRY_COMPARE_WITH_TIMEOUT(confirmed.count(), 2, 10000);
    QCOMPARE(confirmed[1][0].toString(), QString());
    QCOMPARE(controller->state(), SigningStatus::Off);
}

void tst_SigningLink::enableTimesOut()
{
    // No vehicle is started on this link, so nothing can confirm the operation and only the timer
    // can end it.
    SharedLinkConfigurationPtr config = connectUdp(QStringLiteral("Silent"), freeUdpPort());
    QVERIFY(config);
    SigningController *controller = _controllerOf(config);
    QSignalSpy failed(controller, &SigningController::signingFailed);
    QVERIFY(!controller->tryBeginEnable(1, QStringLiteral("fleet"), QByteArray::fromHex(keyHex.toLatin1())));
    // The wait is derived from the controller's own limit plus a 10 second margin, so it follows
    // if that limit changes.
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, SigningController::operationTimeoutMs + 10000);
    const auto failure = failed[0][0].value<SigningFailure>();
    QCOMPARE(failure.reason, SigningFailure::Timeout);
    QCOMPARE(failure.detail, QStringLiteral("Signing setup not confirmed by vehicle (timeout)"));
    QCOMPARE(controller->state(), SigningStatus::Off);
    // A timed-out enable must leave no key behind on the channel, or the station would go on
    // signing for a vehicle that never agreed.
    QVERIFY(!controller->channel().enabled());
}

void tst_SigningLink::otherVehicleOnLinkRefusesEnable()
{
    SharedLinkConfigurationPtr config = connectUdp(QStringLiteral("Fleet"), freeUdpPort());
    QVERIFY(config);
    const quint16 port = static_cast<UDPConfiguration *>(config.get())->localPort();
    ScriptedVehicle::Options first;
    first.heartbeatIntervalMs = 100;
    // Copied from the first options, so only the system ID differs and both vehicles send at the
    // same rate.
    ScriptedVehicle::Options second = first;
    second.systemId = 2;
    ScriptedVehicle one(first);
    ScriptedVehicle two(second);
    QVERIFY(one.startUdp(port));
    QVERIFY(two.startUdp(port));
    QSignalSpy messages(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived);
    // Both vehicles must have been heard first, because the controller can object only to a
    // vehicle it knows of.
    QTRY_VERIFY_WITH_TIMEOUT(_heartbeatsFrom(messages, 1) >= 1 && _heartbeatsFrom(messages, 2) >= 1, 10000);

    SigningController *controller = _controllerOf(config);
    const std::optional<SigningFailure> refused = controller->tryBeginEnable(1, QStringLiteral("fleet"), QByteArray::fromHex(keyHex.toLatin1()));
    QVERIFY(refused);
    QCOMPARE(refused->reason, SigningFailure::InitFailed);
    // The text names the vehicle that stands in the way, system 2, and not the one the request was
    // for.
    QVERIFY(refused->detail.contains(QStringLiteral("2")));
    // A refusal happens before any state change, so there is nothing to undo and no timeout to
    // wait for.
    QCOMPARE(controller->state(), SigningStatus::Off);
}

void tst_SigningLink::closedLinkRetiresController()
{
    SharedLinkConfigurationPtr config = connectUdp(QStringLiteral("Closing"), freeUdpPort());
    QVERIFY(config);
    // This shared pointer keeps the link object alive after the disconnect, which is what the
    // checks on the retired controller depend on.
    SharedLinkInterfacePtr held = LinkManager::instance()->sharedLinkInterfacePointerForLink(config->link());
    // A QPointer turns null when the controller is destroyed, so the test can tell "still alive"
    // from "gone" without touching freed memory.
    QPointer<SigningController> controller = held->signingController();
    // Kept as a plain number so the channel's status can still be examined once the link has
    // closed.
    const uint8_t channel = held->mavlinkChannel();
    QVERIFY(controller->activate(QByteArray::fromHex(keyHex.toLatin1()), QStringLiteral("fleet")));
    QVERIFY(mavlink_get_channel_status(channel)->signing);

    LinkManager::instance()->disconnectLink(held.get());
    QTRY_VERIFY_WITH_TIMEOUT(LinkManager::instance()->links().isEmpty(), 10000);
    // The link object is still held (as a vehicle would): its controller stays valid, is off
    // and refuses work; the channel it had carries no signing for its next user.
    QVERIFY(controller);
    QVERIFY(controller->isRetired());
    // Retirement clears the key that was active a moment ago, although no disable handshake took
    // place.
    QCOMPARE(controller->state(), SigningStatus::Off);
    // Here a returned failure is the expected result, the reverse of the accepted calls in the
    // other tests.
    QVERIFY(controller->tryBeginEnable(1, QStringLiteral("fleet"), QByteArray::fromHex(keyHex.toLatin1())));
    QVERIFY(!controller->activate(QByteArray::fromHex(keyHex.toLatin1()), QStringLiteral("fleet")));
    QVERIFY(!mavlink_get_channel_status(channel)->signing);
    // Releases the test's hold on the link. The controller must then go too, and the polling wait
    // allows for a deletion that happens later in the event loop.
    held.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!controller, 10000);
}

void tst_SigningLink::detectionAcrossReconnect()
{
    QVERIFY(MAVLinkSigningKeys::instance()->addRawKey(QStringLiteral("fleet"), keyHex));
    // The port is kept in a variable because the vehicle and the configuration must agree on it
    // before and after the reconnect.
    const quint16 port = freeUdpPort();
    SharedLinkConfigurationPtr config = connectUdp(QStringLiteral("Reconnect"), port);
    QVERIFY(config);
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 100;
    ScriptedVehicle vehicle(options);
    ScriptedVehicleSigning vehicleSigning(vehicle);
    // The key is installed directly in the vehicle, without a handshake, so the station can learn
    // of it only by matching signed frames against its store.
    vehicleSigning.install(QByteArray::fromHex(keyHex.toLatin1()));
    QVERIFY(vehicle.startUdp(port));
    QTRY_VERIFY_WITH_TIMEOUT(_controllerOf(config) && _controllerOf(config)->state() == SigningStatus::On, 10000);

    QPointer<LinkInterface> first = config->link();
    LinkManager::instance()->disconnectLink(first);
    // The old link must be gone before a new one is made. Otherwise the next wait could be
    // satisfied by the old controller, which was already On.
    QTRY_VERIFY_WITH_TIMEOUT(!first, 10000);
    QVERIFY(LinkManager::instance()->createConnectedLink(config.get()));
    // The new link gets a new controller, so On here means the key was found a second time from
    // the vehicle's continuing signed heartbeats.
    QTRY_VERIFY_WITH_TIMEOUT(_controllerOf(config) && _controllerOf(config)->state() == SigningStatus::On, 10000);

    // The new link signs what it sends with the detected key.
    vehicle.clearReceived();
    // Fetched again, because the pointer to the first link no longer leads to a live object.
    LinkInterface *link = config->link();
    mavlink_message_t attitude;
    mavlink_msg_attitude_pack_chan(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), link->mavlinkChannel(), &attitude, 1, 0,
                                   0, 0, 0, 0, 0);
    QVERIFY(link->writeMessageThreadSafe(attitude));
    QTRY_VERIFY_WITH_TIMEOUT(vehicle.receivedCount(MAVLINK_MSG_ID_ATTITUDE) == 1, 10000);
    for (const mavlink_message_t &message : vehicle.received()) {
        if (message.msgid == MAVLINK_MSG_ID_ATTITUDE) {
            QVERIFY(MAVLinkSigning::verifySignature(QByteArray::fromHex(keyHex.toLatin1()), message));
        }
    }
}

// Runs with a QCoreApplication and no GUI, which still provides the event loop that the sockets,
// timers and polling waits need.
QTEST_GUILESS_MAIN(tst_SigningLink)
#include "tst_SigningLink.moc"
