#pragma once

class QObject;
class VideoReceiver;

// The process-wide objects of the subsystems built on the core, as the core hands them out (the
// QML global object, the core plug-in's context properties). The core names the object it wants;
// the subsystem tells how to get it with one line beside its start-up step:
//
//     MOX_SUBSYSTEM_OBJECT(GPSManager, [] { return static_cast<QObject *>(GPSManager::instance()); })
//
// Registration happens while statics are initialised, before main, so the object is there as
// soon as QML asks for it (the main window reads some of them before the subsystems' start-up
// steps run); the provider itself still creates the object only when it is first asked for.
namespace MOXSubsystemObjects {

enum class Object : int {
    GPSManager = 0,
    PositionManager,    // the GNSS owner's ground-station position manager
    VideoManager,
    JoystickManager,

    Count
};

using Provider = QObject *(*)();

// Sets how the object is obtained; returns true so it can initialise a static.
bool registerProvider(Object object, Provider provider);
// The object, or null when no subsystem in the build provides it (or it is gone after shutdown).
QObject *instance(Object object);

// The receiver of one network video stream, as the video subsystem makes it (the core plug-in's
// default); null when no video subsystem is in the build.
using VideoReceiverFactory = VideoReceiver *(*)(QObject *parent);
bool registerVideoReceiverFactory(VideoReceiverFactory factory);
VideoReceiver *newVideoReceiver(QObject *parent);

} // namespace MOXSubsystemObjects

#define MOX_SUBSYSTEM_OBJECT(objectName, ...) \
    namespace { \
    [[maybe_unused]] const bool moxSubsystemObjectRegistered_##objectName = \
        MOXSubsystemObjects::registerProvider(MOXSubsystemObjects::Object::objectName, __VA_ARGS__); \
    }
