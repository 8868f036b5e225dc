/*
 * Wraps one SDL joystick or gamepad as a Joystick and finds the connected devices. discover()
 * pairs SDL's devices with the objects of the previous run through a static cache, so that a
 * device that stays connected can keep its object. An object remembers its device by instance id
 * and looks up the device index when it needs one, since indexes shift as devices come and go.
 * _open() sets the handles that the read methods use and _close() clears them; other queries go by
 * index or open a handle briefly. SDL is called under one shared lock, which nested calls take
 * again.
 */
#include "JoystickSDL.h"

#include "SDLJoystick.h"

#include <QtCore/QSet>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <SDL2/SDL.h>

MOX_LOGGING_CATEGORY(JoystickSDLLog, "Joystick.JoystickSDL")

namespace JoystickSDLDetail {

// The result of the last discovery, by display name. The cache does not own the objects: whoever
// takes the result of discover() does, and must clear the cache when deleting them outside a
// discovery.
QMap<QString, Joystick *> &discoveryCache()
{
    static QMap<QString, Joystick *> cache;
    return cache;
}

// Turns the lasting instance id into the current device index, or -1 when the device is gone. The
// index holds only while the caller keeps the SDL lock: with three devices, unplugging the first
// turns index 1 into index 0.
int deviceIndexForInstance(int instanceId)
{
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        if (SDL_JoystickGetDeviceInstanceID(index) == instanceId) {
            return index;
        }
    }
    return -1;
}

QString guidText(SDL_JoystickGUID guid)
{
    // A GUID has 16 bytes, written as 32 hexadecimal digits plus the closing zero, so 33
    // characters are needed and 64 leave room to spare.
    char text[64] = {};
    SDL_JoystickGetGUIDString(guid, text, int(sizeof(text)));
    return QString::fromLatin1(text);
}

} // namespace JoystickSDLDetail

using JoystickSDLDetail::deviceIndexForInstance;

// Axes are numbered with the gamepad's standard axes first and the leftover raw axes after them: 6
// gamepad axes and 1 leftover give 7 axes, the leftover being number 6. axisLabel(),
// getAxisBinding() and _readAxis() rely on this order.
JoystickSDL::JoystickSDL(const QString &name, const QList<int> &gamepadAxes, const QList<int> &nonGamepadAxes, int buttonCount,
                         int hatCount, int instanceId, QObject *parent)
    : Joystick(name, int(gamepadAxes.size() + nonGamepadAxes.size()), std::max(0, buttonCount), std::max(0, hatCount), parent)
    , _instanceId(instanceId)
    , _gamepadAxes(gamepadAxes)
    , _nonGamepadAxes(nonGamepadAxes)
{
    qCDebug(JoystickSDLLog) << "Created" << name << "instance" << instanceId;
}

JoystickSDL::~JoystickSDL()
{
    qCDebug(JoystickSDLLog) << "Destroying" << name();
    // The polling thread reads through this object's primitives: end it before they go away.
    stop();
}

// Forgets the objects without deleting them; the caller deletes them itself.
void JoystickSDL::clearDiscoveryCache()
{
    JoystickSDLDetail::discoveryCache().clear();
}

