/*
 * Drives a cached download against a local HTTP server and checks when the answer comes from the
 * disk cache, when from the network, and what is reported on failure or cancelling. init() gives
 * each test a new server, temporary directory and start time. Most tests then follow one path:
 * start a download, wait for its finished signal, and compare the file, the cache flag and the
 * server's request count. Tests that depend on age hand the object a clock reading _now and move
 * that field forward instead of sleeping. The signal spy must exist before the download starts,
 * because results are picked out by signal index.
 */
#include "HttpTestServer.h"
#include "MOXCachedFileDownload.h"
#include "MOXFileDownload.h"
#include "TestLogCapture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkDiskCache>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Gives an empty array for a file that can't be opened as well as for an empty one, so it is only
// useful for comparison with non-empty content.
QByteArray readCachedFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A cacheable answer, as a metadata server would send it.
HttpTestServer::Response cacheable(const QByteArray &body)
{
    HttpTestServer::Response response = HttpTestServer::Response::ok(body, "application/json");
    // One year in seconds (365 * 86400), far above the maximum ages passed by the tests, so expiry
    // there depends on the age argument and not on this header.
    response.headers.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("max-age=31536000")});
    return response;
}

// The arguments of one finished signal, in signal order. The defaults describe a failure, which is
// also what a timeout returns.
struct Result {
    bool success = false;
    QString path;
    QString error;
    bool fromCache = false;
};

// Returns the signal at index previousCount, that is, the first one after the results already
// seen. Callers pass 0 for the first download, 1 for the second and so on; a wrong number would
// return an old result or wait for one that never comes.
Result waitForResult(MOXCachedFileDownload &download, QSignalSpy &spy, int previousCount)
{
    // Compares the count instead of waiting for a new signal, so a result that was emitted before
    // this call is found at once.
    if (!QTest::qWaitFor([&]() { return spy.count() > previousCount; }, 15000)) {
        return {};
    }
    const QVariantList args = spy.at(previousCount);
    Q_UNUSED(download)
    return {args.at(0).toBool(), args.at(1).toString(), args.at(2).toString(), args.at(3).toBool()};
}

} // namespace

class MOXCachedFileDownloadTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstDownloadFillsTheCache();
    void maxAgeDecidesBetweenCacheAndNetwork();
    void networkFailureFallsBackToTheCacheOnce();
    void entryWithoutStampCountsAsExpired();
    void downloadNoCacheWorksWithoutDirectory();
    void cancelEmitsOneFinished();
    void refusals();
    void cachedPathAndHousekeeping();
    void secretsNeverReachTheLog();

private:
    // The time shown to the object under test. The clock lambdas capture this and read the field
    // at each call, so a change takes effect without setting the clock again.
    QDateTime _now;
    std::unique_ptr<HttpTestServer> _server;
    std::unique_ptr<QTemporaryDir> _dir;
    QString _cacheDir;
};

// QtTest runs this before each test function and cleanup() after it, so no cache entry or request
// count leaks from one test to the next. If a check fails here, the test function itself is
// skipped.
void MOXCachedFileDownloadTest::init()
{
    _server = std::make_unique<HttpTestServer>();
    QVERIFY(_server->listen());
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    // A subdirectory keeps the cache apart from the downloaded files, which the tests place
    // directly in the temporary directory.
    _cacheDir = _dir->filePath(QStringLiteral("cache"));
    _now = QDateTime::currentDateTime();
    _server->setRoute(QStringLiteral("/meta.json"), cacheable("{\"v\":1}"));
}

void MOXCachedFileDownloadTest::cleanup()
{
    _server.reset();
    _dir.reset();
}

