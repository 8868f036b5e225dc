#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QThread>
#include <QtCore/QVariantMap>
#include <QtGui/QVector3D>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

#include "JoystickSettings.h"
#include "MOXLoggingCategory.h"

class JoystickManager;
class MavlinkActionManager;
class QmlObjectListModel;
class QSettings;
class Vehicle;

// The property types moc needs whole, now that this library's moc output is compiled on its own.
Q_MOC_INCLUDE("QmlObjectListModel.h")

MOX_DECLARE_LOGGING_CATEGORY(JoystickLog)
MOX_DECLARE_LOGGING_CATEGORY(JoystickVerboseLog)

/// One action a button can be given: a title and what runs when the button goes down, comes up
/// or repeats while held.
class AvailableButtonAction : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString action READ action CONSTANT)
    Q_PROPERTY(bool canRepeat READ canRepeat CONSTANT)

public:
    using Callback = std::function<void()>;

    AvailableButtonAction(const QString &title, Callback onDown, Callback onUp, Callback onRepeat, QObject *parent = nullptr);

    QString action() const { return _title; }
    bool canRepeat() const { return bool(_onRepeat); }

    const Callback &onDown() const { return _onDown; }
    const Callback &onUp() const { return _onUp; }
    const Callback &onRepeat() const { return _onRepeat; }

private:
    const QString _title;
    const Callback _onDown;
    const Callback _onUp;
    const Callback _onRepeat;
};

/// The action assigned to one button.
struct AssignedButtonAction
{
    AssignedButtonAction(const QString &actionName, bool repeatAction) : action(actionName), repeat(repeatAction) { buttonTime.start(); }

    QString action;
    bool repeat = false;
    QElapsedTimer buttonTime;
};

/// One joystick or gamepad: its per-device settings, the calibration of its axes, which axis
/// flies which function, the action of each button, and the polling thread that reads the
/// device and sends manual control to the vehicle it flies. Device access is left to a back end
/// (JoystickSDL); tests use a scripted device.
class Joystick : public QThread
{
    Q_OBJECT

    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(JoystickSettings *settings READ settings CONSTANT)
    Q_PROPERTY(int axisCount READ axisCount CONSTANT)
    Q_PROPERTY(int buttonCount READ buttonCount CONSTANT)
    Q_PROPERTY(bool requiresCalibration READ requiresCalibration CONSTANT)
    Q_PROPERTY(bool hasRumble READ hasRumble CONSTANT)
    Q_PROPERTY(bool hasRumbleTriggers READ hasRumbleTriggers CONSTANT)
    Q_PROPERTY(bool hasLED READ hasLED CONSTANT)
    Q_PROPERTY(QString guid READ guid CONSTANT)
    Q_PROPERTY(quint16 vendorId READ vendorId CONSTANT)
    Q_PROPERTY(quint16 productId READ productId CONSTANT)
    Q_PROPERTY(QString serial READ serial CONSTANT)
    Q_PROPERTY(QString deviceType READ deviceType CONSTANT)
    Q_PROPERTY(bool isGamepad READ isGamepad CONSTANT)
    Q_PROPERTY(QString gamepadType READ gamepadType CONSTANT)
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(bool isVirtual READ isVirtual CONSTANT)
    Q_PROPERTY(quint16 firmwareVersion READ firmwareVersion CONSTANT)
    Q_PROPERTY(QString connectionType READ connectionType CONSTANT)
    Q_PROPERTY(int ballCount READ ballCount CONSTANT)
    Q_PROPERTY(int playerIndex READ playerIndex WRITE setPlayerIndex NOTIFY playerIndexChanged)
    Q_PROPERTY(int batteryPercent READ batteryPercent NOTIFY batteryStateChanged)
    Q_PROPERTY(QString powerState READ powerState NOTIFY batteryStateChanged)
    Q_PROPERTY(QmlObjectListModel *assignableActions READ assignableActions NOTIFY assignableActionsChanged)
    Q_PROPERTY(QStringList assignableActionTitles READ assignableActionTitles NOTIFY assignableActionsChanged)
    Q_PROPERTY(QStringList buttonActions READ buttonActions NOTIFY buttonActionsChanged)
    Q_PROPERTY(QString disabledActionName READ noActionTitle CONSTANT)
    Q_PROPERTY(QString buttonActionNone READ noActionTitle CONSTANT)
    Q_PROPERTY(QString linkedGroupId READ linkedGroupId WRITE setLinkedGroupId NOTIFY linkedGroupChanged)
    Q_PROPERTY(QString linkedGroupRole READ linkedGroupRole WRITE setLinkedGroupRole NOTIFY linkedGroupChanged)

public:
    enum ButtonEvent_t { BUTTON_UP = 0, BUTTON_DOWN = 1, BUTTON_REPEAT = 2, BUTTON_NONE = 3 };
    Q_ENUM(ButtonEvent_t)

