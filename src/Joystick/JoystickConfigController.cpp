/*
 * Connects the general stick calibration to one joystick: it sets the limits for joystick values,
 * feeds raw axis values into the calibration engine and moves results between the engine's
 * channels and the joystick. A joystick is set once, which loads its stored calibration and
 * connects its signals; start() then drops any run in progress, reloads and begins configuration.
 * Saving writes the channels to the joystick and reads them back. Channel index and axis index are
 * the same number throughout, and stickFunctionMax marks a channel with no function.
 */
#include "JoystickConfigController.h"

#include "Joystick.h"

#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

MOX_LOGGING_CATEGORY(JoystickConfigControllerLog, "AutoPilotPlugins.JoystickConfigController")

namespace {

// The joystick's axis functions follow the calibration's stick functions one for one.
Joystick::AxisFunction_t axisFunctionFromStickFunction(RemoteControlCalibrationController::StickFunction function)
{
    // A plain cast, so a function added to one enum needs the same value in the other.
    return static_cast<Joystick::AxisFunction_t>(function);
}

// Gives the setting that switches an optional function on, or null for functions that have none.
// Both callers rely on the null: one skips the connection, the other reports the function as
// disabled.
Fact *enablingSetting(JoystickSettings *settings, RemoteControlCalibrationController::StickFunction function)
{
    using RCC = RemoteControlCalibrationController;
    switch (function) {
    case RCC::stickFunctionPitchExtension: return settings->enableManualControlPitchExtension();
    case RCC::stickFunctionRollExtension: return settings->enableManualControlRollExtension();
    case RCC::stickFunctionAdditionalAxis1: return settings->enableAdditionalAxis1();
    case RCC::stickFunctionAdditionalAxis2: return settings->enableAdditionalAxis2();
    case RCC::stickFunctionAdditionalAxis3: return settings->enableAdditionalAxis3();
    case RCC::stickFunctionAdditionalAxis4: return settings->enableAdditionalAxis4();
    case RCC::stickFunctionAdditionalAxis5: return settings->enableAdditionalAxis5();
    case RCC::stickFunctionAdditionalAxis6: return settings->enableAdditionalAxis6();
    default: return nullptr;
    }
}

} // namespace

void JoystickConfigController::registerQmlType()
{
    qmlRegisterType<JoystickConfigController>("MOX.Joystick", 1, 0, "JoystickConfigController");
}

