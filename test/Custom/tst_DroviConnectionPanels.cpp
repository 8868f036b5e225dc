// The reruzaraz connection panels' native side against the real link manager: the batch options
// check and the two radio address checks as tables, a batch of UDP listeners that binds its ports,
// saves its configurations and hears scripted aircraft, the guards around the stored batch, a TCP
// batch to three local servers, and a STA radio connected twice.

#include "../Vehicle/VehicleTestSupport.h"
#include "AutoConnectSettings.h"
#include "DroviRadioAddress.h"
#include "DroviStaConnection.h"
#include "DroviTcpConnections.h"
#include "DroviUdpConnectionsController.h"
#include "DroviUdpStatus.h"
#include "Fact.h"
#include "FactMetaData.h"
#include "TCPLink.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QUdpSocket>

#include <array>
#include <cmath>
#include <limits>

using Options = QVariantMap;

// Drives the connection panels' classes against the process-wide link manager, real sockets and
// real QSettings, so the tests share state that init() clears before each of them. Table tests
// feed loosely typed values to the option and address checks, then confirm that a refused input
// leaves no configuration behind. The UDP tests follow the controller's path of prepare, preview,
// apply and results, and change settings or configurations between those steps. The TCP and STA
// tests open links to loopback addresses and repeat the request to see what is reused. Expected
// messages go through text(), which ties them to the text catalogue.
class tst_DroviConnectionPanels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void batchOptionsCheck_data();
    void batchOptionsCheck();
    void tcpBatchHosts_data();
    void tcpBatchHosts();
    void staAddress_data();
    void staAddress();
    void heartbeatAge_data();
    void heartbeatAge();
    void restoredTcpBatch_data();
    void restoredTcpBatch();

    void udpBatchListensSavesAndHearsAircraft();
    void udpBatchSkipsExistingAndNamesAroundTakenNames();
    void udpBatchRefusesAStoredBatchItDidNotRead_data();
    void udpBatchRefusesAStoredBatchItDidNotRead();
    void udpBatchRefusesAStalePreview();
    void udpResultsFollowRemovalAndPortEdit();
    void tcpBatchConnectsAndSecondRunFindsExisting();
    void staSecondConnectReportsAlreadyStarted();

private:
    /// A vendor text, checked to be in the catalogue under its context.
    QString text(const char *context, const char *english) const;
    static Options options(const QVariant &firstPort, const QVariant &count, const QVariant &connectNow = false, const QVariant &autoConnect = false);
    static QStringList statuses(const DroviUdpConnectionsController &controller, const char *key = "status");
    static bool udpPortBound(quint16 port);

    // Pairs of context and English text, filled once in initTestCase() and read by text().
    QSet<QPair<QString, QString>> _catalogue;
    // Holds the scripted aircraft beyond the loop that starts them, so they keep sending while a
    // test polls. init() empties it before the next test.
    std::vector<std::unique_ptr<ScriptedVehicle>> _aircraft;
};

