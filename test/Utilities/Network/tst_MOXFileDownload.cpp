#include "HttpTestServer.h"
#include "MOXFileDownload.h"
#include "TestLogCapture.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString sha256(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Files other than the expected ones left in a directory (partial downloads and the like).
QStringList strayFiles(const QString &directory, const QStringList &expected)
{
    QStringList names = QDir(directory).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : expected) {
        names.removeAll(name);
    }
    return names;
}

// Bytes written so far into partial downloads in the directory. The network layer reports
// progress in bursts, so a stalled transfer is observed through its file.
qint64 partialBytes(const QString &directory)
{
    qint64 total = 0;
    for (const QFileInfo &info : QDir(directory).entryInfoList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden)) {
        total += info.size();
    }
    return total;
}

} // namespace

class MOXFileDownloadTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void downloadsAFile();
    void httpFailures_data();
    void httpFailures();
    void followsRedirects();
    void transferTimeout();
    void hashCheck_data();
    void hashCheck();
    void autoDecompressesGzip();
    void archivesAreLeftAlone();
    void contentEncodingIsDecoded();
    void cancelDuringTransfer();
    void refusedStarts();
    void localFiles();
    void defaultLocationKeepsTheNameInside();
    void secretsNeverReachTheLog();

private:
    std::unique_ptr<HttpTestServer> _server;
    std::unique_ptr<QTemporaryDir> _dir;
    QByteArray _payload;
};

void MOXFileDownloadTest::init()
{
    _server = std::make_unique<HttpTestServer>();
    QVERIFY(_server->listen());
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    _payload.clear();
    for (int i = 0; i < 20000; ++i) {
        _payload += QByteArray::number(i) + ',';
    }
    _server->setRoute(QStringLiteral("/data.bin"), HttpTestServer::Response::ok(_payload));
}

void MOXFileDownloadTest::cleanup()
{
    _server.reset();
    _dir.reset();
}

void MOXFileDownloadTest::downloadsAFile()
{
    MOXFileDownload download;
    const QString target = _dir->filePath(QStringLiteral("sub/dir/data.bin"));
    download.setOutputPath(target);
    QSignalSpy finished(&download, &MOXFileDownload::finished);
    QSignalSpy running(&download, &MOXFileDownload::runningChanged);

    QVERIFY(download.start(_server->url(QStringLiteral("/data.bin")).toString()));
    QVERIFY(download.isRunning());
    QCOMPARE(download.state(), MOXFileDownload::State::Downloading);
    QVERIFY(finished.wait(10000));
    QTest::qWait(20);

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), true);
    QCOMPARE(finished.first().at(1).toString(), target);
    QCOMPARE(finished.first().at(2).toString(), QString());
    QCOMPARE(readAll(target), _payload);
    QCOMPARE(download.state(), MOXFileDownload::State::Completed);
    QCOMPARE(download.progress(), 1.0);
    QCOMPARE(download.bytesReceived(), qlonglong(_payload.size()));
    QCOMPARE(running.count(), 2);
    QCOMPARE(strayFiles(QFileInfo(target).absolutePath(), {QStringLiteral("data.bin")}), QStringList());
    QVERIFY(_server->lastRequest().headers.value("user-agent").contains("(Qt "));
}

void MOXFileDownloadTest::httpFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("allowRedirects");
    QTest::addColumn<QString>("errorString");
    QTest::addColumn<QString>("messagePart");

    QTest::newRow("404") << 404 << true << QStringLiteral("File not found (404)") << QStringLiteral("Not Found");
    QTest::newRow("redirect not followed") << 301 << false << QStringLiteral("HTTP error 301: Moved Permanently") << QStringLiteral("HTTP error 301: Moved Permanently");
    QTest::newRow("server error") << 500 << true << QString() << QStringLiteral("Internal Server Error");
}

