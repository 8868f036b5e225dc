#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtNetwork/QTcpServer>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "MOXLoggingCategory.h"
#include "Mqtt/DroviMqttImport.h"
#include "Mqtt/MqttClient.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviMqttControllerLog)

class DroviMqttTransport;
class LinkConfiguration;
class LinkInterface;
class LinkManager;
class QTcpSocket;
class Vehicle;
struct mavlink_message_t;

/// The ground-station end of an MQTT relay for aircraft behind a 4G radio or gateway: connects to
/// the broker, subscribes to one exact topic for the aircraft's MAVLink bytes, publishes the
/// station's bytes to another, and shows the stream to the rest of the program as an ordinary TCP
/// link ("MQTT telemetry") to a loopback server of its own. It lists the aircraft heard through it
/// and stops itself when one of them is also connected through another link.
///
/// States: idle, connecting, subscribing, linking, ready, connected, stopping, failed. No
/// automatic reconnection. GUI thread only.
class DroviMqttController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use the core plugin MQTT controller")
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool brokerConnected READ brokerConnected NOTIFY changed)
    Q_PROPERTY(bool subscribed READ subscribed NOTIFY changed)
    Q_PROPERTY(bool linkConnected READ linkConnected NOTIFY changed)
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QVariantMap lastOptions READ lastOptions NOTIFY changed)
    Q_PROPERTY(QVariantList aircraft READ aircraft NOTIFY aircraftChanged)
    Q_PROPERTY(qlonglong receivedBytes READ receivedBytes NOTIFY statisticsChanged)
    Q_PROPERTY(qlonglong sentBytes READ sentBytes NOTIFY statisticsChanged)
    Q_PROPERTY(qlonglong ignoredMessages READ ignoredMessages NOTIFY statisticsChanged)
    Q_PROPERTY(QVariantMap importPreview READ importPreview NOTIFY importChanged)
    Q_PROPERTY(QString importError READ importError NOTIFY importChanged)
    Q_PROPERTY(bool importBusy READ importBusy NOTIFY importChanged)

public:
    static constexpr int connectTimeoutMs = 15000;
    static constexpr int statusIntervalMs = 500;
    static constexpr int stopPollIntervalMs = 25;
    static constexpr int statisticsIntervalMs = 250;
    static constexpr qint64 heartbeatTimeoutMs = 3500;
    static constexpr qint64 maximumChunk = 65536;
    static constexpr qint64 maximumUnsentBytes = 1048576;
    static constexpr qint64 maximumCaFileSize = 1048576;
    static constexpr quint16 keepAliveSeconds = 15;
    /// Local connections held while the telemetry link's own port is not known yet.
    static constexpr int maximumHeldLocalConnections = 4;

    DroviMqttController(QObject *parent, const QString &settingsGroup);
    ~DroviMqttController() override;

    Q_INVOKABLE bool start(const QVariantMap &options, const QString &username, const QString &password);
    /// start with the password typed into `passwordField` (an object with a "text" property, the
    /// page's password entry): the field is emptied at once, whatever the outcome, and the typed
    /// text is overwritten once it is converted, so the station's only copy is the client's UTF-8
    /// one, overwritten when the broker has taken it.
    Q_INVOKABLE bool startWithPasswordField(const QVariantMap &options, const QString &username, QObject *passwordField);
    Q_INVOKABLE void stop();

    // The connection import (pasted text, a file or a QR-code image) of this connection; refused
    // while the bridge is active, dropped when it becomes active (see DroviMqttImport).
    Q_INVOKABLE bool prepareImportText(const QString &text) { return _import->prepareImportText(text); }
    Q_INVOKABLE bool prepareImportFile(const QUrl &file) { return _import->prepareImportFile(file); }
    Q_INVOKABLE bool prepareImportImage(const QUrl &file) { return _import->prepareImportImage(file); }
    Q_INVOKABLE QVariantMap takeImport(const QString &token) { return _import->takeImport(token); }
    Q_INVOKABLE void cancelImport() { _import->cancelImport(); }
    Q_INVOKABLE QString importRequestId() const { return _import->importRequestId(); }
    Q_INVOKABLE void cancelImportRequest(const QString &requestId) { _import->cancelImportRequest(requestId); }

    /// The option rules (see DroviMqttOptions::validate).
    static bool validateOptions(const QVariantMap &input, QVariantMap &output);
    static QVariantMap defaultOptions();

    bool active() const { return _active; }
    bool brokerConnected() const { return _brokerConnected; }
    bool subscribed() const { return _subscribed; }
    bool linkConnected() const { return _linkConnected; }
    QString state() const { return _state; }
    QString message() const { return _message; }
    QVariantMap lastOptions() const;
    QVariantList aircraft() const;
    qlonglong receivedBytes() const { return _receivedBytes; }
    qlonglong sentBytes() const { return _sentBytes; }
    qlonglong ignoredMessages() const { return _ignoredMessages; }
    QString settingsGroup() const { return _settingsGroup; }
    QVariantMap importPreview() const { return _import->importPreview(); }
    QString importError() const { return _import->importError(); }
    bool importBusy() const { return _import->importBusy(); }
    DroviMqttImport *connectionImport() const { return _import; }

    /// How long a start may take to reach the ready link (connectTimeoutMs) and the MQTT
    /// keep-alive of the next start (keepAliveSeconds), unless a test shortens them.
    void setConnectTimeout(int milliseconds) { _connectTimer.setInterval(milliseconds); }
    void setKeepAlive(quint16 seconds) { _keepAlive = seconds; }

    /// The telemetry link's configuration of the running connection, else null.
    LinkConfiguration *linkConfiguration() const { return _linkConfiguration.get(); }

