#pragma once

// A scripted Quectel LG290P on a GPSScriptedLink. It answers the "$PQTM" commands the protocol
// writes from a running set of values, keeps a flash copy that "PQTMSAVEPAR" writes and a
// "PQTMSRR" restart reloads (announcing itself with the "PQTMVER" module banner after a boot
// delay), and logs every command body it heard. Faults: commands answered with an error, left
// unanswered, or answered with a reply of the wrong shape; a restart that never comes back.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>

#include <limits>

#include "GPSScriptedLink.h"
#include "NMEAUtils.h"

class QuectelScriptedReceiver
{
public:
    struct Values
    {
        int role = 1;                 ///< 1 rover, 2 base
        QByteArray survey = "0,0,0.000000000,0.0000,0.0000,0.0000"; ///< PQTMCFGSVIN fields after "OK"
        bool operator==(const Values &) const = default;
    };

    explicit QuectelScriptedReceiver(GPSScriptedLink &link) : _link(link)
    {
        _link.afterWrite = [this](const QByteArray &bytes) { _onWrite(bytes); };
    }

    static QByteArray sentence(const QByteArray &body) { return NMEAUtils::finalizeSentence(std::string_view(body.constData(), size_t(body.size()))); }

    /// A survey status sentence: version 1, time of week, status, observations, configured
    /// duration, mean position and mean accuracy.
    static QByteArray surveyStatus(quint32 towMs, int status, int observations, int duration, double x, double y, double z, double accuracy)
    {
        return sentence("PQTMSVINSTATUS,1," + QByteArray::number(towMs) + ',' + QByteArray::number(status) + ",,01,"
                        + QByteArray::number(observations) + ',' + QByteArray::number(duration) + ',' + QByteArray::number(x, 'f', 4) + ','
                        + QByteArray::number(y, 'f', 4) + ',' + QByteArray::number(z, 'f', 4) + ',' + QByteArray::number(accuracy, 'f', 4));
    }

    QByteArray firmware = "LG290P03AANR01A03S";
    qint64 replyDelayUs = 5'000;
    qint64 bootDelayUs = 350'000;
    int fixIntervalMs = 1000;
    Values running;
    Values flash;
    bool bootsAfterRestart = true;
    QSet<QByteArray> refused;   ///< command names answered with "<name>,ERROR,1"
    QSet<QByteArray> silent;    ///< command names left unanswered (the command still takes effect)
    QMap<QByteArray, QByteArray> wrongReply; ///< command name to a reply body sent instead of the right one
    QMap<QByteArray, QByteArray> rates;      ///< "name[,extra]" to rate

    QList<QByteArray> commands; ///< every command body heard, in order
    int restarts = 0;
    int saves = 0;

    /// Commands heard that change the receiver: writes, saves and restarts.
    QList<QByteArray> changingCommands() const
    {
        QList<QByteArray> changing;
        for (const QByteArray &body : commands) {
            if (body.contains(",W") || body == "PQTMSAVEPAR" || body == "PQTMSRR") {
                changing.append(body);
            }
        }
        return changing;
    }

    QByteArray banner() const { return sentence("PQTMVER,1,MODULE," + firmware + ",2024/05/06,12:00:00"); }

private:
    void _say(const QByteArray &body) { _link.arrive(replyDelayUs, sentence(body)); }

    void _onWrite(const QByteArray &bytes)
    {
        const auto parts = NMEAUtils::splitSentence(std::string_view(bytes.constData(), size_t(bytes.size())));
        if (!parts || !NMEAUtils::verifyChecksum(*parts)) {
            return;
        }
        const QByteArray body(parts->body.data(), qsizetype(parts->body.size()));
        commands.append(body);
        if (_link.nowUs < _bootedAt) {
            return; // still booting: deaf
        }
        const QList<QByteArray> fields = body.split(',');
        const QByteArray &name = fields.first();
        _apply(body, fields);
        if (silent.contains(name)) {
            return;
        }
        if (refused.contains(name)) {
            _say(name + ",ERROR,1");
            return;
        }
        if (wrongReply.contains(name)) {
            _say(wrongReply.value(name));
            return;
        }
        _answer(body, fields);
    }

    void _apply(const QByteArray &body, const QList<QByteArray> &fields)
    {
        const QByteArray &name = fields.first();
        if (refused.contains(name)) {
            return;
        }
        if (name == "PQTMCFGRCVRMODE" && fields.value(1) == "W") {
            running.role = fields.value(2).toInt();
        } else if (name == "PQTMCFGSVIN" && fields.value(1) == "W") {
            running.survey = body.mid(qsizetype(strlen("PQTMCFGSVIN,W,")));
        } else if (name == "PQTMCFGMSGRATE" && fields.value(1) == "W") {
            rates[fields.value(2) + (fields.size() > 4 ? "," + fields.value(4) : QByteArray())] = fields.value(3);
        } else if (name == "PQTMSAVEPAR") {
            ++saves;
            flash = running;
        } else if (name == "PQTMSRR") {
            ++restarts;
            running = flash;
            _bootedAt = bootsAfterRestart ? _link.nowUs + bootDelayUs : std::numeric_limits<qint64>::max();
            if (bootsAfterRestart) {
                _link.arrive(bootDelayUs, banner());
            }
        }
    }

    void _answer(const QByteArray &body, const QList<QByteArray> &fields)
    {
        const QByteArray &name = fields.first();
        const bool read = fields.value(1) == "R";
        if (name == "PQTMVERNO") {
            _say("PQTMVERNO," + firmware + ",2024/05/06,12:00:00");
        } else if (name == "PQTMCFGRCVRMODE") {
            _say(read ? "PQTMCFGRCVRMODE,OK," + QByteArray::number(running.role) : QByteArray("PQTMCFGRCVRMODE,OK"));
        } else if (name == "PQTMCFGFIXRATE") {
            _say("PQTMCFGFIXRATE,OK," + QByteArray::number(fixIntervalMs));
        } else if (name == "PQTMCFGSVIN") {
            _say(read ? "PQTMCFGSVIN,OK," + running.survey : QByteArray("PQTMCFGSVIN,OK"));
        } else if (name == "PQTMSAVEPAR") {
            _say("PQTMSAVEPAR,OK");
        } else if (name == "PQTMCFGMSGRATE") {
            if (!read) {
                _say("PQTMCFGMSGRATE,OK");
                return;
            }
            const QByteArray key = fields.value(2) + (fields.size() > 3 ? "," + fields.value(3) : QByteArray());
            QByteArray reply = "PQTMCFGMSGRATE,OK," + fields.value(2) + ',' + rates.value(key, "0");
            if (fields.size() > 3) {
                reply += ',' + fields.value(3);
            }
            _say(reply);
        }
        Q_UNUSED(body);
    }

    GPSScriptedLink &_link;
    qint64 _bootedAt = 0;
};
