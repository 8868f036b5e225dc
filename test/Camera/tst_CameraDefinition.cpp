// Camera definition files: the cache name, the reader (identity, settings, options, ranges,
// translations, bad and hostile input), and the camera fetching its definition end to end: over
// HTTPS from a local server whose certificate the test trusts (plain, .xz and .lzma), from the
// cache on the next connection, from the camera over MAVLink FTP, and refusing a server it does
// not trust. A camera whose definition cannot be had or read stays usable as a basic camera.

#include "AppSettings.h"
#include "CameraDefinition.h"
#include "CameraTiming.h"
#include "MOXCameraManager.h"
#include "MavCommandQueue.h"
#include "RequestMessageCoordinator.h"
#include "ScriptedVehicleCamera.h"
#include "ScriptedVehicleCommands.h"
#include "ScriptedVehicleFtp.h"
#include "SettingsManager.h"
#include "TestLogCapture.h"
#include "VehicleCameraControl.h"
#include "../Vehicle/VehicleTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtNetwork/QSslConfiguration>

#include <functional>

using namespace VehicleTestSupport;

namespace CameraDefinitionTestSupport {

// The settings form one connected case: CAM_EXPMODE updates CAM_SHUTTERSPD, Auto excludes it, and
// Manual narrows it to two of its three values while CAM_MODE is 0. The tests check exact counts,
// positions and strings from this text (four parameters, three of them settings, Manual as option
// 1, version 7), so an edit here has to be followed through them.
const QByteArray kDefinition = R"XML(<?xml version="1.0" encoding="UTF-8" ?>
<mavlinkcamera>
    <definition version="7">
        <model>Survey Cam</model>
        <vendor>Acme Imaging</vendor>
    </definition>
    <parameters>
        <parameter name="CAM_MODE" type="uint32" default="1" control="0">
            <description>Camera Mode</description>
            <options>
                <option name="Photo" value="0" />
                <option name="Video" value="1" />
            </options>
        </parameter>
        <parameter name="CAM_EXPMODE" type="uint32" default="0">
            <description>Exposure Mode</description>
            <updates>
                <update>CAM_SHUTTERSPD</update>
            </updates>
            <options>
                <option name="Auto" value="0">
                    <exclusions>
                        <exclude>CAM_SHUTTERSPD</exclude>
                    </exclusions>
                </option>
                <option name="Manual" value="1">
                    <parameterranges>
                        <parameterrange parameter="CAM_SHUTTERSPD" condition="CAM_MODE=0">
                            <roption name="1/100" value="0.01" />
                            <roption name="1/50" value="0.02" />
                        </parameterrange>
                    </parameterranges>
                </option>
            </options>
        </parameter>
        <parameter name="CAM_SHUTTERSPD" type="float" default="0.01" control="false">
            <description>Shutter Speed</description>
            <options>
                <option name="1/100" value="0.01" />
                <option name="1/50" value="0.02" />
                <option name="1/25" value="0.04" />
            </options>
        </parameter>
        <parameter name="CAM_EV" type="float" default="0" min="-2" max="2" step="0.5" decimalPlaces="1" unit="EV">
            <description>Exposure Compensation</description>
        </parameter>
    </parameters>
    <localization>
        <locale name="de">
            <strings original="Exposure Mode" translated="Belichtung (de)" />
        </locale>
        <locale name="de_DE">
            <strings original="Exposure Mode" translated="Belichtungsmodus" />
            <strings original="Manual" translated="Manuell" />
            <strings original="CAM_EV" translated="KAMERA_EV" />
        </locale>
    </localization>
</mavlinkcamera>
)XML";

// Wraps the given XML in a document whose identity is valid, so a fault that the parser reports
// must come from the parameters. The text goes in as it is, without escaping.
QByteArray withParameters(const QByteArray &parameters)
{
    return QByteArray(R"XML(<?xml version="1.0"?><mavlinkcamera><definition version="1"><model>M</model><vendor>V</vendor></definition><parameters>)XML")
           + parameters + QByteArray("</parameters></mavlinkcamera>");
}

// Linear search by exact, case-sensitive name. The result points into the list the definition
// hands out and is not a copy, so the definition has to outlive it. Callers check for null before
// they read a field.
const CameraDefinition::Parameter *parameterNamed(const CameraDefinition &definition, const QString &name)
{
    for (const CameraDefinition::Parameter &parameter : definition.parameters()) {
        if (parameter.name == name) {
            return &parameter;
        }
    }
    return nullptr;
}

// A local HTTPS server on a free loopback port, serving a folder; logs the paths asked for.
class HttpsServer
{
public:
    // A failed QVERIFY returns from the test function at once, so the destructor is what ends the
    // Python process on that path.
    ~HttpsServer() { stop(); }