void MOXCachedFileDownloadTest::firstDownloadFillsTheCache()
{
    MOXCachedFileDownload download(_cacheDir);
    download.setClock([this]() { return _now; });
    download.fileDownload()->setOutputPath(_dir->filePath(QStringLiteral("meta.json")));
    QSignalSpy finished(&download, &MOXCachedFileDownload::finished);
    const QString url = _server->url(QStringLiteral("/meta.json")).toString();

    QVERIFY(!download.isCached(url));
    // -1 stands for "age unknown", so that 0 can mean an entry stored just now.
    QCOMPARE(download.cacheAge(url), -1);
    // A true return means only that the download was started; success or failure arrives later
    // through finished.
    QVERIFY(download.download(url, 3600));
    QVERIFY(download.isRunning());
    const Result result = waitForResult(download, finished, 0);
    QVERIFY(result.success);
    QVERIFY(!result.fromCache);
    QCOMPARE(readCachedFile(result.path), QByteArrayLiteral("{\"v\":1}"));
    QCOMPARE(download.localPath(), result.path);
    QVERIFY(!download.isRunning());
    QVERIFY(download.isCached(url));
    QVERIFY(download.isCached(url, 60));
    // Exactly 0 can be expected, as _now hasn't moved since the entry was stamped.
    QCOMPARE(download.cacheAge(url), 0);
    QVERIFY(download.cacheSize() > 0);
    QCOMPARE(download.url(), QUrl(url));
}

void MOXCachedFileDownloadTest::maxAgeDecidesBetweenCacheAndNetwork()
{
    MOXCachedFileDownload download(_cacheDir);
    download.setClock([this]() { return _now; });
    download.fileDownload()->setOutputPath(_dir->filePath(QStringLiteral("meta.json")));
    QSignalSpy finished(&download, &MOXCachedFileDownload::finished);
    const QString url = _server->url(QStringLiteral("/meta.json")).toString();
    QVERIFY(download.download(url, 3600));
    QVERIFY(waitForResult(download, finished, 0).success);
    QCOMPARE(_server->requestCount(QStringLiteral("/meta.json")), 1);

    // Ten minutes later, with a maximum age of one hour: served from the cache.
    _now = _now.addSecs(600);
    QCOMPARE(download.cacheAge(url), 600);
    QVERIFY(download.download(url, 3600));
    Result result = waitForResult(download, finished, 1);
    QVERIFY(result.success);
    QVERIFY(result.fromCache);
    QVERIFY(download.fromCache());
    // The unchanged count shows that the server wasn't asked at all, not even to confirm that the
    // copy is current.
    QCOMPARE(_server->requestCount(QStringLiteral("/meta.json")), 1);

    // Two hours after the download: to the network, which stamps the entry again.
    _now = _now.addSecs(7200);
    // The new body makes the source visible in the file: "v":1 would be the old copy, "v":2 can
    // only come from the network.
    _server->setRoute(QStringLiteral("/meta.json"), cacheable("{\"v\":2}"));
    // The entry is now 600 + 7200 = 7800 seconds old, over the limit of 3600.
    QVERIFY(download.download(url, 3600));
    result = waitForResult(download, finished, 2);
    QVERIFY(result.success);
    QVERIFY(!result.fromCache);
    QCOMPARE(readCachedFile(result.path), QByteArrayLiteral("{\"v\":2}"));
    QCOMPARE(_server->requestCount(QStringLiteral("/meta.json")), 2);
    // Without a new stamp the age would still be 7800, and each later call with this limit would
    // go to the network again.
    QCOMPARE(download.cacheAge(url), 0);

    // A maximum age of 0 accepts any cached copy.
    _now = _now.addDays(30);
    // Zero switches the age limit off; it doesn't mean "expire at once". A copy 30 days old is
    // therefore still served.
    QVERIFY(download.download(url, 0));
    result = waitForResult(download, finished, 3);
    QVERIFY(result.success && result.fromCache);
    QCOMPARE(_server->requestCount(QStringLiteral("/meta.json")), 2);
}

