// The monitor against a stand-in reachability source (the machine has no reachability
// back end), and against the platform as it is here.

#include "FakeNetworkInformation.h"
#include "MOXNetworkAvailabilityMonitor.h"

#include <QtNetwork/QNetworkInformation>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class tst_MOXNetworkAvailabilityMonitor : public QObject
{
    Q_OBJECT

private slots:
    void withoutBackendStaysAvailable();
    void followsReachability();
    void startsDisconnectedWithoutSignal();
    void destroyedInformationMeansAvailable();
    void platformMonitorReportsAvailable();
};

void tst_MOXNetworkAvailabilityMonitor::withoutBackendStaysAvailable()
{
    MOXNetworkAvailabilityMonitor monitor([]() -> QObject * { return nullptr; });
    QVERIFY(monitor.isAvailable());
}

void tst_MOXNetworkAvailabilityMonitor::followsReachability()
{
    FakeNetworkInformation info;
    MOXNetworkAvailabilityMonitor monitor([&info]() -> QObject * { return &info; });
    QSignalSpy spy(&monitor, &MOXNetworkAvailabilityMonitor::availableChanged);
    QVERIFY(monitor.isAvailable());

    info.setReachability(QNetworkInformation::Reachability::Local);
    QCOMPARE(spy.count(), 0);
    info.setReachability(QNetworkInformation::Reachability::Disconnected);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last().first().toBool(), false);
    QVERIFY(!monitor.isAvailable());
    info.setReachability(QNetworkInformation::Reachability::Disconnected);
    QCOMPARE(spy.count(), 1);
    info.setReachability(QNetworkInformation::Reachability::Unknown);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().first().toBool(), true);
}

void tst_MOXNetworkAvailabilityMonitor::startsDisconnectedWithoutSignal()
{
    FakeNetworkInformation info;
    info.setReachability(QNetworkInformation::Reachability::Disconnected);
    MOXNetworkAvailabilityMonitor monitor([&info]() -> QObject * { return &info; });
    QVERIFY(!monitor.isAvailable());
}

void tst_MOXNetworkAvailabilityMonitor::destroyedInformationMeansAvailable()
{
    auto *info = new FakeNetworkInformation;
    info->setReachability(QNetworkInformation::Reachability::Disconnected);
    QPointer<FakeNetworkInformation> guard(info);
    MOXNetworkAvailabilityMonitor monitor([&guard]() -> QObject * { return guard.data(); });
    QSignalSpy spy(&monitor, &MOXNetworkAvailabilityMonitor::availableChanged);
    QVERIFY(!monitor.isAvailable());
    delete info;
    QCOMPARE(spy.count(), 1);
    QVERIFY(monitor.isAvailable());
}

void tst_MOXNetworkAvailabilityMonitor::platformMonitorReportsAvailable()
{
    // Whatever back end (if any) this machine has, "available" holds unless it reports
    // disconnected.
    MOXNetworkAvailabilityMonitor monitor;
    QNetworkInformation *info = QNetworkInformation::instance();
    const bool expected = !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
    QCOMPARE(monitor.isAvailable(), expected);
}

QTEST_GUILESS_MAIN(tst_MOXNetworkAvailabilityMonitor)
#include "tst_MOXNetworkAvailabilityMonitor.moc"
