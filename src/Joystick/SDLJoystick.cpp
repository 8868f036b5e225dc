/*
 * Starts and stops SDL's joystick and game controller support and translates what SDL reports into
 * Qt terms. init sets the hints, starts the subsystems, mutes the per-input events and loads the
 * mapping files, in that order; shutdown reverses the start so that init can run again. One
 * recursive mutex covers these steps. The event watcher changes no joystick state itself but
 * queues calls to JoystickManager, which run in the manager's thread. The remaining functions turn
 * SDL constants and bindings into names and maps.
 */
#include "SDLJoystick.h"

#include "GamepadMappingText.h"
#include "JoystickManager.h"

#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>

#include <algorithm>

#include <SDL2/SDL.h>

#include <atomic>

MOX_LOGGING_CATEGORY(SDLJoystickLog, "mox.utilities.sdl.joystick")

namespace SDLJoystickDetail {

// Atomic because isInitialized reads it without the lock; it is written with the lock held.
std::atomic<bool> initialized{false};
// Null selects SDL_InitSubSystem. It is a plain pointer, so it is read and written under the lock.
SDLJoystick::SubsystemStarter starter = nullptr;

// The same mask goes to the start and to the quit call. SDL counts starts per subsystem, so the
// two have to match for a subsystem to really stop.
constexpr Uint32 subsystems = SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;

// Hints by name: SDL keeps hints it does not know, so newer ones cost nothing here.
const char *const hints[] = {
    "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "SDL_JOYSTICK_HIDAPI_STEAM", "SDL_JOYSTICK_HIDAPI_STEAMDECK",
    "SDL_JOYSTICK_HIDAPI", "SDL_JOYSTICK_HIDAPI_PS4", "SDL_JOYSTICK_HIDAPI_PS5", "SDL_JOYSTICK_HIDAPI_PS5_PLAYER_LED",
    "SDL_JOYSTICK_HIDAPI_XBOX", "SDL_JOYSTICK_HIDAPI_XBOX_360", "SDL_JOYSTICK_HIDAPI_XBOX_360_WIRELESS",
    "SDL_JOYSTICK_HIDAPI_JOY_CONS", "SDL_JOYSTICK_HIDAPI_SWITCH", "SDL_JOYSTICK_HIDAPI_SWITCH_HOME_LED",
    "SDL_JOYSTICK_HIDAPI_WII", "SDL_JOYSTICK_HIDAPI_WII_PLAYER_LED", "SDL_JOYSTICK_HIDAPI_GAMECUBE",
    "SDL_JOYSTICK_HIDAPI_8BITDO", "SDL_JOYSTICK_HIDAPI_FLYDIGI", "SDL_JOYSTICK_HIDAPI_LUNA", "SDL_JOYSTICK_HIDAPI_STADIA",
    "SDL_GAMECONTROLLER_SENSOR_FUSION", "SDL_JOYSTICK_RAWINPUT", "SDL_JOYSTICK_THREAD", "SDL_JOYSTICK_ENHANCED_REPORTS",
};

// The method is looked up by name at run time, so it must be a slot or invokable, and a misspelt
// name compiles. Queuing lets the caller be on another thread. Without a manager the call is
// dropped.
void post(const char *method)
{
    if (JoystickManager *const manager = JoystickManager::instanceIfExists()) {
        (void) QMetaObject::invokeMethod(manager, method, Qt::QueuedConnection);
    }
}

} // namespace SDLJoystickDetail

// Recursive because init holds it while loadMappingFile takes it again on the same thread; an
// ordinary mutex would deadlock there. As a function-local static it is built on first use,
// whatever the order of static initialisation.
std::recursive_mutex &SDLJoystick::lock()
{
    static std::recursive_mutex sdlLock;
    return sdlLock;
}

bool SDLJoystick::isInitialized()
{
    return SDLJoystickDetail::initialized;
}

bool SDLJoystick::init()
{
    QMutexLocker locker(&lock());
    if (SDLJoystickDetail::initialized) {
        return true;
    }
    qCDebug(SDLJoystickLog) << "Initializing SDL joystick subsystem";
    // Must come before the start, because the joystick drivers read many of these hints while they
    // are being set up. An environment variable of the same name takes precedence over
    // SDL_SetHint.
    for (const char *const hint : SDLJoystickDetail::hints) {
        (void) SDL_SetHint(hint, "1");
    }
    // A replacement starter follows the convention of SDL_InitSubSystem: it gets the mask and
    // returns 0 for success.
    const int started = SDLJoystickDetail::starter ? SDLJoystickDetail::starter(SDLJoystickDetail::subsystems)
                                                   : SDL_InitSubSystem(SDLJoystickDetail::subsystems);
    // The flag stays false on failure, so a later init tries again from the beginning.
    if (started != 0) {
        qCWarning(SDLJoystickLog) << "Failed to initialize SDL:" << SDL_GetError();
        return false;
    }
    SDLJoystickDetail::initialized = true;
    // Device state is read by polling; only device events matter to the watcher. The per-input
    // events are not queued at all, and what else lands in the queue is flushed by the pump.
    for (const Uint32 type : {SDL_JOYAXISMOTION, SDL_JOYBALLMOTION, SDL_JOYHATMOTION, SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP,
                              SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP}) {
        (void) SDL_EventState(type, SDL_IGNORE);
    }
    // Returns nothing, so missing or bad mapping files do not make init fail; joysticks work
    // without them.
    loadGamepadMappings();
    qCDebug(SDLJoystickLog) << "SDL joystick subsystem initialized successfully";
    return true;
}

