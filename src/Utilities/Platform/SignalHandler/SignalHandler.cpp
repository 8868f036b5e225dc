#include "SignalHandler.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QMetaMethod>
#include <QtCore/QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

MOX_LOGGING_CATEGORY(SignalHandlerLog, "Utilities.SignalHandler")

namespace {

// The pipe is made once and never closed, so a signal arriving on any thread during the
// handler object's destruction can never write into a descriptor that is being closed or reused.
int moxSignalPipe[2] = {-1, -1};
std::atomic<SignalHandler *> moxSignalHandlerInstance{nullptr};
std::atomic<int> moxConsoleSignalsSeen{0};

extern "C" void moxConsoleSignalHandler(int signalNumber)
{
    // A second signal ends the process right here, even when the GUI thread is busy or the
    // event loop has already stopped reading the pipe.
    if (moxConsoleSignalsSeen.fetch_add(1) >= 1) {
        ::_exit(0);
    }
    const int savedErrno = errno;
    if (moxSignalPipe[1] >= 0) {
        const char byte = char(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(moxSignalPipe[1], &byte, 1);
    }
    errno = savedErrno;
}

bool moxEnsureSignalPipe()
{
    if (moxSignalPipe[0] >= 0) {
        return true;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    moxSignalPipe[0] = fds[0];
    moxSignalPipe[1] = fds[1];
    return true;
}

constexpr int moxConsoleSignals[] = {SIGINT, SIGTERM, SIGHUP};

} // namespace

SignalHandler::SignalHandler(QObject *parent)
    : QObject(parent)
{
    moxSignalHandlerInstance.store(this);
    qCDebug(SignalHandlerLog) << "SignalHandler created";
}

SignalHandler::~SignalHandler()
{
    // Default treatment first, then the notifier goes; the pipe itself stays.
    for (const int sig : moxConsoleSignals) {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
    if (_notifier) {
        _notifier->setEnabled(false);
    }
    moxSignalHandlerInstance.store(nullptr);
    qCDebug(SignalHandlerLog) << "SignalHandler destroyed";
}

SignalHandler *SignalHandler::instance()
{
    return moxSignalHandlerInstance.load();
}

bool SignalHandler::setupSignalHandlers()
{
    if (!moxEnsureSignalPipe()) {
        qCWarning(SignalHandlerLog) << "Console signal handling unavailable: no pipe";
        return false;
    }
    _notifier = new QSocketNotifier(moxSignalPipe[0], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &SignalHandler::_onSignal);

    for (const int sig : moxConsoleSignals) {
        struct sigaction action = {};
        action.sa_handler = moxConsoleSignalHandler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(sig, &action, nullptr);
    }
    return true;
}

void SignalHandler::_onSignal()
{
    char buffer[64];
    ssize_t count = 0;
    while ((count = ::read(moxSignalPipe[0], buffer, sizeof(buffer))) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            _react(int(static_cast<unsigned char>(buffer[i])));
        }
    }
}

void SignalHandler::_react(int signalNumber)
{
    if (_seen) {
        qCDebug(SignalHandlerLog) << "Caught second SIGINT—exiting immediately";
        ::_exit(0);
    }
    _seen = true;
    if (signalNumber == SIGTERM && isSignalConnected(QMetaMethod::fromSignal(&SignalHandler::terminationRequested))) {
        qCDebug(SignalHandlerLog) << "Termination requested—ending without asking";
        emit terminationRequested();
        return;
    }
    qCDebug(SignalHandlerLog) << "Console event—press Ctrl+C again to exit immediately";
    // Through the application's quit handling: an open main window is asked to close.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QCoreApplication::postEvent(app, new QEvent(QEvent::Quit));
    }
}
