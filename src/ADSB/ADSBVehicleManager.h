#pragma once

// The process-wide list of nearby aircraft, merged from ADSB_VEHICLE messages of every vehicle and
// from an SBS-1 feed over TCP while the "adsbServerConnectEnabled" setting is on. Aircraft are keyed
// by ICAO address and expire 120 s after they were last heard.

#include "ADSB.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

class ADSBTCPLink;
class ADSBVehicle;
class ADSBVehicleManagerSettings;
class QThread;
class QmlObjectListModel;
struct mavlink_message_t;

Q_MOC_INCLUDE("QmlObjectListModel.h")

MOX_DECLARE_LOGGING_CATEGORY(ADSBVehicleManagerLog)

class ADSBVehicleManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QmlObjectListModel *adsbVehicles READ adsbVehicles CONSTANT)

public:
    static constexpr int cleanupIntervalMs = 1000;
    static constexpr qint64 expiryMs = 120000;
    static constexpr uint maxContactAgeSeconds = 15;

    /// settings may be null (no SBS-1 feed).
    explicit ADSBVehicleManager(ADSBVehicleManagerSettings *settings, QObject *parent = nullptr);
    ~ADSBVehicleManager() override;

    /// The process-wide manager, made on first use with the settings of SettingsManager; destroyed
    /// with the application object.
    static ADSBVehicleManager *instance();

    QmlObjectListModel *adsbVehicles() const { return _adsbVehicles; }
    ADSBVehicle *vehicleForAddress(uint32_t icaoAddress) const { return _adsbVehicleMap.value(icaoAddress); }
    bool feedRunning() const { return _adsbTcpLink != nullptr; }
    /// Age after which an aircraft not heard from is removed (tests shorten it).
    void setExpiryMs(qint64 expiry) { _expiryMs = expiry; }

    /// Takes ADSB_VEHICLE; every other message is ignored.
    void mavlinkMessageReceived(const mavlink_message_t &message);

    /// Record of an ADSB_VEHICLE payload; false when the report is too old to use.
    static bool vehicleInfoFromMavlink(const mavlink_message_t &message, ADSB::VehicleInfo_t &info);

public slots:
    void adsbVehicleUpdate(const ADSB::VehicleInfo_t &vehicleInfo);

private slots:
    void _cleanupStaleVehicles();
    void _linkError(const QString &errorMsg, bool stopped);

private:
    void _start(const QString &hostAddress, quint16 port);
    void _stop();

    QPointer<ADSBVehicleManagerSettings> _settings;
    QTimer *_adsbVehicleCleanupTimer = nullptr;
    QmlObjectListModel *_adsbVehicles = nullptr;
    QMap<uint32_t, ADSBVehicle *> _adsbVehicleMap;
    ADSBTCPLink *_adsbTcpLink = nullptr;
    QThread *_adsbTcpLinkThread = nullptr;
    qint64 _expiryMs = expiryMs;
};