void SDLJoystick::setSubsystemStarter(SubsystemStarter starter)
{
    // Affects the next init that really starts SDL; a running subsystem is left alone.
    QMutexLocker locker(&lock());
    SDLJoystickDetail::starter = starter;
}

void SDLJoystick::shutdown()
{
    QMutexLocker locker(&lock());
    if (!SDLJoystickDetail::initialized) {
        return;
    }
    qCDebug(SDLJoystickLog) << "Shutting down SDL joystick subsystem";
    // Haptic is not part of the subsystems mask, so it would stay running without its own quit. It
    // goes first, since haptic devices can be opened on joysticks.
    if (SDL_WasInit(SDL_INIT_HAPTIC) != 0) {
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);  // started by the first haptic rumble request
    }
    SDL_QuitSubSystem(SDLJoystickDetail::subsystems);
    SDLJoystickDetail::initialized = false;
}

void SDLJoystick::loadGamepadMappings()
{
    // The order matters: SDL replaces an earlier mapping for the same device, so entries in the
    // user's file override bundled ones. A missing bundled file gives a warning, while a missing
    // user file is normal and passes silently.
    if (!loadMappingFile(QStringLiteral(":/gamecontrollerdb.txt"), QStringLiteral("bundled database"))) {
        qCWarning(SDLJoystickLog) << "Couldn't load bundled gamepad mapping database";
    }
    const QString userPath = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/gamecontrollerdb.txt");
    if (loadMappingFile(userPath, QStringLiteral("user config"))) {
        qCInfo(SDLJoystickLog) << "Loaded user gamepad mappings from" << userPath;
    }
}

// True means that the file could be opened, even if it was empty or SDL rejected its lines.
bool SDLJoystick::loadMappingFile(const QString &path, const QString &label)
{
    QFile file(path);
    // Text mode turns a carriage return and line feed into one line feed, so removing a single
    // character below is enough for files with either line ending.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    qCDebug(SDLJoystickLog) << "Loading gamepad mappings from" << label;
    int count = 0;
    QMutexLocker locker(&lock());
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // A last line without a line feed is kept whole.
        if (line.endsWith('\n')) {
            line.chop(1);
        }
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        // SDL returns 1 for a new mapping, 0 for an updated one and -1 for an error, so the count
        // includes replacements. A bad line is logged and the rest of the file is still read.
        if (SDL_GameControllerAddMapping(line.constData()) == -1) {
            qCWarning(SDLJoystickLog) << "Couldn't add gamepad mapping:" << SDL_GetError();
        } else {
            ++count;
        }
    }
    qCDebug(SDLJoystickLog) << "Loaded" << count << "mappings from" << label;
    return true;
}

