// The MQTT client over the policed transport: round trips against a mosquitto broker on loopback
// (plain, TLS, password file) and every acceptance rule against a scripted fake broker.

#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "Mqtt/DroviMqttSecret.h"
#include "Mqtt/DroviMqttTransport.h"
#include "Mqtt/MqttClient.h"
#include "MqttTestPeers.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace MqttTestPeers;

namespace {

// The client both subscribes to this topic and publishes on it, so a real broker sends its own
// messages back to it.
const QString kTopic = QStringLiteral("drovi/up");
// The one text that failed() carries for nearly every broken protocol rule. Size and timeout
// failures have texts of their own.
const QString kInvalid = QStringLiteral("Invalid MQTT response for this connection.");

/// One client over one transport, with spies on everything they report.
struct Connection
{
    // Only configures; nothing is sent until the test calls connectToHost(). That leaves room to
    // change the client id, the credentials or subscribeOnConnect first. The lambdas below capture
    // `this`, so a Connection must stay where it was built and must not be moved.
    Connection(bool tls, const QSslConfiguration &configuration, quint16 port, quint16 keepAlive = 15)
    {
        // The pointer is handed to the client and kept here only for checks and spies; this struct
        // never deletes it.
        transport = new DroviMqttTransport(tls, configuration);
        client = std::make_unique<QMQTT::Client>(transport, QHostAddress::LocalHost, port);
        client->setHostName(QStringLiteral("127.0.0.1"));
        client->setClientId(QStringLiteral("drovi-test"));
        client->setVersion(QMQTT::V3_1_1);
        client->setCleanSession(true);
        // A reconnect would start the scenario a second time and add to the counts that the tests
        // compare exactly.
        client->setAutoReconnect(false);
        client->setKeepAlive(keepAlive);
        QObject::connect(transport, &DroviMqttTransport::failed, [this](const QString &message) { failures.append(message); });
        QObject::connect(client.get(), &QMQTT::Client::error, [this](QMQTT::ClientError error) { errors.append(int(error)); });
        QObject::connect(client.get(), &QMQTT::Client::connected, [this]() {
            ++connects;
            // Read when the signal fires and not at construction, so a test can still switch it
            // off before connecting. With it on, one entry in `grants` tells a test that both the
            // connection and the subscription were answered.
            if (subscribeOnConnect) {
                client->subscribe(kTopic, 0);
            }
        });
        QObject::connect(client.get(), &QMQTT::Client::subscribed, [this](const QString &topic, quint8 qos) { grants.append({topic, qos}); });
        QObject::connect(client.get(), &QMQTT::Client::received, [this](const QMQTT::Message &message) { messages.append(message); });
    }

    DroviMqttTransport *transport = nullptr;
    std::unique_ptr<QMQTT::Client> client;
    bool subscribeOnConnect = true;
    int connects = 0;
    // Keeps every text in order, so a test can tell one report from two, which a single "last
    // failure" could not show.
    QStringList failures;
    // Stored as int because the data table also uses -1 for "no error expected", which is no value
    // of the enum.
    QList<int> errors;
    QList<QPair<QString, quint8>> grants;
    QList<QMQTT::Message> messages;
};

// Adds the authority to the default configuration. If the file cannot be read, the defaults come
// back unchanged, and a broker with a certificate from the test authority is then refused, so the
// problem shows up as a failed connection.
QSslConfiguration configurationWithCa(const QString &caFile)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QFile file(caFile);
    if (file.open(QIODevice::ReadOnly)) {
        configuration.addCaCertificates(QSslCertificate::fromData(file.readAll(), QSsl::Pem));
    }
    return configuration;
}

/// A password made at run time and known only in masked form, so that a scan of this process's
/// memory finds the copies the code under test made and none of its own.
struct MaskedSecret
{
    // XOR with the same value twice gives the original byte back, so one constant both hides and
    // reveals. As it is not zero, every masked byte differs from its plain one.
    static constexpr char kMask = 0x5a;
    QByteArray masked;

