// The monitor against a stand-in reachability source (the machine has no reachability
// back end), and against the platform as it is here.

#include "FakeNetworkInformation.h"
#include "MOXNetworkAvailabilityMonitor.h"

#include <QtNetwork/QNetworkInformation>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Except where the platform itself is tested, each monitor gets a function that returns its
// reachability source, so a test can change the state and count the signals.
class tst_MOXNetworkAvailabilityMonitor : public QObject
{
    Q_OBJECT

private slots:
    void withoutBackendStaysAvailable();
    void followsReachability();
    void startsDisconnectedWithoutSignal();
    void destroyedInformationMeansAvailable();
    void platformMonitorReportsAvailable();
    void routeAddedWhileDisconnectedIsNoticed();
    void defaultRouteInTheKernelTables_data();
    void defaultRouteInTheKernelTables();
};

void tst_MOXNetworkAvailabilityMonitor::withoutBackendStaysAvailable()
{
    // A null source means nothing can report a loss, and that counts as available.
    MOXNetworkAvailabilityMonitor monitor([]() -> QObject * { return nullptr; });
    QVERIFY(monitor.isAvailable());
}

void tst_MOXNetworkAvailabilityMonitor::followsReachability()
{
    FakeNetworkInformation info;
    MOXNetworkAvailabilityMonitor monitor([&info]() -> QObject * { return &info; });
    // The spy is attached after construction, so it counts changes and not the initial state.
    QSignalSpy spy(&monitor, &MOXNetworkAvailabilityMonitor::availableChanged);
    QVERIFY(monitor.isAvailable());

    // Local differs from Disconnected, so the answer stays true and no signal is due.
    info.setReachability(QNetworkInformation::Reachability::Local);
    QCOMPARE(spy.count(), 0);
    info.setReachability(QNetworkInformation::Reachability::Disconnected);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last().first().toBool(), false);
    QVERIFY(!monitor.isAvailable());
    // The same state again is no change: the count stays at 1.
    info.setReachability(QNetworkInformation::Reachability::Disconnected);
    QCOMPARE(spy.count(), 1);
    // Unknown counts as available, so leaving Disconnected for it gives the second signal,
    // carrying true.
    info.setReachability(QNetworkInformation::Reachability::Unknown);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().first().toBool(), true);
}

void tst_MOXNetworkAvailabilityMonitor::startsDisconnectedWithoutSignal()
{
    FakeNetworkInformation info;
    // Set before the monitor exists: it has to read the current state while it is constructed, as
    // no later change will tell it.
    info.setReachability(QNetworkInformation::Reachability::Disconnected);
    MOXNetworkAvailabilityMonitor monitor([&info]() -> QObject * { return &info; });
    QVERIFY(!monitor.isAvailable());
}

void tst_MOXNetworkAvailabilityMonitor::destroyedInformationMeansAvailable()
{
    auto *info = new FakeNetworkInformation;
    info->setReachability(QNetworkInformation::Reachability::Disconnected);
    // QPointer turns null when the object is destroyed, so a source function called after the
    // delete returns null and not a dangling pointer.
    QPointer<FakeNetworkInformation> guard(info);
    MOXNetworkAvailabilityMonitor monitor([&guard]() -> QObject * { return guard.data(); });
    QSignalSpy spy(&monitor, &MOXNetworkAvailabilityMonitor::availableChanged);
    QVERIFY(!monitor.isAvailable());
    // No event loop runs before the next check, so the change has to be signalled during the
    // delete itself.
    delete info;
    QCOMPARE(spy.count(), 1);
    QVERIFY(monitor.isAvailable());
}

void tst_MOXNetworkAvailabilityMonitor::platformMonitorReportsAvailable()
{
    // Whatever back end (if any) this machine has, "available" holds unless it reports
    // disconnected.
    MOXNetworkAvailabilityMonitor monitor;
    // Read after the monitor is constructed, so that a back end loaded by then is seen here too.
    // Null means none is loaded.
    QNetworkInformation *info = QNetworkInformation::instance();
    const bool expected = !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
    QCOMPARE(monitor.isAvailable(), expected);
}