void tst_DroviConnectionPanels::initTestCase()
{
    VehicleTestSupport::initApplication("tst_DroviConnectionPanels");
    QFile file(QStringLiteral(":/json/Drovi.Texts.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A file that does not parse yields an empty array and so an empty catalogue; the tests then
    // fail in text() rather than here. An entry without a Chinese text stops the run at once.
    for (const QJsonValue &entry : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject object = entry.toObject();
        QVERIFY(!object.value(QStringLiteral("chinese")).toString().isEmpty());
        _catalogue.insert({object.value(QStringLiteral("context")).toString(), object.value(QStringLiteral("english")).toString()});
    }
}

// QtTest calls this before every test function and every data row, and skips the test when the
// QVERIFY fails. The aircraft go first so that they do not feed links being reset. The settings
// are removed last, which also drops whatever the reset may have written; later checks that a key
// is absent depend on this.
void tst_DroviConnectionPanels::init()
{
    _aircraft.clear();
    QVERIFY(VehicleTestSupport::resetStation());
    QSettings().remove(QStringLiteral("DroviUdpConnections"));
    QSettings().remove(LinkManager::linkConfigurationsGroup);
}

void tst_DroviConnectionPanels::cleanupTestCase()
{
    _aircraft.clear();
    (void) VehicleTestSupport::resetStation();
}

// The English source is returned unchanged, so comparisons hold while no translation is active. A
// text missing from the catalogue returns a marker instead, which makes the caller's comparison
// fail and shows why. The source is read as UTF-8 because some messages contain en dashes and
// curly apostrophes.
QString tst_DroviConnectionPanels::text(const char *context, const char *english) const
{
    const QString source = QString::fromUtf8(english);
    if (!_catalogue.contains({QString::fromLatin1(context), source})) {
        qWarning() << "not in the catalogue:" << context << source;
        return QStringLiteral("<missing from the catalogue>");
    }
    return source;
}

// The arguments are QVariants so that tables can pass doubles, text or nothing in place of numbers
// and switches. All four keys are inserted even then: the "autoConnect missing" row has the key
// with an invalid value.
Options tst_DroviConnectionPanels::options(const QVariant &firstPort, const QVariant &count, const QVariant &connectNow, const QVariant &autoConnect)
{
    return {{QStringLiteral("firstPort"), firstPort}, {QStringLiteral("count"), count}, {QStringLiteral("connectNow"), connectNow}, {QStringLiteral("autoConnect"), autoConnect}};
}

// Gives one string per result row, in row order, so a whole batch compares as one list. A key that
// a row lacks turns into an empty string.
QStringList tst_DroviConnectionPanels::statuses(const DroviUdpConnectionsController &controller, const char *key)
{
    QStringList values;
    for (const QVariant &row : controller.results()) {
        values.append(row.toMap().value(QString::fromLatin1(key)).toString());
    }
    return values;
}

// True means that a trial bind on all IPv4 addresses was refused. The probe socket closes on
// return, so asking does not keep the port occupied.
bool tst_DroviConnectionPanels::udpPortBound(quint16 port)
{
    QUdpSocket probe;
    return !probe.bind(QHostAddress::AnyIPv4, port);
}

// ---- Tables ---------------------------------------------------------------------------------

void tst_DroviConnectionPanels::batchOptionsCheck_data()
{
    QTest::addColumn<Options>("given");
    QTest::addColumn<bool>("accepted");

    // The last port is first + count - 1: 65530 + 6 - 1 = 65535 just fits, while the next row
    // reaches 65536.
    QTest::newRow("range ends at 65535") << options(65530, 6) << true;
    QTest::newRow("range past 65535") << options(65530, 7) << false;
    // Numeric type does not matter as long as the value is whole: 60010.0 and a 64-bit 16 pass,
    // 2.5 further down does not, and text is refused even when it reads as a number.
    QTest::newRow("whole double and 64-bit counts") << options(60010.0, qint64(16)) << true;
    QTest::newRow("unsigned and float") << options(1u, 1.0f) << true;
    QTest::newRow("count 2.5") << options(60010, 2.5) << false;
    QTest::newRow("count 0") << options(60010, 0) << false;
    QTest::newRow("count 17") << options(60010, 17) << false;
    QTest::newRow("count as text") << options(60010, QStringLiteral("4")) << false;
    QTest::newRow("first port 0") << options(0, 1) << false;
    QTest::newRow("first port 65536") << options(65536, 1) << false;
    // Infinity and NaN have no integer value, so the check has to refuse them before converting to
    // a port.
    QTest::newRow("first port not finite") << options(std::numeric_limits<double>::infinity(), 1) << false;
    QTest::newRow("first port NaN") << options(std::nan(""), 1) << false;
    // The switches must be real booleans; a 1 is not taken as true.
    QTest::newRow("connectNow as 1") << options(60010, 4, 1) << false;
    QTest::newRow("autoConnect missing") << options(60010, 4, true, QVariant()) << false;
}

void tst_DroviConnectionPanels::batchOptionsCheck()
{
    QFETCH(Options, given);
    QFETCH(bool, accepted);

    const std::optional<QVariantMap> normalised = DroviUdpConnectionsController::checkOptions(given);
    // An empty optional is the refusal; a filled one carries the normalised map that is also the
    // stored form of a batch.
    QCOMPARE(normalised.has_value(), accepted);
    if (accepted) {
        QCOMPARE(normalised->value(QStringLiteral("version")), QVariant(1));
        QCOMPARE(normalised->value(QStringLiteral("firstPort")), QVariant(given.value(QStringLiteral("firstPort")).toInt()));
        QCOMPARE(normalised->value(QStringLiteral("count")), QVariant(given.value(QStringLiteral("count")).toInt()));
        // The type is compared as well as the presence, since an integer in its place would still
        // convert to a boolean.
        QCOMPARE(normalised->value(QStringLiteral("connectNow")).typeId(), int(QMetaType::Bool));
    }
    // prepare() refuses with the range text exactly when the check does.
    DroviUdpConnectionsController controller;
    // prepare() creates nothing, so accepted rows can run here without opening a port.
    QCOMPARE(controller.prepare(given), accepted);
    QCOMPARE(controller.canApply(), accepted);
    if (!accepted) {
        QCOMPARE(controller.message(), text("DroviUdpConnectionsController", "Enter 1–16 listeners and a first UDP port from 1 to 65535. The entire range must fit within 65535."));
    }
}

// An empty host list in the last column stands for a refused batch.
void tst_DroviConnectionPanels::tcpBatchHosts_data()
{
    QTest::addColumn<QVariant>("host");
    QTest::addColumn<QVariant>("count");
    QTest::addColumn<QVariant>("port");
    QTest::addColumn<QVariant>("connectNow");
    QTest::addColumn<QStringList>("hosts");

    const QVariant yes(true);
    // Hosts are made by counting up the last address part: .1 with three aircraft gives .1, .2 and
    // .3.
    QTest::newRow("three from .1") << QVariant("127.0.0.1") << QVariant(3) << QVariant(60001) << yes << QStringList{"127.0.0.1", "127.0.0.2", "127.0.0.3"};
    QTest::newRow("blanks trimmed") << QVariant(" 127.1.2.9 ") << QVariant(1.0) << QVariant(1) << QVariant(false) << QStringList{"127.1.2.9"};
    // 250 + 5 - 1 = 254 is the highest last part a batch may reach. Six aircraft would need .255,
    // and the whole batch is refused rather than shortened.
    QTest::newRow(".250 takes five") << QVariant("127.0.0.250") << QVariant(5) << QVariant(65535) << yes
                                     << QStringList{"127.0.0.250", "127.0.0.251", "127.0.0.252", "127.0.0.253", "127.0.0.254"};
    QTest::newRow(".250 refuses six") << QVariant("127.0.0.250") << QVariant(6) << QVariant(60001) << yes << QStringList();
    // Address parts must be plain decimal without a leading zero, as some parsers read such a part
    // as octal.
    QTest::newRow("leading zero") << QVariant("127.0.010.1") << QVariant(1) << QVariant(60001) << yes << QStringList();
    QTest::newRow("leading zero first part") << QVariant("0127.0.0.1") << QVariant(1) << QVariant(60001) << yes << QStringList();
    QTest::newRow("part 256") << QVariant("127.0.256.1") << QVariant(1) << QVariant(60001) << yes << QStringList();
    QTest::newRow("first part 0") << QVariant("0.0.0.1") << QVariant(1) << QVariant(60001) << yes << QStringList();
    QTest::newRow("first part 224") << QVariant("224.0.0.1") << QVariant(1) << QVariant(60001) << yes << QStringList();
    QTest::newRow("last part 0") << QVariant("127.0.0.0") << QVariant(1) << QVariant(60001) << yes << QStringList();
    QTest::newRow("three parts") << QVariant("127.0.1") << QVariant(1) << QVariant(60001) << yes << QStringList();
    QTest::newRow("five parts") << QVariant("127.0.0.1.1") << QVariant(1) << QVariant(60001) << yes << QStringList();
    QTest::newRow("empty part") << QVariant("127..0.1") << QVariant(1) << QVariant(60001) << yes << QStringList();
    QTest::newRow("sign in a part") << QVariant("127.0.+1.1") << QVariant(1) << QVariant(60001) << yes << QStringList();
    QTest::newRow("17 aircraft") << QVariant("127.0.0.1") << QVariant(17) << QVariant(60001) << yes << QStringList();
    QTest::newRow("port 65536") << QVariant("127.0.0.1") << QVariant(1) << QVariant(65536) << yes << QStringList();
    QTest::newRow("port as text") << QVariant("127.0.0.1") << QVariant(1) << QVariant("60001") << yes << QStringList();
    QTest::newRow("connect-now as 1") << QVariant("127.0.0.1") << QVariant(1) << QVariant(60001) << QVariant(1) << QStringList();
    QTest::newRow("host as number") << QVariant(127) << QVariant(1) << QVariant(60001) << yes << QStringList();
}

void tst_DroviConnectionPanels::tcpBatchHosts()
{
    QFETCH(QVariant, host);
    QFETCH(QVariant, count);
    QFETCH(QVariant, port);
    QFETCH(QVariant, connectNow);
    QFETCH(QStringList, hosts);

    QCOMPARE(DroviRadioAddress::tcpBatchHosts(host, count, port, connectNow), hosts);
    // Accepted rows stop at the address list; calling addConnections() for them would create
    // configurations and open connections.
    if (hosts.isEmpty()) {
        // A refused batch creates nothing and keeps nothing.
        DroviTcpConnections connections;
        const QVariantMap outcome = connections.addConnections(host, count, port, connectNow);
        QCOMPARE(outcome.value("message").toString(), text("DroviTcpConnections", "Enter a valid IPv4 address, 1–16 aircraft and a TCP port from 1 to 65535. The address range must stay in the same subnet."));
        QCOMPARE(outcome.value("batch").toString(), QString());
        QCOMPARE(LinkManager::instance()->configurations().size(), 0);
    }
}

void tst_DroviConnectionPanels::staAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain") << "127.0.0.5" << true;
    QTest::newRow("blanks") << " 127.0.0.9 " << true;
    QTest::newRow("last part 0") << "127.0.0.0" << true;
    QTest::newRow("last part 255") << "127.0.0.255" << false;
    QTest::newRow("part 256") << "127.0.0.256" << false;
    QTest::newRow("leading zero") << "127.0.0.05" << false;
    QTest::newRow("first part 0") << "0.1.2.3" << false;
    QTest::newRow("first part 224") << "224.1.2.3" << false;
    QTest::newRow("name") << "localhost" << false;
    QTest::newRow("with port") << "127.0.0.5:60001" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_DroviConnectionPanels::staAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, accepted);

    QCOMPARE(DroviRadioAddress::isStaAddress(address), accepted);
    // Only refused addresses are handed to connectRadio(), because an accepted one would start a
    // link. The refusal must come before a configuration is made, which the count of 0 confirms.
    if (!accepted) {
        DroviStaConnection sta;
        QCOMPARE(sta.connectRadio(address), text("DroviStaConnection", "Enter the STA radio’s IPv4 address."));
        QCOMPARE(LinkManager::instance()->configurations().size(), 0);
    }
}