    enum AxisFunction_t {
        rollFunction = 0,
        pitchFunction,
        yawFunction,
        throttleFunction,
        pitchExtensionFunction,
        rollExtensionFunction,
        additionalAxis1Function,
        additionalAxis2Function,
        additionalAxis3Function,
        additionalAxis4Function,
        additionalAxis5Function,
        additionalAxis6Function,
        maxAxisFunction
    };
    Q_ENUM(AxisFunction_t)

    enum HatDirection {
        HatCentered = 0, HatUp = 1, HatRight = 2, HatDown = 4, HatLeft = 8,
        HatRightUp = 3, HatRightDown = 6, HatLeftUp = 9, HatLeftDown = 12
    };
    Q_ENUM(HatDirection)

    enum GamepadButton {
        ButtonA = 0, ButtonB, ButtonX, ButtonY, ButtonBack, ButtonGuide, ButtonStart, ButtonLeftStick, ButtonRightStick,
        ButtonLeftShoulder, ButtonRightShoulder, ButtonDPadUp, ButtonDPadDown, ButtonDPadLeft, ButtonDPadRight
    };
    Q_ENUM(GamepadButton)

    enum GamepadAxis { AxisLeftX = 0, AxisLeftY, AxisRightX, AxisRightY, AxisTriggerLeft, AxisTriggerRight };
    Q_ENUM(GamepadAxis)

    enum PollingFlag { PollingForVehicle = 1, PollingForConfiguration = 2 };

    struct AxisCalibration_t
    {
        int min = -32768;
        int max = 32767;
        int center = 0;
        int deadband = 0;
        bool reversed = false;
    };

    /// One frame of manual control as handed to the vehicle.
    struct ManualControlFrame
    {
        float roll = 0, pitch = 0, yaw = 0, throttle = 0;
        uint16_t buttons = 0, buttons2 = 0;
        float pitchExtension = 0, rollExtension = 0;
        std::array<float, 6> aux{};
        std::array<uint16_t, 6> overridePwm{};
        std::array<bool, 6> overrideEnabled{};
        bool overrideActive = false;
    };

    /// The settings the polling thread works with: a copy taken on the owner thread whenever
    /// one of them changes, so that the polling thread never reads a setting being written.
    struct PollingSettings
    {
        bool calibrated = false;
        bool useDeadband = false;
        bool centerZero = false;
        bool negativeThrust = false;
        bool circleCorrection = false;
        bool throttleSmoothing = false;
        bool pitchExtension = false;
        bool rollExtension = false;
        std::array<bool, 6> additionalAxis{};
        int additionalAxesFunction = 0;
        float exponentialPct = 0;
        double axisFrequencyHz = 25;
        double buttonFrequencyHz = 5;
    };
    /// Any thread: the latest copy of the polling settings.
    PollingSettings pollingSettings() const;

    static constexpr int kJoystickAxisNotAssigned = -1;
    static constexpr float throttleAccumulatorStep = 0.04f;
    static const QString noActionTitle_;

    Joystick(const QString &name, int axisCount, int buttonCount, int hatCount, QObject *parent = nullptr);
    ~Joystick() override;

    QString name() const { return _name; }
    JoystickSettings *settings() { return &_settings; }
    int axisCount() const { return _axisCount; }
    int buttonCount() const { return _totalButtonCount; }
    int rawButtonCount() const { return _rawButtonCount; }
    int hatCount() const { return _hatCount; }
    QString noActionTitle() const { return noActionTitle_; }