    static MaskedSecret random(int length)
    {
        static const char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
        MaskedSecret secret;
        for (int i = 0; i < length; ++i) {
            // Each character is masked as it is drawn, so the plain password never exists as a run
            // of bytes here. The "- 1" leaves out the terminating zero of the alphabet.
            secret.masked.append(char(alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))] ^ kMask));
        }
        return secret;
    }
    /// The plain bytes in a buffer of their own (the caller hands it on).
    QByteArray plain() const
    {
        // The buffer may stay uninitialised because the loop writes every byte. The result is a
        // real plain copy that copiesInMemory() will count until the caller wipes it.
        QByteArray bytes(masked.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < masked.size(); ++i) {
            bytes[i] = char(masked.at(i) ^ kMask);
        }
        return bytes;
    }
    /// The places in this process's writable memory that hold the plain bytes.
    int copiesInMemory() const
    {
        // The kernel's list of this process's memory mappings, which exists on Linux. If it cannot
        // be read, -1 is returned, which fails the checks for 0 as well as the one for 1.
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly)) {
            return -1;
        }
        // Only one character is unmasked and kept; the rest are unmasked one at a time during the
        // comparison. A whole plain copy made here would be found by the scan itself.
        const char first = char(masked.at(0) ^ kMask);
        int copies = 0;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // A line starts with an address range and the permissions, as in "1000-3000 rw-p".
            // Only readable and writable mappings are scanned, since buffers filled at run time
            // lie there; reading a mapping without read permission would crash the test.
            if ((fields.size() < 2) || !fields.at(1).startsWith("rw")) {
                continue;
            }
            const QList<QByteArray> range = fields.at(0).split('-');
            if (range.size() != 2) {
                continue;
            }
            // The addresses are hexadecimal without a prefix, so base 16 must be given. The end
            // address is the first one outside the mapping and must not be read.
            const char *at = reinterpret_cast<const char *>(range.at(0).toULongLong(nullptr, 16));
            const char *const end = reinterpret_cast<const char *>(range.at(1).toULongLong(nullptr, 16));
            while (at < end) {
                // Jumps straight to the next place where the first character occurs, which keeps a
                // scan of the whole memory quick.
                const void *found = std::memchr(at, first, size_t(end - at));
                if (!found) {
                    break;
                }
                at = static_cast<const char *>(found);
                qsizetype matched = 0;
                // The check against `end` comes before the read, so a partial match at the edge of
                // a mapping does not run into memory that may not be mapped.
                while ((matched < masked.size()) && (at + matched < end) && (at[matched] == char(masked.at(matched) ^ kMask))) {
                    ++matched;
                }
                copies += (matched == masked.size()) ? 1 : 0;
                // Moves on by one byte and not by the length matched, or a copy starting inside a
                // partial match would be missed. Looking for "aab" in "aaab", the try at 0 fails
                // after two characters and the one at 1 succeeds.
                ++at;
            }
        }
        return copies;
    }
};

} // namespace

// The certificates and one fake broker process serve the whole run, while each test opens
// connections of its own. The client id tells the fake broker which scenario to play on a
// connection, so the tests do not disturb each other.
class DroviMqttTransportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void plainRoundTripInOrder();
    void tlsRoundTripAndWrongAuthority();
    void passwordFile();
    void connectLeavesNoPasswordInMemory();
    void acceptanceRules_data();
    void acceptanceRules();
    void burstIsDeliveredAcrossEventLoopTurns();
    void sendingWhileStoppedFailsOnce();
    void clientDisconnectReachesTheServer();
    void mqttTextRule_data();
    void mqttTextRule();
    void secretOverwrittenOnlyWhereOwned_data();
    void secretOverwrittenOnlyWhereOwned();

private:
    TestCertificates _certificates;
    NodeScript _fakeBroker;
    quint16 _fakeBrokerPort = 0;
};

void DroviMqttTransportTest::initTestCase()
{
    QVERIFY(_certificates.make());
    QVERIFY(_fakeBroker.start(QStringLiteral("mqtt_fake_broker.js"), {}));
    _fakeBrokerPort = _fakeBroker.port();
    // A port of 0 means that the script did not come up. Its error output is put into the message,
    // since without the fake broker most of the tests cannot work.
    QVERIFY2(_fakeBrokerPort != 0, qPrintable(_fakeBroker.errors()));
}

