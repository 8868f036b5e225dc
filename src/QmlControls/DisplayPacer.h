#pragma once

#include "Fact.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

/// Paces a readout whose value changes faster than it can be read (a number of one decimal that
/// changes with every attitude message). request() after each change; due() comes once for all
/// the requests of a turn of the display updates' slow lane (a quarter of a second after the
/// first), when the readout writes its text with the value it holds then. It rides on the
/// program's own display turns: no timer of its own, no wake-up of the GUI thread while the
/// changes stream. Outside the GUI thread (no display updates there) due() comes at once.
/// A readout of one fact sets `fact` instead of calling request(): the fact's changes (its value
/// announced for display, its value, its units) request by themselves, so no binding or handler
/// of the readout runs for a change that is not written. A readout of several facts (an attitude
/// line of roll, pitch and heading) sets `facts` the same way.
class DisplayPacer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool pending READ pending NOTIFY pendingChanged)
    Q_PROPERTY(Fact *fact READ fact WRITE setFact NOTIFY factChanged)
    Q_PROPERTY(QList<QObject *> facts READ facts WRITE setFacts NOTIFY factsChanged)

public:
    explicit DisplayPacer(QObject *parent = nullptr);
    ~DisplayPacer() override;

    /// A request waits for its turn.
    bool pending() const { return _pending; }

    /// The readout's value changed: due() with the next turn (once, however many requests).
    Q_INVOKABLE void request();
    /// Drops a waiting request (the readout has just written its text itself).
    Q_INVOKABLE void cancel();

    /// The fact whose changes request by themselves (null: none).
    Fact *fact() const { return _fact; }
    void setFact(Fact *fact);

    /// Further facts whose changes request by themselves (entries that are not facts are left out).
    QList<QObject *> facts() const;
    void setFacts(const QList<QObject *> &facts);

signals:
    void due();
    void pendingChanged();
    void factChanged();
    void factsChanged();

private:
    static void _announce(QObject *object);
    void _setPending(bool pending);
    /// Connects the changes of `fact` and of `facts` (each once), after dropping the old ones.
    void _followFacts();

    bool _pending = false;
    QPointer<Fact> _fact;
    QList<QPointer<Fact>> _facts;
    /// The facts connected now.
    QList<QPointer<Fact>> _followed;
};
