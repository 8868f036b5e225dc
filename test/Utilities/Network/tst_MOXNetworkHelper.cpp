#include "HttpTestServer.h"
#include "MOXNetworkHelper.h"
#include "TestLogCapture.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkInformation>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

QNetworkReply *getAndWait(QNetworkAccessManager &manager, const QNetworkRequest &request)
{
    QNetworkReply *const reply = manager.get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished()) {
        (void) finished.wait(10000);
    }
    return reply;
}

} // namespace

class MOXNetworkHelperTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void statusTexts_data();
    void statusTexts();
    void replyErrorTexts();
    void defaultRequest();
    void configOverrides();
    void hostnames_data();
    void hostnames();
    void redaction_data();
    void redaction();
    void redactionOfUrls();
    void userAgentAndBasicAuth();
    void certificateErrorsAreNeverIgnored();
    void networkInformation();
};

void MOXNetworkHelperTest::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("DroviStation"));
    QCoreApplication::setApplicationVersion(QStringLiteral("v0.0.0"));
}

void MOXNetworkHelperTest::statusTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("404") << 404 << QStringLiteral("Not Found");
    QTest::newRow("418") << 418 << QStringLiteral("I'm a teapot");
    QTest::newRow("599") << 599 << QStringLiteral("Network Connect Timeout Error");
    QTest::newRow("226") << 226 << QStringLiteral("IM Used");
    QTest::newRow("306") << 306 << QStringLiteral("Unknown Status (306)");
    QTest::newRow("419") << 419 << QStringLiteral("Unknown Status (419)");
    QTest::newRow("509") << 509 << QStringLiteral("Unknown Status (509)");
}

void MOXNetworkHelperTest::statusTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(MOXNetworkHelper::httpStatusText(code), text);
}

void MOXNetworkHelperTest::replyErrorTexts()
{
    HttpTestServer server;
    QVERIFY(server.listen());
    server.setRoute(QStringLiteral("/empty"), HttpTestServer::Response::withStatus(204));
    server.setRoute(QStringLiteral("/moved"), HttpTestServer::Response::redirect(301, server.url(QStringLiteral("/empty"))));
    QNetworkAccessManager manager;

    QCOMPARE(MOXNetworkHelper::replyErrorText(nullptr), QStringLiteral("No reply"));
    QCOMPARE(MOXNetworkHelper::httpStatusCode(nullptr), -1);

    std::unique_ptr<QNetworkReply> empty(getAndWait(manager, QNetworkRequest(server.url(QStringLiteral("/empty")))));
    QCOMPARE(MOXNetworkHelper::httpStatusCode(empty.get()), 204);
    QCOMPARE(MOXNetworkHelper::replyErrorText(empty.get()), QString());

    MOXNetworkHelper::RequestConfig noRedirects;
    noRedirects.allowRedirects = false;
    std::unique_ptr<QNetworkReply> moved(getAndWait(manager, MOXNetworkHelper::createRequest(server.url(QStringLiteral("/moved")), noRedirects)));
    QCOMPARE(moved->error(), QNetworkReply::NoError);
    QCOMPARE(MOXNetworkHelper::httpStatusCode(moved.get()), 301);
    QCOMPARE(MOXNetworkHelper::replyErrorText(moved.get()), QString()); // below 400: no error text

    // A failed reply's own text, whose URL would carry the key, comes back redacted.
    std::unique_ptr<QNetworkReply> missing(getAndWait(manager, QNetworkRequest(server.url(QStringLiteral("/missing?key=TOPSECRET&x=1")))));
    QCOMPARE(missing->error(), QNetworkReply::ContentNotFoundError);
    QCOMPARE(MOXNetworkHelper::httpStatusCode(missing.get()), 404);
    const QString text = MOXNetworkHelper::replyErrorText(missing.get());
    QVERIFY2(!text.isEmpty() && !text.contains(QStringLiteral("TOPSECRET")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("key=REDACTED")), qPrintable(text));

    // A local file has no HTTP status.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("local.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    std::unique_ptr<QNetworkReply> local(getAndWait(manager, QNetworkRequest(QUrl::fromLocalFile(file.fileName()))));
    QCOMPARE(MOXNetworkHelper::httpStatusCode(local.get()), -1);
    QCOMPARE(MOXNetworkHelper::replyErrorText(local.get()), QString());
}

