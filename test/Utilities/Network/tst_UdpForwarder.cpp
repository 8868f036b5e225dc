/*
 * Sends blocks through a forwarder to a socket bound on a free loopback port and checks what
 * arrives, then feeds it destinations it must refuse. The refused cases are a data table run row
 * by row, each starting from a destination that was accepted. Log output is captured where the
 * number of warnings, or their absence, is part of the expected behaviour.
 */
#include "TestLogCapture.h"
#include "UdpForwarder.h"

#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class UdpForwarderTest : public QObject
{
    Q_OBJECT

private slots:
    void forwardsOneDatagramPerBlock();
    void invalidConfigurations_data();
    void invalidConfigurations();
    void unconfiguredSendsNothing();
};

void UdpForwarderTest::forwardsOneDatagramPerBlock()
{
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
    UdpForwarder forwarder;
    QVERIFY(forwarder.configure(QStringLiteral("127.0.0.1"), receiver.localPort()));

    // The length is given because the block holds zero bytes: read as a C string it would end
    // after the first byte.
    const QByteArray first("\xd3\x00\x13\x3e\xd0\x00\x03", 7);
    const QByteArray second(1200, 'x');
    forwarder.forward(first);
    forwarder.forward(second);

    QList<QByteArray> received;
    // Each poll drains the socket into the same list, so the two datagrams may arrive in different
    // polls.
    QTRY_VERIFY_WITH_TIMEOUT(([&]() {
        while (receiver.hasPendingDatagrams()) {
            received.append(receiver.receiveDatagram().data());
        }
        return received.size() == 2;
    }()), 5000);
    QCOMPARE(received.at(0), first);
    QCOMPARE(received.at(1), second);
}

void UdpForwarderTest::invalidConfigurations_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("port zero") << QStringLiteral("192.0.2.5") << 0;
    QTest::newRow("empty host") << QString() << 9000;
    QTest::newRow("host name") << QStringLiteral("localhost") << 9000;
    QTest::newRow("garbage") << QStringLiteral("300.1.1.1") << 9000;
}

void UdpForwarderTest::invalidConfigurations()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    TestLogCapture log;
    UdpForwarder forwarder;
    // An accepted destination comes first, so the refused one has something to clear: afterwards
    // the old address must be gone too.
    QVERIFY(forwarder.configure(QStringLiteral("::1"), 14550));
    QVERIFY(forwarder.isConfigured());
    QVERIFY(!forwarder.configure(host, static_cast<quint16>(port)));
    QVERIFY(!forwarder.isConfigured());
    QVERIFY(forwarder.destinationAddress().isNull());
    QCOMPARE(log.count(QStringLiteral("Invalid UDP forward config:"), QtWarningMsg), 1);
}

void UdpForwarderTest::unconfiguredSendsNothing()
{
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
    TestLogCapture log({QStringLiteral("Utilities.UdpForwarder")});
    UdpForwarder forwarder;
    forwarder.forward(QByteArrayLiteral("nothing"));
    QVERIFY(!forwarder.configure(QStringLiteral("127.0.0.1"), 0));
    // The refused configuration may log, so the capture starts afresh and the last check covers
    // just the forward that follows.
    log.clear();
    forwarder.forward(QByteArrayLiteral("still nothing"));
    QTest::qWait(50);
    QVERIFY(!receiver.hasPendingDatagrams());
    QVERIFY(log.messages().isEmpty());
}

QTEST_GUILESS_MAIN(UdpForwarderTest)
#include "tst_UdpForwarder.moc"
