/*
 * Drives a wizard from a fixed table: a row of _steps names a stick function, an instruction, a
 * handler for incoming channel values and a handler for the next button, and _stepIndex holds the
 * current row. Values enter through two slots that both feed _processChannelValues, button clicks
 * through the invokable methods. The outcome sits in two protected arrays, one indexed by channel
 * and one by stick function, which a subclass loads and stores through two pure virtual methods.
 * QML reads per-function properties that have no fields of their own, so changes to the arrays
 * need the matching _emit call.
 */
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
    // Per stick function: whether a channel drives it, its value after the direction is applied,
    // its direction and dead band; and whether the optional functions take part.
    Q_PROPERTY(bool rollChannelMapped READ rollChannelMapped NOTIFY rollChannelMappedChanged)
    Q_PROPERTY(int adjustedRollChannelValue READ adjustedRollChannelValue NOTIFY adjustedRollChannelValueChanged)
    Q_PROPERTY(int rollChannelReversed READ rollChannelReversed NOTIFY rollChannelReversedChanged)
    Q_PROPERTY(int rollDeadband READ rollDeadband NOTIFY rollDeadbandChanged)
    Q_PROPERTY(bool pitchChannelMapped READ pitchChannelMapped NOTIFY pitchChannelMappedChanged)
    Q_PROPERTY(int adjustedPitchChannelValue READ adjustedPitchChannelValue NOTIFY adjustedPitchChannelValueChanged)
    Q_PROPERTY(int pitchChannelReversed READ pitchChannelReversed NOTIFY pitchChannelReversedChanged)
    Q_PROPERTY(int pitchDeadband READ pitchDeadband NOTIFY pitchDeadbandChanged)
    Q_PROPERTY(bool yawChannelMapped READ yawChannelMapped NOTIFY yawChannelMappedChanged)
    Q_PROPERTY(int adjustedYawChannelValue READ adjustedYawChannelValue NOTIFY adjustedYawChannelValueChanged)
    Q_PROPERTY(int yawChannelReversed READ yawChannelReversed NOTIFY yawChannelReversedChanged)
    Q_PROPERTY(int yawDeadband READ yawDeadband NOTIFY yawDeadbandChanged)
    Q_PROPERTY(bool throttleChannelMapped READ throttleChannelMapped NOTIFY throttleChannelMappedChanged)
    Q_PROPERTY(int adjustedThrottleChannelValue READ adjustedThrottleChannelValue NOTIFY adjustedThrottleChannelValueChanged)
    Q_PROPERTY(int throttleChannelReversed READ throttleChannelReversed NOTIFY throttleChannelReversedChanged)
    Q_PROPERTY(int throttleDeadband READ throttleDeadband NOTIFY throttleDeadbandChanged)
    Q_PROPERTY(bool pitchExtensionChannelMapped READ pitchExtensionChannelMapped NOTIFY pitchExtensionChannelMappedChanged)
    Q_PROPERTY(int adjustedPitchExtensionChannelValue READ adjustedPitchExtensionChannelValue NOTIFY adjustedPitchExtensionChannelValueChanged)
    Q_PROPERTY(int pitchExtensionChannelReversed READ pitchExtensionChannelReversed NOTIFY pitchExtensionChannelReversedChanged)
    Q_PROPERTY(int pitchExtensionDeadband READ pitchExtensionDeadband NOTIFY pitchExtensionDeadbandChanged)
    Q_PROPERTY(bool rollExtensionChannelMapped READ rollExtensionChannelMapped NOTIFY rollExtensionChannelMappedChanged)
    Q_PROPERTY(int adjustedRollExtensionChannelValue READ adjustedRollExtensionChannelValue NOTIFY adjustedRollExtensionChannelValueChanged)
    Q_PROPERTY(int rollExtensionChannelReversed READ rollExtensionChannelReversed NOTIFY rollExtensionChannelReversedChanged)
    Q_PROPERTY(int rollExtensionDeadband READ rollExtensionDeadband NOTIFY rollExtensionDeadbandChanged)
    Q_PROPERTY(bool additionalAxis1ChannelMapped READ additionalAxis1ChannelMapped NOTIFY additionalAxis1ChannelMappedChanged)
    Q_PROPERTY(int adjustedAdditionalAxis1ChannelValue READ adjustedAdditionalAxis1ChannelValue NOTIFY adjustedAdditionalAxis1ChannelValueChanged)
    Q_PROPERTY(int additionalAxis1ChannelReversed READ additionalAxis1ChannelReversed NOTIFY additionalAxis1ChannelReversedChanged)
    Q_PROPERTY(int additionalAxis1Deadband READ additionalAxis1Deadband NOTIFY additionalAxis1DeadbandChanged)
    Q_PROPERTY(bool additionalAxis2ChannelMapped READ additionalAxis2ChannelMapped NOTIFY additionalAxis2ChannelMappedChanged)
    Q_PROPERTY(int adjustedAdditionalAxis2ChannelValue READ adjustedAdditionalAxis2ChannelValue NOTIFY adjustedAdditionalAxis2ChannelValueChanged)
    Q_PROPERTY(int additionalAxis2ChannelReversed READ additionalAxis2ChannelReversed NOTIFY additionalAxis2ChannelReversedChanged)
    Q_PROPERTY(int additionalAxis2Deadband READ additionalAxis2Deadband NOTIFY additionalAxis2DeadbandChanged)
    Q_PROPERTY(bool additionalAxis3ChannelMapped READ additionalAxis3ChannelMapped NOTIFY additionalAxis3ChannelMappedChanged)
    Q_PROPERTY(int adjustedAdditionalAxis3ChannelValue READ adjustedAdditionalAxis3ChannelValue NOTIFY adjustedAdditionalAxis3ChannelValueChanged)
    Q_PROPERTY(int additionalAxis3ChannelReversed READ additionalAxis3ChannelReversed NOTIFY additionalAxis3ChannelReversedChanged)
    Q_PROPERTY(int additionalAxis3Deadband READ additionalAxis3Deadband NOTIFY additionalAxis3DeadbandChanged)
    Q_PROPERTY(bool additionalAxis4ChannelMapped READ additionalAxis4ChannelMapped NOTIFY additionalAxis4ChannelMappedChanged)
    Q_PROPERTY(int adjustedAdditionalAxis4ChannelValue READ adjustedAdditionalAxis4ChannelValue NOTIFY adjustedAdditionalAxis4ChannelValueChanged)
    Q_PROPERTY(int additionalAxis4ChannelReversed READ additionalAxis4ChannelReversed NOTIFY additionalAxis4ChannelReversedChanged)
    Q_PROPERTY(int additionalAxis4Deadband READ additionalAxis4Deadband NOTIFY additionalAxis4DeadbandChanged)
    Q_PROPERTY(bool additionalAxis5ChannelMapped READ additionalAxis5ChannelMapped NOTIFY additionalAxis5ChannelMappedChanged)
    Q_PROPERTY(int adjustedAdditionalAxis5ChannelValue READ adjustedAdditionalAxis5ChannelValue NOTIFY adjustedAdditionalAxis5ChannelValueChanged)
    Q_PROPERTY(int additionalAxis5ChannelReversed READ additionalAxis5ChannelReversed NOTIFY additionalAxis5ChannelReversedChanged)
    Q_PROPERTY(int additionalAxis5Deadband READ additionalAxis5Deadband NOTIFY additionalAxis5DeadbandChanged)
    Q_PROPERTY(bool additionalAxis6ChannelMapped READ additionalAxis6ChannelMapped NOTIFY additionalAxis6ChannelMappedChanged)
    Q_PROPERTY(int adjustedAdditionalAxis6ChannelValue READ adjustedAdditionalAxis6ChannelValue NOTIFY adjustedAdditionalAxis6ChannelValueChanged)
    Q_PROPERTY(int additionalAxis6ChannelReversed READ additionalAxis6ChannelReversed NOTIFY additionalAxis6ChannelReversedChanged)
    Q_PROPERTY(int additionalAxis6Deadband READ additionalAxis6Deadband NOTIFY additionalAxis6DeadbandChanged)
    Q_PROPERTY(bool pitchExtensionEnabled READ pitchExtensionEnabled NOTIFY pitchExtensionEnabledChanged)
    Q_PROPERTY(bool rollExtensionEnabled READ rollExtensionEnabled NOTIFY rollExtensionEnabledChanged)
    Q_PROPERTY(bool additionalAxis1Enabled READ additionalAxis1Enabled NOTIFY additionalAxis1EnabledChanged)
    Q_PROPERTY(bool additionalAxis2Enabled READ additionalAxis2Enabled NOTIFY additionalAxis2EnabledChanged)
    Q_PROPERTY(bool additionalAxis3Enabled READ additionalAxis3Enabled NOTIFY additionalAxis3EnabledChanged)
    Q_PROPERTY(bool additionalAxis4Enabled READ additionalAxis4Enabled NOTIFY additionalAxis4EnabledChanged)
    Q_PROPERTY(bool additionalAxis5Enabled READ additionalAxis5Enabled NOTIFY additionalAxis5EnabledChanged)
    Q_PROPERTY(bool additionalAxis6Enabled READ additionalAxis6Enabled NOTIFY additionalAxis6EnabledChanged)

