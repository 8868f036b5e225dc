#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

/// Paces a readout whose value changes faster than it can be read (a number of one decimal that
/// changes with every attitude message). request() after each change; due() comes once for all
/// the requests of a turn of the display updates' slow lane (a quarter of a second after the
/// first), when the readout writes its text with the value it holds then. It rides on the
/// program's own display turns: no timer of its own, no wake-up of the GUI thread while the
/// changes stream. Outside the GUI thread (no display updates there) due() comes at once.
class DisplayPacer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool pending READ pending NOTIFY pendingChanged)

public:
    explicit DisplayPacer(QObject *parent = nullptr);
    ~DisplayPacer() override;

    /// A request waits for its turn.
    bool pending() const { return _pending; }

    /// The readout's value changed: due() with the next turn (once, however many requests).
    Q_INVOKABLE void request();
    /// Drops a waiting request (the readout has just written its text itself).
    Q_INVOKABLE void cancel();

signals:
    void due();
    void pendingChanged();

private:
    static void _announce(QObject *object);
    void _setPending(bool pending);

    bool _pending = false;
};
