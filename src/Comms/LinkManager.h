#pragma once

// Process-wide owner of every link configuration and every live link. It turns a
// configuration into a connected link (transport object, MAVLink channel, wiring to the
// receiver), drops links that report they disconnected, reports link errors, hands out
// MAVLink channels, keeps the saved configurations and the remembered last connection, and
// once a second looks after the links nobody connects by hand: the UDP auto-connect link,
// the MAVLink forwarding link and the reconnection of auto-connect configurations.
//
// MAVLink channels: every live link parses and finalises on a channel of its own, a number 0
// to 63; channel 0 is kept for the telemetry-log replay reader; 255 means "no channel".

#include "LinkConfiguration.h"
#include "LinkInterface.h"
#include "MOXLoggingCategory.h"
#include "SerialPortManager.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class LogReplayLink;
class QmlObjectListModel;
class SerialAutoConnect;
class QTimer;
class UDPConfiguration;

MOX_DECLARE_LOGGING_CATEGORY(LinkManagerLog)

Q_MOC_INCLUDE("QmlObjectListModel.h")
Q_MOC_INCLUDE("LogReplayLink.h")

class LinkManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QmlObjectListModel *linkConfigurations READ linkConfigurations CONSTANT)
    Q_PROPERTY(QStringList linkTypeStrings READ linkTypeStrings CONSTANT)
    Q_PROPERTY(bool isBluetoothAvailable READ isBluetoothAvailable NOTIFY isBluetoothAvailableChanged)
    Q_PROPERTY(QStringList serialPorts READ serialPorts NOTIFY commPortsChanged)
    Q_PROPERTY(QStringList serialPortStrings READ serialPortStrings NOTIFY commPortStringsChanged)
    Q_PROPERTY(QStringList serialBaudRates READ serialBaudRates CONSTANT)
    Q_PROPERTY(bool mavlinkSupportForwardingEnabled READ mavlinkSupportForwardingEnabled NOTIFY mavlinkSupportForwardingEnabledChanged)
    Q_PROPERTY(QString recentConnectionDescription READ recentConnectionDescription NOTIFY recentConnectionChanged)
    Q_PROPERTY(bool shutdownComplete READ shutdownComplete NOTIFY shutdownFinished)

public:
    /// The process-wide link manager, created on first use and destroyed with the
    /// application object.
    static LinkManager *instance();

    explicit LinkManager(QObject *parent = nullptr);
    ~LinkManager() override;

    /// Boot: remembered connection, the one-second auto-connect tick.
    void init();

    // ---- links ----

    /// Creates, wires and connects a link for a configuration (listed or not). False when no
    /// link could be made, no channel was free or the connect could not start.
    bool createConnectedLink(const SharedLinkConfigurationPtr &config);
    /// The user's connect request for a listed configuration.
    Q_INVOKABLE bool createConnectedLink(const LinkConfiguration *config);
    /// Plays a telemetry log back as a link (a listed configuration named after the file);
    /// null when the replay could not start.
    Q_INVOKABLE LogReplayLink *startLogReplay(const QString &logFile);
    /// The user's disconnect: the link's configuration is marked userDisconnected.
    Q_INVOKABLE void disconnectLink(LinkInterface *link);
    Q_INVOKABLE void disconnectLinkConfiguration(LinkConfiguration *config);
    /// Asks every live link to disconnect; auto-connect configurations come back later.
    void disconnectAllLinks();
    /// Starts the orderly end without waiting: automatic connections are blocked for good,
    /// every link is asked to disconnect, and shutdownFinished() follows, always later on the
    /// event loop, once the links and their vehicles are gone or shutdownTimeoutMs has passed.
    /// It processes no events itself, so it is safe inside any handler (the main window's close
    /// question): nothing the caller queued, such as a dialog's own destruction, runs under it.
    Q_INVOKABLE void startShutdown();
    /// The same, waiting until it has finished. It runs a nested event loop, so it is for the
    /// application's exit only, where no handler of a caller is still on the stack. Runs once;
    /// later calls return at once.
    void shutdown();
    bool shutdownComplete() const { return _shutdownState == ShutdownState::Finished; }
    static constexpr int shutdownTimeoutMs = 5000;

    /// A copy of the live links (any thread).
    QList<SharedLinkInterfacePtr> links() const;
    /// The shared pointer held for a live link, empty once it was removed (any thread).
    SharedLinkInterfacePtr sharedLinkInterfacePointerForLink(const LinkInterface *link) const;

    // ---- channels ----

    static constexpr uint8_t invalidMavlinkChannel = 255;
    /// The lowest free channel with its parser idle and set to send MAVLink 1 (the link
    /// switches to MAVLink 2 right after), or 255 when all are in use.
    uint8_t allocateMavlinkChannel();
    /// Gives a channel back; channel 0 and numbers of 64 or more change nothing.
    void freeMavlinkChannel(uint8_t channel);

    // ---- automatic connection ----

    /// Suspends automatic connection (replay, firmware upgrade, shutdown). Blocks are kept per
    /// owner: an owner holds at most one block, and its unblock releases only its own, so one
    /// user's unblock never lifts another's. Without an owner the manager itself is the owner.
    /// Any thread.
    void blockConnections(const void *owner = nullptr);
    void unblockConnections(const void *owner = nullptr);
    bool connectionsBlocked() const { return _connectionsBlocked.load() > 0; }
    /// True while the owner holds a block.
    bool connectionsBlockedBy(const void *owner) const;

    /// Boot's last step: connects every listed configuration with autoConnect.
    void connectAutoConnectConfigurations();
    Q_INVOKABLE void createMavlinkForwardingSupportLink();
    bool mavlinkSupportForwardingEnabled() const { return _mavlinkSupportForwardingEnabled; }
    /// The live MAVLink forwarding link ("MAVLink Forwarding Link"), empty when none.
    SharedLinkInterfacePtr _mavlinkForwardingLink() const;
    /// The live support forwarding link ("MAVLink Support Forwarding Link"), empty when none.
    SharedLinkInterfacePtr _mavlinkForwardingSupportLink() const;

    static constexpr int autoConnectIntervalMs = 1000;
    static const QString autoConnectUdpLinkName;
    static const QString forwardingLinkName;
    static const QString supportForwardingLinkName;

    // ---- configurations ----

    QmlObjectListModel *linkConfigurations() const { return _configurationModel; }
    QList<SharedLinkConfigurationPtr> configurations() const { return _configurations; }
    /// Takes ownership of a new configuration and lists it; nothing is saved.
    SharedLinkConfigurationPtr addConfiguration(LinkConfiguration *config);
    void saveLinkConfigurationList();
    void loadLinkConfigurationList();

    Q_INVOKABLE LinkConfiguration *createConfiguration(int type, const QString &name);
    Q_INVOKABLE LinkConfiguration *startConfigurationEditing(LinkConfiguration *config);
    Q_INVOKABLE void cancelConfigurationEditing(LinkConfiguration *config);
    Q_INVOKABLE void endConfigurationEditing(LinkConfiguration *config, LinkConfiguration *editedConfig);
    Q_INVOKABLE void endCreateConfiguration(LinkConfiguration *config);
    Q_INVOKABLE void removeConfiguration(LinkConfiguration *config);
    void _removeConfiguration(const LinkConfiguration *config);

    // ---- remembered connection ----

    Q_INVOKABLE LinkConfiguration *createRecentConnectionDraft();
    QString recentConnectionDescription() const;
    /// Records the first vehicle heartbeat after a connect as the remembered connection.
    void noteVehicleHeartbeat(LinkInterface *link, uint vehicleId);
    void _loadRecentConnection();
    SharedLinkConfigurationPtr recentConnection() const { return _recentConnection; }

    // ---- QML lists ----

    QStringList linkTypeStrings() const;
    bool isBluetoothAvailable() const;
    QStringList serialPorts() const { return _serialPortNames; }
    QStringList serialPortStrings() const { return _serialPortDisplayNames; }
    QStringList serialBaudRates() const;
    /// Rebuilds serialPorts and serialPortStrings from the serial port manager's list.
    void _refreshSerialPortLists();
    /// The serial auto-connection scanner, null before init.
    SerialAutoConnect *serialAutoConnect() const { return _serialAutoConnect.get(); }

    static const QString linkConfigurationsGroup;
    static const QString recentConnectionKey;
    static const QString recentConnectionSettingsKey;

