// Link configurations: reconnect back-off, the linkActive rule, copies, the UDP target list
// and TCP host rules, the saved list layout and the remembered connection.

#include "CommsTestSupport.h"
#include "QmlObjectListModel.h"
#include "TCPLink.h"
#include "TestLogCapture.h"

#include <QtCore/QTemporaryDir>

using namespace CommsTestSupport;

// The tests up to tcpHostIsTrimmed work on local configuration objects. The later ones go through
// the shared LinkManager and the application's QSettings, and therefore rely on cleanup to start
// from an empty list and an empty store.
class tst_LinkConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initApplication("tst_LinkConfiguration"); }
    // Qt Test runs this after each test, failed ones included. Without it, links and saved keys
    // would carry over: recentConnectionRules, for example, would leave its remembered connection
    // in the store for the next test.
    void cleanup()
    {
        resetLinkManager();
        QSettings().clear();
    }

    void retryBackoff();
    void linkActiveAndSignals();
    void copyKeepsSettingsNotState();
    void udpHostTexts_data();
    void udpHostTexts();
    void udpRemoveHost();
    void tcpHostIsTrimmed();
    void saveSkipsDynamicAndRenumbers();
    void loadSkipsBrokenEntries();
    void recentConnectionRules();
    void recentConnectionWrittenOncePerConnect();
};

void tst_LinkConfiguration::retryBackoff()
{
    UDPConfiguration config(QStringLiteral("c"));
    // A configuration that has never failed may connect at once.
    QVERIFY(config.retryDue());
    // The delay doubles from one second and stops at five: after 4000 the next step would be 8000
    // and is cut to 5000. The calls follow each other without waiting, so the loop also shows that
    // a new delay replaces the remaining one and is not added to it.
    const QList<int> expected{1000, 2000, 4000, 5000, 5000, 5000};
    for (int i = 0; i < expected.count(); ++i) {
        config.scheduleRetry();
        const qint64 remaining = config.retryRemainingMs();
        // The clock runs on between the two calls, so up to 500 ms less than the full delay is
        // accepted, but never more.
        QVERIFY2(remaining <= expected[i] && remaining > expected[i] - 500, qPrintable(QString::number(remaining)));
    }
    // The attempts go on counting after the delay has reached its limit.
    QCOMPARE(config.retryAttempts(), 6);
    for (int i = 0; i < 14; ++i) {
        config.scheduleRetry();
    }
    // 6 + 14 calls would make 20, but the counter stops at 17.
    QCOMPARE(config.retryAttempts(), 17);
    config.resetRetry();
    QCOMPARE(config.retryAttempts(), 0);
    QVERIFY(config.retryDue());
}

void tst_LinkConfiguration::linkActiveAndSignals()
{
    UDPConfiguration config(QStringLiteral("c"));
    QSignalSpy autoChanged(&config, &LinkConfiguration::autoConnectChanged);
    QSignalSpy activeChanged(&config, &LinkConfiguration::linkActiveChanged);
    // False is already the value of a new configuration, so setting it must not signal.
    config.setAutoConnect(false);
    QCOMPARE(autoChanged.count(), 0);
    config.setAutoConnect(true);
    QCOMPARE(autoChanged.count(), 1);
    // A change of auto connect also announces linkActive, so that anything bound to linkActive is
    // evaluated again.
    QCOMPARE(activeChanged.count(), 1);

    // Auto connect alone, with no link and no request, does not count as active.
    QVERIFY(!config.linkActive());
    config.setConnectRequested(true);
    QVERIFY(config.linkActive());  // between two reconnect attempts
    // The request is still set here; the user's disconnect outweighs it.
    config.setUserDisconnected(true);
    QVERIFY(!config.linkActive());

    QSignalSpy linkChanged(&config, &LinkConfiguration::linkChanged);
    // The link is null from the start, so this is no change.
    config.setLink(nullptr);
    QCOMPARE(linkChanged.count(), 0);
}