// Lists the connected devices by unique display name. Each device is matched with a cached object
// first by instance id, then by name, and gets a new object only when both fail. Matched entries
// leave the cache, so what remains at the end belongs to devices that are gone. A device that
// cannot be opened is left out of the result.
QMap<QString, Joystick *> JoystickSDL::discover()
{
    QMap<QString, Joystick *> &cache = JoystickSDLDetail::discoveryCache();
    QMap<QString, Joystick *> result;
    qCDebug(JoystickSDLLog) << "Discovering joysticks";
    QMutexLocker locker(&SDLJoystick::lock());
    // Lets SDL take in devices plugged in or out since the last pump, so that the count below is
    // current.
    SDL_PumpEvents();
    SDL_JoystickUpdate();
    // Keeps SDL's device list fixed while the loops below work with indexes into it.
    SDL_LockJoysticks();
    const int count = SDL_NumJoysticks();
    if (count < 0) {
        qCWarning(JoystickSDLLog) << "SDL_GetJoysticks failed:" << SDL_GetError();
        SDL_UnlockJoysticks();
        // The manager releases every joystick of the previous result; the cache must not keep them.
        cache.clear();
        return result;
    }
    qCDebug(JoystickSDLLog) << "SDL_GetJoysticks returned" << count << "joysticks";
    for (int index = 0; index < count; ++index) {
        const int id = SDL_JoystickGetDeviceInstanceID(index);
        qCDebug(JoystickSDLLog) << "  [" << index << "] ID:" << id << "Name:" << SDL_JoystickNameForIndex(index)
                                << "IsGamepad:" << bool(SDL_IsGameController(index));
    }

    for (int index = 0; index < count; ++index) {
        const int id = SDL_JoystickGetDeviceInstanceID(index);
        QString baseName;
        // The gamepad name comes first, then the raw joystick name, then a made-up one such as
        // "Joystick 3" for instance id 3. A null name from SDL becomes an empty string and falls
        // through to the next choice.
        if (SDL_IsGameController(index)) {
            baseName = QString::fromUtf8(SDL_GameControllerNameForIndex(index));
        }
        if (baseName.isEmpty()) {
            baseName = QString::fromUtf8(SDL_JoystickNameForIndex(index));
        }
        if (baseName.isEmpty()) {
            baseName = QStringLiteral("Joystick %1").arg(id);
        }

        // Reuse by instance id
        bool reused = false;
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            auto *const sdl = qobject_cast<JoystickSDL *>(it.value());
            if (!sdl || sdl->instanceId() != id) {
                continue;
            }
            // The object is kept only if it still bears the device's base name and its key is free
            // in this result; otherwise it is retired and the device goes on to the steps below.
            if (sdl->name() == baseName && !result.contains(it.key())) {
                result.insert(it.key(), sdl);
                reused = true;
            } else {
                sdl->deleteLater();
            }
            // Erasing makes the iterator invalid, so the loop has to end right after it. No other
            // entry needs a look, as an instance id belongs to one device.
            cache.erase(it);
            break;
        }
        if (reused) {
            continue;
        }
        // Reuse by name: the same device plugged in again before a discovery saw it go.
        if (cache.contains(baseName) && !result.contains(baseName)) {
            Joystick *const joystick = cache.take(baseName);
            if (auto *const sdl = qobject_cast<JoystickSDL *>(joystick)) {
                // SDL gives a device a new instance id each time it is plugged in. Without the new
                // id the kept object would look for a device that no longer exists.
                sdl->setInstanceId(id);
            }
            result.insert(baseName, joystick);
            continue;
        }

        QString displayName = baseName;
        // Names still in the cache count as taken too, because their devices may come later in
        // this loop. With "Pad" and "Pad #2" in use, the new device becomes "Pad #3".
        for (int n = 2; result.contains(displayName) || cache.contains(displayName); ++n) {
            displayName = QStringLiteral("%1 #%2").arg(baseName).arg(n);
        }

        QList<int> gamepadAxes;
        QSet<int> boundAxes;
        bool haveBindings = false;
        if (SDL_IsGameController(index)) {
            SDL_GameController *const gamepad = SDL_GameControllerOpen(index);
            if (!gamepad) {
                qCWarning(JoystickSDLLog) << "Failed to open gamepad" << id << SDL_GetError();
                continue;
            }
            // Collects the standard axes the gamepad offers and, separately, the raw axes its
            // mapping already uses. An axis bound to a button or a hat uses up no raw axis.
            for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis) {
                if (SDL_GameControllerHasAxis(gamepad, SDL_GameControllerAxis(axis))) {
                    gamepadAxes.append(axis);
                }
                const SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForAxis(gamepad, SDL_GameControllerAxis(axis));
                if (bind.bindType == SDL_CONTROLLER_BINDTYPE_AXIS) {
                    boundAxes.insert(bind.value.axis);
                }
            }
            haveBindings = true;
            // SDL counts the openings of a device, so this close does not end a handle that
            // polling holds on the same device.
            SDL_GameControllerClose(gamepad);
        }
        SDL_Joystick *const joystick = SDL_JoystickOpen(index);
        if (!joystick) {
            qCWarning(JoystickSDLLog) << "Failed to open joystick" << id << SDL_GetError();
            continue;
        }
        QList<int> nonGamepadAxes;
        const int rawAxes = SDL_JoystickNumAxes(joystick);
        for (int axis = 0; axis < rawAxes; ++axis) {
            // Keeps the raw axes that the gamepad mapping does not cover: with raw axes 0 to 6 and
            // bindings on 0 to 5, only 6 is kept. For a device that is not a gamepad all raw axes
            // are kept.
            if (!haveBindings || !boundAxes.contains(axis)) {
                nonGamepadAxes.append(axis);
            }
        }
        // SDL returns a negative number on failure, which counts as having none.
        const int buttons = std::max(0, SDL_JoystickNumButtons(joystick));
        const int hats = std::max(0, SDL_JoystickNumHats(joystick));
        SDL_JoystickClose(joystick);

        qCDebug(JoystickSDLLog) << "Creating JoystickSDL for" << displayName << "jid:" << id;
        result.insert(displayName, new JoystickSDL(displayName, gamepadAxes, nonGamepadAxes, buttons, hats, id));
    }

    qCDebug(JoystickSDLLog) << "Discovered" << result.size() << "joysticks:";
    for (auto it = result.cbegin(); it != result.cend(); ++it) {
        qCDebug(JoystickSDLLog) << "  " << it.key() << "instanceId:" << static_cast<JoystickSDL *>(it.value())->instanceId();
    }
    for (Joystick *const stale : std::as_const(cache)) {
        // Deferred, because the manager still has these objects in its map and stops them after
        // this function returns.
        stale->deleteLater();
    }
    cache = result;
    SDL_UnlockJoysticks();
    return result;
}

int JoystickSDL::_deviceIndex() const
{
    return deviceIndexForInstance(_instanceId.load());
}

// Asks by device index, so it also answers while the device is closed; an unplugged device gives
// false.
bool JoystickSDL::isGamepad() const
{
    QMutexLocker locker(&SDLJoystick::lock());
    const int index = _deviceIndex();
    return index >= 0 && SDL_IsGameController(index);
}

// Opens the device and leaves either both handles set, for a gamepad, or only _joystick. The other
// methods tell the two kinds apart by _gamepad. After a failure both are null.
bool JoystickSDL::_open()
{
    QMutexLocker locker(&SDLJoystick::lock());
    const int index = _deviceIndex();
    if (index < 0) {
        qCWarning(JoystickSDLLog) << "SDL_JoystickOpen failed:" << "device" << name() << "is not connected";
        return false;
    }
    if (SDL_IsGameController(index)) {
        _gamepad = SDL_GameControllerOpen(index);
        if (!_gamepad) {
            qCWarning(JoystickSDLLog) << "SDL_OpenGamepad failed:" << SDL_GetError();
            return false;
        }
        // This handle belongs to the controller and is borrowed, so it must not be closed on its
        // own.
        _joystick = SDL_GameControllerGetJoystick(_gamepad);
    } else {
        _joystick = SDL_JoystickOpen(index);
    }
    if (!_joystick) {
        qCWarning(JoystickSDLLog) << "SDL_JoystickOpen failed:" << SDL_GetError();
        if (_gamepad) {
            SDL_GameControllerClose(_gamepad);
            _gamepad = nullptr;
        }
        return false;
    }
    qCDebug(JoystickSDLLog) << "Opened" << SDL_JoystickName(_joystick) << "joystick at" << static_cast<void *>(_joystick);
    return true;
}

void JoystickSDL::_close()
{
    QMutexLocker locker(&SDLJoystick::lock());
    if (!_joystick) {
        qCWarning(JoystickSDLLog) << "Attempt to close null joystick!";
        return;
    }
    qCDebug(JoystickSDLLog) << "Closing joystick" << name() << "at" << static_cast<void *>(_joystick);
    // The haptic device was opened from the joystick, so it is closed while the joystick is still
    // open.
    if (_haptic) {
        SDL_HapticClose(_haptic);
        _haptic = nullptr;
    }
    // Closing the controller also gives up the joystick handle borrowed from it. Closing that one
    // as well would release the device once too often.
    if (_gamepad) {
        SDL_GameControllerClose(_gamepad);
    } else {
        SDL_JoystickClose(_joystick);
    }
    _joystick = nullptr;
    _gamepad = nullptr;
}