    // Device queries and commands; the base has no device features.
    virtual bool requiresCalibration() const { return true; }
    virtual bool hasRumble() const { return false; }
    virtual bool hasRumbleTriggers() const { return false; }
    virtual bool hasLED() const { return false; }
    virtual QString guid() const { return {}; }
    virtual quint16 vendorId() const { return 0; }
    virtual quint16 productId() const { return 0; }
    virtual QString serial() const { return {}; }
    virtual QString deviceType() const { return {}; }
    virtual int playerIndex() const { return -1; }
    virtual void setPlayerIndex(int) {}
    virtual int batteryPercent() const { return -1; }
    virtual QString powerState() const { return {}; }
    virtual bool isGamepad() const { return false; }
    virtual QString gamepadType() const { return {}; }
    virtual QString path() const { return {}; }
    virtual bool isVirtual() const { return false; }
    virtual quint16 firmwareVersion() const { return 0; }
    virtual QString connectionType() const { return {}; }
    virtual int ballCount() const { return 0; }
    Q_INVOKABLE virtual int touchpadCount() const { return 0; }
    Q_INVOKABLE virtual int touchpadFingerCount(int) const { return 0; }
    /// "valid", "down", "x", "y", "pressure" of one finger on one touchpad; empty without a device.
    Q_INVOKABLE virtual QVariantMap getTouchpadFinger(int, int) const { return {}; }
    Q_INVOKABLE virtual void rumble(quint16, quint16, uint) {}
    Q_INVOKABLE virtual void rumbleTriggers(quint16, quint16, uint) {}
    Q_INVOKABLE virtual void setLED(quint8, quint8, quint8) {}
    Q_INVOKABLE virtual QString axisLabel(int) const { return {}; }
    Q_INVOKABLE virtual QString buttonLabel(int) const { return {}; }
    Q_INVOKABLE virtual QString getMapping() const { return {}; }
    Q_INVOKABLE virtual bool addMapping(const QString &) { return false; }
    Q_INVOKABLE virtual bool hasGyroscope() const { return false; }
    Q_INVOKABLE virtual bool hasAccelerometer() const { return false; }
    Q_INVOKABLE virtual QVector3D gyroscopeData() const { return {}; }
    Q_INVOKABLE virtual QVector3D accelerometerData() const { return {}; }
    Q_INVOKABLE virtual bool setGyroscopeEnabled(bool) { return false; }
    Q_INVOKABLE virtual bool hasHaptic() const { return false; }
    Q_INVOKABLE virtual int hapticEffectsCount() const { return 0; }
    Q_INVOKABLE virtual bool hapticRumbleSupported() const { return false; }
    Q_INVOKABLE virtual bool hapticRumbleInit() { return false; }
    Q_INVOKABLE virtual bool hapticRumblePlay(float, uint) { return false; }
    Q_INVOKABLE virtual void hapticRumbleStop() {}
    Q_INVOKABLE virtual bool setAccelerometerEnabled(bool) { return false; }
    Q_INVOKABLE virtual float gyroscopeDataRate() const { return 0; }
    Q_INVOKABLE virtual float accelerometerDataRate() const { return 0; }
    Q_INVOKABLE virtual QVariantMap getAxisBinding(int) const { return {}; }
    Q_INVOKABLE virtual QVariantMap getButtonBinding(int) const { return {}; }
    Q_INVOKABLE virtual bool hasButton(int) const { return false; }
    Q_INVOKABLE virtual bool hasAxis(int) const { return false; }
    Q_INVOKABLE virtual bool setVirtualAxis(int, int) { return false; }
    Q_INVOKABLE virtual bool setVirtualButton(int, bool) { return false; }
    Q_INVOKABLE virtual bool setVirtualHat(int, quint8) { return false; }
    /// "valid", "dx", "dy" of one trackball's motion since the last read; empty without a device.
    Q_INVOKABLE virtual QVariantMap getBall(int) const { return {}; }
    /// A device-specific raw effect packet sent to the gamepad; false when it was not sent.
    Q_INVOKABLE virtual bool sendEffect(const QByteArray &) { return false; }
    Q_INVOKABLE virtual QString realGamepadType() const { return {}; }
    /// The face-button label the gamepad's kind prints ("A", "Cross", ...), else `buttonLabel`.
    Q_INVOKABLE virtual QString buttonLabelForType(int) const { return {}; }
    Q_INVOKABLE virtual QString getMappingForGUID(const QString &) const { return {}; }
    Q_INVOKABLE virtual bool setVirtualBall(int, int, int) { return false; }
    Q_INVOKABLE virtual bool setVirtualTouchpad(int, int, bool, float, float, float) { return false; }
    Q_INVOKABLE virtual bool sendVirtualSensorData(int, float, float, float) { return false; }
    Q_INVOKABLE virtual bool hasMonoLED() const { return false; }
    Q_INVOKABLE virtual bool hasRGBLED() const { return false; }
    Q_INVOKABLE virtual bool hasPlayerLED() const { return false; }
    Q_INVOKABLE virtual QString connectionState() const { return {}; }
    /// "valid", "value": the axis position the device reported when it was opened.
    Q_INVOKABLE virtual QVariantMap getAxisInitialState(int) const { return {}; }
    /// Replaces this gamepad's mapping (the text's bindings; its GUID field is the device's own).
    Q_INVOKABLE virtual bool setMapping(const QString &) { return false; }