void tst_DroviConnectionPanels::heartbeatAge_data()
{
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<bool>("highLatency");
    QTest::addColumn<qint64>("ageSeconds");
    QTest::addColumn<bool>("overdue");

    QTest::newRow("fresh") << qint64(0) << false << qint64(0) << false;
    // The limit is exclusive: 3000 ms is still on time and 3001 ms is overdue. The shown age is
    // cut to whole seconds, so 3000, 3001 and 3999 ms all read as 3 s. The overdue flag therefore
    // has to come from the milliseconds.
    QTest::newRow("3000 ms is not late yet") << qint64(3000) << false << qint64(3) << false;
    QTest::newRow("3001 ms is overdue") << qint64(3001) << false << qint64(3) << true;
    // The same 3001 ms is not overdue on a high-latency link.
    QTest::newRow("3001 ms on high latency") << qint64(3001) << true << qint64(3) << false;
    QTest::newRow("3999 ms is 3 s") << qint64(3999) << false << qint64(3) << true;
}

void tst_DroviConnectionPanels::heartbeatAge()
{
    QFETCH(qint64, elapsedMs);
    QFETCH(bool, highLatency);
    QFETCH(qint64, ageSeconds);
    QFETCH(bool, overdue);

    const QVariantMap row = DroviUdpStatus::aircraftRow(42, elapsedMs, highLatency);
    QCOMPARE(row.value("id").toUInt(), 42u);
    QCOMPARE(row.value("ageSeconds").toLongLong(), ageSeconds);
    QCOMPARE(row.value("overdue").toBool(), overdue);
}

