// ObjectSignalWatch: the named signals of every watched object reach the receiver's slot, a
// class lacking one of them is watched on the others, clear() ends it all, and objects deleted
// while watched are let go of safely.

#include "ObjectSignalWatch.h"

#include <QtTest/QTest>

#include <memory>

namespace {

class Moving : public QObject
{
    Q_OBJECT
signals:
    void coordinateChanged(double latitude);
    void currentChanged(bool current);
};

// Has only one of the two signals.
class Still : public QObject
{
    Q_OBJECT
signals:
    void currentChanged(bool current);
};

class Receiver : public QObject
{
    Q_OBJECT
public slots:
    void changed() { ++calls; }

public:
    int calls = 0;
};

} // namespace

class tst_ObjectSignalWatch : public QObject
{
    Q_OBJECT

private slots:
    void watchedSignalsReachTheSlot();
    void clearAndDeletedObjects();
};

void tst_ObjectSignalWatch::watchedSignalsReachTheSlot()
{
    Receiver receiver;
    ObjectSignalWatch watch(&receiver, "changed()", {"coordinateChanged(double)", "currentChanged(bool)"});
    Moving first;
    Moving second;
    Still still;
    QObject plain;
    for (QObject *object : {static_cast<QObject *>(&first), static_cast<QObject *>(&second), static_cast<QObject *>(&still), &plain}) {
        watch.watch(object);
    }
    watch.watch(nullptr);
    QCOMPARE(watch.connectionCount(), 5);

    emit first.coordinateChanged(1.0);
    emit second.currentChanged(true);
    emit still.currentChanged(false);
    QCOMPARE(receiver.calls, 3);
}

void tst_ObjectSignalWatch::clearAndDeletedObjects()
{
    Receiver receiver;
    Moving kept;
    {
        ObjectSignalWatch watch(&receiver, "changed()", {"coordinateChanged(double)"});
        auto gone = std::make_unique<Moving>();
        watch.watch(gone.get());
        watch.watch(&kept);
        gone.reset();
        emit kept.coordinateChanged(2.0);
        QCOMPARE(receiver.calls, 1);
        watch.clear();
        QCOMPARE(watch.connectionCount(), 0);
        emit kept.coordinateChanged(3.0);
        QCOMPARE(receiver.calls, 1);
        // Watched again, then the watch itself goes: its connections go with it.
        watch.watch(&kept);
    }
    emit kept.coordinateChanged(4.0);
    QCOMPARE(receiver.calls, 1);
}

QTEST_GUILESS_MAIN(tst_ObjectSignalWatch)
#include "tst_ObjectSignalWatch.moc"