void DroviMqttTransportTest::plainRoundTripInOrder()
{
    MosquittoBroker broker;
    QVERIFY(broker.start());
    Connection connection(false, QSslConfiguration::defaultConfiguration(), broker.port());
    connection.client->connectToHost();
    // The grant must be in before anything is published: a broker does not deliver messages that
    // were published before the subscription existed.
    QTRY_COMPARE(connection.grants.size(), 1);
    QCOMPARE(connection.grants.constFirst(), qMakePair(kTopic, quint8(0)));

    // An independent publisher first, then 200 of our own publishes echoed back in order.
    QVERIFY(run(QStringLiteral("mosquitto_pub"), {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(broker.port()),
                                                  QStringLiteral("-t"), kTopic, QStringLiteral("-m"), QStringLiteral("from mosquitto_pub")}));
    // Waiting for the foreign message first fixes its place at index 0. Our own message i is then
    // expected at index i + 1, and 201 messages in all.
    QTRY_COMPARE(connection.messages.size(), 1);
    QCOMPARE(connection.messages.constFirst().payload(), QByteArrayLiteral("from mosquitto_pub"));
    for (int i = 0; i < 200; ++i) {
        connection.client->publish(QMQTT::Message(0, kTopic, QByteArray::number(i)));
    }
    QTRY_COMPARE(connection.messages.size(), 201);
    for (int i = 0; i < 200; ++i) {
        QCOMPARE(connection.messages.at(i + 1).payload(), QByteArray::number(i));
    }
    QVERIFY(connection.failures.isEmpty());
    QVERIFY(connection.errors.isEmpty());

    connection.client->disconnectFromHost();
    // Checked without an event loop turn in between: the transport must count as disconnected as
    // soon as the call returns.
    QVERIFY(!connection.transport->isConnectedToHost());
}

void DroviMqttTransportTest::tlsRoundTripAndWrongAuthority()
{
    MosquittoBroker broker;
    MosquittoBroker::Config config;
    config.tls = &_certificates;
    QVERIFY(broker.start(config));

    Connection good(true, configurationWithCa(_certificates.caFile()), broker.port());
    // Watches the transport's own signal. Exactly one is expected, so the TCP connection and the
    // finished TLS handshake must not both be reported as connected.
    QSignalSpy transportConnected(good.transport, &QMQTT::NetworkInterface::connected);
    good.client->connectToHost();
    QTRY_COMPARE(good.grants.size(), 1);
    QCOMPARE(transportConnected.count(), 1);
    // The default configuration leaves the mode at AutoVerifyPeer, so this passes only if the
    // transport itself asks for verification.
    QVERIFY(good.transport->sslConfiguration().peerVerifyMode() == QSslSocket::VerifyPeer);
    good.client->publish(QMQTT::Message(0, kTopic, QByteArrayLiteral("secret")));
    QTRY_COMPARE(good.messages.size(), 1);
    QCOMPARE(good.messages.constFirst().payload(), QByteArrayLiteral("secret"));

    // A server certificate from another authority: refused, once, and never counted connected.
    Connection wrong(true, configurationWithCa(_certificates.otherCaFile()), broker.port());
    QSignalSpy wrongConnected(wrong.transport, &QMQTT::NetworkInterface::connected);
    wrong.client->connectToHost();
    QTRY_COMPARE(wrong.failures, QStringList{QStringLiteral("MQTT TLS certificate verification failed.")});
    // QTRY_COMPARE stops at the first match, so this pause gives a second report of the same
    // failure time to arrive before the count is checked.
    QTest::qWait(100);
    QCOMPARE(wrong.failures.size(), 1);
    QCOMPARE(wrongConnected.count(), 0);
    QVERIFY(wrong.grants.isEmpty());
}

void DroviMqttTransportTest::passwordFile()
{
    MosquittoBroker broker;
    MosquittoBroker::Config config;
    config.user = QStringLiteral("pilot");
    config.password = QStringLiteral("right horse");
    QVERIFY(broker.start(config));

    Connection good(false, QSslConfiguration::defaultConfiguration(), broker.port());
    good.client->setUsername(QStringLiteral("pilot"));
    good.client->setPassword(QByteArrayLiteral("right horse"));
    good.client->connectToHost();
    QTRY_COMPARE(good.grants.size(), 1);
    // Once the broker took it, the client keeps no copy of the password.
    QVERIFY(good.client->password().isEmpty());

    Connection bad(false, QSslConfiguration::defaultConfiguration(), broker.port());
    bad.client->setUsername(QStringLiteral("pilot"));
    bad.client->setPassword(QByteArrayLiteral("wrong horse"));
    bad.client->connectToHost();
    QTRY_VERIFY(!bad.errors.isEmpty());
    // MQTT 3.1.1 has two return codes that fit a rejected login, 4 for bad credentials and 5 for
    // not authorized. Either is accepted, so the test does not depend on the broker's choice.
    QVERIFY2(bad.errors.constFirst() == QMQTT::MqttBadUserNameOrPasswordError || bad.errors.constFirst() == QMQTT::MqttNotAuthorizedError,
             qPrintable(QString::number(bad.errors.constFirst())));
    QCOMPARE(bad.connects, 0);
}