// Refreshes the values that _readButton(), _readAxis() and _readHatDirection() return. False means
// the device is closed or unplugged.
bool JoystickSDL::_update()
{
    QMutexLocker locker(&SDLJoystick::lock());
    if (_joystick && SDL_JoystickGetAttached(_joystick)) {
        if (_gamepad) {
            SDL_GameControllerUpdate();
        } else {
            SDL_JoystickUpdate();
        }
        return true;
    }
    qCWarning(JoystickSDLLog) << "Joystick disconnected during update:" << name();
    return false;
}

bool JoystickSDL::_readButton(int button)
{
    QMutexLocker locker(&SDLJoystick::lock());
    // On a gamepad, numbers below SDL_CONTROLLER_BUTTON_MAX are SDL's standard buttons. Higher
    // numbers fall through to the raw button of the same number, as do all numbers on a plain
    // joystick.
    if (_gamepad && button >= 0 && button < SDL_CONTROLLER_BUTTON_MAX) {
        return SDL_GameControllerGetButton(_gamepad, SDL_GameControllerButton(button)) == 1;
    }
    if (_joystick && button >= 0 && button < SDL_JoystickNumButtons(_joystick)) {
        return SDL_JoystickGetButton(_joystick, button) == 1;
    }
    return false;
}

// Gives the axis value in SDL's range of -32768 to 32767, or 0 for an axis that does not exist or
// a closed device.
int JoystickSDL::_readAxis(int axis)
{
    if (axis < 0) {
        return 0;
    }
    QMutexLocker locker(&SDLJoystick::lock());
    if (_gamepad) {
        if (axis < _gamepadAxes.size()) {
            return int(SDL_GameControllerGetAxis(_gamepad, SDL_GameControllerAxis(_gamepadAxes.at(axis))));
        }
        // Past the standard axes the number becomes a position in the leftover list: with 6
        // gamepad axes and leftovers {2, 7}, axis 7 has position 1 and reads raw axis 7, while
        // axis 6 reads raw axis 2.
        const int rawPosition = axis - int(_gamepadAxes.size());
        if (rawPosition < _nonGamepadAxes.size() && _joystick) {
            return int(SDL_JoystickGetAxis(_joystick, _nonGamepadAxes.at(rawPosition)));
        }
        return 0;
    }
    return _joystick ? int(SDL_JoystickGetAxis(_joystick, axis)) : 0;
}

bool JoystickSDL::_readHatDirection(int hat, int direction)
{
    // The directions 0 to 3 stand for up, down, left and right. A hat value is a set of bits, so a
    // hat pushed up and right reports true for both 0 and 3.
    static constexpr Uint8 bits[4] = {SDL_HAT_UP, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_RIGHT};
    if (direction < 0 || direction > 3) {
        return false;
    }
    QMutexLocker locker(&SDLJoystick::lock());
    return _joystick && (SDL_JoystickGetHat(_joystick, hat) & bits[direction]) != 0;
}

// ---------------------------------------------------------------------------------------------
// Device features

_SDL_Joystick *JoystickSDL::_queryJoystick(bool &temporary) const
{
    // Returns the handle that polling already has open, or opens one just for the query and says
    // so in `temporary`; the caller then closes it. Null means the device is gone or did not open.
    // The caller must hold the SDL lock until it has finished with the handle.
    temporary = false;
    if (SDL_Joystick *const open = SDL_JoystickFromInstanceID(_instanceId.load())) {
        return open;
    }
    const int index = _deviceIndex();
    if (index < 0) {
        return nullptr;
    }
    temporary = true;
    return SDL_JoystickOpen(index);
}

namespace JoystickSDLDetail {

// Runs a query on an open handle of the device, opened only for the query when polling has not.
template<typename Result, typename Query>
Result withJoystick(const JoystickSDL *joystick, SDL_Joystick *handle, bool temporary, Result fallback, Query query)
{
    Q_UNUSED(joystick)
    if (!handle) {
        return fallback;
    }
    // The result is taken by value before the handle is closed. A query must therefore not return
    // a pointer into SDL's data, such as the serial number text, but a copy of it.
    Result result = query(handle);
    if (temporary) {
        SDL_JoystickClose(handle);
    }
    return result;
}

} // namespace JoystickSDLDetail

// Holds the lock over finding, using and closing the handle. The body becomes a lambda and must
// return a value on every path; a comma in it is allowed only inside parentheses, or the
// preprocessor would take it for the next argument.
#define MOX_SDL_QUERY(Type, fallback, body) \
    QMutexLocker locker(&SDLJoystick::lock()); \
    bool temporary = false; \
    SDL_Joystick *const handle = _queryJoystick(temporary); \
    return JoystickSDLDetail::withJoystick<Type>(this, handle, temporary, fallback, [&](SDL_Joystick *j) -> Type { body; })

// Read by device index, so the device need not be open; empty when it is unplugged. The vendor,
// product, path and type queries below work the same way and have their own value for a missing
// device.
QString JoystickSDL::guid() const
{
    QMutexLocker locker(&SDLJoystick::lock());
    const int index = _deviceIndex();
    return index >= 0 ? JoystickSDLDetail::guidText(SDL_JoystickGetDeviceGUID(index)) : QString();
}

quint16 JoystickSDL::vendorId() const
{
    QMutexLocker locker(&SDLJoystick::lock());
    const int index = _deviceIndex();
    return index >= 0 ? SDL_JoystickGetDeviceVendor(index) : 0;
}

quint16 JoystickSDL::productId() const
{
    QMutexLocker locker(&SDLJoystick::lock());
    const int index = _deviceIndex();
    return index >= 0 ? SDL_JoystickGetDeviceProduct(index) : 0;
}

bool JoystickSDL::isVirtual() const
{
    QMutexLocker locker(&SDLJoystick::lock());
    const int index = _deviceIndex();
    return index >= 0 && SDL_JoystickIsVirtual(index);
}

QString JoystickSDL::path() const
{
    QMutexLocker locker(&SDLJoystick::lock());
    const int index = _deviceIndex();
    // SDL may have no path for a device that is present, so null is handled as well as a missing
    // index.
    const char *const devicePath = index >= 0 ? SDL_JoystickPathForIndex(index) : nullptr;
    return devicePath ? QString::fromUtf8(devicePath) : QString();
}