    // Blocks until the server can take connections, then leaves its port in the port field. The
    // script changes its working directory before it loads the certificate, so the certificate and
    // key paths must be absolute.
    bool start(const QString &folder, const QString &certificate, const QString &key)
    {
        // Binding to port 0 lets the system pick a free port, which the script prints. That print
        // has to be flushed, because output to a pipe is buffered and the reader would wait in
        // vain. The handler replaces the usual log text with a bare line of "GET " and the path,
        // which is the form requests() counts.
        static const char *script = R"XML(
import http.server, ssl, sys, os
os.chdir(sys.argv[1])
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, fmt, *args):
        sys.stderr.write("GET " + self.path + "\n")
        sys.stderr.flush()
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[2], sys.argv[3])
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)XML";
        // With -c, Python puts "-c" itself in sys.argv[0], so the folder, certificate and key
        // arrive as arguments 1, 2 and 3 in this order.
        _process.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), folder, certificate, key});
        if (!_process.waitForStarted(30000)) {
            return false;
        }
        // The server prints its port once it listens.
        while (!_process.canReadLine()) {
            // Data may arrive before the line is complete, so the outer loop asks for a full line
            // and not just for some bytes. If Python exits early, for example on a bad
            // certificate, the wait fails and so does the start.
            if (!_process.waitForReadyRead(30000)) {
                return false;
            }
        }
        // toInt() gives 0 for text that is not a number, so unexpected output makes the start fail
        // instead of leaving a wrong port.
        port = _process.readLine().trimmed().toInt();
        return port > 0;
    }

    void stop()
    {
        // The script serves until it is killed. Waiting after the kill lets the process end before
        // the QProcess member is destroyed. With nothing running the call does nothing, so calling
        // it twice does no harm.
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            (void) _process.waitForFinished(10000);
        }
    }

    // Gives the total since the server started, not since the last call, so a test that expects
    // one more download expects the count to go up by one.
    int requests(const QString &path)
    {
        // Reading takes the bytes out of the process buffer, so they are gathered in _log; without
        // that, a second call would miss the earlier requests.
        _log += QString::fromUtf8(_process.readAllStandardError());
        // The line break in the pattern makes the path match to its end: "/camera.xml" does not
        // count a request for "/camera.xml.xz".
        return _log.count(QStringLiteral("GET ") + path + QLatin1Char('\n'));
    }

    int port = 0;

private:
    QProcess _process;
    QString _log;
};

// A plain HTTP server on loopback that answers every request with an endless-seeming definition
// of `bodyBytes`, written only as fast as the client reads it, and counts what it got to send.
class FloodingServer
{
public:
    // The connections are driven by signals in the test's own thread, so the server only makes
    // progress while the test runs its event loop, as the QTRY macros do. With announceSize false
    // the client gets no Content-Length and can tell the size only by counting what arrives.
    FloodingServer(qint64 bodyBytes, bool announceSize)
        : _bodyBytes(bodyBytes)
        , _announceSize(announceSize)
    {
        (void) QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this]() {
            // Several clients may be waiting when the signal comes, so the loop takes connections
            // until the queue gives null.
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                (void) QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() { _answer(socket); });
                (void) QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket]() { _feed(socket); });
                (void) QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // No port is passed, so the system picks a free one; port() is meaningful only after this has
    // succeeded.
    bool listen() { return _server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return _server.serverPort(); }
    qint64 sent() const { return _sent; }
    bool closedByClient() const { return _closed; }

private:
    void _answer(QTcpSocket *socket)
    {
        // Nothing is sent until the blank line that ends an HTTP request header has been seen.
        // Only one request is answered in the server's lifetime, since _sent and _closed describe
        // a single transfer.
        if (!socket->readAll().contains("\r\n\r\n") || _answered) {
            return;
        }
        _answered = true;
        // With "Connection: close" the end of the connection marks the end of the body, which
        // keeps the answer valid HTTP when no length is given.
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nConnection: close\r\n";
        if (_announceSize) {
            head += "Content-Length: " + QByteArray::number(_bodyBytes) + "\r\n";
        }
        (void) socket->write(head + "\r\n");
        (void) QObject::connect(socket, &QTcpSocket::disconnected, socket, [this]() { _closed = true; });
        // The first call starts the flow; after that, each bytesWritten signal calls _feed again
        // as the buffer drains.
        _feed(socket);
    }

    // Keeps no more than a chunk waiting in this side's buffer: what was sent is what the
    // client's side took.
    void _feed(QTcpSocket *socket)
    {
        static const QByteArray chunk(64 * 1024, ' ');
        // The loop pauses once a full chunk is waiting, so a client that stops reading also stops
        // the count. The state check ends it when the client has closed the connection, since
        // writing then would add bytes that nobody takes.
        while (_answered && (_sent < _bodyBytes) && (socket->bytesToWrite() < chunk.size()) && (socket->state() == QAbstractSocket::ConnectedState)) {
            // The last part is cut to fit: 40,000,000 bytes are 610 chunks of 65,536 plus a rest
            // of 23,040, so _sent ends exactly on _bodyBytes.
            const qint64 part = qMin<qint64>(chunk.size(), _bodyBytes - _sent);
            (void) socket->write(chunk.constData(), part);
            // Counts bytes handed to the socket, including those still in its buffer, so the
            // figure can be somewhat above what the client has read.
            _sent += part;
        }
        // Reached only when the whole body has been handed over. disconnectFromHost() still writes
        // out what is buffered before it closes, so the tail is not lost.
        if (_sent >= _bodyBytes) {
            socket->disconnectFromHost();
        }
    }

    QTcpServer _server;
    qint64 _bodyBytes = 0;
    bool _announceSize = false;
    bool _answered = false;
    bool _closed = false;
    qint64 _sent = 0;
};