void tst_LinkConfiguration::copyKeepsSettingsNotState()
{
    UDPConfiguration source(QStringLiteral("Field"));
    source.setLocalPort(14600);
    source.addHost(QStringLiteral("10.1.2.3:14555"));
    source.setAutoConnect(true);
    source.setHighLatency(true);
    source.setForwarding(true);
    // This flag and the scheduled retry below are run-time state. They are set to non-default
    // values so that the checks on the copy can tell whether they were carried over.
    source.setUserDisconnected(true);
    source.scheduleRetry();

    // duplicate hands over a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<LinkConfiguration> copy(LinkConfiguration::duplicate(&source));
    auto *udp = qobject_cast<UDPConfiguration *>(copy.get());
    QVERIFY(udp);
    QCOMPARE(udp->name(), QStringLiteral("Field"));
    QCOMPARE(udp->localPort(), quint16(14600));
    QCOMPARE(udp->hostList(), QStringList{QStringLiteral("10.1.2.3:14555")});
    QVERIFY(udp->isAutoConnect() && udp->isHighLatency() && udp->isForwarding());
    QVERIFY(!udp->userDisconnected());
    QCOMPARE(udp->retryAttempts(), 0);

    TCPConfiguration tcp(QStringLiteral("t"));
    TestLogCapture log;
    // The source has another type: the copy is refused as a whole, and even the name, which both
    // types have, stays "Field" instead of becoming "t". The log capture is created first so that
    // it sees the warning.
    udp->copyFrom(&tcp);
    QCOMPARE(udp->name(), QStringLiteral("Field"));
    QVERIFY(std::any_of(log.messages().cbegin(), log.messages().cend(),
                        [](const auto &m) { return m.text.contains(QStringLiteral("Invalid source configuration type")); }));
    // TypeLast names no real type, so the result is null and callers have to check for it.
    QVERIFY(!LinkConfiguration::createOfType(LinkConfiguration::TypeLast, QStringLiteral("x")));
}

void tst_LinkConfiguration::udpHostTexts_data()
{
    QTest::addColumn<QString>("text");
    // The full list expected after adding the text to an empty configuration with local port
    // 14600. An empty list means the text was rejected.
    QTest::addColumn<QStringList>("hosts");
    QTest::newRow("host and port") << QStringLiteral("10.0.0.1:14551") << QStringList{QStringLiteral("10.0.0.1:14551")};
    // A colon with nothing after it gives port 0. It does not fall back to the local port as a
    // text without a colon does in the next row.
    QTest::newRow("trailing colon") << QStringLiteral("10.0.0.1:") << QStringList{QStringLiteral("10.0.0.1:0")};
    QTest::newRow("no port, blanks") << QStringLiteral("  vehicle.local ") << QStringList{QStringLiteral("vehicle.local:14600")};
    QTest::newRow("two colons") << QStringLiteral("a:b:c") << QStringList{};
    // More than one colon is rejected, which rules out IPv6 literals along with "a:b:c".
    QTest::newRow("IPv6 literal") << QStringLiteral("::1") << QStringList{};
    QTest::newRow("empty") << QStringLiteral("   ") << QStringList{};
}

void tst_LinkConfiguration::udpHostTexts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, hosts);
    UDPConfiguration config(QStringLiteral("c"));
    // Set before addHost, because a text without a port takes the local port at that moment.
    config.setLocalPort(14600);
    config.addHost(text);
    QCOMPARE(config.hostList(), hosts);

    // The same host and port twice keeps one entry and signals nothing more.
    QSignalSpy changed(&config, &UDPConfiguration::hostListChanged);
    // The spy was created after the first call, so it counts this one alone. For the rejected
    // texts the list stays empty and there is no signal either.
    config.addHost(text);
    QCOMPARE(changed.count(), 0);
}

