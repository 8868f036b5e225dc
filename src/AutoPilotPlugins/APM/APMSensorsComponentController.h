/*
 * Gives a QML page its calibration back end: the page hands in its visual items through
 * properties, starts work through the invokable methods, and follows progress through properties
 * and their change signals. _calType is the central state, with CalibrationNone meaning idle. The
 * private slots take in vehicle text, raw MAVLink messages, command results and the answer
 * timeout, while the side flags and the three-element compass arrays hold what the page shows.
 * Since most of these fields are plain storage, C++ code that changes one also has to see that the
 * matching signal is emitted.
 */
#pragma once

// The controller of the ArduPilot sensors page: runs one calibration at a time (onboard or fast
// compass, six-position or simple accelerometer, level, gyro, pressure, compass-motor
// interference), exchanges the commands and messages with the vehicle, and drives the page's
// status log, progress bar, Next and Cancel buttons and orientation pictures.
//
// Communication-lost detection, switched off for the calibrations that keep the vehicle busy, is
// switched back on by every ending: a result, a cancel, the vehicle falling silent for
// answerTimeoutMs, and the controller's destruction (the page being left).

#include "FactPanelController.h"
#include "LinkInterface.h"
#include "MAVLinkLib.h"
#include "MOXMAVLink.h"

#include <QtCore/QTimer>
#include <QtQuick/QQuickItem>

// A forward declaration is enough because this header only holds a pointer to the type; code that
// uses its members needs the full definition.
class APMSensorsComponent;

MOX_DECLARE_LOGGING_CATEGORY(APMSensorsComponentControllerLog)
MOX_DECLARE_LOGGING_CATEGORY(APMSensorsComponentControllerVerboseLog)

