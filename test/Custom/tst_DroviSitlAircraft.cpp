// Simulated aircraft end to end: the component manifest's rules, the downloads into the cache
// from an HTTPS server on loopback, the session folder and its "session.json", and aircraft
// started through the runner program. The simulator is a stand-in script (a cached component
// like the real one) that starts the scripted vehicle on the announced TCP port; what it does is
// chosen per case through its environment.

#include "../Vehicle/VehicleTestSupport.h"
#include "DroviSitlComponents.h"
#include "DroviSitlStandIn.h"
#include "DroviSitlController.h"
#include "DroviSitlSession.h"
#include "HttpTestServer.h"
#include "MAVLinkProtocol.h"
#include "MultiVehicleManager.h"
#include "TCPLink.h"
#include "TestCertificate.h"
#include "Vehicle.h"
#include "VehicleLinkManager.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QSslConfiguration>
#include <QtTest/QSignalSpy>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/prctl.h>
#include <sys/types.h>

namespace {

using DroviSitlStandIn::componentContent;

// Holds the components of both models. One model uses seven of the nine: model 0 leaves out
// "ArduPlane" and "quadplane.parm", model 1 their counterparts, and the five libraries are shared.
const QStringList kNames = {"ArduCopter", "ArduPlane", "cygwin1", "cygstdc++-6", "cyggcc_s-seh-1", "cygiconv-2", "cygintl-8",
                            "copter.parm", "quadplane.parm"};

QJsonObject manifestEntry(const QString &name, const QUrl &url, qint64 bytes, const QByteArray &digest)
{
    // The digest comes in as raw bytes and is written as hex, so 32 bytes become 64 characters.
    return QJsonObject{{"name", name}, {"url", url.toString()}, {"bytes", bytes}, {"sha256", QString::fromLatin1(digest.toHex())}};
}

QByteArray sha256(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

// The keys of every object of a JSON text in the order they are written, one list per object
// in the order the objects close (so the outermost object comes last).
QList<QStringList> keysAsWritten(const QByteArray &json)
{
    QList<QStringList> closed;
    // A stack that grows and shrinks with the '{' entries of the containers list; arrays are
    // pushed there only. The innermost open object is therefore the last list here, even when
    // arrays lie between.
    QList<QStringList> open;     // keys of the objects being read
    QList<char> containers;      // '{' or '['
    QByteArray text;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (inString) {
            // The character after a backslash is skipped without being added to the text. An
            // escaped quote thus does not end the string, and a colon after it is still inside.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
                qsizetype next = i + 1;
                while ((next < json.size()) && QChar::isSpace(uchar(json.at(next)))) {
                    ++next;
                }
                // A string is a key if the next character that is not a space is a colon and the
                // innermost container is an object. In ["t:"] the colon belongs to the string and
                // a bracket follows, so nothing is recorded.
                if ((next < json.size()) && (json.at(next) == ':') && !containers.isEmpty() && (containers.constLast() == '{')) {
                    open.last().append(QString::fromUtf8(text));
                }
            } else {
                text.append(c);
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            text.clear();
        } else if ((c == '{') || (c == '[')) {
            containers.append(c);
            if (c == '{') {
                open.append(QStringList());
            }
        } else if ((c == '}') || (c == ']')) {
            // A closing bracket without an opening one gives an empty result, which matches no
            // expected list of keys. This also keeps takeLast() from being called on an empty
            // list.
            if (containers.isEmpty()) {
                return {};
            }
            if (containers.takeLast() == '{') {
                closed.append(open.takeLast());
            }
        }
    }
    return closed;
}

bool processAlive(qint64 pid)
{
    // Signal 0 delivers nothing and only asks whether the process exists. Numbers of 0 and below
    // are turned away first because kill() would take them as process groups; an empty pid file
    // reads as 0 and so counts as ended.
    if ((pid <= 0) || (::kill(pid_t(pid), 0) != 0)) {
        return false;
    }
    // A zombie has ended; it only waits to be reaped.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // The process can end between the two looks at it; without its entry under "/proc" it is gone.
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray line = stat.readAll();
    // The program name stands in parentheses and may itself contain spaces or a ')', so the last
    // one is searched for. In "42 (sleep) Z 1" it is at index 9 and the state letter at 11. A line
    // without any ')' counts as alive.
    const qsizetype afterName = line.lastIndexOf(')');
    return (afterName < 0) || (line.mid(afterName + 2, 1) != "Z");
}

} // namespace

class DroviSitlAircraftTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void manifestRules_data();
    void manifestRules();
    void startPositionsAndIds_data();
    void startPositionsAndIds();
    void sessionJsonShape();
    void downloadFailures_data();
    void downloadFailures();
    void stopDuringDownloadKeepsNoPartialFile();
    void fleetOfThreeConnectsFromTheCache();
    void localComponentsStartWithoutDownloads_data();
    void localComponentsStartWithoutDownloads();
    void startFailures_data();
    void startFailures();
    void foreignAircraftStopsTheStart();
    void killingTheStationEndsEverySimulator();

private:
    // An override takes the place of the whole entry of that name; names without one get an entry
    // that matches what the server sends.
    void _writeManifest(const QHash<QString, QJsonObject> &overrides = {});
    void _cacheAll();
    static QString _cached(const QString &name) { return DroviSitlComponents::cacheRoot() + QLatin1Char('/') + name; }
    static bool _allStopped(const DroviSitlController &controller);
    QList<qint64> _standInPids() const;
    QStringList _markedProcesses() const;
    bool _standInsGone() const;
    QByteArray _leftRunning() const;

    // Holds the manifest file that _writeManifest() rewrites, so the path given to the components
    // stays the same from case to case.
    QTemporaryDir _work;
    QTemporaryDir _certDir;
    HttpTestServer _server;
    // The default TLS settings from before the test certificate was added, put back by
    // cleanupTestCase().
    QSslConfiguration _previousSsl;
    std::unique_ptr<QTemporaryDir> _standIns;  // the stand-ins' process ids and their mark
};

void DroviSitlAircraftTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_DroviSitlAircraft");
    // Moves the locations QStandardPaths gives to its test folders, before init() first asks for
    // the cache root and removes it.
    QStandardPaths::setTestModeEnabled(true);
    QSslCertificate certificate;
    QSslKey key;
    QVERIFY2(TestCertificate::make(_certDir, certificate, key), "openssl is installed by tools/install-deps.sh");
    _previousSsl = QSslConfiguration::defaultConfiguration();
    QSslConfiguration ssl = _previousSsl;
    // The test certificate joins the authorities of the process-wide default, so connections that
    // use the default settings accept the loopback server. The old default is kept aside first,
    // because the change would otherwise outlast this test.
    ssl.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(ssl);
    QVERIFY(_server.listenTls(certificate, key));
    for (const QString &name : kNames) {
        _server.setRoute(QStringLiteral("/sitl/") + name, HttpTestServer::Response::ok(componentContent(name)));
    }
    const QString binaries = qEnvironmentVariable("MOX_TEST_BINARY_DIR");
    // The runner's path is built from this variable, so without it no aircraft could start;
    // failing here gives a clearer message than a timeout in each case.
    QVERIFY2(!binaries.isEmpty(), "run through ctest");
    DroviSitlSession::setRunnerPathForTesting(binaries + QStringLiteral("/src/main/DroviSitlRunner"));
    QVERIFY(QFile::exists(DroviSitlSession::runnerPath()));
}

