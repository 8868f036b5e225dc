// The pacer of fast readouts: requests of one turn give one due() with the display updates' slow
// lane, a cancelled or destroyed pacer gives none, a pacer given a fact (or a list of facts) follows their
// changes by itself, and a pacer made in QML paces its handler.

#include "DisplayPacer.h"
#include "DisplayUpdates.h"
#include "Fact.h"
#include "FactMetaData.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The lanes sit in the one DisplayUpdates instance, so they are state that all these tests share.
// Except where the timer itself is tested, a test brings the turn with announceNow(), which makes
// the counts exact without waiting.
class DisplayPacerTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again before every data row, so a request
    // left pending by one row cannot add to the count of the next.
    void init();

    void requestsOfOneTurnGiveOneDue_data();
    void requestsOfOneTurnGiveOneDue();
    void dueComesWithTheSlowLaneTurn();
    void cancelledRequestGivesNoDue();
    void destroyedPacerIsForgotten();
    void requestAfterDueWaitsForTheNextTurn();
    void pacesAQmlHandler();
    void followsItsFact_data();
    void followsItsFact();
    void followsOnlyTheFactItHolds();
    void followsEveryFactOfItsList_data();
    void followsEveryFactOfItsList();
    void factsListAndFactAreFollowedApart();
};

void DisplayPacerTest::init()
{
    // Nothing of an earlier test waits in the lanes.
    DisplayUpdates::instance()->announceNow();
}

void DisplayPacerTest::requestsOfOneTurnGiveOneDue_data()
{
    // The expected count is not the number of requests: thirty requests in one turn collapse to
    // one due(), and no request gives none.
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
    // The spy is connected before the first request, so a due() emitted straight from request()
    // would be counted and fail the check for 0 below.
    QSignalSpy due(&pacer, &DisplayPacer::due);
    for (int i = 0; i < requests; ++i) {
        pacer.request();
    }
    // Nothing is written before the turn comes.
    QCOMPARE(due.count(), 0);
    // In the "none" row this must be false, so a new pacer may not start out pending.
    QCOMPARE(pacer.pending(), requests > 0);
    // The turn runs inside this call. The count can be read on the next line without an event
    // loop.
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
    // A value of 0 or more means the timer is armed. Checked before the wait, it tells a timer
    // that never started from a turn that came too late.
    QVERIFY(DisplayUpdates::instance()->msUntilTimer() >= 0);
    // wait() runs the event loop and returns at the first due(), so the ten seconds are only an
    // upper limit and do not slow a passing run.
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
    // The request turns pending on and the cancel turns it off, and both changes are signalled at
    // once, before any turn.
    QCOMPARE(pending.count(), 2);
    // The turn still has to run after the cancel: only then does a count of 0 show that nothing
    // stayed behind in the lane.
    DisplayUpdates::instance()->announceNow();
    QCOMPARE(due.count(), 0);
}

void DisplayPacerTest::destroyedPacerIsForgotten()
{
    // Held by pointer so that it can be destroyed in mid-test while the other pacer lives on.
    auto pacer = std::make_unique<DisplayPacer>();
    DisplayPacer other;
    QSignalSpy otherDue(&other, &DisplayPacer::due);
    pacer->request();
    other.request();
    // Destroyed with its request still waiting. Without that request there would be nothing to
    // withdraw from the lane, and the test would prove nothing.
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
    // Still 1: a request made after a turn is not answered by the turn that has passed, it needs
    // the next one.
    QCOMPARE(due.count(), 1);
    DisplayUpdates::instance()->announceNow();
    QCOMPARE(due.count(), 2);
}

void DisplayPacerTest::pacesAQmlHandler()
{
    // Declared first so that it is destroyed last: the component and the object created from it go
    // before their engine.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The writes property counts the runs of the handler, which the text alone could not show:
    // thirty writes and one write both end at "3.0".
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
    // create() hands the object to the caller and returns null on an error, such as an import that
    // cannot be resolved. The check below then prints the reason.
    std::unique_ptr<QObject> readout(component.create());
    QVERIFY2(readout, qPrintable(component.errorString()));
    for (int i = 1; i <= 30; ++i) {
        // Each step differs from the one before (0.1, 0.2, up to 30 / 10.0 = 3.0), so
        // onValueChanged runs thirty times and each run asks the pacer.
        readout->setProperty("value", i / 10.0);
    }
    QCOMPARE(readout->property("shown").toString(), QStringLiteral("0.0"));
    DisplayUpdates::instance()->announceNow();
    // One write, with the value held at the turn.
    QCOMPARE(readout->property("writes").toInt(), 1);
    QCOMPARE(readout->property("shown").toString(), QStringLiteral("3.0"));
}