// Runs a program to its end and reports whether it succeeded. A program that is not installed
// fails the wait, and a crash is told apart before the exit code is read, because the code means
// nothing after one.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && (process.exitStatus() == QProcess::NormalExit) && (process.exitCode() == 0);
}

bool makeCertificate(const QString &folder, const QString &name)
{
    return run(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                           QStringLiteral("-nodes"), QStringLiteral("-keyout"), folder + QLatin1Char('/') + name + QStringLiteral(".key"),
                                           QStringLiteral("-out"), folder + QLatin1Char('/') + name + QStringLiteral(".pem"), QStringLiteral("-days"),
                                           QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                                           QStringLiteral("subjectAltName=IP:127.0.0.1")});
}

// One simulated connection: a linked vehicle with scripted commands, an FTP server and a camera
// that announces the given definition address. The raw pointers come from the install calls and
// are not deleted here. A test that connects twice lets the first station go out of scope and
// calls resetStation() before it makes the next.
struct DefinitionStation
{
    LinkedVehicle linked;
    ScriptedVehicleCamera *camera = nullptr;
    ScriptedVehicleFtp *ftp = nullptr;

    // The order matters: commands and FTP files are in place before the camera exists, and the
    // camera is silent while its information is filled in. A false result means the link did not
    // start, and then camera and ftp are still null.
    bool start(const QByteArray &uri, uint16_t definitionVersion = 7, const QMap<QString, QByteArray> &files = {})
    {
        ScriptedVehicle::Options options;
        options.heartbeatIntervalMs = 200;
        if (!linked.start(options)) {
            return false;
        }
        ScriptedVehicleCommands::install(*linked.scripted);
        ftp = ScriptedVehicleFtp::install(*linked.scripted);
        // In place before the camera announces where its definition is.
        ftp->files = files;
        linked.vehicle->mavCommandQueue()->setTiming(50, 300, 300);
        linked.vehicle->requestMessageCoordinator()->setMessageWaitTimeout(300);
        announceConnectComplete(linked.vehicle);
        camera = ScriptedVehicleCamera::install(*linked.scripted);
        // Heartbeats stay off until the address and version are set; otherwise the camera could be
        // discovered and asked for its information while the fields still hold other values.
        camera->setHeartbeatInterval(0);
        // The field has a fixed size. qstrncpy cuts a longer address and always ends it with a
        // null byte.
        qstrncpy(camera->information().cam_definition_uri, uri.constData(), sizeof(camera->information().cam_definition_uri));
        camera->information().cam_definition_version = definitionVersion;
        camera->setHeartbeatInterval(100);
        camera->sendHeartbeat();
        return true;
    }

    // Null until the manager exists and its current camera is a VehicleCameraControl. Discovery
    // goes on in the event loop after start() has returned, so tests poll this with
    // QTRY_VERIFY_WITH_TIMEOUT before they use the pointer.
    VehicleCameraControl *realCamera() const
    {
        MOXCameraManager *manager = linked.vehicle ? MOXCameraManager::forVehicle(linked.vehicle) : nullptr;
        return manager ? qobject_cast<VehicleCameraControl *>(manager->currentCameraInstance()) : nullptr;
    }
};

} // namespace CameraDefinitionTestSupport

using namespace CameraDefinitionTestSupport;

// The slots share one temporary folder, filled once by initTestCase() and laid out as a save
// folder for the application and a web folder for the servers. Tests that load a definition
// through a camera first delete the Parameters folder, so no row finds a cache file left by
// another.
class CameraDefinitionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this after every data row, when the stations local to the test have already
    // been destroyed.
    void cleanup() { QVERIFY(resetStation()); }

    void cacheName_data();
    void cacheName();
    void readsDefinition();
    void localization_data();
    void localization();
    void malformedDefinitions_data();
    void malformedDefinitions();
    void httpsDownloadAndCache_data();
    void httpsDownloadAndCache();
    void untrustedServerGivesBasicCamera();
    void oversizedDownloadStopsAtTheLimit_data();
    void oversizedDownloadStopsAtTheLimit();
    void ftpDownload_data();
    void ftpDownload();
    void badDefinitionKeepsBasicCamera_data();
    void badDefinitionKeepsBasicCamera();

private:
    QTemporaryDir _dir;
    QString _saveDir;
    QString _webDir;
    // Where the application is expected to put its cache files. It is not created here, so its
    // appearance is the application's work.
    QString _parametersDir;
};

