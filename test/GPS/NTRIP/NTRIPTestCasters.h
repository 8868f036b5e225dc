#pragma once

// Casters for the NTRIP tests, all on loopback: the Node caster of this folder (HTTP, HTTPS or
// raw NTRIP 1) and rtklib's str2str as an NTRIP 1 caster fed through a TCP input, plus
// self-signed certificates made by openssl into a temporary folder.

#include "TestPorts.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>

namespace NTRIPTestCasters {

inline QString folder()
{
    return qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + QStringLiteral("/test/GPS/NTRIP");
}

/// A loopback port nobody listens on right now.
inline quint16 freePort()
{
    return TestPorts::unusedTcpPort();
}

/// Runs a program to its end; gives its standard output, or empty on failure.
inline QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << program << arguments << "failed:" << process.readAllStandardError();
        return {};
    }
    return process.readAllStandardOutput();
}

/// A self-signed certificate and key with the given subjectAltName, in dir as <name>.crt/.key.
inline bool makeCertificate(const QString &dir, const QString &name, const QString &subjectAltName)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        return false;
    }
    run(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                  QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                  QStringLiteral("-keyout"), dir + QLatin1Char('/') + name + QStringLiteral(".key"), QStringLiteral("-out"),
                  dir + QLatin1Char('/') + name + QStringLiteral(".crt"), QStringLiteral("-days"), QStringLiteral("2"),
                  QStringLiteral("-subj"), QStringLiteral("/CN=DroviStation test caster"), QStringLiteral("-addext"),
                  QStringLiteral("subjectAltName=") + subjectAltName});
    return QFile::exists(dir + QLatin1Char('/') + name + QStringLiteral(".crt"));
}

/// The SHA-256 of the certificate's DER form in lower-case hex, as openssl computes it.
inline QString sha256Fingerprint(const QString &certificatePath)
{
    const QByteArray out = run(QStandardPaths::findExecutable(QStringLiteral("openssl")),
                               {QStringLiteral("x509"), QStringLiteral("-in"), certificatePath, QStringLiteral("-noout"),
                                QStringLiteral("-fingerprint"), QStringLiteral("-sha256")});
    return QString::fromLatin1(out.mid(out.indexOf('=') + 1).trimmed()).remove(QLatin1Char(':')).toLower();
}

/// The Node caster (ntrip_test_caster.js); see the script for its mountpoints.
class NodeCaster
{
public:
    ~NodeCaster() { stop(); }

    bool start(const QStringList &arguments)
    {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty()) {
            return false;
        }
        _process.start(node, QStringList{folder() + QStringLiteral("/ntrip_test_caster.js")} + arguments);
        if (!_process.waitForStarted(10000)) {
            return false;
        }
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            if (_process.canReadLine()) {
                const QByteArray line = _process.readLine().trimmed();
                if (line.startsWith("LISTENING ")) {
                    _port = static_cast<quint16>(line.mid(10).toUInt());
                    return true;
                }
            } else if (!_process.waitForReadyRead(200) && _process.state() != QProcess::Running) {
                return false;
            }
        }
        return false;
    }

    quint16 port() const { return _port; }

    /// What the caster printed so far.
    QByteArray output()
    {
        _output += _process.readAllStandardOutput();
        return _output;
    }

    /// Every byte the clients sent after their request, so far.
    QByteArray upstream()
    {
        output();
        QByteArray bytes;
        for (const QByteArray &line : _output.split('\n')) {
            if (line.startsWith("UPSTREAM ")) {
                bytes += QByteArray::fromHex(line.mid(9));
            }
        }
        return bytes;
    }

    void stop()
    {
        if (_process.state() == QProcess::NotRunning) {
            return;
        }
        _process.closeWriteChannel();
        if (!_process.waitForFinished(5000)) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }

private:
    QProcess _process;
    QByteArray _output;
    quint16 _port = 0;
};

