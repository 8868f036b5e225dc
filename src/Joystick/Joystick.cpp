/*
 * Polls a joystick on a thread of its own and turns its axes and buttons into manual control
 * frames and named actions for a vehicle. The loop in run steps the button states, then builds a
 * frame when one is due; the polling flags decide whether the readings go out raw for
 * configuration, which takes precedence, or on to the vehicle. Calibration, the axis function map,
 * button assignments and the settings copy are shared with the owner thread under _stateLock.
 * Button actions are queued back to the owner thread, while axis frames are sent straight from the
 * polling thread.
 */
#include "Joystick.h"

#include "JoystickManager.h"
#include "MavlinkActionManager.h"
#include "MavlinkActionsSettings.h"
#include "MultiVehicleManager.h"
#include "QmlObjectListModel.h"
#include "SettingsManager.h"
#include "Vehicle.h"
#include "VehicleGimbalControl.h"
#include "VehicleSupports.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtCore/QVarLengthArray>

#include <algorithm>
#include <cmath>

MOX_LOGGING_CATEGORY(JoystickLog, "Joystick.Joystick")
MOX_LOGGING_CATEGORY(JoystickVerboseLog, "Joystick.Joystick:verbose")

const QString Joystick::noActionTitle_ = QStringLiteral("No Action");

namespace JoystickDetail {

// Groups inside the joystick's own settings group. Each holds one child group per axis or button,
// named by its number.
const char *const axisArrayGroup = "JoystickAxisSettingsArray";
const char *const buttonArrayGroup = "JoystickButtonActionSettingsArray";

// One row per transmitter mode, one column per stick direction. Each row must hold the four stick
// functions exactly once: _remapAxisFunctionsLocked goes from one row to another and back, and a
// repeated function would lose an axis on the way.
constexpr Joystick::AxisFunction_t modeTable[4][4] = {
    {Joystick::yawFunction, Joystick::pitchFunction, Joystick::rollFunction, Joystick::throttleFunction},
    {Joystick::yawFunction, Joystick::throttleFunction, Joystick::rollFunction, Joystick::pitchFunction},
    {Joystick::rollFunction, Joystick::pitchFunction, Joystick::yawFunction, Joystick::throttleFunction},
    {Joystick::rollFunction, Joystick::throttleFunction, Joystick::yawFunction, Joystick::pitchFunction},
};

// Out-of-range transmitter modes (stored values are not bounded) are read as mode 2, the
// layout assignments are stored in.
int validMode(int mode)
{
    return (mode >= 1 && mode <= 4) ? mode : 2;
}

float clampf(float value, float low, float high)
{
    return std::max(low, std::min(high, value));
}

} // namespace JoystickDetail

// Empty callbacks are accepted: _loadButtonSettings makes such an action to stand for a stored
// name that is not on offer at the moment.
AvailableButtonAction::AvailableButtonAction(const QString &title, Callback onDown, Callback onUp, Callback onRepeat, QObject *parent)
    : QObject(parent)
    , _title(title)
    , _onDown(std::move(onDown))
    , _onUp(std::move(onUp))
    , _onRepeat(std::move(onRepeat))
{
}

// Hat directions are numbered as buttons after the real ones, four to a hat: 10 buttons and 1 hat
// make 14, with the hat at 10 to 13. Negative counts become 0. The later counts are computed from
// earlier members, so the members must be declared in this order.
Joystick::Joystick(const QString &name, int axisCount, int buttonCount, int hatCount, QObject *parent)
    : QThread(parent)
    , _name(name)
    , _axisCount(std::max(0, axisCount))
    , _rawButtonCount(std::max(0, buttonCount))
    , _hatCount(std::max(0, hatCount))
    , _hatButtonCount(4 * _hatCount)
    , _totalButtonCount(_rawButtonCount + _hatButtonCount)
    , _settings(QStringLiteral("Joystick"), JoystickSettings::storeGroupForJoystick(name))
{
    // _handleButtons passes this type through a queued call, and Qt must know it by this name to
    // carry the argument across threads.
    qRegisterMetaType<Joystick::ButtonEvent_t>("Joystick::ButtonEvent_t");

    // These lists get their full length here, with no calibration, no button event and no action
    // assigned, so that later code can index them by axis or button number.
    _axisCalibration.resize(_axisCount);
    _buttonEventStates.fill(BUTTON_NONE, _totalButtonCount);
    _assignedButtonActions.fill(nullptr, _totalButtonCount);

    SettingsManager *const settingsManager = SettingsManager::instance();
    Fact *const actionsFile = (settingsManager && settingsManager->mavlinkActionsSettings())
                                  ? settingsManager->mavlinkActionsSettings()->joystickActionsFile()
                                  : nullptr;
    // Without a settings manager or actions settings there is no file to name, and the manager is
    // made without one.
    _mavlinkActionManager = actionsFile ? new MavlinkActionManager(actionsFile, this) : new MavlinkActionManager(this);
    _assignableActions = new QmlObjectListModel(this);

    // Every setting object is made here, on the owner thread: the polling thread only reads them.
    (void) _settings.calibrated();
    (void) _settings.circleCorrection();
    (void) _settings.useDeadband();
    (void) _settings.negativeThrust();
    (void) _settings.throttleSmoothing();
    (void) _settings.axisFrequencyHz();
    (void) _settings.buttonFrequencyHz();
    (void) _settings.throttleModeCenterZero();
    (void) _settings.transmitterMode();
    (void) _settings.exponentialPct();
    (void) _settings.additionalAxesFunction();

    // Switching one of these axes on or off changes which functions must be mapped, so the old
    // calibration no longer counts and the user has to calibrate again.
    SettingsFact *const enables[] = {
        _settings.enableManualControlPitchExtension(), _settings.enableManualControlRollExtension(),
        _settings.enableAdditionalAxis1(), _settings.enableAdditionalAxis2(), _settings.enableAdditionalAxis3(),
        _settings.enableAdditionalAxis4(), _settings.enableAdditionalAxis5(), _settings.enableAdditionalAxis6(),
    };
    for (SettingsFact *const fact : enables) {
        (void) connect(fact, &Fact::rawValueChanged, this, [this]() { _settings.calibrated()->setRawValue(false); });
    }

    // Gives the settings the application's thread even if this object was constructed on another
    // one. moveToThread has to be called from the thread the object lives in at that moment, which
    // is why the constructor does it.
    if (QCoreApplication *const app = QCoreApplication::instance()) {
        _settings.moveToThread(app->thread());
    }

    // The settings that _refreshPollingSettings copies. The transmitter mode is not among them
    // because it is applied to the axis function map when that is loaded or saved, not while
    // polling.
    SettingsFact *const polled[] = {
        _settings.calibrated(), _settings.useDeadband(), _settings.throttleModeCenterZero(), _settings.negativeThrust(),
        _settings.circleCorrection(), _settings.throttleSmoothing(), _settings.enableManualControlPitchExtension(),
        _settings.enableManualControlRollExtension(), _settings.enableAdditionalAxis1(), _settings.enableAdditionalAxis2(),
        _settings.enableAdditionalAxis3(), _settings.enableAdditionalAxis4(), _settings.enableAdditionalAxis5(),
        _settings.enableAdditionalAxis6(), _settings.additionalAxesFunction(), _settings.exponentialPct(),
        _settings.axisFrequencyHz(), _settings.buttonFrequencyHz(),
    };
    for (SettingsFact *const fact : polled) {
        (void) connect(fact, &Fact::rawValueChanged, this, &Joystick::_refreshPollingSettings);
    }
    // The signals report only later changes, so the first copy has to be made by hand before a
    // thread can poll.
    _refreshPollingSettings();

    MultiVehicleManager *const vehicles = MultiVehicleManager::instance();
    // The action list is built before the stored assignments are loaded, because the load looks
    // each stored name up among the available actions and adds a placeholder for one it does not
    // find.
    _buildAvailableButtonsActionList(vehicles ? vehicles->activeVehicle() : nullptr);
    _loadFromSettingsIntoCalibrationData();
}