void DroviMqttTransportTest::connectLeavesNoPasswordInMemory()
{
    // Without TLS, once the broker accepted the connection, no buffer of the process holds the
    // password: not the client's, not the connect packet's, not the socket's write buffer.
    const MaskedSecret secret = MaskedSecret::random(24);
    // The baseline: the random password is nowhere in memory yet, and the scan does not find
    // traces of its own.
    QCOMPARE(secret.copiesInMemory(), 0);
    {
        // The inner block destroys the connection before the last scan, which then also covers
        // memory that was freed without being cleared.
        Connection connection(false, QSslConfiguration::defaultConfiguration(), _fakeBrokerPort);
        connection.client->setClientId(QStringLiteral("normal"));
        connection.client->setUsername(QStringLiteral("pilot"));
        QByteArray password = secret.plain();
        connection.client->setPassword(password);
        (void) DroviMqttSecret::wipe(password);
        // Only the client's copy may be left after the local one is wiped. Finding exactly one
        // also proves that the scan can see a copy, without which the zeros below would mean
        // nothing.
        QCOMPARE(secret.copiesInMemory(), 1);
        connection.client->connectToHost();
        // The grant comes after the broker's acceptance, so by now the client and transport have
        // had their chance to clear the password.
        QTRY_COMPARE(connection.grants.size(), 1);
        QCOMPARE(secret.copiesInMemory(), 0);
        QVERIFY(connection.failures.isEmpty());
    }
    QCOMPARE(secret.copiesInMemory(), 0);
}