// The kept batch is a JSON text, and restoring it applies limits again: the version must be 1,
// numbers must be JSON numbers, and 20 aircraft or a host with a leading zero is refused.
void tst_DroviConnectionPanels::restoredTcpBatch_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("restored");

    QTest::newRow("kept batch") << R"({"version":1,"firstHost":"127.0.0.4","aircraftCount":3,"serverPort":60001,"connectNow":false})" << true;
    QTest::newRow("version 2") << R"({"version":2,"firstHost":"127.0.0.4","aircraftCount":3,"serverPort":60001,"connectNow":false})" << false;
    QTest::newRow("count as text") << R"({"version":1,"firstHost":"127.0.0.4","aircraftCount":"3","serverPort":60001,"connectNow":false})" << false;
    QTest::newRow("20 aircraft") << R"({"version":1,"firstHost":"127.0.0.4","aircraftCount":20,"serverPort":60001,"connectNow":false})" << false;
    QTest::newRow("leading zero host") << R"({"version":1,"firstHost":"127.0.0.04","aircraftCount":3,"serverPort":60001,"connectNow":false})" << false;
    QTest::newRow("truncated") << R"({"version":1,"firstHost":"127.0.0.4","aircraftCo)" << false;
    QTest::newRow("not an object") << "[1,2]" << false;
    QTest::newRow("nothing kept") << "" << false;
}

void tst_DroviConnectionPanels::restoredTcpBatch()
{
    QFETCH(QString, json);
    QFETCH(bool, restored);

    const QVariantMap fields = DroviTcpConnections().restoredBatch(json);
    // An empty map is the refusal, so damaged text gives the panel nothing to fill in rather than
    // some of the fields.
    QCOMPARE(!fields.isEmpty(), restored);
    if (restored) {
        QCOMPARE(fields.value("firstHost").toString(), QStringLiteral("127.0.0.4"));
        QCOMPARE(fields.value("aircraftCount").toInt(), 3);
        QCOMPARE(fields.value("serverPort").toInt(), 60001);
        QCOMPARE(fields.value("connectNow"), QVariant(false));
    }
}

// ---- The UDP batch against the link manager -------------------------------------------------

