/*
 * Checks the values the links read by writing facts of the settings groups and comparing what
 * CommsSettings returns. The tests share SettingsManager and LinkManager through their instances,
 * so their order counts: the first one needs a SettingsManager that is not yet initialized, and
 * the later ones call initApplication before they touch a group. The last test follows one value
 * further, from its fact through LinkManager to the target list of the UDP configuration made from
 * it.
 */
#include <QtNetwork/QUdpSocket>
#include <QtTest/QtTest>

#include "CommsSettings.h"
#include "CommsTestSupport.h"

namespace tst_CommsSettings_helpers {

// Every value the links read, as one row of text for comparison.
QStringList allValues()
{
    // A bool passes through QString::number as an int and gives "1" or "0". The order here is also
    // that of defaultValues and of the list in valuesComeFromTheGroups, so a new value has to go
    // to the same position in all three.
    return {
        QString::number(CommsSettings::autoConnectUDP()),
        QString::number(CommsSettings::udpListenPort()),
        CommsSettings::udpTargetHostIP(),
        QString::number(CommsSettings::udpTargetHostPort()),
        QString::number(CommsSettings::forwardMavlink()),
        CommsSettings::forwardMavlinkHostName(),
        CommsSettings::forwardMavlinkAPMSupportHostName(),
        QString::number(CommsSettings::telemetrySave()),
        QString::number(CommsSettings::telemetrySaveNotArmed()),
        QString::number(CommsSettings::gcsMavlinkSystemID()),
        QString::number(CommsSettings::disableAllPersistence()),
    };
}

const QStringList defaultValues = {"1", "14550", "", "14550", "0", "localhost:14445", "", "1", "0", "255", "0"};

} // namespace tst_CommsSettings_helpers

// The links read their settings from the settings groups: defaults before the groups exist, the
// groups' values (and later changes) afterwards, and no support forwarding without an address.
class tst_CommsSettings : public QObject
{
    Q_OBJECT

private slots:
    // Has to stay the first slot, since Qt Test runs slots in the order of their declaration.
    void defaultsWithoutSettingsGroups();
    void valuesComeFromTheGroups();
    void outOfRangeValuesGiveDefaults();
    void supportForwardingNeedsAnAddress();
};

void tst_CommsSettings::defaultsWithoutSettingsGroups()
{
    // The two names and the format decide which file a default-constructed QSettings opens, so
    // they are set before the write below.
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_CommsSettings"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Values in the file are not read behind the groups' back.
    QSettings().setValue(QStringLiteral("AutoConnect/udpListenPort"), 15000);
    QVERIFY(!SettingsManager::instance()->initialized());
    // The file now says 15000 while 14550 is expected, so a getter reading QSettings directly
    // would show up here.
    QCOMPARE(tst_CommsSettings_helpers::allValues(), tst_CommsSettings_helpers::defaultValues);
    // Without a save path the result is empty, not a relative "Telemetry" that would land in the
    // working directory.
    QCOMPARE(CommsSettings::savePathSubdirectory(QStringLiteral("Telemetry")), QString());
}

void tst_CommsSettings::valuesComeFromTheGroups()
{
    CommsTestSupport::initApplication("tst_CommsSettings");
    AutoConnectSettings *autoConnect = CommsTestSupport::autoConnectSettings();
    MavlinkSettings *mavlink = CommsTestSupport::mavlinkSettings();
    AppSettings *app = CommsTestSupport::appSettings();
    autoConnect->autoConnectUDP()->setRawValue(true);
    // From here down the values differ from the defaults, so a getter that ignores its group fails
    // the comparison.
    autoConnect->udpListenPort()->setRawValue(24550);
    autoConnect->udpTargetHostIP()->setRawValue(QStringLiteral(" 127.0.0.2 "));
    autoConnect->udpTargetHostPort()->setRawValue(24551);
    mavlink->forwardMavlink()->setRawValue(true);
    mavlink->forwardMavlinkHostName()->setRawValue(QStringLiteral("127.0.0.1:24552"));
    mavlink->forwardMavlinkAPMSupportHostName()->setRawValue(QStringLiteral("127.0.0.1:24553"));
    mavlink->telemetrySave()->setRawValue(false);
    mavlink->telemetrySaveNotArmed()->setRawValue(true);
    // Larger than 2147483647, so a signed 32-bit step on the way would turn it negative.
    mavlink->gcsMavlinkSystemID()->setRawValue(4000000000u);
    app->disableAllPersistence()->setRawValue(true);
    QCOMPARE(tst_CommsSettings_helpers::allValues(),
             (QStringList{"1", "24550", "127.0.0.2", "24551", "1", "127.0.0.1:24552", "127.0.0.1:24553", "0", "1", "4000000000", "1"}));

    QTemporaryDir saveDir;
    app->savePath()->setRawValue(saveDir.path());
    // The path is expected even though disableAllPersistence was set to true above.
    QCOMPARE(CommsSettings::savePathSubdirectory(QStringLiteral("Telemetry")), QDir(saveDir.path()).filePath(QStringLiteral("Telemetry")));
}