void DroviMqttTransportTest::acceptanceRules_data()
{
    // The name is sent as the client id, so it must be one that the fake broker's script knows.
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("subscribe");
    QTest::addColumn<quint16>("keepAlive");
    QTest::addColumn<QString>("failure");      // the one failed() text expected; empty for none
    QTest::addColumn<int>("clientError");      // the client error expected, -1 for none
    QTest::addColumn<int>("messages");         // messages expected to arrive
    QTest::addColumn<int>("grantedQos");       // SUBACK code passed to the client, -1 for none

    const QString oversized = QStringLiteral("Invalid or oversized MQTT packet.");
    // clang-format off
    QTest::newRow("CONNACK code 5 reported, any later packet refused") << "connack-refused-5" << false << quint16(15) << kInvalid << int(QMQTT::MqttNotAuthorizedError) << 0 << -1;
    // No grant is expected although `subscribe` is on: the connection is already refused at the
    // CONNACK.
    QTest::newRow("CONNACK with session present")        << "connack-session-present" << true << quint16(15) << kInvalid << -1 << 0 << -1;
    // Code 0x80 is a valid answer that says the subscription was refused. The transport lets it
    // through and stays connected; the client gets 0x80 in place of a granted QoS.
    QTest::newRow("SUBACK failure 0x80 passed on")      << "suback-failure" << true << quint16(15) << QString() << -1 << 0 << 0x80;
    QTest::newRow("SUBACK granting QoS 1")               << "suback-qos1" << true << quint16(15) << kInvalid << -1 << 0 << -1;
    QTest::newRow("SUBACK with another packet id")       << "suback-wrong-id" << true << quint16(15) << kInvalid << -1 << 0 << -1;
    QTest::newRow("SUBACK before any SUBSCRIBE")         << "suback-before-subscribe" << false << quint16(15) << kInvalid << -1 << 0 << -1;
    // The last column is 0 because the first SUBACK is valid and reaches the client. Only the
    // second one breaks the rule, and the list of grants stays at one entry.
    QTest::newRow("second SUBACK")                       << "suback-twice" << true << quint16(15) << kInvalid << -1 << 0 << 0;
    QTest::newRow("PINGRESP with a payload")             << "pingresp-payload" << false << quint16(15) << kInvalid << -1 << 0 << -1;
    QTest::newRow("PUBLISH before SUBSCRIBE")            << "publish-before-subscribe" << false << quint16(15) << kInvalid << -1 << 0 << -1;
    // As in the rows that follow, the subscription is granted first, so the refusal is due to the
    // PUBLISH itself and not to a missing subscription.
    QTest::newRow("PUBLISH at QoS 1")                    << "publish-qos1" << true << quint16(15) << kInvalid << -1 << 0 << 0;
    QTest::newRow("PUBLISH with DUP")                    << "publish-dup" << true << quint16(15) << kInvalid << -1 << 0 << 0;
    QTest::newRow("PUBLISH topic with +")                << "publish-plus-topic" << true << quint16(15) << kInvalid << -1 << 0 << 0;
    QTest::newRow("PUBLISH topic with #")                << "publish-hash-topic" << true << quint16(15) << kInvalid << -1 << 0 << 0;
    QTest::newRow("PUBLISH with an empty topic")         << "publish-empty-topic" << true << quint16(15) << kInvalid << -1 << 0 << 0;
    QTest::newRow("PUBLISH topic not UTF-8")             << "publish-bad-utf8-topic" << true << quint16(15) << kInvalid << -1 << 0 << 0;
    QTest::newRow("PUBLISH topic with U+0000")           << "publish-nul-topic" << true << quint16(15) << kInvalid << -1 << 0 << 0;
    QTest::newRow("retained PUBLISH accepted")           << "publish-retained" << true << quint16(15) << QString() << -1 << 1 << 0;
    QTest::newRow("PUBLISH on another topic accepted")   << "publish-other-topic" << true << quint16(15) << QString() << -1 << 1 << 0;
    QTest::newRow("message of 65536 bytes accepted")     << "publish-65536" << true << quint16(15) << QString() << -1 << 1 << 0;
    QTest::newRow("message of 65537 bytes refused")      << "publish-65537" << true << quint16(15) << kInvalid << -1 << 0 << 0;
    // The largest packet that can be valid: 2 bytes for the topic length, a topic of 65535 bytes
    // and a message of 65536 make 131073. One byte more is refused in the next row, with the text
    // for oversized packets.
    QTest::newRow("remaining length 131073 accepted")    << "length-131073" << true << quint16(15) << QString() << -1 << 1 << 0;
    QTest::newRow("remaining length 131074 refused")     << "length-131074" << true << quint16(15) << oversized << -1 << 0 << 0;
    // MQTT encodes the remaining length in four bytes at most, so a fifth makes the packet invalid
    // whatever length it would give.
    QTest::newRow("five length bytes refused")           << "length-five-bytes" << true << quint16(15) << oversized << -1 << 0 << 0;
    QTest::newRow("half a packet then silence")          << "half-packet" << true << quint16(15) << QStringLiteral("MQTT packet timed out.") << -1 << 0 << 0;
    QTest::newRow("second CONNACK")                      << "second-connack" << true << quint16(15) << kInvalid << -1 << 0 << 0;
    // A keep-alive of 1 s makes the client send its ping soon enough for the test. The missing
    // answer is noticed by the client and not by the transport, hence an error code but no failure
    // text.
    QTest::newRow("unanswered ping")                     << "unanswered-ping" << true << quint16(1) << QString() << int(QMQTT::MqttNoPingResponse) << 0 << 0;
    QTest::newRow("idle connection never times out")     << "normal" << true << quint16(15) << QString() << -1 << 0 << 0;
    // clang-format on
}

