// The program's pacing of a window's frames: a change after a quiet moment is drawn at once,
// one soon after a frame waits for the rest of the interval, and many such changes make one
// frame.

#include "FramePacer.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtTest/QTest>

namespace {

/// Counts its frames (the update requests that reach it) and when each came.
class FrameCountingWindow : public QWindow
{
public:
    QList<qint64> framesAtMs;
    QElapsedTimer clock;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest) {
            framesAtMs.append(clock.elapsed());
        }
        return QWindow::event(event);
    }
};

} // namespace

class FramePacerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void framesAtMostOncePerInterval();
    void windowsArePacedApart();

private:
    FramePacer *_pacer = nullptr;
};

void FramePacerTest::initTestCase()
{
    // As the program does before its first window: the platform draws at once, the pacer holds.
    FramePacer::preparePacing(33);
    QCOMPARE(FramePacer::preparedIntervalMs(), 33);
    QCOMPARE(qgetenv("QT_QPA_UPDATE_IDLE_TIME"), QByteArray("0"));
    _pacer = new FramePacer(FramePacer::preparedIntervalMs(), this);
    qApp->installEventFilter(_pacer);
}

void FramePacerTest::framesAtMostOncePerInterval()
{
    FrameCountingWindow window;
    window.resize(64, 64);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(2 * _pacer->intervalMs());
    window.clock.start();
    window.framesAtMs.clear();

    // After a quiet moment: drawn with the next turn of the event loop, not an interval later.
    window.requestUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(window.framesAtMs.size(), 1, 5000);
    const int heldBefore = _pacer->heldRequests();

    // Changes right after that frame: held, then drawn once, no sooner than the interval after it.
    for (int change = 0; change < 5; ++change) {
        window.requestUpdate();
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE_WITH_TIMEOUT(window.framesAtMs.size(), 2, 5000);
    QVERIFY(_pacer->heldRequests() > heldBefore);
    const qint64 apart = window.framesAtMs.at(1) - window.framesAtMs.at(0);
    QVERIFY2(apart >= _pacer->intervalMs() - 1, qPrintable(QString::number(apart)));
    QTest::qWait(3 * _pacer->intervalMs());
    QCOMPARE(window.framesAtMs.size(), 2);

    // Nothing asked meanwhile: the next change is drawn at once again.
    const int heldNow = _pacer->heldRequests();
    window.requestUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(window.framesAtMs.size(), 3, 5000);
    QCOMPARE(_pacer->heldRequests(), heldNow);
}

void FramePacerTest::windowsArePacedApart()
{
    // One window's frame does not hold back another's.
    FrameCountingWindow first;
    FrameCountingWindow second;
    for (FrameCountingWindow *window : {&first, &second}) {
        window->resize(32, 32);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    QTest::qWait(2 * _pacer->intervalMs());
    first.clock.start();
    second.clock.start();
    first.framesAtMs.clear();
    second.framesAtMs.clear();
    const int heldBefore = _pacer->heldRequests();
    first.requestUpdate();
    second.requestUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(first.framesAtMs.size() == 1 && second.framesAtMs.size() == 1, 5000);
    QCOMPARE(_pacer->heldRequests(), heldBefore);
}

QTEST_MAIN(FramePacerTest)
#include "tst_FramePacer.moc"
