#pragma once

#include <QtCore/QMap>

#include <atomic>

#include "Joystick.h"

struct _SDL_Joystick;
struct _SDL_GameController;
struct _SDL_Haptic;

MOX_DECLARE_LOGGING_CATEGORY(JoystickSDLLog)

/// A joystick or gamepad read through SDL. A device with a gamepad mapping is read through the
/// game controller layer (standard stick, trigger and button layout); raw axes the mapping does
/// not use follow the gamepad axes. Any other device is read as a plain joystick.
class JoystickSDL : public Joystick
{
    Q_OBJECT

public:
    JoystickSDL(const QString &name, const QList<int> &gamepadAxes, const QList<int> &nonGamepadAxes, int buttonCount, int hatCount,
                int instanceId, QObject *parent = nullptr);
    ~JoystickSDL() override;

    /// Enumerates the connected devices under unique display names; the caller owns the result.
    static QMap<QString, Joystick *> discover();
    /// Forgets the previous discovery's objects (the manager has released them).
    static void clearDiscoveryCache();

    int instanceId() const { return _instanceId.load(); }
    const QList<int> &gamepadAxes() const { return _gamepadAxes; }
    const QList<int> &nonGamepadAxes() const { return _nonGamepadAxes; }

    bool requiresCalibration() const override { return !isGamepad(); }
    bool isGamepad() const override;
    QString guid() const override;
    quint16 vendorId() const override;
    quint16 productId() const override;
    quint16 firmwareVersion() const override;
    QString serial() const override;
    QString deviceType() const override;
    QString gamepadType() const override;
    QString path() const override;
    bool isVirtual() const override;
    int playerIndex() const override;
    void setPlayerIndex(int index) override;
    int batteryPercent() const override;
    QString powerState() const override;
    bool hasRumble() const override;
    bool hasRumbleTriggers() const override;
    bool hasLED() const override;
    void rumble(quint16 lowFreq, quint16 highFreq, uint durationMs) override;
    void rumbleTriggers(quint16 left, quint16 right, uint durationMs) override;
    void setLED(quint8 red, quint8 green, quint8 blue) override;
    QString axisLabel(int axis) const override;
    QString buttonLabel(int button) const override;
    QString getMapping() const override;
    bool addMapping(const QString &mapping) override;
    QVariantMap getAxisBinding(int axis) const override;
    QVariantMap getButtonBinding(int button) const override;
    bool hasButton(int button) const override;
    bool hasAxis(int axis) const override;
    bool setVirtualAxis(int axis, int value) override;
    bool setVirtualButton(int button, bool down) override;
    bool setVirtualHat(int hat, quint8 value) override;
    QVector3D gyroscopeData() const override;
    bool hasGyroscope() const override;
    bool hasAccelerometer() const override;
    bool setGyroscopeEnabled(bool enabled) override;
    bool setAccelerometerEnabled(bool enabled) override;
    float gyroscopeDataRate() const override;
    float accelerometerDataRate() const override;
    bool hasHaptic() const override;
    int hapticEffectsCount() const override;
    bool hapticRumbleSupported() const override;
    bool hapticRumbleInit() override;
    bool hapticRumblePlay(float strength, uint durationMs) override;
    void hapticRumbleStop() override;
    int touchpadCount() const override;
    int touchpadFingerCount(int touchpad) const override;
    QVariantMap getTouchpadFinger(int touchpad, int finger) const override;
    QVector3D accelerometerData() const override;
    QString connectionType() const override;
    int ballCount() const override;
    QVariantMap getBall(int ball) const override;
    bool sendEffect(const QByteArray &data) override;
    QString realGamepadType() const override;
    QString buttonLabelForType(int button) const override;
    QString getMappingForGUID(const QString &guid) const override;
    bool setVirtualBall(int ball, int dx, int dy) override;
    bool setVirtualTouchpad(int touchpad, int finger, bool down, float x, float y, float pressure) override;
    bool sendVirtualSensorData(int sensorType, float x, float y, float z) override;
    bool hasMonoLED() const override;
    bool hasRGBLED() const override;
    bool hasPlayerLED() const override;
    QString connectionState() const override;
    QVariantMap getAxisInitialState(int axis) const override;
    bool setMapping(const QString &mapping) override;

    /// The axes whose value is further than `threshold` from the centre, in axis order: "axis",
    /// "label", "value" and "percentage" (of full deflection) of each.
    Q_INVOKABLE QVariantList detectAxisDrift(int threshold = 8000);

signals:
    /// For QML: `detectAxisDrift` only returns its list and does not send this.
    void axisDriftDetected(const QVariantList &driftingAxes);

public:

    void storeSensorReading(bool gyroscope, const QVector3D &data);
    void setInstanceId(int id) { _instanceId = id; }

protected:
    bool _open() override;
    void _close() override;
    bool _update() override;
    bool _readButton(int button) override;
    int _readAxis(int axis) override;
    bool _readHatDirection(int hat, int direction) override;

private:
    /// SDL's device index of this instance, or -1 when it is not connected.
    int _deviceIndex() const;
    /// An open handle for queries (the polling handle or a short-lived one); call under the lock.
    _SDL_Joystick *_queryJoystick(bool &temporary) const;
    /// Motion sensors of the open game controller (an SDL sensor type); none without one.
    bool _hasSensor(int sensor) const;
    bool _enableSensor(int sensor, bool enabled, const char *name);
    QVector3D _readSensor(int sensor, const char *name) const;
    float _sensorRate(int sensor) const;
    /// True when the device is open and virtual, so `caller` may inject input into it.
    bool _checkVirtualJoystick(const char *caller) const;

    std::atomic<int> _instanceId;
    const QList<int> _gamepadAxes;
    const QList<int> _nonGamepadAxes;
    _SDL_Joystick *_joystick = nullptr;
    _SDL_GameController *_gamepad = nullptr;
    /// Opened for haptic rumble on request; closed with the device.
    _SDL_Haptic *_haptic = nullptr;

    QVector3D _gyroData;
    QVector3D _accelData;
    std::atomic<bool> _gyroDataValid{false};
    std::atomic<bool> _accelDataValid{false};
};