// Gives the polling thread a plain copy of the settings it needs, so that it does not touch the
// setting objects in each pass. Runs once at construction and again whenever one of the copied
// settings changes.
void Joystick::_refreshPollingSettings()
{
    PollingSettings copy;
    copy.calibrated = _settings.calibrated()->rawValue().toBool();
    copy.useDeadband = _settings.useDeadband()->rawValue().toBool();
    copy.centerZero = _settings.throttleModeCenterZero()->rawValue().toBool();
    copy.negativeThrust = _settings.negativeThrust()->rawValue().toBool();
    copy.circleCorrection = _settings.circleCorrection()->rawValue().toBool();
    copy.throttleSmoothing = _settings.throttleSmoothing()->rawValue().toBool();
    copy.pitchExtension = _settings.enableManualControlPitchExtension()->rawValue().toBool();
    copy.rollExtension = _settings.enableManualControlRollExtension()->rawValue().toBool();
    SettingsFact *const additional[6] = {_settings.enableAdditionalAxis1(), _settings.enableAdditionalAxis2(),
                                         _settings.enableAdditionalAxis3(), _settings.enableAdditionalAxis4(),
                                         _settings.enableAdditionalAxis5(), _settings.enableAdditionalAxis6()};
    for (int k = 0; k < 6; ++k) {
        copy.additionalAxis[k] = additional[k]->rawValue().toBool();
    }
    copy.additionalAxesFunction = _settings.additionalAxesFunction()->rawValue().toInt();
    copy.exponentialPct = _settings.exponentialPct()->rawValue().toFloat();
    copy.axisFrequencyHz = _settings.axisFrequencyHz()->rawValue().toDouble();
    copy.buttonFrequencyHz = _settings.buttonFrequencyHz()->rawValue().toDouble();
    // The values are gathered before the lock is taken and stored in one assignment, so the
    // polling thread sees either the old set or the new one and is held up only briefly.
    QMutexLocker locker(&_stateLock);
    _pollingSettings = copy;
}

// Returns a copy, which the caller can use after the lock is released. It takes _stateLock itself,
// so buildManualControlFrame, which already holds the lock, reads _pollingSettings directly.
Joystick::PollingSettings Joystick::pollingSettings() const
{
    QMutexLocker locker(&_stateLock);
    return _pollingSettings;
}

// The thread has to end before the assignments are deleted, because its loop reads them through
// plain pointers.
Joystick::~Joystick()
{
    _exitThread = true;
    _waitForThread("Skipping wait() on joystick thread");
    qDeleteAll(_assignedButtonActions);
    _assignedButtonActions.clear();
    _assignableActions->clearAndDeleteContents();
}

// Ends the loop and waits for it. The polling flags stay as they are; the methods that stop
// polling for one purpose are the ones that clear them.
void Joystick::stop()
{
    _exitThread = true;
    _waitForThread("Skipping wait() on joystick thread");
}

// The caller sets _exitThread first, otherwise the wait lasts until the loop ends for some other
// reason. It must not hold _stateLock either: the loop takes that lock in each pass and could then
// never finish.
void Joystick::_waitForThread(const char *skipWarning)
{
    if (!isRunning()) {
        return;
    }
    // A thread that waits for itself would never return, so a call from the polling thread only
    // logs the warning and leaves the loop to end by the flag.
    if (QThread::currentThread() == this) {
        qCWarning(JoystickLog) << skipWarning;
        return;
    }
    (void) wait();
}

// ---------------------------------------------------------------------------------------------
// Calibration and axis functions

Joystick::AxisCalibration_t Joystick::axisCalibration(int axis) const
{
    // An axis out of range gives default calibration values, without the warning that the setter
    // logs.
    QMutexLocker locker(&_stateLock);
    return (axis >= 0 && axis < _axisCalibration.size()) ? _axisCalibration.at(axis) : AxisCalibration_t{};
}

// Changes the values in memory only; they reach the store through
// _saveFromCalibrationDataIntoSettings. The range check matters because the list is indexed
// directly below.
void Joystick::setAxisCalibration(int axis, const AxisCalibration_t &calibration)
{
    if (!_validAxis(axis)) {
        return;
    }
    QMutexLocker locker(&_stateLock);
    _axisCalibration[axis] = calibration;
}

bool Joystick::_validAxis(int axis) const
{
    if (axis >= 0 && axis < _axisCount) {
        return true;
    }
    qCWarning(JoystickLog) << "Invalid axis index" << axis;
    return false;
}

bool Joystick::_validButton(int button) const
{
    if (button >= 0 && button < _totalButtonCount) {
        return true;
    }
    qCWarning(JoystickLog) << "Invalid button index" << button;
    return false;
}

// The map goes from function to axis, so a new axis replaces the function's former one. Nothing
// here stops two functions from naming the same axis, but _saveAxisSettings stores a single
// function per axis, the one with the lowest number.
void Joystick::_setJoystickAxisForAxisFunction(AxisFunction_t function, int axis)
{
    if (function == maxAxisFunction) {
        qCWarning(JoystickLog) << "Internal Error: maxAxisFunction passed to _setJoystickAxisForAxisFunction";
        return;
    }
    if (axis == kJoystickAxisNotAssigned) {
        qCWarning(JoystickLog) << "Internal Error: kJoystickAxisNotAssigned passed to _setJoystickAxisForAxisFunction";
        return;
    }
    if (!_validAxis(axis)) {
        return;
    }
    QMutexLocker locker(&_stateLock);
    _axisFunctionMap[function] = axis;
}

int Joystick::_getJoystickAxisForAxisFunction(AxisFunction_t function) const
{
    if (function == maxAxisFunction) {
        qCWarning(JoystickLog) << "Internal Error: maxAxisFunction passed to _getJoystickAxisForAxisFunction";
        return kJoystickAxisNotAssigned;
    }
    QMutexLocker locker(&_stateLock);
    // A function that was never entered reads the same as one that was cleared.
    return _axisFunctionMap.value(function, kJoystickAxisNotAssigned);
}

// Unassigns every function but keeps the calibration values of the axes, unlike
// _resetCalibrationLocked.
void Joystick::clearAxisFunctions()
{
    QMutexLocker locker(&_stateLock);
    for (int f = 0; f < maxAxisFunction; ++f) {
        _axisFunctionMap[AxisFunction_t(f)] = kJoystickAxisNotAssigned;
    }
}

// The caller must hold _stateLock. The calibration list keeps its length and only its entries go
// back to defaults, so axis numbers remain valid as indexes.
void Joystick::_resetCalibrationLocked()
{
    for (int f = 0; f < maxAxisFunction; ++f) {
        _axisFunctionMap[AxisFunction_t(f)] = kJoystickAxisNotAssigned;
    }
    std::fill(_axisCalibration.begin(), _axisCalibration.end(), AxisCalibration_t{});
}

// Both arguments are brought into range before the table is read. Column 1 is pitch in mode 1 and
// throttle in mode 2; a mode of 7 reads as 2 and a column of 9 as 3.
Joystick::AxisFunction_t Joystick::stickFunctionForColumn(int transmitterMode, int column)
{
    return JoystickDetail::modeTable[JoystickDetail::validMode(transmitterMode) - 1][std::clamp(column, 0, 3)];
}

QString Joystick::axisFunctionName(AxisFunction_t function)
{
    switch (function) {
    case rollFunction: return QStringLiteral("Roll");
    case pitchFunction: return QStringLiteral("Pitch");
    case yawFunction: return QStringLiteral("Yaw");
    case throttleFunction: return QStringLiteral("Throttle");
    case pitchExtensionFunction: return QStringLiteral("Pitch Extension");
    case rollExtensionFunction: return QStringLiteral("Roll Extension");
    case maxAxisFunction: break;
    // Relies on the additional axis functions having consecutive values: the first gives
    // "Additional Axis 1" and the one after it 2.
    default: return QStringLiteral("Additional Axis %1").arg(int(function) - int(additionalAxis1Function) + 1);
    }
    return QStringLiteral("Unassigned");
}

// Keeps each axis on its stick column and gives it the function that the new mode has there. From
// mode 2 to mode 1, the axis that was throttle (column 1) becomes pitch and the one that was pitch
// (column 3) becomes throttle, while yaw and roll stay. The caller must hold _stateLock.
void Joystick::_remapAxisFunctionsLocked(int fromMode, int toMode)
{
    fromMode = JoystickDetail::validMode(fromMode);
    toMode = JoystickDetail::validMode(toMode);
    // The old map is read while the copy is written. Done in place, column 1 of that example would
    // overwrite pitch before column 3 reads it, leaving both functions on one axis.
    QMap<AxisFunction_t, int> copy = _axisFunctionMap;
    for (int column = 0; column < 4; ++column) {
        copy[stickFunctionForColumn(toMode, column)] = _axisFunctionMap.value(stickFunctionForColumn(fromMode, column), kJoystickAxisNotAssigned);
    }
    // Extension and additional axes belong to no column, so they come through the copy unchanged,
    // and a function missing from the map gets an explicit unassigned entry.
    for (int f = 0; f < maxAxisFunction; ++f) {
        _axisFunctionMap[AxisFunction_t(f)] = copy.value(AxisFunction_t(f), kJoystickAxisNotAssigned);
    }
}

