#pragma once

// The vehicles' process of the receive benchmarks: bench_ProgramReceive started with
// "--vehicle-host <station port> <first id> <vehicles> <rate> [<mission items> [<parameters>
// <lost> <pack> [<log bytes> <log lost percent> [<fence vertices> <rally points>]]]]". It prints
// "ready" once its vehicles send; on standard input it takes "count" (answered with
// "sent <datagrams so far>"), "mission [<type>]" (answered with "mission <ms>", the first
// vehicle's last download of that plan type, the mission by default, from the list's request
// to the acknowledgement, -1 before one ended), "upload [<type>]" (likewise the upload, from the
// station's count to its last item: "upload <ms> <count>"),
// "parameters" (answered with "parameters <ms> <re-reads>", see parameterDownload), "logs"
// (answered with "logs <ms> <requests>", see logDownload),
// "commands <MAV_CMD>" (what its vehicles received of that command), "rtcm" (answered with
// "rtcm <bytes>", the RTCM data its vehicles received in GPS_RTCM_DATA), "mode <system id>
// <custom mode>" (answered with "mode <µs>": the monotonic time of the first heartbeat that
// carries it, sent at once), "fly <seconds> [rearm]" (answered with "flown <positions>": see fly)
// and "quit".

#include <QtCore/QByteArrayList>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

class BenchVehicleHostProcess
{
public:
    ~BenchVehicleHostProcess()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.write("quit\n");
            if (!_process.waitForFinished(5000)) {
                _process.kill();
                (void) _process.waitForFinished(5000);
            }
        }
    }

    /// `more`: the host's further arguments (see runVehicleHost).
    bool start(const QString &program, quint16 stationPort, quint32 firstId, int vehicles, double rate, int missionItems = 5,
               const QStringList &more = {})
    {
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(program, QStringList{QStringLiteral("--vehicle-host"), QString::number(stationPort), QString::number(firstId),
                                            QString::number(vehicles), QString::number(rate), QString::number(missionItems)}
                                    + more);
        return _process.waitForStarted(10000) && (_readLine(30000) == "ready");
    }

    /// Datagrams sent so far; -1 when the host does not answer.
    qint64 sent()
    {
        _process.write("count\n");
        const QByteArray line = _readLine(10000);
        return line.startsWith("sent ") ? line.mid(5).toLongLong() : -1;
    }

    /// The first vehicle's last download of a plan type (MAV_MISSION_TYPE: the mission, fence or
    /// rally points) in ms; -1 before one ended or without an answer.
    double missionDownloadMs(int planType = 0)
    {
        _process.write("mission " + QByteArray::number(planType) + "\n");
        const QByteArray line = _readLine(10000);
        return line.startsWith("mission ") ? line.mid(8).toDouble() : -1;
    }

    /// The first vehicle's latest upload of a plan type: its time in ms from the station's
    /// MISSION_COUNT to the vehicle's MISSION_ACK (-1 before it ended or without an answer), and
    /// the count.
    struct MissionUpload {
        double ms = -1;
        int count = 0;
    };
    MissionUpload missionUpload(int planType = 0)
    {
        _process.write("upload " + QByteArray::number(planType) + "\n");
        const QList<QByteArray> fields = _readLine(10000).split(' ');
        MissionUpload upload;
        if ((fields.size() == 3) && (fields.at(0) == "upload")) {
            upload.ms = fields.at(1).toDouble();
            upload.count = fields.at(2).toInt();
        }
        return upload;
    }

    /// The first vehicle's parameter download on a lossy link: its time in ms (-1 before it
    /// ended or without an answer) and the re-reads received (by index, or of the pack's gaps).
    struct ParameterDownload {
        double ms = -1;
        int reReads = 0;
    };
    ParameterDownload parameterDownload()
    {
        _process.write("parameters\n");
        const QList<QByteArray> fields = _readLine(10000).split(' ');
        ParameterDownload download;
        if ((fields.size() == 3) && (fields.at(0) == "parameters")) {
            download.ms = fields.at(1).toDouble();
            download.reReads = fields.at(2).toInt();
        }
        return download;
    }

    /// The first vehicle's log download: its time in ms from the first LOG_REQUEST_DATA until
    /// every packet of the log was sent at least once (-1 before that or without an answer), and
    /// the LOG_REQUEST_DATA received.
    struct LogDownload {
        double ms = -1;
        int requests = 0;
    };
    LogDownload logDownload()
    {
        _process.write("logs\n");
        const QList<QByteArray> fields = _readLine(10000).split(' ');
        LogDownload download;
        if ((fields.size() == 3) && (fields.at(0) == "logs")) {
            download.ms = fields.at(1).toDouble();
            download.requests = fields.at(2).toInt();
        }
        return download;
    }

    /// RTCM data bytes the host's vehicles received in GPS_RTCM_DATA; -1 without an answer.
    qint64 rtcmBytes()
    {
        _process.write("rtcm\n");
        const QByteArray line = _readLine(10000);
        return line.startsWith("rtcm ") ? line.mid(5).toLongLong() : -1;
    }

    /// What the host's vehicles received of one command.
    struct CommandArrivals {
        int tries = -1;              ///< COMMAND_LONG / COMMAND_INT messages of it; -1: no answer
        int vehiclesReached = 0;
        int mostTriesAtOne = 0;
        qint64 latestFirstUs = 0;    ///< monotonic clock of the last vehicle's first try, µs
    };
    CommandArrivals commands(int command)
    {
        _process.write(QByteArray("commands ") + QByteArray::number(command) + '\n');
        const QList<QByteArray> fields = _readLine(10000).split(' ');
        CommandArrivals arrivals;
        if ((fields.size() == 5) && (fields.at(0) == "commands")) {
            arrivals.tries = fields.at(1).toInt();
            arrivals.vehiclesReached = fields.at(2).toInt();
            arrivals.mostTriesAtOne = fields.at(3).toInt();
            arrivals.latestFirstUs = fields.at(4).toLongLong();
        }
        return arrivals;
    }

    /// Makes vehicle `systemId`'s heartbeats carry `customMode` from one sent at once: the
    /// monotonic time (µs) it left at; -1 when it did not.
    qint64 setMode(quint32 systemId, quint32 customMode)
    {
        _process.write("mode " + QByteArray::number(systemId) + ' ' + QByteArray::number(customMode) + '\n');
        const QByteArray line = _readLine(10000);
        return line.startsWith("mode ") ? line.mid(5).toLongLong() : -1;
    }

    /// Has the vehicles land and take off again first when `rearm` (the station starts their
    /// tracks anew), then replays `seconds` of their flight quickly (a position a second of
    /// flight each, 20,000 a second in all): the positions replayed, -1 without an answer.
    qint64 fly(int seconds, bool rearm)
    {
        _process.write("fly " + QByteArray::number(seconds) + (rearm ? " rearm\n" : "\n"));
        const QByteArray line = _readLine(60000 + seconds * 20);
        return line.startsWith("flown ") ? line.mid(6).toLongLong() : -1;
    }

private:
    QByteArray _readLine(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!_process.canReadLine()) {
            if (deadline.hasExpired() || !_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
                return QByteArray();
            }
        }
        return _process.readLine().trimmed();
    }

    QProcess _process;
};