    // Button actions
    QmlObjectListModel *assignableActions() const { return _assignableActions; }
    QStringList assignableActionTitles() const { return _assignableActionTitles; }
    QStringList buttonActions() const;
    Q_INVOKABLE void setButtonAction(int button, const QString &action);
    Q_INVOKABLE QString getButtonAction(int button) const;
    Q_INVOKABLE void setButtonRepeat(int button, bool repeat);
    Q_INVOKABLE bool getButtonRepeat(int button) const;

    QString linkedGroupId() const { return _linkedGroupId; }
    void setLinkedGroupId(const QString &groupId);
    QString linkedGroupRole() const { return _linkedGroupRole; }
    void setLinkedGroupRole(const QString &role);

    Q_INVOKABLE void startConfiguration() { _startPollingForConfiguration(); }
    Q_INVOKABLE void stopConfiguration() { _stopPollingForConfiguration(); }

    // Calibration and axis functions (the calibration page and the settings use these).
    AxisCalibration_t axisCalibration(int axis) const;
    void setAxisCalibration(int axis, const AxisCalibration_t &calibration);
    void _setJoystickAxisForAxisFunction(AxisFunction_t function, int axis);
    int _getJoystickAxisForAxisFunction(AxisFunction_t function) const;
    void clearAxisFunctions();
    bool _validAxis(int axis) const;
    bool _validButton(int button) const;
    void _loadFromSettingsIntoCalibrationData();
    void _saveFromCalibrationDataIntoSettings();

    // Polling
    void _startPollingForActiveVehicle();
    void _startPollingForVehicle(Vehicle &vehicle);
    void _stopAllPollingForVehicle();
    void _startPollingForConfiguration();
    void _stopPollingForConfiguration();
    int pollingFlags() const { return _pollingFlags.load(); }
    Vehicle *pollingVehicle() const;
    void stop();

    /// The polling loop's sleep for two rates (milliseconds).
    static int pollSleepMs(double axisFrequencyHz, double buttonFrequencyHz);

    // Axis shaping, single precision throughout.
    static float _adjustRange(int value, const AxisCalibration_t &calibration, bool withDeadband);
    static int _adjustRangeToPwm(int value, const AxisCalibration_t &calibration, bool withDeadband);
    static float circleCorrected(float value);
    static float exponential(float value, float exponentialPct);
    static void _updateButtonEventState(int button, bool pressed, ButtonEvent_t &state);

    /// Builds this cycle's frame from the device readings, or nothing when the configuration
    /// lacks a function it needs (the frame is then dropped). Advances the throttle accumulator.
    std::optional<ManualControlFrame> buildManualControlFrame(bool vehicleSupportsCenterZero, bool vehicleSupportsNegativeThrust);
    float throttleAccumulator() const { return _throttleAccumulator; }

    /// Runs one polling cycle's button and axis work on the calling thread (the polling loop
    /// calls it; tests with a scripted device call it directly).
    void _handleButtons();
    void _handleAxis();
    /// Reads every button and hat direction once and steps its event state.
    void _updateButtonEventStates();
    ButtonEvent_t buttonEventState(int button) const;

    /// The transmitter-mode table: the function of each of the four stick columns in a mode.
    static AxisFunction_t stickFunctionForColumn(int transmitterMode, int column);
    static QString axisFunctionName(AxisFunction_t function);

signals:
    void buttonActionsChanged();
    void assignableActionsChanged();
    void playerIndexChanged();
    void batteryStateChanged();
    void connectionStateChanged(const QString &newState);
    void linkedGroupChanged();
    void axisValues(float roll, float pitch, float yaw, float throttle);
    void rawChannelValuesChanged(const QList<int> &channelValues);
    void rawButtonPressedChanged(int index, bool pressed);
    void pollingStopped();

