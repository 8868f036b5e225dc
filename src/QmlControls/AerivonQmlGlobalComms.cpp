// The QML global object's links-side managers.

#include "AerivonQmlGlobal.h"
#include "MAVLinkSigningKeys.h"
#include "SerialPortManager.h"

#include "GPSManager.h"
#include "PositionManager.h"

#include <QtQml/QJSEngine>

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

GPSManager *AerivonQmlGlobal::gpsManager()
{
    GPSManager *manager = GPSManager::instance();
    if (manager) {
        QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
    }
    return manager;
}

PositionManager *AerivonQmlGlobal::positionManager()
{
    GPSManager *manager = gpsManager();
    PositionManager *positionManager = manager ? manager->positionManager() : nullptr;
    if (positionManager) {
        QJSEngine::setObjectOwnership(positionManager, QJSEngine::CppOwnership);
    }
    return positionManager;
}
