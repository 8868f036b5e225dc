/*
 * Sets up a gimbal's facts and stores its state, telling observers about changes. The constructor
 * registers the facts with the group and gives them start values. Most setters emit their signal
 * only when the value differs, so repeated reports of the same state cause no updates; the
 * commanded angles are the exception and signal on every call.
 */
#include "Gimbal.h"

#include <limits>

MOX_LOGGING_CATEGORY(GimbalLog, "Gimbal.Gimbal")

Gimbal::Gimbal(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/GimbalFact.json"), parent)
    , _commandedPitch(std::numeric_limits<float>::quiet_NaN())
    , _commandedYaw(std::numeric_limits<float>::quiet_NaN())
    , _absoluteRollFact(0, QStringLiteral("gimbalRoll"), FactMetaData::valueTypeFloat)
    , _absolutePitchFact(0, QStringLiteral("gimbalPitch"), FactMetaData::valueTypeFloat)
    , _bodyYawFact(0, QStringLiteral("gimbalYaw"), FactMetaData::valueTypeFloat)
    , _absoluteYawFact(0, QStringLiteral("gimbalAzimuth"), FactMetaData::valueTypeFloat)
    , _deltaYawFact(0, QStringLiteral("gimbalDeltaYaw"), FactMetaData::valueTypeFloat)
    , _deviceIdFact(0, QStringLiteral("deviceId"), FactMetaData::valueTypeUint8)
    , _managerCompidFact(0, QStringLiteral("managerCompid"), FactMetaData::valueTypeUint8)
{
    // The group gets the address of a member, so the facts live exactly as long as this object.
    // Body yaw is registered as gimbalYaw and absolute yaw as gimbalAzimuth, so lookups by name
    // must use those strings.
    _addFact(&_absoluteRollFact, QStringLiteral("gimbalRoll"));
    _addFact(&_absolutePitchFact, QStringLiteral("gimbalPitch"));
    _addFact(&_bodyYawFact, QStringLiteral("gimbalYaw"));
    _addFact(&_absoluteYawFact, QStringLiteral("gimbalAzimuth"));
    _addFact(&_deltaYawFact, QStringLiteral("gimbalDeltaYaw"));
    _addFact(&_deviceIdFact, QStringLiteral("deviceId"));
    _addFact(&_managerCompidFact, QStringLiteral("managerCompid"));
    _absoluteRollFact.setRawValue(0.0f);
    _absolutePitchFact.setRawValue(0.0f);
    _bodyYawFact.setRawValue(0.0f);
    _absoluteYawFact.setRawValue(0.0f);
    // Delta yaw starts as not-a-number, unlike the other angles, so an unknown difference is not
    // mistaken for a real 0.
    _deltaYawFact.setRawValue(std::numeric_limits<float>::quiet_NaN());
    _deviceIdFact.setRawValue(0);
    _managerCompidFact.setRawValue(0);
}

Gimbal::~Gimbal() = default;

void Gimbal::setPitchRate(float rate)
{
    // Not-a-number never equals itself, so passing it would emit the signal on each call.
    if (rate != _pitchRate) {
        _pitchRate = rate;
        emit pitchRateChanged();
    }
}

void Gimbal::setYawRate(float rate)
{
    if (rate != _yawRate) {
        _yawRate = rate;
        emit yawRateChanged();
    }
}

void Gimbal::setYawLock(bool yawLock)
{
    if (yawLock != _yawLock) {
        _yawLock = yawLock;
        emit yawLockChanged();
    }
}

void Gimbal::setRetracted(bool retracted)
{
    if (retracted != _retracted) {
        _retracted = retracted;
        emit retractedChanged();
    }
}

void Gimbal::setHaveControl(bool have)
{
    if (have != _haveControl) {
        _haveControl = have;
        emit gimbalHaveControlChanged();
    }
}

void Gimbal::setOthersHaveControl(bool others)
{
    if (others != _othersHaveControl) {
        _othersHaveControl = others;
        emit gimbalOthersHaveControlChanged();
    }
}

void Gimbal::setCapabilityFlags(uint32_t flags)
{
    if (flags != _capabilityFlags) {
        // One signal covers both supportsRetract and supportsYawLock, which are computed from
        // these flags.
        _capabilityFlags = flags;
        emit capabilityFlagsChanged();
    }
}

void Gimbal::setDeviceName(const QString &name)
{
    if (name != _deviceName) {
        _deviceName = name;
        emit deviceNameChanged();
    }
}

void Gimbal::setCommanded(float pitch, float yaw)
{
    // Both angles are stored before the single signal, so a listener never sees a new pitch with
    // an old yaw. There is no comparison: repeating a command signals again.
    _commandedPitch = pitch;
    _commandedYaw = yaw;
    emit commandedChanged();
}
