#pragma once

// The DroneCAN bus emulated in JavaScript (dronecan_node_emulator.js, modules 125-127) and the
// bridge that lets a scripted vehicle forward its CAN_FRAME messages to it over loopback UDP.

#include "ScriptedVehicle.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtCore/QtEndian>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QTest>

#include <algorithm>
#include <cstring>

#ifndef MOX_DRONECAN_SOURCE_DIR
#define MOX_DRONECAN_SOURCE_DIR ""
#endif

namespace DroneCanBusEmulation {

/// The emulated CAN bus: one node process and the socket the vehicle forwards frames over.
class EmulatedBus
{
public:
    ~EmulatedBus()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }

    bool start()
    {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        const QString source = qEnvironmentVariable("MOX_TEST_SOURCE_DIR", QStringLiteral(MOX_DRONECAN_SOURCE_DIR));
        if (node.isEmpty() || source.isEmpty()) {
            return false;
        }
        QObject::connect(&_process, &QProcess::readyReadStandardOutput, [this]() {
            _buffer += _process.readAllStandardOutput();
            qsizetype end;
            while ((end = _buffer.indexOf('\n')) >= 0) {
                _lines.append(QJsonDocument::fromJson(_buffer.left(end)).object());
                _buffer.remove(0, end + 1);
            }
        });
        _process.start(node, {source + QStringLiteral("/test/Custom/DroneCan/dronecan_node_emulator.js"), QStringLiteral("0")});
        if (!_process.waitForStarted(10000) || !QTest::qWaitFor([this]() { return !_lines.isEmpty(); }, 10000)) {
            return false;
        }
        _busPort = quint16(_lines.first().value(QStringLiteral("port")).toInt());
        return _socket.bind(QHostAddress::LocalHost, 0) && (_busPort != 0);
    }

    /// Frames both ways between the vehicle's CAN_FRAME messages (bus 0) and the emulated bus.
    void bridge(ScriptedVehicle &vehicle)
    {
        _vehicle = &vehicle;
        vehicle.addHandler(MAVLINK_MSG_ID_CAN_FRAME, [this](ScriptedVehicle &, const mavlink_message_t &message) {
            mavlink_can_frame_t frame{};
            mavlink_msg_can_frame_decode(&message, &frame);
            ++framesFromStation;
            QByteArray datagram(13, '\0');
            qToLittleEndian(frame.id, datagram.data());
            datagram[4] = char(frame.len);
            memcpy(datagram.data() + 5, frame.data, 8);
            _delayed([this, datagram]() { _socket.writeDatagram(datagram, QHostAddress::LocalHost, _busPort); });
        });
        // Tells the bus where the vehicle's end is, so that the modules' broadcasts reach it.
        _socket.writeDatagram(QByteArrayLiteral("hello"), QHostAddress::LocalHost, _busPort);
        QObject::connect(&_socket, &QUdpSocket::readyRead, [this, &vehicle]() {
            while (_socket.hasPendingDatagrams()) {
                const QByteArray datagram = _socket.receiveDatagram().data();
                if (datagram.size() != 13) {
                    continue;
                }
                const uint32_t id = qFromLittleEndian<uint32_t>(datagram.constData());
                const uint8_t length = uint8_t(datagram.at(4));
                _delayed([this, &vehicle, datagram, id, length]() {
                vehicle.send([&](uint32_t system, uint8_t component, uint8_t channel, mavlink_message_t *message) {
                    (void) mavlink_msg_can_frame_pack_chan(system, component, channel, message, vehicle.stationSystemId(), 0, uint8_t(bus),
                                                           length, id, reinterpret_cast<const uint8_t *>(datagram.constData() + 5));
                });
                });
            }
        });
    }

    /// One CAN_FRAME from the bridged vehicle that the emulated bus would never carry: any
    /// identifier flags, length and bus, addressed to the station or to another system.
    struct InjectedFrame {
        uint32_t id = 0; ///< with the flag bits 31 (extended), 30 (remote request), 29 (error)
        uint8_t length = 0;
        QByteArray data; ///< at most 8 bytes
        int bus = 0;
        int targetSystem = -1; ///< -1: the station
    };
    void inject(const InjectedFrame &frame)
    {
        uint8_t data[8] = {};
        memcpy(data, frame.data.constData(), size_t(qMin<qsizetype>(frame.data.size(), 8)));
        const uint8_t target = uint8_t(frame.targetSystem < 0 ? _vehicle->stationSystemId() : uint32_t(frame.targetSystem));
        _vehicle->send([&](uint32_t system, uint8_t component, uint8_t channel, mavlink_message_t *message) {
            (void) mavlink_msg_can_frame_pack_chan(system, component, channel, message, target, 0, uint8_t(frame.bus), frame.length,
                                                   frame.id, data);
        });
    }

    /// Sends a command to the bus and waits until the bus has taken it.
    bool command(const QJsonObject &command)
    {
        const auto acks = [this]() {
            return std::count_if(_lines.cbegin(), _lines.cend(), [](const QJsonObject &line) { return line.contains(QStringLiteral("ack")); });
        };
        const auto before = acks();
        _process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        return QTest::qWaitFor([&]() { return acks() > before; }, 10000);
    }

    QList<QJsonObject> requests(const QString &service) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &line : _lines) {
            if (line.value(QStringLiteral("request")).toString() == service) {
                out.append(line);
            }
        }
        return out;
    }
    QList<QJsonObject> violations() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &line : _lines) {
            if (line.contains(QStringLiteral("violation"))) {
                out.append(line);
            }
        }
        return out;
    }

    int bus = 0; ///< the bus field of the frames the vehicle sends to the station
    int framesFromStation = 0;
    int oneWayDelayMs = 0; ///< added to each direction of the bridge (half the injected round trip)

private:
    template<typename Step>
    void _delayed(Step step)
    {
        if (oneWayDelayMs <= 0) {
            step();
        } else {
            QTimer::singleShot(oneWayDelayMs, &_socket, step);
        }
    }

    QProcess _process;
    QByteArray _buffer;
    QList<QJsonObject> _lines;
    QUdpSocket _socket;
    quint16 _busPort = 0;
    ScriptedVehicle *_vehicle = nullptr;
};

} // namespace DroneCanBusEmulation