void MOXNetworkHelperTest::defaultRequest()
{
    const QNetworkRequest request = MOXNetworkHelper::createRequest(QUrl(QStringLiteral("http://example.invalid/x")));
    QCOMPARE(request.rawHeader("Accept"), QByteArrayLiteral("*/*"));
    QCOMPARE(request.rawHeader("Connection"), QByteArrayLiteral("keep-alive"));
    QCOMPARE(request.rawHeader("User-Agent"), QStringLiteral("DroviStation/v0.0.0 (Qt %1)").arg(QString::fromLatin1(qVersion())).toUtf8());
    QVERIFY(!request.hasRawHeader("Accept-Encoding"));
    QVERIFY(!request.hasRawHeader("Content-Type"));
    QCOMPARE(request.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(), int(QNetworkRequest::PreferCache));
    QCOMPARE(request.attribute(QNetworkRequest::CacheSaveControlAttribute).toBool(), true);
    QCOMPARE(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(), int(QNetworkRequest::NoLessSafeRedirectPolicy));
    QCOMPARE(request.attribute(QNetworkRequest::Http2AllowedAttribute).toBool(), true);
    QCOMPARE(request.attribute(QNetworkRequest::BackgroundRequestAttribute).toBool(), false);
    QCOMPARE(request.transferTimeout(), 30000);
    QVERIFY(!request.attribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute).isValid());
}

void MOXNetworkHelperTest::configOverrides()
{
    MOXNetworkHelper::RequestConfig config;
    config.timeoutMs = 1500;
    config.allowRedirects = false;
    config.cacheEnabled = false;
    config.userAgent = QStringLiteral("Probe/1");
    config.accept = QString();
    config.acceptEncoding = QStringLiteral("gzip");
    config.contentType = QStringLiteral("application/json");
    config.connectionCacheExpirySeconds = 5;
    config.attributes.append({QNetworkRequest::CacheLoadControlAttribute, int(QNetworkRequest::PreferNetwork)});
    const QNetworkRequest request = MOXNetworkHelper::createRequest(QUrl(QStringLiteral("http://example.invalid/x")), config);
    QCOMPARE(request.transferTimeout(), 1500);
    QCOMPARE(request.rawHeader("User-Agent"), QByteArrayLiteral("Probe/1"));
    QVERIFY(!request.hasRawHeader("Accept"));
    QCOMPARE(request.rawHeader("Accept-Encoding"), QByteArrayLiteral("gzip"));
    QCOMPARE(request.rawHeader("Content-Type"), QByteArrayLiteral("application/json"));
    QCOMPARE(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(), int(QNetworkRequest::ManualRedirectPolicy));
    QCOMPARE(request.attribute(QNetworkRequest::CacheSaveControlAttribute).toBool(), false);
    // The explicit attribute list is applied last and wins.
    QCOMPARE(request.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(), int(QNetworkRequest::PreferNetwork));
    QCOMPARE(request.attribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute).toInt(), 5);
}

void MOXNetworkHelperTest::hostnames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("trailing dot") << QStringLiteral("a-b.c1.") << true;
    QTest::newRow("leading hyphen") << QStringLiteral("-ab.c1") << false;
    QTest::newRow("trailing hyphen") << QStringLiteral("ab-.c1") << false;
    QTest::newRow("empty label") << QStringLiteral("a..b") << false;
    QTest::newRow("63 characters") << QString(63, QLatin1Char('a')) << true;
    QTest::newRow("64 characters") << QString(64, QLatin1Char('a')) << false;
    QTest::newRow("underscore") << QStringLiteral("my_host") << false;
    QTest::newRow("international") << QStringLiteral("bücher.example") << true;
    QTest::newRow("empty") << QString() << false;
}

void MOXNetworkHelperTest::hostnames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(MOXNetworkHelper::isValidHostname(name), valid);
}

void MOXNetworkHelperTest::redaction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("address and port") << QStringLiteral("192.0.2.10:5600") << QStringLiteral("192.0.2.10:5600");
    QTest::newRow("name and port") << QStringLiteral("camera.local:554") << QStringLiteral("camera.local:554");
    QTest::newRow("ipv6 and port") << QStringLiteral("[::1]:14550") << QStringLiteral("[::1]:14550");
    QTest::newRow("port out of range") << QStringLiteral("host:99999") << QStringLiteral("<invalid-url length=10>");
    QTest::newRow("bad host") << QStringLiteral("bad_host:80") << QStringLiteral("<invalid-url length=11>");
    QTest::newRow("path after port") << QStringLiteral("host:80/path") << QStringLiteral("host:80/path");
    QTest::newRow("empty") << QString() << QStringLiteral("<empty-url>");
    QTest::newRow("credentials, query and fragment")
        << QStringLiteral("rtsp://admin:hunter2@192.0.2.1:8554/live?key=abc&x=1#frag")
        << QStringLiteral("rtsp://192.0.2.1:8554/live?key=REDACTED&x=REDACTED#REDACTED");
    QTest::newRow("token in query") << QStringLiteral("https://tiles.example.com/1/2/3.png?access_token=pk.SECRET")
        << QStringLiteral("https://tiles.example.com/1/2/3.png?access_token=REDACTED");
    QTest::newRow("blank before a network path with credentials") << QStringLiteral(" //user:secretpass1@host?x=1")
        << QStringLiteral("//host?x=REDACTED");
    QTest::newRow("query without items") << QStringLiteral("http://h/p?") << QStringLiteral("http://h/p?");
    QTest::newRow("plain") << QStringLiteral("https://firmware.example.com/manifest.json") << QStringLiteral("https://firmware.example.com/manifest.json");
}