// If a check fails here, Qt Test runs none of the test functions. A machine without openssl, xz or
// sh therefore stops at this point and not in the middle of a download test.
void CameraDefinitionTest::initTestCase()
{
    initApplication("tst_CameraDefinition");
    CameraTiming::setScale(0.05);
    QVERIFY(_dir.isValid());
    _saveDir = _dir.filePath(QStringLiteral("save"));
    _webDir = _dir.filePath(QStringLiteral("web"));
    _parametersDir = _saveDir + QStringLiteral("/Parameters");
    QVERIFY(QDir().mkpath(_saveDir) && QDir().mkpath(_webDir));
    // Sends the application's files into the temporary folder, so the cache is isolated from the
    // user's own; the tests compare the cache file's folder with _parametersDir.
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_saveDir);

    // The served files: plain, xz and lzma (made with xz-utils), and a definition that is not XML.
    QFile plain(_webDir + QStringLiteral("/camera.xml"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    // write() returns the number of bytes taken, so the comparison also catches a short write.
    QVERIFY(plain.write(kDefinition) == kDefinition.size());
    // Closing flushes the file; the copy and the shell command below read it from disk and would
    // otherwise see missing or partial contents.
    plain.close();
    QVERIFY(QFile::copy(plain.fileName(), _webDir + QStringLiteral("/camera2.xml")));
    // Both compressions write to standard output, so camera.xml itself stays. The commands are
    // chained with &&, so a failure in either gives a non-zero exit code, which run() reports.
    QVERIFY(run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd '%1' && xz -k -c camera.xml > camera.xml.xz && xz --format=lzma -k -c camera.xml > camera.xml.lzma").arg(_webDir)}));
    QVERIFY(makeCertificate(_dir.path(), QStringLiteral("trusted")));
    // Made in the same way as the first but never added to the trusted certificates below; that is
    // the only difference between the two servers.
    QVERIFY(makeCertificate(_dir.path(), QStringLiteral("untrusted")));

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(_dir.filePath(QStringLiteral("trusted.pem")));
    // fromPath() gives an empty list for a missing or unreadable file, which would otherwise show
    // up much later as a refused download.
    QCOMPARE(certificates.count(), 1);
    configuration.addCaCertificates(certificates);
    // The changed copy takes effect only when it is set as the default, and that must happen
    // before a connection is made. The system's own certificates stay trusted, as the new one is
    // added to them.
    QSslConfiguration::setDefaultConfiguration(configuration);
}

// Between prefix and suffix stands a digest that the rows leave open. The suffix is the version,
// padded to at least three digits and not cut when it is longer: 5 gives "_005" and 1234 gives
// "_1234".
void CameraDefinitionTest::cacheName_data()
{
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");

    QTest::newRow("spaces and slash") << "Acme Imaging" << "X/1" << 5 << "Acme_Imaging_X_1_" << "_005";
    QTest::newRow("four digits") << "Acme Imaging" << "X/1" << 1234 << "Acme_Imaging_X_1_" << "_1234";
    // Dots at the ends are dropped, so nothing is left of "...." and "unknown" takes its place,
    // the same as for an empty name.
    QTest::newRow("only dots") << "...." << "M" << 0 << "unknown_M_" << "_000";
    // The three letters become three underscores and the separator adds a fourth, while ".cam."
    // loses its outer dots: "___" + "_" + "cam" + "_".
    QTest::newRow("non-ASCII letters") << QString::fromUtf8("Ääö") << ".cam." << 12 << "____cam_" << "_012";
    QTest::newRow("empty") << "" << "" << 3 << "unknown_unknown_" << "_003";
}

void CameraDefinitionTest::cacheName()
{
    QFETCH(QString, vendor);
    QFETCH(QString, model);
    QFETCH(int, version);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);

    const QString name = VehicleCameraControl::cameraDefinitionCacheName(vendor, model, version);
    QVERIFY2(name.startsWith(prefix) && name.endsWith(suffix), qPrintable(name));
    // Cuts out what lies between the expected ends. For "unknown_M_" (10 characters) and "_000"
    // (4), a name of 22 characters leaves 8, which must all be lower-case hex digits.
    const QString digest = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(digest).hasMatch(), qPrintable(digest));
    // The digest tells apart names that sanitise alike.
    QVERIFY(VehicleCameraControl::cameraDefinitionCacheName(vendor + QStringLiteral("?"), model, version) != name);
}