QString JoystickSDL::deviceType() const
{
    QMutexLocker locker(&SDLJoystick::lock());
    const int index = _deviceIndex();
    // An unplugged device is treated like one of unknown type, so both give "Unknown".
    switch (index >= 0 ? SDL_JoystickGetDeviceType(index) : SDL_JOYSTICK_TYPE_UNKNOWN) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER: return QStringLiteral("Gamepad");
    case SDL_JOYSTICK_TYPE_WHEEL: return QStringLiteral("Wheel");
    case SDL_JOYSTICK_TYPE_ARCADE_STICK: return QStringLiteral("Arcade Stick");
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK: return QStringLiteral("Flight Stick");
    case SDL_JOYSTICK_TYPE_DANCE_PAD: return QStringLiteral("Dance Pad");
    case SDL_JOYSTICK_TYPE_GUITAR: return QStringLiteral("Guitar");
    case SDL_JOYSTICK_TYPE_DRUM_KIT: return QStringLiteral("Drum Kit");
    case SDL_JOYSTICK_TYPE_ARCADE_PAD: return QStringLiteral("Arcade Pad");
    case SDL_JOYSTICK_TYPE_THROTTLE: return QStringLiteral("Throttle");
    default: break;
    }
    return QStringLiteral("Unknown");
}

QString JoystickSDL::gamepadType() const
{
    QMutexLocker locker(&SDLJoystick::lock());
    const int index = _deviceIndex();
    // Empty for a device that is not a gamepad, and for one that is gone.
    if (index < 0 || !SDL_IsGameController(index)) {
        return {};
    }
    return SDLJoystick::gamepadTypeName(SDL_GameControllerTypeForIndex(index));
}

QString JoystickSDL::serial() const
{
    MOX_SDL_QUERY(QString, QString(), const char *s = SDL_JoystickGetSerial(j); return s ? QString::fromUtf8(s) : QString());
}

quint16 JoystickSDL::firmwareVersion() const
{
    MOX_SDL_QUERY(quint16, quint16(0), return SDL_JoystickGetFirmwareVersion(j));
}

int JoystickSDL::playerIndex() const
{
    // -1 stands for a missing device and is also what SDL returns for a device without a player
    // number.
    MOX_SDL_QUERY(int, -1, return SDL_JoystickGetPlayerIndex(j));
}

// Works on a closed device too, through a temporary handle. The inner block ends the lock before
// the signal goes out, so receivers do not run with SDL locked. If the device is gone, nothing is
// signalled.
void JoystickSDL::setPlayerIndex(int index)
{
    {
        QMutexLocker locker(&SDLJoystick::lock());
        bool temporary = false;
        SDL_Joystick *const handle = _queryJoystick(temporary);
        if (!handle) {
            return;
        }
        SDL_JoystickSetPlayerIndex(handle, index);
        if (temporary) {
            SDL_JoystickClose(handle);
        }
    }
    emit playerIndexChanged();
}

int JoystickSDL::batteryPercent() const
{
    // SDL 2 reports a level, not a percentage: each level stands for the middle of its band.
    MOX_SDL_QUERY(int, -1, switch (SDL_JoystickCurrentPowerLevel(j)) {
        case SDL_JOYSTICK_POWER_EMPTY: return 5;
        case SDL_JOYSTICK_POWER_LOW: return 20;
        case SDL_JOYSTICK_POWER_MEDIUM: return 70;
        case SDL_JOYSTICK_POWER_FULL: return 100;
        // A wired device, or one that does not tell its level, gives -1, as a missing device does;
        // powerState() tells wired and unknown apart.
        default: return -1;
    });
}

QString JoystickSDL::powerState() const
{
    MOX_SDL_QUERY(QString, QString(), switch (SDL_JoystickCurrentPowerLevel(j)) {
        case SDL_JOYSTICK_POWER_WIRED: return QStringLiteral("Wired");
        case SDL_JOYSTICK_POWER_UNKNOWN: return QStringLiteral("Unknown");
        // Any reported battery level, from empty to full, comes here. An empty string, unlike
        // "Unknown", means the device could not be reached.
        default: return QStringLiteral("On Battery");
    });
}

bool JoystickSDL::hasRumble() const
{
    MOX_SDL_QUERY(bool, false, return SDL_JoystickHasRumble(j) == SDL_TRUE);
}

bool JoystickSDL::hasRumbleTriggers() const
{
    MOX_SDL_QUERY(bool, false, return SDL_JoystickHasRumbleTriggers(j) == SDL_TRUE);
}

bool JoystickSDL::hasLED() const
{
    MOX_SDL_QUERY(bool, false, return SDL_JoystickHasLED(j) == SDL_TRUE);
}

// Acts only on a device that is already open and opens none for the purpose; otherwise the call
// does nothing. The trigger rumble and the LED below follow the same rule.
void JoystickSDL::rumble(quint16 lowFreq, quint16 highFreq, uint durationMs)
{
    QMutexLocker locker(&SDLJoystick::lock());
    if (SDL_Joystick *const handle = SDL_JoystickFromInstanceID(_instanceId.load())) {
        (void) SDL_JoystickRumble(handle, lowFreq, highFreq, durationMs);
    }
}

void JoystickSDL::rumbleTriggers(quint16 left, quint16 right, uint durationMs)
{
    QMutexLocker locker(&SDLJoystick::lock());
    if (SDL_Joystick *const handle = SDL_JoystickFromInstanceID(_instanceId.load())) {
        (void) SDL_JoystickRumbleTriggers(handle, left, right, durationMs);
    }
}

void JoystickSDL::setLED(quint8 red, quint8 green, quint8 blue)
{
    QMutexLocker locker(&SDLJoystick::lock());
    if (SDL_Joystick *const handle = SDL_JoystickFromInstanceID(_instanceId.load())) {
        (void) SDL_JoystickSetLED(handle, red, green, blue);
    }
}

QString JoystickSDL::axisLabel(int axis) const
{
    if (axis < 0) {
        return tr("Axis %1").arg(axis);
    }
    {
        QMutexLocker locker(&SDLJoystick::lock());
        // The standard name, such as "leftx", needs the open gamepad; a closed one falls through
        // to the numbered labels.
        if (_gamepad && axis < _gamepadAxes.size()) {
            if (const char *const text = SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(_gamepadAxes.at(axis)))) {
                return QString::fromLatin1(text);
            }
        }
    }
    // Without an open gamepad every axis is read as the raw axis of its number.
    const int extra = axis - int(_gamepadAxes.size());
    if (extra >= 0 && extra < _nonGamepadAxes.size()) {
        // Shows the device's own axis number rather than the position in this object's numbering:
        // with 6 gamepad axes and leftovers {2, 7}, axis 6 is labelled "Axis 2".
        return tr("Axis %1").arg(_nonGamepadAxes.at(extra));
    }
    return tr("Axis %1").arg(axis);
}

