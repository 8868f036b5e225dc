#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

/// Puts secrets (exported signing keys) on the system clipboard for a limited time. The wipe is
/// owned by this process-wide object, not by the page that exported the secret, so it happens
/// even after the page was left; it also happens when the application quits. Only the exported
/// text is wiped: anything the user copied since then stays on the clipboard.
class SecureClipboard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool wipePending READ wipePending NOTIFY wipePendingChanged)

public:
    static constexpr int kDefaultWipeMs = 30000;

    /// The process-wide instance (created on first use, owned by the native side).
    static SecureClipboard *instance();
    static SecureClipboard *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    /// Copies `text` to the clipboard and wipes it after `wipeAfterMs` milliseconds (a new copy
    /// restarts the wait).
    Q_INVOKABLE void copySecret(const QString &text, int wipeAfterMs = kDefaultWipeMs);
    /// Wipes the clipboard now when it still holds the secret.
    Q_INVOKABLE void wipeNow();

    bool wipePending() const { return _wipeTimer.isActive(); }

signals:
    void wipePendingChanged(bool pending);

private:
    explicit SecureClipboard(QObject *parent = nullptr);

    QString _secret;
    QTimer _wipeTimer;
};