void CameraDefinitionTest::readsDefinition()
{
    CameraDefinition definition;
    QVERIFY2(definition.parse(kDefinition), qPrintable(definition.errorString()));
    QCOMPARE(definition.version(), 7);
    QCOMPARE(definition.model(), QStringLiteral("Survey Cam"));
    QCOMPARE(definition.vendor(), QStringLiteral("Acme Imaging"));
    // control "0" leaves a setting out; "false" is not "0" and counts as control.
    QCOMPARE(definition.settings(), (QStringList{"CAM_EXPMODE", "CAM_SHUTTERSPD", "CAM_EV"}));
    // All four parameters are kept, CAM_MODE included; leaving control out only takes a name off
    // the settings list.
    QCOMPARE(definition.parameters().count(), 4);

    const CameraDefinition::Parameter *exposure = parameterNamed(definition, QStringLiteral("CAM_EXPMODE"));
    QVERIFY(exposure);
    QCOMPARE(exposure->updates, QStringList{"CAM_SHUTTERSPD"});
    QCOMPARE(exposure->options.count(), 2);
    QCOMPARE(exposure->options.at(0).exclusions, QStringList{"CAM_SHUTTERSPD"});
    // Option 1 is Manual, the only option with a range. Its names and values are parallel lists,
    // so entry 0 of one belongs to entry 0 of the other.
    QCOMPARE(exposure->options.at(1).ranges.count(), 1);
    const CameraDefinition::Range &range = exposure->options.at(1).ranges.first();
    QCOMPARE(range.target, QStringLiteral("CAM_SHUTTERSPD"));
    QCOMPARE(range.condition, QStringLiteral("CAM_MODE=0"));
    QCOMPARE(range.names, (QStringList{"1/100", "1/50"}));
    QCOMPARE(range.values, (QStringList{"0.01", "0.02"}));

    const CameraDefinition::Parameter *ev = parameterNamed(definition, QStringLiteral("CAM_EV"));
    QVERIFY(ev);
    // Limits are held as the text in the file; the download test below checks them as numbers once
    // they have become facts.
    QCOMPARE(ev->min, QStringLiteral("-2"));
    QCOMPARE(ev->step, QStringLiteral("0.5"));
    QCOMPARE(ev->unit, QStringLiteral("EV"));
}

void CameraDefinitionTest::localization_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("manualName");

    QTest::newRow("no translation for en_us") << "en_us" << "Exposure Mode" << "Manual";
    // The block is called "de_DE" in the definition, so this row also shows that letter case does
    // not matter in the match.
    QTest::newRow("exact") << "de_de" << "Belichtungsmodus" << "Manuell";
    // de_AT has no block: the language pass takes de_DE, never the bare "de".
    QTest::newRow("language pass") << "de_at" << "Belichtungsmodus" << "Manuell";
    QTest::newRow("no match") << "fr_fr" << "Exposure Mode" << "Manual";
}

void CameraDefinitionTest::localization()
{
    QFETCH(QString, locale);
    QFETCH(QString, description);
    QFETCH(QString, manualName);

    CameraDefinition definition;
    QVERIFY(definition.parse(kDefinition, locale));
    const CameraDefinition::Parameter *exposure = parameterNamed(definition, QStringLiteral("CAM_EXPMODE"));
    QVERIFY(exposure);
    QCOMPARE(exposure->description, description);
    QCOMPARE(exposure->options.at(1).name, manualName);
    // A translation whose original is a setting name leaves the name (the id sent to the camera) alone.
    QVERIFY(parameterNamed(definition, QStringLiteral("CAM_EV")));
    // The definition offers "KAMERA_EV" as a translation of this name, so a translator that
    // touched names would show up here.
    QCOMPARE(definition.settings().last(), QStringLiteral("CAM_EV"));
}