void tst_LinkConfiguration::udpRemoveHost()
{
    UDPConfiguration config(QStringLiteral("c"));
    config.setLocalPort(14600);
    config.addHost(QStringLiteral("127.0.0.1"));
    config.addHost(QStringLiteral("localhost:15000"));
    // The returned list is empty when no target failed to resolve. The removal by address further
    // down depends on this call having run.
    QCOMPARE(config.resolveTargets(), QStringList());  // localhost resolves
    config.removeHost(QStringLiteral("127.0.0.1"));
    QCOMPARE(config.hostList(), QStringList{QStringLiteral("localhost:15000")});
    // A resolved named target can be removed by its address.
    config.removeHost(QStringLiteral("127.0.0.1:15000"));
    QVERIFY(config.hostList().isEmpty());

    TestLogCapture log;
    // An unknown target leads to a warning and nothing else.
    config.removeHost(QStringLiteral("10.9.9.9"), 1);
    QVERIFY(std::any_of(log.messages().cbegin(), log.messages().cend(),
                        [](const auto &m) { return m.text.contains(QStringLiteral("Could not remove unknown host:")); }));
}

void tst_LinkConfiguration::tcpHostIsTrimmed()
{
    TCPConfiguration config(QStringLiteral("t"));
    QCOMPARE(config.host(), QString());
    QCOMPARE(config.port(), quint16(5760));
    QSignalSpy hostChanged(&config, &TCPConfiguration::hostChanged);
    config.setHost(QStringLiteral("  127.0.0.1 "));
    QCOMPARE(config.host(), QStringLiteral("127.0.0.1"));
    config.setHost(QStringLiteral("127.0.0.1   "));
    // The second text trims to the host already set, so two calls give one signal.
    QCOMPARE(hostChanged.count(), 1);
}

void tst_LinkConfiguration::saveSkipsDynamicAndRenumbers()
{
    LinkManager *manager = LinkManager::instance();
    auto *first = new TCPConfiguration(QStringLiteral("First"));
    first->setHost(QStringLiteral("192.0.2.1"));
    first->setAutoConnect(true);
    auto *dynamic = new UDPConfiguration(QStringLiteral("Dynamic"));
    // Placed between the two others on purpose: skipping it must not leave a hole in the saved
    // numbers, so "Third", at index 2 in the list, is saved as Link1.
    dynamic->setDynamic(true);
    auto *third = new UDPConfiguration(QStringLiteral("Third"));
    third->setLocalPort(14700);
    third->addHost(QStringLiteral("192.0.2.7:14550"));
    third->setHighLatency(true);
    // The manager takes over the raw pointers, so nothing here deletes them.
    manager->addConfiguration(first);
    manager->addConfiguration(dynamic);
    manager->addConfiguration(third);
    manager->saveLinkConfigurationList();

    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("LinkConfigurations/count")).toInt(), 2);
    QCOMPARE(settings.value(QStringLiteral("LinkConfigurations/Link0/name")).toString(), QStringLiteral("First"));
    // The type is stored as a number, 2 for TCP. Renumbering the types would make existing
    // settings load as something else.
    QCOMPARE(settings.value(QStringLiteral("LinkConfigurations/Link0/type")).toInt(), 2);
    QCOMPARE(settings.value(QStringLiteral("LinkConfigurations/Link0/auto")).toBool(), true);
    QCOMPARE(settings.value(QStringLiteral("LinkConfigurations/Link0/host")).toString(), QStringLiteral("192.0.2.1"));
    QCOMPARE(settings.value(QStringLiteral("LinkConfigurations/Link1/name")).toString(), QStringLiteral("Third"));
    QCOMPARE(settings.value(QStringLiteral("LinkConfigurations/Link1/port")).toInt(), 14700);
    QCOMPARE(settings.value(QStringLiteral("LinkConfigurations/Link1/hostCount")).toInt(), 1);
    QCOMPARE(settings.value(QStringLiteral("LinkConfigurations/Link1/host0")).toString(), QStringLiteral("192.0.2.7"));

    // Round trip into a fresh list.
    resetLinkManager();
    // This can find two entries because resetLinkManager empties the list in memory and leaves the
    // saved keys in place.
    manager->loadLinkConfigurationList();
    QCOMPARE(manager->configurations().count(), 2);
    auto *loadedThird = qobject_cast<UDPConfiguration *>(manager->configurations()[1].get());
    QVERIFY(loadedThird);
    QCOMPARE(loadedThird->hostList(), QStringList{QStringLiteral("192.0.2.7:14550")});
    QVERIFY(loadedThird->isHighLatency());
    // The manager offers the list a second time through linkConfigurations, and both have to hold
    // the same number of entries.
    QCOMPARE(manager->linkConfigurations()->count(), 2);

    // Removing everything saves a count of 0 and no groups.
    manager->removeConfiguration(manager->configurations()[0].get());
    manager->removeConfiguration(manager->configurations()[0].get());
    QSettings after;
    QCOMPARE(after.value(QStringLiteral("LinkConfigurations/count")).toInt(), 0);
    after.beginGroup(QStringLiteral("LinkConfigurations"));
    // Link0 and Link1 from the earlier save have to be deleted, not just left behind a count of 0.
    QVERIFY(after.childGroups().isEmpty());
}

