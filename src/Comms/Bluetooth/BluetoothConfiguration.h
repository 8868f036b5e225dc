/*
 * Declares one object that is both the stored link settings and what a QML page binds to. The page
 * reads properties and calls the invokable methods; scans, adapter queries and host mode changes
 * finish later and report through signals. Mode, device and the three UUIDs go into the settings,
 * while the scan list, the adapter and the request flags live in memory only. QML cannot create an
 * instance and has to receive one from C++.
 */
#pragma once

// The settings of a Bluetooth link (classic RFCOMM or low energy GATT; the device; for low
// energy the service and the two characteristics that carry the byte stream) and the
// controller behind the Bluetooth link page: device discovery and selection, and control of
// the local adapter (power, discoverability, pairing).

#include "LinkConfiguration.h"

#include <QtBluetooth/QBluetoothDeviceDiscoveryAgent>
#include <QtBluetooth/QBluetoothDeviceInfo>
#include <QtBluetooth/QBluetoothHostInfo>
#include <QtBluetooth/QBluetoothLocalDevice>
#include <QtBluetooth/QBluetoothUuid>
#include <QtCore/QFutureWatcher>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

MOX_DECLARE_LOGGING_CATEGORY(BluetoothConfigurationLog)
MOX_DECLARE_LOGGING_CATEGORY(BluetoothConfigurationVerboseLog)

