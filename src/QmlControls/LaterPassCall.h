#pragma once

// A call from QML put off to a later pass of the event loop than the one asking for it, after
// any long work of the GUI thread in that pass. A zero-interval Timer started in the middle of
// long work (a whole plan taken in) fires in the very next pass, often before input or painting
// got their turn, so that what it does adds to the same pause; this one gives way to long work
// that has just run (EventLoopShare.h) and notes its own work, so that what comes after gives way
// to it in turn. Requests made while one waits join it.
//
//     LaterPassCall {
//         id: rowsLater
//         onTriggered: list.model = items
//     }
//     ... rowsLater.request()

#include "EventLoopShare.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

class LaterPassCall : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// True while a call waits.
    Q_PROPERTY(bool pending READ pending NOTIFY pendingChanged)

public:
    explicit LaterPassCall(QObject *parent = nullptr);

    bool pending() const { return _timer.isActive(); }

    /// Asks for a call on a later pass; does nothing more when one already waits.
    Q_INVOKABLE void request();
    /// Drops a waiting call.
    Q_INVOKABLE void cancel();

signals:
    void triggered();
    void pendingChanged();

private:
    void _onTimeout();

    QTimer _timer;
    EventLoopShare::GiveWay _giveWay;
};
