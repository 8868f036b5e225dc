// The QML global object's links-side managers.

#include "AerivonQmlGlobal.h"
#include "MAVLinkSigningKeys.h"
#include "SerialPortManager.h"

#include "MOXSubsystemObjects.h"

#include <QtQml/QJSEngine>

// The QML engine may take ownership of a parentless QObject that an invokable method returns, and
// garbage-collect it. Marking the shared instance as C++-owned before it is handed out rules that
// out; the getters below do the same.
QObject *AerivonQmlGlobal::serialPortManager()
{
    SerialPortManager *manager = SerialPortManager::instance();
    if (manager) {
        QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
    }
    return manager;
}

QObject *AerivonQmlGlobal::mavlinkSigningKeys()
{
    MAVLinkSigningKeys *keys = MAVLinkSigningKeys::instance();
    if (keys) {
        QJSEngine::setObjectOwnership(keys, QJSEngine::CppOwnership);
    }
    return keys;
}

QObject *AerivonQmlGlobal::gpsManager()
{
    QObject *manager = MOXSubsystemObjects::instance(MOXSubsystemObjects::Object::GPSManager);
    // The lookup may yield null: the ownership step is then skipped and the caller receives the
    // null.
    if (manager) {
        QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
    }
    return manager;
}

QObject *AerivonQmlGlobal::positionManager()
{
    QObject *positionManager = MOXSubsystemObjects::instance(MOXSubsystemObjects::Object::PositionManager);
    if (positionManager) {
        QJSEngine::setObjectOwnership(positionManager, QJSEngine::CppOwnership);
    }
    return positionManager;
}