void DroviSitlAircraftTest::init()
{
    // Starts each case with nothing cached, so that downloads really happen unless the case fills
    // the cache with _cacheAll().
    QVERIFY(QDir(DroviSitlComponents::cacheRoot()).removeRecursively());
    _writeManifest();
    qunsetenv("DROVI_TEST_SIMULATOR");
    // Replacing the pointer also deletes the previous case's folder with its pid files, so counts
    // start again at zero.
    _standIns = std::make_unique<QTemporaryDir>();
    QVERIFY(_standIns->isValid());
    const QString linger = _standIns->filePath(QStringLiteral("linger"));
    // A copy of "sleep" inside the folder: a process started from it by its full path has the
    // folder's path in its command line, which is what _markedProcesses() searches for.
    QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), linger));
    QVERIFY(QFile::setPermissions(linger, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    qputenv("DROVI_TEST_STAND_INS", _standIns->path().toUtf8());
}

void DroviSitlAircraftTest::cleanup()
{
    QVERIFY(VehicleTestSupport::resetStation());
}

void DroviSitlAircraftTest::cleanupTestCase()
{
    DroviSitlComponents::setManifestPathForTesting(QString());
    DroviSitlSession::setRunnerPathForTesting(QString());
    QSslConfiguration::setDefaultConfiguration(_previousSsl);
    (void) QDir(DroviSitlComponents::cacheRoot()).removeRecursively();
}

void DroviSitlAircraftTest::_writeManifest(const QHash<QString, QJsonObject> &overrides)
{
    QJsonArray entries;
    for (const QString &name : kNames) {
        const QByteArray content = componentContent(name);
        // Size and digest are computed from the same content that initTestCase() put on the
        // server's routes, so a download passes the check unless a case changes the route.
        entries.append(overrides.value(name, manifestEntry(name, _server.url(QStringLiteral("/sitl/") + name), content.size(), sha256(content))));
    }
    const QString path = _work.filePath(QStringLiteral("manifest.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(entries).toJson());
    // Closed before the path is handed over, so that a reader finds the whole text on disk and not
    // a part still in the buffer.
    file.close();
    DroviSitlComponents::setManifestPathForTesting(path);
}

// Fills the cache with content that matches the manifest of init(), so a start goes to the
// simulator without a download. It writes the files of both models; the one not asked for does no
// harm to the start.
void DroviSitlAircraftTest::_cacheAll()
{
    QVERIFY(QDir().mkpath(DroviSitlComponents::cacheRoot()));
    for (const QString &name : kNames) {
        QFile file(_cached(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(componentContent(name));
    }
}

QList<qint64> DroviSitlAircraftTest::_standInPids() const
{
    QList<qint64> pids;
    const QDir folder(_standIns->path());
    for (const QString &name : folder.entryList({QStringLiteral("*.pid")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            pids.append(file.readAll().trimmed().toLongLong());
        }
    }
    return pids;
}

QStringList DroviSitlAircraftTest::_markedProcesses() const
{
    QProcess pgrep;
    // With "-f" the pattern is matched against the whole command line, and "-a" prints that line
    // for the failure message. pgrep leaves itself out, although the path is among its own
    // arguments.
    pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-a"), QStringLiteral("-f"), _standIns->path()});
    if (!pgrep.waitForFinished(10000)) {
        // An unanswered search must not look like an empty one: this single line keeps
        // _standInsGone() false and appears in the message.
        return {QStringLiteral("pgrep did not answer")};
    }
    return QString::fromUtf8(pgrep.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool DroviSitlAircraftTest::_standInsGone() const
{
    const QList<qint64> pids = _standInPids();
    // Two independent looks are needed: the pid files cover the processes that recorded
    // themselves, and the command lines cover others started from the folder, such as children
    // that outlive their script.
    return std::none_of(pids.cbegin(), pids.cend(), processAlive) && _markedProcesses().isEmpty();
}

QByteArray DroviSitlAircraftTest::_leftRunning() const
{
    return _markedProcesses().join(QLatin1Char('\n')).toUtf8();
}

bool DroviSitlAircraftTest::_allStopped(const DroviSitlController &controller)
{
    // An empty list also counts as stopped, so callers that need aircraft to have existed check
    // for that separately, for example through _standInPids().
    for (const QVariant &entry : controller.aircraft()) {
        if (entry.toMap().value("state").toString() != QLatin1String("stopped")) {
            return false;
        }
    }
    return true;
}

void DroviSitlAircraftTest::manifestRules_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("components");

    const auto entry = [](const QString &name, const QString &url, double bytes, int digestBytes) {
        // The size is a double so that a fraction such as 10.5 can be written, and the digest
        // length is given in bytes: 31 bytes give 62 hex characters, two short of a SHA-256.
        return QJsonObject{{"name", name}, {"url", url}, {"bytes", bytes}, {"sha256", QString::fromLatin1(QByteArray(digestBytes, '\x11').toHex())}};
    };
    const auto manifest = [&](const QJsonObject &changed, const QString &replacing, int extra = 0, bool dropLibrary = false) {
        QJsonArray entries;
        for (const QString &name : kNames) {
            if (dropLibrary && name == QLatin1String("cygintl-8")) {
                continue;
            }
            // The changed entry takes the place of the one it replaces, so the number of entries
            // stays the same and only the altered field can decide the result. An empty name to
            // replace matches none of the names and leaves the manifest sound.
            entries.append(name == replacing ? changed : entry(name, QStringLiteral("https://example.invalid/%1").arg(name), 100, 32));
        }
        for (int i = 0; i < extra; ++i) {
            entries.append(entry(QStringLiteral("extra%1").arg(i), QStringLiteral("https://example.invalid/x"), 1, 32));
        }
        return QJsonDocument(entries).toJson();
    };
    using S = DroviSitlComponents::ManifestStatus;
    const QString https = QStringLiteral("https://example.invalid/f");
    QTest::newRow("sound, quadrotor") << manifest({}, QString()) << 0 << int(S::Ok) << 7;
    QTest::newRow("sound, quadplane") << manifest({}, QString()) << 1 << int(S::Ok) << 7;
    // The limit itself is allowed: 32 * 1024 * 1024 is 33554432, and one byte more is refused two
    // rows below.
    QTest::newRow("32 MiB accepted") << manifest(entry("cygwin1", https, 33554432, 32), "cygwin1") << 0 << int(S::Ok) << 7;
    QTest::newRow("bytes 0") << manifest(entry("cygwin1", https, 0, 32), "cygwin1") << 0 << int(S::Invalid) << 0;
    QTest::newRow("bytes over 32 MiB") << manifest(entry("cygwin1", https, 33554433, 32), "cygwin1") << 0 << int(S::Invalid) << 0;
    QTest::newRow("bytes not integral") << manifest(entry("cygwin1", https, 10.5, 32), "cygwin1") << 0 << int(S::Invalid) << 0;
    QTest::newRow("slash in name") << manifest(entry("a/cygwin1", https, 1, 32), "cygwin1") << 0 << int(S::Invalid) << 0;
    QTest::newRow("backslash in name") << manifest(entry("a\\cygwin1", https, 1, 32), "cygwin1") << 0 << int(S::Invalid) << 0;
    QTest::newRow("digest of 31 bytes") << manifest(entry("cygwin1", https, 1, 31), "cygwin1") << 0 << int(S::Invalid) << 0;
    QTest::newRow("http address") << manifest(entry("cygwin1", "http://example.invalid/f", 1, 32), "cygwin1") << 0 << int(S::Invalid) << 0;
    // An entry the model skips is not checked.
    QTest::newRow("skipped entry unchecked") << manifest(entry("ArduPlane", "http://x", 0, 1), "ArduPlane") << 0 << int(S::Ok) << 7;
    QTest::newRow("skipped entry checked for the other model") << manifest(entry("ArduPlane", "http://x", 0, 1), "ArduPlane") << 1
                                                              << int(S::Invalid) << 0;
    // With a wrong count the parsed components are still handed back, so their number can be
    // compared: nine names less "cygintl-8" and the two of the other model leave 6. An invalid
    // entry hands back none.
    QTest::newRow("six components") << manifest({}, QString(), 0, true) << 0 << int(S::WrongCount) << 6;
    // A name that belongs to neither model is not skipped but counted, which makes 7 + 1 = 8.
    QTest::newRow("eight components") << manifest({}, QString(), 1) << 0 << int(S::WrongCount) << 8;
    QTest::newRow("not an array") << QByteArray("{\"name\": 1}") << 0 << int(S::WrongCount) << 0;
    QTest::newRow("garbage") << QByteArray("\xff\xfe[[[") << 0 << int(S::WrongCount) << 0;
}

void DroviSitlAircraftTest::manifestRules()
{
    QFETCH(QByteArray, manifest);
    QFETCH(int, model);
    QFETCH(int, status);
    QFETCH(int, components);
    QList<DroviSitlComponent> parsed;
    // Starts at a value that no sum of sizes can have, so a total left unset would not pass as a
    // result.
    qint64 total = -1;
    QCOMPARE(int(DroviSitlComponents::parseManifest(manifest, model, parsed, total)), status);
    QCOMPARE(parsed.size(), components);
    if (status == int(DroviSitlComponents::ManifestStatus::Ok)) {
        qint64 sum = 0;
        for (const DroviSitlComponent &component : parsed) {
            sum += component.bytes;
            QVERIFY(component.name != QLatin1String(model == 0 ? "ArduPlane" : "ArduCopter"));
        }
        // For the sound manifest the total is 7 * 100 = 700; for the row with 32 MiB it is
        // 33554432 + 6 * 100 = 33555032.
        QCOMPARE(total, sum);
    }
}

void DroviSitlAircraftTest::startPositionsAndIds_data()
{
    QTest::addColumn<int>("groundStationId");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("ids");

    QTest::newRow("usual station id") << 255 << 16 << QList<int>{230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240, 241, 242, 243, 244, 245};
    // Ids count up from 230 and step over the station's own: with station 232 four aircraft get
    // 230, 231, 233 and 234. The number of ids stays as asked.
    QTest::newRow("station 232") << 232 << 4 << QList<int>{230, 231, 233, 234};
    QTest::newRow("station 230") << 230 << 2 << QList<int>{231, 232};
}

void DroviSitlAircraftTest::startPositionsAndIds()
{
    QFETCH(int, groundStationId);
    QFETCH(int, count);
    QFETCH(QList<int>, ids);
    QCOMPARE(DroviSitlSession::systemIds(count, groundStationId), ids);

    // A line to the right of the heading: east for heading 0, south for heading 90.
    const QGeoCoordinate home(47.0, 8.0, 500.0);
    for (const double heading : {0.0, 90.0}) {
        for (int index = 0; index < 3; ++index) {
            const QGeoCoordinate start = DroviSitlSession::startPosition(home, heading, 20.0, index);
            QVERIFY(qAbs(home.distanceTo(start) - 20.0 * index) < 0.01);
            // The first aircraft stands on the home point itself, where there is no direction to
            // measure, so the bearing is compared from index 1 on. With heading 90 it must be 180,
            // at 20 m and then 40 m.
            if (index > 0) {
                QVERIFY(qAbs(home.azimuthTo(start) - (heading + 90.0)) < 0.01);
            }
        }
    }
    // Coordinates are written with seven decimals, altitude and heading with two, and rounded:
    // -33.123456789 becomes -33.1234568 and 12.345 becomes 12.35.
    QCOMPARE(DroviSitlSession::homeText(QGeoCoordinate(-33.123456789, 151.5), 12.345, 7.0),
             QStringLiteral("-33.1234568,151.5000000,12.35,7.00"));
    const QStringList arguments = DroviSitlSession::runnerArguments(1, QStringLiteral("1,2,3,4"), 231, 1, 5760);
    // The simulator's path and nine pairs of option and value make 1 + 2 * 9 = 19. Other cases
    // read values by position, "--home" at 8 and "--serial0" at 14, so a changed order has to be
    // followed there.
    QCOMPARE(arguments.size(), 19);
    QCOMPARE(arguments.mid(1), (QStringList{"--model", "quadplane", "--speedup", "1", "--defaults", DroviSitlComponents::parameterFilePath(1),
                                            "--home", "1,2,3,4", "--sysid", "231", "--instance", "1", "--serial0", "tcp:5760:wait",
                                            "--serial1", "none", "--serial2", "none"}));
    QCOMPARE(arguments.first(), DroviSitlComponents::simulatorPath(1));
}

void DroviSitlAircraftTest::sessionJsonShape()
{
    const QList<DroviSitlComponent> components{{QStringLiteral("a"), QUrl("https://h/a"), 3, QByteArray(32, '\xab')}};
    const DroviSitlAircraftPlan first{230, 0, {}, {}, QStringLiteral("/s"), {"x", "y"}};
    // The folder names here are only written into the JSON; nothing is created or started in this
    // case.
    const DroviSitlAircraftPlan second{231, 1, {}, {}, QStringLiteral("/s/aircraft-231"), {"z"}};

    const QByteArray one = DroviSitlSession::sessionJson(QStringLiteral("/r"), 0, components, {first});
    QVERIFY(one.contains("\n    \"arguments\""));  // four spaces a level
    const QJsonObject single = QJsonDocument::fromJson(one).object();
    QCOMPARE(single.keys(), (QStringList{"arguments", "components", "instance", "model", "runner", "sysid", "working_directory"}));
    // The right-hand side turns 32 times "a" into 32 times "ab", which is the hex text of 32 bytes
    // of 0xab.
    QCOMPARE(single.value("components").toArray().first().toObject().value("sha256").toString(), QString(32, 'a').replace("a", "ab"));
    QCOMPARE(single.value("sysid").toInt(), 230);

    const QByteArray three = DroviSitlSession::sessionJson(QStringLiteral("/r"), 1, components, {first, second});
    const QJsonObject fleet = QJsonDocument::fromJson(three).object();
    // With more than one plan the keys of the aircraft move into an "aircraft" array, while the
    // runner, model and components are written once at the top for all of them.
    QCOMPARE(fleet.keys(), (QStringList{"aircraft", "components", "model", "runner"}));

    // The file itself holds every object's keys in ascending order (what a reader of the text sees,
    // not what a JSON parser sorts on reading).
    const QStringList componentKeys{"bytes", "name", "sha256", "url"};
    const QStringList aircraftKeys{"arguments", "instance", "sysid", "working_directory"};
    QCOMPARE(keysAsWritten(one), (QList<QStringList>{componentKeys,
                                                     {"arguments", "components", "instance", "model", "runner", "sysid", "working_directory"}}));
    // Inner objects close before outer ones, so the two aircraft come first, then the single
    // component, then the outermost object. The aircraft precede the component because "aircraft"
    // sorts before "components".
    QCOMPARE(keysAsWritten(three), (QList<QStringList>{aircraftKeys, aircraftKeys, componentKeys, {"aircraft", "components", "model", "runner"}}));
    // The reading sees keys out of order, and keys in strings of arrays are not keys.
    const QByteArray unordered("{\"b\": {\"z\": 1, \"a\": [{\"k\": \"x\\\":y\"}, \"s\", \"t:\"]}, \"a\": 2}");
    // The object in the array closes first and gives "k", then the object under "b" gives "z" and
    // "a", and the outer one "b" and "a". The strings "s" and "t:" give nothing.
    QCOMPARE(keysAsWritten(unordered),
             (QList<QStringList>{{"k"}, {"z", "a"}, {"b", "a"}}));
    QCOMPARE(fleet.value("aircraft").toArray().at(1).toObject().value("working_directory").toString(), QStringLiteral("/s/aircraft-231"));

    // Two sessions in the same second get different folders.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Both folders are made from the same instant, so the identifier alone has to tell them apart.
    QVERIFY(DroviSitlSession::sessionFolder(now, QUuid::createUuid()) != DroviSitlSession::sessionFolder(now, QUuid::createUuid()));
    QVERIFY(DroviSitlSession::sessionFolder(now, QUuid::createUuid()).contains(QStringLiteral("/sessions/") + now.toString(QStringLiteral("yyyyMMdd-hhmmss-"))));
}

void DroviSitlAircraftTest::downloadFailures_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message");

    // How the server answers for "cygwin1": 0 one byte more, 1 one byte less, 2 not found,
    // 3 a changed byte (right size), 4 a redirect to another origin.
    QTest::newRow("one byte more") << "cygwin1" << 0 << "A simulation download exceeded its size limit or could not be saved.";
    // The network's own error text follows this beginning, so the test compares the start of the
    // message and not the whole.
    QTest::newRow("short") << "cygwin1" << 1 << "Simulation download failed: ";
    QTest::newRow("404") << "cygwin1" << 2 << "Simulation download failed: ";
    QTest::newRow("digest mismatch") << "cygwin1" << 3
                                     << "Simulation component verification failed. The official download may have changed; update this app and retry.";
    QTest::newRow("redirect to another origin") << "cygwin1" << 4 << "Simulation download failed: ";
}

void DroviSitlAircraftTest::downloadFailures()
{
    QFETCH(QString, route);
    QFETCH(int, mode);
    QFETCH(QString, message);

    // What stood in the cache under that name stays (or, for a failed check, is removed).
    QVERIFY(QDir().mkpath(DroviSitlComponents::cacheRoot()));
    {
        QFile old(_cached(route));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older content");
    }
    const QByteArray good = componentContent(route);
    QByteArray changed = good;
    // One byte changes and the length does not, so the size check passes and only the digest can
    // tell the difference.
    changed[5] = 'X';
    HttpTestServer other;
    // A second server listens on its own port, and a different port (here also a different scheme)
    // is a different origin.
    QVERIFY(other.listen());
    // The order of the answers is the numbering of the modes in the data table; a new answer has
    // to be added at the matching place in both.
    const QList<HttpTestServer::Response> answers{HttpTestServer::Response::ok(good + "!"), HttpTestServer::Response::ok(good.chopped(1)),
                                                  HttpTestServer::Response::withStatus(404),
                                                  HttpTestServer::Response::ok(changed),
                                                  HttpTestServer::Response::redirect(302, other.url("/elsewhere"))};
    other.setRoute("/elsewhere", HttpTestServer::Response::ok(good));
    _server.setRoute(QStringLiteral("/sitl/") + route, answers.at(mode));

    DroviSitlController controller;
    // A true result means only that the start was accepted. The failure of the download is
    // reported later through the state, hence the wait.
    QVERIFY(controller.start(0, 47.0, 8.0, 500.0, 0.0));
    QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("failed"), 15000);
    QVERIFY2(controller.message().startsWith(message), qPrintable(controller.message()));
    QVERIFY(!controller.active());
    // Holds for all five modes; for the redirect it shows that the other origin was not even
    // asked, not merely that its answer was dropped.
    QCOMPARE(other.requestCount("/elsewhere"), 0);
    // A failed download starts no simulator.
    QCOMPARE(_standInPids(), QList<qint64>());
    QVERIFY2(_standInsGone(), _leftRunning().constData());
    // A wrong digest removes the file of that name from the cache, whereas a failed or oversized
    // transfer leaves the older content as it was.
    if (mode == 3) {
        QVERIFY(!QFile::exists(_cached(route)));
    } else {
        QFile old(_cached(route));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("older content"));
    }
    // The routes belong to the server that all cases share, so the good answer goes back before
    // the next one runs.
    _server.setRoute(QStringLiteral("/sitl/") + route, HttpTestServer::Response::ok(good));
}

void DroviSitlAircraftTest::stopDuringDownloadKeepsNoPartialFile()
{
    const QByteArray content = componentContent(QStringLiteral("ArduCopter"));
    HttpTestServer::Response stalled = HttpTestServer::Response::ok(content);
    // The server sends 10 bytes and then holds the rest back, so the transfer is certain to be
    // still open when stop() is called.
    stalled.stallAfterBytes = 10;
    _server.setRoute(QStringLiteral("/sitl/ArduCopter"), stalled);
    DroviSitlController controller;
    QVERIFY(controller.start(0, 47.0, 8.0, 500.0, 0.0));
    QTRY_COMPARE(controller.state(), QStringLiteral("downloading"));
    QCOMPARE(controller.message(), QStringLiteral("Downloading simulation component: ArduCopter"));
    // Progress above zero shows that part of the content has arrived, so there is something
    // unfinished to clean up.
    QTRY_VERIFY(controller.progress() > 0.0);
    controller.stop();
    // Compared without waiting: no simulator is running yet, so stop() reaches "idle" before it
    // returns. After a completed start the other cases wait for this state.
    QCOMPARE(controller.state(), QStringLiteral("idle"));
    QCOMPARE(controller.message(), QStringLiteral("Simulation stopped."));
    QVERIFY(!QFile::exists(_cached(QStringLiteral("ArduCopter"))));
    // Looks for files of any name, so a partial download kept under a temporary name would be
    // found as well.
    QCOMPARE(QDir(DroviSitlComponents::cacheRoot()).entryList(QDir::Files), QStringList());
    // Lets the held answer go before the route gets its usual response back.
    _server.releaseStalled();
    _server.setRoute(QStringLiteral("/sitl/ArduCopter"), HttpTestServer::Response::ok(content));
}

void DroviSitlAircraftTest::fleetOfThreeConnectsFromTheCache()
{
    // First a start that downloads everything for model 0, then stops once the first aircraft is up.
    {
        // The block ends this controller before the fleet's one is made. Its downloads are what
        // fill the cache, which init() had emptied.
        DroviSitlController controller;
        QVERIFY(controller.start(0, 47.0, 8.0, 500.0, 0.0));
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("ready"), 30000);
        QCOMPARE(controller.message(), QStringLiteral("Simulated aircraft connected. Open Flight or Missions to continue."));
        QCOMPARE(controller.vehicleId(), 230);
        // One aircraft: its folder is the session folder, its keys at the top of "session.json".
        QFile session(controller.sessionFolder() + QStringLiteral("/session.json"));
        QVERIFY(session.open(QIODevice::ReadOnly));
        const QJsonObject single = QJsonDocument::fromJson(session.readAll()).object();
        QCOMPARE(single.value("working_directory").toString(), controller.sessionFolder());
        QCOMPARE(single.value("arguments").toArray().size(), 19);
        QVERIFY(!single.contains("aircraft"));
        controller.stop();
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("idle"), 10000);
        // The fleet uses id 230 again, so the first vehicle has to be gone before the second
        // start.
        QTRY_COMPARE(VehicleTestSupport::vehicles()->count(), 0);
    }
    const int requestsBefore = _server.requests().size();

    DroviSitlController controller;
    QList<double> progress;
    QStringList states;
    (void) connect(&controller, &DroviSitlController::changed, this, [&]() {
        progress.append(controller.progress());
        // Records a state only when it differs from the last one, since the signal also comes for
        // other changes such as progress. The list is therefore the path of states and not a count
        // of signals.
        if (states.isEmpty() || states.constLast() != controller.state()) {
            states.append(controller.state());
        }
    });
    QVERIFY(controller.startFleet(0, 47.0, 8.0, 500.0, 0.0, 3, 20.0));
    QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("ready"), 60000);
    QCOMPARE(controller.message(), QStringLiteral("All 3 simulated aircraft are connected. Open Fleet control to continue."));
    // From the cache: no request, progress straight from 0 to 1, no download state.
    QCOMPARE(_server.requests().size(), requestsBefore);
    QVERIFY(!states.contains(QStringLiteral("downloading")));
    QCOMPARE(states.mid(0, 2), (QStringList{"preparing", "starting"}));
    for (const double value : progress) {
        QVERIFY(value == 0.0 || value == 1.0);
    }

    const QVariantList aircraft = controller.aircraft();
    QCOMPARE(aircraft.size(), 3);
    // A set keeps one copy of each number, so a size of three below proves that no two aircraft
    // share a port.
    QSet<int> ports;
    for (int i = 0; i < 3; ++i) {
        const QVariantMap entry = aircraft.at(i).toMap();
        QCOMPARE(entry.value("id").toInt(), 230 + i);
        QCOMPARE(entry.value("state").toString(), QStringLiteral("ready"));
        QVERIFY(entry.value("connected").toBool());
        QCOMPARE(entry.value("folder").toString(), controller.sessionFolder() + QStringLiteral("/aircraft-%1").arg(230 + i));
        ports.insert(entry.value("port").toInt());
        Vehicle *const vehicle = MultiVehicleManager::instance()->getVehicleById(uint(230 + i));
        QVERIFY(vehicle);
        QCOMPARE(vehicle->vehicleLinkManager()->linkNames(), QStringList{QStringLiteral("DROVI SITL %1").arg(230 + i)});
    }
    QCOMPARE(ports.size(), 3);
    // Output of all simulators runs together in one text, and the id in brackets tells which
    // aircraft a line belongs to.
    QVERIFY(controller.output().contains(QStringLiteral("[231] SERIAL0 on TCP port")));
    QFile session(controller.sessionFolder() + QStringLiteral("/session.json"));
    QVERIFY(session.open(QIODevice::ReadOnly));
    const QJsonObject recordedSession = QJsonDocument::fromJson(session.readAll()).object();
    QCOMPARE(recordedSession.value("runner").toString(), DroviSitlSession::runnerPath());
    const QJsonArray recorded = recordedSession.value("aircraft").toArray();
    QCOMPARE(recorded.size(), 3);
    // The recorded order follows the ids: index 2 is the third aircraft, 230 + 2.
    QCOMPARE(recorded.at(2).toObject().value("sysid").toInt(), 232);

    // Homes on a line to the right of heading 0: at the home point, then 20 m and 40 m east; each
    // aircraft reached on its own port of this machine.
    const QGeoCoordinate home(47.0, 8.0);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject plan = recorded.at(i).toObject();
        const QStringList arguments = plan.value("arguments").toVariant().toStringList();
        QCOMPARE(arguments.size(), 19);
        QCOMPARE(arguments.first(), DroviSitlComponents::simulatorPath(0));
        QCOMPARE(arguments.at(7), QStringLiteral("--home"));
        const QStringList homeText = arguments.at(8).split(QLatin1Char(','));
        QCOMPARE(homeText.size(), 4);
        QCOMPARE(homeText.mid(2), (QStringList{"500.00", "0.00"}));
        const QGeoCoordinate start(homeText.at(0).toDouble(), homeText.at(1).toDouble());
        // Positions are read back from text with seven decimals, which rounds by up to about half
        // a centimetre. The tolerance is therefore 5 cm here, wider than the 1 cm used on
        // unrounded positions; at 20 m that rounding turns the bearing by less than 0.02 degrees.
        QVERIFY2(qAbs(home.distanceTo(start) - 20.0 * i) < 0.05, qPrintable(arguments.at(8)));
        if (i > 0) {
            QVERIFY2(qAbs(home.azimuthTo(start) - 90.0) < 0.05, qPrintable(arguments.at(8)));
        }
        const QVariantMap entry = aircraft.at(i).toMap();
        QCOMPARE(plan.value("working_directory").toString(), entry.value("folder").toString());
        // Ties three views of the port together: what the simulator was told to listen on, what
        // the controller reports, and, below, what the link really connects to.
        QCOMPARE(arguments.at(14), QStringLiteral("tcp:%1:wait").arg(entry.value("port").toInt()));

        Vehicle *const vehicle = MultiVehicleManager::instance()->getVehicleById(uint(230 + i));
        const SharedLinkInterfacePtr link = vehicle->vehicleLinkManager()->primaryLink();
        QVERIFY(link);
        const auto *const tcp = qobject_cast<const TCPConfiguration *>(link->linkConfiguration().get());
        QVERIFY(tcp);
        QCOMPARE(tcp->host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(int(tcp->port()), entry.value("port").toInt());
    }
    QCOMPARE(_standInPids().size(), 3);

    // Stopping closes each runner's input: every simulator ends, the vehicles go, no failure.
    controller.stop();
    QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("idle"), 10000);
    QCOMPARE(controller.message(), QStringLiteral("Simulation stopped."));
    QVERIFY(_allStopped(controller));
    QTRY_COMPARE(VehicleTestSupport::vehicles()->count(), 0);
    QCOMPARE(controller.vehicleId(), 0);
    // The state can be "idle" while the last processes are still ending, so their disappearance
    // gets a wait of its own.
    QTRY_VERIFY2_WITH_TIMEOUT(_standInsGone(), _leftRunning().constData(), 15000);
}