// ---------------------------------------------------------------------------------------------
// Settings

void Joystick::_loadFromSettingsIntoCalibrationData()
{
    {
        // The lock covers only the reset, since the load methods below take it themselves. Old
        // assignments are deleted and replaced by null in one locked step, so the polling thread
        // cannot meet a pointer to a deleted one.
        QMutexLocker locker(&_stateLock);
        _resetCalibrationLocked();
        qDeleteAll(_assignedButtonActions);
        _assignedButtonActions.fill(nullptr, _totalButtonCount);
    }
    const bool calibrated = _settings.calibrated()->rawValue().toBool();
    const int transmitterMode = _settings.transmitterMode()->rawValue().toInt();
    qCDebug(JoystickLog) << "Loading settings of" << _name << "calibrated:" << calibrated << "transmitterMode:" << transmitterMode;

    QSettings store;
    store.beginGroup(_storeGroup());
    _loadAxisSettings(store, calibrated, transmitterMode);
    _loadButtonSettings(store);
    store.endGroup();
    emit buttonActionsChanged();
}

// Expects the store to be inside the joystick's group. Without a calibration, any stored axis
// values are dropped and the defaults stay; with one, a mandatory or enabled function that is
// missing discards the whole axis setup rather than leaving part of it in force.
void Joystick::_loadAxisSettings(QSettings &store, bool calibrated, int transmitterMode)
{
    if (!calibrated) {
        store.remove(QLatin1String(JoystickDetail::axisArrayGroup));
        QMutexLocker locker(&_stateLock);
        _resetCalibrationLocked();
        return;
    }

    // Held over the whole load, so that the polling thread cannot build a frame from a half-filled
    // map.
    QMutexLocker locker(&_stateLock);
    store.beginGroup(QLatin1String(JoystickDetail::axisArrayGroup));
    const QStringList storedAxes = store.childGroups();
    for (int axis = 0; axis < _axisCount; ++axis) {
        const QString key = QString::number(axis);
        if (!storedAxes.contains(key)) {
            qCDebug(JoystickLog) << "axis:" << axis << "no settings found, skipping";
            continue;
        }
        store.beginGroup(key);
        bool ok = false;
        // A missing entry reads as maxAxisFunction, meaning no function, and is passed over below
        // without a warning. Text that is not a number leaves ok false and is reported.
        const int function = store.value(QStringLiteral("function"), int(maxAxisFunction)).toInt(&ok);
        if (!ok || function < 0 || function > maxAxisFunction) {
            qCWarning(JoystickLog) << "Invalid function" << store.value(QStringLiteral("function")) << "for axis" << axis;
            store.endGroup();
            continue;
        }
        if (function == maxAxisFunction) {
            store.endGroup();
            continue;
        }
        // If two stored axes name the same function, the axis with the higher number wins, as it
        // is read later.
        _axisFunctionMap[AxisFunction_t(function)] = axis;
        AxisCalibration_t &calibration = _axisCalibration[axis];
        // Each default is the value already in place after the reset, so a missing key changes
        // nothing.
        calibration.center = store.value(QStringLiteral("center"), calibration.center).toInt();
        calibration.min = store.value(QStringLiteral("min"), calibration.min).toInt();
        calibration.max = store.value(QStringLiteral("max"), calibration.max).toInt();
        // A negative deadband would give a centred stick a deflection: with -100 and a half range
        // of 900, _adjustRange would return 100 / 1000 = 0.1 instead of 0.
        calibration.deadband = std::max(0, store.value(QStringLiteral("deadband"), calibration.deadband).toInt());
        calibration.reversed = store.value(QStringLiteral("reversed"), calibration.reversed).toBool();
        store.endGroup();
    }
    store.endGroup();

    // The checks go through to the end instead of stopping at the first gap, so the log names each
    // function that is missing.
    bool missing = false;
    const struct { AxisFunction_t function; const char *text; } mandatory[] = {
        {rollFunction, "Roll axis function not assigned"},
        {pitchFunction, "Pitch axis function not assigned"},
        {yawFunction, "Yaw axis function not assigned"},
        {throttleFunction, "Throttle axis function not assigned"},
    };
    for (const auto &entry : mandatory) {
        if (_axisFunctionMap.value(entry.function, kJoystickAxisNotAssigned) == kJoystickAxisNotAssigned) {
            qCWarning(JoystickLog) << entry.text;
            missing = true;
        }
    }
    // The extension and additional axes are required only while their settings are on.
    if (_settings.enableManualControlPitchExtension()->rawValue().toBool()
        && _axisFunctionMap.value(pitchExtensionFunction, kJoystickAxisNotAssigned) == kJoystickAxisNotAssigned) {
        qCWarning(JoystickLog) << "Internal Error: Missing pitch extension axis function mapping!";
        missing = true;
    }
    if (_settings.enableManualControlRollExtension()->rawValue().toBool()
        && _axisFunctionMap.value(rollExtensionFunction, kJoystickAxisNotAssigned) == kJoystickAxisNotAssigned) {
        qCWarning(JoystickLog) << "Internal Error: Missing roll extension axis function mapping!";
        missing = true;
    }
    SettingsFact *const additional[6] = {_settings.enableAdditionalAxis1(), _settings.enableAdditionalAxis2(),
                                         _settings.enableAdditionalAxis3(), _settings.enableAdditionalAxis4(),
                                         _settings.enableAdditionalAxis5(), _settings.enableAdditionalAxis6()};
    for (int k = 0; k < 6; ++k) {
        if (additional[k]->rawValue().toBool()
            && _axisFunctionMap.value(AxisFunction_t(additionalAxis1Function + k), kJoystickAxisNotAssigned) == kJoystickAxisNotAssigned) {
            qCWarning(JoystickLog).noquote() << QStringLiteral("Internal Error: Missing additional axis %1 function mapping!").arg(k + 1);
            missing = true;
        }
    }

    if (!missing) {
        // The store holds the mode 2 layout whatever mode is in use, so the loaded functions are
        // converted to the current mode. _saveAxisSettings does the reverse.
        _remapAxisFunctionsLocked(2, transmitterMode);
        return;
    }

    qCWarning(JoystickLog) << "Missing control axis function(s), resetting all axis settings, marking joystick as uncalibrated and disabled";
    _resetCalibrationLocked();
    // The array group was closed above, so the name is again relative to the joystick's group, as
    // it has to be for the removal to find it.
    store.remove(QLatin1String(JoystickDetail::axisArrayGroup));
    // Released before the setting is changed: its change signal leads to _refreshPollingSettings,
    // which takes the same lock.
    locker.unlock();
    _settings.calibrated()->setRawValue(false);
    MultiVehicleManager *const vehicles = MultiVehicleManager::instance();
    if (vehicles && vehicles->activeVehicle()) {
        if (JoystickManager *const manager = JoystickManager::instance()) {
            manager->setJoystickEnabledForVehicle(vehicles->activeVehicle(), false);
        }
    }
}

