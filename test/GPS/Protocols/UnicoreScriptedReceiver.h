#pragma once

// A scripted Unicore receiver behind a GPSScriptedLink: it echoes every command as a
// "$command,...,response: ..." reply, answers the identity, mode and base status queries with
// checksummed logs, takes the base mode and position it is told, and can be made to misbehave
// per command (silence, refusal, a wrong echo). Logs are signed with the CRC-32 of the family,
// which tst_UnicoreProtocol checks against lines signed by python3-crcmod.

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>

#include <array>

#include "GPSScriptedLink.h"
#include "MOXCrc32.h"

namespace UnicoreTestLines {

inline QByteArray hex2(quint8 value)
{
    return QByteArray::number(value, 16).rightJustified(2, '0').toUpper();
}

/// "#" + text + "*" + the eight-digit CRC-32 of the text.
inline QByteArray signLog(const QByteArray &text)
{
    const quint32 crc = MOXCrc32::updateRaw(0, text.constData(), size_t(text.size()));
    return '#' + text + '*' + QByteArray::number(crc, 16).rightJustified(8, '0');
}

/// The line + "*" + the XOR of every character of the line.
inline QByteArray signXor(const QByteArray &line)
{
    quint8 sum = 0;
    for (char c : line) {
        sum ^= quint8(c);
    }
    return line + '*' + hex2(sum);
}

inline QByteArray header(const QByteArray &name, quint32 week, quint32 milliseconds)
{
    return name + ",97,GPS,FINE," + QByteArray::number(week) + ',' + QByteArray::number(milliseconds) + ",0,0,18,20;";
}

inline QByteArray version(const QByteArray &model, const QByteArray &firmware)
{
    return signLog(header("VERSIONA", 2345, 1000) + '"' + model + "\",\"" + firmware + "\",\"PART-A\",\"SERIAL-1\",\"KEY-1\",\"2026/01/01\"");
}

inline QByteArray mode(const QByteArray &modeText)
{
    return signXor('#' + header("MODE", 2345, 1000) + modeText + ",0,0");
}

inline QByteArray status(quint32 week, quint32 milliseconds, const std::array<double, 3> &ecef, const QByteArray &solution = "SOL_COMPUTED",
                         const QByteArray &positionType = "FIXEDPOS")
{
    QByteArray body = solution + ',' + positionType;
    for (double axis : ecef) {
        body += ',' + QByteArray::number(axis, 'f', 4);
    }
    body += ",0.0,0.0,0.0,SOL_COMPUTED,NONE,0,0,0,0,0,0,\"0\",0,0,0,30,28,28,20,0,0,0,0";
    return signLog(header("BESTNAVXYZA", week, milliseconds) + body);
}

inline QByteArray echo(const QByteArray &command, const QByteArray &response = "OK")
{
    return signXor("$command," + command + ",response: " + response);
}

} // namespace UnicoreTestLines

class UnicoreScriptedReceiver
{
public:
    enum class Fault { None, Silent, Refuse, WrongEcho };

    explicit UnicoreScriptedReceiver(GPSScriptedLink &link) : _link(link)
    {
        _link.afterWrite = [this](const QByteArray &bytes) { _onCommand(bytes); };
    }

    QByteArray model = "UM980";
    QByteArray firmware = "R4.10Build7923";
    quint32 baud = 0; ///< the only rate it hears and is heard at; 0: any
    QByteArray modeText = "MODE ROVER";
    bool stayInRover = false; ///< acknowledges a base mode but keeps reporting rover mode
    std::array<double, 3> position{};
    std::array<double, 3> positionOffset{}; ///< added to the commanded fixed position in its reports
    quint32 week = 2345;
    quint32 milliseconds = 100000;
    qint64 replyDelayUs = 20'000;
    bool splitReplies = false; ///< every reply arrives in two reads 5 ms apart
    QHash<QByteArray, Fault> faults;
    QList<QByteArray> commands;

    /// The next base status, one second after the previous one.
    QByteArray nextStatus(const QByteArray &positionType = "FIXEDPOS")
    {
        milliseconds += 1000;
        return UnicoreTestLines::status(week, milliseconds, position, "SOL_COMPUTED", positionType);
    }

private:
    qint64 _splitTailUs = 0;

    void _send(const QByteArray &line)
    {
        const QByteArray bytes = line + "\r\n";
        if (splitReplies) {
            // Each reply's halves follow the previous reply's, as on a wire: two replies to one
            // command never interleave.
            const qsizetype half = bytes.size() / 2;
            const qint64 first = qMax(replyDelayUs, _splitTailUs - _link.nowUs + 1);
            _link.arrive(first, bytes.first(half), baud);
            _link.arrive(first + 5000, bytes.sliced(half), baud);
            _splitTailUs = _link.nowUs + first + 5000;
        } else {
            _link.arrive(replyDelayUs, bytes, baud);
        }
    }

    void _onCommand(const QByteArray &bytes)
    {
        if (!bytes.endsWith("\r\n") || (baud != 0 && _link.baud != baud)) {
            return;
        }
        const QByteArray command = bytes.chopped(2);
        commands.append(command);
        const Fault fault = faults.value(command, Fault::None);
        if (fault == Fault::Silent) {
            return;
        }
        if (fault == Fault::Refuse) {
            _send(UnicoreTestLines::echo(command, "PARSING FAILED"));
            return;
        }
        _send(UnicoreTestLines::echo(fault == Fault::WrongEcho ? QByteArray("GPGSV 5") : command));
        if (command == "VERSIONA") {
            _send(UnicoreTestLines::version(model, firmware));
        } else if (command == "MODE") {
            _send(UnicoreTestLines::mode(modeText));
        } else if (command == "MODE ROVER") {
            modeText = command;
        } else if (command.startsWith("MODE BASE TIME ")) {
            modeText = stayInRover ? QByteArray("MODE ROVER") : command;
        } else if (command.startsWith("MODE BASE ")) {
            modeText = stayInRover ? QByteArray("MODE ROVER") : QByteArray("MODE BASE");
            const QList<QByteArray> parts = command.split(' ');
            for (int i = 0; i < 3 && i + 2 < parts.size(); ++i) {
                position[size_t(i)] = parts[i + 2].toDouble() + positionOffset[size_t(i)];
            }
        } else if (command == "BESTNAVXYZA") {
            _send(nextStatus());
        }
    }

    GPSScriptedLink &_link;
};