void tst_CommsSettings::outOfRangeValuesGiveDefaults()
{
    CommsTestSupport::initApplication("tst_CommsSettings");
    CommsTestSupport::autoConnectSettings()->udpListenPort()->setRawValue(0);
    // Above 65535: a plain cast to uint16_t would give 70000 - 65536 = 4464 instead of the
    // default.
    CommsTestSupport::autoConnectSettings()->udpTargetHostPort()->setRawValue(70000);
    // Zero falls back to 255, whereas 4000000000 passes unchanged in the test before.
    CommsTestSupport::mavlinkSettings()->gcsMavlinkSystemID()->setRawValue(0);
    QCOMPARE(CommsSettings::udpListenPort(), uint16_t(14550));
    QCOMPARE(CommsSettings::udpTargetHostPort(), uint16_t(14550));
    QCOMPARE(CommsSettings::gcsMavlinkSystemID(), 255u);
}

void tst_CommsSettings::supportForwardingNeedsAnAddress()
{
    CommsTestSupport::initApplication("tst_CommsSettings");
    LinkManager *manager = LinkManager::instance();
    // No support server by default: nothing is created and nothing is sent anywhere.
    SettingsFact *supportHost = CommsTestSupport::mavlinkSettings()->forwardMavlinkAPMSupportHostName();
    QCOMPARE(supportHost->metaData()->rawDefaultValue().toString(), QString());
    supportHost->setRawValue(supportHost->metaData()->rawDefaultValue());
    // Has to precede the call that logs. It also acts as a check, because Qt Test fails the test
    // if the announced message never arrives.
    QTest::ignoreMessage(QtWarningMsg, "No support forwarding host is configured");
    manager->createMavlinkForwardingSupportLink();
    QVERIFY(!manager->mavlinkSupportForwardingEnabled());
    QVERIFY(manager->configurations().isEmpty());

    // Blank text counts as no address too.
    supportHost->setRawValue(QStringLiteral("   "));
    // An announced message covers one occurrence, so the second call needs its own.
    QTest::ignoreMessage(QtWarningMsg, "No support forwarding host is configured");
    manager->createMavlinkForwardingSupportLink();
    QVERIFY(manager->configurations().isEmpty());

    // With an address entered, the link is made towards it.
    QUdpSocket server;
    // Port 0 lets the system pick a free port, whose number then goes into the fact.
    QVERIFY(server.bind(QHostAddress::LocalHost, 0));
    supportHost->setRawValue(QStringLiteral("127.0.0.1:%1").arg(server.localPort()));
    manager->createMavlinkForwardingSupportLink();
    QTRY_VERIFY_WITH_TIMEOUT(manager->mavlinkSupportForwardingEnabled(), 10000);
    QCOMPARE(manager->configurations().size(), 1);
    const auto *config = qobject_cast<const UDPConfiguration *>(manager->configurations().first().get());
    QVERIFY(config);
    QCOMPARE(config->hostList(), QStringList{QStringLiteral("127.0.0.1:%1").arg(server.localPort())});
    // The link lives in LinkManager beyond this function and the class has no cleanup slot, so it
    // is taken down here.
    CommsTestSupport::resetLinkManager();
}

QTEST_GUILESS_MAIN(tst_CommsSettings)
#include "tst_CommsSettings.moc"