public slots:
    void _autoConnectTick();

signals:
    /// The shutdown has finished: the links and their vehicles are gone (or the time ran out).
    void shutdownFinished();
    void mavlinkSupportForwardingEnabledChanged();
    void isBluetoothAvailableChanged();
    void recentConnectionChanged();
    void commPortStringsChanged();
    void commPortsChanged();

private slots:
    void _linkConnected();
    void _linkDisconnected();
    void _communicationError(const QString &title, const QString &error);

private:
    using UDPConfigure = std::function<void(UDPConfiguration &)>;
    void _retryDynamicUdpLink(const QString &name, const UDPConfigure &configure);
    SharedLinkConfigurationPtr _findDynamicUdpConfiguration(const QString &name) const;
    void _reconnectAutoConnectLinks();
    void _serialAutoConnectTick(const QList<SerialPortManager::Port> &ports);
    SharedLinkInterfacePtr _liveLinkNamed(const QString &name) const;
    SharedLinkConfigurationPtr _sharedConfiguration(const LinkConfiguration *config) const;
    void _disconnectLinkSignals(LinkInterface *link);
    static QString _transportKey(int type);

    QTimer *_autoConnectTimer = nullptr;
    QmlObjectListModel *_configurationModel = nullptr;
    std::atomic<int> _connectionsBlocked{0};  ///< number of owners holding a block
    mutable QMutex _blockOwnersMutex;
    QList<const void *> _blockOwners;
    std::unique_ptr<SerialAutoConnect> _serialAutoConnect;
    enum class ShutdownState { NotStarted, Running, Finished };
    void _checkShutdownProgress();
    ShutdownState _shutdownState = ShutdownState::NotStarted; ///< the shutdown runs once per process
    QTimer *_shutdownProgressTimer = nullptr;
    QDeadlineTimer _shutdownDeadline;
    bool _mavlinkSupportForwardingEnabled = false;
    uint64_t _channelMask = 1;  ///< bit n: channel n in use; channel 0 is never handed out

    mutable QMutex _liveLinksMutex;
    QList<SharedLinkInterfacePtr> _links;

    QList<SharedLinkConfigurationPtr> _configurations;
    QHash<const LinkInterface *, SharedLinkConfigurationPtr> _pendingRecentConnections;
    SharedLinkConfigurationPtr _recentConnection;
    uint _recentConnectionVehicleId = 0;

    QStringList _serialPortNames;
    QStringList _serialPortDisplayNames;
    mutable QStringList _linkTypeStrings;
};
