#pragma once

// Guides the user through moving each stick and switch of a transmitter or joystick, detects which
// input channel drives which stick function and records each channel's range, trim, direction and
// dead band. Subclasses supply the value range, thresholds and where the result is stored.

#include "../FactSystem/FactPanelController.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtQuick/QQuickItem>

#include <array>

MOX_DECLARE_LOGGING_CATEGORY(RemoteControlCalibrationControllerLog)

class RemoteControlCalibrationController : public FactPanelController
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *statusText MEMBER _statusText)
    Q_PROPERTY(QQuickItem *cancelButton MEMBER _cancelButton)
    Q_PROPERTY(QQuickItem *nextButton MEMBER _nextButton)
    Q_PROPERTY(int minChannelCount MEMBER _minChannelCount CONSTANT)
    Q_PROPERTY(int channelValueMin READ channelValueMin CONSTANT)
    Q_PROPERTY(int channelValueMax READ channelValueMax CONSTANT)
    Q_PROPERTY(int channelCount READ channelCount NOTIFY channelCountChanged)
    Q_PROPERTY(QList<int> stickDisplayPositions READ stickDisplayPositions NOTIFY stickDisplayPositionsChanged)
    Q_PROPERTY(bool centeredThrottle READ centeredThrottle WRITE setCenteredThrottle NOTIFY centeredThrottleChanged)
    Q_PROPERTY(int transmitterMode READ transmitterMode WRITE setTransmitterMode NOTIFY transmitterModeChanged)
    Q_PROPERTY(bool joystickMode READ joystickMode WRITE setJoystickMode NOTIFY joystickModeChanged)
    Q_PROPERTY(bool calibrating READ calibrating NOTIFY calibratingChanged)
    Q_PROPERTY(bool singleStickDisplay READ singleStickDisplay NOTIFY singleStickDisplayChanged)
    Q_PROPERTY(bool oneSidedButtonVisible READ oneSidedButtonVisible NOTIFY oneSidedButtonVisibleChanged)

public:
    enum StickFunction {
        stickFunctionRoll = 0,
        stickFunctionPitch,
        stickFunctionYaw,
        stickFunctionThrottle,
        stickFunctionPitchExtension,
        stickFunctionRollExtension,
        stickFunctionAdditionalAxis1,
        stickFunctionAdditionalAxis2,
        stickFunctionAdditionalAxis3,
        stickFunctionAdditionalAxis4,
        stickFunctionAdditionalAxis5,
        stickFunctionAdditionalAxis6,
        stickFunctionMax,
    };

    static constexpr int maxChannelCount = 18;
    static constexpr int noChannel = maxChannelCount;
    static constexpr int stepCount = 27;

    struct ChannelCalibration {
        StickFunction function = stickFunctionMax;
        bool reversed = false;
        int rcMin = 0;
        int rcMax = 0;
        int rcTrim = 0;
        int deadband = 0;
    };

    explicit RemoteControlCalibrationController(QObject *parent = nullptr);
    ~RemoteControlCalibrationController() override;

    int channelValueMin() const { return _channelValueMin; }
    int channelValueMax() const { return _channelValueMax; }
    int channelCount() const { return _channelCount; }
    QList<int> stickDisplayPositions() const { return _stickDisplayPositions; }
    bool centeredThrottle() const { return _centeredThrottle; }
    void setCenteredThrottle(bool centered);
    int transmitterMode() const { return _transmitterMode; }
    void setTransmitterMode(int mode);
    bool joystickMode() const { return _joystickMode; }
    void setJoystickMode(bool joystickMode);
    bool calibrating() const { return _calibrating; }
    bool singleStickDisplay() const { return _singleStickDisplay; }
    bool oneSidedButtonVisible() const;
    int stepIndex() const { return _stepIndex; }

    /// Per stick function (0-11): whether a channel drives it, its adjusted value, direction and dead band.
    Q_INVOKABLE bool channelMapped(int function) const;
    Q_INVOKABLE int adjustedChannelValue(int function) const;
    Q_INVOKABLE int channelReversed(int function) const;
    Q_INVOKABLE int deadband(int function) const;
    Q_INVOKABLE bool stickFunctionEnabled(int function) const;
    Q_INVOKABLE QString stickFunctionName(int function) const;

    const ChannelCalibration &channelCalibration(int channel) const { return _channels.at(channel); }
    int functionChannel(StickFunction function) const { return _functionChannel.at(function); }

    Q_INVOKABLE void cancelButtonClicked();
    Q_INVOKABLE void nextButtonClicked();
    Q_INVOKABLE void oneSidedButtonClicked();
    Q_INVOKABLE virtual void start();
    Q_INVOKABLE void copyTrims();

