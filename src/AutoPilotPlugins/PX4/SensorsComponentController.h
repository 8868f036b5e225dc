#pragma once

// The controller of the PX4 Sensors page: starts the gyroscope, compass, accelerometer, level
// horizon, airspeed and barometer calibrations and follows a run through the vehicle's "[cal] "
// status texts (start, sides detected and done, progress, done / failed / cancelled), cancels a
// run, and resets the sensor calibration to its defaults. Everything runs on the GUI thread.

#include "FactPanelController.h"
#include "PX4SensorsCalibrationText.h"
#include "MAVLinkLib.h"
#include "VehicleTypes.h"

#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

#include <array>

class SensorsComponentController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ActiveCalibration activeCalibration READ activeCalibration NOTIFY calibrationActiveChanged)
    Q_PROPERTY(QString calibrationLog READ calibrationLog NOTIFY calibrationLogChanged)
    Q_PROPERTY(CalibrationResult calibrationResult READ calibrationResult NOTIFY calibrationResultChanged)
    Q_PROPERTY(QString calibrationFailureText READ calibrationFailureText NOTIFY calibrationResultChanged)
    Q_PROPERTY(bool sideAlreadyDone MEMBER _sideAlreadyDone NOTIFY orientationCalSidesStateChanged)
    Q_PROPERTY(bool calibrationActive READ calibrationActive NOTIFY calibrationActiveChanged)
    Q_PROPERTY(double calibrationProgress READ calibrationProgress NOTIFY calibrationProgressChanged)
    Q_PROPERTY(bool magCalInProgress MEMBER _magCalInProgress NOTIFY calibrationActiveChanged)
    Q_PROPERTY(bool showOrientationCalArea MEMBER _showOrientationCalArea NOTIFY showOrientationCalAreaChanged)
    Q_PROPERTY(SideCalState orientationCalDownSideState MEMBER _downState NOTIFY orientationCalSidesStateChanged)
    Q_PROPERTY(SideCalState orientationCalUpsideDownSideState MEMBER _upsideDownState NOTIFY orientationCalSidesStateChanged)
    Q_PROPERTY(SideCalState orientationCalLeftSideState MEMBER _leftState NOTIFY orientationCalSidesStateChanged)
    Q_PROPERTY(SideCalState orientationCalRightSideState MEMBER _rightState NOTIFY orientationCalSidesStateChanged)
    Q_PROPERTY(SideCalState orientationCalNoseDownSideState MEMBER _noseDownState NOTIFY orientationCalSidesStateChanged)
    Q_PROPERTY(SideCalState orientationCalTailDownSideState MEMBER _tailDownState NOTIFY orientationCalSidesStateChanged)
    Q_PROPERTY(bool orientationCalDownSideVisible MEMBER _downVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalUpsideDownSideVisible MEMBER _upsideDownVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalLeftSideVisible MEMBER _leftVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalRightSideVisible MEMBER _rightVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalNoseDownSideVisible MEMBER _noseDownVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool orientationCalTailDownSideVisible MEMBER _tailDownVisible NOTIFY orientationCalSidesVisibleChanged)
    Q_PROPERTY(bool waitingForCancel MEMBER _waitingForCancel NOTIFY waitingForCancelChanged)
    Q_PROPERTY(bool largeVehicleCalibrationPending READ largeVehicleCalibrationPending NOTIFY largeVehicleCalibrationPendingChanged)

public:
    enum SideCalState { SideCalStateIdle = 0, SideCalStateIncomplete = 1, SideCalStateInProgress = 2, SideCalStateCompleted = 3 };
    Q_ENUM(SideCalState)
    enum ActiveCalibration {
        ActiveCalibrationNone = 0,
        ActiveCalibrationCompass = 1,
        ActiveCalibrationGyro = 2,
        ActiveCalibrationAccel = 3,
        ActiveCalibrationLevel = 4,
        ActiveCalibrationAirspeed = 5,
        ActiveCalibrationBaro = 6,
    };
    Q_ENUM(ActiveCalibration)
    enum CalibrationResult { CalibrationResultNone = 0, CalibrationResultSuccess = 1, CalibrationResultFailed = 2 };
    Q_ENUM(CalibrationResult)

    explicit SensorsComponentController(QObject *parent = nullptr);

    Q_INVOKABLE void calibrateCompass();
    Q_INVOKABLE void calibrateGyro();
    Q_INVOKABLE void calibrateAccel();
    Q_INVOKABLE void calibrateLevel();
    Q_INVOKABLE void calibrateAirspeed();
    Q_INVOKABLE void calibrateBaro();
    /// The compass calibration of a vehicle too large to turn: the vehicle's true heading in
    /// degrees (0 is north) and its own position give the expected field.
    Q_INVOKABLE void calibrateCompassLargeVehicle(double headingDegrees);
    Q_INVOKABLE void cancelCalibration();
    Q_INVOKABLE void resetFactoryParameters();
    /// True when the vehicle's primary link is a UDP link.
    Q_INVOKABLE bool usingUDPLink() const;
    /// The sensor's chip and bus from its PX4 device id; empty for 0.
    Q_INVOKABLE QString deviceDescription(int deviceId) const;

    ActiveCalibration activeCalibration() const;
    bool calibrationActive() const { return activeCalibration() != ActiveCalibrationNone; }
    QString calibrationLog() const { return _log.join(QLatin1Char('\n')); }
    CalibrationResult calibrationResult() const { return _result; }
    QString calibrationFailureText() const { return _failureText; }
    double calibrationProgress() const { return _progress; }
    bool showOrientationCalArea() const { return _showOrientationCalArea; }
    bool waitingForCancel() const { return _waitingForCancel; }
    bool sideAlreadyDone() const { return _sideAlreadyDone; }
    bool largeVehicleCalibrationPending() const { return _largeVehicleTimer.isActive(); }
    static constexpr int largeVehicleCalibrationTimeoutMs = 5000;
    /// How long a cancel waits for the vehicle to report the end of the run before the run is
    /// given up as failed, so the page can be closed again.
    static constexpr int cancelTimeoutMs = 15000;
    void setCancelTimeout(int milliseconds) { _cancelTimer.setInterval(milliseconds); }
    SideCalState sideState(PX4SensorsCalibrationText::Side side) const;
    bool sideVisible(PX4SensorsCalibrationText::Side side) const;

