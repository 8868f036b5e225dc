#pragma once

// A receiver's side of a configuration as a table: each row names the command the station must
// send next, the reply lines the receiver answers with, when, and a fault that spoils the answer
// (no reply, a refusal, the echo of another command, a reply that comes too late, a restart
// banner instead of the reply). Attached to a GPSScriptedLink, it answers each write that matches
// the next row and records every write that does not.

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include "GPSScriptedLink.h"

class GPSTranscript
{
public:
    enum class Fault { None, NoReply, Refused, WrongEcho, Stale, RestartBanner };

    struct Row
    {
        QByteArray command; ///< a write containing this text answers the row
        QByteArray reply;
        Fault fault = Fault::None;
        qint64 delayUs = 20'000;
    };

    /// What the family's receiver says for the faults that need its own words.
    struct Voice
    {
        QByteArray refusal;       ///< the reply to a refused command
        QByteArray restartBanner; ///< what it prints when it restarts
        qint64 staleDelayUs = 0;  ///< how late a stale reply comes
    };

    GPSTranscript(GPSScriptedLink &link, Voice voice, QList<Row> rows) : _link(link), _voice(std::move(voice)), rows(std::move(rows))
    {
        _link.afterWrite = [this](const QByteArray &bytes) { _onWrite(bytes); };
    }

    QList<Row> rows;
    int answered = 0;               ///< rows matched so far, in order
    QList<QByteArray> unexpected;   ///< writes that matched no next row

    /// Sets the fault of the first row whose command contains the text.
    void spoil(const QByteArray &command, Fault fault)
    {
        for (Row &row : rows) {
            if (row.command.contains(command)) {
                row.fault = fault;
                return;
            }
        }
    }

    bool finished() const { return answered == rows.size(); }

private:
    void _onWrite(const QByteArray &bytes)
    {
        if (answered >= rows.size() || !bytes.contains(rows[answered].command)) {
            unexpected.append(bytes);
            return;
        }
        const Row &row = rows[answered++];
        switch (row.fault) {
        case Fault::None:
            if (!row.reply.isEmpty()) {
                _link.arrive(row.delayUs, row.reply);
            }
            break;
        case Fault::NoReply:
            break;
        case Fault::Refused:
            _link.arrive(row.delayUs, _voice.refusal);
            break;
        case Fault::WrongEcho: {
            QByteArray other = row.reply;
            other.replace(row.command.trimmed(), QByteArray("X").append(row.command.trimmed()));
            _link.arrive(row.delayUs, other);
            break;
        }
        case Fault::Stale:
            _link.arrive(row.delayUs + _voice.staleDelayUs, row.reply);
            break;
        case Fault::RestartBanner:
            _link.arrive(row.delayUs, _voice.restartBanner);
            break;
        }
    }

    GPSScriptedLink &_link;
    Voice _voice;
};