void MOXCachedFileDownloadTest::networkFailureFallsBackToTheCacheOnce()
{
    MOXCachedFileDownload download(_cacheDir);
    download.setClock([this]() { return _now; });
    download.fileDownload()->setOutputPath(_dir->filePath(QStringLiteral("meta.json")));
    QSignalSpy finished(&download, &MOXCachedFileDownload::finished);
    // Kept as a string because the same URL is needed after the server has been closed; it must
    // also match the one under which the entry was stored.
    const QString url = _server->url(QStringLiteral("/meta.json")).toString();
    QVERIFY(download.download(url, 3600));
    QVERIFY(waitForResult(download, finished, 0).success);

    // Expired, and the server now fails: one network attempt, then the cached copy.
    _now = _now.addSecs(7200);
    _server->setRoute(QStringLiteral("/meta.json"), HttpTestServer::Response::withStatus(503));
    QVERIFY(download.download(url, 3600));
    const Result result = waitForResult(download, finished, 1);
    QVERIFY(result.success);
    QVERIFY(result.fromCache);
    QCOMPARE(readCachedFile(result.path), QByteArrayLiteral("{\"v\":1}"));
    // One request filled the cache and one met the 503. A retry before the fallback would make it
    // three.
    QCOMPARE(_server->requestCount(QStringLiteral("/meta.json")), 2);
    // Two downloads, two signals: the failed network attempt is not reported on its own before the
    // cached copy is delivered.
    QCOMPARE(finished.count(), 2);

    // With the server gone altogether the fallback still works.
    _now = _now.addSecs(7200);
    // Now the connection itself fails, where before an HTTP error status came back. The clock was
    // moved again first, so the copy is expired whether or not the fallback renewed its stamp.
    _server->close();
    QVERIFY(download.download(url, 3600));
    const Result offline = waitForResult(download, finished, 2);
    QVERIFY(offline.success && offline.fromCache);
}

void MOXCachedFileDownloadTest::entryWithoutStampCountsAsExpired()
{
    // An entry put into the cache directory by a plain network manager carries no stamp.
    const QString url = _server->url(QStringLiteral("/meta.json")).toString();
    {
        // The inner scope destroys the manager, and with it the cache it owns, before the object
        // under test opens the same directory.
        QNetworkAccessManager manager;
        auto *const cache = new QNetworkDiskCache(&manager);
        cache->setCacheDirectory(_cacheDir);
        manager.setCache(cache);
        QNetworkReply *const reply = manager.get(QNetworkRequest(QUrl(url)));
        // Creating the spy after get() is early enough, since the reply finishes from the event
        // loop, which first runs in wait().
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(10000));
        reply->readAll();
        delete reply;
    }

    MOXCachedFileDownload download(_cacheDir);
    download.fileDownload()->setOutputPath(_dir->filePath(QStringLiteral("meta.json")));
    // Without an age limit the entry counts as cached; with one, an unknown age fails the check.
    // cacheAge() gives -1 here as it does for a missing entry, so it can't tell the two cases
    // apart.
    QVERIFY(download.isCached(url, 0));
    QVERIFY(!download.isCached(url, 3600));
    QCOMPARE(download.cacheAge(url), -1);

    QSignalSpy finished(&download, &MOXCachedFileDownload::finished);
    QVERIFY(download.download(url, 3600));
    const Result result = waitForResult(download, finished, 0);
    QVERIFY(result.success);
    QVERIFY(!result.fromCache);
    // One request came from the plain manager and one from the download, which didn't accept the
    // unstamped copy. The age of 0 below shows that the entry now has a stamp.
    QCOMPARE(_server->requestCount(QStringLiteral("/meta.json")), 2);
    QCOMPARE(download.cacheAge(url), 0);
}

void MOXCachedFileDownloadTest::downloadNoCacheWorksWithoutDirectory()
{
    MOXCachedFileDownload download;
    download.fileDownload()->setOutputPath(_dir->filePath(QStringLiteral("meta.json")));
    QSignalSpy finished(&download, &MOXCachedFileDownload::finished);
    const QString url = _server->url(QStringLiteral("/meta.json")).toString();
    // Refused at once through the return value, with no finished signal. The wait for index 0
    // below relies on that: a signal from either refusal would be taken for the result of
    // downloadNoCache().
    QVERIFY(!download.download(url, 0));
    QCOMPARE(download.errorString(), QStringLiteral("Cache directory not configured"));
    QVERIFY(!download.downloadPreferCache(url));

    QVERIFY(download.downloadNoCache(url));
    QVERIFY(waitForResult(download, finished, 0).success);

    // A failing network is retried once (there is no cache to fall back on) and then reported.
    _server->setRoute(QStringLiteral("/meta.json"), HttpTestServer::Response::withStatus(500));
    QVERIFY(download.downloadNoCache(url));
    const Result result = waitForResult(download, finished, 1);
    QVERIFY(!result.success);
    QVERIFY(result.error.contains(QStringLiteral("Internal Server Error")));
    QCOMPARE(download.errorString(), result.error);
    // Leaves time for a second, late signal, which would show that the first attempt and the retry
    // were reported separately.
    QTest::qWait(50);
    QCOMPARE(finished.count(), 2);
}