void tst_DroviConnectionPanels::udpBatchListensSavesAndHearsAircraft()
{
    const QList<quint16> ports = {60010, 60011, 60012, 60013};
    for (const quint16 port : ports) {
        // Checked up front so that a port taken by another program is reported as such, not as a
        // failure of the batch.
        QVERIFY2(!udpPortBound(port), "a port of the batch is taken on this machine");
    }

    DroviUdpConnectionsController controller;
    QCOMPARE(controller.message(), QString());
    // With no stored batch the panel offers first port 14550 and shows no message.
    QCOMPARE(controller.lastOptions().value("firstPort").toInt(), 14550);
    // prepare() compares the range with the present configurations and fills the preview;
    // configurations come into being with apply().
    QVERIFY(controller.prepare(options(60010, 4, true, false)));
    QCOMPARE(controller.preview().size(), 4);
    for (const QVariant &row : controller.preview()) {
        QVERIFY(!row.toMap().value("existing").toBool());
    }
    QVERIFY(controller.apply());
    QCOMPARE(controller.message(), text("DroviUdpConnectionsController", "Added %1 UDP configurations; skipped %2 existing ports. Manage links in Aircraft Connections.").arg(4).arg(0));
    // A successful apply uses up the preview, so a second press needs a new prepare().
    QVERIFY(!controller.canApply());
    QCOMPARE(controller.lastOptions(), DroviUdpConnectionsController::checkOptions(options(60010, 4, true, false)).value());

    // Four configurations saved under the link settings, named and on their ports.
    {
        QSettings settings;
        // Configurations are numbered from Link0, so a count of 4 means Link0 to Link3, in port
        // order.
        QCOMPARE(settings.value("LinkConfigurations/count").toInt(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(settings.value(QStringLiteral("LinkConfigurations/Link%1/name").arg(i)).toString(),
                     text("DroviUdpConnectionsController", "reruzaraz UDP %1").arg(ports.at(i)));
            QCOMPARE(settings.value(QStringLiteral("LinkConfigurations/Link%1/auto").arg(i)).toBool(), false);
        }
        // Before its first write the controller stores what was there: no link settings and no
        // earlier batch. The batch itself goes under a separate key.
        const QVariantMap backup = settings.value(DroviUdpConnectionsController::beforeFirstWriteKey).toMap();
        QCOMPARE(backup.value("version"), QVariant(1));
        QCOMPARE(backup.value("linkSettings").toMap(), QVariantMap());  // nothing was saved before
        QCOMPARE(backup.value("batchPresent"), QVariant(false));
        QCOMPARE(settings.value(DroviUdpConnectionsController::lastBatchKey).toMap(), controller.lastOptions());
    }

    // Bound and listening, no aircraft yet.
    const QStringList listening(4, text("DroviUdpConnectionsController", "Listening"));
    // The links start in their own time, so the states are polled until all four listen.
    QTRY_COMPARE(statuses(controller), listening);
    for (const quint16 port : ports) {
        QVERIFY2(udpPortBound(port), qPrintable(QString::number(port)));
    }
    // Listening does not depend on an aircraft: the id column is empty while the state already
    // says so.
    QCOMPARE(statuses(controller, "aircraftIds"), QStringList(4, QString()));

    // Two aircraft heartbeating to the second and fourth port appear there.
    for (const auto &[systemId, port] : {std::pair{31u, quint16(60011)}, std::pair{32u, quint16(60013)}}) {
        // System id 31 sends to 60011 and 32 to 60013, which leaves 60010 and 60012 silent for
        // comparison.
        ScriptedVehicle::Options vehicleOptions;
        vehicleOptions.systemId = systemId;
        vehicleOptions.heartbeatIntervalMs = 200;
        auto aircraft = std::make_unique<ScriptedVehicle>(vehicleOptions);
        QVERIFY(aircraft->startUdp(port));
        aircraft->sendHeartbeat();
        // Moved into the member because a local aircraft would be destroyed at the end of this
        // pass, before the polling below.
        _aircraft.push_back(std::move(aircraft));
    }
    QTRY_COMPARE_WITH_TIMEOUT(statuses(controller, "aircraftIds"), (QStringList{"", "31", "", "32"}), 10000);
    QCOMPARE(statuses(controller), listening);

    // The status snapshot shows the same: data and a fresh heartbeat on the heard ports only.
    const QVariantList rows = DroviUdpStatus().snapshot();
    QCOMPARE(rows.size(), 4);
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantMap row = rows.at(i).toMap();
        QCOMPARE(row.value("port"), QVariant(int(ports.at(i))));
        QVERIFY(row.value("listening").toBool());
        const QVariantList aircraft = row.value("aircraft").toList();
        // Rows follow port order, so i = 1 and i = 3 are the heard ports (31 and 32), and the even
        // rows must show neither aircraft nor received bytes.
        QCOMPARE(int(aircraft.size()), (i % 2) ? 1 : 0);
        QCOMPARE(row.value("receivedBytes").toULongLong() > 0, i % 2 == 1);
        if (!aircraft.isEmpty()) {
            QCOMPARE(aircraft.constFirst().toMap().value("id").toUInt(), i == 1 ? 31u : 32u);
            QVERIFY(!aircraft.constFirst().toMap().value("overdue").toBool());
        }
    }

    // A second panel over the same range finds all four and writes no second backup.
    const QVariant backupBefore = QSettings().value(DroviUdpConnectionsController::beforeFirstWriteKey);
    DroviUdpConnectionsController second;
    // The new controller picks up the batch that the first one stored.
    QCOMPARE(second.lastOptions().value("count").toInt(), 4);
    QVERIFY(second.prepare(options(60010, 4, true, false)));
    QCOMPARE(second.preview().constFirst().toMap().value("names").toString(), text("DroviUdpConnectionsController", "reruzaraz UDP %1").arg(60010));
    // An apply that finds the whole range present still succeeds, with 0 added and 4 skipped.
    QVERIFY(second.apply());
    QCOMPARE(second.message(), text("DroviUdpConnectionsController", "Added %1 UDP configurations; skipped %2 existing ports. Manage links in Aircraft Connections.").arg(0).arg(4));
    QCOMPARE(QSettings().value(DroviUdpConnectionsController::beforeFirstWriteKey), backupBefore);
    QCOMPARE(LinkManager::instance()->configurations().size(), 4);
}

