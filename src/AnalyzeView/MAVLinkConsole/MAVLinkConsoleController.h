#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QStringListModel>
#include <QtQml/qqmlregistration.h>

#include "MAVLinkConsoleHistory.h"
#include "MAVLinkConsoleTerminal.h"
#include "MOXLoggingCategory.h"
#include "Vehicle.h"

MOX_DECLARE_LOGGING_CATEGORY(MAVLinkConsoleControllerLog)

class MAVLinkConsoleRichText;
class MOXPalette;

/// The vehicle's system shell for the MAVLink Console page. Commands go to the active vehicle
/// in SERIAL_CONTROL messages addressed to its shell device; the shell's answers come back the
/// same way and are laid out as terminal lines, one row of this model each, which the page shows
/// as rich text. Follows the active vehicle: a new one starts with an empty console, the command
/// history stays.
class MAVLinkConsoleController : public QStringListModel
{
    Q_OBJECT
    QML_ELEMENT
    /// The whole console as rich text, built at every read.
    Q_PROPERTY(QString text READ text CONSTANT)

public:
    static constexpr uint8_t shellDevice = 10;       ///< SERIAL_CONTROL_DEV_SHELL
    static constexpr uint8_t sendFlags = 0x16;       ///< RESPOND | EXCLUSIVE | MULTI
    static constexpr int payloadSize = 70;           ///< data bytes of one SERIAL_CONTROL

    explicit MAVLinkConsoleController(QObject *parent = nullptr);
    ~MAVLinkConsoleController() override;

    QString text() const;

    /// Sends a command (several lines at once are allowed) followed by a line feed; each
    /// non-empty line joins the history.
    Q_INVOKABLE void sendCommand(const QString &command);
    Q_INVOKABLE QString historyUp(const QString &current) { return _history.up(current); }
    Q_INVOKABLE QString historyDown(const QString &current) { return _history.down(current); }
    /// Pastes the clipboard after `command_pre`: every complete line is sent, the unfinished
    /// last line is returned to go on editing.
    Q_INVOKABLE QString handleClipboard(const QString &command_pre);

    const MAVLinkConsoleHistory &history() const { return _history; }
    const MAVLinkConsoleTerminal &terminal() const { return _terminal; }
    Vehicle *vehicle() const { return _vehicle; }

    /// The shell bytes of `data` cut into the data fields of consecutive SERIAL_CONTROL messages.
    static QList<QByteArray> payloads(const QByteArray &data);

private slots:
    void _setActiveVehicle(Vehicle *vehicle);
    void _receiveData(uint8_t device, uint8_t flags, uint16_t timeout, uint32_t baudrate, const QByteArray &data);

private:
    /// `close` releases the shell: the message goes without flags, so the vehicle is no longer
    /// asked to answer or to keep the shell for this station.
    void _sendSerialData(const QByteArray &data, bool close);

    MOXPalette *_palette = nullptr;
    MAVLinkConsoleTerminal _terminal;
    MAVLinkConsoleRichText *_richText = nullptr;
    MAVLinkConsoleHistory _history;
    QList<QMetaObject::Connection> _connections;
    QPointer<Vehicle> _vehicle;
};