void DroviSitlAircraftTest::localComponentsStartWithoutDownloads_data()
{
    QTest::addColumn<QString>("tampered");
    QTest::addColumn<QString>("failure");
    QTest::newRow("sound folder") << QString() << QString();
    QTest::newRow("simulator changed after its manifest")
        << QStringLiteral("ArduCopter") << QStringLiteral("The local simulation component ArduCopter does not match its manifest (size or SHA-256): ");
    QTest::newRow("library changed after its manifest")
        << QStringLiteral("cygwin1") << QStringLiteral("The local simulation component cygwin1 does not match its manifest (size or SHA-256): ");
}

// The operator's own build in a folder with its manifest (no addresses): checked like downloads,
// copied into the cache, recorded in the session, and started through the runner, while the
// shipped manifest (with no downloads) would refuse the start.
void DroviSitlAircraftTest::localComponentsStartWithoutDownloads()
{
    QFETCH(QString, tampered);
    QFETCH(QString, failure);
    // Takes away the test manifest for this case, so that the start has to rely on the folder
    // chosen by the operator.
    DroviSitlComponents::setManifestPathForTesting(QString());
    QTemporaryDir own;
    QVERIFY(own.isValid());
    QJsonArray entries;
    for (const QString &name : kNames) {
        const QByteArray content = componentContent(name);
        // The entry names a file in place of an address, and that name differs from the
        // component's, so the copy into the cache has to rename it.
        entries.append(QJsonObject{{"name", name}, {"file", QString(name + QStringLiteral(".build"))}, {"bytes", qint64(content.size())},
                                   {"sha256", QString::fromLatin1(sha256(content).toHex())}});
        QFile file(own.filePath(name + QStringLiteral(".build")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The manifest keeps the digest of the untouched content. The altered file has another
        // first byte and one byte more at the end, so its size is enough to refuse it.
        file.write(name == tampered ? QByteArray(content).replace(0, 1, "#") + "\n" : content);
    }
    QFile manifest(own.filePath(QStringLiteral("SitlAssets.json")));
    QVERIFY(manifest.open(QIODevice::WriteOnly));
    manifest.write(QJsonDocument(entries).toJson());
    manifest.close();
    const int requestsBefore = _server.requests().size();

    DroviSitlController controller;
    // Nothing usable in a folder without a manifest; the choice stays as it was.
    QTemporaryDir empty;
    QVERIFY(!controller.useLocalComponents(empty.path()));
    QCOMPARE(controller.message(), QStringLiteral("No valid simulation component manifest (SitlAssets.json) was found there."));
    QCOMPARE(controller.localComponents(), QString());
    // A file URL, the form a folder dialog gives, is accepted and kept as a plain path.
    QVERIFY(controller.useLocalComponents(QUrl::fromLocalFile(own.path()).toString()));
    QCOMPARE(controller.localComponents(), own.path());
    // Kept for the next session of the program.
    QCOMPARE(DroviSitlController().localComponents(), own.path());

    QVERIFY(controller.start(0, 47.0, 8.0, 500.0, 0.0));
    if (!failure.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("failed"), 20000);
        QVERIFY2(controller.message().startsWith(failure), qPrintable(controller.message()));
        QVERIFY(_standInPids().isEmpty());
        // The altered file must not remain in the cache under the component's name, where a later
        // start could pick it up.
        QVERIFY(!QFile::exists(_cached(tampered)));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("ready"), 30000);
        QCOMPARE(controller.vehicleId(), 230);
        QCOMPARE(_standInPids().size(), 1);
        for (const QString &name : kNames) {
            // These two belong to the quadplane, which model 0 does not use; the other seven must
            // be in the cache under their component names.
            if (name == QLatin1String("ArduPlane") || name == QLatin1String("quadplane.parm")) {
                continue;
            }
            QFile cached(_cached(name));
            QVERIFY2(cached.open(QIODevice::ReadOnly), qPrintable(name));
            QCOMPARE(cached.readAll(), componentContent(name));
        }
        QFile session(controller.sessionFolder() + QStringLiteral("/session.json"));
        QVERIFY(session.open(QIODevice::ReadOnly));
        const QJsonObject recorded = QJsonDocument::fromJson(session.readAll()).object();
        // The session records where the files came from: the manifest's path at the top and a
        // source file for each component, in the manifest's order.
        QCOMPARE(recorded.value("local_manifest").toString(), own.filePath(QStringLiteral("SitlAssets.json")));
        const QJsonArray components = recorded.value("components").toArray();
        QCOMPARE(components.size(), 7);
        QCOMPARE(components.at(0).toObject().value("source").toString(), own.filePath(QStringLiteral("ArduCopter.build")));
        controller.stop();
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("idle"), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(_standInsGone(), _leftRunning().constData(), 15000);
    }
    // No download was asked for.
    QCOMPARE(_server.requests().size(), requestsBefore);
    // The stored choice would carry over into the following cases and turn their starts to this
    // folder, which is deleted with the case.
    QVERIFY(controller.useLocalComponents(QString()));
    QCOMPARE(DroviSitlController().localComponents(), QString());
    _writeManifest();
}