// Expects the store to be inside the joystick's group and the assignment slots to be null, as
// _loadFromSettingsIntoCalibrationData leaves them; a pointer still in a slot would be overwritten
// without being deleted.
void Joystick::_loadButtonSettings(QSettings &store)
{
    if (!store.childGroups().contains(QLatin1String(JoystickDetail::buttonArrayGroup))) {
        return;
    }
    store.beginGroup(QLatin1String(JoystickDetail::buttonArrayGroup));
    const QStringList storedButtons = store.childGroups();
    bool anyAssigned = false;
    bool placeholderAdded = false;
    for (int button = 0; button < _totalButtonCount; ++button) {
        const QString key = QString::number(button);
        if (!storedButtons.contains(key)) {
            continue;
        }
        store.beginGroup(key);
        const QString actionName = store.value(QStringLiteral("actionName")).toString();
        const bool repeat = store.value(QStringLiteral("repeat"), false).toBool();
        store.endGroup();
        if (actionName.isEmpty()) {
            qCWarning(JoystickLog) << "button:" << button << "has empty action name, clearing action from data";
            store.remove(key);
            continue;
        }
        // A button without an entry already means no action, so an explicit "No Action" entry is
        // removed from the store.
        if (actionName == noActionTitle_) {
            store.remove(key);
            continue;
        }
        // An unknown name may belong to an action that only some vehicles offer. The assignment is
        // kept and the name is listed with a placeholder that has no callbacks, so it does not
        // vanish from the settings at the next save.
        if (_findAvailableButtonActionIndex(actionName) < 0) {
            qCDebug(JoystickLog) << "button:" << button << "action name not currently available:" << actionName << ", keeping assignment";
            _assignableActions->append(new AvailableButtonAction(actionName, {}, {}, {}, nullptr));
            _assignableActionTitles.append(actionName);
            placeholderAdded = true;
        }
        // Taken for each assignment rather than for the whole loop, so settings access and the
        // signal below happen without the lock.
        QMutexLocker locker(&_stateLock);
        _assignedButtonActions[button] = new AssignedButtonAction(actionName, repeat);
        anyAssigned = true;
    }
    store.endGroup();
    if (placeholderAdded) {
        emit assignableActionsChanged();
    }
    // If every entry was dropped, the empty group goes as well. The check stands after endGroup so
    // that the name is relative to the joystick's group.
    if (!anyAssigned) {
        store.remove(QLatin1String(JoystickDetail::buttonArrayGroup));
    }
}

// Rewrites the axis and button groups from memory. Both are removed first, otherwise entries of
// axes or buttons that have since lost their assignment would come back at the next load. Saving
// while uncalibrated therefore leaves no axis values in the store.
void Joystick::_saveFromCalibrationDataIntoSettings()
{
    const bool calibrated = _settings.calibrated()->rawValue().toBool();
    const int transmitterMode = _settings.transmitterMode()->rawValue().toInt();
    QSettings store;
    store.beginGroup(_storeGroup());
    store.remove(QLatin1String(JoystickDetail::axisArrayGroup));
    if (calibrated) {
        _saveAxisSettings(store, transmitterMode);
    }
    store.remove(QLatin1String(JoystickDetail::buttonArrayGroup));
    _saveButtonSettings(store);
    store.endGroup();
}

// Turns the map into the mode 2 layout for writing and back again afterwards. One lock covers both
// steps, so the polling thread does not fly with the functions of the stored layout.
void Joystick::_saveAxisSettings(QSettings &store, int transmitterMode)
{
    QMutexLocker locker(&_stateLock);
    _remapAxisFunctionsLocked(transmitterMode, 2);
    store.beginGroup(QLatin1String(JoystickDetail::axisArrayGroup));
    for (int axis = 0; axis < _axisCount; ++axis) {
        // The map has to be searched backwards, from axis to function. An axis without a function
        // is not written and comes back with default calibration.
        int function = -1;
        for (int f = 0; f < maxAxisFunction; ++f) {
            if (_axisFunctionMap.value(AxisFunction_t(f), kJoystickAxisNotAssigned) == axis) {
                function = f;
                break;
            }
        }
        if (function < 0) {
            continue;
        }
        const AxisCalibration_t &calibration = _axisCalibration.at(axis);
        store.beginGroup(QString::number(axis));
        store.setValue(QStringLiteral("center"), calibration.center);
        store.setValue(QStringLiteral("min"), calibration.min);
        store.setValue(QStringLiteral("max"), calibration.max);
        store.setValue(QStringLiteral("deadband"), calibration.deadband);
        store.setValue(QStringLiteral("reversed"), calibration.reversed);
        store.setValue(QStringLiteral("function"), function);
        store.endGroup();
    }
    store.endGroup();
    // Undoes the conversion above. Because each mode row is a permutation of the same four
    // functions, going to mode 2 and back restores the map exactly.
    _remapAxisFunctionsLocked(2, transmitterMode);
}

// Writes one group per assigned button, holding the action's name and its repeat flag. The name is
// what links a button to its action after a restart, so a renamed action is no longer matched.
void Joystick::_saveButtonSettings(QSettings &store)
{
    QMutexLocker locker(&_stateLock);
    bool any = false;
    store.beginGroup(QLatin1String(JoystickDetail::buttonArrayGroup));
    for (int button = 0; button < _totalButtonCount; ++button) {
        const AssignedButtonAction *const assigned = _assignedButtonActions.at(button);
        const QString key = QString::number(button);
        if (!assigned) {
            store.remove(key);
            continue;
        }
        store.beginGroup(key);
        store.setValue(QStringLiteral("actionName"), assigned->action);
        store.setValue(QStringLiteral("repeat"), assigned->repeat);
        store.endGroup();
        any = true;
    }
    store.endGroup();
    if (!any) {
        qCDebug(JoystickLog) << "    No button actions to save, cleared button action settings.";
        store.remove(QLatin1String(JoystickDetail::buttonArrayGroup));
    }
}

// An unchanged value returns early, with no write and no signal.
void Joystick::setLinkedGroupId(const QString &groupId)
{
    if (groupId == _linkedGroupId) {
        return;
    }
    _linkedGroupId = groupId;
    _storeLinkedGroupValue(QStringLiteral("LinkedGroupId"), groupId);
    emit linkedGroupChanged();
}

void Joystick::setLinkedGroupRole(const QString &role)
{
    if (role == _linkedGroupRole) {
        return;
    }
    _linkedGroupRole = role;
    _storeLinkedGroupValue(QStringLiteral("LinkedGroupRole"), role);
    emit linkedGroupChanged();
}

void Joystick::_storeLinkedGroupValue(const QString &key, const QString &value) const
{
    // An empty value is removed rather than stored.
    QSettings store;
    // The value goes under the joystick's name in the "Joystick" group. The groups are not closed
    // because the store object ends with this method.
    store.beginGroup(QStringLiteral("Joystick"));
    store.beginGroup(_name);
    if (value.isEmpty()) {
        store.remove(key);
    } else {
        store.setValue(key, value);
    }
}

// ---------------------------------------------------------------------------------------------
// Polling

int Joystick::pollSleepMs(double axisFrequencyHz, double buttonFrequencyHz)
{
    // Unusable stored rates fall back to the defaults rather than dividing by zero.
    const double axisHz = (std::isfinite(axisFrequencyHz) && axisFrequencyHz > 0) ? axisFrequencyHz : 25.0;
    const double buttonHz = (std::isfinite(buttonFrequencyHz) && buttonFrequencyHz > 0) ? buttonFrequencyHz : 5.0;
    // With 25 Hz and 5 Hz the periods are 40 and 200 ms; half the shorter one gives a sleep of 20
    // ms, so the device is read about twice per period. Above 500 Hz the integer division gives 0,
    // which run raises to 1.
    const int axisPeriod = int(std::trunc(1000.0 / axisHz));
    const int buttonPeriod = int(std::trunc(1000.0 / buttonHz));
    return std::min(axisPeriod, buttonPeriod) / 2;
}