void DisplayPacerTest::followsItsFact_data()
{
    // Selects the branch in the test's loop. A text other than "value" or "same value" ends in the
    // meta data branch, so a misspelt row would silently test that one.
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("changes");
    QTest::addColumn<int>("dues");
    QTest::newRow("no change") << QStringLiteral("value") << 0 << 0;
    QTest::newRow("one value") << QStringLiteral("value") << 1 << 1;
    QTest::newRow("a stream of thirty values") << QStringLiteral("value") << 30 << 1;
    // All five sets fall in one turn, so the row expects one due() in total. It does not show
    // which of the sets asked for it.
    QTest::newRow("the same value again") << QStringLiteral("same value") << 5 << 1;
    QTest::newRow("new units (meta data)") << QStringLiteral("meta data") << 1 << 1;
}

void DisplayPacerTest::followsItsFact()
{
    QFETCH(QString, change);
    QFETCH(int, changes);
    QFETCH(int, dues);
    // The fact and its meta data are declared before the pacer, so they outlive it.
    Fact fact(0, QStringLiteral("altitude"), FactMetaData::valueTypeDouble);
    FactMetaData metaData(FactMetaData::valueTypeDouble);
    DisplayPacer pacer;
    QSignalSpy factChanged(&pacer, &DisplayPacer::factChanged);
    pacer.setFact(&fact);
    QCOMPARE(pacer.fact(), &fact);
    QCOMPARE(factChanged.count(), 1);
    QSignalSpy due(&pacer, &DisplayPacer::due);
    for (int i = 0; i < changes; ++i) {
        if (change == QLatin1String("value")) {
            // Gives 1.0, 2.0 and so on, a different value at each step.
            fact.setRawValue(1.0 + i);
        } else if (change == QLatin1String("same value")) {
            fact.setRawValue(2.0);
        } else {
            fact.setMetaData(&metaData);
        }
    }
    // The changes only ask: nothing is written before the turn.
    QCOMPARE(due.count(), 0);
    // With no changes this must be false, so setFact() alone may not leave a request pending.
    QCOMPARE(pacer.pending(), changes > 0);
    DisplayUpdates::instance()->announceNow();
    QCOMPARE(due.count(), dues);
}

void DisplayPacerTest::followsOnlyTheFactItHolds()
{
    Fact first(0, QStringLiteral("first"), FactMetaData::valueTypeDouble);
    Fact second(0, QStringLiteral("second"), FactMetaData::valueTypeDouble);
    DisplayPacer pacer;
    QSignalSpy due(&pacer, &DisplayPacer::due);
    pacer.setFact(&first);
    // Replaces the first fact without clearing it in between. The pacer itself has to stop
    // following the old one.
    pacer.setFact(&second);
    first.setRawValue(1.0);
    QVERIFY(!pacer.pending());
    second.setRawValue(1.0);
    QVERIFY(pacer.pending());
    DisplayUpdates::instance()->announceNow();
    QCOMPARE(due.count(), 1);

    pacer.setFact(nullptr);
    second.setRawValue(2.0);
    QVERIFY(!pacer.pending());

    // A fact that goes away is let go of.
    auto gone = std::make_unique<Fact>(0, QStringLiteral("gone"), FactMetaData::valueTypeDouble);
    pacer.setFact(gone.get());
    // The fact is destroyed while the pacer still holds it, so fact() has to turn null by itself
    // and not keep a dangling pointer.
    gone.reset();
    QCOMPARE(pacer.fact(), nullptr);
    DisplayUpdates::instance()->announceNow();
    QCOMPARE(due.count(), 1);
}