public:
    // The values serve as array indices and as the int passed to the accessors below, so they must
    // stay contiguous from 0 with stickFunctionMax last. A new function also needs its own
    // properties, getters and signals, since QML sees a separate set of names per function.
    enum StickFunction {
        stickFunctionRoll = 0,
        stickFunctionPitch,
        stickFunctionYaw,
        stickFunctionThrottle,
        // From here on, values 4 to 11, the functions are optional and have an enabled property.
        // Inserting a required function after this point would break that split.
        stickFunctionPitchExtension,
        stickFunctionRollExtension,
        stickFunctionAdditionalAxis1,
        stickFunctionAdditionalAxis2,
        stickFunctionAdditionalAxis3,
        stickFunctionAdditionalAxis4,
        stickFunctionAdditionalAxis5,
        stickFunctionAdditionalAxis6,
        // The count, 12, which sizes _functionChannel. It is also the default of
        // ChannelCalibration::function, where it marks a channel without a function. As an index
        // it is one too far, and at() throws on it.
        stickFunctionMax,
    };

    // Sizes the per-channel arrays, so valid channel indices run from 0 to 17.
    static constexpr int maxChannelCount = 18;
    // One past the last index, so it cannot be mistaken for a real channel. Compare against it
    // before indexing, because _channels.at(18) throws.
    static constexpr int noChannel = maxChannelCount;
    // Has to match the rows written for _steps: with fewer rows the rest would be zero-filled
    // entries with null handlers, with more the definition would not compile.
    static constexpr int stepCount = 27;

    // The channel's number is its index in _channels, not a member. A default object is a channel
    // with no function, not reversed and with an empty range of 0 to 0.
    struct ChannelCalibration {
        StickFunction function = stickFunctionMax;
        bool reversed = false;
        int rcMin = 0;
        int rcMax = 0;
        int rcTrim = 0;
        int deadband = 0;
    };

    // While this constructor runs, virtual calls do not reach a subclass, and the two pure virtual
    // methods must not be called at all. Limits that a subclass sets take effect after it returns.
    explicit RemoteControlCalibrationController(QObject *parent = nullptr);
    ~RemoteControlCalibrationController() override;

    // Exposed as CONSTANT, with no notify signal, so QML keeps the value it read first. A subclass
    // that wants limits other than 1000 and 2000 has to set them before QML binds to them.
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
    // Has no field of its own, so whatever changes the state it depends on must also emit
    // oneSidedButtonVisibleChanged, or the button in QML stays as it was.
    bool oneSidedButtonVisible() const;
    // Starts at -1, outside the table rows 0 to 26. It is not a property, so QML cannot bind to
    // it.
    int stepIndex() const { return _stepIndex; }

    /// Per stick function (0-11): whether a channel drives it, its adjusted value, direction and dead band.
    bool channelMapped(int function) const;
    // Depends on both the incoming value and the channel's direction, so it can change with new
    // input and with a new calibration.
    int adjustedChannelValue(int function) const;
    // Returns int although the notify signals carry a bool. A QML binding calls the getter again
    // on notify and sees this int, while a C++ slot connected to the signal sees the bool.
    int channelReversed(int function) const;
    int deadband(int function) const;
    // Not virtual itself: the place for a subclass to decide is _stickFunctionEnabled, which takes
    // the enum.
    bool stickFunctionEnabled(int function) const;
    QString stickFunctionName(int function) const;

    // The wrappers from here to additionalAxis6Enabled exist because a Q_PROPERTY getter takes no
    // arguments. They hold no logic and pass a fixed function to the accessors above, so a change
    // in behaviour belongs there.
    bool rollChannelMapped() const { return channelMapped(stickFunctionRoll); }
    int adjustedRollChannelValue() const { return adjustedChannelValue(stickFunctionRoll); }
    int rollChannelReversed() const { return channelReversed(stickFunctionRoll); }
    int rollDeadband() const { return deadband(stickFunctionRoll); }
    bool pitchChannelMapped() const { return channelMapped(stickFunctionPitch); }
    int adjustedPitchChannelValue() const { return adjustedChannelValue(stickFunctionPitch); }
    int pitchChannelReversed() const { return channelReversed(stickFunctionPitch); }
    int pitchDeadband() const { return deadband(stickFunctionPitch); }
    bool yawChannelMapped() const { return channelMapped(stickFunctionYaw); }
    int adjustedYawChannelValue() const { return adjustedChannelValue(stickFunctionYaw); }
    int yawChannelReversed() const { return channelReversed(stickFunctionYaw); }
    int yawDeadband() const { return deadband(stickFunctionYaw); }
    bool throttleChannelMapped() const { return channelMapped(stickFunctionThrottle); }
    int adjustedThrottleChannelValue() const { return adjustedChannelValue(stickFunctionThrottle); }
    int throttleChannelReversed() const { return channelReversed(stickFunctionThrottle); }
    int throttleDeadband() const { return deadband(stickFunctionThrottle); }
    bool pitchExtensionChannelMapped() const { return channelMapped(stickFunctionPitchExtension); }
    int adjustedPitchExtensionChannelValue() const { return adjustedChannelValue(stickFunctionPitchExtension); }
    int pitchExtensionChannelReversed() const { return channelReversed(stickFunctionPitchExtension); }
    int pitchExtensionDeadband() const { return deadband(stickFunctionPitchExtension); }
    bool rollExtensionChannelMapped() const { return channelMapped(stickFunctionRollExtension); }
    int adjustedRollExtensionChannelValue() const { return adjustedChannelValue(stickFunctionRollExtension); }
    int rollExtensionChannelReversed() const { return channelReversed(stickFunctionRollExtension); }
    int rollExtensionDeadband() const { return deadband(stickFunctionRollExtension); }
    bool additionalAxis1ChannelMapped() const { return channelMapped(stickFunctionAdditionalAxis1); }
    int adjustedAdditionalAxis1ChannelValue() const { return adjustedChannelValue(stickFunctionAdditionalAxis1); }
    int additionalAxis1ChannelReversed() const { return channelReversed(stickFunctionAdditionalAxis1); }
    int additionalAxis1Deadband() const { return deadband(stickFunctionAdditionalAxis1); }
    bool additionalAxis2ChannelMapped() const { return channelMapped(stickFunctionAdditionalAxis2); }
    int adjustedAdditionalAxis2ChannelValue() const { return adjustedChannelValue(stickFunctionAdditionalAxis2); }
    int additionalAxis2ChannelReversed() const { return channelReversed(stickFunctionAdditionalAxis2); }
    int additionalAxis2Deadband() const { return deadband(stickFunctionAdditionalAxis2); }
    bool additionalAxis3ChannelMapped() const { return channelMapped(stickFunctionAdditionalAxis3); }
    int adjustedAdditionalAxis3ChannelValue() const { return adjustedChannelValue(stickFunctionAdditionalAxis3); }
    int additionalAxis3ChannelReversed() const { return channelReversed(stickFunctionAdditionalAxis3); }
    int additionalAxis3Deadband() const { return deadband(stickFunctionAdditionalAxis3); }
    bool additionalAxis4ChannelMapped() const { return channelMapped(stickFunctionAdditionalAxis4); }
    int adjustedAdditionalAxis4ChannelValue() const { return adjustedChannelValue(stickFunctionAdditionalAxis4); }
    int additionalAxis4ChannelReversed() const { return channelReversed(stickFunctionAdditionalAxis4); }
    int additionalAxis4Deadband() const { return deadband(stickFunctionAdditionalAxis4); }
    bool additionalAxis5ChannelMapped() const { return channelMapped(stickFunctionAdditionalAxis5); }
    int adjustedAdditionalAxis5ChannelValue() const { return adjustedChannelValue(stickFunctionAdditionalAxis5); }
    int additionalAxis5ChannelReversed() const { return channelReversed(stickFunctionAdditionalAxis5); }
    int additionalAxis5Deadband() const { return deadband(stickFunctionAdditionalAxis5); }
    bool additionalAxis6ChannelMapped() const { return channelMapped(stickFunctionAdditionalAxis6); }
    int adjustedAdditionalAxis6ChannelValue() const { return adjustedChannelValue(stickFunctionAdditionalAxis6); }
    int additionalAxis6ChannelReversed() const { return channelReversed(stickFunctionAdditionalAxis6); }
    int additionalAxis6Deadband() const { return deadband(stickFunctionAdditionalAxis6); }
    bool pitchExtensionEnabled() const { return stickFunctionEnabled(stickFunctionPitchExtension); }
    bool rollExtensionEnabled() const { return stickFunctionEnabled(stickFunctionRollExtension); }
    bool additionalAxis1Enabled() const { return stickFunctionEnabled(stickFunctionAdditionalAxis1); }
    bool additionalAxis2Enabled() const { return stickFunctionEnabled(stickFunctionAdditionalAxis2); }
    bool additionalAxis3Enabled() const { return stickFunctionEnabled(stickFunctionAdditionalAxis3); }
    bool additionalAxis4Enabled() const { return stickFunctionEnabled(stickFunctionAdditionalAxis4); }
    bool additionalAxis5Enabled() const { return stickFunctionEnabled(stickFunctionAdditionalAxis5); }
    bool additionalAxis6Enabled() const { return stickFunctionEnabled(stickFunctionAdditionalAxis6); }

    // Returns a reference into _channels, so it shows later changes and lasts as long as the
    // controller. The index is checked: noChannel or a negative number throws std::out_of_range
    // instead of reading outside the array.
    const ChannelCalibration &channelCalibration(int channel) const { return _channels.at(channel); }
    // Goes from function to channel, the reverse of channelCalibration(channel).function. Check
    // the result against noChannel before passing it to channelCalibration.
    int functionChannel(StickFunction function) const { return _functionChannel.at(function); }

    Q_INVOKABLE void cancelButtonClicked();
    // One entry point serves the whole wizard: what a click does depends on the current row, whose
    // next member is the handler.
    Q_INVOKABLE void nextButtonClicked();
    Q_INVOKABLE void oneSidedButtonClicked();
    // Invokable and virtual, so a call from QML ends up in a subclass's override. An override that
    // still wants the base behaviour has to call it explicitly.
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
    // Not the notify signal of a property: the number of channels is known only at run time, so
    // the index travels with the value and a listener has to pick out its own channel.
    void rawChannelValueChanged(int channel, int value);
    // The signals are split by function and by aspect so that a change re-evaluates few bindings:
    // a new roll value leaves bindings on pitch or on a dead band alone.
    void rollChannelMappedChanged(bool mapped);
    void adjustedRollChannelValueChanged(int value);
    void rollChannelReversedChanged(bool reversed);
    void rollDeadbandChanged(int deadband);
    void pitchChannelMappedChanged(bool mapped);
    void adjustedPitchChannelValueChanged(int value);
    void pitchChannelReversedChanged(bool reversed);
    void pitchDeadbandChanged(int deadband);
    void yawChannelMappedChanged(bool mapped);
    void adjustedYawChannelValueChanged(int value);
    void yawChannelReversedChanged(bool reversed);
    void yawDeadbandChanged(int deadband);
    void throttleChannelMappedChanged(bool mapped);
    void adjustedThrottleChannelValueChanged(int value);
    void throttleChannelReversedChanged(bool reversed);
    void throttleDeadbandChanged(int deadband);
    void pitchExtensionChannelMappedChanged(bool mapped);
    void adjustedPitchExtensionChannelValueChanged(int value);
    void pitchExtensionChannelReversedChanged(bool reversed);
    void pitchExtensionDeadbandChanged(int deadband);
    void rollExtensionChannelMappedChanged(bool mapped);
    void adjustedRollExtensionChannelValueChanged(int value);
    void rollExtensionChannelReversedChanged(bool reversed);
    void rollExtensionDeadbandChanged(int deadband);
    void additionalAxis1ChannelMappedChanged(bool mapped);
    void adjustedAdditionalAxis1ChannelValueChanged(int value);
    void additionalAxis1ChannelReversedChanged(bool reversed);
    void additionalAxis1DeadbandChanged(int deadband);
    void additionalAxis2ChannelMappedChanged(bool mapped);
    void adjustedAdditionalAxis2ChannelValueChanged(int value);
    void additionalAxis2ChannelReversedChanged(bool reversed);
    void additionalAxis2DeadbandChanged(int deadband);
    void additionalAxis3ChannelMappedChanged(bool mapped);
    void adjustedAdditionalAxis3ChannelValueChanged(int value);
    void additionalAxis3ChannelReversedChanged(bool reversed);
    void additionalAxis3DeadbandChanged(int deadband);
    void additionalAxis4ChannelMappedChanged(bool mapped);
    void adjustedAdditionalAxis4ChannelValueChanged(int value);
    void additionalAxis4ChannelReversedChanged(bool reversed);
    void additionalAxis4DeadbandChanged(int deadband);
    void additionalAxis5ChannelMappedChanged(bool mapped);
    void adjustedAdditionalAxis5ChannelValueChanged(int value);
    void additionalAxis5ChannelReversedChanged(bool reversed);
    void additionalAxis5DeadbandChanged(int deadband);
    void additionalAxis6ChannelMappedChanged(bool mapped);
    void adjustedAdditionalAxis6ChannelValueChanged(int value);
    void additionalAxis6ChannelReversedChanged(bool reversed);
    void additionalAxis6DeadbandChanged(int deadband);
    // Independent of the mapped signal: a function can take part and still have no channel.
    void pitchExtensionEnabledChanged(bool enabled);
    void rollExtensionEnabledChanged(bool enabled);
    void additionalAxis1EnabledChanged(bool enabled);
    void additionalAxis2EnabledChanged(bool enabled);
    void additionalAxis3EnabledChanged(bool enabled);
    void additionalAxis4EnabledChanged(bool enabled);
    void additionalAxis5EnabledChanged(bool enabled);
    void additionalAxis6EnabledChanged(bool enabled);
    // Belongs to no property and carries no data, so a listener that wants the result reads it
    // through the accessors.
    void calibrationCompleted();

