#pragma once

// A test device for the joystick code: an SDL virtual joystick attached for the life of the
// object, whose axes and buttons the test sets. SDL calls go under the adapter's lock, as the
// polling thread's do. A device may be a gamepad, with a colour LED and raw effects.

#include "SDLJoystick.h"

#include <QtCore/QByteArray>
#include <QtCore/QMutexLocker>
#include <QtCore/QString>

#include <SDL2/SDL.h>

#include <algorithm>

/// One SDL virtual joystick, attached for the life of the object.
class VirtualJoystickDevice
{
public:
    /// What the device offers beyond its inputs.
    struct Features {
        /// A gamepad (SDL builds its mapping from the standard layout) instead of a flight stick.
        bool gamepad = false;
        /// A colour LED: SDL reports one when the device takes LED commands.
        bool led = false;
        /// Accepts raw effect packets; the last one is kept (`lastEffect`).
        bool effects = false;
    };

    VirtualJoystickDevice(const char *name, int axes, int buttons, int hats, quint16 vendor = 0, quint16 product = 0)
        : VirtualJoystickDevice(name, axes, buttons, hats, vendor, product, Features{})
    {
    }
    VirtualJoystickDevice(const char *name, int axes, int buttons, int hats, quint16 vendor, quint16 product, const Features &features)
    {
        QMutexLocker locker(&SDLJoystick::lock());
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = features.gamepad ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_FLIGHT_STICK;
        desc.naxes = Uint16(axes);
        desc.nbuttons = Uint16(buttons);
        desc.nhats = Uint16(hats);
        desc.vendor_id = vendor;
        desc.product_id = product;
        desc.name = name;
        if (features.gamepad) {
            desc.button_mask = Uint32((1u << std::min(buttons, int(SDL_CONTROLLER_BUTTON_MAX))) - 1u);
            desc.axis_mask = Uint32((1u << std::min(axes, int(SDL_CONTROLLER_AXIS_MAX))) - 1u);
        }
        desc.userdata = this;
        if (features.led) {
            desc.SetLED = [](void *, Uint8, Uint8, Uint8) { return 0; };
        }
        if (features.effects) {
            desc.SendEffect = [](void *self, const void *data, int size) {
                static_cast<VirtualJoystickDevice *>(self)->_lastEffect = QByteArray(static_cast<const char *>(data), size);
                return 0;
            };
        }
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index >= 0) {
            _instanceId = SDL_JoystickGetDeviceInstanceID(index);
            _handle = SDL_JoystickOpen(index);
        }
    }
    ~VirtualJoystickDevice() { detach(); }

    bool attached() const { return _handle != nullptr; }
    QByteArray lastEffect() const
    {
        QMutexLocker locker(&SDLJoystick::lock());
        return _lastEffect;
    }
    int instanceId() const { return _instanceId; }
    QString guid() const
    {
        QMutexLocker locker(&SDLJoystick::lock());
        char text[64] = {};
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(_handle), text, sizeof(text));
        return QString::fromLatin1(text);
    }
    void setAxis(int axis, int value)
    {
        QMutexLocker locker(&SDLJoystick::lock());
        (void) SDL_JoystickSetVirtualAxis(_handle, axis, Sint16(value));
    }
    void setButton(int button, bool down)
    {
        QMutexLocker locker(&SDLJoystick::lock());
        (void) SDL_JoystickSetVirtualButton(_handle, button, down ? SDL_PRESSED : SDL_RELEASED);
    }
    void detach()
    {
        if (!_handle) {
            return;
        }
        QMutexLocker locker(&SDLJoystick::lock());
        SDL_JoystickClose(_handle);
        _handle = nullptr;
        for (int index = 0; index < SDL_NumJoysticks(); ++index) {
            if (SDL_JoystickGetDeviceInstanceID(index) == _instanceId) {
                (void) SDL_JoystickDetachVirtual(index);
                break;
            }
        }
    }

private:
    SDL_Joystick *_handle = nullptr;
    int _instanceId = -1;
    QByteArray _lastEffect;
};