void DisplayPacerTest::followsEveryFactOfItsList_data()
{
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<int>("dues");
    QTest::newRow("none") << QStringList() << 0;
    QTest::newRow("roll") << QStringList{QStringLiteral("roll")} << 1;
    QTest::newRow("heading") << QStringList{QStringLiteral("heading")} << 1;
    QTest::newRow("all three, some twice") << QStringList{QStringLiteral("roll"), QStringLiteral("pitch"), QStringLiteral("heading"), QStringLiteral("roll")} << 1;
    // This fact is only in the list given first, which the second setFacts() call replaces.
    QTest::newRow("a fact no longer listed") << QStringList{QStringLiteral("yaw rate")} << 0;
}

void DisplayPacerTest::followsEveryFactOfItsList()
{
    QFETCH(QStringList, changed);
    QFETCH(int, dues);
    Fact roll(0, QStringLiteral("roll"), FactMetaData::valueTypeDouble);
    Fact pitch(0, QStringLiteral("pitch"), FactMetaData::valueTypeDouble);
    Fact heading(0, QStringLiteral("heading"), FactMetaData::valueTypeDouble);
    Fact yawRate(0, QStringLiteral("yaw rate"), FactMetaData::valueTypeDouble);
    QObject notAFact;
    // The rows name facts by these keys. A name missing here would give a null pointer, which the
    // loop below dereferences.
    const QHash<QString, Fact *> byName{{roll.name(), &roll}, {pitch.name(), &pitch}, {heading.name(), &heading}, {yawRate.name(), &yawRate}};

    DisplayPacer pacer;
    QSignalSpy factsChanged(&pacer, &DisplayPacer::factsChanged);
    pacer.setFacts({&yawRate, &roll});
    // The list given last is the one followed; what is not a fact is left out of it.
    pacer.setFacts({&roll, &pitch, &notAFact, &heading});
    QCOMPARE(pacer.facts(), (QList<QObject *>{&roll, &pitch, &heading}));
    QCOMPARE(factsChanged.count(), 2);
    // The list equals the one held after the plain object was left out, so no change is signalled.
    pacer.setFacts({&roll, &pitch, &heading});
    QCOMPARE(factsChanged.count(), 2);

    QSignalSpy due(&pacer, &DisplayPacer::due);
    double value = 1.0;
    for (const QString &name : changed) {
        // The value goes up with each change, so roll, listed twice, gets 1.0 first and 4.0 the
        // second time.
        byName.value(name)->setRawValue(value++);
    }
    QCOMPARE(due.count(), 0);
    QCOMPARE(pacer.pending(), dues > 0);
    DisplayUpdates::instance()->announceNow();
    QCOMPARE(due.count(), dues);
}

void DisplayPacerTest::factsListAndFactAreFollowedApart()
{
    Fact roll(0, QStringLiteral("roll"), FactMetaData::valueTypeDouble);
    Fact pitch(0, QStringLiteral("pitch"), FactMetaData::valueTypeDouble);
    DisplayPacer pacer;
    QSignalSpy due(&pacer, &DisplayPacer::due);
    // Roll is followed twice from here on, as the pacer's own fact and as a list entry. Dropping
    // one of the two must not cut the other.
    pacer.setFact(&roll);
    pacer.setFacts({&roll, &pitch});

    // Emptying the list leaves the pacer's own fact followed...
    pacer.setFacts({});
    pitch.setRawValue(1.0);
    QVERIFY(!pacer.pending());
    roll.setRawValue(1.0);
    QVERIFY(pacer.pending());
    DisplayUpdates::instance()->announceNow();
    QCOMPARE(due.count(), 1);

    // ...and clearing the fact leaves the list's facts followed.
    pacer.setFacts({&roll, &pitch});
    pacer.setFact(nullptr);
    roll.setRawValue(2.0);
    QVERIFY(pacer.pending());
    DisplayUpdates::instance()->announceNow();
    QCOMPARE(due.count(), 2);

    // A listed fact that goes away is let go of.
    auto gone = std::make_unique<Fact>(0, QStringLiteral("gone"), FactMetaData::valueTypeDouble);
    pacer.setFacts({gone.get(), &pitch});
    gone.reset();
    // Only the destroyed fact leaves the list. Pitch stays in it and is still followed, as its
    // next change shows.
    QCOMPARE(pacer.facts(), (QList<QObject *>{&pitch}));
    pitch.setRawValue(3.0);
    QVERIFY(pacer.pending());
}

// Runs with a core application only. That is enough, as the QML above creates a plain QtObject and
// no window.
QTEST_GUILESS_MAIN(DisplayPacerTest)
#include "tst_DisplayPacer.moc"
