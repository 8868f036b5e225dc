#pragma once

// The operator side of a vehicle's Open Drone ID (Remote ID) installation. It follows the
// OPEN_DRONE_ID_ARM_STATUS reports of the vehicle's transmitter and, while they keep coming (at
// most 2.5 s apart), sends once a second the operator's SYSTEM message and, as the settings ask,
// BASIC_ID, SELF_ID and OPERATOR_ID. The operator position comes from a position provider (the
// ground station's position source) or from the fixed position in the settings. For the TAKEOFF
// location type the position at arming is latched and reported for the whole flight.

#include "MOXLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

#include <functional>

class RemoteIDSettings;
class Vehicle;
struct mavlink_message_t;

MOX_DECLARE_LOGGING_CATEGORY(RemoteIDManagerLog)

/// What the ground station's position source says when the Remote ID manager asks for the
/// operator position.
struct GcsPositionReport {
    enum SourceStatus { StatusUnknown = 0, PermissionRequired = 1, WaitingForFix = 4, Active = 5 };

    bool hasObservation = false; ///< an observation no older than the asked age was returned
    QGeoCoordinate coordinate;
    int altitudeReference = -1;  ///< 2: WGS84 ellipsoid height
    int positioningError = 3;    ///< QGeoPositionInfoSource::Error; 3 NoError, 4 UpdateTimeoutError
    int sourceStatus = StatusUnknown;
    QString sourceStatusText;
};

class RemoteIDManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(bool armStatusGoodToArm READ armStatusGoodToArm NOTIFY armStatusGoodToArmChanged)
    Q_PROPERTY(QString armStatusError READ armStatusError NOTIFY armStatusErrorChanged)
    Q_PROPERTY(bool ridDeviceCommsGood READ ridDeviceCommsGood NOTIFY ridDeviceCommsGoodChanged)
    Q_PROPERTY(bool gcsPositionUsable READ gcsPositionUsable NOTIFY gcsPositionUsableChanged)
    Q_PROPERTY(bool vehicleReportsBasicIDMissing READ vehicleReportsBasicIDMissing NOTIFY vehicleReportsBasicIDMissingChanged)
    Q_PROPERTY(bool emergencyDeclared READ emergencyDeclared NOTIFY emergencyDeclaredChanged)

public:
    using GcsPositionProvider = std::function<GcsPositionReport(int consumer, int maxAgeMs)>;

    static constexpr int armStatusTimeoutMs = 2500;
    static constexpr int sendIntervalMs = 1000;

    /// settings: null takes the group of SettingsManager.
    explicit RemoteIDManager(Vehicle *vehicle, RemoteIDSettings *settings = nullptr);

    bool available() const { return _available; }
    bool armStatusGoodToArm() const { return _armStatusGoodToArm; }
    QString armStatusError() const { return _armStatusError; }
    bool ridDeviceCommsGood() const { return _ridDeviceCommsGood; }
    bool gcsPositionUsable() const { return _gcsPositionUsable; }
    bool vehicleReportsBasicIDMissing() const { return _vehicleReportsBasicIDMissing; }
    bool emergencyDeclared() const { return _emergencyDeclared; }

    /// The source of the live operator position; without one the position is never usable.
    void setGcsPositionProvider(const GcsPositionProvider &provider) { _gcsPositionProvider = provider; }

    Q_INVOKABLE void setEmergency(bool declare);

    /// Called by the vehicle for every OPEN_DRONE_ID_ARM_STATUS.
    void _handleArmStatus(const mavlink_message_t &message);

signals:
    void availableChanged();
    void armStatusGoodToArmChanged();
    void armStatusErrorChanged();
    void ridDeviceCommsGoodChanged();
    void gcsPositionUsableChanged();
    void vehicleReportsBasicIDMissingChanged();
    void emergencyDeclaredChanged();

private slots:
    void _odidTimeout();
    void _sendMessages();
    void _armedChanged(bool armed);

private:
    void _sendSystem();
    void _sendBasicID();
    void _sendSelfID();
    void _sendOperatorID();
    void _updateGcsPositionStatus(bool usable, const QString &error);
    QGeoCoordinate _liveOperatorPosition();
    bool _send(const std::function<void(uint32_t sysid, uint8_t compid, uint8_t channel, mavlink_message_t *message)> &pack);

    QPointer<Vehicle> _vehicle;
    QPointer<RemoteIDSettings> _settings;
    GcsPositionProvider _gcsPositionProvider;

    bool _available = false;
    bool _armStatusGoodToArm = false;
    QString _armStatusError;
    bool _ridDeviceCommsGood = false;
    bool _gcsPositionUsable = false;
    QString _lastPositionError;
    bool _vehicleReportsBasicIDMissing = false;
    bool _emergencyDeclared = false;
    uint32_t _targetSystem = 0;
    uint8_t _targetComponent = 0;
    bool _selfIDForced = false;
    bool _altitudeReferenceWarningGiven = false;
    QGeoCoordinate _lastUsableLivePosition;
    QGeoCoordinate _takeoffPosition;

    QTimer _odidTimeoutTimer;
    QTimer _sendMessagesTimer;
};