// The body of the polling thread: opens the device, loops until _exitThread is set or a read
// fails, and closes the device on the same thread. A requested stop ends quietly; a failure to
// open or update leads on to the rescan at the end.
void Joystick::run()
{
    if (!_open()) {
        qCWarning(JoystickLog) << "Failed to open joystick:" << _name;
    } else {
        // Started after the device is open. With a due time of 0 the first axis frame then goes
        // out in the first pass.
        _axisElapsedTimer.start();
        // The next axis frame is due one period after the last one was due, not after it went
        // out, so the loop's sleeps do not stretch every period and the rate holds; after a
        // stall (more than a period late) the schedule starts again from now, without a burst.
        qint64 axisDueNs = 0;
        // At 25 Hz the period is 40 ms. A frame due at 40 and sent at 45 sets the next one to 80,
        // not 85. If the loop gets back only at 100, it is 60 ms late, so the next is set to 140.
        // A true result moves the schedule on, so ask only when a frame will be handled.
        const auto axisFrameDue = [this, &axisDueNs]() {
            const double axisHz = pollingSettings().axisFrequencyHz;
            const qint64 periodNs = (std::isfinite(axisHz) && axisHz > 0) ? qint64(1e9 / axisHz) : 40000000;
            const qint64 nowNs = _axisElapsedTimer.nsecsElapsed();
            if (nowNs < axisDueNs) {
                return false;
            }
            axisDueNs = (nowNs - axisDueNs >= periodNs) ? nowNs + periodNs : axisDueNs + periodNs;
            return true;
        };
        {
            // The repeat timers start with the polling, so a button already held at that moment
            // waits one full repeat delay before its action fires.
            QMutexLocker locker(&_stateLock);
            for (AssignedButtonAction *const assigned : std::as_const(_assignedButtonActions)) {
                if (assigned) {
                    assigned->buttonTime.start();
                }
            }
        }
        bool failed = false;
        // The flag is looked at once per pass, so a stop takes effect after the current pass and
        // its sleep.
        while (!_exitThread) {
            // Closes the device here and leaves the loop; the failed flag keeps the code below
            // from closing it a second time and sends it on to the rescan.
            if (!_update()) {
                qCWarning(JoystickLog) << "Joystick disconnected or update failed:" << _name;
                _close();
                failed = true;
                break;
            }
            // Buttons come first, so that a frame built in the same pass carries the button states
            // just read.
            _handleButtons();
            if (_axisCount > 0 && axisFrameDue()) {
                _handleAxis();
            }
            // Read again in each pass, so a changed rate takes effect without restarting the
            // thread.
            const PollingSettings polling = pollingSettings();
            const int sleepMs = pollSleepMs(polling.axisFrequencyHz, polling.buttonFrequencyHz);
            // A sleep of at least 1 ms keeps the loop from spinning at very high rates.
            QThread::msleep(static_cast<unsigned long>(std::max(1, sleepMs)));
        }
        if (!failed) {
            _close();
            return;
        }
    }
    // Reached only after a failure. A device that went away has to be dropped from the list, which
    // the manager does on its own thread through the queued call; if a stop was requested
    // meanwhile, no rescan is asked for.
    if (!_exitThread) {
        qCDebug(JoystickLog) << "Triggering joystick rescan after failure";
        if (JoystickManager *const manager = JoystickManager::instanceIfExists()) {
            (void) QMetaObject::invokeMethod(manager, "_checkForAddedOrRemovedJoysticks", Qt::QueuedConnection);
        }
    }
}

QString Joystick::_pollingFlagsText() const
{
    const int flags = _pollingFlags.load();
    QStringList parts;
    if (flags & PollingForVehicle) {
        parts << QStringLiteral("PollingForVehicle");
    }
    if (flags & PollingForConfiguration) {
        parts << QStringLiteral("PollingForConfiguration");
    }
    return parts.isEmpty() ? QStringLiteral("None") : parts.join(QLatin1Char('|'));
}

// Both callers set their polling flag first, because _handleButtons and _handleAxis treat a
// running thread without a flag as an error. If the thread already runs for the other purpose, it
// simply picks up the new flag.
void Joystick::_startPollingThread()
{
    if (isRunning()) {
        qCDebug(JoystickLog) << "Polling thread already running. Flags:" << _pollingFlagsText();
        return;
    }
    qCDebug(JoystickLog) << "Starting polling thread. Flags:" << _pollingFlagsText();
    // A previous stop left this true, and the new loop would end before its first pass.
    _exitThread = false;
    start(QThread::InheritPriority);
}

// Returns once the loop has ended, unless it is called on the polling thread itself. The flags are
// left to the caller, which clears its own afterwards.
void Joystick::_stopPollingThread()
{
    if (!isRunning()) {
        qCDebug(JoystickLog) << "Polling thread already stopped. Flags:" << _pollingFlagsText();
        return;
    }
    qCDebug(JoystickLog) << "Stopping polling thread. Flags:" << _pollingFlagsText();
    _exitThread = true;
    _waitForThread("Skipping wait() on joystick thread to avoid deadlock");
}

// Gives null once the vehicle has been destroyed, as well as when none was set.
Vehicle *Joystick::pollingVehicle() const
{
    QMutexLocker locker(&_stateLock);
    return _pollingVehicle.data();
}

void Joystick::_startPollingForActiveVehicle()
{
    MultiVehicleManager *const vehicles = MultiVehicleManager::instance();
    if (vehicles && vehicles->activeVehicle()) {
        _startPollingForVehicle(*vehicles->activeVehicle());
    } else {
        qCWarning(JoystickLog) << "Internal Error: No active vehicle to poll for";
    }
}

// Prepares everything the polling thread will use (vehicle, capabilities, actions, connections)
// before the flag is set and the thread started. With the flag set earlier, a thread already
// running for configuration could act on a half-prepared state as soon as configuration ended.
void Joystick::_startPollingForVehicle(Vehicle &vehicle)
{
    qCDebug(JoystickLog) << "Starting joystick polling for vehicle. Vehicle id:" << vehicle.id();
    // A second start would repeat the connections, and each action would then reach the vehicle
    // twice.
    if (_pollingFlags & PollingForVehicle) {
        qCWarning(JoystickLog) << "Internal Error: Joystick already polling for vehicle!";
        return;
    }
    {
        QMutexLocker locker(&_stateLock);
        _pollingVehicle = &vehicle;
        // Smoothed throttle builds up from frame to frame, so it starts again from 0 rather than
        // from where the last vehicle's throttle stood.
        _throttleAccumulator = 0.0f;
    }
    VehicleSupports *const supports = vehicle.supports();
    // The capabilities are read once here and used for each frame. A vehicle without a supports
    // object counts as supporting neither.
    _vehicleSupportsCenterZero = supports && supports->throttleModeCenterZero();
    _vehicleSupportsNegativeThrust = supports && supports->negativeThrust();
    _armingNoticeShown = false;
    _buildAvailableButtonsActionList(&vehicle);
    _connectVehicle(vehicle);
    _pollingFlags |= PollingForVehicle;
    _startPollingThread();
    qCDebug(JoystickLog) << "Remaining flags:" << _pollingFlagsText();
}

// Joins the action signals to the vehicle and keeps every connection, so that
// _stopAllPollingForVehicle can cut exactly these and a later vehicle does not share them with
// this one.
void Joystick::_connectVehicle(Vehicle &vehicle)
{
    Vehicle *const v = &vehicle;
    _vehicleConnections << connect(this, &Joystick::setArmed, v, &Vehicle::setArmedShowError);
    _vehicleConnections << connect(this, &Joystick::setVtolInFwdFlight, v, &Vehicle::setVtolInFwdFlight);
    _vehicleConnections << connect(this, &Joystick::setFlightMode, v, &Vehicle::setFlightMode);
    _vehicleConnections << connect(this, &Joystick::emergencyStop, v, &Vehicle::emergencyStop);
    _vehicleConnections << connect(this, &Joystick::gripperAction, v, &Vehicle::sendGripperAction);
    _vehicleConnections << connect(this, &Joystick::landingGearDeploy, v, &Vehicle::landingGearDeploy);
    _vehicleConnections << connect(this, &Joystick::landingGearRetract, v, &Vehicle::landingGearRetract);
    _vehicleConnections << connect(this, &Joystick::motorInterlock, v, &Vehicle::motorInterlock);
    _vehicleConnections << connect(v, &Vehicle::flightModesChanged, this, &Joystick::_flightModesChanged);
    // The cast gives null for a missing controller or one of another type, and the gimbal signals
    // then stay unconnected.
    if (auto *gimbals = qobject_cast<VehicleGimbalControl *>(v->gimbalController())) {
        _vehicleConnections << connect(this, &Joystick::gimbalYawLock, gimbals, &VehicleGimbalControl::gimbalYawLock);
        _vehicleConnections << connect(this, &Joystick::centerGimbal, gimbals, &VehicleGimbalControl::centerGimbal);
        _vehicleConnections << connect(this, &Joystick::gimbalPitchStart, gimbals, &VehicleGimbalControl::gimbalPitchStart);
        _vehicleConnections << connect(this, &Joystick::gimbalYawStart, gimbals, &VehicleGimbalControl::gimbalYawStart);
        _vehicleConnections << connect(this, &Joystick::gimbalPitchStop, gimbals, &VehicleGimbalControl::gimbalPitchStop);
        _vehicleConnections << connect(this, &Joystick::gimbalYawStop, gimbals, &VehicleGimbalControl::gimbalYawStop);
    }
    // A vehicle that goes away while flown stops the polling for it.
    _vehicleConnections << connect(v, &QObject::destroyed, this, [this]() { _stopAllPollingForVehicle(); });
}