    void startContinuousZoom(int direction);
    void stopContinuousZoom();
    void stepZoom(int direction);
    void startContinuousFocus(int direction);
    void stopContinuousFocus();
    void stepFocus(int direction);
    void stepCamera(int direction);
    void stepStream(int direction);
    void triggerCamera();
    void startVideoRecord();
    void stopVideoRecord();
    void toggleVideoRecord();
    void gimbalPitchStart(int direction);
    void gimbalYawStart(int direction);
    void gimbalPitchStop();
    void gimbalYawStop();
    void centerGimbal();
    void gimbalYawLock(bool lock);
    void setArmed(bool arm);
    void setVtolInFwdFlight(bool set);
    void setFlightMode(const QString &flightMode);
    void emergencyStop();
    void gripperAction(int gripperAction);
    void landingGearDeploy();
    void landingGearRetract();
    void motorInterlock(bool enable);
    void unknownAction(const QString &action);

    void gyroscopeDataUpdated(const QVector3D &data);
    void accelerometerDataUpdated(const QVector3D &data);
    void touchpadEvent(int touchpad, int finger, bool down, float x, float y, float pressure);
    void mappingRemapped();
    void updateComplete();

public slots:
    void _flightModesChanged();
    void _executeButtonAction(const QString &action, Joystick::ButtonEvent_t event);

protected:
    void run() override;

    virtual bool _open() = 0;
    virtual void _close() = 0;
    virtual bool _update() = 0;
    virtual bool _readButton(int button) = 0;
    virtual int _readAxis(int axis) = 0;
    virtual bool _readHatDirection(int hat, int direction) = 0;

private:
    void _storeLinkedGroupValue(const QString &key, const QString &value) const;
    /// Owner thread: copies the settings into _pollingSettings.
    void _refreshPollingSettings();
    void _startPollingThread();
    void _stopPollingThread();
    void _waitForThread(const char *skipWarning);
    void _resetCalibrationLocked();
    void _loadAxisSettings(QSettings &store, bool calibrated, int transmitterMode);
    void _loadButtonSettings(QSettings &store);
    void _saveAxisSettings(QSettings &store, int transmitterMode);
    void _saveButtonSettings(QSettings &store);
    void _remapAxisFunctionsLocked(int fromMode, int toMode);
    void _buildAvailableButtonsActionList(Vehicle *vehicle);
    int _findAvailableButtonActionIndex(const QString &action) const;
    void _requestArmed(bool arm);
    void _connectVehicle(Vehicle &vehicle);
    void _releaseHeldActions();
    bool _activeJoystickEnabledForActiveVehicle() const;
    QString _pollingFlagsText() const;
    QString _storeGroup() const { return _settings.settingsGroup(); }

    const QString _name;
    const int _axisCount;
    const int _rawButtonCount;
    const int _hatCount;
    const int _hatButtonCount;
    const int _totalButtonCount;

    std::atomic<int> _pollingFlags{0};
    QPointer<Vehicle> _pollingVehicle;
    bool _armingNoticeShown = false;

    // Calibration, axis functions and button assignments: written on the owner thread, read by
    // the polling thread, always under this lock (a standard mutex, so thread checkers see it).
    mutable std::recursive_mutex _stateLock;
    QList<AxisCalibration_t> _axisCalibration;
    QList<ButtonEvent_t> _buttonEventStates;
    QList<AssignedButtonAction *> _assignedButtonActions;
    QMap<AxisFunction_t, int> _axisFunctionMap;
    PollingSettings _pollingSettings;

    MavlinkActionManager *_mavlinkActionManager = nullptr;
    QmlObjectListModel *_assignableActions = nullptr;
    QStringList _assignableActionTitles;
    JoystickSettings _settings;
    QElapsedTimer _axisElapsedTimer;
    std::atomic<bool> _exitThread{false};
    QString _linkedGroupId;
    QString _linkedGroupRole;

    // Each polled vehicle gets its own accumulator, reset when polling for it starts.
    float _throttleAccumulator = 0.0f;
    // What the polled vehicle supports, read on the owner thread when polling for it starts.
    std::atomic<bool> _vehicleSupportsCenterZero{false};
    std::atomic<bool> _vehicleSupportsNegativeThrust{false};

    // Titles of held actions whose release callback has not run yet (continuous zoom, focus,
    // gimbal rates): their release runs when polling stops.
    QSet<QString> _heldActions;
    QList<QMetaObject::Connection> _vehicleConnections;
};

Q_DECLARE_METATYPE(Joystick::ButtonEvent_t)