void MOXFileDownloadTest::httpFailures()
{
    QFETCH(int, status);
    QFETCH(bool, allowRedirects);
    QFETCH(QString, errorString);
    QFETCH(QString, messagePart);

    HttpTestServer::Response response = HttpTestServer::Response::withStatus(status, "failure body");
    if (status == 301) {
        response = HttpTestServer::Response::redirect(301, _server->url(QStringLiteral("/data.bin")));
    }
    _server->setRoute(QStringLiteral("/fails"), response);

    MOXFileDownload download;
    const QString target = _dir->filePath(QStringLiteral("fails.bin"));
    download.setOutputPath(target);
    QSignalSpy finished(&download, &MOXFileDownload::finished);
    MOXNetworkHelper::RequestConfig config;
    config.allowRedirects = allowRedirects;
    QVERIFY(download.start(_server->url(QStringLiteral("/fails")).toString(), config));
    QVERIFY(finished.wait(10000));
    QTest::qWait(20);

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    QCOMPARE(finished.first().at(1).toString(), QString());
    QVERIFY2(finished.first().at(2).toString().contains(messagePart), qPrintable(finished.first().at(2).toString()));
    if (!errorString.isEmpty()) {
        QCOMPARE(download.errorString(), errorString);
    }
    QCOMPARE(download.state(), MOXFileDownload::State::Failed);
    QVERIFY(!QFile::exists(target));
    QCOMPARE(strayFiles(_dir->path(), {}), QStringList());
    QCOMPARE(_server->requestCount(QStringLiteral("/data.bin")), 0);
}

void MOXFileDownloadTest::followsRedirects()
{
    _server->setRoute(QStringLiteral("/moved"), HttpTestServer::Response::redirect(302, _server->url(QStringLiteral("/data.bin"))));
    MOXFileDownload download;
    download.setOutputPath(_dir->filePath(QStringLiteral("moved.bin")));
    QSignalSpy finished(&download, &MOXFileDownload::finished);
    QVERIFY(download.start(_server->url(QStringLiteral("/moved")).toString()));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().at(0).toBool(), true);
    QCOMPARE(readAll(_dir->filePath(QStringLiteral("moved.bin"))), _payload);
}

void MOXFileDownloadTest::transferTimeout()
{
    HttpTestServer::Response slow = HttpTestServer::Response::ok("late");
    slow.delayMs = 30000;
    _server->setRoute(QStringLiteral("/slow"), slow);

    MOXFileDownload download;
    const QString target = _dir->filePath(QStringLiteral("slow.bin"));
    download.setOutputPath(target);
    download.setTransferTimeoutMs(200);
    QSignalSpy finished(&download, &MOXFileDownload::finished);
    QVERIFY(download.start(_server->url(QStringLiteral("/slow")).toString()));
    QVERIFY(finished.wait(20000));
    QTest::qWait(20);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    QCOMPARE(finished.first().at(2).toString(), QStringLiteral("Connection timed out"));
    QCOMPARE(download.errorString(), QStringLiteral("Connection timed out"));
    QVERIFY(!QFile::exists(target));
}

void MOXFileDownloadTest::hashCheck_data()
{
    QTest::addColumn<QString>("hash");
    QTest::addColumn<bool>("success");
    QTest::newRow("upper case matches") << sha256(QByteArrayLiteral("payload")).toUpper() << true;
    QTest::newRow("mismatch") << sha256(QByteArrayLiteral("other")) << false;
}

void MOXFileDownloadTest::hashCheck()
{
    QFETCH(QString, hash);
    QFETCH(bool, success);
    _server->setRoute(QStringLiteral("/payload"), HttpTestServer::Response::ok("payload"));

    MOXFileDownload download;
    const QString target = _dir->filePath(QStringLiteral("payload.bin"));
    download.setOutputPath(target);
    download.setExpectedHash(hash);
    QSignalSpy finished(&download, &MOXFileDownload::finished);
    QSignalSpy states(&download, &MOXFileDownload::stateChanged);
    QVERIFY(download.start(_server->url(QStringLiteral("/payload")).toString()));
    QVERIFY(finished.wait(10000));

    QCOMPARE(finished.first().at(0).toBool(), success);
    QVERIFY(states.contains(QVariantList{QVariant::fromValue(MOXFileDownload::State::Verifying)}));
    if (success) {
        QCOMPARE(readAll(target), QByteArrayLiteral("payload"));
    } else {
        const QString expected = QStringLiteral("Hash verification failed. Expected: %1, Got: %2").arg(hash, sha256(QByteArrayLiteral("payload")));
        QCOMPARE(finished.first().at(2).toString(), expected);
        QCOMPARE(download.errorString(), expected);
        QVERIFY(!QFile::exists(target)); // unverified content never appears under the name
        QCOMPARE(strayFiles(_dir->path(), {}), QStringList());
    }
}