public slots:
    // Public despite the underscore, so that an outside sender can connect. Both slots lead to the
    // same processing, so connecting both to sources of the same samples would process each sample
    // twice.
    void _rawChannelValuesChanged(const QList<int> &values) { _processChannelValues(values); }
    void _clampedChannelValuesChanged(const QList<int> &values) { _processChannelValues(values); }

protected:
    // If an override's answer changes during the object's life, QML does not notice by itself;
    // _emitEnabledChanged has to be called for that function.
    virtual bool _stickFunctionEnabled(StickFunction function) const;
    // The two storage hooks take and return nothing: data passes through the protected arrays, and
    // a failed write cannot be reported to the caller by a return value. A concrete subclass must
    // supply both.
    virtual void _saveStoredCalibrationValues() = 0;
    // Filling the arrays emits nothing, so _emitAllChannelSignals has to follow before QML shows
    // what was loaded.
    virtual void _readStoredCalibrationValues() = 0;
    /// The settle wait's clock in milliseconds; a hook so that the wait can be driven without real time.
    virtual qint64 _nowMsecs() const { return _clock.elapsed(); }

    void _validateAndAdjustCalibrationValues();
    void _resetCalibrationValues();
    // Suits a bulk change such as a load or a reset, after which the properties of several
    // functions may be out of date at once.
    void _emitAllChannelSignals();
    /// The mapped, reversed and dead-band signals of one function, with its current values.
    void _emitChannelSignals(StickFunction function);
    // Kept apart from _emitChannelSignals because the value moves with the input, while mapping,
    // direction and dead band change with the calibration.
    void _emitAdjustedValueChanged(StickFunction function);
    /// For the optional functions (pitch extension onwards): their enabled signal.
    void _emitEnabledChanged(StickFunction function);

    // These limits, the center, the thresholds and the valid bounds share one scale, so a subclass
    // with another range has to set them as a group. On a range of -32768 to 32767, for example,
    // the default move threshold of 300 would be less than 1% of the way from center to end.
    int _channelValueMin = 1000;
    int _channelValueMax = 2000;
    // Stored, not derived, so it does not follow when the limits change. The default is halfway:
    // (1000 + 2000) / 2 = 1500.
    int _channelValueCenter = 1500;
    // A distance, not a position: from the default center of 1500 it reaches to 1200 or 1800,
    // three fifths of the way to either end. Too small a value would let jitter pass for a
    // deliberate movement.
    int _stickMoveThreshold = 300;
    // Works together with _stickSettleMsecs: a stick counts as still when its value stays this
    // close for that long. Wobble between 1795 and 1805 stays within 20 units, a jump from 1800 to
    // 1850 does not.
    int _stickSettleThreshold = 20;
    // Measured with _nowMsecs() and not in samples, so the length of the wait does not depend on
    // how often values arrive.
    int _stickSettleMsecs = 1000;
    // Both bounds lie well inside the limits: by default 1300 is 300 above the minimum and 1700 is
    // 300 below the maximum.
    int _calValidMinValue = 1300;
    int _calValidMaxValue = 1700;

    std::array<ChannelCalibration, maxChannelCount> _channels{};
    // The other direction of the mapping in _channels: with yaw on channel 3,
    // _channels[3].function is stickFunctionYaw and entry 2 here is 3, so the two have to change
    // together. The braces fill the array with 0, which is a real channel, so the absence of a
    // channel has to be written as noChannel.
    std::array<int, stickFunctionMax> _functionChannel{};
    // May be smaller than maxChannelCount, in which case the entries of _channels from this index
    // on belong to no present input. Assigning it emits nothing, so the writer also has to send
    // channelCountChanged.
    int _channelCount = 0;

