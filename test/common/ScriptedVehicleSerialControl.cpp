#include "ScriptedVehicleSerialControl.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QTimer>

namespace {

// python3 runs the shell on the child side of a new pseudo-terminal and copies bytes between its
// own standard input and output and the terminal's master side.
const char kPtySpawn[] = "import pty, sys; pty.spawn(sys.argv[1:])";

} // namespace

ScriptedVehicleSerialControl *ScriptedVehicleSerialControl::install(ScriptedVehicle &vehicle)
{
    auto *bridge = new ScriptedVehicleSerialControl(vehicle);
    vehicle.addHandler(MAVLINK_MSG_ID_SERIAL_CONTROL, [bridge](ScriptedVehicle &, const mavlink_message_t &message) { bridge->_handle(message); });
    return bridge;
}

ScriptedVehicleSerialControl::ScriptedVehicleSerialControl(ScriptedVehicle &vehicle)
    : QObject(&vehicle)
    , _vehicle(vehicle)
    , _shellCommand{QStringLiteral("/bin/sh")}
{
}

ScriptedVehicleSerialControl::~ScriptedVehicleSerialControl()
{
    _stopShell();
}

bool ScriptedVehicleSerialControl::shellRunning() const
{
    return _shell && (_shell->state() != QProcess::NotRunning);
}

void ScriptedVehicleSerialControl::_handle(const mavlink_message_t &message)
{
    mavlink_serial_control_t packet{};
    mavlink_msg_serial_control_decode(&message, &packet);
    if (packet.device != shellDevice) {
        return;
    }
    const int count = qMin<int>(packet.count, payloadSize);
    _inputCounts.append(packet.count);
    const QByteArray data(reinterpret_cast<const char *>(packet.data), count);
    _input.append(data);
    if (((packet.flags & SERIAL_CONTROL_FLAG_EXCLUSIVE) == 0) && data.isEmpty()) {
        _stopShell();
        return;
    }
    if (data.isEmpty() || (!shellRunning() && !_startShell())) {
        return;
    }
    _pendingInput.append(data);
    if (_promptShown) {
        _writeInput();
    }
}

void ScriptedVehicleSerialControl::_writeInput()
{
    if (_shell && !_pendingInput.isEmpty()) {
        (void) _shell->write(_pendingInput);
    }
    _pendingInput.clear();
}

bool ScriptedVehicleSerialControl::_startShell()
{
    _stopShell();
    _shell = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An interactive sh reads the file named by ENV; a prompt set in the environment would be
    // replaced by the shell's own for the root user.
    const QString startup = _home.filePath(QStringLiteral("shrc"));
    QFile startupFile(startup);
    if (startupFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        (void) startupFile.write("PS1='nsh> '\n");
        startupFile.close();
    }
    environment.insert(QStringLiteral("ENV"), startup);
    environment.insert(QStringLiteral("PS1"), QStringLiteral("nsh> "));
    environment.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
    _shell->setProcessEnvironment(environment);
    _shell->setProcessChannelMode(QProcess::MergedChannels);
    _promptShown = false;
    (void) connect(_shell, &QProcess::readyRead, this, [this]() {
        sendOutput(_shell->readAll());
        if (!_promptShown) {
            _promptShown = true;
            _writeInput();
        }
    });
    (void) connect(_shell, &QProcess::finished, this, &ScriptedVehicleSerialControl::shellFinished);
    _shell->start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), QString::fromLatin1(kPtySpawn)} + _shellCommand);
    if (!_shell->waitForStarted(10000)) {
        qWarning() << "ScriptedVehicleSerialControl: the shell did not start:" << _shell->errorString();
        return false;
    }
    if (!_printsPrompt) {
        // A program without a prompt (cat) gets its input after a moment. The shell's input
        // always waits for its prompt: typed earlier, the terminal would echo it before the
        // prompt and the answer would share the prompt's row.
        QTimer::singleShot(1000, _shell, [this]() {
            if (!_promptShown) {
                _promptShown = true;
                _writeInput();
            }
        });
    }
    emit shellStarted();
    return true;
}

void ScriptedVehicleSerialControl::_stopShell()
{
    if (!_shell) {
        return;
    }
    QProcess *shell = _shell;
    _shell = nullptr;
    _pendingInput.clear();
    shell->disconnect(this);
    if (shell->state() != QProcess::NotRunning) {
        shell->closeWriteChannel();
        shell->terminate();
        if (!shell->waitForFinished(5000)) {
            shell->kill();
            (void) shell->waitForFinished(5000);
        }
    }
    delete shell;
}

void ScriptedVehicleSerialControl::sendOutput(const QByteArray &bytes)
{
    const uint32_t station = _vehicle.stationSystemId();
    for (qsizetype at = 0; at < bytes.size(); at += payloadSize) {
        const QByteArray chunk = bytes.mid(at, payloadSize);
        uint8_t data[payloadSize] = {};
        memcpy(data, chunk.constData(), static_cast<size_t>(chunk.size()));
        _vehicle.send([&](uint32_t systemId, uint8_t componentId, uint8_t channel, mavlink_message_t *message) {
            (void) mavlink_msg_serial_control_pack_chan(systemId, componentId, channel, message, shellDevice, SERIAL_CONTROL_FLAG_REPLY, 0, 0,
                                                        static_cast<uint8_t>(chunk.size()), data, station, 0);
        });
    }
}
