/*
 * Starts and stops the outside programs that the MQTT tests talk to, and reports their failures as
 * return values so that a test can assert on them. run() executes short tools to their end, and
 * both the certificates and the broker's password file are made through it. A broker borrows a
 * TestCertificates object for TLS, writes its configuration into its own temporary folder and
 * counts as started only when its port accepts a connection. A NodeScript turns the script's
 * output lines into JSON objects, which tests wait for while the event loop runs. Brokers and
 * scripts are stopped by their destructors, so the certificates must outlive a broker that uses
 * them.
 */
#pragma once

// Peers of the MQTT tests, all on loopback and started by the test: a mosquitto broker (plain,
// TLS with certificates made by openssl, a password file made by mosquitto_passwd), and node
// scripts from this folder (the scripted fake broker, the aircraft-side MQTT gateway).

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>

#include <functional>

namespace MqttTestPeers {

// Blocks for at most 30 s. A program that is missing, crashes, exits with a nonzero code or takes
// too long gives false, and its merged output is printed because the caller sees only the bool. A
// process still running at the return is killed by the QProcess destructor.
inline bool run(const QString &program, const QStringList &arguments, const QString &workingDirectory = QString())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDirectory.isEmpty()) {
        process.setWorkingDirectory(workingDirectory);
    }
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || (process.exitStatus() != QProcess::NormalExit) || (process.exitCode() != 0)) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "failed:" << process.readAll();
        return false;
    }
    return true;
}

// Listening on port 0 lets the system pick a port. The probe closes when it goes out of scope,
// which is what allows the broker to bind the same number afterwards. A result of 0 means that no
// port could be had.
inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return probe.serverPort();
}

/// A certificate authority and a server certificate for 127.0.0.1 and localhost, plus an
/// unrelated second authority, made with the openssl command line in a temporary folder.
class TestCertificates
{
public:
    // The commands depend on each other's files: the last one signs server.csr with ca.key, so the
    // authority and the request must exist by then. The chain of && stops at the first failure,
    // and the relative names resolve because each command runs in the temporary folder.
    bool make()
    {
        if (!_dir.isValid()) {
            return false;
        }
        const QString d = _dir.path();
        const QString openssl = QStringLiteral("openssl");
        // The -nodes option leaves the keys without a passphrase; otherwise openssl and mosquitto
        // would wait for somebody to type one.
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        QFile ext(d + QStringLiteral("/server.ext"));
        if (!ext.open(QIODevice::WriteOnly)) {
            return false;
        }
        // TLS clients match the host they dialled against these names, so the loopback address has
        // to be listed as an IP entry and not only as a DNS name.
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
        ext.close();
        return run(openssl, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"), QStringLiteral("ca.crt"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Drovi Test CA")}, d)
            && run(openssl, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec + QStringList{QStringLiteral("-keyout"), QStringLiteral("other.key"), QStringLiteral("-out"), QStringLiteral("other-ca.crt"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Unrelated Test CA")}, d)
            && run(openssl, QStringList{QStringLiteral("req")} + ec + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"), QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")}, d)
            && run(openssl, QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.crt"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")}, d);
    }

    QString path(const QString &name) const { return _dir.path() + QLatin1Char('/') + name; }
    QString caFile() const { return path(QStringLiteral("ca.crt")); }
    // This authority did not sign the server certificate, so a client that trusts only this file
    // must fail verification.
    QString otherCaFile() const { return path(QStringLiteral("other-ca.crt")); }

private:
    QTemporaryDir _dir;
};

/// A mosquitto broker on 127.0.0.1, configured in a temporary folder and stopped with the object.
class MosquittoBroker
{
public:
    struct Config
    {
        // Borrowed, not owned; null means a plain listener. make() must have succeeded before,
        // because the broker reads the files by path.
        const TestCertificates *tls = nullptr;     ///< TLS listener with this server certificate
        QString user;                              ///< with a password file holding user/password
        QString password;
    };

    ~MosquittoBroker() { stop(); }