class BluetoothConfiguration : public LinkConfiguration
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(BluetoothMode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY deviceChanged)
    Q_PROPERTY(QString address READ address NOTIFY deviceChanged)
    Q_PROPERTY(QVariantList devicesModel READ devicesModel NOTIFY devicesModelChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    Q_PROPERTY(QString serviceUuid READ serviceUuidText WRITE setServiceUuid NOTIFY serviceUuidChanged)
    Q_PROPERTY(QString readUuid READ readUuidText WRITE setReadUuid NOTIFY readUuidChanged)
    Q_PROPERTY(QString writeUuid READ writeUuidText WRITE setWriteUuid NOTIFY writeUuidChanged)
    Q_PROPERTY(short connectedRssi READ connectedRssi NOTIFY connectedRssiChanged)
    Q_PROPERTY(short selectedRssi READ selectedRssi NOTIFY selectedRssiChanged)
    Q_PROPERTY(bool adapterAvailable READ isAdapterAvailable NOTIFY adapterStateChanged)
    Q_PROPERTY(bool adapterPoweredOn READ isAdapterPoweredOn NOTIFY adapterStateChanged)
    Q_PROPERTY(bool adapterDiscoverable READ isDiscoverable NOTIFY adapterStateChanged)
    Q_PROPERTY(QString adapterName READ getAdapterName NOTIFY adapterStateChanged)
    Q_PROPERTY(QString adapterAddress READ getAdapterAddress NOTIFY adapterStateChanged)
    Q_PROPERTY(QString hostMode READ getHostMode NOTIFY adapterStateChanged)

public:
    // The numbers are written to the settings, so a stored 0 must go on meaning classic and 1 low
    // energy.
    enum BluetoothMode { ModeClassic = 0, ModeLowEnergy = 1 };
    Q_ENUM(BluetoothMode)

    static const QBluetoothUuid NordicUartServiceUuid;
    static const QBluetoothUuid NordicUartTxUuid;
    static const QBluetoothUuid NordicUartRxUuid;
    static const QBluetoothUuid Ffe0ServiceUuid;
    static const QBluetoothUuid Ffe1CharacteristicUuid;

    explicit BluetoothConfiguration(const QString &name, QObject *parent = nullptr);
    explicit BluetoothConfiguration(const BluetoothConfiguration *copy, QObject *parent = nullptr);
    ~BluetoothConfiguration() override;

    BluetoothMode mode() const { return _mode; }
    void setMode(BluetoothMode mode);
    // Refers to the member, which changes when another device is chosen; copy the value to keep
    // it.
    const QBluetoothDeviceInfo &device() const { return _device; }
    QString deviceName() const { return _device.name(); }
    QString address() const { return _device.address().toString(); }
    QBluetoothUuid serviceUuid() const { return _serviceUuid; }
    QBluetoothUuid readUuid() const { return _readUuid; }
    QBluetoothUuid writeUuid() const { return _writeUuid; }
    // The text getters serve the QML properties and give the UUID in braces; the setters accept
    // that form as well as one without braces.
    QString serviceUuidText() const { return _serviceUuid.toString(); }
    QString readUuidText() const { return _readUuid.toString(); }
    QString writeUuidText() const { return _writeUuid.toString(); }
    void setServiceUuid(const QString &uuid);
    void setReadUuid(const QString &uuid);
    void setWriteUuid(const QString &uuid);
    // Holds what was last passed to setConnectedRssi(), whereas selectedRssi() is looked up in the
    // scan results.
    short connectedRssi() const { return _connectedRssi; }
    void setConnectedRssi(short rssi);
    short selectedRssi() const;
    QVariantList devicesModel() const { return _devicesModel; }
    bool scanning() const;

    void copyFrom(const LinkConfiguration *source) override;
    LinkType type() const override { return TypeBluetooth; }
    void loadSettings(QSettings &settings, const QString &root) override;
    void saveSettings(QSettings &settings, const QString &root) const override;
    QString settingsURL() const override { return QStringLiteral("BluetoothSettings.qml"); }
    QString settingsTitle() const override;

    // ---- discovery ----
    Q_INVOKABLE void startScan();
    Q_INVOKABLE void stopScan();
    Q_INVOKABLE void setDevice(const QString &name);
    Q_INVOKABLE void setDeviceByAddress(const QString &address);

    // ---- adapter ----
    Q_INVOKABLE QVariantList getAllAvailableAdapters();
    Q_INVOKABLE void selectAdapter(const QString &address);
    Q_INVOKABLE bool isAdapterAvailable() const;
    Q_INVOKABLE bool isAdapterPoweredOn() const;
    Q_INVOKABLE bool isDiscoverable() const;
    Q_INVOKABLE QString getAdapterName() const;
    Q_INVOKABLE QString getAdapterAddress() const;
    Q_INVOKABLE QString getHostMode() const;
    Q_INVOKABLE void powerOnAdapter();
    Q_INVOKABLE void powerOffAdapter();
    Q_INVOKABLE void setAdapterDiscoverable(bool discoverable);
    Q_INVOKABLE void requestPairing(const QString &address);
    Q_INVOKABLE void removePairing(const QString &address);
    Q_INVOKABLE QString getPairingStatus(const QString &address) const;
    Q_INVOKABLE bool isPaired(const QString &address) const;
    Q_INVOKABLE QVariantList getAllPairedDevices() const;

    /// Whether a device may be listed in the current mode (by its core configuration).
    bool _isDeviceCompatibleWithMode(const QBluetoothDeviceInfo &info) const;

    // Gives a low energy scan 15 seconds; Qt does not apply this limit to a classic scan.
    static constexpr int lowEnergyDiscoveryTimeoutMs = 15000;
    // How long powerOn() may go unanswered before the host mode is set directly, here 1.5 seconds.
    static constexpr int powerOnFallbackMs = 1500;

signals:
    void modeChanged();
    void deviceChanged();
    void devicesModelChanged();
    void scanningChanged();
    void serviceUuidChanged();
    void readUuidChanged();
    void writeUuidChanged();
    void connectedRssiChanged();
    void selectedRssiChanged();
    void errorOccurred(const QString &errorString);
    // Serves all six adapter properties at once, and is also sent when a query has found adapters.
    void adapterStateChanged();
    void pairingStatusChanged();

public slots:
    // Results of the discovery agent (public so that a test can play an agent).
    void _deviceDiscovered(const QBluetoothDeviceInfo &info);
    void _deviceUpdated(const QBluetoothDeviceInfo &info, QBluetoothDeviceInfo::Fields updatedFields);
    void _onDiscoveryFinished();
    void _onDiscoveryErrorOccurred(QBluetoothDeviceDiscoveryAgent::Error error);

private:
    // Shared by the three UUID setters; errorText needs a %1 for the rejected text.
    bool _setUuid(QBluetoothUuid &target, const QString &text, const QString &errorText);
    void _prepareDiscovery();
    void _applySelectedDevice(const QBluetoothDeviceInfo &info);
    void _updateDeviceList();
    void _refreshAvailableAdaptersAsync();
    bool _createLocalDevice(const QBluetoothAddress &address);
    void _requestHostMode(QBluetoothLocalDevice::HostMode mode);
    void _onHostModeStateChanged(QBluetoothLocalDevice::HostMode mode);

    BluetoothMode _mode = ModeClassic;
    // A copy and not a reference into _deviceList, so the choice survives when a new scan empties
    // the list.
    QBluetoothDeviceInfo _device;
    // Holds at most one entry per address. Call _updateDeviceList() after each change, or QML goes
    // on showing the old rows.
    QList<QBluetoothDeviceInfo> _deviceList;
    // The list in the form QML reads, with name, address and, where known, rssi for each device.
    QVariantList _devicesModel;
    // Null until the first startScan(); owned by this object as its QObject parent.
    QPointer<QBluetoothDeviceDiscoveryAgent> _deviceDiscoveryAgent;
    // Null until an adapter is selected, or until startScan() finds one in the cache, so test it
    // before use.
    QPointer<QBluetoothLocalDevice> _localDevice;
    // Maps with name, address and selected. Empty means either not fetched yet or none found.
    QVariantList _availableAdapters;
    QPointer<QFutureWatcher<QList<QBluetoothHostInfo>>> _adapterWatcher;
    // True from the start of an adapter query until its finished signal has been handled.
    bool _adapterRefreshPending = false;
    // Raised when a host mode change is sent and lowered by the adapter's answer; requests made in
    // between are queued.
    bool _hostModeChangePending = false;
    // Limits the power-on fallback to one running timer.
    bool _powerOnFallbackScheduled = false;
    QBluetoothLocalDevice::HostMode _pendingHostMode = QBluetoothLocalDevice::HostPoweredOff;
    // Needed beside _queuedHostMode because its initial value, powered off, is also a valid
    // request.
    bool _hasQueuedHostMode = false;
    QBluetoothLocalDevice::HostMode _queuedHostMode = QBluetoothLocalDevice::HostPoweredOff;
    short _connectedRssi = 0;
    // The three defaults describe the Nordic UART service and apply until settings, a setter or
    // the selection of a device replace them.
    QBluetoothUuid _serviceUuid = NordicUartServiceUuid;
    QBluetoothUuid _readUuid = NordicUartTxUuid;
    QBluetoothUuid _writeUuid = NordicUartRxUuid;
};