// Uses SDL's name for a standard button of an open gamepad, and the plain number otherwise.
QString JoystickSDL::buttonLabel(int button) const
{
    QMutexLocker locker(&SDLJoystick::lock());
    if (_gamepad && button >= 0 && button < SDL_CONTROLLER_BUTTON_MAX) {
        if (const char *const text = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(button))) {
            return QString::fromLatin1(text);
        }
    }
    return tr("Button %1").arg(button);
}

// Names the four face buttons as they are printed on the type of controller that is open: button 0
// is "Cross" on a PS5 pad and "A" on an Xbox pad. All other buttons, and closed devices, get the
// label of buttonLabel().
QString JoystickSDL::buttonLabelForType(int button) const
{
    // The face buttons in SDL's order: south, east, west, north.
    static const char *const xboxLabels[4] = {"A", "B", "X", "Y"};
    static const char *const sonyLabels[4] = {"Cross", "Circle", "Square", "Triangle"};
    static const char *const nintendoLabels[4] = {"B", "A", "Y", "X"};
    {
        QMutexLocker locker(&SDLJoystick::lock());
        if (_gamepad && button >= 0 && button < 4) {
            switch (SDL_GameControllerGetType(_gamepad)) {
            case SDL_CONTROLLER_TYPE_PS3:
            case SDL_CONTROLLER_TYPE_PS4:
            case SDL_CONTROLLER_TYPE_PS5: return QString::fromLatin1(sonyLabels[button]);
            case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
            case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
            case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
            case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
                // SDL 2 reports a Nintendo pad's buttons by their printed labels unless told to
                // report positions; by position the south button is the one labelled B.
                if (SDL_GetHintBoolean(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, SDL_TRUE) == SDL_TRUE) {
                    // When SDL reports by printed label, its button A is the one marked A on a
                    // Nintendo pad too, so the first table already fits: button 0 gives "A" here
                    // and "B" when positions are reported.
                    return QString::fromLatin1(xboxLabels[button]);
                }
                return QString::fromLatin1(nintendoLabels[button]);
            default: return QString::fromLatin1(xboxLabels[button]);
            }
        }
    }
    return buttonLabel(button);
}

QString JoystickSDL::getMapping() const
{
    QMutexLocker locker(&SDLJoystick::lock());
    const int index = _deviceIndex();
    char *const mapping = index >= 0 ? SDL_GameControllerMappingForDeviceIndex(index) : nullptr;
    const QString text = mapping ? QString::fromUtf8(mapping) : QString();
    // SDL hands over ownership of the mapping text, so it is freed once copied. SDL_free() accepts
    // the null of a device without a mapping.
    SDL_free(mapping);
    return text;
}

bool JoystickSDL::addMapping(const QString &mapping)
{
    if (mapping.isEmpty()) {
        return false;
    }
    QMutexLocker locker(&SDLJoystick::lock());
    // SDL returns 1 for a new mapping, 0 when it replaced an existing one and -1 on failure, so
    // both 0 and 1 count as success.
    const int result = SDL_GameControllerAddMapping(mapping.toLocal8Bit().constData());
    if (result == -1) {
        qCWarning(JoystickSDLLog) << "Failed to add gamepad mapping:" << SDL_GetError();
        return false;
    }
    qCDebug(JoystickSDLLog) << "Added gamepad mapping, result:" << result;
    return true;
}

// Tells which physical input feeds an axis. Callers must look at "valid" first, since a failed
// lookup carries no other key. The standard axes are answered only while the gamepad is open.
QVariantMap JoystickSDL::getAxisBinding(int axis) const
{
    const QVariantMap none{{QStringLiteral("valid"), false}};
    if (axis < 0) {
        return none;
    }
    QMutexLocker locker(&SDLJoystick::lock());
    if (_gamepad && axis < _gamepadAxes.size()) {
        return SDLJoystick::findGamepadBinding(_gamepad, true, _gamepadAxes.at(axis));
    }
    // An axis the gamepad layout leaves out is read straight from the device.
    const int extra = axis - int(_gamepadAxes.size());
    if (extra >= 0 && extra < _nonGamepadAxes.size()) {
        // Such an axis has no mapping to look up, so its binding is written out here: the raw axis
        // number, the full value range and a "direct" mark.
        return {{QStringLiteral("valid"), true},
                {QStringLiteral("inputType"), int(SDL_CONTROLLER_BINDTYPE_AXIS)},
                {QStringLiteral("inputAxis"), _nonGamepadAxes.at(extra)},
                {QStringLiteral("inputAxisMin"), int(SDL_JOYSTICK_AXIS_MIN)},
                {QStringLiteral("inputAxisMax"), int(SDL_JOYSTICK_AXIS_MAX)},
                {QStringLiteral("direct"), true}};
    }
    return none;
}

// Covers only the standard buttons of an open gamepad; anything else gives a map with "valid" set
// to false.
QVariantMap JoystickSDL::getButtonBinding(int button) const
{
    QMutexLocker locker(&SDLJoystick::lock());
    if (!_gamepad || button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) {
        return {{QStringLiteral("valid"), false}};
    }
    return SDLJoystick::findGamepadBinding(_gamepad, false, button);
}

bool JoystickSDL::hasButton(int button) const
{
    // A device that is not a gamepad is judged by its button count alone. For a gamepad SDL must
    // have the controller open, so before it is opened the answer is false for every button.
    if (!isGamepad()) {
        return button >= 0 && button < buttonCount();
    }
    QMutexLocker locker(&SDLJoystick::lock());
    SDL_GameController *const gamepad = SDL_GameControllerFromInstanceID(_instanceId.load());
    return gamepad && button >= 0 && button < SDL_CONTROLLER_BUTTON_MAX && SDL_GameControllerHasButton(gamepad, SDL_GameControllerButton(button));
}

bool JoystickSDL::hasAxis(int axis) const
{
    return axis >= 0 && axis < axisCount();
}

