#pragma once

#include <QtCore/QObject>

#include "MOXLoggingCategory.h"

class QSocketNotifier;

MOX_DECLARE_LOGGING_CATEGORY(SignalHandlerLog)

// Turns SIGINT, SIGTERM and SIGHUP into an orderly quit on the GUI thread: the signal handler
// only writes the signal's number into a pipe, and a socket notifier brings it to the event loop.
// A first SIGINT or SIGHUP asks the application to quit (which asks the main window to close, with
// its questions). A first SIGTERM is a system stop: terminationRequested() is emitted, and whoever
// listens ends the program without asking; with no listener it quits the application. A second
// signal of any kind ends the process at once with exit code 0, from the signal handler itself,
// so that it works even when the GUI thread is stuck.
class SignalHandler : public QObject
{
    Q_OBJECT

public:
    explicit SignalHandler(QObject *parent = nullptr);
    ~SignalHandler() override;

    static SignalHandler *instance();

    // Installs the handlers; false when the pipe could not be made (signals keep their
    // default treatment then).
    bool setupSignalHandlers();

    bool seen() const { return _seen; }

signals:
    // A system stop (SIGTERM): end without asking, exit code 0.
    void terminationRequested();

private:
    void _react(int signalNumber);
    void _onSignal();

    QSocketNotifier *_notifier = nullptr;
    bool _seen = false;
};
