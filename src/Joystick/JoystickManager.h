#pragma once

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <atomic>

#include "MOXLoggingCategory.h"

class Joystick;
class JoystickDeviceWatch;
class JoystickManagerSettings;
class Vehicle;

Q_MOC_INCLUDE("Joystick.h")

MOX_DECLARE_LOGGING_CATEGORY(JoystickManagerLog)

/// The one owner of the joystick and gamepad objects: discovers devices through SDL, keeps one
/// object per device under a unique name, chooses the active one (remembered by name), keeps
/// the list of vehicles joystick control is enabled for, and starts or stops the active
/// joystick's polling for the active vehicle.
///
/// SDL learns of devices plugged in or out when its events are pumped. While a joystick is
/// listed they are pumped twice a second; on Linux, while none is, they are pumped only when a
/// device node appears or vanishes (and a few times over the next seconds, while the system
/// sets the new node up), so that a station without joysticks does not wake up for them.
class JoystickManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList availableJoystickNames READ availableJoystickNames NOTIFY availableJoystickNamesChanged)
    Q_PROPERTY(Joystick *activeJoystick READ activeJoystick NOTIFY activeJoystickChanged)
    Q_PROPERTY(bool activeJoystickEnabledForActiveVehicle READ activeJoystickEnabledForActiveVehicle WRITE
                   setActiveJoystickEnabledForActiveVehicle NOTIFY activeJoystickEnabledForActiveVehicleChanged)
    Q_PROPERTY(int joystickCount READ joystickCount NOTIFY availableJoystickNamesChanged)
    Q_PROPERTY(bool sdlAvailable READ sdlAvailable NOTIFY sdlAvailableChanged)

public:
    explicit JoystickManager(QObject *parent = nullptr);
    ~JoystickManager() override;

    static JoystickManager *instance();
    /// The manager when it exists, without creating it (the SDL event watcher uses this).
    static JoystickManager *instanceIfExists();
    /// The directories whose device nodes are watched for joysticks plugged in while none is
    /// listed (Linux); takes effect at the next init(). The system's directories by default.
    static void setDeviceDirectories(const QStringList &directories);

    QStringList availableJoystickNames() const { return _name2JoystickMap.keys(); }
    Joystick *activeJoystick() const { return _activeJoystick.load(); }
    bool activeJoystickEnabledForActiveVehicle() const;
    void setActiveJoystickEnabledForActiveVehicle(bool enabled);
    int joystickCount() const { return int(_name2JoystickMap.size()); }
    bool sdlAvailable() const { return _started; }

    Q_INVOKABLE QStringList linkedGroupMembers(const QString &groupId) const;
    Q_INVOKABLE Joystick *joystickByName(const QString &name) const { return _name2JoystickMap.value(name, nullptr); }

    bool joystickEnabledForVehicle(const Vehicle *vehicle) const;
    void setJoystickEnabledForVehicle(const Vehicle *vehicle, bool enabled);

signals:
    void activeJoystickChanged(Joystick *joystick);
    void activeJoystickEnabledForActiveVehicleChanged();
    void availableJoystickNamesChanged();
    void sdlAvailableChanged();

public slots:
    /// Starts SDL, installs the event watcher and runs the first discovery; false when SDL did
    /// not start (the manager then stays empty).
    bool init();

private slots:
    void _checkForAddedOrRemovedJoysticks();
    void _activeVehicleChanged(Vehicle *activeVehicle);
    void _setActiveJoystickByName(const QString &name);
    void _handleUpdateComplete(int instanceId);
    void _handleBatteryUpdated(int instanceId);
    void _handleGamepadRemapped(int instanceId);
    void _handleTouchpadEvent(int instanceId, int touchpad, int finger, bool down, float x, float y, float pressure);
    void _handleSensorUpdate(int instanceId, int sensor, float x, float y, float z);

private:
    void _setActiveJoystickFromSettings();
    void _setActiveJoystick(Joystick *joystick);
    void _updatePollingTimer();
    void _pump();
    /// A device node came or went: pumps now and again while the system sets the device up.
    void _deviceNodesChanged();
    void _settlePump();
    Joystick *_findJoystickByInstanceId(int instanceId) const;
    QStringList _enabledIds() const;
    void _publishJoystickActive();

    JoystickManagerSettings *_settings = nullptr;
    QMap<QString, Joystick *> _name2JoystickMap;
    std::atomic<Joystick *> _activeJoystick{nullptr};
    // What the polling threads read: whether the active joystick may fly the active vehicle.
    std::atomic<bool> _enabledSnapshot{false};
    bool _computeEnabledForActiveVehicle() const;
    QTimer _pollingTimer;
    JoystickDeviceWatch *_deviceWatch = nullptr;
    QTimer _settleTimer;
    int _settleStep = 0;
    bool _started = false;
};
