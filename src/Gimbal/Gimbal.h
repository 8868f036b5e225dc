/*
 * Exposes one gimbal to QML as read-only properties and to C++ through setters. Attitude values
 * and ids are facts, whose pointers stay constant while their values change; the remaining state
 * uses plain members with change signals. QML can read and bind to this state but cannot create
 * the object or write these properties directly. GimbalController is a friend, so it can also
 * reach the private progress flags and counters, which have no signals of their own.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "Fact.h"
#include "FactGroup.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GimbalLog)

/// One gimbal: a gimbal manager component and the gimbal device it manages. Its measured attitude
/// is kept as facts; what this station last commanded is kept apart from it (the measured facts
/// change only with the gimbal's own attitude reports). GUI thread; owned by its controller.
class Gimbal : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *absoluteRoll READ absoluteRoll CONSTANT)
    Q_PROPERTY(Fact *absolutePitch READ absolutePitch CONSTANT)
    Q_PROPERTY(Fact *bodyYaw READ bodyYaw CONSTANT)
    Q_PROPERTY(Fact *absoluteYaw READ absoluteYaw CONSTANT)
    Q_PROPERTY(Fact *deltaYaw READ deltaYaw CONSTANT)
    Q_PROPERTY(Fact *deviceId READ deviceId CONSTANT)
    Q_PROPERTY(Fact *managerCompid READ managerCompid CONSTANT)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY deviceNameChanged)
    Q_PROPERTY(float pitchRate READ pitchRate NOTIFY pitchRateChanged)
    Q_PROPERTY(float yawRate READ yawRate NOTIFY yawRateChanged)
    Q_PROPERTY(bool yawLock READ yawLock NOTIFY yawLockChanged)
    Q_PROPERTY(bool retracted READ retracted NOTIFY retractedChanged)
    Q_PROPERTY(bool gimbalHaveControl READ gimbalHaveControl NOTIFY gimbalHaveControlChanged)
    Q_PROPERTY(bool gimbalOthersHaveControl READ gimbalOthersHaveControl NOTIFY gimbalOthersHaveControlChanged)
    Q_PROPERTY(bool supportsRetract READ supportsRetract NOTIFY capabilityFlagsChanged)
    Q_PROPERTY(bool supportsYawLock READ supportsYawLock NOTIFY capabilityFlagsChanged)
    Q_PROPERTY(float commandedPitch READ commandedPitch NOTIFY commandedChanged)
    Q_PROPERTY(float commandedYaw READ commandedYaw NOTIFY commandedChanged)

    friend class GimbalController;

public:
    explicit Gimbal(QObject *parent = nullptr);
    ~Gimbal() override;

    // The fact getters return pointers to members of this object. The caller must not delete them
    // or use them after the gimbal is gone.
    Fact *absoluteRoll() { return &_absoluteRollFact; }
    Fact *absolutePitch() { return &_absolutePitchFact; }
    Fact *bodyYaw() { return &_bodyYawFact; }
    Fact *absoluteYaw() { return &_absoluteYawFact; }
    Fact *deltaYaw() { return &_deltaYawFact; }
    Fact *deviceId() { return &_deviceIdFact; }
    Fact *managerCompid() { return &_managerCompidFact; }

    QString deviceName() const { return _deviceName; }
    float pitchRate() const { return _pitchRate; }
    float yawRate() const { return _yawRate; }
    bool yawLock() const { return _yawLock; }
    bool retracted() const { return _retracted; }
    bool gimbalHaveControl() const { return _haveControl; }
    bool gimbalOthersHaveControl() const { return _othersHaveControl; }
    // The support getters each test one bit of the capability flags: flags of 1025 (1024 + 1) make
    // both true, flags of 1024 only yaw lock. Before any flags are set both return false.
    bool supportsRetract() const { return _capabilityFlags & 1u; }
    bool supportsYawLock() const { return _capabilityFlags & 1024u; }
    uint32_t capabilityFlags() const { return _capabilityFlags; }
    // This is neither a property nor backed by a signal, so QML cannot bind to it and C++ code has
    // to ask for it.
    bool isComplete() const { return _isComplete; }
    /// The last pitch and yaw this station commanded (not-a-number before any).
    float commandedPitch() const { return _commandedPitch; }
    float commandedYaw() const { return _commandedYaw; }

    // The setters record state and notify; they send nothing to the gimbal.
    void setPitchRate(float rate);
    void setYawRate(float rate);
    void setYawLock(bool yawLock);
    void setRetracted(bool retracted);
    void setHaveControl(bool have);
    void setOthersHaveControl(bool others);
    void setCapabilityFlags(uint32_t flags);
    void setDeviceName(const QString &name);
    // Takes both angles together and leaves the measured facts untouched.
    void setCommanded(float pitch, float yaw);

signals:
    void pitchRateChanged();
    void yawRateChanged();
    void yawLockChanged();
    void retractedChanged();
    void gimbalHaveControlChanged();
    void gimbalOthersHaveControlChanged();
    void capabilityFlagsChanged();
    void deviceNameChanged();
    void commandedChanged();

private:
    // These counters start at their full values for each new gimbal. Nothing in this class changes
    // them, so any counting down is left to the friend controller.
    uint32_t _requestInformationRetries = 3;
    uint32_t _requestStatusRetries = 6;
    uint32_t _requestAttitudeRetries = 3;
    qint64 _lastStatusRequestMs = 0;
    // The private flags from here to the attitude one start false and are changed without a
    // signal. A change that QML must see has to go through a setter or a fact.
    bool _receivedGimbalManagerInformation = false;
    bool _receivedGimbalManagerStatus = false;
    bool _receivedGimbalDeviceAttitudeStatus = false;
    bool _haveDeltaYaw = false;
    bool _yawFrameFlagsConflict = false;
    bool _receivedGimbalDeviceInformation = false;
    bool _isComplete = false;
    bool _neutral = false;
    bool _invalidAttitude = false;
    uint32_t _capabilityFlags = 0;
    QString _deviceName;
    float _pitchRate = 0.0f;
    float _yawRate = 0.0f;
    bool _yawLock = false;
    bool _retracted = false;
    bool _haveControl = false;
    bool _othersHaveControl = false;
    // The commanded angles have no initializer here; the constructor sets them to not-a-number.
    // Test them with isnan, because comparing with == is false even against not-a-number.
    float _commandedPitch;
    float _commandedYaw;

    Fact _absoluteRollFact;
    Fact _absolutePitchFact;
    Fact _bodyYawFact;
    Fact _absoluteYawFact;
    Fact _deltaYawFact;
    Fact _deviceIdFact;
    Fact _managerCompidFact;
};