private:
    using InputHandler = void (RemoteControlCalibrationController::*)(StickFunction, int, int);
    using ButtonHandler = void (RemoteControlCalibrationController::*)();
    // The handlers are pointers to members, so a table shared by the instances can name them and
    // the call is made on one particular controller. An input handler is given the function along
    // with channel and value, which lets one method serve several sticks.
    struct StateMachineEntry {
        StickFunction function;
        // Passed to _instructionText together with the function, so one instruction can be reused
        // for different sticks.
        int instruction;
        // The four _input methods below have exactly this signature; changing the parameters of
        // one of them means that a row can no longer name it.
        InputHandler input;
        ButtonHandler next;
    };

    // Returns a reference into the static table, so it stays valid after a step change. The step
    // has to be 0 to 26; the initial _stepIndex of -1 is not a row.
    const StateMachineEntry &_getStateMachineEntry(int step) const;
    // Takes the list by value: QList shares its data until it is written to, so the copy is cheap
    // and can be altered here without touching the sender's list.
    void _processChannelValues(QList<int> values);
    void _setupCurrentState();
    // Has the no-argument signature of ButtonHandler, as do _saveAllTrims and _finishCalibration,
    // so a table row can name it as its next member.
    void _advanceStep();
    void _saveCurrentRawValues();
    // Receives a value but no channel, and its state is a single set of fields, so it can follow
    // one channel at a time. Values of two channels fed in turn would look like a stick that keeps
    // moving.
    bool _stickSettleComplete(int value);
    void _inputCenterWaitBegin(StickFunction function, int channel, int value);
    void _inputStickDetect(StickFunction function, int channel, int value);
    void _inputStickMin(StickFunction function, int channel, int value);
    void _inputSwitchMinMax(StickFunction function, int channel, int value);
    void _saveAllTrims();
    void _finishCalibration();
    // The flag is a notifying property, so change it through here; assigning _calibrating directly
    // would leave QML unaware.
    void _setCalibrating(bool calibrating);
    // QQuickItem has no text in its C++ interface, so the text has to go in through the item's QML
    // property.
    void _setItemText(QQuickItem *item, const QString &text);
    // The raw value is a parameter, so a value that has just arrived and a remembered one can go
    // through the same conversion. The channel selects the direction and must be a real index.
    int _adjustedValue(int channel, int raw) const;
    QString _instructionText(int instruction, StickFunction function) const;

    // Static and const, so progress and measurements have to live in the instance fields below.
    static const StateMachineEntry _steps[stepCount];

    // A snapshot that later values can be compared with: captured 1500 and latest 1850 differ by
    // 350, more than the default _stickMoveThreshold of 300.
    std::array<int, maxChannelCount> _capturedValues{};
    // Has 18 slots whatever the device reports, so a longer incoming list must not be copied past
    // the end.
    std::array<int, maxChannelCount> _latestValues{};
    // The candidate while a stick is being identified, with noChannel for none yet. It has to
    // return to noChannel between steps, or the next stick would inherit the previous stick's
    // channel.
    int _detectChannel = noChannel;
    int _stickDetectValue = 0;
    // A flag of its own because no start time can stand for "not started": 0 is a genuine reading
    // of the clock.
    bool _settleStarted = false;
    // A reading of _nowMsecs(), not the time of day: a wait begun at 4200 with the default length
    // is over at 5200.
    qint64 _settleStartMsecs = 0;
    // Has to be started before elapsed() means anything. An override of _nowMsecs takes its place
    // for the settle wait.
    QElapsedTimer _clock;

    // One before the first row, so a single advance from here gives row 0.
    int _stepIndex = -1;
    // In the usual numbering of transmitter modes, 2 puts throttle and yaw on the left stick and
    // pitch and roll on the right.
    int _transmitterMode = 2;
    bool _centeredThrottle = false;
    bool _joystickMode = false;
    bool _calibrating = false;
    bool _singleStickDisplay = false;
    // Equals the number of functions that are not optional, roll to throttle.
    int _minChannelCount = 4;
    QList<int> _stickDisplayPositions;

    // QML writes these three through MEMBER properties, so they are null from construction until
    // the page assigns them; whatever uses them earlier has to allow for that.
    QQuickItem *_statusText = nullptr;
    QQuickItem *_cancelButton = nullptr;
    QQuickItem *_nextButton = nullptr;
};
