/*
 * Runs tables of texts through validateHost() and validateHostAndPort(), where an empty return
 * means accepted and anything else is the refusal, so a row needs just the text and a bool. A last
 * test goes through two real settings to show that they use these checks. It builds a settings
 * manager for that, while the tables need none.
 */
#include <QtTest/QtTest>

#include "HostAddressValidation.h"
#include "SettingsTestHelpers.h"
#include "ADSBVehicleManagerSettings.h"
#include "MavlinkSettings.h"

// Host addresses typed into settings: what is accepted, what is refused with the setting's own
// message, and that the settings carrying host addresses use the check.
class HostAddressValidationTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a test with its _data slot by name and runs it once per row, so rename both
    // together.
    void hosts_data();
    void hosts();
    void hostsAndPorts_data();
    void hostsAndPorts();
    void settingsRefuseMalformedHosts();
};

void HostAddressValidationTest::hosts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("ipv4") << QStringLiteral("192.168.1.10") << true;
    // This row and the next hold nothing but digits and dots, which a host name may contain too;
    // they must not slip through as names.
    QTest::newRow("ipv4 out of range") << QStringLiteral("300.1.1.1") << false;
    QTest::newRow("ipv4 short") << QStringLiteral("10.1") << false;
    QTest::newRow("ipv6") << QStringLiteral("fe80::1") << true;
    QTest::newRow("ipv6 bracketed") << QStringLiteral("[::1]") << true;
    QTest::newRow("name") << QStringLiteral("caster.example-net.org") << true;
    QTest::newRow("localhost") << QStringLiteral("localhost") << true;
    QTest::newRow("blank inside") << QStringLiteral("my host") << false;
    QTest::newRow("underscore") << QStringLiteral("bad_host") << false;
    QTest::newRow("leading hyphen") << QStringLiteral("-host.org") << false;
    QTest::newRow("empty label") << QStringLiteral("host..org") << false;
    QTest::newRow("with port") << QStringLiteral("host:80") << false;
}

void HostAddressValidationTest::hosts()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(HostAddressValidation::validateHost(text).isEmpty(), valid);
}

void HostAddressValidationTest::hostsAndPorts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("name and port") << QStringLiteral("localhost:14445") << true;
    QTest::newRow("ipv4 and port") << QStringLiteral("10.0.0.2:14550") << true;
    QTest::newRow("ipv6 and port") << QStringLiteral("[::1]:14550") << true;
    // Without brackets the colon before the port looks like one of the address's own, so the form
    // is refused.
    QTest::newRow("bare ipv6") << QStringLiteral("::1:14550") << false;
    QTest::newRow("no port") << QStringLiteral("localhost") << false;
    QTest::newRow("empty port") << QStringLiteral("localhost:") << false;
    // Ports run from 1 to 65535; this row and the next sit just outside both ends.
    QTest::newRow("port zero") << QStringLiteral("localhost:0") << false;
    QTest::newRow("port too big") << QStringLiteral("localhost:65536") << false;
    QTest::newRow("no host") << QStringLiteral(":14550") << false;
    QTest::newRow("bad host") << QStringLiteral("a b:14550") << false;
}

void HostAddressValidationTest::hostsAndPorts()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(HostAddressValidation::validateHostAndPort(text).isEmpty(), valid);
}

void HostAddressValidationTest::settingsRefuseMalformedHosts()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_HostAddressValidation"));
    SettingsTestHelpers::createCorePlugin();
    // Emptied before the manager is built, so the settings start from their defaults.
    SettingsTestHelpers::resetStore();
    SettingsManager *manager = SettingsTestHelpers::freshManager();

    Fact *adsbHost = manager->adsbVehicleManagerSettings()->adsbServerHostAddress();
    // The whole message is compared, since some other refusal would also be non-empty.
    QCOMPARE(adsbHost->validate(QStringLiteral("bad host!"), false), QStringLiteral("Enter an IP address or a host name"));
    QVERIFY(adsbHost->validate(QStringLiteral("sbs.local"), false).isEmpty());

    Fact *forward = manager->mavlinkSettings()->forwardMavlinkHostName();
    // A bare localhost passes the host-only check, so this refusal shows that the setting wants a
    // port as well.
    QCOMPARE(forward->validate(QStringLiteral("localhost"), false), QStringLiteral("Enter a host and a port, e.g. localhost:14445"));
    // The stored default passes its own check.
    QVERIFY(forward->validate(forward->rawValue().toString(), false).isEmpty());
    SettingsTestHelpers::destroyManager();
}

QTEST_GUILESS_MAIN(HostAddressValidationTest)
#include "tst_HostAddressValidation.moc"