void MOXCachedFileDownloadTest::cancelEmitsOneFinished()
{
    HttpTestServer::Response stalled = cacheable(QByteArray(100000, 'x'));
    // The server stops after 100 of 100000 bytes, so the download can't complete before it is
    // cancelled.
    stalled.stallAfterBytes = 100;
    _server->setRoute(QStringLiteral("/big.bin"), stalled);

    MOXCachedFileDownload download(_cacheDir);
    download.fileDownload()->setOutputPath(_dir->filePath(QStringLiteral("big.bin")));
    QSignalSpy finished(&download, &MOXCachedFileDownload::finished);
    QSignalSpy innerFinished(download.fileDownload(), &MOXFileDownload::finished);
    QVERIFY(download.download(_server->url(QStringLiteral("/big.bin")).toString(), 0));
    // Waits until the 100 bytes have reached the .part file, so that cancel() hits a running
    // transfer and not one still connecting. The sum over matching files avoids relying on the
    // exact name of the partial file.
    QTRY_VERIFY_WITH_TIMEOUT(([this]() {
        qint64 total = 0;
        for (const QFileInfo &info : QDir(_dir->path()).entryInfoList({QStringLiteral("*.part")}, QDir::Files)) {
            total += info.size();
        }
        return total >= 100;
    }()), 10000);

    download.cancel();
    // The event loop doesn't run between cancel() and these checks, so both signals must be
    // emitted within the call itself.
    QCOMPARE(innerFinished.count(), 1); // seen by the cache object only
    QCOMPARE(finished.count(), 1);
    // Cancelling reports a failure with an empty path.
    QCOMPARE(finished.first(), (QVariantList{false, QString(), QStringLiteral("Download cancelled"), false}));
    QVERIFY(!download.isRunning());
    // A reply aborted by cancel() could still deliver events later; they must not lead to a second
    // signal.
    QTest::qWait(100);
    QCOMPARE(finished.count(), 1);
}

void MOXCachedFileDownloadTest::refusals()
{
    TestLogCapture log;
    MOXCachedFileDownload download(_cacheDir);
    QSignalSpy finished(&download, &MOXCachedFileDownload::finished);
    // An empty URL is refused before anything starts, and the reason is left in errorString().
    QVERIFY(!download.download(QString(), 0));
    QCOMPARE(download.errorString(), QStringLiteral("Empty URL"));

    HttpTestServer::Response stalled = cacheable("slow");
    // Sending one byte of four keeps this download running while the second one is attempted.
    stalled.stallAfterBytes = 1;
    _server->setRoute(QStringLiteral("/slow"), stalled);
    download.fileDownload()->setOutputPath(_dir->filePath(QStringLiteral("slow.bin")));
    QVERIFY(download.download(_server->url(QStringLiteral("/slow")).toString(), 0));
    // A second start is turned down with a single warning and leaves the running download alone.
    QVERIFY(!download.downloadNoCache(_server->url(QStringLiteral("/meta.json")).toString()));
    QCOMPARE(log.count(QStringLiteral("Download already in progress"), QtWarningMsg), 1);
    download.cancel();
    // The only signal comes from cancel(); neither refusal emitted one.
    QCOMPARE(finished.count(), 1);
}