    bool start() { return start(Config()); }
    bool start(const Config &config)
    {
        if (!_dir.isValid()) {
            return false;
        }
        _port = freeLoopbackPort();
        QByteArray conf = "listener " + QByteArray::number(_port) + " 127.0.0.1\n";
        // Started by root, mosquitto would otherwise switch to an unprivileged account, which
        // cannot read the owner-only temporary folder. Without persistence no session or retained
        // message outlives the process, and logging to stderr is what fills log().
        conf += "user root\npersistence false\nlog_dest stderr\n";
        if (config.user.isEmpty()) {
            conf += "allow_anonymous true\n";
        } else {
            const QString passwords = _dir.path() + QStringLiteral("/passwords");
            // The -c option creates the file anew and -b takes the password from the arguments
            // instead of prompting for it.
            if (!run(QStringLiteral("mosquitto_passwd"), {QStringLiteral("-b"), QStringLiteral("-c"), passwords, config.user, config.password})) {
                return false;
            }
            conf += "allow_anonymous false\npassword_file " + passwords.toUtf8() + "\n";
        }
        if (config.tls) {
            conf += "cafile " + config.tls->caFile().toUtf8() + "\ncertfile " + config.tls->path(QStringLiteral("server.crt")).toUtf8()
                + "\nkeyfile " + config.tls->path(QStringLiteral("server.key")).toUtf8() + "\ntls_version tlsv1.2\n";
        }
        QFile file(_dir.path() + QStringLiteral("/mosquitto.conf"));
        if (!file.open(QIODevice::WriteOnly) || (file.write(conf) != conf.size())) {
            return false;
        }
        // Closing flushes the configuration to disk, so mosquitto reads the whole of it when it
        // starts.
        file.close();
        _process.setProcessChannelMode(QProcess::MergedChannels);
        _process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), file.fileName()});
        if (!_process.waitForStarted(10000)) {
            return false;
        }
        // A started process is not yet a listening one, so connections are tried until one
        // succeeds or 10 s have passed. Returning earlier would let a test connect too soon.
        const bool listening = QTest::qWaitFor([this]() {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, _port);
            return probe.waitForConnected(200);
        }, 10000);
        if (!listening) {
            qWarning().noquote() << "mosquitto did not start:" << _process.readAll();
        }
        return listening;
    }

    // Asks politely first and kills after 5 s. It does nothing when the process is not running, so
    // a test may stop the broker itself and leave the destructor to call this again.
    void stop()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.terminate();
            if (!_process.waitForFinished(5000)) {
                _process.kill();
                _process.waitForFinished(5000);
            }
        }
    }

    quint16 port() const { return _port; }
    // Reading drains the output: a second call returns only what was written since the first.
    QString log() { return QString::fromUtf8(_process.readAll()); }

private:
    QTemporaryDir _dir;
    QProcess _process;
    quint16 _port = 0;
};

/// A node script of this folder, speaking JSON lines on its standard output; it ends when its
/// standard input closes.
class NodeScript
{
public:
    ~NodeScript() { stop(); }

    bool start(const QString &script, const QStringList &arguments)
    {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        const QString source = qEnvironmentVariable("MOX_TEST_SOURCE_DIR");
        if (node.isEmpty() || source.isEmpty()) {
            qWarning() << "node or MOX_TEST_SOURCE_DIR missing";
            return false;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The scripts are run from the source folder, while their npm modules lie elsewhere;
        // NODE_PATH tells node where to look for them.
        environment.insert(QStringLiteral("NODE_PATH"), source + QStringLiteral("/test/npm/node_modules"));
        _process.setProcessEnvironment(environment);
        // Output arrives in pieces that need not end at a line. After {"a":1} with its line feed
        // and then {"b", one object is appended and {"b" stays in the buffer for the next piece. A
        // line that is not a JSON object is kept as an empty object.
        QObject::connect(&_process, &QProcess::readyReadStandardOutput, [this]() {
            _buffer += _process.readAllStandardOutput();
            qsizetype end;
            while ((end = _buffer.indexOf('\n')) >= 0) {
                _lines.append(QJsonDocument::fromJson(_buffer.left(end)).object());
                _buffer.remove(0, end + 1);
            }
        });
        _process.start(node, QStringList{source + QStringLiteral("/test/Custom/Mqtt/") + script} + arguments);
        return _process.waitForStarted(10000);
    }

    // Starts from the first line on every attempt, so a line that came before the call is found as
    // well. The result is the earliest match, or an empty object after the timeout. The event loop
    // must run meanwhile, because that is what fills the list.
    QJsonObject waitFor(const std::function<bool(const QJsonObject &)> &accept, int timeoutMs = 10000)
    {
        QJsonObject found;
        (void) QTest::qWaitFor([&]() {
            for (const QJsonObject &line : std::as_const(_lines)) {
                if (accept(line)) {
                    found = line;
                    return true;
                }
            }
            return false;
        }, timeoutMs);
        return found;
    }

    // Waits for the first line that has a port. On a timeout the empty object turns into 0, which
    // callers can test for.
    quint16 port()
    {
        return quint16(waitFor([](const QJsonObject &line) { return line.contains(QStringLiteral("port")); }).value(QStringLiteral("port")).toInt());
    }

    const QList<QJsonObject> &lines() const { return _lines; }
    QString errors() { return QString::fromUtf8(_process.readAllStandardError()); }

    void stop()
    {
        if (_process.state() != QProcess::NotRunning) {
            // The end of its input is the script's signal to finish; the kill is only for one that
            // has not done so after 3 s.
            _process.closeWriteChannel();
            if (!_process.waitForFinished(3000)) {
                _process.kill();
                _process.waitForFinished(3000);
            }
        }
    }

private:
    QProcess _process;
    QByteArray _buffer;
    QList<QJsonObject> _lines;
};

} // namespace MqttTestPeers