void MOXFileDownloadTest::autoDecompressesGzip()
{
    const QByteArray json = QByteArrayLiteral("{\"fileType\":\"Manifest\",\"version\":1}");
    _server->setRoute(QStringLiteral("/x.json.gz"), HttpTestServer::Response::ok(HttpTestServer::gzip(json), "application/gzip"));

    MOXFileDownload download;
    download.setAutoDecompress(true);
    download.setOutputPath(_dir->filePath(QStringLiteral("x.json.gz")));
    QSignalSpy finished(&download, &MOXFileDownload::finished);
    QSignalSpy states(&download, &MOXFileDownload::stateChanged);
    QVERIFY(download.start(_server->url(QStringLiteral("/x.json.gz")).toString()));
    QVERIFY(finished.wait(15000));
    QTest::qWait(20);

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), true);
    const QString path = finished.first().at(1).toString();
    QCOMPARE(path, _dir->filePath(QStringLiteral("x.json")));
    QCOMPARE(readAll(path), json);
    QVERIFY(!QFile::exists(_dir->filePath(QStringLiteral("x.json.gz"))));
    QCOMPARE(download.localPath(), path);
    QVERIFY(states.contains(QVariantList{QVariant::fromValue(MOXFileDownload::State::Decompressing)}));
}

void MOXFileDownloadTest::archivesAreLeftAlone()
{
    // An empty zip archive: the end-of-central-directory record alone.
    const QByteArray zip = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    _server->setRoute(QStringLiteral("/bundle.zip"), HttpTestServer::Response::ok(zip, "application/zip"));
    MOXFileDownload download;
    download.setAutoDecompress(true);
    download.setOutputPath(_dir->filePath(QStringLiteral("bundle.zip")));
    QSignalSpy finished(&download, &MOXFileDownload::finished);
    QVERIFY(download.start(_server->url(QStringLiteral("/bundle.zip")).toString()));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().at(0).toBool(), true);
    QCOMPARE(finished.first().at(1).toString(), _dir->filePath(QStringLiteral("bundle.zip")));
    QCOMPARE(readAll(_dir->filePath(QStringLiteral("bundle.zip"))), zip);
}

void MOXFileDownloadTest::contentEncodingIsDecoded()
{
    HttpTestServer::Response encoded = HttpTestServer::Response::ok(_payload, "text/plain");
    encoded.gzipEncoded = true;
    _server->setRoute(QStringLiteral("/encoded.txt"), encoded);
    MOXFileDownload download;
    download.setOutputPath(_dir->filePath(QStringLiteral("encoded.txt")));
    QSignalSpy finished(&download, &MOXFileDownload::finished);
    QVERIFY(download.start(_server->url(QStringLiteral("/encoded.txt")).toString()));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().at(0).toBool(), true);
    QCOMPARE(readAll(_dir->filePath(QStringLiteral("encoded.txt"))), _payload);
}

void MOXFileDownloadTest::cancelDuringTransfer()
{
    HttpTestServer::Response stalled = HttpTestServer::Response::ok(_payload);
    stalled.stallAfterBytes = 1000;
    _server->setRoute(QStringLiteral("/stalled"), stalled);

    MOXFileDownload download;
    const QString target = _dir->filePath(QStringLiteral("stalled.bin"));
    download.setOutputPath(target);
    QSignalSpy finished(&download, &MOXFileDownload::finished);
    QSignalSpy progress(&download, &MOXFileDownload::downloadProgress);
    QVERIFY(download.start(_server->url(QStringLiteral("/stalled")).toString()));
    QTRY_VERIFY_WITH_TIMEOUT(partialBytes(_dir->path()) >= 1000, 10000);

    download.cancel();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first(), (QVariantList{false, QString(), QStringLiteral("Download cancelled")}));
    QCOMPARE(download.state(), MOXFileDownload::State::Cancelled);
    QVERIFY(!download.isRunning());
    QTest::qWait(100); // the aborted reply ends: no second finished
    QCOMPARE(finished.count(), 1);
    QVERIFY(!QFile::exists(target));
    QCOMPARE(strayFiles(_dir->path(), {}), QStringList());

    // A cancelled download object can start again.
    download.setOutputPath(_dir->filePath(QStringLiteral("again.bin")));
    QVERIFY(download.start(_server->url(QStringLiteral("/data.bin")).toString()));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 10000);
    QCOMPARE(finished.last().at(0).toBool(), true);
}