void DroviSitlAircraftTest::startFailures_data()
{
    QTest::addColumn<QString>("simulator");
    QTest::addColumn<QString>("message");

    // The message column also selects the course of the test: a text means that the start must
    // fail with exactly that message, an empty one that it must reach "ready".
    QTest::newRow("exits during the start") << "exit3" << "Simulated aircraft 230 exited unexpectedly (3).";
    QTest::newRow("never announces") << "silent" << "Simulation startup timed out.";
    QTest::newRow("announces another port") << "wrongport" << "Simulation startup timed out.";
    QTest::newRow("announcement split over two reads") << "split" << QString();
    // "port 5760" is not "port 57601": the longer number is no announcement, the right one after it is.
    QTest::newRow("announces the port with a digit more") << "portdigit" << "Simulation startup timed out.";
    QTest::newRow("port with a digit more, then the port") << "portdigitthenport" << QString();
    // More than the output keeps, in binary: nothing is announced, the output stays bounded.
    QTest::newRow("binary output only") << "garbage" << "Simulation startup timed out.";
    QTest::newRow("binary output, then the announcement") << "garbagethenport" << QString();
}

void DroviSitlAircraftTest::startFailures()
{
    QFETCH(QString, simulator);
    QFETCH(QString, message);
    _cacheAll();
    qputenv("DROVI_TEST_SIMULATOR", simulator.toUtf8());
    // A short time limit only where the start is meant to fail; a start meant to succeed may take
    // as long as a busy machine needs.
    DroviSitlController controller(nullptr, message.isEmpty() ? 60000 : 4000, 2000);
    QStringList states;
    (void) connect(&controller, &DroviSitlController::changed, this, [&]() {
        if (states.isEmpty() || (states.constLast() != controller.state())) {
            states.append(controller.state());
        }
    });
    QVERIFY(controller.start(0, 47.0, 8.0, 500.0, 0.0));
    if (message.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("ready"), 60000);
        controller.stop();
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("idle"), 10000);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("failed"), 20000);
        QCOMPARE(controller.message(), message);
        // No link was tried on a wrong announcement.
        QVERIFY2(!states.contains(QStringLiteral("connecting")), qPrintable(states.join(QLatin1Char(' '))));
        QVERIFY(_allStopped(controller));
        QCOMPARE(VehicleTestSupport::vehicles()->count(), 0);
    }
    // 65536 is 64 KiB. The bound is checked for every row, including those with binary output and
    // those that end well.
    QVERIFY(controller.output().size() <= 65536);
    // The stand-in ran, and nothing of it is left.
    QCOMPARE(_standInPids().size(), 1);
    QTRY_VERIFY2_WITH_TIMEOUT(_standInsGone(), _leftRunning().constData(), 15000);
}

