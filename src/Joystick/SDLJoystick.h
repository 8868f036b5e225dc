#pragma once

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <mutex>

#include "MOXLoggingCategory.h"

union SDL_Event;
struct _SDL_GameController;

namespace GamepadMappingText {
struct Binding;
}

MOX_DECLARE_LOGGING_CATEGORY(SDLJoystickLog)

/// Start-up of SDL's joystick and game controller subsystems, the gamepad mapping databases
/// and the event watcher that hands device events to the joystick manager.
namespace SDLJoystick {

/// Sets the hints, starts the subsystems and loads the mappings; false when SDL did not start.
bool init();
void shutdown();
bool isInitialized();
void loadGamepadMappings();
/// What starts SDL's subsystems: SDL_InitSubSystem's form (0 on success, otherwise negative with
/// the reason in SDL_GetError). Tests put one of their own in place before `init` to see the
/// station without a working joystick subsystem; nullptr restores SDL's own.
using SubsystemStarter = int (*)(quint32 subsystems);
void setSubsystemStarter(SubsystemStarter starter);
/// False only when the file cannot be opened.
bool loadMappingFile(const QString &path, const QString &label);
/// Every SDL call on joystick state goes through this one lock (a standard mutex, so thread
/// checkers see it).
std::recursive_mutex &lock();
/// Connection of a device: invalid (-1), unknown (0), wired (1) or wireless (2).
enum ConnectionState { ConnectionInvalid = -1, ConnectionUnknown = 0, ConnectionWired = 1, ConnectionWireless = 2 };
/// SDL 2 reports no connection, only a power level (SDL_JoystickPowerLevel): a wired level means a
/// cable, a battery level a device on its own power, which for a game device is a wireless one.
ConnectionState connectionStateForPowerLevel(int powerLevel);
QString connectionStateName(int state);
/// The display name of an SDL game controller type (SDL_GameControllerType). The kinds SDL 2
/// does not tell apart from a plain layout (unknown, virtual and the streaming pads) are
/// "Standard": only a device that has a gamepad mapping is asked for its type.
QString gamepadTypeName(int type);
/// A gamepad binding as the setup page reads it: "valid" true, "inputType" (1 button, 2 axis,
/// 3 hat) and by type "inputButton"; "inputAxis", "inputAxisMin", "inputAxisMax"; or "inputHat",
/// "inputHatMask".
QVariantMap bindingToMap(const GamepadMappingText::Binding &binding);
/// What the gamepad's first binding of a gamepad axis (`axis` true) or button of that number is
/// bound to, as `bindingToMap` gives it; "valid" false alone when nothing is bound. The caller
/// holds `lock()`.
QVariantMap findGamepadBinding(_SDL_GameController *gamepad, bool axis, int output);
/// SDL event watch callback; posts queued calls to the manager and touches nothing else.
int sdlEventWatcher(void *userdata, SDL_Event *event);

} // namespace SDLJoystick
