// LaterPassCall: requests join into one call on a later pass of the event loop, never inside
// the call that asked; cancel drops it. Asked for in the middle of long work, the call comes
// after what fell due during that work (input, painting, a tick) had its turn, and its own
// work is noted, so that long work due after it gives way in turn; cancelled, it no longer holds
// other work back. Also from QML.

#include "EventLoopShare.h"
#include "LaterPassCall.h"

#include <QtCore/QElapsedTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QtTest>

#include <memory>

class tst_LaterPassCall : public QObject
{
    Q_OBJECT

private slots:
    void requestsJoinIntoOneLaterCall_data();
    void requestsJoinIntoOneLaterCall();
    void comesAfterWhatFellDueDuringLongWork();
    void itsOwnWorkIsNoted();
    void cancelledCallHoldsNothingBack();
    void usableFromQml();

private:
    static void busyFor(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
        }
    }
};

void tst_LaterPassCall::requestsJoinIntoOneLaterCall_data()
{
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<int>("calls");
    QTest::newRow("one request") << 1 << false << 1;
    QTest::newRow("a burst") << 5 << false << 1;
    QTest::newRow("cancelled") << 3 << true << 0;
}

void tst_LaterPassCall::requestsJoinIntoOneLaterCall()
{
    QFETCH(int, requests);
    QFETCH(bool, cancelled);
    QFETCH(int, calls);
    LaterPassCall call;
    QSignalSpy triggered(&call, &LaterPassCall::triggered);
    QSignalSpy pendingChanged(&call, &LaterPassCall::pendingChanged);
    for (int i = 0; i < requests; ++i) {
        call.request();
    }
    QVERIFY(call.pending());
    QCOMPARE(triggered.count(), 0);
    QCOMPARE(pendingChanged.count(), 1);
    if (cancelled) {
        call.cancel();
        QVERIFY(!call.pending());
    }
    QTest::qWait(50);
    QCOMPARE(triggered.count(), calls);
    QVERIFY(!call.pending());
    QCOMPARE(pendingChanged.count(), 2);
    // A request after a call is a new one.
    call.request();
    QTRY_COMPARE(triggered.count(), calls + 1);
}

void tst_LaterPassCall::comesAfterWhatFellDueDuringLongWork()
{
    // A tick stands for input and painting: due while long work runs that asks for the call at
    // its start, it gets its turn first (a zero-interval timer asked for there came before it).
    QStringList order;
    LaterPassCall call;
    connect(&call, &LaterPassCall::triggered, this, [&order]() { order.append(QStringLiteral("call")); });
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setSingleShot(true);
    connect(&tick, &QTimer::timeout, this, [&order]() { order.append(QStringLiteral("tick")); });
    QTimer work;
    work.setSingleShot(true);
    connect(&work, &QTimer::timeout, this, [&]() {
        const qint64 start = EventLoopShare::nowNs();
        tick.start(2);
        call.request();
        busyFor(10);
        EventLoopShare::noteWork(start);
    });
    work.start(0);
    QTRY_COMPARE(order.size(), 2);
    QCOMPARE(order, (QStringList{QStringLiteral("tick"), QStringLiteral("call")}));
}

void tst_LaterPassCall::itsOwnWorkIsNoted()
{
    LaterPassCall call;
    bool longWorkNotedBefore = true;
    connect(&call, &LaterPassCall::triggered, this, [&]() {
        longWorkNotedBefore = EventLoopShare::shouldGiveWay();
        busyFor(int(EventLoopShare::longWorkMs) + 2);
    });
    call.request();
    QTRY_VERIFY(!call.pending());
    QVERIFY(!longWorkNotedBefore);
    // Work due right after it in the same pass gives way.
    QVERIFY(EventLoopShare::shouldGiveWay());
}

void tst_LaterPassCall::cancelledCallHoldsNothingBack()
{
    // Due right after long work, the call gives way and waits; other work gives way to it
    // until it is cancelled, and not after.
    LaterPassCall call;
    connect(&call, &LaterPassCall::triggered, this, []() { QFAIL("a cancelled call ran"); });
    call.request();
    EventLoopShare::noteWork(EventLoopShare::nowNs() - 10000000);
    QCoreApplication::processEvents();
    QVERIFY(call.pending());
    QCOMPARE(EventLoopShare::longestWaitTurns(), 1);
    call.cancel();
    QCOMPARE(EventLoopShare::longestWaitTurns(), 0);
    QTest::qWait(20);
}

void tst_LaterPassCall::usableFromQml()
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport MOX\nQtObject {\n"
                      "    property int calls: 0\n"
                      "    property LaterPassCall later: LaterPassCall { onTriggered: calls++ }\n"
                      "    Component.onCompleted: { later.request(); later.request() }\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("calls").toInt(), 0);
    QTRY_COMPARE(object->property("calls").toInt(), 1);
    QTest::qWait(20);
    QCOMPARE(object->property("calls").toInt(), 1);
}

QTEST_MAIN(tst_LaterPassCall)
#include "tst_LaterPassCall.moc"
