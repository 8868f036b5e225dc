#pragma once

#include <QtStateMachine/QState>

#include <functional>

class Vehicle;
class MOXStateMachine;

/// Base of the framework's states: "Entered"/"Exited" logging, entry and exit callbacks, an
/// event handler, and the two outcome signals every transition of the system is built on.
class MOXAbstractState : public QState
{
    Q_OBJECT

public:
    using EntryCallback = std::function<void()>;
    using ExitCallback = std::function<void()>;
    using EventHandler = std::function<bool(QEvent *)>;

    MOXAbstractState(const QString &name, QState *parent);
    ~MOXAbstractState() override;

    /// The state's machine when it is a MOXStateMachine, else null.
    MOXStateMachine *moxStateMachine() const;
    /// The vehicle of the state's machine, or null.
    Vehicle *vehicle() const;
    /// "<machine>:<state>" (or the state name alone outside a MOXStateMachine).
    QString logName() const;

    void setOnEntry(EntryCallback callback) { _entryCallback = std::move(callback); }
    void setOnExit(ExitCallback callback) { _exitCallback = std::move(callback); }
    void setEventHandler(EventHandler handler) { _eventHandler = std::move(handler); }

signals:
    /// The state finished its work successfully.
    void advance();
    /// The state failed.
    void error();

protected:
    bool event(QEvent *e) override;
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

    virtual void onEnter() {}
    virtual void onLeave() {}

private:
    EntryCallback _entryCallback;
    ExitCallback _exitCallback;
    EventHandler _eventHandler;
};