void MOXNetworkHelperTest::redaction()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(MOXNetworkHelper::redactedUrl(text), expected);
}

void MOXNetworkHelperTest::redactionOfUrls()
{
    QCOMPARE(MOXNetworkHelper::redactedUrl(QUrl()), QStringLiteral("<empty-url>"));
    QUrl url(QStringLiteral("http://example.com:8080/p"));
    url.setUserName(QStringLiteral("user"));
    url.setPassword(QStringLiteral("pass"));
    url.setQuery(QStringLiteral("key=abc&x=1"));
    url.setFragment(QStringLiteral("top"));
    QCOMPARE(MOXNetworkHelper::redactedUrl(url), QStringLiteral("http://example.com:8080/p?key=REDACTED&x=REDACTED#REDACTED"));

    const QString line = QStringLiteral("Error transferring %1 - server replied: Not Found").arg(url.toString());
    const QString redacted = MOXNetworkHelper::redactUrlInText(line, url);
    QVERIFY(!redacted.contains(QStringLiteral("abc")) && !redacted.contains(QStringLiteral("pass")));
    QVERIFY(redacted.contains(QStringLiteral("server replied: Not Found")));
}

void MOXNetworkHelperTest::userAgentAndBasicAuth()
{
    QCOMPARE(MOXNetworkHelper::userAgent(), QStringLiteral("DroviStation/v0.0.0 (Qt %1)").arg(QString::fromLatin1(qVersion())));
    QCOMPARE(MOXNetworkHelper::basicAuthValue(QStringLiteral("Aladdin"), QStringLiteral("open sesame")), QStringLiteral("QWxhZGRpbjpvcGVuIHNlc2FtZQ=="));
    QCOMPARE(MOXNetworkHelper::basicAuthValue(QStringLiteral("ü"), QString()), QString::fromLatin1(QByteArray("\xc3\xbc:").toBase64()));
}

void MOXNetworkHelperTest::certificateErrorsAreNeverIgnored()
{
    // A self-signed certificate made for this test; the client must refuse it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                                              QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                                              QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")),
                                              QStringLiteral("-out"), dir.filePath(QStringLiteral("cert.pem")),
                                              QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
    QVERIFY2(openssl.waitForFinished(30000) && (openssl.exitCode() == 0), "openssl is installed by tools/install-deps.sh");
    QFile certFile(dir.filePath(QStringLiteral("cert.pem")));
    QFile keyFile(dir.filePath(QStringLiteral("key.pem")));
    QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(&certFile, QSsl::Pem);
    const QSslKey key(&keyFile, QSsl::Ec, QSsl::Pem);
    QVERIFY(!certificate.isNull() && !key.isNull());

    HttpTestServer server;
    QVERIFY(server.listenTls(certificate, key));
    server.setRoute(QStringLiteral("/secret"), HttpTestServer::Response::ok("should not arrive"));

    TestLogCapture log;
    QNetworkAccessManager manager;
    QNetworkReply *const reply = manager.get(MOXNetworkHelper::createRequest(server.url(QStringLiteral("/secret?token=T0K3N"))));
    MOXNetworkHelper::ignoreSslErrorsIfNeeded(reply);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(15000));
    QCOMPARE(reply->error(), QNetworkReply::SslHandshakeFailedError);
    QVERIFY(reply->readAll().isEmpty());
    QCOMPARE(log.count(QStringLiteral("TLS certificate rejected for"), QtWarningMsg), 1);
    QVERIFY(!log.texts().join(QLatin1Char('\n')).contains(QStringLiteral("T0K3N")));
    QVERIFY(!MOXNetworkHelper::replyErrorText(reply).contains(QStringLiteral("T0K3N")));
    delete reply;
}

void MOXNetworkHelperTest::networkInformation()
{
    // Whether this machine has a reachability back end or not, the call answers and says why.
    TestLogCapture log({QStringLiteral("Utilities.MOXNetworkHelper")});
    QNetworkInformation *const first = MOXNetworkHelper::initializeNetworkInformation();
    QNetworkInformation *const second = MOXNetworkHelper::initializeNetworkInformation();
    QCOMPARE(first, second);
    if (!first) {
        QCOMPARE(log.count(QStringLiteral("Failed to load network information backend")), 2);
    } else {
        QVERIFY(first->supports(QNetworkInformation::Feature::Reachability) || log.contains(QStringLiteral("does not provide reachability")));
    }
}

QTEST_GUILESS_MAIN(MOXNetworkHelperTest)
#include "tst_MOXNetworkHelper.moc"
