#pragma once

// The core library's declarative registration of the module MOX.
void qml_register_types_MOX();

namespace MOXModuleRegistration {

// Adds a library's own QML types to the module MOX, once per process. The module's declarative
// types go first: once the module exists the engine would no longer load them when QML imports it.
// Each caller passes a lambda of its own, which gives it a guard of its own.
template <typename RegisterTypes>
void registerOnce(RegisterTypes registerTypes)
{
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    qml_register_types_MOX();
    registerTypes();
}

} // namespace MOXModuleRegistration