// Ends the flying of a vehicle in a fixed order: stop the thread, clear the flag, release the
// channel overrides and held actions, cut the connections, and forget the vehicle. It also runs
// when the vehicle is destroyed; the guarded pointer is already null by then, so nothing is sent
// to it.
void Joystick::_stopAllPollingForVehicle()
{
    qCDebug(JoystickLog) << "Stopping all joystick polling for vehicle. Current flags:" << _pollingFlagsText();
    Vehicle *const vehicle = pollingVehicle();
    const bool wasPollingVehicle = _pollingFlags & PollingForVehicle;
    if (vehicle) {
        if (!isRunning()) {
            qCWarning(JoystickLog) << "Joystick polling thread not running even though _pollingVehicle was set.";
        }
    }
    // Configuration still needs the thread, so it then keeps running and only the flag is cleared.
    // Otherwise the thread stops before the flag goes, so that it does not run without a purpose.
    if (!(_pollingFlags & PollingForConfiguration)) {
        _stopPollingThread();
    }
    // The polling thread is stopped (or no longer flies the vehicle once the flag is clear), so
    // no frame can follow the release below.
    _pollingFlags &= ~int(PollingForVehicle);
    // Ends the RC channel override with no values and the active flag off, as no later frame will
    // do it.
    if (vehicle) {
        vehicle->sendJoystickAuxRcOverrideThreadSafe({}, {}, false);
    }
    // Comes before the connections are cut, while a signal sent for a released action can still
    // reach the vehicle.
    if (wasPollingVehicle) {
        _releaseHeldActions();
    }
    for (const QMetaObject::Connection &connection : std::as_const(_vehicleConnections)) {
        (void) disconnect(connection);
    }
    _vehicleConnections.clear();
    {
        QMutexLocker locker(&_stateLock);
        _pollingVehicle = nullptr;
    }
    // The thread may have ended by itself, for example after a failed read, although configuration
    // still wants it.
    if ((_pollingFlags & PollingForConfiguration) && !isRunning()) {
        qCWarning(JoystickLog) << "Joystick polling thread not running but configuration polling flag set. Forcing start.";
        _startPollingThread();
    }
    // The flag's old value was saved at the top because it is cleared by now; a call made while no
    // vehicle was polled sends no signal.
    if (wasPollingVehicle) {
        emit pollingStopped();
    }
    qCDebug(JoystickLog) << "Remaining flags:" << _pollingFlagsText();
}

void Joystick::_startPollingForConfiguration()
{
    qCDebug(JoystickLog) << "Starting joystick polling for configuration. Current flags:" << _pollingFlagsText();
    if (_pollingFlags & PollingForConfiguration) {
        qCWarning(JoystickLog) << "Internal Error: Joystick already polling for configuration!";
        return;
    }
    _pollingFlags |= PollingForConfiguration;
    _startPollingThread();
}

// Ends configuration but leaves the thread running if a vehicle is still flown, in which case the
// next pass goes back to sending actions and frames.
void Joystick::_stopPollingForConfiguration()
{
    qCDebug(JoystickLog) << "Stopping joystick polling for configuration. Current flags:" << _pollingFlagsText();
    if (!(_pollingFlags & PollingForConfiguration)) {
        qCWarning(JoystickLog) << "Internal Error: Joystick not polling for configuration!";
        return;
    }
    if (!isRunning()) {
        qCWarning(JoystickLog) << "Internal Error: Joystick polling thread not running!";
    }
    // Tests for equality, not for the bit: the thread stops only if configuration is the sole
    // reason for it. As with the vehicle, the flag is cleared after the stop.
    if (_pollingFlags == PollingForConfiguration) {
        _stopPollingThread();
    }
    _pollingFlags &= ~int(PollingForConfiguration);
    if ((_pollingFlags & PollingForVehicle) && !isRunning()) {
        qCWarning(JoystickLog) << "Internal Error: Joystick polling not running! Forcing start of polling thread. Continuing polling for vehicle.";
        _startPollingThread();
    }
    qCDebug(JoystickLog) << "Remaining flags:" << _pollingFlagsText();
}

// ---------------------------------------------------------------------------------------------
// Buttons and axes

void Joystick::_updateButtonEventState(int button, bool pressed, ButtonEvent_t &state)
{
    // One step per poll. A button read as pressed three times and then released goes NONE, DOWN,
    // REPEAT, REPEAT, UP, NONE. DOWN lasts exactly one poll, which lets _handleButtons act on it
    // as an edge without remembering earlier states; UP falls back to NONE at the next poll that
    // finds the button released.
    switch (state) {
    case BUTTON_NONE:
        if (pressed) {
            qCDebug(JoystickLog) << "Button" << button << "down transition";
            state = BUTTON_DOWN;
        }
        break;
    case BUTTON_DOWN:
        if (pressed) {
            qCDebug(JoystickLog) << "Button" << button << "repeat";
            state = BUTTON_REPEAT;
        } else {
            qCDebug(JoystickLog) << "Button" << button << "up transition";
            state = BUTTON_UP;
        }
        break;
    case BUTTON_REPEAT:
        if (!pressed) {
            qCDebug(JoystickLog) << "Button" << button << "up transition";
            state = BUTTON_UP;
        }
        break;
    case BUTTON_UP:
        if (!pressed) {
            qCDebug(JoystickLog) << "Button" << button << "none";
            state = BUTTON_NONE;
        }
        break;
    }
}

void Joystick::_updateButtonEventStates()
{
    // The device is read into a local list first and the lock taken afterwards, so that the device
    // is not accessed while _stateLock is held.
    QList<bool> pressed(_totalButtonCount, false);
    for (int button = 0; button < _rawButtonCount; ++button) {
        pressed[button] = _readButton(button);
    }
    for (int hat = 0; hat < _hatCount; ++hat) {
        for (int direction = 0; direction < 4; ++direction) {
            // With 10 real buttons, direction 2 of hat 1 is button 10 + 4 + 2 = 16.
            pressed[_rawButtonCount + 4 * hat + direction] = _readHatDirection(hat, direction);
        }
    }
    QMutexLocker locker(&_stateLock);
    if (_buttonEventStates.size() < _totalButtonCount) {
        qCWarning(JoystickLog) << "Internal Error: buttonEventStates size incorrect!";
        return;
    }
    for (int button = 0; button < _totalButtonCount; ++button) {
        _updateButtonEventState(button, pressed.at(button), _buttonEventStates[button]);
    }
}

// An unknown button reads as not pressed, without a warning.
Joystick::ButtonEvent_t Joystick::buttonEventState(int button) const
{
    QMutexLocker locker(&_stateLock);
    return (button >= 0 && button < _buttonEventStates.size()) ? _buttonEventStates.at(button) : BUTTON_NONE;
}

bool Joystick::_activeJoystickEnabledForActiveVehicle() const
{
    JoystickManager *const manager = JoystickManager::instanceIfExists();
    return manager && manager->activeJoystickEnabledForActiveVehicle();
}