void DroviMqttTransportTest::acceptanceRules()
{
    QFETCH(QString, scenario);
    QFETCH(bool, subscribe);
    QFETCH(quint16, keepAlive);
    QFETCH(QString, failure);
    QFETCH(int, clientError);
    QFETCH(int, messages);
    QFETCH(int, grantedQos);

    // The fake broker plays the scenario that the client id names.
    Connection connection(false, QSslConfiguration::defaultConfiguration(), _fakeBrokerPort, keepAlive);
    connection.client->setClientId(scenario);
    // Checks the normal value before the next lines replace it, since no scenario runs with it.
    QCOMPARE(connection.transport->packetTimeout(), DroviMqttTransport::packetTimeoutMs);
    constexpr int shortPacketTimeoutMs = 150;
    // Keeps the half-packet row short. The same value is the yardstick for the rows without
    // failure, which must outlast it.
    connection.transport->setPacketTimeout(shortPacketTimeoutMs);
    // Must be set before the event loop runs, because the handler reads it when the connection is
    // accepted.
    connection.subscribeOnConnect = subscribe;
    connection.client->connectToHost();

    if (clientError >= 0) {
        // Asks only whether the error is among those reported, so others around it do no harm. The
        // 5 s leave room for the keep-alive of 1 s and the wait for a ping answer.
        QTRY_VERIFY_WITH_TIMEOUT(connection.errors.contains(clientError), 5000);
    }
    if (!failure.isEmpty()) {
        // Compares the whole list, so the right text must be there and must be the only one.
        QTRY_COMPARE(connection.failures, QStringList{failure});
        QVERIFY(connection.transport->stopped());
        QVERIFY(!connection.transport->isConnectedToHost());
    }
    if (messages > 0) {
        QTRY_COMPARE(connection.messages.size(), messages);
    }
    if (grantedQos >= 0) {
        QTRY_COMPARE(connection.grants.size(), 1);
        QCOMPARE(int(connection.grants.constFirst().second), grantedQos);
        QCOMPARE(connection.grants.constFirst().first, kTopic);
    }
    // Without a failure, longer than the shortened packet timeout: an idle connection stays up.
    if (failure.isEmpty()) {
        QTest::qWait(2 * shortPacketTimeoutMs);
    }
    // Checked again after the waits above, so that a failure or message arriving late is noticed
    // too.
    QCOMPARE(connection.failures.size(), failure.isEmpty() ? 0 : 1);
    QCOMPARE(connection.messages.size(), qMax(messages, 0));
    // Rows that expect a client error are left out, because the connection need not survive one.
    if (failure.isEmpty() && clientError < 0) {
        QVERIFY(connection.transport->isConnectedToHost());
    }

    if (scenario == QLatin1String("publish-65536")) {
        QCOMPARE(connection.messages.constFirst().payload(), QByteArray(65536, 'A'));
    } else if (scenario == QLatin1String("length-131073")) {
        // Together with the 2-byte length field, 65535 and 65536 add up to the 131073 in the
        // scenario's name, so nothing was cut off.
        QCOMPARE(connection.messages.constFirst().topic().size(), 65535);
        QCOMPARE(connection.messages.constFirst().payload().size(), 65536);
    } else if (scenario == QLatin1String("publish-retained")) {
        QVERIFY(connection.messages.constFirst().retain());
    }
}

void DroviMqttTransportTest::burstIsDeliveredAcrossEventLoopTurns()
{
    Connection connection(false, QSslConfiguration::defaultConfiguration(), _fakeBrokerPort);
    connection.client->setClientId(QStringLiteral("burst-200"));

    // A zero-delay timer queued at the first message runs at the next event-loop turn: by then at
    // most one batch has been handed out.
    int deliveredBeforeNextTurn = -1;
    // Runs after the handler from the constructor of Connection, since Qt calls slots in the order
    // they were connected. The first message is therefore already in the list when its size is
    // compared with 1.
    QObject::connect(connection.client.get(), &QMQTT::Client::received, connection.client.get(), [&]() {
        if (connection.messages.size() == 1) {
            QTimer::singleShot(0, [&]() { deliveredBeforeNextTurn = int(connection.messages.size()); });
        }
    });
    connection.client->connectToHost();
    QTRY_COMPARE(connection.messages.size(), 200);
    for (int i = 0; i < 200; ++i) {
        QCOMPARE(connection.messages.at(i).payload(), QByteArray("m" + QByteArray::number(i)));
    }
    // Having all 200 messages in order is not enough: if they were handed out in one go, the timer
    // would see more than packetsPerTurn, and a busy server could keep the event loop from its
    // other work.
    QVERIFY2(deliveredBeforeNextTurn >= 1 && deliveredBeforeNextTurn <= DroviMqttTransport::packetsPerTurn,
             qPrintable(QString::number(deliveredBeforeNextTurn)));
    QVERIFY(connection.failures.isEmpty());
}