// SDL calls a watcher on the thread that adds the event, and the event is valid only during the
// call. The values needed are therefore copied into queued arguments. SDL ignores a watcher's
// return value.
int SDLJoystick::sdlEventWatcher(void *, SDL_Event *event)
{
    using SDLJoystickDetail::post;
    JoystickManager *const manager = JoystickManager::instanceIfExists();
    // Events that arrive before the manager exists or after it is gone are dropped.
    if (!manager || !event) {
        return 1;
    }
    switch (event->type) {
    // The number is a device index here but an instance ID on removal, so it is logged and not
    // passed on. Both cases post the same call without arguments.
    case SDL_JOYDEVICEADDED:
        qCInfo(SDLJoystickLog) << "SDL event: Joystick added, device index:" << event->jdevice.which;
        post("_checkForAddedOrRemovedJoysticks");
        break;
    case SDL_JOYDEVICEREMOVED:
        qCInfo(SDLJoystickLog) << "SDL event: Joystick removed, instance ID:" << event->jdevice.which;
        post("_checkForAddedOrRemovedJoysticks");
        break;
    case SDL_JOYBATTERYUPDATED:
        qCDebug(SDLJoystickLog) << "Battery updated for joystick" << event->jbattery.which << "level:" << event->jbattery.level;
        (void) QMetaObject::invokeMethod(manager, "_handleBatteryUpdated", Qt::QueuedConnection, Q_ARG(int, int(event->jbattery.which)));
        break;
    // SDL reports a gamepad both as a joystick and as a controller; acting on this one too would
    // trigger the same check twice.
    case SDL_CONTROLLERDEVICEADDED:
        qCDebug(SDLJoystickLog) << "SDL event: Gamepad added (ignored, handled via joystick event), device index:" << event->cdevice.which;
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        qCDebug(SDLJoystickLog) << "SDL event: Gamepad removed (ignored, handled via joystick event), instance ID:" << event->cdevice.which;
        break;
    case SDL_CONTROLLERDEVICEREMAPPED:
        qCDebug(SDLJoystickLog) << "Gamepad remapped:" << event->cdevice.which;
        (void) QMetaObject::invokeMethod(manager, "_handleGamepadRemapped", Qt::QueuedConnection, Q_ARG(int, int(event->cdevice.which)));
        break;
    // The three cases share one call. Its bool argument is true for down and motion and false for
    // up, which is how the receiver tells that the finger was lifted.
    case SDL_CONTROLLERTOUCHPADDOWN:
    case SDL_CONTROLLERTOUCHPADMOTION:
    case SDL_CONTROLLERTOUCHPADUP:
        (void) QMetaObject::invokeMethod(manager, "_handleTouchpadEvent", Qt::QueuedConnection, Q_ARG(int, int(event->ctouchpad.which)),
                                         Q_ARG(int, event->ctouchpad.touchpad), Q_ARG(int, event->ctouchpad.finger),
                                         Q_ARG(bool, event->type != SDL_CONTROLLERTOUCHPADUP), Q_ARG(float, event->ctouchpad.x),
                                         Q_ARG(float, event->ctouchpad.y), Q_ARG(float, event->ctouchpad.pressure));
        break;
    // Passes on the first three values, which for an accelerometer or gyroscope are the x, y and z
    // axes.
    case SDL_CONTROLLERSENSORUPDATE:
        (void) QMetaObject::invokeMethod(manager, "_handleSensorUpdate", Qt::QueuedConnection, Q_ARG(int, int(event->csensor.which)),
                                         Q_ARG(int, event->csensor.sensor), Q_ARG(float, event->csensor.data[0]),
                                         Q_ARG(float, event->csensor.data[1]), Q_ARG(float, event->csensor.data[2]));
        break;
    default:
        break;
    }
    return 1;
}

// SDL 2 has no direct query for this, so the answer is inferred from the power level: a battery
// level such as medium means wireless. An int outside the listed levels gives ConnectionInvalid,
// which differs from the unknown level.
SDLJoystick::ConnectionState SDLJoystick::connectionStateForPowerLevel(int powerLevel)
{
    switch (powerLevel) {
    case SDL_JOYSTICK_POWER_WIRED: return ConnectionWired;
    case SDL_JOYSTICK_POWER_EMPTY:
    case SDL_JOYSTICK_POWER_LOW:
    case SDL_JOYSTICK_POWER_MEDIUM:
    case SDL_JOYSTICK_POWER_FULL: return ConnectionWireless;
    case SDL_JOYSTICK_POWER_UNKNOWN: return ConnectionUnknown;
    default: break;
    }
    return ConnectionInvalid;
}

QString SDLJoystick::connectionStateName(int state)
{
    switch (state) {
    case ConnectionInvalid: return QStringLiteral("Invalid");
    case ConnectionUnknown: return QStringLiteral("Unknown");
    case ConnectionWired: return QStringLiteral("Wired");
    case ConnectionWireless: return QStringLiteral("Wireless");
    default: break;
    }
    // A value outside the enum gives a null string, not "Unknown", which is the name of a real
    // state.
    return {};
}

QString SDLJoystick::gamepadTypeName(int type)
{
    switch (type) {
    // SDL's own unknown type is named "Standard", like the generic pads. "Unknown" is left for
    // numbers that this switch does not list.
    case SDL_CONTROLLER_TYPE_UNKNOWN:
    case SDL_CONTROLLER_TYPE_VIRTUAL:
    case SDL_CONTROLLER_TYPE_AMAZON_LUNA:
    case SDL_CONTROLLER_TYPE_GOOGLE_STADIA:
    case SDL_CONTROLLER_TYPE_NVIDIA_SHIELD: return QStringLiteral("Standard");
    case SDL_CONTROLLER_TYPE_XBOX360: return QStringLiteral("Xbox 360");
    case SDL_CONTROLLER_TYPE_XBOXONE: return QStringLiteral("Xbox One");
    case SDL_CONTROLLER_TYPE_PS3: return QStringLiteral("PlayStation 3");
    case SDL_CONTROLLER_TYPE_PS4: return QStringLiteral("PlayStation 4");
    case SDL_CONTROLLER_TYPE_PS5: return QStringLiteral("PlayStation 5");
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO: return QStringLiteral("Nintendo Switch Pro");
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT: return QStringLiteral("Nintendo Joy-Con (L)");
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT: return QStringLiteral("Nintendo Joy-Con (R)");
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: return QStringLiteral("Nintendo Joy-Con Pair");
    default: break;
    }
    return QStringLiteral("Unknown");
}

