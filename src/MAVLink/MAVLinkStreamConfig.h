#pragma once

// Raises the rates of a few MAVLink messages of one vehicle (live tuning) and puts them back
// afterwards. One MAV_CMD_SET_MESSAGE_INTERVAL request at a time goes out through a callback;
// the sequence moves on when the vehicle acknowledges it, whatever the result, and also when
// no acknowledgement comes within ackTimeoutMs (a lost acknowledgement never stalls it). First
// every message changed earlier is restored to its default rate, then the new rates are set.
//
// Use from a vehicle: construct with a callback that sends command 511 (param 1 message id,
// param 2 interval in µs, 0 = default) to the default component, and call
// onSetMessageIntervalAck for every COMMAND_ACK of command 511, including the command queue's
// own failure report when it gives up.

#include "MOXLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>

#include <functional>

class QTimer;

MOX_DECLARE_LOGGING_CATEGORY(MAVLinkStreamConfigLog)

class MAVLinkStreamConfig : public QObject
{
    Q_OBJECT

public:
    enum StreamConfigState { Idle = 0, RestoringDefaults = 1, Configuring = 2 };

    using SetMessageIntervalCb = std::function<void(int messageId, int intervalUs)>;
    using DesiredRates = QList<QPair<int, int>>;  ///< (message id, interval µs)

    explicit MAVLinkStreamConfig(SetMessageIntervalCb callback, QObject *parent = nullptr);
    ~MAVLinkStreamConfig() override;

    void requestRates(const DesiredRates &rates);
    void requestDefaults();
    void onSetMessageIntervalAck();

    StreamConfigState state() const { return _state; }
    QList<int> changedIds() const { return _changedIds; }
    /// How long a request may stay unanswered before the sequence moves on.
    void setAckTimeoutMs(int milliseconds);

    static constexpr int defaultAckTimeoutMs = 5000;

private:
    void _restoreNextDefault();
    void _setNextState();
    void _send(int messageId, int intervalUs);

    SetMessageIntervalCb _setMessageIntervalCb;
    StreamConfigState _state = Idle;
    DesiredRates _desiredRates;
    QList<int> _changedIds;
    int _nextState = 0;
    DesiredRates _nextDesiredRates;
    QTimer *_ackTimer = nullptr;
};