void DroviMqttTransportTest::sendingWhileStoppedFailsOnce()
{
    // Not connected: the first send fails with its message, the second one stays silent.
    DroviMqttTransport transport(false, QSslConfiguration::defaultConfiguration());
    QSignalSpy failed(&transport, &DroviMqttTransport::failed);
    // Nothing listens on this port, and no event loop runs before the two sends, so both meet a
    // socket that is not connected.
    transport.connectToHost(QStringLiteral("127.0.0.1"), freeLoopbackPort());
    // 0xC0 with an empty body is a PINGREQ, the smallest packet a client can send, so its size
    // cannot be the reason for the failure.
    transport.sendFrame(QMQTT::Frame(0xC0, QByteArray()));
    transport.sendFrame(QMQTT::Frame(0xC0, QByteArray()));
    // Checked right after the calls: the failure has to be reported from within sendFrame(), and
    // only by the first one.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.constFirst().constFirst().toString(), QStringLiteral("MQTT socket is not connected."));

    // A frame larger than any the bridge sends is refused before it is written.
    MosquittoBroker broker;
    QVERIFY(broker.start());
    DroviMqttTransport big(false, QSslConfiguration::defaultConfiguration());
    QSignalSpy bigFailed(&big, &DroviMqttTransport::failed);
    QSignalSpy connected(&big, &QMQTT::NetworkInterface::connected);
    big.connectToHost(QStringLiteral("127.0.0.1"), broker.port());
    // The connection must be up first, or the send would fail with the "not connected" message
    // instead of the one for a full buffer.
    QVERIFY(connected.wait(5000));
    // The body of 131074 bytes is one more than the largest remaining length accepted from a
    // server in the rows above.
    big.sendFrame(QMQTT::Frame(0x30, QByteArray(131074, 'x')));
    QCOMPARE(bigFailed.count(), 1);
    QCOMPARE(bigFailed.constFirst().constFirst().toString(), QStringLiteral("MQTT transmit buffer is full. Connection stopped."));
}

void DroviMqttTransportTest::clientDisconnectReachesTheServer()
{
    // Counts the fake broker's output lines that report a DISCONNECT from a client named "normal".
    // Other tests use the same broker and the same id, so the result is compared with the count
    // taken beforehand and not with 1.
    const auto disconnects = [this]() {
        return std::count_if(_fakeBroker.lines().cbegin(), _fakeBroker.lines().cend(),
                             [](const QJsonObject &line) { return line.value(QStringLiteral("disconnect")).toString() == QLatin1String("normal"); });
    };
    const auto before = disconnects();
    Connection connection(false, QSslConfiguration::defaultConfiguration(), _fakeBrokerPort);
    connection.client->setClientId(QStringLiteral("normal"));
    QSignalSpy disconnected(connection.client.get(), &QMQTT::Client::disconnected);
    connection.client->connectToHost();
    QTRY_COMPARE(connection.grants.size(), 1);

    // The client's own end: the DISCONNECT is written out before the socket closes, and nothing
    // more is taken from the server meanwhile.
    connection.client->disconnectFromHost();
    // The client side is closed for use at once, while the packet itself still has to leave. That
    // is why the next two checks wait and this one does not.
    QVERIFY(!connection.transport->isConnectedToHost());
    QTRY_COMPARE(disconnects(), before + 1);
    QTRY_COMPARE(disconnected.count(), 1);
    QCOMPARE(connection.transport->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(connection.failures.isEmpty());
    QVERIFY(connection.errors.isEmpty());
}

void DroviMqttTransportTest::mqttTextRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowEmpty");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain topic") << QStringLiteral("aircraft/up") << false << true;
    QTest::newRow("empty refused") << QString() << false << false;
    QTest::newRow("empty allowed") << QString() << true << true;
    // Empty text is allowed in this row, so the refusal can only come from the character: a string
    // holding U+0000 has length 1 and is not empty.
    QTest::newRow("U+0000") << QString(QChar(0)) << true << false;
    QTest::newRow("U+FFFE") << QString(QChar(0xFFFE)) << false << false;
    QTest::newRow("U+FFFF") << QString(QChar(0xFFFF)) << false << false;
    // A QString stores this code point as a surrogate pair, and neither half is forbidden by
    // itself. The check must combine the pair to see that it is a noncharacter.
    QTest::newRow("U+1FFFE") << QString::fromUcs4(U"\U0001FFFE") << false << false;
    QTest::newRow("U+10FFFF") << QString::fromUcs4(U"\U0010FFFF") << false << false;
    // The counterpart to the two lone surrogates below: a complete pair that forms an ordinary
    // character is valid.
    QTest::newRow("U+1F600 pair") << QString::fromUcs4(U"\U0001F600") << false << true;
    QTest::newRow("lone high surrogate") << QString(QChar(0xD800)) << false << false;
    QTest::newRow("lone low surrogate") << QString(QChar(0xDC00)) << false << false;
    QTest::newRow("65535 UTF-8 bytes") << QString(65535, QLatin1Char('a')) << false << true;
    // MQTT puts a 2-byte length in front of a string, so 65535 bytes is the most it can announce.
    QTest::newRow("65536 UTF-8 bytes") << QString(65536, QLatin1Char('a')) << false << false;
    // Shows that UTF-8 bytes are counted and not characters: 21846 x 3 = 65538 is over the limit,
    // although the string has only 21846 UTF-16 units. One character less would give exactly
    // 65535.
    QTest::newRow("three-byte chars over the limit") << QString(21846, QChar(0x4E2D)) << false << false;
}

