// The pacer of fast readouts: requests of one turn give one due() with the display updates' slow
// lane, a cancelled or destroyed pacer gives none, and a pacer made in QML paces its handler.

#include "DisplayPacer.h"
#include "DisplayUpdates.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

class DisplayPacerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void requestsOfOneTurnGiveOneDue_data();
    void requestsOfOneTurnGiveOneDue();
    void dueComesWithTheSlowLaneTurn();
    void cancelledRequestGivesNoDue();
    void destroyedPacerIsForgotten();
    void requestAfterDueWaitsForTheNextTurn();
    void pacesAQmlHandler();
};

void DisplayPacerTest::init()
{
    // Nothing of an earlier test waits in the lanes.
    DisplayUpdates::instance()->announceNow();
}

void DisplayPacerTest::requestsOfOneTurnGiveOneDue_data()
{
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("dues");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("a stream of thirty") << 30 << 1;
}

void DisplayPacerTest::requestsOfOneTurnGiveOneDue()
{
    QFETCH(int, requests);
    QFETCH(int, dues);
    DisplayPacer pacer;
    QSignalSpy due(&pacer, &DisplayPacer::due);
    for (int i = 0; i < requests; ++i) {
        pacer.request();
    }
    // Nothing is written before the turn comes.
    QCOMPARE(due.count(), 0);
    QCOMPARE(pacer.pending(), requests > 0);
    DisplayUpdates::instance()->announceNow();
    QCOMPARE(due.count(), dues);
    QVERIFY(!pacer.pending());
}

void DisplayPacerTest::dueComesWithTheSlowLaneTurn()
{
    // Without a received batch to ride on, the display updates' own timer brings the turn.
    DisplayPacer pacer;
    QSignalSpy due(&pacer, &DisplayPacer::due);
    pacer.request();
    QVERIFY(DisplayUpdates::instance()->msUntilTimer() >= 0);
    QVERIFY(due.wait(10000));
    QCOMPARE(due.count(), 1);
    QVERIFY(!pacer.pending());
}

void DisplayPacerTest::cancelledRequestGivesNoDue()
{
    DisplayPacer pacer;
    QSignalSpy due(&pacer, &DisplayPacer::due);
    QSignalSpy pending(&pacer, &DisplayPacer::pendingChanged);
    pacer.request();
    pacer.cancel();
    QVERIFY(!pacer.pending());
    QCOMPARE(pending.count(), 2);
    DisplayUpdates::instance()->announceNow();
    QCOMPARE(due.count(), 0);
}

void DisplayPacerTest::destroyedPacerIsForgotten()
{
    auto pacer = std::make_unique<DisplayPacer>();
    DisplayPacer other;
    QSignalSpy otherDue(&other, &DisplayPacer::due);
    pacer->request();
    other.request();
    pacer.reset();
    // The turn announces only the pacer that is left (a forgotten one would be a dangling call).
    DisplayUpdates::instance()->announceNow();
    QCOMPARE(otherDue.count(), 1);
}

void DisplayPacerTest::requestAfterDueWaitsForTheNextTurn()
{
    DisplayPacer pacer;
    QSignalSpy due(&pacer, &DisplayPacer::due);
    pacer.request();
    DisplayUpdates::instance()->announceNow();
    QCOMPARE(due.count(), 1);
    pacer.request();
    QVERIFY(pacer.pending());
    QCOMPARE(due.count(), 1);
    DisplayUpdates::instance()->announceNow();
    QCOMPARE(due.count(), 2);
}

void DisplayPacerTest::pacesAQmlHandler()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import MOX
        QtObject {
            property real value: 0
            property string shown: "0.0"
            property int writes: 0
            readonly property DisplayPacer pacer: DisplayPacer {
                onDue: { shown = value.toFixed(1); writes++ }
            }
            onValueChanged: pacer.request()
        }
    )", QUrl(QStringLiteral("qrc:/tst_DisplayPacer.qml")));
    std::unique_ptr<QObject> readout(component.create());
    QVERIFY2(readout, qPrintable(component.errorString()));
    for (int i = 1; i <= 30; ++i) {
        readout->setProperty("value", i / 10.0);
    }
    QCOMPARE(readout->property("shown").toString(), QStringLiteral("0.0"));
    DisplayUpdates::instance()->announceNow();
    // One write, with the value held at the turn.
    QCOMPARE(readout->property("writes").toInt(), 1);
    QCOMPARE(readout->property("shown").toString(), QStringLiteral("3.0"));
}

QTEST_GUILESS_MAIN(DisplayPacerTest)
#include "tst_DisplayPacer.moc"
