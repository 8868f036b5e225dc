/*
 * Walks the user through a radio or joystick calibration as a table of steps, learning which
 * channel carries a stick function and that channel's limits, trim, deadband and direction.
 * Channel values arrive in _processChannelValues, which stores them, sends signals and, while
 * calibrating, hands them one channel at a time to the current step's input handler. A handler or
 * the Next button moves the step on, and _setupCurrentState then shows the instruction and takes a
 * new snapshot of the raw values. _channels and _functionChannel hold the same mapping in both
 * directions and must agree. Finishing and cancelling both end in cancelButtonClicked.
 */
#include "RemoteControlCalibrationController.h"

#include "../MAVLink/MOXMAVLink.h"
#include "../Vehicle/Vehicle.h"
#include "../Vehicle/VehicleNotices.h"

#include <QtCore/QSettings>

#include <cstdlib>

MOX_LOGGING_CATEGORY(RemoteControlCalibrationControllerLog, "RemoteControl.RemoteControlCalibrationController")

namespace {

// The change signals of each stick function, in the order of StickFunction.
const std::array<void (RemoteControlCalibrationController::*)(bool), 12> mappedSignals = {
    &RemoteControlCalibrationController::rollChannelMappedChanged,
    &RemoteControlCalibrationController::pitchChannelMappedChanged,
    &RemoteControlCalibrationController::yawChannelMappedChanged,
    &RemoteControlCalibrationController::throttleChannelMappedChanged,
    &RemoteControlCalibrationController::pitchExtensionChannelMappedChanged,
    &RemoteControlCalibrationController::rollExtensionChannelMappedChanged,
    &RemoteControlCalibrationController::additionalAxis1ChannelMappedChanged,
    &RemoteControlCalibrationController::additionalAxis2ChannelMappedChanged,
    &RemoteControlCalibrationController::additionalAxis3ChannelMappedChanged,
    &RemoteControlCalibrationController::additionalAxis4ChannelMappedChanged,
    &RemoteControlCalibrationController::additionalAxis5ChannelMappedChanged,
    &RemoteControlCalibrationController::additionalAxis6ChannelMappedChanged,
};
// Indexed by StickFunction like mappedSignals. The arrays have a fixed size, so an entry left out
// would still compile and leave a null member pointer to be called; a new function needs an entry
// in each table at its enum position.
const std::array<void (RemoteControlCalibrationController::*)(int), 12> adjustedValueSignals = {
    &RemoteControlCalibrationController::adjustedRollChannelValueChanged,
    &RemoteControlCalibrationController::adjustedPitchChannelValueChanged,
    &RemoteControlCalibrationController::adjustedYawChannelValueChanged,
    &RemoteControlCalibrationController::adjustedThrottleChannelValueChanged,
    &RemoteControlCalibrationController::adjustedPitchExtensionChannelValueChanged,
    &RemoteControlCalibrationController::adjustedRollExtensionChannelValueChanged,
    &RemoteControlCalibrationController::adjustedAdditionalAxis1ChannelValueChanged,
    &RemoteControlCalibrationController::adjustedAdditionalAxis2ChannelValueChanged,
    &RemoteControlCalibrationController::adjustedAdditionalAxis3ChannelValueChanged,
    &RemoteControlCalibrationController::adjustedAdditionalAxis4ChannelValueChanged,
    &RemoteControlCalibrationController::adjustedAdditionalAxis5ChannelValueChanged,
    &RemoteControlCalibrationController::adjustedAdditionalAxis6ChannelValueChanged,
};
const std::array<void (RemoteControlCalibrationController::*)(bool), 12> reversedSignals = {
    &RemoteControlCalibrationController::rollChannelReversedChanged,
    &RemoteControlCalibrationController::pitchChannelReversedChanged,
    &RemoteControlCalibrationController::yawChannelReversedChanged,
    &RemoteControlCalibrationController::throttleChannelReversedChanged,
    &RemoteControlCalibrationController::pitchExtensionChannelReversedChanged,
    &RemoteControlCalibrationController::rollExtensionChannelReversedChanged,
    &RemoteControlCalibrationController::additionalAxis1ChannelReversedChanged,
    &RemoteControlCalibrationController::additionalAxis2ChannelReversedChanged,
    &RemoteControlCalibrationController::additionalAxis3ChannelReversedChanged,
    &RemoteControlCalibrationController::additionalAxis4ChannelReversedChanged,
    &RemoteControlCalibrationController::additionalAxis5ChannelReversedChanged,
    &RemoteControlCalibrationController::additionalAxis6ChannelReversedChanged,
};
const std::array<void (RemoteControlCalibrationController::*)(int), 12> deadbandSignals = {
    &RemoteControlCalibrationController::rollDeadbandChanged,
    &RemoteControlCalibrationController::pitchDeadbandChanged,
    &RemoteControlCalibrationController::yawDeadbandChanged,
    &RemoteControlCalibrationController::throttleDeadbandChanged,
    &RemoteControlCalibrationController::pitchExtensionDeadbandChanged,
    &RemoteControlCalibrationController::rollExtensionDeadbandChanged,
    &RemoteControlCalibrationController::additionalAxis1DeadbandChanged,
    &RemoteControlCalibrationController::additionalAxis2DeadbandChanged,
    &RemoteControlCalibrationController::additionalAxis3DeadbandChanged,
    &RemoteControlCalibrationController::additionalAxis4DeadbandChanged,
    &RemoteControlCalibrationController::additionalAxis5DeadbandChanged,
    &RemoteControlCalibrationController::additionalAxis6DeadbandChanged,
};
// Starts at Pitch Extension, not at Roll, because the four flight functions have no such signal.
// The index is the function minus stickFunctionPitchExtension, so Roll Extension is 1 and
// Additional Axis 1 is 2.
const std::array<void (RemoteControlCalibrationController::*)(bool), 8> enabledSignals = {
    &RemoteControlCalibrationController::pitchExtensionEnabledChanged,
    &RemoteControlCalibrationController::rollExtensionEnabledChanged,
    &RemoteControlCalibrationController::additionalAxis1EnabledChanged,
    &RemoteControlCalibrationController::additionalAxis2EnabledChanged,
    &RemoteControlCalibrationController::additionalAxis3EnabledChanged,
    &RemoteControlCalibrationController::additionalAxis4EnabledChanged,
    &RemoteControlCalibrationController::additionalAxis5EnabledChanged,
    &RemoteControlCalibrationController::additionalAxis6EnabledChanged,
};

} // namespace

