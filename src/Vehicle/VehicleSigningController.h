#pragma once

// Switches MAVLink 2 signing on or off for one vehicle with a named key: sends SETUP_SIGNING over
// the vehicle's primary link, retransmits it (a bounded number of times) until the link's signing
// controller confirms or fails the change, follows the primary link when it changes and publishes
// the channel's signing status to QML. No key value is ever logged or shown; the link layer keeps
// SETUP_SIGNING out of telemetry logs and sends it to the vehicle's own endpoint only.

#include "MOXLoggingCategory.h"
#include "SigningController.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

class LinkInterface;
class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(VehicleSigningControllerLog)

class VehicleSigningController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(SigningStatus signingStatus READ signingStatus NOTIFY signingStatusChanged)

public:
    static constexpr int retryIntervalMs = 1500;
    /// Retransmissions of one enable or disable; the link's controller fails the operation on its
    /// own after SigningController::operationTimeoutMs, this only caps what goes on the air.
    static constexpr int maxRetransmissions = 4;

    explicit VehicleSigningController(Vehicle *vehicle);
    ~VehicleSigningController() override;

    SigningStatus signingStatus() const { return _status; }

    Q_INVOKABLE void enable(const QString &keyName);
    Q_INVOKABLE void disable();

signals:
    void signingStatusChanged();
    void signingFailed(const SigningFailure &info);

private slots:
    void _onPrimaryLinkChanged();
    void _onSigningStateChanged();
    void _onSigningAlertRaised(const QString &detail);
    void _onSigningConfirmed(const QString &confirmedKey);
    void _onSigningFailed(const SigningFailure &failure);
    void _onRetryTimer();

private:
    LinkInterface *_activeLink(const char *operation) const;
    bool _sendSetupSigning(LinkInterface *link, const QByteArray &key);
    void _attachSigningController(SigningController *controller);
    void _connectOneShotResults();
    void _clearPending();

    Vehicle *_vehicle = nullptr;
    QPointer<SigningController> _controller;
    QTimer _retryTimer;
    QByteArray _pendingKey;
    bool _pendingEnable = false;
    int _retransmissions = 0;
    SigningStatus _status;
    QList<QMetaObject::Connection> _oneShotConnections;
};
