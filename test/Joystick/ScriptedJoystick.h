/*
 * Values the test stores through the public setters come back out of the protected read overrides,
 * and both sides take the same mutex, so the test can change an input while another thread reads
 * it.
 */
#pragma once

// A joystick whose axes, buttons and hats the test sets directly: no device, no SDL.

#include "Joystick.h"

#include <QtCore/QMutex>

class ScriptedJoystick : public Joystick
{
public:
    ScriptedJoystick(const QString &name, int axes, int buttons, int hats)
        : Joystick(name, axes, buttons, hats)
        , _axes(axes, 0)
        , _buttons(buttons, false)
        , _hats(hats, 0)
    {
    }
    // Stops here because _lock and the value lists are gone once the base destructor runs, and a
    // read still under way would use them.
    ~ScriptedJoystick() override { stop(); }

    // This setter and the next two index unchecked, so the index must lie below the count given to
    // the constructor; the reads answer an out-of-range index with 0 or false.
    void setAxis(int axis, int value) { QMutexLocker l(&_lock); _axes[axis] = value; }
    void setButton(int button, bool down) { QMutexLocker l(&_lock); _buttons[button] = down; }
    void setHat(int hat, quint8 value) { QMutexLocker l(&_lock); _hats[hat] = value; }
    void setConnected(bool connected) { QMutexLocker l(&_lock); _connected = connected; }

    /// Calibrates four full-range axes in the mode-2 layout (0 roll, 1 pitch, 2 yaw, 3 throttle).
    void calibrateSticks()
    {
        clearAxisFunctions();
        _setJoystickAxisForAxisFunction(rollFunction, 0);
        _setJoystickAxisForAxisFunction(pitchFunction, 1);
        _setJoystickAxisForAxisFunction(yawFunction, 2);
        _setJoystickAxisForAxisFunction(throttleFunction, 3);
        settings()->calibrated()->setRawValue(true);
    }

protected:
    bool _open() override { return true; }
    void _close() override {}
    bool _update() override { QMutexLocker l(&_lock); return _connected; }
    bool _readButton(int button) override { QMutexLocker l(&_lock); return button >= 0 && button < _buttons.size() && _buttons.at(button); }
    int _readAxis(int axis) override { QMutexLocker l(&_lock); return (axis >= 0 && axis < _axes.size()) ? _axes.at(axis) : 0; }
    // A diagonal answers for two directions: value 3 (bits 1 and 2) is true for 0 (up) and 3
    // (right).
    bool _readHatDirection(int hat, int direction) override
    {
        // Directions 0 up, 1 down, 2 left, 3 right, as SDL's hat bits 1, 4, 8, 2.
        static constexpr quint8 bits[4] = {1, 4, 8, 2};
        QMutexLocker l(&_lock);
        return hat >= 0 && hat < _hats.size() && direction >= 0 && direction < 4 && (_hats.at(hat) & bits[direction]);
    }

private:
    QMutex _lock;
    QList<int> _axes;
    QList<bool> _buttons;
    QList<quint8> _hats;
    bool _connected = true;
};