/// rtklib's str2str as an NTRIP 1 caster with mountpoint MNT and the account user:pw; what the
/// test writes to the feeder goes out to the caster's clients. Without a source-table record
/// str2str lists its mountpoint as the bare line "STR;MNT;"; with one (the fields after the
/// mountpoint, semicolon-separated) it serves "STR;MNT;" followed by that record. With relay-back
/// on, what the clients send up (their GGA) comes back to the feeder, readable as relayed().
class Str2StrCaster
{
public:
    ~Str2StrCaster() { stop(); }

    /// Sends what the clients send up back to the feeder (str2str's relay-back), for relayed().
    void setRelayBack(bool relayBack) { _relayBack = relayBack; }

    bool start(const QString &sourceTableRecord = {})
    {
        const QString str2str = QStandardPaths::findExecutable(QStringLiteral("str2str"));
        if (str2str.isEmpty()) {
            return false;
        }
        // A port found free can be taken by another test before str2str binds it; str2str then
        // ends at once, and the caster is tried again on other ports. Started again after stop(),
        // the caster comes back on its own port.
        const bool keepPort = _port != 0;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (_startOnce(str2str, sourceTableRecord, keepPort)) {
                return true;
            }
            stop();
        }
        return false;
    }

    quint16 port() const { return _port; }

    /// Ends the caster: its clients see their connection close.
    void stop()
    {
        _feeder.abort();
        if (_process.state() != QProcess::NotRunning) {
            _process.terminate();
            if (!_process.waitForFinished(5000)) {
                _process.kill();
                _process.waitForFinished(5000);
            }
        }
    }

private:
    bool _startOnce(const QString &str2str, const QString &sourceTableRecord, bool keepPort)
    {
        _inputPort = freePort();
        if (!keepPort) {
            _port = freePort();
        }
        _relayed.clear();
        QStringList arguments{QStringLiteral("-in"), QStringLiteral("tcpsvr://:%1").arg(_inputPort), QStringLiteral("-out"),
                              QStringLiteral("ntripc://user:pw@:%1/MNT").arg(_port)
                                  + (sourceTableRecord.isEmpty() ? QString() : QLatin1Char(':') + sourceTableRecord)};
        if (_relayBack) {
            arguments << QStringLiteral("-b") << QStringLiteral("1");
        }
        _process.start(str2str, arguments);
        if (!_process.waitForStarted(10000) || !_waitForListener(_port)) {
            return false;
        }
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && _process.state() == QProcess::Running) {
            _feeder.connectToHost(QHostAddress::LocalHost, _inputPort);
            if (_feeder.waitForConnected(1000)) {
                // Still running once both ports answer: the ports are str2str's own.
                return !_process.waitForFinished(200) && _process.state() == QProcess::Running;
            }
            _feeder.abort();
            QThread::msleep(100);
        }
        return false;
    }

public:
    /// What the clients sent up so far (relay-back only).
    QByteArray relayed()
    {
        _relayed += _feeder.readAll();
        return _relayed;
    }

    void feed(const QByteArray &bytes)
    {
        _feeder.write(bytes);
        _feeder.waitForBytesWritten(5000);
    }

    /// Feeds `bytes` in 4 KiB pieces with a short pause between them: str2str passes on what its
    /// input buffer holds in small cycles, and a larger burst would be cut.
    void feedPaced(const QByteArray &bytes)
    {
        for (qsizetype at = 0; at < bytes.size(); at += 4096) {
            feed(bytes.mid(at, 4096));
            QTest::qWait(20);
        }
    }

private:
    bool _waitForListener(quint16 port)
    {
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && _process.state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            if (probe.waitForConnected(1000)) {
                probe.abort();
                return true;
            }
            QThread::msleep(100);
        }
        return false;
    }

    QProcess _process;
    QTcpSocket _feeder;
    QByteArray _relayed;
    quint16 _port = 0;
    quint16 _inputPort = 0;
    bool _relayBack = false;
};

} // namespace NTRIPTestCasters