signals:
    void channelCountChanged(int channelCount);
    void stickDisplayPositionsChanged();
    void centeredThrottleChanged(bool centeredThrottle);
    void transmitterModeChanged();
    void joystickModeChanged(bool joystickMode);
    void calibratingChanged(bool calibrating);
    void singleStickDisplayChanged(bool singleStickDisplay);
    void oneSidedButtonVisibleChanged(bool visible);
    void rawChannelValueChanged(int channel, int value);
    /// One signal for every per-function change: mapping, direction, dead band or adjusted value.
    void channelFunctionChanged(int function);
    void calibrationCompleted();

public slots:
    void _rawChannelValuesChanged(const QList<int> &values) { _processChannelValues(values); }
    void _clampedChannelValuesChanged(const QList<int> &values) { _processChannelValues(values); }

protected:
    virtual bool _stickFunctionEnabled(StickFunction function) const;
    virtual void _saveStoredCalibrationValues() = 0;
    virtual void _readStoredCalibrationValues() = 0;
    /// The settle wait's clock in milliseconds; a hook so that the wait can be driven without real time.
    virtual qint64 _nowMsecs() const { return _clock.elapsed(); }

    void _validateAndAdjustCalibrationValues();
    void _resetCalibrationValues();
    void _emitAllChannelSignals();

    int _channelValueMin = 1000;
    int _channelValueMax = 2000;
    int _channelValueCenter = 1500;
    int _stickMoveThreshold = 300;
    int _stickSettleThreshold = 20;
    int _stickSettleMsecs = 1000;
    int _calValidMinValue = 1300;
    int _calValidMaxValue = 1700;

    std::array<ChannelCalibration, maxChannelCount> _channels{};
    std::array<int, stickFunctionMax> _functionChannel{};
    int _channelCount = 0;

private:
    using InputHandler = void (RemoteControlCalibrationController::*)(StickFunction, int, int);
    using ButtonHandler = void (RemoteControlCalibrationController::*)();
    struct StateMachineEntry {
        StickFunction function;
        int instruction;
        InputHandler input;
        ButtonHandler next;
    };

    const StateMachineEntry &_getStateMachineEntry(int step) const;
    void _processChannelValues(QList<int> values);
    void _setupCurrentState();
    void _advanceStep();
    void _saveCurrentRawValues();
    bool _stickSettleComplete(int value);
    void _inputCenterWaitBegin(StickFunction function, int channel, int value);
    void _inputStickDetect(StickFunction function, int channel, int value);
    void _inputStickMin(StickFunction function, int channel, int value);
    void _inputSwitchMinMax(StickFunction function, int channel, int value);
    void _saveAllTrims();
    void _finishCalibration();
    void _setCalibrating(bool calibrating);
    void _setItemText(QQuickItem *item, const QString &text);
    int _adjustedValue(int channel, int raw) const;
    QString _instructionText(int instruction, StickFunction function) const;

    static const StateMachineEntry _steps[stepCount];

    std::array<int, maxChannelCount> _capturedValues{};
    std::array<int, maxChannelCount> _latestValues{};
    int _detectChannel = noChannel;
    int _stickDetectValue = 0;
    bool _settleStarted = false;
    qint64 _settleStartMsecs = 0;
    QElapsedTimer _clock;

    int _stepIndex = -1;
    int _transmitterMode = 2;
    bool _centeredThrottle = false;
    bool _joystickMode = false;
    bool _calibrating = false;
    bool _singleStickDisplay = false;
    int _minChannelCount = 4;
    QList<int> _stickDisplayPositions;

    QQuickItem *_statusText = nullptr;
    QQuickItem *_cancelButton = nullptr;
    QQuickItem *_nextButton = nullptr;
};
