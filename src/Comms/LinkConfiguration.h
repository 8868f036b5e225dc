#pragma once

// The persisted settings of one link: its name, its transport type and the flags the link
// manager uses to connect, reconnect and remember it. Each transport derives its own class
// with its own keys. A configuration exists before and after its link and keeps only a weak
// reference to it; configurations are held through shared pointers.

#include "MOXLoggingCategory.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class LinkInterface;
class QSettings;

MOX_DECLARE_LOGGING_CATEGORY(LinkConfigurationLog)

Q_MOC_INCLUDE("LinkInterface.h")

class LinkConfiguration : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(LinkInterface *link READ link NOTIFY linkChanged)
    Q_PROPERTY(bool linkActive READ linkActive NOTIFY linkActiveChanged)
    Q_PROPERTY(LinkType linkType READ type CONSTANT)
    Q_PROPERTY(bool dynamic READ isDynamic WRITE setDynamic NOTIFY dynamicChanged)
    Q_PROPERTY(bool autoConnect READ isAutoConnect WRITE setAutoConnect NOTIFY autoConnectChanged)
    Q_PROPERTY(QString settingsURL READ settingsURL CONSTANT)
    Q_PROPERTY(QString settingsTitle READ settingsTitle CONSTANT)
    Q_PROPERTY(bool highLatency READ isHighLatency WRITE setHighLatency NOTIFY highLatencyChanged)

public:
    enum LinkType {
        TypeSerial = 0,
        TypeUdp = 1,
        TypeTcp = 2,
        TypeBluetooth = 3,
        TypeLogReplay = 4,
        TypeLast = 5,
    };
    Q_ENUM(LinkType)

    /// Most reconnect attempts counted; the delay is 1 s, 2 s, 4 s, then 5 s.
    static constexpr int maxRetryAttempts = 17;
    static constexpr int maxRetryDelayMs = 5000;

    explicit LinkConfiguration(const QString &name, QObject *parent = nullptr);
    /// Copies name, link, dynamic, forwarding, autoConnect and highLatency; the connection
    /// state (userDisconnected, connectRequested, retries, connected timer) starts fresh.
    LinkConfiguration(const LinkConfiguration *source, QObject *parent = nullptr);
    ~LinkConfiguration() override;

    QString name() const { return _name; }
    void setName(const QString &name);

    LinkInterface *link() const;
    std::shared_ptr<LinkInterface> sharedLink() const { return _link.lock(); }
    void setLink(const std::shared_ptr<LinkInterface> &link);

    bool linkActive() const;

    bool isDynamic() const { return _dynamic; }
    void setDynamic(bool dynamic);

    bool isForwarding() const { return _forwarding; }
    void setForwarding(bool forwarding) { _forwarding = forwarding; }

    bool isAutoConnect() const { return _autoConnect; }
    void setAutoConnect(bool autoConnect);

    bool isHighLatency() const { return _highLatency; }
    void setHighLatency(bool highLatency);

    /// The user disconnected the link; suppresses reconnection. Emits linkActiveChanged on a change.
    bool userDisconnected() const { return _userDisconnected; }
    void setUserDisconnected(bool userDisconnected);

    /// A connection was requested (by the user or the start-up auto-connect).
    bool connectRequested() const { return _connectRequested; }
    void setConnectRequested(bool connectRequested);

    // Reconnect back-off.
    int retryAttempts() const { return _retryAttempts; }
    /// Counts an attempt and moves the earliest next attempt: 1 s, 2 s, 4 s, then 5 s.
    void scheduleRetry();
    /// Attempt count 0 and the deadline expired.
    void resetRetry();
    bool retryDue() const { return _retryDeadline.hasExpired(); }
    qint64 retryRemainingMs() const { return _retryDeadline.remainingTime(); }

    // Time connected.
    void startConnectedTimer() { _connectedTimer.start(); }
    void invalidateConnectedTimer() { _connectedTimer.invalidate(); }
    /// Milliseconds since the link connected, -1 while not connected.
    qint64 connectedElapsedMs() const { return _connectedTimer.isValid() ? _connectedTimer.elapsed() : -1; }

    virtual void copyFrom(const LinkConfiguration *source);
    virtual LinkType type() const = 0;
    virtual void loadSettings(QSettings &settings, const QString &root) = 0;
    virtual void saveSettings(QSettings &settings, const QString &root) const = 0;
    virtual QString settingsURL() const = 0;
    virtual QString settingsTitle() const = 0;

    /// A new configuration of the type (serial, UDP, TCP, Bluetooth, log replay) with the
    /// name; null for a type this build does not have. The caller owns it.
    static LinkConfiguration *createOfType(LinkType type, const QString &name);
    /// A new configuration of source's type made by that type's copy constructor; null for
    /// a type this build does not have.
    static LinkConfiguration *duplicate(const LinkConfiguration *source);

signals:
    void nameChanged(const QString &name);
    void dynamicChanged();
    void autoConnectChanged();
    void linkChanged();
    void linkActiveChanged();
    void highLatencyChanged();

private:
    std::weak_ptr<LinkInterface> _link;
    QString _name;
    bool _dynamic = false;
    bool _forwarding = false;
    bool _autoConnect = false;
    bool _highLatency = false;
    bool _userDisconnected = false;
    bool _connectRequested = false;
    int _retryAttempts = 0;
    QDeadlineTimer _retryDeadline{0, Qt::CoarseTimer};
    QElapsedTimer _connectedTimer;
};

using SharedLinkConfigurationPtr = std::shared_ptr<LinkConfiguration>;
using WeakLinkConfigurationPtr = std::weak_ptr<LinkConfiguration>;
