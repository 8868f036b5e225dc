/*
 * Holds the last copied secret next to a single-shot timer, so that the timer's timeout, the
 * application's quit signal and a direct call all end in the same wipe. QML and native callers
 * share one lazily created object, so there is one secret and one timer at a time.
 */
#include "SecureClipboard.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>

SecureClipboard *SecureClipboard::instance()
{
    static SecureClipboard *clipboard = nullptr;
    if (!clipboard) {
        clipboard = new SecureClipboard(QCoreApplication::instance());
    }
    return clipboard;
}

SecureClipboard *SecureClipboard::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
{
    Q_UNUSED(qmlEngine)
    Q_UNUSED(jsEngine)
    SecureClipboard *const clipboard = instance();
    // Without this the QML engine could delete the object that native callers still share.
    QQmlEngine::setObjectOwnership(clipboard, QQmlEngine::CppOwnership);
    return clipboard;
}

SecureClipboard::SecureClipboard(QObject *parent)
    : QObject(parent)
{
    _wipeTimer.setSingleShot(true);
    connect(&_wipeTimer, &QTimer::timeout, this, &SecureClipboard::wipeNow);
    if (QCoreApplication *const app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, &SecureClipboard::wipeNow);
    }
}

void SecureClipboard::copySecret(const QString &text, int wipeAfterMs)
{
    QClipboard *const clipboard = QGuiApplication::clipboard();
    // An empty text leaves an earlier secret and its running timer as they are.
    if (!clipboard || text.isEmpty()) {
        return;
    }
    _secret = text;
    clipboard->setText(text);
    // A negative wait counts as zero: -5 gives 0, so the wipe runs on the next pass of the event
    // loop.
    _wipeTimer.start(qMax(0, wipeAfterMs));
    emit wipePendingChanged(true);
}

void SecureClipboard::wipeNow()
{
    const bool wasPending = _wipeTimer.isActive();
    _wipeTimer.stop();
    if (!_secret.isEmpty()) {
        QClipboard *const clipboard = QGuiApplication::clipboard();
        if (clipboard && clipboard->text() == _secret) {
            clipboard->clear();
        }
        _secret.fill(QChar(u'\0'));
        _secret.clear();
    }
    if (wasPending) {
        emit wipePendingChanged(false);
    }
}
