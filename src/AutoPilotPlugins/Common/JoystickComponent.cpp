/*
 * Follows one joystick at a time. The manager's change signal runs a slot that replaces the stored
 * pointer and the connections to that joystick, then emits the component's own signals; the
 * getters hold no cached text and work everything out from the pointer when asked. The constructor
 * runs the same slot once by hand, so a joystick that is already active is picked up without
 * waiting for a change.
 */
#include "JoystickComponent.h"

#include "Fact.h"
#include "Joystick.h"
#include "JoystickManager.h"
#include "JoystickSettings.h"

#include "MOXLoggingCategory.h"

MOX_LOGGING_CATEGORY(JoystickComponentLog, "AutoPilotPlugins.JoystickComponent")

JoystickComponent::JoystickComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownJoystickVehicleComponent, parent)
    , _name(tr("Joystick"))
{
    qCDebug(JoystickComponentLog) << "created" << this;
    JoystickManager *manager = JoystickManager::instanceIfExists();
    // Without a manager nothing is connected and nothing retries later: the pointer stays null, so
    // setup counts as complete and the status reads "No joystick detected".
    if (!manager) {
        return;
    }
    connect(manager, &JoystickManager::activeJoystickChanged, this, &JoystickComponent::_activeJoystickChanged);
    // Connected after the slot above because Qt calls receivers in connection order: whoever
    // re-reads setupComplete() on this signal already finds the new joystick.
    connect(manager, &JoystickManager::activeJoystickChanged, this, &VehicleComponent::setupCompleteChanged);
    _activeJoystickChanged(manager->activeJoystick());
}

JoystickComponent::~JoystickComponent()
{
    qCDebug(JoystickComponentLog) << "destroyed" << this;
}

QString JoystickComponent::description() const
{
    return tr("Configure axis calibration, button assignments, and input settings.");
}

bool JoystickComponent::setupComplete() const
{
    // No joystick counts as complete, so a vehicle flown without one is not held up.
    return !_activeJoystick || _activeJoystick->settings()->calibrated()->rawValue().toBool();
}

void JoystickComponent::_activeJoystickChanged(Joystick *joystick)
{
    // Stored handles let the old connections be cut without touching the old joystick, which may
    // already be destroyed. Left in place, they would keep signalling for a joystick no longer
    // shown.
    for (const QMetaObject::Connection &connection : std::as_const(_joystickConnections)) {
        disconnect(connection);
    }
    _joystickConnections.clear();
    _activeJoystick = joystick;
    if (joystick) {
        Fact *calibrated = joystick->settings()->calibrated();
        _joystickConnections << connect(calibrated, &Fact::rawValueChanged, this, &VehicleComponent::setupCompleteChanged)
                             << connect(calibrated, &Fact::rawValueChanged, this, &JoystickComponent::joystickStatusChanged)
                             << connect(joystick, &Joystick::batteryStateChanged, this, &JoystickComponent::joystickStatusChanged);
    }
    emit activeJoystickChanged();
    emit joystickStatusChanged();
}

QString JoystickComponent::joystickStatusText() const
{
    if (!_activeJoystick) {
        return tr("No joystick detected");
    }
    // The order decides the text: a device without axes reads "Buttons only" whatever its
    // calibration Fact holds.
    if (_activeJoystick->axisCount() == 0) {
        return tr("Buttons only");
    }
    if (!_activeJoystick->requiresCalibration()) {
        return tr("Ready");
    }
    return _activeJoystick->settings()->calibrated()->rawValue().toBool() ? tr("Calibrated") : tr("Needs calibration");
}

QString JoystickComponent::joystickFeaturesText() const
{
    if (!_activeJoystick) {
        return QString();
    }
    QStringList features;
    if (_activeJoystick->hasRumble()) {
        features << tr("Rumble");
    }
    if (_activeJoystick->hasRumbleTriggers()) {
        features << tr("Trigger Rumble");
    }
    if (_activeJoystick->hasLED()) {
        features << tr("LED");
    }
    if (_activeJoystick->hasGyroscope()) {
        features << tr("Gyro");
    }
    if (_activeJoystick->hasAccelerometer()) {
        features << tr("Accel");
    }
    if (_activeJoystick->touchpadCount() > 0) {
        features << tr("Touchpad");
    }
    return features.join(QStringLiteral(", "));
}