// The shared precondition of the virtual input methods: the device must be open and be one of
// SDL's virtual joysticks. The caller's name is used only in the warning. It is called with the
// SDL lock held and takes it again, also inside isVirtual(), so that lock has to be recursive.
bool JoystickSDL::_checkVirtualJoystick(const char *caller) const
{
    QMutexLocker locker(&SDLJoystick::lock());
    if (!_joystick) {
        qCWarning(JoystickSDLLog) << caller << "called with null joystick";
        return false;
    }
    if (!isVirtual()) {
        qCWarning(JoystickSDLLog) << caller << "called on non-virtual joystick:" << name();
        return false;
    }
    return true;
}

bool JoystickSDL::setVirtualAxis(int axis, int value)
{
    QMutexLocker locker(&SDLJoystick::lock());
    if (!_checkVirtualJoystick("setVirtualAxis")) {
        return false;
    }
    // Only the low 16 bits of the value are kept, so one outside the axis range wraps round: 32768
    // becomes -32768. SDL reports an axis number that the device lacks as a failure.
    if (SDL_JoystickSetVirtualAxis(_joystick, axis, Sint16(quint16(value))) != 0) {
        qCDebug(JoystickSDLLog) << "Failed to set virtual axis" << axis << ":" << SDL_GetError();
        return false;
    }
    return true;
}

bool JoystickSDL::setVirtualButton(int button, bool down)
{
    QMutexLocker locker(&SDLJoystick::lock());
    if (!_checkVirtualJoystick("setVirtualButton")) {
        return false;
    }
    if (SDL_JoystickSetVirtualButton(_joystick, button, down ? SDL_PRESSED : SDL_RELEASED) != 0) {
        qCDebug(JoystickSDLLog) << "Failed to set virtual button" << button << ":" << SDL_GetError();
        return false;
    }
    return true;
}

// The value is a set of SDL_HAT_ bits, so two neighbouring directions combined make a diagonal and
// 0 centres the hat.
bool JoystickSDL::setVirtualHat(int hat, quint8 value)
{
    QMutexLocker locker(&SDLJoystick::lock());
    if (!_checkVirtualJoystick("setVirtualHat")) {
        return false;
    }
    if (SDL_JoystickSetVirtualHat(_joystick, hat, value) != 0) {
        qCDebug(JoystickSDLLog) << "Failed to set virtual hat" << hat << ":" << SDL_GetError();
        return false;
    }
    return true;
}

// SDL 2's virtual joysticks have axes, buttons and hats only: trackballs, touchpads and motion
// sensors cannot be given to one, so these injections check their input and report failure.
bool JoystickSDL::setVirtualBall(int ball, int dx, int dy)
{
    Q_UNUSED(dx)
    Q_UNUSED(dy)
    if (!_checkVirtualJoystick("setVirtualBall")) {
        return false;
    }
    qCDebug(JoystickSDLLog) << "Failed to set virtual ball" << ball << ":" << "virtual trackballs are not supported by SDL 2";
    return false;
}

bool JoystickSDL::setVirtualTouchpad(int touchpad, int finger, bool down, float x, float y, float pressure)
{
    Q_UNUSED(down)
    if (!_checkVirtualJoystick("setVirtualTouchpad")) {
        return false;
    }
    // Brings a value into the range 0 to 1: 1.5 becomes 1, -0.2 becomes 0. NaN is tested first
    // because clamping would let it through.
    const auto clamped = [](float value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); };
    const float newX = clamped(x);
    const float newY = clamped(y);
    const float newPressure = clamped(pressure);
    // NaN differs from every number, itself included, so a replaced NaN is logged here as well.
    if (newX != x || newY != y || newPressure != pressure) {
        qCDebug(JoystickSDLLog).nospace() << "Virtual touchpad coordinates clamped: x " << x << "->" << newX << " y " << y << "->" << newY
                                          << " pressure " << pressure << "->" << newPressure;
    }
    qCDebug(JoystickSDLLog) << "Failed to set virtual touchpad" << touchpad << "finger" << finger << ":"
                            << "virtual touchpads are not supported by SDL 2";
    return false;
}

bool JoystickSDL::sendVirtualSensorData(int sensorType, float x, float y, float z)
{
    Q_UNUSED(x)
    Q_UNUSED(y)
    Q_UNUSED(z)
    if (!_checkVirtualJoystick("sendVirtualSensorData")) {
        return false;
    }
    qCDebug(JoystickSDLLog) << "Failed to send virtual sensor data:" << "virtual sensors (type" << sensorType
                            << ") are not supported by SDL 2";
    return false;
}

void JoystickSDL::storeSensorReading(bool gyroscope, const QVector3D &data)
{
    if (gyroscope) {
        // The value is written before its flag is raised, so the flag does not announce a reading
        // that has not been stored yet.
        _gyroData = data;
        (void) _gyroDataValid.exchange(true);
    } else {
        _accelData = data;
        (void) _accelDataValid.exchange(true);
    }
}

int JoystickSDL::touchpadCount() const
{
    QMutexLocker locker(&SDLJoystick::lock());
    // Touchpads are known only through an open gamepad. SDL's negative error result is turned into
    // 0.
    return _gamepad ? qMax(0, SDL_GameControllerGetNumTouchpads(_gamepad)) : 0;
}

int JoystickSDL::touchpadFingerCount(int touchpad) const
{
    QMutexLocker locker(&SDLJoystick::lock());
    return _gamepad ? qMax(0, SDL_GameControllerGetNumTouchpadFingers(_gamepad, touchpad)) : 0;
}

QVariantMap JoystickSDL::getTouchpadFinger(int touchpad, int finger) const
{
    QMutexLocker locker(&SDLJoystick::lock());
    Uint8 state = 0;
    float x = 0;
    float y = 0;
    float pressure = 0;
    // SDL returns 0 on success, so a touchpad or finger number out of range ends here with "valid"
    // set to false.
    if (!_gamepad || (SDL_GameControllerGetTouchpadFinger(_gamepad, touchpad, finger, &state, &x, &y, &pressure) != 0)) {
        return {{QStringLiteral("valid"), false}};
    }
    return {{QStringLiteral("valid"), true},
            {QStringLiteral("down"), state != 0},
            {QStringLiteral("x"), x},
            {QStringLiteral("y"), y},
            {QStringLiteral("pressure"), pressure}};
}

bool JoystickSDL::_hasSensor(int sensor) const
{
    QMutexLocker locker(&SDLJoystick::lock());
    return _gamepad && (SDL_GameControllerHasSensor(_gamepad, SDL_SensorType(sensor)) == SDL_TRUE);
}

