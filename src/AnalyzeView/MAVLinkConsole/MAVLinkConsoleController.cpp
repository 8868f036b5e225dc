/*
 * Joins the active vehicle's shell to the rows of this model. Outgoing text from sendCommand() or
 * handleClipboard() is cut into message-sized chunks and sent on the vehicle's primary link; bytes
 * coming back go through _receiveData() to the terminal, which writes them into the rows that the
 * rich text is built from. The vehicle is held in a QPointer, so one that has been destroyed reads
 * as null and sending stops there.
 */
#include "MAVLinkConsoleController.h"

#include "LinkInterface.h"
#include "MAVLinkLib.h"
#include "MAVLinkProtocol.h"
#include "MAVLinkConsoleRichText.h"
#include "MOXPalette.h"
#include "MultiVehicleManager.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

MOX_LOGGING_CATEGORY(MAVLinkConsoleControllerLog, "AnalyzeView.MAVLinkConsoleController")

MAVLinkConsoleController::MAVLinkConsoleController(QObject *parent)
    : QStringListModel(parent)
    , _palette(new MOXPalette(this))
    , _terminal(*this)
    , _richText(new MAVLinkConsoleRichText(*this, this))
{
    _palette->setColorGroupEnabled(true);
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    (void) connect(manager, &MultiVehicleManager::activeVehicleChanged, this, &MAVLinkConsoleController::_setActiveVehicle);
    // The signal reports only later changes, so a vehicle that is already active has to be taken
    // up here.
    _setActiveVehicle(manager->activeVehicle());
}

MAVLinkConsoleController::~MAVLinkConsoleController()
{
    // Lets the vehicle end the shell it kept for this console.
    if (_vehicle) {
        // No data plus the close flag still produces one message, with a byte count of zero and no
        // flags.
        _sendSerialData(QByteArray(), true);
    }
}

void MAVLinkConsoleController::_setActiveVehicle(Vehicle *vehicle)
{
    // Without this the former vehicle's shell would go on writing into the same rows.
    for (const QMetaObject::Connection &connection : std::as_const(_connections)) {
        (void) disconnect(connection);
    }
    _connections.clear();
    _vehicle = vehicle;
    // With no vehicle the old output stays readable; the rows are emptied only when another
    // vehicle arrives.
    if (!vehicle) {
        return;
    }
    // Also drops a half-received escape sequence of the former vehicle, which would otherwise be
    // joined to the first bytes of the new one.
    _terminal.reset();
    _connections.append(connect(vehicle, &Vehicle::mavlinkSerialControl, this, &MAVLinkConsoleController::_receiveData));
}

void MAVLinkConsoleController::_receiveData(uint8_t device, uint8_t flags, uint16_t timeout, uint32_t baudrate, const QByteArray &data)
{
    Q_UNUSED(flags);
    Q_UNUSED(timeout);
    Q_UNUSED(baudrate);
    // SERIAL_CONTROL also carries other serial devices, whose bytes must not reach the console.
    if (device != shellDevice) {
        return;
    }
    _terminal.receive(data);
}

QList<QByteArray> MAVLinkConsoleController::payloads(const QByteArray &data)
{
    QList<QByteArray> chunks;
    // 150 bytes give chunks of 70, 70 and 10, since mid() stops at the end of the data. Empty data
    // gives an empty list, which _sendSerialData() handles separately.
    for (qsizetype at = 0; at < data.size(); at += payloadSize) {
        chunks.append(data.mid(at, payloadSize));
    }
    return chunks;
}

void MAVLinkConsoleController::_sendSerialData(const QByteArray &data, bool close)
{
    if (!_vehicle) {
        qCWarning(MAVLinkConsoleControllerLog) << "_sendSerialData called with no active vehicle";
        return;
    }
    // Holding the shared pointer keeps the link alive until the last chunk has been handed over.
    const SharedLinkInterfacePtr link = _vehicle->vehicleLinkManager() ? _vehicle->vehicleLinkManager()->primaryLink() : SharedLinkInterfacePtr();
    if (!link) {
        return;
    }
    QList<QByteArray> chunks = payloads(data);
    if (chunks.isEmpty()) {
        if (!close) {
            return;
        }
        // A close has no bytes to carry, yet one message must go out to deliver the cleared flags.
        chunks.append(QByteArray());
    }
    const uint8_t flags = close ? 0 : sendFlags;
    for (const QByteArray &chunk : std::as_const(chunks)) {
        // The packing function copies the full 70-byte field whatever the count says, so the rest
        // of a short chunk has to be zeros rather than stack contents. payloads() never yields
        // more than payloadSize bytes, which keeps the copy within the buffer.
        uint8_t buffer[payloadSize] = {};
        memcpy(buffer, chunk.constData(), static_cast<size_t>(chunk.size()));
        mavlink_message_t message{};
        (void) mavlink_msg_serial_control_pack_chan(MAVLinkProtocol::getSystemId(), MAVLinkProtocol::getComponentId(), link->mavlinkChannel(), &message,
                                                    shellDevice, flags, 0, 0, static_cast<uint8_t>(chunk.size()), buffer, _vehicle->id(),
                                                    static_cast<uint8_t>(_vehicle->defaultComponentId()));
        (void) _vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
    }
}

void MAVLinkConsoleController::sendCommand(const QString &command)
{
    const QStringList lines = command.split(QLatin1Char('\n'));
    // The history takes the lines one by one, while the shell receives them below as a single run
    // of bytes.
    for (const QString &line : lines) {
        if (!line.isEmpty()) {
            _history.add(line);
        }
    }
    QByteArray bytes = (command + QLatin1Char('\n')).toLocal8Bit();
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) {
        bytes.truncate(zero);
    }
    _sendSerialData(bytes, false);
    // A tool started by this command then marks its own top row, instead of redrawing over the
    // screen of an earlier one.
    _terminal.forgetHome();
}

QString MAVLinkConsoleController::handleClipboard(const QString &command_pre)
{
    QString pasted;
    // A clipboard exists only in a GUI application; elsewhere the pasted part stays empty.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && QGuiApplication::clipboard()) {
        pasted = QGuiApplication::clipboard()->text();
    }
    // Lines copied from elsewhere may end in CR LF; the shell takes a line feed alone.
    pasted.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QString text = command_pre + pasted;
    // "ls" followed by a pasted " /dev\nps\nto" sends "ls /dev\nps" and returns "to". The last
    // line feed is left out because sendCommand() adds one. Without any line feed nothing is sent
    // and the whole text is returned.
    const qsizetype lastLineFeed = text.lastIndexOf(QLatin1Char('\n'));
    if (lastLineFeed >= 0) {
        sendCommand(text.left(lastLineFeed));
        text = text.mid(lastLineFeed + 1);
    }
    return text;
}

QString MAVLinkConsoleController::text() const
{
    // The colours are read from the palette each time, so a changed palette shows at the next
    // read.
    return _richText->text(_palette->colorOrange(), _palette->colorRed());
}