void DroviSitlAircraftTest::foreignAircraftStopsTheStart()
{
    _cacheAll();
    qputenv("DROVI_TEST_SIMULATOR", "silent");
    DroviSitlController controller;
    QVERIFY(controller.start(0, 47.0, 8.0, 500.0, 0.0));
    QTRY_COMPARE(controller.state(), QStringLiteral("starting"));
    VehicleTestSupport::LinkedVehicle foreign;
    QVERIFY(foreign.start(ScriptedVehicle::Options{}, QStringLiteral("Foreign aircraft")));
    QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("failed"), 15000);
    QCOMPARE(controller.message(), QStringLiteral("Another aircraft connected. The simulation has been stopped."));
    QVERIFY(_allStopped(controller));
    QCOMPARE(_standInPids().size(), 1);
    QTRY_VERIFY2_WITH_TIMEOUT(_standInsGone(), _leftRunning().constData(), 15000);
}

void DroviSitlAircraftTest::killingTheStationEndsEverySimulator()
{
    // The station of this case is this test run again as a program of its own (with
    // DROVI_TEST_STATION naming the stand-ins' folder): it starts a fleet of three, says so, and
    // keeps it running until it is killed.
    const QByteArray standInsOfStation = qgetenv("DROVI_TEST_STATION");
    if (!standInsOfStation.isEmpty()) {
        // Should the test that runs it end first, the station goes too.
        (void) ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // In the station's own process, init() has made a folder that is not wanted here. It is
        // dropped, and the variable then points to the folder of the test that started the
        // station, so that the pid files land where they are counted.
        _standIns.reset();
        qputenv("DROVI_TEST_STAND_INS", standInsOfStation);
        _cacheAll();
        DroviSitlController controller;
        QVERIFY(controller.startFleet(0, 47.0, 8.0, 500.0, 0.0, 3, 20.0));
        QTRY_COMPARE_WITH_TIMEOUT(controller.state(), QStringLiteral("ready"), 60000);
        std::fputs("station: fleet ready\n", stdout);
        // Output to a pipe is held in a buffer; without the flush the waiting test would not see
        // the line until much later.
        std::fflush(stdout);
        // The 100 seconds outlast the 90 that the other side waits for the line. Coming back from
        // the wait is a failure, and QFAIL returns, so the station does not run on into the part
        // below and start a station itself.
        QTest::qWait(100000);
        QFAIL("the station was not killed");
    }

    QProcess station;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // This variable alone makes the new process take the branch above.
    environment.insert(QStringLiteral("DROVI_TEST_STATION"), _standIns->path());
    // The station's own temporary files go with this case's folder.
    const QString temporary = _standIns->filePath(QStringLiteral("station"));
    QVERIFY(QDir().mkpath(temporary));
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    station.setProcessEnvironment(environment);
    // Error output joins the standard output, so the failure message below can show both in the
    // order they came.
    station.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray said;
    (void) connect(&station, &QProcess::readyRead, this, [&]() { said += station.readAll(); });
    station.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("tst_DroviSitlAircraft"), QStringLiteral("killingTheStationEndsEverySimulator")});
    QVERIFY(station.waitForStarted());
    // Also ends when the station has stopped by itself, so a failed start is reported at once with
    // the last 4000 bytes it wrote and not after 90 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(said.contains("station: fleet ready") || (station.state() == QProcess::NotRunning), 90000);
    QVERIFY2(said.contains("station: fleet ready"), said.right(4000).constData());
    const QList<qint64> pids = _standInPids();
    QCOMPARE(pids.size(), 3);
    // Establishes that three simulators are running before the kill; without it their absence
    // afterwards would prove nothing.
    QVERIFY(std::all_of(pids.cbegin(), pids.cend(), processAlive));
    QCOMPARE(_markedProcesses().size(), 3);

    // SIGKILL cannot be caught, so no destructor or stop() of the station runs, and the simulators
    // can end only through what happens outside it.
    QCOMPARE(::kill(pid_t(station.processId()), SIGKILL), 0);
    QVERIFY(station.waitForFinished(10000));
    // A crash exit confirms that the signal ended the station, and not a regular finish that would
    // have cleaned up first.
    QCOMPARE(station.exitStatus(), QProcess::CrashExit);
    // Each runner sees its input break and ends its simulator.
    QTRY_VERIFY2_WITH_TIMEOUT(_standInsGone(), _leftRunning().constData(), 15000);
}

QTEST_MAIN(DroviSitlAircraftTest)
#include "tst_DroviSitlAircraft.moc"