namespace {
// Made by the joystick page; registered as soon as an application object exists.
void registerJoystickConfigController()
{
    JoystickConfigController::registerQmlType();
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(registerJoystickConfigController)

JoystickConfigController::JoystickConfigController(QObject *parent)
    : RemoteControlCalibrationController(parent)
{
    // Axis values span the signed 16-bit range with zero as centre. The move threshold of 16384 is
    // half the distance from centre to minimum.
    _channelValueMin = -32768;
    _channelValueMax = 32767;
    _channelValueCenter = 0;
    _stickMoveThreshold = 16384;
    _stickSettleThreshold = 1000;
    _stickSettleMsecs = 300;
    _calValidMinValue = -13107;
    _calValidMaxValue = 13106;
    _resetCalibrationValues();
    setJoystickMode(true);
}

JoystickConfigController::~JoystickConfigController()
{
    // Runs whenever a joystick was set, even if start() was not called.
    if (_joystick)
        _joystick->stopConfiguration();
}

void JoystickConfigController::_setJoystick(Joystick *joystick)
{
    if (!joystick) {
        qCWarning(JoystickConfigControllerLog) << "Cannot set joystick: null joystick";
        return;
    }
    // A second joystick is refused, since the connections made below for the first one would stay
    // in place.
    if (_joystick) {
        qCWarning(JoystickConfigControllerLog) << "Joystick should only be set a single time";
        return;
    }
    _joystick = joystick;
    // Loaded at once, so the stored calibration is there before joystickChanged is emitted and
    // before start().
    _readStoredCalibrationValues();
    // Raw values come from the joystick's polling thread; queued so the engine stays on this thread.
    connect(joystick, &Joystick::rawChannelValuesChanged, this, &JoystickConfigController::_rawChannelValuesChanged, Qt::QueuedConnection);

    // Begins at the first optional function and relies on the enum keeping these after the basic
    // sticks.
    for (int function = stickFunctionPitchExtension; function < stickFunctionMax; ++function) {
        const auto stick = StickFunction(function);
        Fact *setting = enablingSetting(joystick->settings(), stick);
        if (!setting)
            continue;
        // Re-emitted as pitchExtensionEnabledChanged … additionalAxis6EnabledChanged.
        connect(setting, &Fact::rawValueChanged, this, [this, stick] { _emitEnabledChanged(stick); });
    }
    emit joystickChanged(joystick);
}

void JoystickConfigController::start()
{
    if (!_joystick) {
        qCWarning(JoystickConfigControllerLog) << "No joystick set!";
        return;
    }
    qCDebug(JoystickConfigControllerLog) << "Starting joystick configuration for joystick:" << _joystick->name();
    // The stored values are read after the cancel and before configuration starts, so the channels
    // begin from the saved calibration.
    cancelButtonClicked();
    _readStoredCalibrationValues();
    _joystick->startConfiguration();
}

bool JoystickConfigController::_stickFunctionEnabled(StickFunction function) const
{
    if (function == stickFunctionMax) {
        qCWarning(JoystickConfigControllerLog) << "Invalid stick function requested: stickFunctionMax";
        return false;
    }
    // Pitch extension and later functions depend on a setting; those up to throttle are enabled
    // even with no joystick set. This depends on the enum order.
    if (function <= stickFunctionThrottle)
        return true;
    if (!_joystick)
        return false;
    Fact *setting = enablingSetting(_joystick->settings(), function);
    return setting && setting->rawValue().toBool();
}

void JoystickConfigController::_readStoredCalibrationValues()
{
    if (!_joystick) {
        qCWarning(JoystickConfigControllerLog) << "Internal Error: No joystick to read calibration for";
        return;
    }
    setTransmitterMode(_joystick->settings()->transmitterMode()->rawValue().toInt());

    // Both directions of the mapping are cleared first. If a function moved from axis 2 to axis 3,
    // channel 2 would otherwise still claim it.
    for (ChannelCalibration &cal : _channels)
        cal.function = stickFunctionMax;
    _functionChannel.fill(noChannel);

    // Bounded by both counts, so a joystick with more axes than the engine has channels cannot
    // index past _channels.
    const int axes = std::min(_joystick->axisCount(), int(maxChannelCount));
    for (int axis = 0; axis < axes; ++axis) {
        ChannelCalibration &cal = _channels[axis];
        // An axis that fails _validAxis gets the defaults of a new AxisCalibration_t, not values
        // left from an earlier read.
        Joystick::AxisCalibration_t source;
        if (_joystick->_validAxis(axis))
            source = _joystick->axisCalibration(axis);
        cal.rcMin = source.min;
        cal.rcMax = source.max;
        cal.rcTrim = source.center;
        cal.deadband = source.deadband;
        cal.reversed = source.reversed;
    }

    for (int function = 0; function < stickFunctionMax; ++function) {
        const int axis = _joystick->_getJoystickAxisForAxisFunction(axisFunctionFromStickFunction(StickFunction(function)));
        // Functions without a usable axis keep noChannel from the fill above.
        if (axis >= 0 && axis < maxChannelCount) {
            _functionChannel[function] = axis;
            _channels[axis].function = StickFunction(function);
        }
    }
    _emitAllChannelSignals();
}

void JoystickConfigController::_saveStoredCalibrationValues()
{
    if (!_joystick) {
        qCWarning(JoystickConfigControllerLog) << "Internal Error: No joystick to save calibration for";
        return;
    }
    // Comes before the copy below because it may change the channel values that are saved.
    _validateAndAdjustCalibrationValues();

    JoystickSettings *settings = _joystick->settings();
    settings->calibrated()->setRawValue(true);
    settings->transmitterMode()->setRawValue(transmitterMode());

    const int axes = std::min(_joystick->axisCount(), int(maxChannelCount));
    for (int axis = 0; axis < axes; ++axis) {
        if (!_joystick->_validAxis(axis))
            continue;
        const ChannelCalibration &cal = _channels[axis];
        Joystick::AxisCalibration_t target;
        target.min = cal.rcMin;
        target.max = cal.rcMax;
        target.center = cal.rcTrim;
        target.deadband = cal.deadband;
        target.reversed = cal.reversed;
        _joystick->setAxisCalibration(axis, target);
        // Channels without a function save their calibration only; stickFunctionMax must not reach
        // the joystick as a function.
        if (cal.function != stickFunctionMax)
            _joystick->_setJoystickAxisForAxisFunction(axisFunctionFromStickFunction(cal.function), axis);
    }
    // Called after the loop, once every valid axis has its new values.
    _joystick->_saveFromCalibrationDataIntoSettings();
    // Read back so the channels show what the joystick now holds.
    _readStoredCalibrationValues();
}
