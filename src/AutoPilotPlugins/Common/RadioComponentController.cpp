/*
 * Connects the stick calibration engine to the vehicle's RC parameters. Construction sets the
 * engine's limits, finds out which reversal parameters the firmware has and puts the vehicle into
 * radio calibration; destruction takes it out again. start() loads the stored values and then lets
 * live channel values in. Saving checks and adjusts the captured values, writes them and reads
 * them back, so the working state ends up matching the parameters. Channels and functions are
 * linked in both directions, and the two tables have to change together.
 */
#include "RadioComponentController.h"

#include "../../FactSystem/Fact.h"
#include "../../MAVLink/MOXMAVLink.h"
#include "../../Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

MOX_LOGGING_CATEGORY(RadioComponentControllerLog, "AutoPilotPlugins.RadioComponentController")

void RadioComponentController::registerQmlType()
{
    qmlRegisterType<RadioComponentController>("MOX.RemoteControl", 1, 0, "RadioComponentController");
}

namespace {
// Made by the radio page; registered as soon as an application object exists.
void registerRadioComponentController()
{
    RadioComponentController::registerQmlType();
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(registerRadioComponentController)

RadioComponentController::RadioComponentController(QObject *parent)
    : RemoteControlCalibrationController(parent)
{
    _channelValueMin = 1000;
    _channelValueMax = 2000;
    _channelValueCenter = 1500;
    _stickMoveThreshold = 300;
    _stickSettleThreshold = 20;
    _stickSettleMsecs = 1000;
    _calValidMinValue = 1300;
    _calValidMaxValue = 1700;
    _resetCalibrationValues();

    // Channel 1 stands for all channels: the name found here fixes both the format and the value
    // type, a bool for RC%1_REVERSED and -1 or 1 for RC%1_REV.
    if (parameterExists(-1, QStringLiteral("RC1_REVERSED"))) {
        _revParamFormat = QStringLiteral("RC%1_REVERSED");
        _revParamIsBool = true;
    } else {
        _revParamFormat = QStringLiteral("RC%1_REV");
        _revParamIsBool = false;
    }
    if (_vehicle) {
        // The vehicle keeps its own RC failsafe quiet while the transmitter is being calibrated.
        _vehicle->startCalibration(MOXMAVLink::CalibrationRadio);
    }
}

RadioComponentController::~RadioComponentController()
{
    // Pairs with startCalibration() in the constructor, so the vehicle's calibration state lasts
    // as long as this controller.
    if (_vehicle) {
        _vehicle->stopCalibration(_px4());
    }
}

bool RadioComponentController::_px4() const
{
    return _vehicle && _vehicle->px4Firmware();
}

Fact *RadioComponentController::_parameter(const QString &name, bool logMissing) const
{
    // Existence is tested first, so callers get null for a missing parameter and have to check for
    // it.
    if (!parameterExists(-1, name)) {
        // The page leaves out what the firmware lacks; the operator is not interrupted, and the
        // log tells each name once.
        if (logMissing && !_missingLogged.contains(name)) {
            _missingLogged.insert(name);
            qCWarning(RadioComponentControllerLog) << "Missing parameter:" << name;
        }
        return nullptr;
    }
    return getParameterFact(-1, name, false);
}

void RadioComponentController::start()
{
    // Any run in progress is cancelled before the stored values are loaded, and channel updates
    // are connected last. The unique connection keeps a second start() from delivering every
    // update twice.
    cancelButtonClicked();
    _readStoredCalibrationValues();
    if (_vehicle) {
        (void) connect(_vehicle, &Vehicle::rcChannelsClampedChanged, this, &RadioComponentController::_clampedChannelValuesChanged,
                       Qt::UniqueConnection);
    }
}

void RadioComponentController::spektrumBindMode(int mode)
{
    if (_vehicle) {
        _vehicle->sendRxPairCommand(0, mode);
    }
}

void RadioComponentController::crsfBindMode()
{
    if (_vehicle) {
        _vehicle->sendRxPairCommand(1, 0);
    }
}

QString RadioComponentController::_stickFunctionToParamName(StickFunction function) const
{
    const bool px4 = _px4();
    switch (function) {
    case stickFunctionRoll: return px4 ? QStringLiteral("RC_MAP_ROLL") : QStringLiteral("RCMAP_ROLL");
    case stickFunctionPitch: return px4 ? QStringLiteral("RC_MAP_PITCH") : QStringLiteral("RCMAP_PITCH");
    case stickFunctionYaw: return px4 ? QStringLiteral("RC_MAP_YAW") : QStringLiteral("RCMAP_YAW");
    case stickFunctionThrottle: return px4 ? QStringLiteral("RC_MAP_THROTTLE") : QStringLiteral("RCMAP_THROTTLE");
    default:
        qCWarning(RadioComponentControllerLog) << "Internal Error: Invalid stick function";
        return QString();
    }
}

bool RadioComponentController::_channelReversedParamValue(int channel) const
{
    // Channels count from 0 but parameter names from 1: channel 4 reads RC5_REV or RC5_REVERSED. A
    // missing parameter means not reversed.
    const Fact *fact = _parameter(_revParamFormat.arg(channel + 1));
    if (!fact) {
        return false;
    }
    if (_revParamIsBool) {
        return fact->rawValue().toBool();
    }
    // Only exactly -1 means reversed; 0 or any other value reads as normal.
    return fact->rawValue().toDouble() == -1.0;
}

void RadioComponentController::_readStoredCalibrationValues()
{
    // Both directions of the mapping are cleared first; otherwise a channel that lost its function
    // would keep the old one. stickFunctionMax marks a channel without a function.
    for (ChannelCalibration &cal : _channels) {
        cal.function = stickFunctionMax;
    }
    _functionChannel.fill(noChannel);

    for (int channel = 0; channel < maxChannelCount; ++channel) {
        ChannelCalibration &cal = _channels[channel];
        const int number = channel + 1;
        const Fact *min = _parameter(QStringLiteral("RC%1_MIN").arg(number), false);
        // A missing RCn_MIN marks a channel the firmware does not have: it gets fixed defaults,
        // without a log entry, and saving skips it by the same test. If only TRIM or MAX is
        // missing, that field keeps its earlier value.
        if (!min) {
            cal.rcTrim = 1500;
            cal.rcMin = 1100;
            cal.rcMax = 1900;
            cal.reversed = false;
            continue;
        }
        if (const Fact *trim = _parameter(QStringLiteral("RC%1_TRIM").arg(number))) {
            cal.rcTrim = trim->rawValue().toInt();
        }
        cal.rcMin = min->rawValue().toInt();
        if (const Fact *max = _parameter(QStringLiteral("RC%1_MAX").arg(number))) {
            cal.rcMax = max->rawValue().toInt();
        }
        cal.reversed = _channelReversedParamValue(channel);
    }

    for (int function = stickFunctionRoll; function <= stickFunctionThrottle; ++function) {
        const Fact *map = _parameter(_stickFunctionToParamName(StickFunction(function)));
        if (!map) {
            continue;
        }
        const int mapped = map->rawValue().toInt();
        // Parameters count channels from 1, and 0 means unassigned: a value of 5 links the
        // function to channel 4, while 0 or a number above maxChannelCount leaves it at noChannel.
        // If two functions name the same channel, both point to it but the channel remembers the
        // later one.
        if (mapped >= 1 && mapped <= maxChannelCount) {
            _functionChannel[function] = mapped - 1;
            _channels[mapped - 1].function = StickFunction(function);
        }
    }
    _emitAllChannelSignals();
}

void RadioComponentController::_saveStoredCalibrationValues()
{
    const bool px4 = _px4();
    const bool multiRotorClass = _vehicle && (_vehicle->multiRotor() || _vehicle->vehicleType() == MAV_TYPE_HELICOPTER);
    const int throttleChannel = _functionChannel[stickFunctionThrottle];
    // Tested before the first write, so a refusal leaves every parameter as it was; the re-read
    // then replaces the captured values with the stored ones.
    if (!px4 && multiRotorClass && throttleChannel != noChannel && _channels[throttleChannel].reversed) {
        emit throttleReversedCalFailure();
        _readStoredCalibrationValues();
        return;
    }

    _validateAndAdjustCalibrationValues();

    // Vehicles that are neither PX4 nor multirotors keep the reversal parameters they have; only
    // range and trim are written for their channels.
    const bool writeReversal = px4 || (_vehicle && _vehicle->multiRotor());
    const int pitchChannel = _functionChannel[stickFunctionPitch];
    for (int channel = 0; channel < maxChannelCount; ++channel) {
        const int number = channel + 1;
        if (!parameterExists(-1, QStringLiteral("RC%1_MIN").arg(number))) {
            continue;
        }
        const ChannelCalibration &cal = _channels[channel];
        if (Fact *trim = _parameter(QStringLiteral("RC%1_TRIM").arg(number), false)) {
            trim->setRawValue(cal.rcTrim);
        }
        if (Fact *min = _parameter(QStringLiteral("RC%1_MIN").arg(number), false)) {
            min->setRawValue(cal.rcMin);
        }
        if (Fact *max = _parameter(QStringLiteral("RC%1_MAX").arg(number), false)) {
            max->setRawValue(cal.rcMax);
        }
        if (!writeReversal) {
            continue;
        }
        // ArduPilot multirotors take pitch the other way round from the stick: a pitch channel
        // that is normal on the transmitter is stored as reversed.
        const bool reversed = (!px4 && channel == pitchChannel) ? !cal.reversed : cal.reversed;
        if (Fact *rev = _parameter(_revParamFormat.arg(number), false)) {
            if (_revParamIsBool) {
                rev->setRawValue(reversed);
            } else {
                rev->setRawValue(reversed ? -1.0 : 1.0);
            }
        }
    }

    for (int function = stickFunctionRoll; function <= stickFunctionThrottle; ++function) {
        const QString name = _stickFunctionToParamName(StickFunction(function));
        Fact *map = _parameter(name, false);
        if (!map) {
            continue;
        }
        const int channel = _functionChannel[function];
        // The reverse of the reading step: channel 4 is stored as 5, and a function without a
        // channel as 0. A mapping that is already right is not written again.
        const int value = channel == noChannel ? 0 : channel + 1;
        if (map->rawValue().toInt() != value) {
            map->setRawValue(value);
        }
    }

    if (px4) {
        if (Fact *count = _parameter(QStringLiteral("RC_CHAN_CNT"), false)) {
            count->setRawValue(_channelCount);
        }
    }
    // Rebuilds the working state from the Facts just written and emits the channel signals, so the
    // page shows what is stored.
    _readStoredCalibrationValues();
}