// The columns say how far reading got before the fault. The settings list can be longer than the
// parameter list, because a parameter's name is listed before its type, description and options
// are checked.
void CameraDefinitionTest::malformedDefinitions_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("identity");
    QTest::addColumn<int>("parameters"); // read before the fault
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("error");

    const QByteArray good = R"XML(<parameter name="A" type="int32"><description>a</description></parameter>)XML";
    QTest::newRow("not XML") << QByteArray("this is not xml <") << false << 0 << QStringList() << "Unable to parse";
    // White space after the root element is legal XML, so the document is well formed and only its
    // size, one full limit of spaces plus the text before them, can be the reason for refusing it.
    QTest::newRow("too large") << (withParameters(good) + QByteArray(CameraDefinition::maxDefinitionBytes, ' ')) << false << 0 << QStringList()
                               << "too large";
    QTest::newRow("document type with entity")
        << QByteArray(R"XML(<?xml version="1.0"?><!DOCTYPE d [<!ENTITY x "xxxxxxxx">]><mavlinkcamera><definition version="1"><model>&x;</model><vendor>V</vendor></definition></mavlinkcamera>)XML")
        << false << 0 << QStringList() << "document type";
    QTest::newRow("external entity")
        << QByteArray(R"XML(<?xml version="1.0"?><!DOCTYPE d SYSTEM "file:///etc/passwd"><mavlinkcamera/>)XML") << false << 0 << QStringList()
        << "document type";
    QTest::newRow("no vendor") << QByteArray(R"XML(<c><definition version="1"><model>M</model></definition><parameters/></c>)XML") << false << 0
                               << QStringList() << "camera constants";
    QTest::newRow("vendor not a direct child")
        << QByteArray(R"XML(<c><definition version="1"><model>M</model><x><vendor>V</vendor></x></definition></c>)XML") << false << 0 << QStringList()
        << "camera constants";
    // The root is called "c" here and the identity is still read, so the root element's name is
    // not checked. With the parameters missing, the parse fails but keeps model and vendor.
    QTest::newRow("no parameters") << QByteArray(R"XML(<c><definition version="1"><model>M</model><vendor>V</vendor></definition></c>)XML") << true << 0
                                   << QStringList() << "No parameters";
    QTest::newRow("empty parameters") << withParameters(QByteArray()) << true << 0 << QStringList() << "No parameters";
    // One missing name empties the result, even though the valid parameter A comes first; compare
    // the next row, where a later fault keeps A.
    QTest::newRow("parameter without name") << withParameters(good + R"XML(<parameter type="int32"><description>b</description></parameter>)XML")
                                            << true << 0 << QStringList() << "missing parameter name";
    QTest::newRow("missing type keeps the ones before") << withParameters(good + R"XML(<parameter name="B"><description>b</description></parameter>)XML")
                                                        << true << 1 << QStringList{"A", "B"} << "B missing parameter type";
    // The description sits one level too deep. Only a direct child counts, as with the vendor
    // above.
    QTest::newRow("missing description") << withParameters(R"XML(<parameter name="B" type="int32"><x><description>b</description></x></parameter>)XML")
                                         << true << 0 << QStringList{"B"} << "B missing parameter description";
    QTest::newRow("option without value")
        << withParameters(R"XML(<parameter name="B" type="int32"><description>b</description><options><option name="o"/></options></parameter>)XML")
        << true << 0 << QStringList{"B"} << "Malformed value for parameter B";
    // The inner option is complete, so the missing parameter attribute of the range is the only
    // fault.
    QTest::newRow("range without target")
        << withParameters(R"XML(<parameter name="B" type="int32"><description>b</description><options><option name="o" value="1"><parameterranges><parameterrange><roption name="r" value="1"/></parameterrange></parameterranges></option></options></parameter>)XML")
        << true << 0 << QStringList{"B"} << "Malformed option range for parameter B";
    // The empty error text marks this as the one row that must parse: the contradiction is logged,
    // and both flags are kept.
    QTest::newRow("read only and write only")
        << withParameters(R"XML(<parameter name="B" type="int32" readonly="1" writeonly="1"><description>b</description></parameter>)XML") << true << 1
        << QStringList{"B"} << QString();
}

void CameraDefinitionTest::malformedDefinitions()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, identity);
    QFETCH(int, parameters);
    QFETCH(QStringList, settings);
    QFETCH(QString, error);

    // Must be in place before the parse, since the warning checked at the end is logged during it.
    TestLogCapture log;
    CameraDefinition definition;
    QCOMPARE(definition.parse(bytes), error.isEmpty());
    QCOMPARE(definition.identityRead(), identity);
    QCOMPARE(definition.parameters().count(), parameters);
    QCOMPARE(definition.settings(), settings);
    if (!error.isEmpty()) {
        QVERIFY2(definition.errorString().contains(error), qPrintable(definition.errorString()));
    } else {
        // This branch is written for the single row without an error; another valid row added to
        // the table would have to meet these checks as well.
        QVERIFY(definition.parameters().first().readOnly && definition.parameters().first().writeOnly);
        QVERIFY(log.contains(QStringLiteral("cannot be both read only and write only")));
    }
}

void CameraDefinitionTest::httpsDownloadAndCache_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xml") << "camera.xml";
    QTest::newRow("xz") << "camera.xml.xz";
    QTest::newRow("lzma") << "camera.xml.lzma";
}