QVariantMap SDLJoystick::bindingToMap(const GamepadMappingText::Binding &binding)
{
    // Which further keys exist depends on inputType, so readers check valid first and inputType
    // next. Button 3, for example, gives valid, inputType and inputButton = 3.
    QVariantMap map{{QStringLiteral("valid"), true}, {QStringLiteral("inputType"), int(binding.inputType)}};
    switch (binding.inputType) {
    case GamepadMappingText::InputButton: map.insert(QStringLiteral("inputButton"), binding.button); break;
    case GamepadMappingText::InputAxis:
        map.insert(QStringLiteral("inputAxis"), binding.axis);
        map.insert(QStringLiteral("inputAxisMin"), binding.axisMin);
        map.insert(QStringLiteral("inputAxisMax"), binding.axisMax);
        break;
    case GamepadMappingText::InputHat:
        map.insert(QStringLiteral("inputHat"), binding.hat);
        map.insert(QStringLiteral("inputHatMask"), binding.hatMask);
        break;
    // Returns a fresh map, so the inputType entry added above does not appear in an invalid
    // result.
    case GamepadMappingText::InputNone: return {{QStringLiteral("valid"), false}};
    }
    return map;
}

// The axis flag decides whether output is read as an SDL axis or an SDL button; the two numberings
// overlap, so a wrong flag finds another element.
QVariantMap SDLJoystick::findGamepadBinding(_SDL_GameController *gamepad, bool axis, int output)
{
    const QVariantMap none{{QStringLiteral("valid"), false}};
    if (!gamepad) {
        return none;
    }
    // SDL 2 gives the kind and number of the input; the mapping text, searched in SDL's order,
    // also the part of an input axis that is taken.
    const SDL_GameControllerButtonBind bind = axis ? SDL_GameControllerGetBindForAxis(gamepad, SDL_GameControllerAxis(output))
                                                   : SDL_GameControllerGetBindForButton(gamepad, SDL_GameControllerButton(output));
    GamepadMappingText::Binding found;
    switch (bind.bindType) {
    case SDL_CONTROLLER_BINDTYPE_BUTTON:
        found.inputType = GamepadMappingText::InputButton;
        found.button = bind.value.button;
        break;
    case SDL_CONTROLLER_BINDTYPE_AXIS:
        found.inputType = GamepadMappingText::InputAxis;
        found.axis = bind.value.axis;
        // The full range is the fallback, kept if the mapping text has no matching entry.
        found.axisMin = SDL_JOYSTICK_AXIS_MIN;
        found.axisMax = SDL_JOYSTICK_AXIS_MAX;
        break;
    case SDL_CONTROLLER_BINDTYPE_HAT:
        found.inputType = GamepadMappingText::InputHat;
        found.hat = bind.value.hat.hat;
        found.hatMask = bind.value.hat.hat_mask;
        break;
    default: return none;
    }
    // SDL allocates this text, and fromUtf8 copies it, so it can be freed at once. SDL_free
    // accepts null.
    char *const text = SDL_GameControllerMapping(gamepad);
    const QString mapping = text ? QString::fromUtf8(text) : QString();
    SDL_free(text);
    for (const GamepadMappingText::Binding &binding : GamepadMappingText::parse(mapping)) {
        const QByteArray name = binding.output.toLatin1();
        // A name that is not an element of the requested kind gives -1, so button entries are
        // skipped in an axis search.
        const int element = axis ? int(SDL_GameControllerGetAxisFromString(name.constData()))
                                 : int(SDL_GameControllerGetButtonFromString(name.constData()));
        if (element != output) {
            continue;
        }
        // The text replaces the fallback when it names the same input. If a trigger uses half of
        // axis 2, SDL's bind says just axis 2, and the narrower axisMin and axisMax come from
        // here.
        if (binding.inputType == found.inputType && binding.axis == found.axis && binding.button == found.button && binding.hat == found.hat) {
            found = binding;
        }
        // The first entry for the element ends the search even when its input differs, in which
        // case the result keeps what SDL reported.
        break;
    }
    return bindingToMap(found);
}