void MOXCachedFileDownloadTest::cachedPathAndHousekeeping()
{
    MOXCachedFileDownload download(_cacheDir);
    download.fileDownload()->setOutputPath(_dir->filePath(QStringLiteral("meta.json")));
    QSignalSpy finished(&download, &MOXCachedFileDownload::finished);
    QSignalSpy sizeSpy(&download, &MOXCachedFileDownload::cacheSizeChanged);
    QSignalSpy directorySpy(&download, &MOXCachedFileDownload::cacheDirectoryChanged);
    const QString url = _server->url(QStringLiteral("/meta.json")).toString();

    // For a URL that isn't cached the path is empty, not the name of a file that doesn't exist.
    QCOMPARE(download.cachedPath(url), QString());
    QVERIFY(download.download(url, 0));
    QVERIFY(waitForResult(download, finished, 0).success);

    // Each call writes the cached body to a file of its own, so one caller can delete or change
    // its copy without affecting another. The files are left to the caller, which is why the test
    // removes them.
    const QString first = download.cachedPath(url);
    const QString second = download.cachedPath(url);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    QVERIFY(first != second);
    QCOMPARE(readCachedFile(first), QByteArrayLiteral("{\"v\":1}"));
    QCOMPARE(readCachedFile(second), QByteArrayLiteral("{\"v\":1}"));
    QFile::remove(first);
    QFile::remove(second);

    download.setMaxCacheSize(1024 * 1024);
    QCOMPARE(download.maxCacheSize(), qlonglong(1024 * 1024));

    QVERIFY(download.removeFromCache(url));
    QVERIFY(!download.isCached(url));
    // The return value tells whether an entry was removed, so the second call gives false.
    QVERIFY(!download.removeFromCache(url));

    // Earlier steps may have changed the cache size too; clearing the spy leaves just the signal
    // from clearCache() to count.
    sizeSpy.clear();
    download.clearCache();
    QCOMPARE(sizeSpy.count(), 1);
    QCOMPARE(sizeSpy.first().first().toLongLong(), qlonglong(0));

    // An empty path still produces one change signal, but the directory in use stays the same. It
    // is reported as an absolute path with a slash at the end, whatever form was passed in.
    download.setCacheDirectory(QString());
    QCOMPARE(directorySpy.count(), 1);
    QCOMPARE(download.cacheDirectory(), QDir(_cacheDir).absolutePath() + QLatin1Char('/'));
}

void MOXCachedFileDownloadTest::secretsNeverReachTheLog()
{
    TestLogCapture log({QStringLiteral("Utilities.MOXCachedFileDownload"), QStringLiteral("Utilities.MOXFileDownload")});
    // Registered by path alone, while the requests below add a query that carries the key.
    _server->setRoute(QStringLiteral("/keyed.json"), cacheable("{}"));
    MOXCachedFileDownload download(_cacheDir);
    download.setClock([this]() { return _now; });
    download.fileDownload()->setOutputPath(_dir->filePath(QStringLiteral("keyed.json")));
    QSignalSpy finished(&download, &MOXCachedFileDownload::finished);
    const QString url = _server->url(QStringLiteral("/keyed.json?api_key=SECRET42")).toString();
    // The three downloads take three different paths, each with its own log text: nothing cached,
    // a copy young enough, and a copy 120 seconds old against a limit of 60.
    QVERIFY(download.download(url, 60));
    QVERIFY(waitForResult(download, finished, 0).success);
    QVERIFY(download.download(url, 60));
    QVERIFY(waitForResult(download, finished, 1).success);
    _now = _now.addSecs(120);
    QVERIFY(download.download(url, 60));
    QVERIFY(waitForResult(download, finished, 2).success);

    // These checks prove that the messages were captured. Without them an empty log would pass the
    // search for the key below.
    QVERIFY(log.contains(QStringLiteral("No cache, downloading:")));
    QVERIFY(log.contains(QStringLiteral("Using cached version for:")));
    QVERIFY(log.contains(QStringLiteral("Cache expired, trying network:")));
    const QString everything = log.texts().join(QLatin1Char('\n'));
    // On failure the whole captured log is printed, which shows the message that contained the
    // key.
    QVERIFY2(!everything.contains(QStringLiteral("SECRET42")), qPrintable(everything));
}

// The network classes and signal spies need only the event loop of a QCoreApplication, so the test
// runs without a display.
QTEST_GUILESS_MAIN(MOXCachedFileDownloadTest)
#include "tst_MOXCachedFileDownload.moc"
