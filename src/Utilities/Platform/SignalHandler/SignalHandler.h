#pragma once

#include <QtCore/QObject>

#include "MOXLoggingCategory.h"

class QSocketNotifier;

MOX_DECLARE_LOGGING_CATEGORY(SignalHandlerLog)

// Turns SIGINT, SIGTERM and SIGHUP into an orderly quit on the GUI thread: the signal handler
// only writes one byte into a pipe, and a socket notifier brings it to the event loop. The first
// signal asks the application to quit (which asks the main window to close); a second one ends
// the process at once with exit code 0, from the signal handler itself, so that it works even
// when the GUI thread is stuck.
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

private:
    void _onSignal();

    QSocketNotifier *_notifier = nullptr;
    bool _seen = false;
};
