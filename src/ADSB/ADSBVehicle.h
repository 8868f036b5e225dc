#pragma once

// One aircraft of the ADS-B traffic list. Every record that carries its address is merged into its
// fields at once; the notifications that let views redraw go out at most once per second per
// aircraft (a change of the alert state passes at once), the rest wait for the manager's next
// flush.

#include "ADSB.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

MOX_DECLARE_LOGGING_CATEGORY(ADSBVehicleLog)

class ADSBVehicle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(uint icaoAddress READ icaoAddress CONSTANT)
    Q_PROPERTY(QString callsign READ callsign NOTIFY callsignChanged)
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate NOTIFY coordinateChanged)
    Q_PROPERTY(double altitude READ altitude NOTIFY altitudeChanged)
    Q_PROPERTY(double heading READ heading NOTIFY headingChanged)
    Q_PROPERTY(double velocity READ velocity NOTIFY velocityChanged)
    Q_PROPERTY(double verticalVel READ verticalVel NOTIFY verticalVelChanged)
    Q_PROPERTY(quint16 squawk READ squawk NOTIFY squawkChanged)
    Q_PROPERTY(bool alert READ alert NOTIFY alertChanged)

public:
    static constexpr qint64 notifyIntervalMs = 1000;

    explicit ADSBVehicle(const ADSB::VehicleInfo_t &vehicleInfo, QObject *parent = nullptr);

    uint icaoAddress() const { return _icaoAddress; }
    QString callsign() const { return _callsign; }
    QGeoCoordinate coordinate() const { return _coordinate; }
    double altitude() const { return _coordinate.altitude(); }
    double heading() const { return _heading; }
    double velocity() const { return _velocity; }
    double verticalVel() const { return _verticalVel; }
    quint16 squawk() const { return _squawk; }
    bool alert() const { return _alert; }

    void update(const ADSB::VehicleInfo_t &vehicleInfo);
    /// Sends the notifications held back once the notify interval has passed.
    void flushPendingNotifications();

    /// Milliseconds since a record last carried this address; -1 when none has.
    qint64 lastSeenMs() const { return _lastSeen.isValid() ? _lastSeen.elapsed() : -1; }
    bool hasPendingNotifications() const { return _pendingSignals != 0; }

signals:
    void coordinateChanged();
    void callsignChanged();
    void altitudeChanged();
    void headingChanged();
    void velocityChanged();
    void verticalVelChanged();
    void squawkChanged();
    void alertChanged();

private:
    void _emitPending();

    uint32_t _icaoAddress = 0;
    QString _callsign;
    QGeoCoordinate _coordinate;
    double _heading = 0.0;
    double _velocity = 0.0;
    double _verticalVel = 0.0;
    quint16 _squawk = 0;
    bool _alert = false;
    uint32_t _pendingSignals = 0; // ADSB::AvailableInfoType bits whose notification is due
    QElapsedTimer _lastSeen;
    QElapsedTimer _lastNotified;
};
