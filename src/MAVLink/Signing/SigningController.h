#pragma once

// MAVLink 2 signing on one link's channel. It installs a key for a vehicle and waits until
// the vehicle proves (a signed HEARTBEAT that verifies) that it signs with the same key, turns
// signing off again once the vehicle stops signing, watches every received frame (detecting
// keys that vehicles already use, counting bad signatures) and reports state, confirmations,
// failures and alerts. The SETUP_SIGNING exchange itself is sent by the vehicle's signing
// control (see packSetupSigning); this controller only decides whether the change took effect.
//
// A link creates its controller when it takes its channel and keeps it for as long as the link
// object lives; when the link gives its channel back the controller is retired (signing
// removed, every later operation refused), so holders never see a dangling controller.
//
// Signing is per channel: on a link that carries more than one vehicle, signing one of them
// would drop the unsigned traffic of the others, so an enable is refused while another vehicle
// was heard on the link in the last otherVehicleWindowMs.

#include "MAVLinkFrame.h"
#include "MOXLoggingCategory.h"
#include "SigningChannel.h"

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QRecursiveMutex>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <optional>

class QTimer;

MOX_DECLARE_LOGGING_CATEGORY(SigningControllerLog)

class SigningStatus
{
    Q_GADGET
    QML_VALUE_TYPE(signingStatus)
    Q_PROPERTY(State state MEMBER state)
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(bool pending READ pending)
    Q_PROPERTY(QString keyName MEMBER keyName)
    Q_PROPERTY(QString statusText MEMBER statusText)
    Q_PROPERTY(int streamCount MEMBER streamCount)

public:
    enum State { Off = 0, Enabling = 1, On = 2, Disabling = 3 };
    Q_ENUM(State)

    bool pending() const { return state == Enabling || state == Disabling; }
    bool operator==(const SigningStatus &other) const
    {
        return state == other.state && enabled == other.enabled && keyName == other.keyName && statusText == other.statusText
               && streamCount == other.streamCount;
    }

    State state = Off;
    bool enabled = false;
    QString keyName;
    QString statusText;
    int streamCount = 0;
};

class SigningFailure
{
    Q_GADGET
    QML_VALUE_TYPE(signingFailure)
    Q_PROPERTY(Reason reason MEMBER reason)
    Q_PROPERTY(QString detail MEMBER detail)

public:
    enum Reason { Timeout = 0, InitFailed = 1, VehicleUnreachable = 2 };
    Q_ENUM(Reason)

    Reason reason = Timeout;
    QString detail;
};

class SigningController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(SigningStatus::State state READ state NOTIFY stateChanged)

public:
    explicit SigningController(uint8_t channel, QObject *parent = nullptr);
    ~SigningController() override;

    uint8_t channelNumber() const { return _channelNumber; }
    SigningChannel &channel() { return _channel; }

    SigningStatus::State state() const;
    SigningStatus statusInfo() const;

    std::optional<SigningFailure> tryBeginEnable(uint32_t vehicleId, const QString &keyName, QByteArrayView key);
    std::optional<SigningFailure> tryBeginDisable(uint32_t vehicleId);
    void cancelOperation(const QString &detail);

    /// Every frame of the channel that completed parsing; accepted is false for a frame
    /// rejected for its signature. True when key detection activated a key on the channel.
    bool checkIncoming(bool accepted, const mavlink_message_t &message);

    bool activate(QByteArrayView key, const QString &keyName);
    bool deactivate();
    /// The link gave its channel back: signing is removed and every later operation refused.
    void retire();
    bool isRetired() const { return _retired; }

    /// Packs SETUP_SIGNING for a vehicle on this controller's channel (a zero key turns
    /// signing off): the frame carries the full target system, initial timestamp at least the channel's.
    bool packSetupSigning(uint32_t ownSystemId, uint8_t ownComponentId, uint32_t vehicleId, uint8_t vehicleComponentId,
                          QByteArrayView key, mavlink_message_t &message);

    static constexpr int operationTimeoutMs = 5000;
    static constexpr int tickMs = 1000;
    static constexpr int badSignatureThreshold = 3;
    static constexpr int otherVehicleWindowMs = 10000;

signals:
    void stateChanged();
    void keyAutoDetected(const QString &keyName);
    void alertRaised(const QString &detail);
    void signingConfirmed(const QString &keyName);
    void signingFailed(const SigningFailure &failure);

private:
    enum class Operation { None, Enable, Disable };

    void _handleFsmFrameLocked(const mavlink_message_t &message);
    void _confirmLocked();
    void _failLocked(SigningFailure::Reason reason, const QString &text, bool forced);
    void _completeDisableLocked();
    void _clearPendingLocked(bool withSignals = true);
    void _onTimeout();
    void _updateTickTimer();
    void _noteVehicle(const mavlink_message_t &message);
    QList<uint32_t> _otherVehicles(uint32_t vehicleId) const;
    /// Runs on the controller's thread: directly when already there, queued otherwise.
    void _post(std::function<void()> function);

    const uint8_t _channelNumber;
    SigningChannel _channel;
    mutable QRecursiveMutex _mutex;
    Operation _operation = Operation::None;
    uint32_t _pendingVehicleId = 0;
    QString _pendingKeyName;
    QByteArray _pendingKey;
    bool _unsignedHeartbeatSeen = false;
    QTimer *_timeoutTimer = nullptr;
    QTimer *_tickTimer = nullptr;
    int _badSignatureCount = 0;
    bool _alerted = false;
    // Every received frame is checked: these let the check skip the mutex while no operation is
    // pending and no bad signature has been counted since the last good frame.
    std::atomic<bool> _operationPending{false};
    std::atomic<bool> _badSignatureStreak{false};
    uint8_t _lastStatus = 0;
    bool _retired = false;
    QHash<uint32_t, qint64> _vehiclesHeard;  ///< vehicle system id → last heartbeat (monotonic ms)
    QElapsedTimer _clock;
};

Q_DECLARE_METATYPE(SigningFailure)