void tst_DroviConnectionPanels::udpBatchSkipsExistingAndNamesAroundTakenNames()
{
    LinkManager *const manager = LinkManager::instance();
    // One port of the range already has a (dynamic) configuration; another configuration, on a
    // port outside the range, carries the name the last new listener would get, and so does its
    // first alternative.
    auto *const existing = new UDPConfiguration(QStringLiteral("Radio 7"));
    // The range below is 61020 to 61022, so this takes its middle port.
    existing->setLocalPort(61021);
    existing->setDynamic(true);
    (void) manager->addConfiguration(existing);
    const QString taken = text("DroviUdpConnectionsController", "reruzaraz UDP %1").arg(61022);
    for (const QString &name : QStringList{taken, taken + QStringLiteral(" (2)")}) {
        auto *const namesake = new UDPConfiguration(name);
        // Port 1 lies outside the range, so these two take part in the naming but not in the
        // search for existing ports.
        namesake->setLocalPort(1);
        (void) manager->addConfiguration(namesake);
    }

    DroviUdpConnectionsController controller;
    // connectNow is left at its default of false, which is why the new listeners are expected to
    // stay stopped.
    QVERIFY(controller.prepare(options(61020, 3)));
    const QVariantList preview = controller.preview();
    // Index 1 is port 61021. The preview names the configuration that holds it, so the user sees
    // what will be skipped.
    QCOMPARE(preview.at(1).toMap().value("existing"), QVariant(true));
    QCOMPARE(preview.at(1).toMap().value("names").toString(), QStringLiteral("Radio 7"));
    QVERIFY(controller.apply());
    QCOMPARE(controller.message(), text("DroviUdpConnectionsController", "Added %1 UDP configurations; skipped %2 existing ports. Manage links in Aircraft Connections.").arg(2).arg(1));

    QStringList names;
    for (const SharedLinkConfigurationPtr &config : manager->configurations()) {
        names.append(config->name());
    }
    // The first three names are those added above. Of the new ones, 61020 gets its plain name; for
    // 61022 both the plain name and " (2)" are taken, which leaves " (3)".
    QCOMPARE(names.mid(3), (QStringList{text("DroviUdpConnectionsController", "reruzaraz UDP %1").arg(61020),
                                        taken + QStringLiteral(" (3)")}));
    // The skipped configuration is left as it was: dynamic, not connected.
    QVERIFY(existing->isDynamic());
    QVERIFY(!existing->link());
    // Not started: the new listeners stay stopped.
    QCOMPARE(statuses(controller), (QStringList{text("DroviUdpConnectionsController", "Stopped"), text("DroviUdpConnectionsController", "Stopped"),
                                                text("DroviUdpConnectionsController", "Stopped")}));
    // Neither the skipped configuration nor the new ones may have opened a link.
    QCOMPARE(manager->links().size(), 0);
}

void tst_DroviConnectionPanels::udpBatchRefusesAStoredBatchItDidNotRead_data()
{
    QTest::addColumn<QVariant>("storedBefore");    // "lastBatch" when the panel opens (invalid: none)
    QTest::addColumn<QVariant>("storedMeanwhile"); // written between preview and apply (invalid: untouched)
    QTest::addColumn<bool>("damaged");

    // The output of checkOptions() is the form that apply() stores, so the variants below each
    // differ from a valid batch in a single field.
    const QVariantMap valid = DroviUdpConnectionsController::checkOptions(options(61030, 2)).value();
    QVariantMap version2 = valid;
    version2.insert("version", 2);
    QVariantMap count20 = valid;
    count20.insert("count", 20);
    QVariantMap versionAsText = valid;
    versionAsText.insert("version", "1");
    QVariantMap edited = valid;
    edited.insert("count", 3);

    // In the first two rows the store is in order when the panel opens and changes behind its back
    // later. In the other four it is already unreadable at opening, which the damaged flag marks.
    QTest::newRow("edited after preview") << QVariant(valid) << QVariant(edited) << false;
    QTest::newRow("written after preview") << QVariant() << QVariant(valid) << false;
    QTest::newRow("version 2") << QVariant(version2) << QVariant() << true;
    QTest::newRow("count 20") << QVariant(count20) << QVariant() << true;
    QTest::newRow("version as text") << QVariant(versionAsText) << QVariant() << true;
    QTest::newRow("not a map") << QVariant(QStringLiteral("61030,2")) << QVariant() << true;
}

void tst_DroviConnectionPanels::udpBatchRefusesAStoredBatchItDidNotRead()
{
    QFETCH(QVariant, storedBefore);
    QFETCH(QVariant, storedMeanwhile);
    QFETCH(bool, damaged);

    if (storedBefore.isValid()) {
        // Written before the controller is made, because the message checked straight after
        // construction depends on what is stored.
        QSettings().setValue(DroviUdpConnectionsController::lastBatchKey, storedBefore);
    }
    DroviUdpConnectionsController controller;
    QCOMPARE(controller.message(), damaged ? text("DroviUdpConnectionsController", "The saved UDP batch is unsupported or damaged. Its data was preserved; check it before creating connections.")
                                           : QString());
    // A damaged store does not block the preview; the refusal comes at apply(), before something
    // is overwritten.
    QVERIFY(controller.prepare(options(61030, 2)));
    if (storedMeanwhile.isValid()) {
        QSettings().setValue(DroviUdpConnectionsController::lastBatchKey, storedMeanwhile);
    }
    // Taken after both possible writes, so the later comparison covers whichever value was in
    // place when apply() ran.
    const QVariant storedAtApply = QSettings().value(DroviUdpConnectionsController::lastBatchKey);

    QVERIFY(!controller.apply());
    QCOMPARE(controller.message(), text("DroviUdpConnectionsController", "Saved batch settings changed or are unsupported. Reopen this page before creating connections; stored data was preserved."));
    // Nothing written, nothing created; the preview stays for a reopened page to redo.
    QSettings settings;
    QCOMPARE(settings.value(DroviUdpConnectionsController::lastBatchKey), storedAtApply);
    // No backup, no link settings and no configuration: the refusal must happen before the first
    // of these writes.
    QVERIFY(!settings.contains(DroviUdpConnectionsController::beforeFirstWriteKey));
    QVERIFY(!settings.contains("LinkConfigurations/count"));
    QCOMPARE(LinkManager::instance()->configurations().size(), 0);
}

