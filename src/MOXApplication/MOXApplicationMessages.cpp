/*
 * Shows operator messages by invoking functions on the QML root window by name. Plain messages
 * that arrive before the window exists wait in a list that a repeating 200 ms timer tries to
 * empty. Restart notices pass through a time check first, and missing parameters are gathered
 * behind a timer into one text, and both then go through showAppMessage. Critical vehicle messages
 * are not held back: without a window or before the boot is complete they are just logged.
 */
#include "MOXApplication.h"

#include <QtCore/QSet>

#include <QtQuick/QQuickWindow>

// User messages of the application object: plain dialogs (held back until the main window
// exists), critical vehicle messages, throttled restart messages and missing-parameter reports.

void MOXApplication::showAppMessage(const QString &message, const QString &title)
{
    const QString dialogTitle = title.isEmpty() ? applicationName() : title;
    if (QQuickWindow *window = mainRootWindow()) {
        qCDebug(MOXApplicationAppMessageLog) << "Showing message" << dialogTitle << message;
        QMetaObject::invokeMethod(window, "_showMessageDialog", Q_ARG(QVariant, dialogTitle), Q_ARG(QVariant, message));
        return;
    }
    qCDebug(MOXApplicationAppMessageLog) << "Holding message until the main window exists:" << message;
    // Each held message arms its own timer. The first one to find a window shows the whole list,
    // and later ones find it empty.
    _delayedAppMessages.append({dialogTitle, message});
    QTimer::singleShot(200, this, &MOXApplication::_showDelayedAppMessages);
}

void MOXApplication::_showDelayedAppMessages()
{
    if (!mainRootWindow()) {
        QTimer::singleShot(200, this, &MOXApplication::_showDelayedAppMessages);
        return;
    }
    // The list is emptied before showing, since showAppMessage appends to it again if the window
    // is gone.
    const QList<QPair<QString, QString>> messages = std::exchange(_delayedAppMessages, {});
    for (const auto &[title, message] : messages) {
        showAppMessage(message, title);
    }
}

void MOXApplication::showCriticalVehicleMessage(const QString &message)
{
    // "PreArm" must match in case, "preflight" in any case. Such messages are dropped without a
    // log entry.
    if (message.startsWith(QLatin1String("PreArm")) || message.startsWith(QLatin1String("preflight"), Qt::CaseInsensitive)) {
        return;
    }
    QQuickWindow *window = mainRootWindow();
    if (window && _bootComplete) {
        QMetaObject::invokeMethod(window, "showCriticalVehicleMessage", Q_ARG(QVariant, message));
    } else if (_bootComplete) {
        qCWarning(MOXApplicationAppMessageLog) << "Internal error";
    } else {
        qCDebug(MOXApplicationAppMessageLog) << "MOXApplication::showCriticalVehicleMessage unittest" << message;
    }
}

void MOXApplication::showRebootAppMessage(const QString &message, const QString &title)
{
    const QTime now = _timeOfDay();
    const QTime previous = _lastRebootMessageTime;
    // Stored even when the message is then suppressed, so calls that keep coming less than two
    // minutes apart stay quiet after the first.
    _lastRebootMessageTime = now;
    int elapsed = previous.isValid() ? previous.msecsTo(now) : 0;
    // QTime has no date: from 23:59:30 to 00:00:30 msecsTo gives -86340000, and adding a day makes
    // 60000, which is still suppressed.
    if (elapsed < 0) {
        elapsed += 24 * 60 * 60 * 1000; // across midnight
    }
    if (!previous.isValid() || elapsed > 119999) {
        showAppMessage(message, title);
    }
}

namespace {

// The missing parameters already told in this run (one application per process): a page
// opened again does not interrupt the operator again.
QSet<QPair<int, QString>> &missingParamsShown()
{
    static QSet<QPair<int, QString>> shown;
    return shown;
}

} // namespace

void MOXApplication::reportMissingParameter(int componentId, const QString &parameterName)
{
    const QPair<int, QString> entry(componentId, parameterName);
    if (missingParamsShown().contains(entry)) {
        return;
    }
    if (!_missingParams.contains(entry)) {
        _missingParams.append(entry);
    }
    _missingParamsTimer.start();
}

void MOXApplication::_missingParamsDisplay()
{
    if (_missingParams.isEmpty()) {
        return;
    }
    QStringList parts;
    for (const auto &[componentId, name] : std::as_const(_missingParams)) {
        parts.append(QStringLiteral("%1:%2").arg(componentId).arg(name));
        // An entry counts as told from here on, not when it was reported, so reports made while it
        // waits do not add it twice.
        missingParamsShown().insert(QPair<int, QString>(componentId, name));
    }
    _missingParams.clear();
    showAppMessage(tr("Parameters are missing from firmware. You may be running a version of firmware which is not fully "
                      "supported or your firmware has a bug in it. Missing params: %1").arg(parts.join(QStringLiteral(", "))));
}