void CameraDefinitionTest::httpsDownloadAndCache()
{
    QFETCH(QString, file);
    // The three rows announce the same vendor, model and version and so share one cache name.
    // Without this, the second row would read the first row's file and never test its own
    // compression.
    QDir(_parametersDir).removeRecursively();

    HttpsServer server;
    QVERIFY(server.start(_webDir, _dir.filePath(QStringLiteral("trusted.pem")), _dir.filePath(QStringLiteral("trusted.key"))));
    const QByteArray uri = QStringLiteral("https://127.0.0.1:%1/%2").arg(server.port).arg(file).toUtf8();

    // Declared outside the blocks so that the second connection can be compared with the first.
    QString cacheFile;
    {
        DefinitionStation station;
        QVERIFY(station.start(uri));
        QTRY_VERIFY_WITH_TIMEOUT(station.realCamera() && !station.realCamera()->isBasic(), 20000);
        VehicleCameraControl *camera = station.realCamera();
        QCOMPARE(camera->activeSettings(), (QStringList{"CAM_EXPMODE", "CAM_SHUTTERSPD", "CAM_EV"}));
        QVERIFY(camera->factNames().contains(QStringLiteral("CAM_MODE")));
        Fact *shutter = camera->getFact(QStringLiteral("CAM_SHUTTERSPD"));
        QVERIFY(shutter);
        // All three speeds are offered: the exposure default is Auto, so the range of two speeds
        // that belongs to Manual is not in force.
        QCOMPARE(shutter->enumStrings(), (QStringList{"1/100", "1/50", "1/25"}));
        QCOMPARE(shutter->rawValue().toFloat(), 0.01f);
        Fact *ev = camera->getFact(QStringLiteral("CAM_EV"));
        QCOMPARE(ev->rawMin().toDouble(), -2.0);
        QCOMPARE(ev->rawMax().toDouble(), 2.0);
        QCOMPARE(camera->updatesFor(QStringLiteral("CAM_EXPMODE")), QStringList{"CAM_SHUTTERSPD"});
        QCOMPARE(server.requests(QLatin1Char('/') + file), 1);

        // The cache file appears in "Parameters" under the sanitised name, holding the plain definition.
        cacheFile = camera->cacheFile();
        QCOMPARE(QFileInfo(cacheFile).absolutePath(), QFileInfo(_parametersDir).absoluteFilePath());
        const QString cameraVendor = QString::fromUtf8(reinterpret_cast<const char *>(station.camera->information().vendor_name));
        const QString cameraModel = QString::fromUtf8(reinterpret_cast<const char *>(station.camera->information().model_name));
        // The file is named after the identity in the camera's information message, not the one in
        // the definition; that name has to be known before the definition has been read.
        QCOMPARE(QFileInfo(cacheFile).fileName(), VehicleCameraControl::cameraDefinitionCacheName(cameraVendor, cameraModel, 7) + QStringLiteral(".xml"));
        QVERIFY(QFileInfo(cacheFile).fileName().endsWith(QStringLiteral("_007.xml")));
        // The definition's own identity replaces the announced one.
        QCOMPARE(camera->vendor(), QStringLiteral("Acme Imaging"));
        QCOMPARE(camera->version(), 7);
        QFile cached(cacheFile);
        QVERIFY(cached.open(QIODevice::ReadOnly));
        // The first 40 bytes are the XML declaration with its line break, so a file that was still
        // compressed would not match.
        QVERIFY(cached.readAll().startsWith(kDefinition.left(40)));
    }
    QVERIFY(resetStation());

    {
        // The next connection reads the cache and asks the server for nothing.
        DefinitionStation station;
        QVERIFY(station.start(uri));
        QTRY_VERIFY_WITH_TIMEOUT(station.realCamera() && !station.realCamera()->isBasic(), 20000);
        QVERIFY(station.realCamera()->definitionFromCache());
        QCOMPARE(station.realCamera()->cacheFile(), cacheFile);
        // Still 1 in total, the request made by the first connection.
        QCOMPARE(server.requests(QLatin1Char('/') + file), 1);
    }
    QVERIFY(resetStation());

    {
        // A higher definition version is another cache name: downloaded again.
        DefinitionStation station;
        // Only the announced version changes. The served file still says 7, yet the cache name
        // ends in 008, so it follows the announcement.
        QVERIFY(station.start(uri, 8));
        QTRY_VERIFY_WITH_TIMEOUT(station.realCamera() && !station.realCamera()->isBasic(), 20000);
        QVERIFY(!station.realCamera()->definitionFromCache());
        QVERIFY(station.realCamera()->cacheFile().endsWith(QStringLiteral("_008.xml")));
        QCOMPARE(server.requests(QLatin1Char('/') + file), 2);
    }
}

void CameraDefinitionTest::untrustedServerGivesBasicCamera()
{
    QDir(_parametersDir).removeRecursively();
    HttpsServer server;
    QVERIFY(server.start(_webDir, _dir.filePath(QStringLiteral("untrusted.pem")), _dir.filePath(QStringLiteral("untrusted.key"))));

    TestLogCapture log;
    DefinitionStation station;
    QVERIFY(station.start(QStringLiteral("https://127.0.0.1:%1/camera2.xml").arg(server.port).toUtf8()));
    // Waits for paramComplete() and not for a loaded definition, because the camera is expected to
    // finish its setup without one.
    QTRY_VERIFY_WITH_TIMEOUT(station.realCamera() && station.realCamera()->paramComplete(), 20000);
    QVERIFY(station.realCamera()->isBasic());
    QVERIFY(log.contains(QStringLiteral("download error")));
    QVERIFY(!QFile::exists(station.realCamera()->cacheFile()));
    // Still a working camera: it is polled like any other.
    QTRY_VERIFY_WITH_TIMEOUT(station.camera->requestCount(MAVLINK_MSG_ID_CAMERA_SETTINGS) > 0, 20000);
}

void CameraDefinitionTest::oversizedDownloadStopsAtTheLimit_data()
{
    QTest::addColumn<bool>("announceSize");
    QTest::newRow("size announced") << true;
    QTest::newRow("size not announced") << false;
}