signals:
    void changed();
    void aircraftChanged();
    void statisticsChanged();
    void importChanged();

private:
    struct AircraftEntry
    {
        qint64 lastHeartbeatMs = 0;
        bool connected = false;
    };

    bool _isCurrent(const QMQTT::Client *client, quint64 generation) const;
    void _setState(const QString &state, const QString &message);
    void _refuseStart(const QString &message);
    /// start's work once the credentials are valid; takes the UTF-8 password (left empty).
    bool _startValidated(const QVariantMap &options, const QString &username, QByteArray &utf8Password);
    void _fail(const QString &message);
    void _stopSequence(bool failure);
    void _checkStopComplete();
    void _onClientConnected();
    void _onClientSubscribed(const QString &topic, quint8 qos);
    void _onClientError(QMQTT::ClientError error);
    void _openLocalLink();
    void _onNewConnection();
    void _matchLocalCandidates();
    void _acceptLocalSocket(QTcpSocket *socket);
    void _onLinkConnected();
    void _onLinkLost();
    void _relayToLink(const QMQTT::Message &message);
    void _relayToMqtt();
    void _countStatistics();
    void _onMavlinkMessage(LinkInterface *link, const mavlink_message_t &message);
    void _checkDuplicate(Vehicle *vehicle);
    void _evaluateStatus();
    void _saveOptions();
    void _disconnectLink();

    QString _settingsGroup;
    DroviMqttImport *const _import;
    QPointer<LinkManager> _linkManager;
    QPointer<QMQTT::Client> _client;
    QPointer<DroviMqttTransport> _transport;
    QTcpServer _server;
    QPointer<QTcpSocket> _localSocket;
    QList<QPointer<QTcpSocket>> _localCandidates;
    std::shared_ptr<LinkConfiguration> _linkConfiguration;
    QList<QPointer<Vehicle>> _seenVehicles;
    QTimer _connectTimer;
    QTimer _statusTimer;
    QTimer _stopPollTimer;
    QTimer _statisticsTimer;
    QElapsedTimer _clock;
    QMap<int, AircraftEntry> _aircraft;
    QVariantMap _options;
    QString _state = QStringLiteral("idle");
    QString _message;
    bool _active = false;
    bool _stopping = false;
    bool _stopIsFailure = false;
    bool _brokerConnected = false;
    bool _subscribed = false;
    bool _linkConnected = false;
    quint16 _keepAlive = keepAliveSeconds;
    quint64 _generation = 0;
    qint64 _receivedBytes = 0;
    qint64 _sentBytes = 0;
    qint64 _ignoredMessages = 0;
};