// Steps the button states, then either reports raw presses for configuration or works out which
// actions are due. Actions are not run here: they are collected under the lock and queued to the
// owner thread after it is released.
void Joystick::_handleButtons()
{
    const int flags = _pollingFlags.load();
    if (flags == 0) {
        qCWarning(JoystickLog) << "Internal Error: Joystick not polling!";
        return;
    }
    _updateButtonEventStates();

    // The states are copied so that the signals go out without the lock; a directly connected slot
    // could otherwise not call buttonEventState. The return keeps presses made during
    // configuration from triggering actions on a vehicle.
    if (flags & PollingForConfiguration) {
        QList<ButtonEvent_t> states;
        {
            QMutexLocker locker(&_stateLock);
            states = _buttonEventStates;
        }
        for (int button = 0; button < states.size(); ++button) {
            if (states.at(button) == BUTTON_DOWN) {
                qCDebug(JoystickLog) << "Button pressed - button" << button;
                emit rawButtonPressedChanged(button, true);
            } else if (states.at(button) == BUTTON_UP) {
                qCDebug(JoystickLog) << "Button released - button" << button;
                emit rawButtonPressedChanged(button, false);
            }
        }
        return;
    }

    if (!pollingVehicle()) {
        qCWarning(JoystickLog) << "Internal Error: No vehicle for joystick!";
        return;
    }
    if (!_activeJoystickEnabledForActiveVehicle()) {
        qCWarning(JoystickLog) << "Internal Error: Joystick not enabled for vehicle!";
        return;
    }
    const PollingSettings polling = pollingSettings();
    // Without a calibration, button actions are withheld along with the axis frames.
    if (!polling.calibrated) {
        return;
    }

    const double buttonHz = polling.buttonFrequencyHz;
    // 5 Hz gives 200 ms, the same as the fallback for a rate that cannot be used.
    const qint64 repeatDelay = (std::isfinite(buttonHz) && buttonHz > 0) ? qint64(std::trunc(1000.0 / buttonHz)) : 200;
    // Titles already queued in this poll by a press or a release, so an action assigned to several
    // buttons is queued once for that event, not once per button.
    QSet<QString> executed;
    QList<QPair<QString, ButtonEvent_t>> queued;
    {
        QMutexLocker locker(&_stateLock);
        for (int button = 0; button < _totalButtonCount; ++button) {
            AssignedButtonAction *const assigned = _assignedButtonActions.at(button);
            if (!assigned || assigned->action.isEmpty() || assigned->action == noActionTitle_) {
                continue;
            }
            const QString &title = assigned->action;
            const ButtonEvent_t state = _buttonEventStates.at(button);
            if (state == BUTTON_UP) {
                if (!executed.contains(title)) {
                    queued.append({title, BUTTON_UP});
                    executed.insert(title);
                }
            } else if ((state == BUTTON_DOWN || state == BUTTON_REPEAT) && assigned->repeat) {
                // A repeating action gets REPEAT events and no DOWN. The timer runs on between
                // presses, so a press after a longer pause fires at once and a held button then
                // fires again each time more than the delay has passed.
                if (assigned->buttonTime.elapsed() > repeatDelay) {
                    assigned->buttonTime.start();
                    qCDebug(JoystickLog) << "Repeat - button:action" << button << title;
                    queued.append({title, BUTTON_REPEAT});
                }
            } else if (state == BUTTON_DOWN) {
                // Buttons that share an action form a combination, which fires when the last of
                // them goes down. With 3 and 5 on one title, pressing 3 alone does nothing;
                // pressing 5 while 3 is held queues the action. If both go down in the same poll,
                // both pass this test and the executed set leaves one event.
                QList<int> buttons{button};
                bool allHeld = true;
                for (int other = 0; other < _totalButtonCount; ++other) {
                    if (other == button || !_assignedButtonActions.at(other) || _assignedButtonActions.at(other)->action != title) {
                        continue;
                    }
                    const ButtonEvent_t otherState = _buttonEventStates.at(other);
                    if (otherState != BUTTON_DOWN && otherState != BUTTON_REPEAT) {
                        allHeld = false;
                        break;
                    }
                    buttons.append(other);
                }
                if (!allHeld) {
                    continue;
                }
                if (buttons.size() == 1) {
                    qCDebug(JoystickLog) << "Action triggered - button:Action" << button << title;
                } else {
                    qCDebug(JoystickLog) << "Multi-button action - buttons:action" << buttons << title;
                }
                if (!executed.contains(title)) {
                    queued.append({title, BUTTON_DOWN});
                    executed.insert(title);
                }
            }
        }
    }
    // The Joystick object belongs to the thread that made it, not to the one it runs, so the
    // queued call executes the action there, in the order collected.
    for (const auto &[title, event] : std::as_const(queued)) {
        (void) QMetaObject::invokeMethod(this, "_executeButtonAction", Qt::QueuedConnection, Q_ARG(QString, title),
                                         Q_ARG(Joystick::ButtonEvent_t, event));
    }
}

// Scales a raw reading to -1..1, using the calibrated length of the side of the centre it falls
// on. With centre 0, max 32767 and a deadband of 1000, a reading of 16384 gives 15384 / 31767,
// about 0.48.
float Joystick::_adjustRange(int value, const AxisCalibration_t &calibration, bool withDeadband)
{
    int normalised = 0;
    int length = 0;
    float sign = 1.0f;
    // An axis that rests at its minimum has one side only and gives 0..1: from -32768 to 32767, a
    // reading of 0 gives 32768 / 65535, about 0.5. Resting at the maximum, it gives 0..-1 instead,
    // or 0..1 if reversed.
    if (calibration.center == calibration.min) {
        normalised = std::max(value - calibration.center, 0);
        length = calibration.max - calibration.center;
    } else if (calibration.center == calibration.max) {
        normalised = std::max(calibration.center - value, 0);
        length = calibration.center - calibration.min;
        sign = -1.0f;
    } else if (value > calibration.center) {
        normalised = value - calibration.center;
        length = calibration.max - calibration.center;
    } else {
        normalised = calibration.center - value;
        length = calibration.center - calibration.min;
        sign = -1.0f;
    }
    const float n = float(normalised);
    const float l = float(length);
    // A side without length, as when centre, minimum and maximum are equal, gives 0 instead of a
    // division by zero.
    if (l <= 0.0f) {
        return 0.0f;
    }
    float result = 0.0f;
    if (withDeadband) {
        const float deadband = float(calibration.deadband);
        // Inside the deadband the result stays 0. Beyond it, the deadband is taken off both the
        // reading and the length, so the output starts from 0 without a jump and still reaches 1
        // at the end.
        if (n > deadband) {
            // A deadband as wide as the half gives full deflection beyond it.
            const float span = l - deadband;
            result = span > 0.0f ? (n - deadband) / span : 1.0f;
        }
    } else {
        result = n / l;
    }
    result *= sign;
    if (calibration.reversed) {
        result = -result;
    }
    // A reading beyond the calibrated minimum or maximum is held at full deflection.
    return JoystickDetail::clampf(result, -1.0f, 1.0f);
}

// A two-sided axis has its centre at 1500, so 0.5 becomes 1750. A one-sided axis spreads 0..1 over
// the full width, so 0.5 becomes 1500 and rest is 1000.
int Joystick::_adjustRangeToPwm(int value, const AxisCalibration_t &calibration, bool withDeadband)
{
    const float v = _adjustRange(value, calibration, withDeadband);
    float pwm = 0.0f;
    if (calibration.center == calibration.min || calibration.center == calibration.max) {
        pwm = JoystickDetail::clampf(v, 0.0f, 1.0f) * 1000.0f + 1000.0f;
    } else {
        pwm = JoystickDetail::clampf(v, -1.0f, 1.0f) * 500.0f + 1500.0f;
    }
    return int(std::lround(JoystickDetail::clampf(pwm, 1000.0f, 2000.0f)));
}

// tan(asin(x)) equals x / sqrt(1 - x * x), so 0.5 becomes about 0.577 and the output reaches 1 at
// about 0.707. Limiting the input keeps asin inside its domain and well away from 1, where the
// tangent runs off to infinity.
float Joystick::circleCorrected(float value)
{
    constexpr float quarterPi = 0.785398185f;
    const float limited = JoystickDetail::clampf(value, -quarterPi, quarterPi);
    return JoystickDetail::clampf(std::tan(std::asin(limited)), -1.0f, 1.0f);
}

// Mixes the value with its cube, which softens the response near the centre but leaves 0 and full
// deflection where they are. With 50 percent, 0.5 becomes 0.25 + 0.0625 = 0.3125.
float Joystick::exponential(float value, float exponentialPct)
{
    // Written as a negated test so that a NaN percentage also returns the value unchanged.
    if (!(exponentialPct > 0.0f)) {
        return value;
    }
    const float e = std::min(exponentialPct, 100.0f) / 100.0f;
    return (1.0f - e) * value + e * value * value * value;
}

