// The scripted vehicle's serial transport: one end of a pseudo-terminal pair (or any byte
// stream) carries its MAVLink.

#include "ScriptedVehicle.h"

#include <QtCore/QTimer>
#include <QtSerialPort/QSerialPort>

bool ScriptedVehicle::startSerial(const QString &devicePath, qint32 baud)
{
    auto *port = new QSerialPort(devicePath, this);
    if (!port->open(QIODevice::ReadWrite)) {
        qWarning() << "ScriptedVehicle: cannot open" << devicePath << port->errorString();
        delete port;
        return false;
    }
    (void) port->setBaudRate(baud);
    attachStream(port);
    return true;
}

void ScriptedVehicle::attachStream(QIODevice *device)
{
    _stream = device;
    (void) connect(device, &QIODevice::readyRead, this, [this, device]() { _parse(device->readAll()); });
    if (_options.heartbeatIntervalMs > 0) {
        _heartbeatTimer->start(_options.heartbeatIntervalMs);
    }
}