#define MOX_CAL_SIDE(Side)                                                                                                           \
    Q_PROPERTY(bool orientationCal##Side##Done MEMBER _orientationCal##Side##Done NOTIFY orientationCalSidesDoneChanged)              \
    Q_PROPERTY(bool orientationCal##Side##Visible MEMBER _orientationCal##Side##Visible NOTIFY orientationCalSidesVisibleChanged)     \
    Q_PROPERTY(bool orientationCal##Side##InProgress MEMBER _orientationCal##Side##InProgress NOTIFY                                  \
                   orientationCalSidesInProgressChanged)                                                                              \
    Q_PROPERTY(bool orientationCal##Side##Rotate MEMBER _orientationCal##Side##Rotate NOTIFY orientationCalSidesRotateChanged)

class APMSensorsComponentController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *statusLog MEMBER _statusLog)
    Q_PROPERTY(QQuickItem *progressBar MEMBER _progressBar)
    Q_PROPERTY(QQuickItem *nextButton MEMBER _nextButton)
    Q_PROPERTY(QQuickItem *cancelButton MEMBER _cancelButton)
    Q_PROPERTY(QQuickItem *orientationCalAreaHelpText MEMBER _orientationCalAreaHelpText)
    Q_PROPERTY(bool compassSetupNeeded READ compassSetupNeeded NOTIFY setupNeededChanged)
    Q_PROPERTY(bool accelSetupNeeded READ accelSetupNeeded NOTIFY setupNeededChanged)
    Q_PROPERTY(bool showOrientationCalArea MEMBER _showOrientationCalArea NOTIFY showOrientationCalAreaChanged)
    MOX_CAL_SIDE(DownSide)
    MOX_CAL_SIDE(UpsideDownSide)
    MOX_CAL_SIDE(LeftSide)
    MOX_CAL_SIDE(RightSide)
    MOX_CAL_SIDE(NoseDownSide)
    MOX_CAL_SIDE(TailDownSide)
    Q_PROPERTY(bool waitingForCancel MEMBER _waitingForCancel NOTIFY waitingForCancelChanged)
    Q_PROPERTY(bool calibrationActive READ calibrationActive NOTIFY calibrationActiveChanged)
    Q_PROPERTY(bool compass1CalSucceeded READ compass1CalSucceeded NOTIFY compass1CalSucceededChanged)
    Q_PROPERTY(bool compass2CalSucceeded READ compass2CalSucceeded NOTIFY compass2CalSucceededChanged)
    Q_PROPERTY(bool compass3CalSucceeded READ compass3CalSucceeded NOTIFY compass3CalSucceededChanged)
    Q_PROPERTY(double compass1CalFitness READ compass1CalFitness NOTIFY compass1CalFitnessChanged)
    Q_PROPERTY(double compass2CalFitness READ compass2CalFitness NOTIFY compass2CalFitnessChanged)
    Q_PROPERTY(double compass3CalFitness READ compass3CalFitness NOTIFY compass3CalFitnessChanged)
    Q_PROPERTY(int answerTimeoutMs READ answerTimeoutMs WRITE setAnswerTimeoutMs NOTIFY answerTimeoutMsChanged)

public:
    /// How long a running calibration waits for any sign from the vehicle before it gives up.
    static constexpr int defaultAnswerTimeoutMs = 90000;

    // QML assigns properties after construction, so the page's items are still null while this
    // runs.
    explicit APMSensorsComponentController(QObject *parent = nullptr);
    ~APMSensorsComponentController() override;

    Q_INVOKABLE void calibrateCompass();
    // True selects the simple calibration, false the six-position one.
    Q_INVOKABLE void calibrateAccel(bool doSimpleAccelCal);
    // A float keeps about seven significant digits: a longitude of 123.456789 arrives as roughly
    // 123.456787.
    Q_INVOKABLE void calibrateCompassNorth(float lat, float lon, int mask);
    Q_INVOKABLE void calibrateGyro();
    Q_INVOKABLE void calibrateMotorInterference();
    Q_INVOKABLE void levelHorizon();
    Q_INVOKABLE void calibratePressure();
    Q_INVOKABLE void cancelCalibration();
    Q_INVOKABLE void nextClicked();
    Q_INVOKABLE bool usingUDPLink() const;

    // This and accelSetupNeeded share setupNeededChanged, so one emission makes QML evaluate both
    // again.
    bool compassSetupNeeded() const;
    bool accelSetupNeeded() const;
    // Derived from _calType instead of stored, so the two cannot disagree. Bindings stay stale,
    // though, unless calibrationActiveChanged is emitted whenever _calType moves to or from
    // CalibrationNone.
    bool calibrationActive() const { return _calType != MOXMAVLink::CalibrationNone; }
    // Neither a property nor invokable, so this is for C++ callers; QML gets the type from the
    // argument of calibrationComplete.
    MOXMAVLink::CalibrationType calibrationType() const { return _calType; }
    // Compass numbers start at 1 but array indexes at 0, so compass 3 is element 2. The same shift
    // applies to the fitness getters.
    bool compass1CalSucceeded() const { return _rgCompassCalSucceeded[0]; }
    bool compass2CalSucceeded() const { return _rgCompassCalSucceeded[1]; }
    bool compass3CalSucceeded() const { return _rgCompassCalSucceeded[2]; }
    // The stored float is widened to double without gaining precision: a fitness of 0.1f reads as
    // about 0.100000001, so compare against limits, not for equality.
    double compass1CalFitness() const { return _rgCompassCalFitness[0]; }
    double compass2CalFitness() const { return _rgCompassCalFitness[1]; }
    double compass3CalFitness() const { return _rgCompassCalFitness[2]; }
    // The timer's interval is the only copy of this setting. A new QTimer has interval 0, so
    // defaultAnswerTimeoutMs counts only once it has been put into the timer.
    int answerTimeoutMs() const { return _answerTimer.interval(); }
    void setAnswerTimeoutMs(int ms);
    bool waitingForCancel() const { return _waitingForCancel; }

signals:
    void showOrientationCalAreaChanged();
    // One signal serves the same flag of all six sides, so a group of flags can be changed first
    // and announced once.
    void orientationCalSidesDoneChanged();
    void orientationCalSidesVisibleChanged();
    void orientationCalSidesInProgressChanged();
    void orientationCalSidesRotateChanged();
    void resetStatusTextArea();
    void waitingForCancelChanged();
    void calibrationActiveChanged();
    void setupNeededChanged();
    void calibrationComplete(MOXMAVLink::CalibrationType calType);
    // The compass properties are read-only with no MEMBER, so Qt never emits these signals by
    // itself; code that writes the arrays has to.
    void compass1CalSucceededChanged(bool compass1CalSucceeded);
    void compass2CalSucceededChanged(bool compass2CalSucceeded);
    void compass3CalSucceededChanged(bool compass3CalSucceeded);
    void compass1CalFitnessChanged(double compass1CalFitness);
    void compass2CalFitnessChanged(double compass2CalFitness);
    void compass3CalFitnessChanged(double compass3CalFitness);
    void setAllCalButtonsEnabled(bool enabled);
    void answerTimeoutMsChanged();

private slots:
    void _handleTextMessage(uint sysid, int componentid, int severity, const QString &text, const QString &description);
    // MAVLink decoders do not check the message id, so it must be matched before the message goes
    // to a handler that decodes one particular payload.
    void _mavlinkMessageReceived(LinkInterface *link, const mavlink_message_t &message);
    void _mavCommandResult(uint vehicleId, int component, int command, int result, int failureCode);
    void _answerTimedOut();

private:
    enum class StopReason { SuccessShowLog, Success, Failed, Cancelled };

    void _appendStatusLog(const QString &text);
    // There is one _calType for all calibrations, so starting a second while one runs would
    // overwrite the type that incoming answers are judged by.
    void _beginCalibration(MOXMAVLink::CalibrationType type);
    void _finishCalibration(StopReason reason);
    void _startAnswerWatch();
    // The timeout measures silence, not total duration: with the default 90000 ms, an answer 80 s
    // into a calibration moves the deadline to 170 s.
    void _noteVehicleAnswer();
    void _setCommunicationLostEnabled(bool enabled);
    /// Tells the vehicle to stop its onboard compass calibration unless a cancel is already pending.
    void _stopOnboardCompassCalibration(bool showError);
    void _connectCommandResults();
    void _disconnectCalibrationSignals();
    void _markAllSidesDone();
    void _resetSides(bool visible);
    void _handleAccelCalVehiclePos(int position);
    void _handleCommandAck(const mavlink_message_t &message);
    void _handleMagCalProgress(const mavlink_message_t &message);
    void _handleMagCalReport(const mavlink_message_t &message);
    void _refreshCalibrationParameters();
    void _restoreCompassCalFit();
    void _setButtonEnabled(QQuickItem *button, bool enabled);
    void _setProgress(double value);
    void _setHelpText(const QString &text);
    void _setShowOrientationCalArea(bool show);
    void _setWaitingForCancel(bool waiting);
    // Omitted parameters go out as 0, and only the first four can be set here. showError has no
    // default, so each caller has to decide.
    void _sendCommand(int command, bool showError, float p1 = 0, float p2 = 0, float p3 = 0, float p4 = 0);
    Fact *_fact(const QString &name) const;

    APMSensorsComponent *_sensorsComponent = nullptr;

    // These five stay null until the page assigns them, so code using them must allow for null.
    QQuickItem *_statusLog = nullptr;
    QQuickItem *_progressBar = nullptr;
    QQuickItem *_nextButton = nullptr;
    QQuickItem *_cancelButton = nullptr;
    QQuickItem *_orientationCalAreaHelpText = nullptr;

    bool _showOrientationCalArea = false;
    MOXMAVLink::CalibrationType _calType = MOXMAVLink::CalibrationNone;

    bool _magCalStartAcknowledged = false;
    bool _cancelThenStart = false;
    // One bit per compass, lowest bit first: a mask of 5 (binary 101) means compasses 1 and 3.
    uint8_t _compassCalMask = 0;
    // Three slots, so a compass id taken from a message must be below 3 before it is used as an
    // index. Add the values up in an int: three compasses at 100 make 300, which a uint8_t would
    // wrap to 44.
    uint8_t _rgCompassCalProgress[3] = {};
    // Kept apart from success because a compass can finish and still fail: complete is then true
    // and succeeded false.
    bool _rgCompassCalComplete[3] = {};
    bool _rgCompassCalSucceeded[3] = {};
    float _rgCompassCalFitness[3] = {};

    // These names must fit the pattern MOX_CAL_SIDE pastes together: MOX_CAL_SIDE(DownSide) binds
    // orientationCalDownSideDone to _orientationCalDownSideDone. A new side needs one macro line
    // and four fields. Assigning a field directly from C++ emits nothing.
    bool _orientationCalDownSideDone = false;
    bool _orientationCalUpsideDownSideDone = false;
    bool _orientationCalLeftSideDone = false;
    bool _orientationCalRightSideDone = false;
    bool _orientationCalNoseDownSideDone = false;
    bool _orientationCalTailDownSideDone = false;
    bool _orientationCalDownSideVisible = false;
    bool _orientationCalUpsideDownSideVisible = false;
    bool _orientationCalLeftSideVisible = false;
    bool _orientationCalRightSideVisible = false;
    bool _orientationCalNoseDownSideVisible = false;
    bool _orientationCalTailDownSideVisible = false;
    bool _orientationCalDownSideInProgress = false;
    bool _orientationCalUpsideDownSideInProgress = false;
    bool _orientationCalLeftSideInProgress = false;
    bool _orientationCalRightSideInProgress = false;
    bool _orientationCalNoseDownSideInProgress = false;
    bool _orientationCalTailDownSideInProgress = false;
    bool _orientationCalDownSideRotate = false;
    bool _orientationCalUpsideDownSideRotate = false;
    bool _orientationCalLeftSideRotate = false;
    bool _orientationCalRightSideRotate = false;
    bool _orientationCalNoseDownSideRotate = false;
    bool _orientationCalTailDownSideRotate = false;

    bool _waitingForCancel = false;
    // Tells whether _previousCompassCalFitness holds a value to put back; the number alone cannot,
    // as it starts at 0.
    bool _restoreCompassCalFitness = false;
    float _previousCompassCalFitness = 0;

    /// Communication-lost detection as this controller left it (switched off by us: to restore).
    bool _communicationLostSwitchedOff = false;
    // A member, so it dies with the controller and cannot fire afterwards.
    QTimer _answerTimer;
    // Keeping the handles allows each connection to be dropped on its own. Disconnecting an empty
    // or already disconnected handle just returns false.
    QMetaObject::Connection _messageConnection;
    QMetaObject::Connection _textConnection;
    QMetaObject::Connection _commandResultConnection;
};

#undef MOX_CAL_SIDE