void MOXFileDownloadTest::refusedStarts()
{
    TestLogCapture log;
    HttpTestServer::Response stalled = HttpTestServer::Response::ok(_payload);
    stalled.stallAfterBytes = 10;
    _server->setRoute(QStringLiteral("/stalled"), stalled);

    MOXFileDownload download;
    QSignalSpy finished(&download, &MOXFileDownload::finished);
    QVERIFY(!download.start(QString()));
    QCOMPARE(download.errorString(), QStringLiteral("Empty URL"));

    download.setOutputPath(_dir->filePath(QStringLiteral("busy.bin")));
    QVERIFY(download.start(_server->url(QStringLiteral("/stalled")).toString()));
    QVERIFY(!download.start(_server->url(QStringLiteral("/data.bin")).toString()));
    QCOMPARE(log.count(QStringLiteral("Download already in progress"), QtWarningMsg), 1);
    QCOMPARE(download.errorString(), QString()); // cleared by the running start, unchanged by the refusal
    download.cancel();
    QCOMPARE(finished.count(), 1);

    // An output file that cannot be created.
    const QString blocker = _dir->filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    download.setOutputPath(blocker + QStringLiteral("/inside.bin"));
    QVERIFY(!download.start(_server->url(QStringLiteral("/data.bin")).toString()));
    QCOMPARE(download.errorString(), QStringLiteral("Cannot create output directory"));
    QCOMPARE(finished.count(), 1);
}

void MOXFileDownloadTest::localFiles()
{
    const QString source = _dir->filePath(QStringLiteral("source.txt"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("local content");
    file.close();

    MOXFileDownload download;
    download.setOutputPath(_dir->filePath(QStringLiteral("copy.txt")));
    QSignalSpy finished(&download, &MOXFileDownload::finished);
    QVERIFY(download.start(source));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().at(0).toBool(), true);
    QCOMPARE(readAll(_dir->filePath(QStringLiteral("copy.txt"))), QByteArrayLiteral("local content"));

    QVERIFY(download.start(_dir->filePath(QStringLiteral("missing.txt"))));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 10000);
    QCOMPARE(finished.last().at(0).toBool(), false);
    QVERIFY(!finished.last().at(2).toString().isEmpty());
}

void MOXFileDownloadTest::defaultLocationKeepsTheNameInside()
{
    const QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", _dir->path().toLocal8Bit());
    _server->setRoute(QStringLiteral("/a/..%2F..%2Fescape.txt"), HttpTestServer::Response::ok("inside"));

    MOXFileDownload download;
    QSignalSpy finished(&download, &MOXFileDownload::finished);
    QVERIFY(download.start(_server->url(QStringLiteral("/a/..%2F..%2Fescape.txt?x=1")).toString()));
    QVERIFY(finished.wait(10000));
    qputenv("TMPDIR", previous);

    const QString path = finished.first().at(1).toString();
    QVERIFY2(QFileInfo(path).absolutePath() == QFileInfo(_dir->path()).absoluteFilePath(), qPrintable(path));
    QCOMPARE(readAll(path), QByteArrayLiteral("inside"));
}

void MOXFileDownloadTest::secretsNeverReachTheLog()
{
    TestLogCapture log({QStringLiteral("Utilities.MOXFileDownload"), QStringLiteral("Utilities.MOXNetworkHelper")});
    MOXFileDownload download;
    download.setOutputPath(_dir->filePath(QStringLiteral("secret.bin")));
    QSignalSpy finished(&download, &MOXFileDownload::finished);
    QVERIFY(download.start(_server->url(QStringLiteral("/missing?access_token=SECRET123&key=SECRET456")).toString()));
    QVERIFY(finished.wait(10000));
    QVERIFY(!download.start(QStringLiteral("http://user:SECRET789@[bad]:x/")));
    QVERIFY(download.errorString().startsWith(QStringLiteral("Invalid URL: <invalid-url")));

    const QString everything = log.texts().join(QLatin1Char('\n')) + finished.first().at(2).toString() + download.errorString();
    QVERIFY(log.contains(QStringLiteral("Starting download:")));
    QVERIFY(log.contains(QStringLiteral("Download error:")));
    QVERIFY2(!everything.contains(QStringLiteral("SECRET")), qPrintable(everything));
}

QTEST_GUILESS_MAIN(MOXFileDownloadTest)
#include "tst_MOXFileDownload.moc"