// Switches a motion sensor on or off. A missing sensor or a closed gamepad gives false without a
// warning; only a refusal by SDL is logged.
bool JoystickSDL::_enableSensor(int sensor, bool enabled, const char *name)
{
    QMutexLocker locker(&SDLJoystick::lock());
    if (!_gamepad || (SDL_GameControllerHasSensor(_gamepad, SDL_SensorType(sensor)) != SDL_TRUE)) {
        return false;
    }
    if (SDL_GameControllerSetSensorEnabled(_gamepad, SDL_SensorType(sensor), enabled ? SDL_TRUE : SDL_FALSE) != 0) {
        qCWarning(JoystickSDLLog) << "Failed to" << (enabled ? "enable" : "disable") << QString::fromLatin1(name) + QLatin1Char(':')
                                  << SDL_GetError();
        return false;
    }
    return true;
}

// Asks SDL for the current x, y and z. On failure it returns a zero vector, which a caller cannot
// tell from a real reading of zero.
QVector3D JoystickSDL::_readSensor(int sensor, const char *name) const
{
    QMutexLocker locker(&SDLJoystick::lock());
    if (!_gamepad) {
        return {};
    }
    float values[3] = {0, 0, 0};
    if (SDL_GameControllerGetSensorData(_gamepad, SDL_SensorType(sensor), values, 3) != 0) {
        // A sensor that is switched off is expected to give no data, so only the failure of an
        // enabled one is logged.
        if (SDL_GameControllerIsSensorEnabled(_gamepad, SDL_SensorType(sensor)) == SDL_TRUE) {
            qCDebug(JoystickSDLLog) << "Failed to get" << name << "data:" << SDL_GetError();
        }
        return {};
    }
    return QVector3D(values[0], values[1], values[2]);
}

float JoystickSDL::_sensorRate(int sensor) const
{
    QMutexLocker locker(&SDLJoystick::lock());
    return _gamepad ? SDL_GameControllerGetSensorDataRate(_gamepad, SDL_SensorType(sensor)) : 0.0f;
}

QVector3D JoystickSDL::gyroscopeData() const
{
    // Prefers the reading stored from an SDL sensor event and asks the device directly only while
    // none is stored. accelerometerData() does the same.
    return _gyroDataValid ? _gyroData : _readSensor(SDL_SENSOR_GYRO, "gyroscope");
}

QVector3D JoystickSDL::accelerometerData() const
{
    return _accelDataValid ? _accelData : _readSensor(SDL_SENSOR_ACCEL, "accelerometer");
}

bool JoystickSDL::hasGyroscope() const
{
    return _hasSensor(SDL_SENSOR_GYRO);
}

bool JoystickSDL::hasAccelerometer() const
{
    return _hasSensor(SDL_SENSOR_ACCEL);
}

bool JoystickSDL::setGyroscopeEnabled(bool enabled)
{
    return _enableSensor(SDL_SENSOR_GYRO, enabled, "gyroscope");
}

bool JoystickSDL::setAccelerometerEnabled(bool enabled)
{
    return _enableSensor(SDL_SENSOR_ACCEL, enabled, "accelerometer");
}

float JoystickSDL::gyroscopeDataRate() const
{
    return _sensorRate(SDL_SENSOR_GYRO);
}

float JoystickSDL::accelerometerDataRate() const
{
    return _sensorRate(SDL_SENSOR_ACCEL);
}

bool JoystickSDL::hasHaptic() const
{
    QMutexLocker locker(&SDLJoystick::lock());
    return _joystick && (SDL_JoystickIsHaptic(_joystick) == SDL_TRUE);
}

int JoystickSDL::hapticEffectsCount() const
{
    QMutexLocker locker(&SDLJoystick::lock());
    // The haptic handle exists only after a successful hapticRumbleInit(), so before that the
    // count is 0.
    return _haptic ? qMax(0, SDL_HapticNumEffects(_haptic)) : 0;
}

bool JoystickSDL::hapticRumbleSupported() const
{
    QMutexLocker locker(&SDLJoystick::lock());
    // SDL's simple rumble is played as a sine or a left/right effect, so either one is enough.
    // False until hapticRumbleInit() has opened the haptic device.
    return _haptic && ((SDL_HapticQuery(_haptic) & (SDL_HAPTIC_SINE | SDL_HAPTIC_LEFTRIGHT)) != 0);
}

bool JoystickSDL::hapticRumbleInit()
{
    QMutexLocker locker(&SDLJoystick::lock());
    // Repeated calls keep the open haptic device, so hapticRumblePlay() can call this every time.
    if (_haptic) {
        return true;
    }
    if (!_joystick) {
        return false;
    }
    // SDL's haptic layer lists its devices when it starts: started on the first request.
    if ((SDL_WasInit(SDL_INIT_HAPTIC) == 0) && (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0)) {
        qCWarning(JoystickSDLLog) << "Failed to open haptic device:" << SDL_GetError();
        return false;
    }
    if (SDL_JoystickIsHaptic(_joystick) != SDL_TRUE) {
        return false;
    }
    _haptic = SDL_HapticOpenFromJoystick(_joystick);
    if (!_haptic) {
        qCWarning(JoystickSDLLog) << "Failed to open haptic device:" << SDL_GetError();
        return false;
    }
    if (SDL_HapticRumbleInit(_haptic) != 0) {
        qCWarning(JoystickSDLLog) << "Failed to init haptic rumble:" << SDL_GetError();
        // A device that cannot rumble is closed again and the handle cleared, because a set handle
        // would make the next call report success.
        SDL_HapticClose(_haptic);
        _haptic = nullptr;
        return false;
    }
    qCDebug(JoystickSDLLog) << "Haptic rumble initialized";
    return true;
}

bool JoystickSDL::hapticRumblePlay(float strength, uint durationMs)
{
    // Sets the haptic device up on first use, so callers need not call hapticRumbleInit()
    // themselves. The lock is free for a moment after this call, hence the second look at the
    // handle.
    if (!hapticRumbleInit()) {
        return false;
    }
    QMutexLocker locker(&SDLJoystick::lock());
    if (!_haptic) {
        return false;  // the device closed in between
    }
    // SDL takes a strength from 0 to 1 and the duration in milliseconds.
    if (SDL_HapticRumblePlay(_haptic, strength, durationMs) != 0) {
        qCWarning(JoystickSDLLog) << "Failed to play haptic rumble:" << SDL_GetError();
        return false;
    }
    return true;
}