void tst_MOXNetworkAvailabilityMonitor::routeAddedWhileDisconnectedIsNoticed()
{
    // The platform's back end keeps saying disconnected after a default route has been added
    // (seen with Qt's GLib back end in a network namespace): the monitor's own route check finds it.
    FakeNetworkInformation info;
    info.setReachability(QNetworkInformation::Reachability::Disconnected);
    bool routed = false;
    // The third argument answers whether there is a route. It captures the flag by reference, so
    // the test can change the answer while the monitor lives.
    MOXNetworkAvailabilityMonitor monitor([&info]() -> QObject * { return &info; }, nullptr, [&routed]() { return routed; }, 20);
    QSignalSpy spy(&monitor, &MOXNetworkAvailabilityMonitor::availableChanged);
    QVERIFY(!monitor.isAvailable());

    routed = true;
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.last().first().toBool(), true);
    QVERIFY(monitor.isAvailable());

    // The route goes again while the platform still says disconnected.
    routed = false;
    // Finding a route must not end the checks, or its loss would go unnoticed while the platform's
    // answer stays the same.
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.last().first().toBool(), false);

    // Once the platform says connected its answer holds, and no more checks are made.
    info.setReachability(QNetworkInformation::Reachability::Online);
    QVERIFY(monitor.isAvailable());
    // Counted after the switch to Online, whose own signal is therefore included. The route flag
    // is still false, so a route check that still decided the answer would add a signal during the
    // wait.
    const int changes = spy.count();
    QTest::qWait(100);
    QCOMPARE(spy.count(), changes);

    // A platform "disconnected" with a route present: available at once.
    routed = true;
    // The route is set first, so it is there when the state change is handled. An unchanged count
    // shows that the monitor did not pass through unavailable on the way.
    info.setReachability(QNetworkInformation::Reachability::Disconnected);
    QVERIFY(monitor.isAvailable());
    QCOMPARE(spy.count(), changes);
}

// The rows hold text as Linux gives it in /proc/net/route and /proc/net/ipv6_route, so the result
// does not depend on the routes of the machine that runs the test.
void tst_MOXNetworkAvailabilityMonitor::defaultRouteInTheKernelTables_data()
{
    QTest::addColumn<QByteArray>("ipv4");
    QTest::addColumn<QByteArray>("ipv6");
    QTest::addColumn<bool>("routed");

    const QByteArray header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // IPv4 addresses are hexadecimal with their bytes reversed on little-endian machines: mask
    // 00FFFFFF has 24 leading bits set. The destination is not zero, so this route covers the
    // local network alone.
    const QByteArray link = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    // What a network namespace without a route has: IPv6's unreachable ::/0 on lo.
    const QByteArray unreachable6 = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                                    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
    // The second IPv6 field is the prefix length in hexadecimal: 80 is 128 bits, a single address,
    // while a default route has 00.
    const QByteArray loopback6 = "00000000000000000000000000000001 80 00000000000000000000000000000000 00 "
                                 "00000000000000000000000000000000 00000000 00000002 00000000 80200001       lo\n";
    QTest::newRow("no tables") << QByteArray() << QByteArray() << false;
    QTest::newRow("namespace without route") << header << (unreachable6 + loopback6) << false;
    QTest::newRow("local network only") << (header + link) << loopback6 << false;
    QTest::newRow("IPv4 default via gateway")
        << (header + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n" + link) << unreachable6 << true;
    // Flag 1 means up and 2 means via a gateway. Here 0002 lacks the up bit, whereas 0003 in the
    // row before has both.
    QTest::newRow("IPv4 default route down") << (header + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n")
                                             << QByteArray() << false;
    // Destination and mask are zero and the route is up, but the loopback interface leads nowhere
    // outside the machine.
    QTest::newRow("IPv4 default on loopback") << (header + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n")
                                              << QByteArray() << false;
    // A zero destination is not enough: mask FFFFFFFF limits the route to one address, so the mask
    // has to be zero as well.
    QTest::newRow("IPv4 host route, not default")
        << (header + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\tFFFFFFFF\t0\t0\t0\n") << QByteArray() << false;
    // Destination and prefix length are zero as in the unreachable entry, but this one is on eth0
    // and its flags, 3, say up and via a gateway.
    QTest::newRow("IPv6 default via gateway")
        << header
        << ("00000000000000000000000000000000 00 00000000000000000000000000000000 00 fd000000000000000000000000000001 "
            "00000400 00000004 00000000 00000003     eth0\n" + loopback6)
        << true;
    // The IPv4 line ends before the mask and the IPv6 line before the flags and the interface, so
    // neither can prove a default route.
    QTest::newRow("truncated lines") << QByteArray("eth0\t00000000\t010200C0\t0003\n") << QByteArray("00000000000000000000000000000000 00\n")
                                     << false;
}

void tst_MOXNetworkAvailabilityMonitor::defaultRouteInTheKernelTables()
{
    QFETCH(QByteArray, ipv4);
    QFETCH(QByteArray, ipv6);
    QFETCH(bool, routed);
    QCOMPARE(MOXNetworkAvailabilityMonitor::hasDefaultRoute(ipv4, ipv6), routed);
}

QTEST_GUILESS_MAIN(tst_MOXNetworkAvailabilityMonitor)
#include "tst_MOXNetworkAvailabilityMonitor.moc"