using RCC = RemoteControlCalibrationController;

namespace {

// Group and key are used for both reading and writing the mode; changing either one makes a stored
// choice fall back to mode 2.
constexpr const char *settingsGroup = "RadioCalibration";
constexpr const char *transmitterModeKey = "TransmitterMode";

// Positive is right or up, negative is left or down, 0 is centred. For "throttle up" (instruction
// 1), mode 1 gives 0, 0, 0, 1, the right stick up, and mode 2 gives 0, 1, 0, 0, the left stick up.
struct StickPositions {
    int values[4][4]; // per transmitter mode: left X, left Y, right X, right Y
};

// Stick positions per instruction (0-15) while the throttle rests in the centre, then at the bottom.
constexpr StickPositions centeredPositions[16] = {
    {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    {{{0, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}}},
    {{{0, 0, 0, -1}, {0, -1, 0, 0}, {0, 0, 0, -1}, {0, -1, 0, 0}}},
    {{{1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}}},
    {{{-1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 0, -1, 0}, {0, 0, -1, 0}}},
    {{{0, 0, 1, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}},
    {{{0, 0, -1, 0}, {0, 0, -1, 0}, {-1, 0, 0, 0}, {-1, 0, 0, 0}}},
    {{{0, 1, 0, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 1}}},
    {{{0, -1, 0, 0}, {0, 0, 0, -1}, {0, -1, 0, 0}, {0, 0, 0, -1}}},
    {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    {{{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}},
    {{{0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}}},
    {{{-1, 0, 0, 0}, {-1, 0, 0, 0}, {-1, 0, 0, 0}, {-1, 0, 0, 0}}},
    {{{0, -1, 0, 0}, {0, -1, 0, 0}, {0, -1, 0, 0}, {0, -1, 0, 0}}},
    {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
};

// Same rows as above, with the throttle stick drawn at the bottom while another stick moves: "yaw
// right" (3) in mode 2 is 1, -1, 0, 0, so the left stick is right and down together. Rows 11 to 14
// are equal in both tables because they picture a single extension stick, not a transmitter.
constexpr StickPositions lowThrottlePositions[16] = {
    {{{0, 0, 0, -1}, {0, -1, 0, 0}, {0, 0, 0, -1}, {0, -1, 0, 0}}},
    {{{0, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}}},
    {{{0, 0, 0, -1}, {0, -1, 0, 0}, {0, 0, 0, -1}, {0, -1, 0, 0}}},
    {{{1, 0, 0, -1}, {1, -1, 0, 0}, {0, 0, 1, -1}, {0, -1, 1, 0}}},
    {{{-1, 0, 0, -1}, {-1, -1, 0, 0}, {0, 0, -1, -1}, {0, -1, -1, 0}}},
    {{{0, 0, 1, -1}, {0, -1, 1, 0}, {1, 0, 0, -1}, {1, -1, 0, 0}}},
    {{{0, 0, -1, -1}, {0, -1, -1, 0}, {-1, 0, 0, -1}, {-1, -1, 0, 0}}},
    {{{0, 1, 0, -1}, {0, -1, 0, 1}, {0, 1, 0, -1}, {0, -1, 0, 1}}},
    {{{0, -1, 0, -1}, {0, -1, 0, -1}, {0, -1, 0, -1}, {0, -1, 0, -1}}},
    {{{0, 0, 0, -1}, {0, -1, 0, 0}, {0, 0, 0, -1}, {0, -1, 0, 0}}},
    {{{0, 0, 0, -1}, {0, -1, 0, 0}, {0, 0, 0, -1}, {0, -1, 0, 0}}},
    {{{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}},
    {{{0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}}},
    {{{-1, 0, 0, 0}, {-1, 0, 0, 0}, {-1, 0, 0, 0}, {-1, 0, 0, 0}}},
    {{{0, -1, 0, 0}, {0, -1, 0, 0}, {0, -1, 0, 0}, {0, -1, 0, 0}}},
    {{{0, 0, 0, -1}, {0, -1, 0, 0}, {0, 0, 0, -1}, {0, -1, 0, 0}}},
};

// Returns a mode from 1 to 4 whatever is stored. A missing key gives the default 2, text that is
// no number becomes 0 and so 2, and a stored 7 also gives 2.
int readStoredTransmitterMode()
{
    QSettings settings;
    settings.beginGroup(settingsGroup);
    const int mode = settings.value(transmitterModeKey, 2).toInt();
    return (mode < 1 || mode > 4) ? 2 : mode;
}

} // namespace

// One row per step: stick function, instruction number, handler for channel values, handler for
// the Next button. stickFunctionMax marks a step tied to no function, a null value handler ignores
// input, and a null Next handler disables the button. The order matters: a function's detect step
// must precede its minimum step, which looks up the channel found there, and the switch step must
// follow the sticks because it works on the channels still unmapped.
const RCC::StateMachineEntry RCC::_steps[RCC::stepCount] = {
    {stickFunctionMax, 0, &RCC::_inputCenterWaitBegin, &RCC::_saveAllTrims},
    {stickFunctionThrottle, 1, &RCC::_inputStickDetect, nullptr},
    {stickFunctionThrottle, 2, &RCC::_inputStickMin, nullptr},
    {stickFunctionYaw, 3, &RCC::_inputStickDetect, nullptr},
    {stickFunctionYaw, 4, &RCC::_inputStickMin, nullptr},
    {stickFunctionRoll, 5, &RCC::_inputStickDetect, nullptr},
    {stickFunctionRoll, 6, &RCC::_inputStickMin, nullptr},
    {stickFunctionPitch, 7, &RCC::_inputStickDetect, nullptr},
    {stickFunctionPitch, 8, &RCC::_inputStickMin, nullptr},
    {stickFunctionPitchExtension, 12, &RCC::_inputStickDetect, nullptr},
    {stickFunctionPitchExtension, 14, &RCC::_inputStickMin, nullptr},
    {stickFunctionRollExtension, 11, &RCC::_inputStickDetect, nullptr},
    {stickFunctionRollExtension, 13, &RCC::_inputStickMin, nullptr},
    {stickFunctionAdditionalAxis1, 11, &RCC::_inputStickDetect, nullptr},
    {stickFunctionAdditionalAxis1, 13, &RCC::_inputStickMin, nullptr},
    {stickFunctionAdditionalAxis2, 11, &RCC::_inputStickDetect, nullptr},
    {stickFunctionAdditionalAxis2, 13, &RCC::_inputStickMin, nullptr},
    {stickFunctionAdditionalAxis3, 11, &RCC::_inputStickDetect, nullptr},
    {stickFunctionAdditionalAxis3, 13, &RCC::_inputStickMin, nullptr},
    {stickFunctionAdditionalAxis4, 11, &RCC::_inputStickDetect, nullptr},
    {stickFunctionAdditionalAxis4, 13, &RCC::_inputStickMin, nullptr},
    {stickFunctionAdditionalAxis5, 11, &RCC::_inputStickDetect, nullptr},
    {stickFunctionAdditionalAxis5, 13, &RCC::_inputStickMin, nullptr},
    {stickFunctionAdditionalAxis6, 11, &RCC::_inputStickDetect, nullptr},
    {stickFunctionAdditionalAxis6, 13, &RCC::_inputStickMin, nullptr},
    {stickFunctionMax, 10, &RCC::_inputSwitchMinMax, &RCC::_advanceStep},
    {stickFunctionMax, 15, nullptr, &RCC::_finishCalibration},
};

RemoteControlCalibrationController::RemoteControlCalibrationController(QObject *parent)
    : FactPanelController(parent)
{
    _clock.start();
    // Has to lie within 1 to 4 before a step is shown, since mode minus 1 indexes the stick
    // position tables.
    _transmitterMode = readStoredTransmitterMode();
    // A rover starts with the throttle centred, which selects the other diagram table and the
    // other first instruction. Without a vehicle this starts as false.
    _centeredThrottle = _vehicle && _vehicle->rover();
    _functionChannel.fill(noChannel);
    _resetCalibrationValues();
}

// The transmitter mode is stored here and not on each change, so with several controllers alive
// the one destroyed last decides what is kept.
RemoteControlCalibrationController::~RemoteControlCalibrationController()
{
    QSettings settings;
    settings.beginGroup(settingsGroup);
    settings.setValue(transmitterModeKey, _transmitterMode);
}

// Takes an int and accepts values outside the enum; those and stickFunctionMax give "Unknown".
QString RemoteControlCalibrationController::stickFunctionName(int function) const
{
    switch (function) {
    case stickFunctionRoll: return tr("Roll");
    case stickFunctionPitch: return tr("Pitch");
    case stickFunctionYaw: return tr("Yaw");
    case stickFunctionThrottle: return tr("Throttle");
    case stickFunctionPitchExtension: return tr("Pitch Extension");
    case stickFunctionRollExtension: return tr("Roll Extension");
    case stickFunctionAdditionalAxis1: return tr("Additional Axis 1");
    case stickFunctionAdditionalAxis2: return tr("Additional Axis 2");
    case stickFunctionAdditionalAxis3: return tr("Additional Axis 3");
    case stickFunctionAdditionalAxis4: return tr("Additional Axis 4");
    case stickFunctionAdditionalAxis5: return tr("Additional Axis 5");
    case stickFunctionAdditionalAxis6: return tr("Additional Axis 6");
    default: return tr("Unknown");
    }
}

// Names without the word "Extension", because the instruction text adds it: "Pitch" becomes "Move
// the Pitch Extension stick...". The flight functions are left out since their steps use
// instructions with fixed wording. RCC::tr keeps the strings in the class's translation context.
static QString shortFunctionName(RCC::StickFunction function)
{
    switch (function) {
    case RCC::stickFunctionPitchExtension: return RCC::tr("Pitch");
    case RCC::stickFunctionRollExtension: return RCC::tr("Roll");
    case RCC::stickFunctionAdditionalAxis1: return RCC::tr("Aux 1");
    case RCC::stickFunctionAdditionalAxis2: return RCC::tr("Aux 2");
    case RCC::stickFunctionAdditionalAxis3: return RCC::tr("Aux 3");
    case RCC::stickFunctionAdditionalAxis4: return RCC::tr("Aux 4");
    case RCC::stickFunctionAdditionalAxis5: return RCC::tr("Aux 5");
    case RCC::stickFunctionAdditionalAxis6: return RCC::tr("Aux 6");
    default: return RCC::tr("Unknown");
    }
}

// The instruction number also selects the row in the stick position tables, so text and diagram
// must be changed together.
QString RemoteControlCalibrationController::_instructionText(int instruction, StickFunction function) const
{
    switch (instruction) {
    case 0:
        return _centeredThrottle
            ? tr("* Center all sticks as shown in diagram.\n* Make sure any additional axes are at a neutral position.\n* Please ensure all motor power is disconnected from the vehicle.\n* Click Next to continue")
            : tr("* Lower the Throttle stick all the way down as shown in diagram\n* Please ensure all motor power is disconnected AND all props are removed from the vehicle.\n* Click Next to continue");
    case 1: return tr("Move the Throttle stick all the way up and hold it there...");
    case 2: return tr("Move the Throttle stick all the way down and leave it there...");
    case 3: return tr("Move the Yaw stick all the way to the right and hold it there...");
    case 4: return tr("Move the Yaw stick all the way to the left and hold it there...");
    case 5: return tr("Move the Roll stick all the way to the right and hold it there...");
    case 6: return tr("Move the Roll stick all the way to the left and hold it there...");
    case 7: return tr("Move the Pitch stick all the way up and hold it there...");
    case 8: return tr("Move the Pitch stick all the way down and hold it there...");
    case 9: return tr("Allow the Pitch stick to move back to center...");
    case 10: return tr("Move all the transmitter switches and/or dials back and forth to their extreme positions.");
    case 11:
    // Instructions 11 and 12 share this text and differ in the diagram: 11 shows the stick to the
    // right, 12 shows it up. 13 and 14 are the matching left and down pictures.
    case 12: return tr("Move the %1 Extension stick to its high value position and hold it there...").arg(shortFunctionName(function));
    case 13:
    case 14: return tr("* Move the %1 Extension stick to its low value position and hold it there...\n* Select 'One-Sided' for controls like gamepad triggers.").arg(shortFunctionName(function));
    case 15: return tr("All settings have been captured. Click Next to write the new parameters to your board.");
    default: return QString();
    }
}

// Returns a valid reference for a bad index too, falling back to the first step with a warning, so
// callers need no check of their own.
const RCC::StateMachineEntry &RemoteControlCalibrationController::_getStateMachineEntry(int step) const
{
    if (step < 0 || step >= stepCount) {
        qCWarning(RemoteControlCalibrationControllerLog) << "Bad step value" << step;
        return _steps[0];
    }
    return _steps[step];
}

// Affects the diagram and the first instruction the next time a step is set up; the step on screen
// is not redrawn.
void RemoteControlCalibrationController::setCenteredThrottle(bool centered)
{
    if (centered != _centeredThrottle) {
        _centeredThrottle = centered;
        emit centeredThrottleChanged(centered);
    }
}

// Keeps the mode within 1 to 4, which the table lookup in _setupCurrentState relies on. A bad
// value is not ignored but replaced: setting 9 while in mode 3 switches to mode 2 and sends the
// signal.
void RemoteControlCalibrationController::setTransmitterMode(int mode)
{
    if (mode < 1 || mode > 4) {
        qCWarning(RemoteControlCalibrationControllerLog) << "Invalid transmitter mode set:" << mode;
        mode = 2;
    }
    if (mode != _transmitterMode) {
        _transmitterMode = mode;
        emit transmitterModeChanged();
    }
}

void RemoteControlCalibrationController::setJoystickMode(bool joystickMode)
{
    _joystickMode = joystickMode;
    // Centred throttle follows the joystick mode both ways, so a caller that wants another
    // combination must call setCenteredThrottle after this.
    setCenteredThrottle(joystickMode);
    emit joystickModeChanged(joystickMode);
}

// True during the low position step of an additional axis. The index is checked first because it
// is -1 when no calibration runs and _steps is read directly.
bool RemoteControlCalibrationController::oneSidedButtonVisible() const
{
    if (!_calibrating || _stepIndex < 0 || _stepIndex >= stepCount)
        return false;
    const StateMachineEntry &entry = _steps[_stepIndex];
    // Pitch and Roll Extension use instruction 14 or 13 as well, so the instruction alone is not
    // enough; the function range keeps them out.
    return (entry.instruction == 13 || entry.instruction == 14)
        && entry.function >= stickFunctionAdditionalAxis1 && entry.function <= stickFunctionAdditionalAxis6;
}

// Relies on the enum order, where roll, pitch, yaw and throttle come before the extensions.
// Functions after the throttle count as disabled, and _setupCurrentState passes over their steps.
bool RemoteControlCalibrationController::_stickFunctionEnabled(StickFunction function) const
{
    return function <= stickFunctionThrottle;
}

// Checks the range before the cast to StickFunction, so an arbitrary int simply gives false.
bool RemoteControlCalibrationController::stickFunctionEnabled(int function) const
{
    return function >= 0 && function < stickFunctionMax && _stickFunctionEnabled(StickFunction(function));
}

// Also serves as the bounds check for the getters below, which index _functionChannel only after
// this has returned true.
bool RemoteControlCalibrationController::channelMapped(int function) const
{
    return function >= 0 && function < stickFunctionMax && _functionChannel[function] != noChannel;
}

int RemoteControlCalibrationController::_adjustedValue(int channel, int raw) const
{
    const ChannelCalibration &cal = _channels[channel];
    if (!cal.reversed)
        return raw;
    // Mirrors the value within the channel's limits: with 1000 and 2000, a raw 1200 becomes 2000 +
    // 1000 - 1200 = 1800, and a raw 900 becomes 2100 and is cut to 2000. std::clamp needs its
    // lower bound first, hence the min and max of the two limits.
    return std::clamp(cal.rcMax + cal.rcMin - raw, std::min(cal.rcMin, cal.rcMax), std::max(cal.rcMin, cal.rcMax));
}

// An unmapped function reads as centred, so a display has a neutral value before calibration.
int RemoteControlCalibrationController::adjustedChannelValue(int function) const
{
    if (!channelMapped(function))
        return _channelValueCenter;
    const int channel = _functionChannel[function];
    return _adjustedValue(channel, _latestValues[channel]);
}

int RemoteControlCalibrationController::channelReversed(int function) const
{
    return channelMapped(function) && _channels[_functionChannel[function]].reversed ? 1 : 0;
}

int RemoteControlCalibrationController::deadband(int function) const
{
    return channelMapped(function) ? _channels[_functionChannel[function]].deadband : 0;
}

// Entry point for channel values, where the list position is the channel number. Channels past
// maxChannelCount are dropped with a warning, which keeps the fixed arrays within bounds.
void RemoteControlCalibrationController::_processChannelValues(QList<int> values)
{
    int count = int(values.size());
    if (count > maxChannelCount) {
        qCWarning(RemoteControlCalibrationControllerLog) << "Too many channels:" << count << ", max is" << maxChannelCount;
        count = maxChannelCount;
    }
    for (int channel = 0; channel < count; ++channel) {
        const int value = values[channel];
        // Stored before the signals go out, because adjustedChannelValue reads the value back from
        // here.
        _latestValues[channel] = value;
        emit rawChannelValueChanged(channel, value);
        if (_channels[channel].function != stickFunctionMax)
            _emitAdjustedValueChanged(_channels[channel].function);
        if (_calibrating) {
            // Looked up again for each channel, as a handler can move to the next step in the
            // middle of a batch; the remaining channels then go to the new step's handler.
            const StateMachineEntry &entry = _getStateMachineEntry(_stepIndex);
            if (entry.input)
                (this->*entry.input)(entry.function, channel, value);
            // A handler may have finished the calibration.
        }
    }
    // The channel count is held still during a calibration, so the trims and the final validation
    // work on the same set of channels. A change is taken up by the first batch after it ends.
    if (!_calibrating && count != _channelCount) {
        _channelCount = count;
        emit channelCountChanged(count);
    }
}

// The item may be null when the page has not supplied one; the text is then dropped.
void RemoteControlCalibrationController::_setItemText(QQuickItem *item, const QString &text)
{
    if (item)
        item->setProperty("text", text);
}

void RemoteControlCalibrationController::_setCalibrating(bool calibrating)
{
    if (calibrating != _calibrating) {
        _calibrating = calibrating;
        emit calibratingChanged(calibrating);
    }
}

void RemoteControlCalibrationController::_resetCalibrationValues()
{
    // Both limits start at the centre so that _inputSwitchMinMax can widen them outwards, and the
    // deadband starts at 0 so that it can grow.
    for (ChannelCalibration &cal : _channels)
        cal = {stickFunctionMax, false, _channelValueCenter, _channelValueCenter, _channelValueCenter, 0};
    _functionChannel.fill(noChannel);
    // Sent after both mappings are cleared, as the signal values are computed from the current
    // state.
    _emitAllChannelSignals();
}

void RemoteControlCalibrationController::_emitAllChannelSignals()
{
    for (int function = 0; function < stickFunctionMax; ++function) {
        _emitChannelSignals(StickFunction(function));
        _emitAdjustedValueChanged(StickFunction(function));
    }
}

// Callers may pass a channel's function as it stands; stickFunctionMax, meaning unmapped, is
// ignored here instead of indexing past the tables.
void RemoteControlCalibrationController::_emitChannelSignals(StickFunction function)
{
    if (function < 0 || function >= stickFunctionMax)
        return;
    emit (this->*mappedSignals[function])(channelMapped(function));
    emit (this->*reversedSignals[function])(channelReversed(function) != 0);
    emit (this->*deadbandSignals[function])(deadband(function));
}

void RemoteControlCalibrationController::_emitAdjustedValueChanged(StickFunction function)
{
    if (function < 0 || function >= stickFunctionMax)
        return;
    emit (this->*adjustedValueSignals[function])(adjustedChannelValue(function));
}

void RemoteControlCalibrationController::_emitEnabledChanged(StickFunction function)
{
    if (function < stickFunctionPitchExtension || function >= stickFunctionMax)
        return;
    emit (this->*enabledSignals[function - stickFunctionPitchExtension])(stickFunctionEnabled(function));
}

// Acts as "Calibrate" when idle and as "Next" during a run, where the current step decides what
// happens.
void RemoteControlCalibrationController::nextButtonClicked()
{
    if (_calibrating) {
        const StateMachineEntry &entry = _getStateMachineEntry(_stepIndex);
        if (entry.next)
            (this->*entry.next)();
        // Needed even if the handler has just ended the calibration; otherwise the same click
        // would go on and start a new one.
        return;
    }
    if (_channelCount < _minChannelCount) {
        VehicleNotices::showAppMessage(tr("Detected %1 channels. To operate vehicle, you need at least %2 channels.")
                                           .arg(_channelCount).arg(_minChannelCount));
        return;
    }
    _resetCalibrationValues();
    // Must come before _setupCurrentState, whose last line asks oneSidedButtonVisible, and that is
    // false while not calibrating.
    _setCalibrating(true);
    _setItemText(_nextButton, tr("Next"));
    if (_cancelButton)
        _cancelButton->setEnabled(true);
    _stepIndex = 0;
    _setupCurrentState();
}

// Returns to the idle state. It also serves as the normal end of a run, through _advanceStep, and
// as the reset in start, so it must work when nothing is in progress.
void RemoteControlCalibrationController::cancelButtonClicked()
{
    _stepIndex = -1;
    // Replaces the values gathered so far with the stored ones. After a completed run these were
    // saved just before by _finishCalibration. Without a vehicle the gathered values stay.
    if (_vehicle)
        _readStoredCalibrationValues();
    _setCalibrating(false);
    _setItemText(_statusText, QString());
    _setItemText(_nextButton, tr("Calibrate"));
    if (_nextButton)
        _nextButton->setEnabled(true);
    if (_cancelButton)
        _cancelButton->setEnabled(false);
    _stickDisplayPositions.clear();
    emit stickDisplayPositionsChanged();
    emit oneSidedButtonVisibleChanged(false);
}

void RemoteControlCalibrationController::start()
{
    cancelButtonClicked();
    // Reads the stored values without asking for a vehicle, a case that cancelButtonClicked leaves
    // out.
    _readStoredCalibrationValues();
}

void RemoteControlCalibrationController::copyTrims()
{
    if (_vehicle)
        _vehicle->startCalibration(MOXMAVLink::CalibrationCopyTrims);
}

// Shows the current step, first moving past steps that do not apply. Needs a step index of 0 or
// more.
void RemoteControlCalibrationController::_setupCurrentState()
{
    // Disabled functions are skipped in a loop rather than by recursion.
    while (_stepIndex >= 0 && _stepIndex < stepCount) {
        const StateMachineEntry &entry = _getStateMachineEntry(_stepIndex);
        if (entry.function != stickFunctionMax && !_stickFunctionEnabled(entry.function)) {
            qCDebug(RemoteControlCalibrationControllerLog) << "Skipping step" << _stepIndex << "for disabled stick function" << stickFunctionName(entry.function);
            ++_stepIndex;
            continue;
        }
        // Step for switches and dials, which a joystick calibration leaves out.
        if (_joystickMode && entry.instruction == 10) {
            ++_stepIndex;
            continue;
        }
        break;
    }
    // Keeps _steps from being read past its end if the steps at the end of the table were skipped.
    if (_stepIndex >= stepCount) {
        cancelButtonClicked();
        return;
    }

    const StateMachineEntry &entry = _steps[_stepIndex];
    const StickPositions &table = _centeredThrottle ? centeredPositions[entry.instruction] : lowThrottlePositions[entry.instruction];
    // Row by instruction, not by step, since several steps share one instruction; column by
    // transmitter mode, counted from 0.
    const auto &positions = table.values[_transmitterMode - 1];

    const bool single = entry.instruction >= 11 && entry.instruction <= 14;
    if (single != _singleStickDisplay) {
        _singleStickDisplay = single;
        emit singleStickDisplayChanged(single);
    }
    _setItemText(_statusText, _instructionText(entry.instruction, entry.function));
    _stickDisplayPositions = {positions[0], positions[1], positions[2], positions[3]};
    emit stickDisplayPositionsChanged();

    // Must run at each new step: it clears the detected channel and settle timer of the step
    // before, and takes the positions from which movement is measured.
    _saveCurrentRawValues();
    if (_nextButton)
        _nextButton->setEnabled(entry.next != nullptr);
    emit oneSidedButtonVisibleChanged(oneSidedButtonVisible());
}

void RemoteControlCalibrationController::_advanceStep()
{
    ++_stepIndex;
    if (_stepIndex < stepCount)
        _setupCurrentState();
    else
        cancelButtonClicked();
}

void RemoteControlCalibrationController::_saveCurrentRawValues()
{
    _detectChannel = noChannel;
    _settleStarted = false;
    _capturedValues = _latestValues;
}

// Tells whether the stick has been held still long enough. It is polled with incoming values, so
// the time is noticed as over only when another value arrives. The reference stays put while
// values are close, so a slow drift adds up and restarts the wait. With a threshold of 20 and a
// reference of 1900, 1915 keeps the timer running and 1925 becomes the new reference.
bool RemoteControlCalibrationController::_stickSettleComplete(int value)
{
    if (std::abs(_stickDetectValue - value) > _stickSettleThreshold) {
        _stickDetectValue = value;
        _settleStarted = false;
        return false;
    }
    if (_settleStarted)
        return _nowMsecs() - _settleStartMsecs > _stickSettleMsecs;
    _settleStarted = true;
    _settleStartMsecs = _nowMsecs();
    return false;
}

void RemoteControlCalibrationController::_inputCenterWaitBegin(StickFunction, int channel, int value)
{
    if (_joystickMode) {
        // Measures the jitter of a resting axis from zero and adds a tenth: a reading of -200
        // gives 220. The deadband only grows during the step and is capped at _calValidMaxValue.
        const int d = int(std::abs(value) * 1.1);
        ChannelCalibration &cal = _channels[channel];
        if (d > cal.deadband) {
            cal.deadband = std::min(d, _calValidMaxValue);
            qCDebug(RemoteControlCalibrationControllerLog) << "Channel:" << channel << "Deadband:" << cal.deadband;
            if (cal.function != stickFunctionMax)
                _emitChannelSignals(cal.function);
        }
    }
    if (_nextButton)
        _nextButton->setEnabled(true);
}

// Next handler of the first step: the resting positions become the trims. They must be taken now,
// before the stick steps ask for movement.
void RemoteControlCalibrationController::_saveAllTrims()
{
    for (int channel = 0; channel < _channelCount && channel < maxChannelCount; ++channel)
        _channels[channel].rcTrim = _latestValues[channel];
    _advanceStep();
}

void RemoteControlCalibrationController::_inputStickDetect(StickFunction function, int channel, int value)
{
    // A channel already given to a function is passed over, so a stick still returning from an
    // earlier step cannot be taken for the new one.
    if (_channels[channel].function != stickFunctionMax)
        return;
    if (_detectChannel == noChannel) {
        // The first free channel to move far enough from its snapshot wins, and others are ignored
        // for the rest of the step. If the threshold were 300, a channel resting at 1500 would be
        // picked at 1801 but not at 1800.
        if (std::abs(value - _capturedValues[channel]) > _stickMoveThreshold) {
            _detectChannel = channel;
            _stickDetectValue = value;
        }
        return;
    }
    if (channel != _detectChannel || !_stickSettleComplete(value))
        return;

    ChannelCalibration &cal = _channels[channel];
    _functionChannel[function] = channel;
    cal.function = function;
    // The user was asked for the high position, so a falling value means the channel runs
    // backwards. Going from 1500 to 1100 sets reversed and stores 1100 as the minimum; the low
    // position step then supplies the maximum.
    cal.reversed = value < _capturedValues[channel];
    if (cal.reversed)
        cal.rcMin = value;
    else
        cal.rcMax = value;
    // Also announces the deadband found in the centring step, which could not be reported while
    // the channel had no function.
    _emitAllChannelSignals();
    _advanceStep();
}

void RemoteControlCalibrationController::_inputStickMin(StickFunction function, int channel, int value)
{
    if (_functionChannel[function] != channel)
        return;
    ChannelCalibration &cal = _channels[channel];
    if (_detectChannel == noChannel) {
        // Measured from the centre and not from the snapshot: the stick starts this step at its
        // high end, so a snapshot test would already fire on the way back to the middle. A
        // reversed channel has its low position above the centre.
        const bool passed = cal.reversed ? value > _channelValueCenter + _stickMoveThreshold
                                         : value < _channelValueCenter - _stickMoveThreshold;
        if (passed) {
            _detectChannel = channel;
            _stickDetectValue = value;
            qCDebug(RemoteControlCalibrationControllerLog) << "Movement detected, starting settle wait";
        }
        return;
    }
    if (!_stickSettleComplete(value))
        return;
    if (cal.reversed)
        cal.rcMax = value;
    else
        cal.rcMin = value;
    // The throttle rests at its low position on a radio, so this end replaces the trim from the
    // first step. On a reversed channel that is the maximum. A joystick keeps its captured trim.
    if (!_joystickMode && function == stickFunctionThrottle)
        cal.rcTrim = value;
    _advanceStep();
}

// Widens the limits of channels without a stick function for as long as the step lasts; the user
// ends it with Next. Small movements around the centre are ignored, and a control that moves to
// one side only keeps the centre as its other limit.
void RemoteControlCalibrationController::_inputSwitchMinMax(StickFunction, int channel, int value)
{
    ChannelCalibration &cal = _channels[channel];
    if (cal.function != stickFunctionMax)
        return;
    if (std::abs(value - _channelValueCenter) > _stickMoveThreshold) {
        if (value < _channelValueCenter)
            cal.rcMin = std::min(cal.rcMin, value);
        else
            cal.rcMax = std::max(cal.rcMax, value);
    }
}

// For controls that rest at one end, such as triggers: the trim from the first step becomes the
// low limit in place of a measured one. A trigger resting at 0 and pressed to 1000 gets minimum 0,
// or maximum 0 if reversed.
void RemoteControlCalibrationController::oneSidedButtonClicked()
{
    if (!oneSidedButtonVisible())
        return;
    const int channel = _functionChannel[_steps[_stepIndex].function];
    if (channel < 0 || channel >= maxChannelCount)
        return;
    ChannelCalibration &cal = _channels[channel];
    if (cal.reversed)
        cal.rcMax = cal.rcTrim;
    else
        cal.rcMin = cal.rcTrim;
    _advanceStep();
}

void RemoteControlCalibrationController::_finishCalibration()
{
    // Saving must come first, because _advanceStep runs off the end of the table into
    // cancelButtonClicked, which reads the stored values back when there is a vehicle.
    _saveStoredCalibrationValues();
    emit calibrationCompleted();
    _advanceStep();
}

// Makes the gathered values consistent: channels beyond the detected count are reset, ranges that
// are too small are replaced by the full range, and the trim is brought within the limits.
void RemoteControlCalibrationController::_validateAndAdjustCalibrationValues()
{
    for (int channel = 0; channel < maxChannelCount; ++channel) {
        ChannelCalibration &cal = _channels[channel];
        // Integer middle of the limits, rounded down for a normal range: 1101 and 1900 give 1101 +
        // 399 = 1500.
        const auto midpoint = [&cal] { cal.rcTrim = cal.rcMin + (cal.rcMax - cal.rcMin) / 2; };
        if (channel >= _channelCount) {
            qCDebug(RemoteControlCalibrationControllerLog) << "resetting unavailable channel" << channel;
            cal = {stickFunctionMax, false, _channelValueMin, _channelValueMax, 0, 0};
            midpoint();
            continue;
        }
        const bool extension = cal.function >= stickFunctionPitchExtension && cal.function < stickFunctionMax;
        // A trim exactly on one limit, with the other limit far enough out, is what
        // oneSidedButtonClicked produces. Such an extension axis is left alone; the range test
        // below looks at both ends and would replace its limits.
        const bool oneSided = (cal.rcTrim == cal.rcMin && cal.rcMax >= _calValidMaxValue)
            || (cal.rcTrim == cal.rcMax && cal.rcMin <= _calValidMinValue);
        if (extension && oneSided)
            continue;
        if (cal.rcMin > _calValidMinValue || cal.rcMax < _calValidMaxValue) {
            qCDebug(RemoteControlCalibrationControllerLog) << "resetting channel invalid min/max - chan:channelMin:calValidMinValue:channelMax:calValidMaxValue"
                                                           << channel << cal.rcMin << _calValidMinValue << cal.rcMax << _calValidMaxValue;
            // One limit falling short is enough to discard both, and the trim goes to the middle
            // because the captured one belonged to the old range.
            cal.rcMin = _channelValueMin;
            cal.rcMax = _channelValueMax;
            midpoint();
        } else if (cal.function <= stickFunctionThrottle) {
            // Flight axes keep their captured trim, for example a throttle trim at the minimum,
            // and it is only pulled inside the limits.
            cal.rcTrim = std::clamp(cal.rcTrim, cal.rcMin, cal.rcMax);
        } else {
            // Unmapped channels and extension axes that use both directions take the middle of
            // their range instead of the captured resting position.
            midpoint();
        }
    }
}
