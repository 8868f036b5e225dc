#pragma once

// In-flight autotuning from the user interface: MAV_CMD_DO_AUTOTUNE_ENABLE is sent and, while
// tuning runs, asked again every second; the progress value of the acknowledgements becomes a
// progress fraction and a status text. A new request is never sent while the previous one is still
// waiting for its acknowledgement, so a slow autopilot is not mistaken for a failed run.

#include "MOXLoggingCategory.h"
#include "VehicleTypes.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(AutotuneLog)

class Autotune : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool autotuneInProgress READ autotuneInProgress NOTIFY autotuneChanged)
    Q_PROPERTY(float autotuneProgress READ autotuneProgress NOTIFY autotuneChanged)
    Q_PROPERTY(QString autotuneStatus READ autotuneStatus NOTIFY autotuneChanged)

public:
    static constexpr int pollIntervalMs = 1000;

    explicit Autotune(Vehicle *vehicle);

    bool autotuneInProgress() const { return _autotuneInProgress; }
    float autotuneProgress() const { return _autotuneProgress; }
    QString autotuneStatus() const { return _autotuneStatus; }
    /// True while an enable command waits in the vehicle's command queue.
    bool requestPending() const;

    Q_INVOKABLE void autotuneRequest();

    static void ackHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                           VehicleTypes::MavCmdResultFailureCode_t failureCode);
    static void progressHandler(void *progressHandlerData, int compId, const mavlink_command_ack_t &ack);

public slots:
    /// Sends the enable command once, unless the previous one still waits for its answer.
    void sendMavlinkRequest();

signals:
    void autotuneChanged();

private:
    void _handleAckStatus(uint8_t progress);
    void _handleAckFailure();
    void _handleAckError(uint8_t result);
    void _stopRun();

    Vehicle *_vehicle = nullptr;
    bool _autotuneInProgress = false;
    float _autotuneProgress = 0.0f;
    QString _autotuneStatus;
    bool _disarmMessageDisplayed = false;
    QTimer _pollTimer;
};