void tst_DroviConnectionPanels::udpBatchRefusesAStalePreview()
{
    LinkManager *const manager = LinkManager::instance();
    auto *existing = new UDPConfiguration(QStringLiteral("Radio 40"));
    existing->setLocalPort(61040);
    (void) manager->addConfiguration(existing);

    DroviUdpConnectionsController controller;
    // Without a preview there is nothing to apply, and the refusal has a message of its own.
    QVERIFY(controller.apply() == false);
    QCOMPARE(controller.message(), text("DroviUdpConnectionsController", "Preview the UDP port range before creating connections."));

    // The previewed configuration removed, or replaced by another one on the same port.
    for (const bool replace : {false, true}) {
        QVERIFY(controller.prepare(options(61040, 2)));
        // After this the old pointer is not used again; it is pointed at a new configuration
        // before the next use.
        manager->removeConfiguration(existing);
        if (replace) {
            // The replacement has the same port, so comparing port numbers would miss the change.
            // The preview must be tied to the configuration it saw.
            existing = new UDPConfiguration(QStringLiteral("Radio 40 again"));
            existing->setLocalPort(61040);
            (void) manager->addConfiguration(existing);
        }
        QVERIFY(!controller.apply());
        QCOMPARE(controller.message(), text("DroviUdpConnectionsController", "Connections changed after preview. Preview the range again."));
        QVERIFY(!controller.canApply());
        // The outdated preview is emptied, so its rows cannot be mistaken for the present state.
        QCOMPARE(controller.preview(), QVariantList());
        QCOMPARE(manager->configurations().size(), replace ? 1 : 0);
        QVERIFY(!QSettings().contains(DroviUdpConnectionsController::beforeFirstWriteKey));
        if (!replace) {
            // Puts a configuration back on the port, so that the second pass starts from the same
            // situation as the first.
            existing = new UDPConfiguration(QStringLiteral("Radio 40"));
            existing->setLocalPort(61040);
            (void) manager->addConfiguration(existing);
        }
    }
}

void tst_DroviConnectionPanels::udpResultsFollowRemovalAndPortEdit()
{
    DroviUdpConnectionsController controller;
    QVERIFY(controller.prepare(options(61050, 2)));
    QVERIFY(controller.apply());
    QCOMPARE(statuses(controller), (QStringList{text("DroviUdpConnectionsController", "Stopped"), text("DroviUdpConnectionsController", "Stopped")}));

    LinkManager *const manager = LinkManager::instance();
    // Removing the first entry moves the 61051 configuration to index 0, so the next line edits
    // that one.
    manager->removeConfiguration(manager->configurations().at(0).get());
    static_cast<UDPConfiguration *>(manager->configurations().at(0).get())->setLocalPort(61059);
    // Result rows keep their place: the first reports the removal and the second the move from
    // 61051 to 61059. Rows stay tied to what apply() made, not to the present order of the
    // manager's list.
    QTRY_COMPARE(statuses(controller), (QStringList{text("DroviUdpConnectionsController", "Configuration removed"),
                                                    text("DroviUdpConnectionsController", "Configuration port changed; preview again")}));
}

// ---- TCP batch and STA radio ----------------------------------------------------------------

