#pragma once

// The vehicles' process of the receive benchmarks: bench_ProgramReceive started with
// "--vehicle-host <station port> <first id> <vehicles> <rate> [<mission items>]". It prints
// "ready" once its vehicles send; on standard input it takes "count" (answered with
// "sent <datagrams so far>"), "mission" (answered with "mission <ms>", the first vehicle's last
// mission download from the list's request to the acknowledgement, -1 before one ended) and
// "quit".

#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QString>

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

    bool start(const QString &program, quint16 stationPort, quint32 firstId, int vehicles, double rate, int missionItems = 5)
    {
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(program, {QStringLiteral("--vehicle-host"), QString::number(stationPort), QString::number(firstId),
                                 QString::number(vehicles), QString::number(rate), QString::number(missionItems)});
        return _process.waitForStarted(10000) && (_readLine(30000) == "ready");
    }

    /// Datagrams sent so far; -1 when the host does not answer.
    qint64 sent()
    {
        _process.write("count\n");
        const QByteArray line = _readLine(10000);
        return line.startsWith("sent ") ? line.mid(5).toLongLong() : -1;
    }

    /// The first vehicle's last mission download in ms; -1 before one ended or without an answer.
    double missionDownloadMs()
    {
        _process.write("mission\n");
        const QByteArray line = _readLine(10000);
        return line.startsWith("mission ") ? line.mid(8).toDouble() : -1;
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
