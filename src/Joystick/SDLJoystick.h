#pragma once

#include <QtCore/QString>

#include <mutex>

#include "MOXLoggingCategory.h"

union SDL_Event;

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
/// SDL event watch callback; posts queued calls to the manager and touches nothing else.
int sdlEventWatcher(void *userdata, SDL_Event *event);

} // namespace SDLJoystick