void DroviMqttTransportTest::mqttTextRule()
{
    QFETCH(QString, text);
    QFETCH(bool, allowEmpty);
    QFETCH(bool, valid);
    QCOMPARE(isValidMqttString(text, allowEmpty), valid);
}

// Creates a QCoreApplication, enough for sockets and timers, so the tests run without a display.
QTEST_GUILESS_MAIN(DroviMqttTransportTest)
void DroviMqttTransportTest::secretOverwrittenOnlyWhereOwned_data()
{
    QTest::addColumn<QString>("holder");       // "own", "shared" or "literal"
    QTest::addColumn<bool>("utf16");
    QTest::addColumn<bool>("overwritten");
    // Strings and byte arrays go through separate overloads, so each of the three kinds of holder
    // is tried with both, six rows in all.
    for (const bool utf16 : {false, true}) {
        const QString kind = utf16 ? QStringLiteral("UTF-16") : QStringLiteral("UTF-8");
        QTest::addRow("%s buffer of its own is overwritten", qPrintable(kind)) << "own" << utf16 << true;
        QTest::addRow("%s buffer shared with another holder is left to it", qPrintable(kind)) << "shared" << utf16 << false;
        QTest::addRow("%s literal is read-only and left alone", qPrintable(kind)) << "literal" << utf16 << false;
    }
}

void DroviMqttTransportTest::secretOverwrittenOnlyWhereOwned()
{
    QFETCH(QString, holder);
    QFETCH(bool, utf16);
    QFETCH(bool, overwritten);
    const QByteArray text = QByteArrayLiteral("right horse");
    if (utf16) {
        // QStringLiteral refers to data built into the program, while fromLatin1() allocates a
        // buffer that belongs to this string alone. That difference is what the "literal" and
        // "own" rows test.
        QString secret = holder == QLatin1String("literal") ? QStringLiteral("right horse") : QString::fromLatin1(text);
        // Copying a QString only shares its buffer, so while `other` lives, overwriting in place
        // would destroy its text too.
        const QString other = holder == QLatin1String("shared") ? secret : QString();
        QCOMPARE(DroviMqttSecret::overwrite(secret), overwritten);
        QCOMPARE(secret.size(), text.size());
        // The size stays the same, and the content turns into U+0000 only if overwrite() returned
        // true. In the other rows the old text must still be there.
        QCOMPARE(secret == QString(text.size(), QChar(0)), overwritten);
        if (!other.isEmpty()) {
            QCOMPARE(other, QString::fromLatin1(text));
        }
        (void) DroviMqttSecret::wipe(secret);
        // Unlike overwrite(), wipe() leaves the string empty in every row, also where the buffer
        // itself could not be touched.
        QVERIFY(secret.isEmpty());
    } else {
        // The constructor with pointer and size makes a real copy. A plain copy of `text` would
        // still refer to the literal's data, and the "own" row would test the wrong case.
        QByteArray secret = holder == QLatin1String("literal") ? QByteArrayLiteral("right horse") : QByteArray(text.constData(), text.size());
        const QByteArray other = holder == QLatin1String("shared") ? secret : QByteArray();
        QCOMPARE(DroviMqttSecret::overwrite(secret), overwritten);
        QCOMPARE(secret.size(), text.size());
        QCOMPARE(secret == QByteArray(text.size(), '\0'), overwritten);
        if (!other.isEmpty()) {
            // The other holder's text must survive the call unharmed, which is why a shared buffer
            // is left alone.
            QCOMPARE(other, text);
        }
        (void) DroviMqttSecret::wipe(secret);
        QVERIFY(secret.isEmpty());
    }
}

#include "tst_DroviMqttTransport.moc"