void tst_LinkConfiguration::loadSkipsBrokenEntries()
{
    {
        QSettings settings;
        // Of the five announced entries two are usable, Link0 and Link4. Link1 has no type, and
        // Link2 and Link3 have types outside the valid range.
        settings.setValue(QStringLiteral("LinkConfigurations/count"), 5);
        settings.setValue(QStringLiteral("LinkConfigurations/Link0/name"), QStringLiteral("A"));
        settings.setValue(QStringLiteral("LinkConfigurations/Link0/type"), 1);
        settings.setValue(QStringLiteral("LinkConfigurations/Link1/name"), QStringLiteral("NoType"));
        settings.setValue(QStringLiteral("LinkConfigurations/Link2/name"), QStringLiteral("Seven"));
        settings.setValue(QStringLiteral("LinkConfigurations/Link2/type"), 7);
        settings.setValue(QStringLiteral("LinkConfigurations/Link3/name"), QStringLiteral("Negative"));
        settings.setValue(QStringLiteral("LinkConfigurations/Link3/type"), -1);
        settings.setValue(QStringLiteral("LinkConfigurations/Link4/name"), QStringLiteral("B"));
        settings.setValue(QStringLiteral("LinkConfigurations/Link4/type"), 2);
    }
    TestLogCapture log;
    LinkManager::instance()->loadLinkConfigurationList();
    QStringList names;
    for (const auto &config : LinkManager::instance()->configurations()) {
        names << config->name();
    }
    // "B" comes after the three broken entries, so its presence shows that loading skips them and
    // goes on instead of stopping at the first.
    QCOMPARE(names, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    int noType = 0;
    int invalidType = 0;
    for (const auto &message : log.messages()) {
        noType += message.text.contains(QStringLiteral("has no type.")) ? 1 : 0;
        invalidType += message.text.contains(QStringLiteral("an invalid type:")) ? 1 : 0;
    }
    QCOMPARE(noType, 1);
    // Two entries have an unusable type, 7 and -1, but this wording is expected once.
    QCOMPARE(invalidType, 1);
}

void tst_LinkConfiguration::recentConnectionRules()
{
    LinkManager *manager = LinkManager::instance();
    const QString prefix = LinkManager::recentConnectionKey;
    {
        QSettings settings;
        settings.setValue(prefix + QStringLiteral("/transport"), QStringLiteral("udp"));
        settings.setValue(prefix + QStringLiteral("/name"), QStringLiteral("Field"));
        settings.setValue(prefix + QStringLiteral("/vehicle"), 3);
        settings.setValue(prefix + QStringLiteral("/settings/port"), 14550);
        settings.setValue(prefix + QStringLiteral("/settings/hostCount"), 2);
        settings.setValue(prefix + QStringLiteral("/settings/host0"), QStringLiteral("192.0.2.1"));
    }
    manager->_loadRecentConnection();
    // A remembered UDP connection that announces two hosts but stores one host without its port is
    // incomplete: nothing is offered.
    QVERIFY(!manager->recentConnection());
    QVERIFY(manager->recentConnectionDescription().isEmpty());

    // Completes the first host. The count still says 2 and there is no host1, yet the connection
    // is now offered with the one host it has: a host that is absent is passed over, while a host
    // without its port makes the whole entry unusable.
    QSettings().setValue(prefix + QStringLiteral("/settings/port0"), 14551);
    manager->_loadRecentConnection();
    QVERIFY(manager->recentConnection());
    QCOMPARE(manager->recentConnectionDescription(), QStringLiteral("UDP · Field · Vehicle 3"));

    // Turned on so that the draft has something to drop; otherwise the check below would pass with
    // a plain copy as well.
    manager->recentConnection()->setAutoConnect(true);
    std::unique_ptr<LinkConfiguration> draft(manager->createRecentConnectionDraft());
    QVERIFY(draft);
    QVERIFY(draft->name().isEmpty());
    QVERIFY(!draft->isAutoConnect());
    QCOMPARE(qobject_cast<UDPConfiguration *>(draft.get())->hostList().count(), 1);
    // The draft is an object of its own: its empty name does not reach the remembered connection.
    QCOMPARE(manager->recentConnection()->name(), QStringLiteral("Field"));
}

void tst_LinkConfiguration::recentConnectionWrittenOncePerConnect()
{
    LinkManager *manager = LinkManager::instance();
    auto *config = new UDPConfiguration(QStringLiteral("Remembered"));
    // The raw pointer goes to the manager, and the shared pointer that comes back is what
    // createConnectedLink takes.
    SharedLinkConfigurationPtr shared = manager->addConfiguration(config);
    QVERIFY(manager->createConnectedLink(shared));
    LinkInterface *link = shared->link();
    QVERIFY(link);

    // Created after the connect, so what it counts comes from the heartbeats.
    QSignalSpy changed(manager, &LinkManager::recentConnectionChanged);
    // The first heartbeat of vehicle 7 writes the connection to the settings. The second finds it
    // already remembered and must not write or signal again.
    manager->noteVehicleHeartbeat(link, 7);
    manager->noteVehicleHeartbeat(link, 7);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(QSettings().value(LinkManager::recentConnectionKey + QStringLiteral("/transport")).toString(), QStringLiteral("udp"));
    QCOMPARE(QSettings().value(LinkManager::recentConnectionKey + QStringLiteral("/vehicle")).toUInt(), 7u);
    // Apart from the remembered connection, the heartbeat is also noted on the link itself under
    // the vehicle's id.
    QVERIFY(qobject_cast<UDPLink *>(link)->vehicleLastSeen().contains(7));

    // A dynamic link is never remembered.
    auto *dynamic = new UDPConfiguration(QStringLiteral("Dyn"));
    dynamic->setDynamic(true);
    SharedLinkConfigurationPtr dynamicShared = manager->addConfiguration(dynamic);
    QVERIFY(manager->createConnectedLink(dynamicShared));
    // A new link and a new vehicle id, 9 instead of 7, so on an ordinary link this heartbeat would
    // be expected to raise the count to 2.
    manager->noteVehicleHeartbeat(dynamicShared->link(), 9);
    QCOMPARE(changed.count(), 1);
}

QTEST_GUILESS_MAIN(tst_LinkConfiguration)
#include "tst_LinkConfiguration.moc"