signals:
    void showOrientationCalAreaChanged();
    void orientationCalSidesStateChanged();
    void orientationCalSidesVisibleChanged();
    void calibrationLogChanged();
    void calibrationResultChanged();
    void waitingForCancelChanged();
    void magCalComplete();
    void calibrationActiveChanged();
    void calibrationProgressChanged();
    void inlineCalibrationFinished(bool success, const QString &message);
    void largeVehicleCalibrationFinished(bool success, const QString &message);
    void largeVehicleCalibrationPendingChanged();
    /// The vehicle answered a calibration start with a refusal; `message` says what it answered.
    void calibrationStartRefused(const QString &message);

private slots:
    void _handleUASTextMessage(uint uasId, int compId, int severity, const QString &text, const QString &description);
    void _handleParametersReset(bool success);
    void _handleLargeVehicleCalibrationMessage(uint uasId, int compId, int severity, const QString &text, const QString &description);
    void _handleLargeVehicleCommandResult(uint vehicleId, int targetComponent, int command, int ackResult, int failureCode);
    void _largeVehicleCalibrationTimedOut();
    void _cancelTimedOut();
    void _sendCancel();
    void _handleStartAcknowledgement(const mavlink_message_t &message);

private:
    enum class Outcome { Success, Failed, Cancelled };

    void _startRun(int calibrationType);
    void _endRun(Outcome outcome);
    void _handleStart(const QString &sensor);
    void _appendLog(const QString &line);
    void _setProgress(double progress);
    void _setAllSides(SideCalState state);
    void _setSidesVisible(int sideMask);
    SideCalState *_sideStateSlot(PX4SensorsCalibrationText::Side side);
    int _magnetometerSideMask() const;
    void _refreshCalibrationParameters();
    void _clearInProgressFlags();
    void _stopWaitingForLargeVehicle();
    static void _cancelResultHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                                     VehicleTypes::MavCmdResultFailureCode_t failureCode);

    bool _magCalInProgress = false;
    bool _gyroCalInProgress = false;
    bool _accelCalInProgress = false;
    bool _levelCalInProgress = false;
    bool _airspeedCalInProgress = false;
    bool _baroCalInProgress = false;

    SideCalState _downState = SideCalStateIdle;
    SideCalState _upsideDownState = SideCalStateIdle;
    SideCalState _leftState = SideCalStateIdle;
    SideCalState _rightState = SideCalStateIdle;
    SideCalState _noseDownState = SideCalStateIdle;
    SideCalState _tailDownState = SideCalStateIdle;
    bool _downVisible = false;
    bool _upsideDownVisible = false;
    bool _leftVisible = false;
    bool _rightVisible = false;
    bool _noseDownVisible = false;
    bool _tailDownVisible = false;

    bool _showOrientationCalArea = false;
    bool _sideAlreadyDone = false;
    bool _waitingForCancel = false;
    bool _startPending = false;      ///< a start was sent and neither its refusal nor the run has come
    bool _startAnswered = true;      ///< the start's final acknowledgement has come (or none is awaited)
    bool _cancelDeferred = false;    ///< a cancel waits for the start's acknowledgement before it is sent
    bool _unsupportedVersion = false;
    QStringList _log;
    double _progress = 0.0;
    CalibrationResult _result = CalibrationResultNone;
    QString _failureText;
    QString _lastPlainText;
    QTimer _largeVehicleTimer;
    QTimer _cancelTimer;
    QTimer _deferredCancelTimer;
};