// Builds one frame from fresh readings, or nothing if a function it needs has no axis, so that a
// partial frame is not sent. The order is scaling, throttle smoothing, circle correction,
// exponential, then the throttle range. It is more than a read: with smoothing on, each call moves
// the throttle accumulator one step.
std::optional<Joystick::ManualControlFrame> Joystick::buildManualControlFrame(bool vehicleSupportsCenterZero, bool vehicleSupportsNegativeThrust)
{
    // The device is read before the state lock is taken (as the buttons are): the device lock
    // is never taken while the state lock is held, so the two are always taken in one order.
    QVarLengthArray<int, 16> raw(_axisCount);
    for (int axis = 0; axis < _axisCount; ++axis) {
        raw[axis] = _readAxis(axis);
    }
    const auto rawAxis = [&raw](int axis) { return (axis >= 0 && axis < raw.size()) ? raw[axis] : 0; };

    QMutexLocker locker(&_stateLock);
    const PollingSettings &polling = _pollingSettings;
    const bool useDeadband = polling.useDeadband;
    const bool centerZero = polling.centerZero;
    const bool negativeThrust = polling.negativeThrust;
    const bool circleCorrection = polling.circleCorrection;
    const bool throttleSmoothing = polling.throttleSmoothing;
    const int additionalFunction = polling.additionalAxesFunction;
    const float exponentialPct = polling.exponentialPct;
    const bool pitchExtensionOn = polling.pitchExtension;
    const bool rollExtensionOn = polling.rollExtension;
    const std::array<bool, 6> &additionalOn = polling.additionalAxis;

    const auto axisOf = [this](AxisFunction_t function) { return _axisFunctionMap.value(function, kJoystickAxisNotAssigned); };
    const auto valueOf = [this, &rawAxis](int axis, bool deadband) {
        return (axis >= 0 && axis < _axisCalibration.size()) ? _adjustRange(rawAxis(axis), _axisCalibration.at(axis), deadband) : 0.0f;
    };

    // The tests for a negative axis rely on kJoystickAxisNotAssigned being below zero.
    if (axisOf(rollFunction) < 0 || axisOf(pitchFunction) < 0 || axisOf(yawFunction) < 0 || axisOf(throttleFunction) < 0) {
        qCWarning(JoystickLog) << "Internal Error: Missing attitude control axis function mapping!";
        return std::nullopt;
    }

    // NaN marks an extension or additional axis that is not in use, which 0 could not do, since 0
    // is also a centred stick.
    const float nan = std::nanf("");
    ManualControlFrame frame;
    frame.roll = valueOf(axisOf(rollFunction), useDeadband);
    frame.pitch = valueOf(axisOf(pitchFunction), useDeadband);
    frame.yaw = valueOf(axisOf(yawFunction), useDeadband);
    // The deadband lies around the calibrated centre, so for throttle it is used only when that
    // centre means zero. Otherwise it would flatten a band around half throttle.
    frame.throttle = valueOf(axisOf(throttleFunction), centerZero && useDeadband);
    frame.pitchExtension = nan;
    frame.rollExtension = nan;
    frame.aux.fill(nan);

    if (pitchExtensionOn) {
        if (axisOf(pitchExtensionFunction) < 0) {
            qCWarning(JoystickLog) << "Internal Error: Missing pitch extension axis function mapping!";
            return std::nullopt;
        }
        frame.pitchExtension = valueOf(axisOf(pitchExtensionFunction), useDeadband);
    }
    if (rollExtensionOn) {
        if (axisOf(rollExtensionFunction) < 0) {
            qCWarning(JoystickLog) << "Internal Error: Missing roll extension axis function mapping!";
            return std::nullopt;
        }
        frame.rollExtension = valueOf(axisOf(rollExtensionFunction), useDeadband);
    }
    for (int k = 0; k < 6; ++k) {
        if (!additionalOn[k]) {
            continue;
        }
        const int axis = axisOf(AxisFunction_t(additionalAxis1Function + k));
        if (axis < 0) {
            qCWarning(JoystickLog).noquote() << QStringLiteral("Internal Error: Missing additional axis %1 function mapping!").arg(k + 1);
            return std::nullopt;
        }
        // With 0 the axis travels as a scaled value in aux. Any other setting sends it as a PWM
        // channel override, and aux keeps its NaN.
        if (additionalFunction == 0) {
            frame.aux[k] = valueOf(axis, useDeadband);
        } else if (axis < _axisCalibration.size()) {
            frame.overridePwm[k] = uint16_t(_adjustRangeToPwm(rawAxis(axis), _axisCalibration.at(axis), useDeadband));
            frame.overrideEnabled[k] = true;
        }
    }
    frame.overrideActive = additionalFunction != 0;

    if (throttleSmoothing) {
        // With smoothing, the stick sets how fast the throttle moves, not where it is: each frame
        // adds a share of the deflection and a centred stick holds the value. The clamp stops the
        // sum at full travel, so that moving the stick back takes effect at once.
        _throttleAccumulator = JoystickDetail::clampf(_throttleAccumulator + frame.throttle * throttleAccumulatorStep, -1.0f, 1.0f);
        frame.throttle = _throttleAccumulator;
    }
    if (circleCorrection) {
        frame.roll = circleCorrected(frame.roll);
        frame.pitch = circleCorrected(frame.pitch);
        frame.yaw = circleCorrected(frame.yaw);
        frame.throttle = circleCorrected(frame.throttle);
    }
    // The throttle is left out, as only roll, pitch and yaw get the softer centre.
    if (exponentialPct > 0.0f) {
        frame.roll = exponential(frame.roll, exponentialPct);
        frame.pitch = exponential(frame.pitch, exponentialPct);
        frame.yaw = exponential(frame.yaw, exponentialPct);
    }
    // With a centred zero the throttle keeps its sign only if the vehicle supports negative thrust
    // and the setting allows it; otherwise the lower half is cut to 0. Without one, -1..1 is
    // mapped to 0..1, so a centred stick gives 0.5.
    if (centerZero && vehicleSupportsCenterZero) {
        if (!vehicleSupportsNegativeThrust || !negativeThrust) {
            frame.throttle = std::max(frame.throttle, 0.0f);
        }
    } else {
        frame.throttle = (frame.throttle + 1.0f) * 0.5f;
    }

    // Only the first 32 buttons fit: 0 to 15 go into buttons and 16 to 31 into buttons2, where
    // button 17 is bit 1. A button counts as pressed while it is DOWN or REPEAT.
    uint32_t mask = 0;
    for (int button = 0; button < std::min(32, int(_buttonEventStates.size())); ++button) {
        const ButtonEvent_t state = _buttonEventStates.at(button);
        if (state == BUTTON_DOWN || state == BUTTON_REPEAT) {
            mask |= (1u << button);
        }
    }
    frame.buttons = uint16_t(mask & 0xFFFFu);
    frame.buttons2 = uint16_t(mask >> 16);
    return frame;
}

// Called when an axis frame is due. For configuration it reports the raw readings; for a vehicle
// it builds a frame and sends it, provided the joystick is enabled and calibrated.
void Joystick::_handleAxis()
{
    const int flags = _pollingFlags.load();
    if (flags == 0) {
        qCWarning(JoystickLog) << "Internal Error: Joystick not polling!";
        return;
    }
    // The values are in device units, with no calibration or deadband applied, and the return
    // keeps stick movements made during configuration from reaching a vehicle.
    if (flags & PollingForConfiguration) {
        QList<int> values;
        values.reserve(_axisCount);
        for (int axis = 0; axis < _axisCount; ++axis) {
            values.append(_readAxis(axis));
        }
        emit rawChannelValuesChanged(values);
        return;
    }

    QPointer<Vehicle> vehicle;
    {
        QMutexLocker locker(&_stateLock);
        vehicle = _pollingVehicle;
    }
    if (!vehicle) {
        qCWarning(JoystickLog) << "Internal Error: No vehicle for joystick!";
        return;
    }
    if (!_activeJoystickEnabledForActiveVehicle()) {
        qCWarning(JoystickLog) << "Internal Error: Joystick not enabled for vehicle!";
        return;
    }
    if (!pollingSettings().calibrated) {
        return;
    }
    const std::optional<ManualControlFrame> frame = buildManualControlFrame(_vehicleSupportsCenterZero, _vehicleSupportsNegativeThrust);
    if (!frame) {
        return;
    }
    qCDebug(JoystickVerboseLog) << _name << "roll:" << frame->roll << "pitch:" << frame->pitch << "yaw:" << frame->yaw
                                << "throttle:" << frame->throttle << "buttons:" << frame->buttons << frame->buttons2
                                << (frame->overrideActive ? "additionalAxesFunction: RC_CHANNELS_OVERRIDE" : "additionalAxesFunction: MANUAL_CONTROL");
    // Carries the same values as the frame sent below, after smoothing, curves and the throttle
    // range have been applied.
    emit axisValues(frame->roll, frame->pitch, frame->yaw, frame->throttle);
    // The vehicle is only deleted on the main thread after polling for it stopped (the owner
    // thread stops this thread before it clears the vehicle), so the pointer stays valid here.
    vehicle->sendJoystickDataThreadSafe(frame->roll, frame->pitch, frame->yaw, frame->throttle, frame->buttons, frame->buttons2,
                                        frame->pitchExtension, frame->rollExtension, frame->aux[0], frame->aux[1], frame->aux[2],
                                        frame->aux[3], frame->aux[4], frame->aux[5]);
    // Sent with every frame, including those with overrides off, so the vehicle also learns when
    // the additional axes are no longer sent as channel overrides.
    vehicle->sendJoystickAuxRcOverrideThreadSafe(frame->overridePwm, frame->overrideEnabled, frame->overrideActive);
}