void CameraDefinitionTest::oversizedDownloadStopsAtTheLimit()
{
    // A 40 MB definition: the download ends near the 4 MiB limit, not after the whole file, and
    // the camera works on as a basic one.
    QFETCH(bool, announceSize);
    QDir(_parametersDir).removeRecursively();
    // In bytes this is well above the bound checked below: 4 MiB plus 12 MiB is 16,777,216, so a
    // client that took the whole file could not pass.
    constexpr qint64 fileBytes = 40 * 1000 * 1000;
    // Created before the station and therefore destroyed after it, so the server is still there
    // while the camera shuts down.
    FloodingServer server(fileBytes, announceSize);
    QVERIFY(server.listen());
    TestLogCapture log;
    DefinitionStation station;
    QVERIFY(station.start(QStringLiteral("http://127.0.0.1:%1/huge.xml").arg(server.port()).toUtf8()));
    QTRY_VERIFY_WITH_TIMEOUT(station.realCamera() && station.realCamera()->paramComplete(), 30000);
    QVERIFY(station.realCamera()->isBasic());
    // The flag is also set when the server closes after the last byte; the check on the amount
    // sent is what rules that case out.
    QTRY_VERIFY_WITH_TIMEOUT(server.closedByClient(), 10000);
    // The limit plus what the socket buffers on both sides hold at most.
    QVERIFY2(server.sent() < CameraDefinition::maxDefinitionBytes + 12 * 1024 * 1024, qPrintable(QString::number(server.sent())));
    QVERIFY(log.contains(QStringLiteral("larger than")));
}

// localSuffix always starts with ".xml", which the cache file's own name already ends in. The
// upper-case row expects a lower-case suffix on disk.
void CameraDefinitionTest::ftpDownload_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("localSuffix");
    QTest::newRow("plain") << "/camera.xml" << ".xml";
    QTest::newRow("xz, upper-case suffix") << "/camera.XZ" << ".xml.xz";
    QTest::newRow("lzma") << "/camera.lzma" << ".xml.lzma";
}

void CameraDefinitionTest::ftpDownload()
{
    QFETCH(QString, remote);
    QFETCH(QString, localSuffix);
    QDir(_parametersDir).removeRecursively();

    // The suffix picks which prepared file stands behind the remote path. The comparison is case
    // sensitive, so ".XZ" has to be written as in the data row.
    QFile source(_webDir + (remote.endsWith(QStringLiteral(".xml")) ? QStringLiteral("/camera.xml")
                                                                      : remote.endsWith(QStringLiteral(".XZ")) ? QStringLiteral("/camera.xml.xz")
                                                                                                               : QStringLiteral("/camera.xml.lzma")));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();

    DefinitionStation station;
    // The vehicle's own FTP server (component 1) holds the file.
    QVERIFY(station.start(QStringLiteral("mftp://[;comp=1]%1").arg(remote).toUtf8(), 7, {{remote, bytes}}));
    QTRY_VERIFY_WITH_TIMEOUT(station.realCamera() && !station.realCamera()->isBasic(), 30000);
    VehicleCameraControl *camera = station.realCamera();
    QCOMPARE(camera->activeSettings().count(), 3);
    // Downloaded under the cache name with the address's compression suffix, read as the plain cache file.
    QVERIFY2(QFile::exists(camera->cacheFile()), qPrintable(camera->cacheFile()));
    // mid(4) drops ".xml": ".xml.xz" leaves ".xz", giving a name that ends in "_007.xml.xz". For
    // the plain row nothing is left, and this is the same file as above.
    QVERIFY(QFile::exists(camera->cacheFile() + localSuffix.mid(4)));
    QCOMPARE(QFileInfo(camera->cacheFile()).absolutePath(), QFileInfo(_parametersDir).absoluteFilePath());
}

void CameraDefinitionTest::badDefinitionKeepsBasicCamera_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("basic");
    QTest::addColumn<int>("facts");

    QTest::newRow("not XML") << QByteArray("<<<") << true << 0;
    QTest::newRow("entity") << QByteArray(R"XML(<?xml version="1.0"?><!DOCTYPE d [<!ENTITY x "x">]><c>&x;</c>)XML") << true << 0;
    // An unknown type stops the loading: the settings list stands, no facts were made.
    QTest::newRow("unknown type")
        << withParameters(R"XML(<parameter name="A" type="complex128"><description>a</description></parameter>)XML") << false << 0;
}

void CameraDefinitionTest::badDefinitionKeepsBasicCamera()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, basic);
    QFETCH(int, facts);
    QDir(_parametersDir).removeRecursively();

    DefinitionStation station;
    QVERIFY(station.start("mftp://[;comp=1]/bad.xml", 7, {{QStringLiteral("/bad.xml"), contents}}));
    QTRY_VERIFY_WITH_TIMEOUT(station.realCamera(), 20000);
    VehicleCameraControl *camera = station.realCamera();
    // The conditions are polled together and must hold at the same moment. Waiting for a settings
    // request as well makes sure that the camera has gone on to being polled, so the checks below
    // do not run on one that has only just been created.
    QTRY_VERIFY_WITH_TIMEOUT(camera->activeSettings().isEmpty() && (camera->isBasic() == basic) && (station.camera->requestCount(MAVLINK_MSG_ID_CAMERA_SETTINGS) > 0), 30000);
    QCOMPARE(camera->factNames().count(), facts);
    // Nothing unusable is kept for the next connection.
    QVERIFY(!QFile::exists(camera->cacheFile()));
}

// Supplies main(), which creates the application object and runs the test slots. The moc file is
// included after it because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(CameraDefinitionTest)
#include "tst_CameraDefinition.moc"