void JoystickSDL::hapticRumbleStop()
{
    QMutexLocker locker(&SDLJoystick::lock());
    if (_haptic) {
        (void) SDL_HapticRumbleStop(_haptic);
    }
}

int JoystickSDL::ballCount() const
{
    MOX_SDL_QUERY(int, 0, return qMax(0, SDL_JoystickNumBalls(j)));
}

// The connection is worked out from the power level, since a wired device reports itself there. It
// is empty when the device cannot be reached.
QString JoystickSDL::connectionType() const
{
    MOX_SDL_QUERY(QString, QString(),
                  return SDLJoystick::connectionStateName(SDLJoystick::connectionStateForPowerLevel(SDL_JoystickCurrentPowerLevel(j))));
}

QString JoystickSDL::connectionState() const
{
    return connectionType();
}

// SDL gives the movement since the previous call and then starts again from zero, so two callers
// reading the same ball would each see only part of the motion.
QVariantMap JoystickSDL::getBall(int ball) const
{
    QMutexLocker locker(&SDLJoystick::lock());
    int dx = 0;
    int dy = 0;
    if (!_joystick || SDL_JoystickGetBall(_joystick, ball, &dx, &dy) != 0) {
        return {{QStringLiteral("valid"), false}};
    }
    return {{QStringLiteral("valid"), true}, {QStringLiteral("dx"), dx}, {QStringLiteral("dy"), dy}};
}

// Gives the value the axis had when SDL first saw it, which tells where it rests. SDL may not have
// one yet; "value" is then 0 and "valid" is false.
QVariantMap JoystickSDL::getAxisInitialState(int axis) const
{
    QMutexLocker locker(&SDLJoystick::lock());
    Sint16 state = 0;
    if (!_joystick || axis < 0 || SDL_JoystickGetAxisInitialState(_joystick, axis, &state) != SDL_TRUE) {
        return {{QStringLiteral("valid"), false}, {QStringLiteral("value"), 0}};
    }
    return {{QStringLiteral("valid"), true}, {QStringLiteral("value"), int(state)}};
}

// Passes a block of bytes in the controller's own format to the device. What it may contain
// depends on the controller, and SDL refuses it where the driver takes no such data.
bool JoystickSDL::sendEffect(const QByteArray &data)
{
    QMutexLocker locker(&SDLJoystick::lock());
    if (!_gamepad || data.isEmpty()) {
        return false;
    }
    if (SDL_GameControllerSendEffect(_gamepad, data.constData(), int(data.size())) != 0) {
        qCDebug(JoystickSDLLog) << "sendEffect failed:" << SDL_GetError();
        return false;
    }
    return true;
}

QString JoystickSDL::realGamepadType() const
{
    // SDL 2 has one type query; the type it gives is the one the device reports.
    QMutexLocker locker(&SDLJoystick::lock());
    return _gamepad ? SDLJoystick::gamepadTypeName(SDL_GameControllerGetType(_gamepad)) : QString();
}

bool JoystickSDL::hasRGBLED() const
{
    // SDL 2's controller LED takes a colour: the LED it reports is a colour one.
    QMutexLocker locker(&SDLJoystick::lock());
    return _gamepad && (SDL_GameControllerHasLED(_gamepad) == SDL_TRUE);
}

bool JoystickSDL::hasMonoLED() const
{
    // SDL 2 reports no single-colour LED: such an LED is driven, if at all, through setLED.
    return false;
}

bool JoystickSDL::hasPlayerLED() const
{
    // SDL 2 lights player LEDs from the player index but does not report whether a device has them.
    return false;
}

// Looks in SDL's mapping table for the given GUID, which need not be this device's or that of any
// connected one. Empty when SDL knows no mapping for it.
QString JoystickSDL::getMappingForGUID(const QString &guid) const
{
    if (guid.isEmpty()) {
        return {};
    }
    QMutexLocker locker(&SDLJoystick::lock());
    char *const mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid.toLocal8Bit().constData()));
    const QString text = mapping ? QString::fromUtf8(mapping) : QString();
    SDL_free(mapping);
    return text;
}

bool JoystickSDL::setMapping(const QString &mapping)
{
    QMutexLocker locker(&SDLJoystick::lock());
    if (!_gamepad || mapping.isEmpty()) {
        return false;
    }
    // SDL 2 maps by GUID: the mapping is stored under this device's GUID, whatever the text's
    // first field says, and SDL applies it to the open controller at once.
    const qsizetype comma = mapping.indexOf(QLatin1Char(','));
    if (comma < 0) {
        qCDebug(JoystickSDLLog) << "Failed to set gamepad mapping:" << "no GUID, name and bindings in" << mapping;
        return false;
    }
    // _joystick is set whenever _gamepad is, so the check at the top covers this use.
    const QString deviceGuid = JoystickSDLDetail::guidText(SDL_JoystickGetGUID(_joystick));
    // The cut keeps the comma: for a device GUID G, the text "X,Pad,a:b0" becomes "G,Pad,a:b0".
    const QByteArray text = (deviceGuid + mapping.mid(comma)).toLocal8Bit();
    if (SDL_GameControllerAddMapping(text.constData()) < 0) {
        qCDebug(JoystickSDLLog) << "Failed to set gamepad mapping:" << SDL_GetError();
        return false;
    }
    return true;
}

// Lists the axes whose current value lies further from zero than the threshold. The values are
// those of the last SDL update, so the sticks must be at rest by then, or a held stick is listed
// too. A closed device reads 0 on all axes and gives an empty list for any threshold from 0 up.
QVariantList JoystickSDL::detectAxisDrift(int threshold)
{
    QVariantList drifting;
    for (int axis = 0; axis < axisCount(); ++axis) {
        const int value = _readAxis(axis);
        const int magnitude = std::abs(value);
        // A value equal to the threshold does not count as drift: with 1000, both 1000 and -1000
        // pass and -1001 is listed.
        if (magnitude <= threshold) {
            continue;
        }
        // The value keeps its sign while the percentage is that of its size: -3277 gives 327700 /
        // 32767, rounded to 10. The lowest value, -32768, also rounds to 100.
        drifting.append(QVariantMap{{QStringLiteral("axis"), axis},
                                    {QStringLiteral("label"), axisLabel(axis)},
                                    {QStringLiteral("value"), value},
                                    {QStringLiteral("percentage"), int(std::lround(magnitude * 100.0 / 32767.0))}});
    }
    return drifting;
}