void tst_DroviConnectionPanels::tcpBatchConnectsAndSecondRunFindsExisting()
{
    // Three radios in direct TCP server mode, one per loopback address, on one port.
    std::array<QTcpServer, 3> radios;
    // Port 0 lets the system choose a free port. The other two servers must then get that same
    // port on their own addresses, because a batch has one port for all hosts.
    QVERIFY(radios[0].listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const quint16 port = radios[0].serverPort();
    QVERIFY(radios[1].listen(QHostAddress(QStringLiteral("127.0.0.2")), port));
    QVERIFY(radios[2].listen(QHostAddress(QStringLiteral("127.0.0.3")), port));

    DroviTcpConnections connections;
    const QVariantMap first = connections.addConnections(QStringLiteral("127.0.0.1"), 3, port, true);
    QCOMPARE(first.value("message").toString(), text("DroviTcpConnections", "Added %1 TCP connections; %2 endpoints already exist.").arg(3).arg(0));
    // Feeding the returned text to restoredBatch() checks the round trip through the stored form.
    const QVariantMap kept = connections.restoredBatch(first.value("batch").toString());
    QCOMPARE(kept.value("firstHost").toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(kept.value("aircraftCount").toInt(), 3);
    QCOMPARE(kept.value("serverPort").toInt(), int(port));
    QCOMPARE(kept.value("connectNow"), QVariant(true));

    for (QTcpServer &radio : radios) {
        // A pending connection on each server shows that the link reached that address, which the
        // configuration list alone would not show.
        QTRY_VERIFY_WITH_TIMEOUT(radio.hasPendingConnections(), 10000);
    }
    QStringList hosts;
    for (const SharedLinkConfigurationPtr &config : LinkManager::instance()->configurations()) {
        const auto *const tcp = qobject_cast<const TCPConfiguration *>(config.get());
        QVERIFY(tcp);
        QCOMPARE(tcp->name(), text("DroviTcpConnections", "reruzaraz TCP %1").arg(tcp->host()));
        QCOMPARE(tcp->port(), port);
        // Auto-connect is on and the configuration is not dynamic; the settings count of 3 below
        // confirms that these were saved.
        QVERIFY(tcp->isAutoConnect());
        QVERIFY(!tcp->isDynamic());
        hosts.append(tcp->host());
    }
    QCOMPARE(hosts, (QStringList{"127.0.0.1", "127.0.0.2", "127.0.0.3"}));
    QCOMPARE(QSettings().value("LinkConfigurations/count").toInt(), 3);

    // Host and port already match for all three, so the second run adds nothing and the list stays
    // at 3.
    const QVariantMap second = connections.addConnections(QStringLiteral("127.0.0.1"), 3, port, true);
    QCOMPARE(second.value("message").toString(), text("DroviTcpConnections", "Added %1 TCP connections; %2 endpoints already exist.").arg(0).arg(3));
    QCOMPARE(LinkManager::instance()->configurations().size(), 3);
}

void tst_DroviConnectionPanels::staSecondConnectReportsAlreadyStarted()
{
    // The station's port is the auto-connect default: a free one here, never the real one.
    Fact *const listenPort = SettingsManager::instance()->autoConnectSettings()->udpListenPort();
    // The real default is read before it is replaced, and the guard below puts it back even when a
    // failing check leaves the function early. Other tests would otherwise see the temporary port.
    const QVariant realDefault = listenPort->rawDefaultValue();
    const quint16 stationPort = VehicleTestSupport::freeUdpPort();
    listenPort->metaData()->setRawDefaultValue(stationPort);
    const auto restore = qScopeGuard([&]() { listenPort->metaData()->setRawDefaultValue(realDefault); });

    DroviStaConnection sta;
    QCOMPARE(sta.localPort(), int(stationPort));
    // The blanks are trimmed before use: the name and the host entry checked below hold the bare
    // address.
    QCOMPARE(sta.connectRadio(QStringLiteral(" 127.0.0.7 ")), text("DroviStaConnection", "Connection requested. The aircraft appears when its heartbeat arrives."));
    LinkManager *const manager = LinkManager::instance();
    QCOMPARE(manager->configurations().size(), 1);
    // A borrowed pointer, used to the end of the test. It relies on the manager keeping this one
    // configuration, which the repeated size checks confirm.
    auto *const config = qobject_cast<UDPConfiguration *>(manager->configurations().constFirst().get());
    QVERIFY(config);
    QCOMPARE(config->name(), text("DroviStaConnection", "STA %1").arg("127.0.0.7"));
    QCOMPARE(config->localPort(), stationPort);
    QCOMPARE(config->hostList(), QStringList{QStringLiteral("127.0.0.7:%1").arg(sta.radioPort())});
    QTRY_VERIFY(config->link() && config->link()->isConnected());

    // The same radio again: nothing new. Another radio on the busy port: refused.
    QCOMPARE(sta.connectRadio(QStringLiteral("127.0.0.7")), text("DroviStaConnection", "Radio link is already started. Check the aircraft list for a heartbeat."));
    // Another radio needs the same local port, which the first link holds, so the request is
    // refused and no second configuration is left behind.
    QCOMPARE(sta.connectRadio(QStringLiteral("127.0.0.8")),
             text("DroviStaConnection", "UDP port %1 is already in use. Close the other link before connecting.").arg(stationPort));
    QCOMPARE(manager->configurations().size(), 1);

    // Once stopped, the radio's configuration is reused, not duplicated.
    manager->disconnectLink(config->link());
    // Disconnecting finishes later; asking again before that would still meet an active link.
    QTRY_VERIFY(!config->linkActive());
    QCOMPARE(sta.connectRadio(QStringLiteral("127.0.0.7")), text("DroviStaConnection", "Connection requested. The aircraft appears when its heartbeat arrives."));
    QCOMPARE(manager->configurations().size(), 1);
    QTRY_VERIFY(config->link() && config->link()->isConnected());

    // The port held by the automatic (dynamic) listener: the radio is not connected.
    manager->disconnectLink(config->link());
    QTRY_VERIFY(!config->linkActive());
    // Takes the station port with a separate link while the radio's own link is down.
    const SharedLinkConfigurationPtr automatic = CommsTestSupport::connectUdp(QStringLiteral("Automatic"), stationPort);
    QVERIFY(automatic);
    // The dynamic flag marks the holder as an automatic listener, which leads to a different
    // message from the one for a manually made link.
    automatic->setDynamic(true);
    QCOMPARE(sta.connectRadio(QStringLiteral("127.0.0.7")),
             text("DroviStaConnection", "UDP port %1 is still in use. Restart reruzaraz after switching to manual mode.").arg(stationPort));
    // The refusal must leave the radio's existing configuration stopped.
    QVERIFY(!config->linkActive());
}

QTEST_MAIN(tst_DroviConnectionPanels)
#include "tst_DroviConnectionPanels.moc"
